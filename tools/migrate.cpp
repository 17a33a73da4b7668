// Moves an office's data onto its database server:
//   ./kelm-migrate FOLDER
// FOLDER holds the office's Kelm.mdb and a kelm.conf naming the server
// (Backend=postgresql). The server's database must be empty; Kelm.mdb is only
// read. The password comes from ~/.pgpass or PGPASSFILE, else it is asked on the
// terminal. Exit status: 0 moved, 1 refused or failed (nothing written), 2 usage.
#include "hiddenline.h"
#include "platform/dbconfig.h"
#include "platform/pgmigrate.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <unistd.h>

using namespace kelm;

namespace {

void say(const QString &text, FILE *to = stdout)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
    std::fflush(to);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        say(QStringLiteral("usage: kelm-migrate FOLDER   (FOLDER holds Kelm.mdb and kelm.conf)"), stderr);
        return 2;
    }
    const QString folder = QDir(args.first()).absolutePath();
    const DbConfig config = readDbConfig(folder);
    if (!config.problem.isEmpty()) {
        say(config.problem, stderr);
        return 1;
    }
    if (!config.isServer()) {
        say(QStringLiteral("В папката %1 няма kelm.conf с Backend=postgresql: не е посочен сървър.")
                .arg(QDir::toNativeSeparators(folder)),
            stderr);
        return 1;
    }
    const QString mdb = QDir(folder).filePath(QStringLiteral("Kelm.mdb"));
    auto progress = [](const QString &line) { say(line); };
    MigrationResult r = migrateToServer(mdb, config, {}, progress);
    if (r.passwordNeeded) {
        // Without a terminal nothing is asked and the refusal stands.
        QByteArray password;
        if (isatty(STDIN_FILENO))
            askHidden(QStringLiteral("Парола на %1 за %2: ").arg(config.user.isEmpty() ? QStringLiteral("потребителя") : config.user, config.serverName()), &password);
        if (!password.isEmpty())
            r = migrateToServer(mdb, config, password, progress);
    }
    if (r.done)
        return 0;
    for (const ValueOffender &o : r.offenders)
        say(o.text(), stderr);
    say(r.refusal, stderr);
    return 1;
}
