// Changes the administrator's password in the main database of the folder of this
// command: its Kelm.mdb, or the server its kelm.conf names (the server's password
// from ~/.pgpass or PGPASSFILE, else asked on the terminal):
//   ./kelm-passwd [user]             asks on the terminal, or takes KELM_ADMIN_PASSWORD
//   ./kelm-passwd --install [user]   the same when a new Kelm.mdb was installed; with
//                                    neither a terminal nor the variable the password
//                                    stays "admin" and a warning says so
// The user is "admin" unless named. Nothing but that user's password is touched.
#include "hiddenline.h"
#include "common/globals.h"
#include "platform/database.h"
#include "platform/pglink.h"
#include "shell/adminpassword.h"
#include "shell/startupserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace kelm;

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool install = args.removeAll(QStringLiteral("--install")) > 0;
    if (args.size() > 1 || (!args.isEmpty() && args.first().startsWith(QLatin1Char('-')))) {
        say(QStringLiteral("usage: kelm-passwd [--install] [user]"));
        return 2;
    }
    const QString user = args.isEmpty() ? QStringLiteral("admin") : args.first();
    // The folder's kelm.conf decides, as for the program itself.
    setProgramFolder(QCoreApplication::applicationDirPath());
    const QString dbPath = gDbPath;
    if (!dbConfig().problem.isEmpty()) {
        say(dbConfig().problem);
        return 1;
    }
    ServerStart server;
    if (dbConfig().isServer()) {
        // Without a terminal nothing is asked: the password must be in ~/.pgpass.
        server = openServerDatabase(dbConfig(), "kelm-passwd",
                                    [](const QString &prompt, const QString &refusal, QByteArray *password) {
                                        if (!isatty(STDIN_FILENO))
                                            return false;
                                        if (!refusal.isEmpty())
                                            say(refusal);
                                        return askHidden(prompt + QLatin1Char(' '), password);
                                    });
        if (!server.ok) {
            say(server.cancelled ? QStringLiteral("Сървърът (%1) иска парола, а такава не е дадена "
                                                  "(~/.pgpass или от терминала).")
                                       .arg(dbConfig().serverName())
                                 : server.problem);
            return 1;
        }
    }
    const QString keepWarning = QStringLiteral(
        "ВНИМАНИЕ: паролата на администратора „%1“ остава „admin“. Сменете я с ./kelm-passwd в папката %2")
                                    .arg(user, QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));

    QString password;
    if (qEnvironmentVariableIsSet(kAdminPasswordVariable)) {
        if (const QString why = adminPasswordRefusal(qgetenv(kAdminPasswordVariable), &password); !why.isEmpty()) {
            say(QStringLiteral("%1: %2").arg(QLatin1String(kAdminPasswordVariable), why));
            if (install)
                say(keepWarning);
            return install ? 0 : 1;
        }
    } else if (isatty(STDIN_FILENO)) {
        bool done = false;
        for (int attempt = 0; attempt < 3 && !done; ++attempt) {
            QByteArray typed, again;
            if (!askHidden(QStringLiteral("Нова парола на администратора „%1“: ").arg(user), &typed)
                || !askHidden(QStringLiteral("Повторете паролата: "), &again))
                break;
            if (const QString why = adminPasswordRefusal(typed, &password); !why.isEmpty())
                say(why);
            else if (typed != again)
                say(QStringLiteral("Двете пароли не съвпадат."));
            else
                done = true;
        }
        if (!done) {
            say(install ? keepWarning : QStringLiteral("Паролата не е сменена."));
            return install ? 0 : 1;
        }
    } else if (install) {
        say(keepWarning);
        return 0;
    } else {
        say(QStringLiteral("Няма терминал, от който да се прочете паролата: задайте я в променливата %1.")
                .arg(QLatin1String(kAdminPasswordVariable)));
        return 2;
    }

    try {
        if (server.link) {
            if (!setAdminPassword(*server.link, user, password)) {
                say(QStringLiteral("В базата на сървъра (%1) няма администратор „%2“.").arg(dbConfig().serverName(), user));
                return 1;
            }
        } else if (!setAdminPassword(dbPath, user, password)) {
            say(QStringLiteral("В %1 няма администратор „%2“.").arg(QDir::toNativeSeparators(dbPath), user));
            return 1;
        }
    } catch (const DbError &e) {
        say(e.text());
        return 1;
    } catch (const PgError &e) {
        say(e.message());
        return 1;
    }
    say(QStringLiteral("Паролата на администратора „%1“ е сменена.").arg(user));
    return 0;
}
