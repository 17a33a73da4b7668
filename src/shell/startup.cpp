#include "shell/startup.h"

#include "common/globals.h"
#include "dialogs/messages.h"
#include "platform/database.h"
#include "platform/schemaupgrade.h"
#include "platform/version.h"
#include "scratch/temptable.h"
#include "shell/archive.h"
#include "shell/currencyguard.h"
#include "shell/frmmain.h"
#include "shell/frmsplash.h"
#include "shell/serverpassword.h"
#include "shell/startupserver.h"
#include "shell/userlogin.h"

#include <QApplication>
#include <QDir>

namespace kelm {

bool checkMainDatabase(const QString &path)
{
    QString why;
    if (isKelmDatabase(path, &why)) {
        // A database of an earlier generation gets what this version reads before
        // anything else touches it, in one transaction; one it cannot bring up
        // to date (a later version's, a schema of its own) is not used.
        try {
            upgradeSchema(path);
            return true;
        } catch (const DbError &e) {
            why = e.description();
        }
    }
    msgBox(joinLines({QStringLiteral("Основната база данни не може да бъде използвана:"),
                      QDir::toNativeSeparators(path), why,
                      QStringLiteral("Програмата ще бъде затворена.")}),
           QStringLiteral("ГРЕШКА!"), true);
    return false;
}

namespace {
void refuseStart(const QString &why)
{
    msgBox(joinLines({why, QStringLiteral("Програмата ще бъде затворена.")}), QStringLiteral("ГРЕШКА!"), true);
}
} // namespace

bool openMainDatabase()
{
    const DbConfig &config = dbConfig();
    // Never Kelm.mdb in place of a server the file was meant to name.
    if (!config.problem.isEmpty()) {
        refuseStart(config.problem);
        return false;
    }
    if (!config.isServer())
        return checkMainDatabase(gDbPath);
    const ServerStart start = openServerDatabase(config, "kelm", &askServerPassword);
    if (start.cancelled)
        return false;
    if (!start.ok) {
        refuseStart(start.problem);
        return false;
    }
    return true;
}

QString mainWindowTitle()
{
    return QStringLiteral("Тревалон ") + versionFull() + QStringLiteral(" - ") + gFirmName;
}

int Main(QApplication &app)
{
    return Main(app, QCoreApplication::applicationDirPath());
}

int Main(QApplication &app, const QString &folder)
{
    setProgramFolder(folder);
    // What copies that died left behind; never a running copy's.
    removeLeftScratchDatabases(programFolder());
    app.setWindowIcon(QIcon(programPicture(64)));
    // The program ends when the main window unloads, not when some dialog of the
    // start (splash, sign-in) happens to be the last window to close.
    app.setQuitOnLastWindowClosed(false);

    if (!openMainDatabase())
        return 1;
    // No save of this copy writes a figure into data of another currency.
    installCurrencyGuard();

    {
        FrmSplash splash;
        splash.show();
        splash.close();
    }

    if (!runUserLogin())
        return 0;
    removeLeftScratchFiles();

    auto *main = new FrmMain;
    if (!main->load()) {
        delete main;
        return 1;
    }
    main->setWindowTitle(mainWindowTitle());
    QObject::connect(main, &FrmMain::unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    main->show();
    const int rc = app.exec();
    delete main;
    releaseScratchDatabase();
    return rc;
}

} // namespace kelm
