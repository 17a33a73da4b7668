// Moves an office's data onto its database server:
//   ./kelm-migrate FOLDER
// FOLDER holds the office's Kelm.mdb and a kelm.conf naming the server
// (Backend=postgresql). The server's database must be empty; Kelm.mdb is only
// read. The password comes from ~/.pgpass or PGPASSFILE, else it is asked on the
// terminal. Exit status: 0 moved, 1 refused or failed (nothing written), 2 usage.
#include "platform/dbconfig.h"
#include "platform/pgmigrate.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace kelm;

namespace {

void say(const QString &text, FILE *to = stdout)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
    std::fflush(to);
}

// One line from the terminal without echo; nothing when there is no terminal.
QByteArray askHidden(const QString &prompt)
{
    if (!isatty(STDIN_FILENO))
        return {};
    std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
    std::fflush(stderr);
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::string line;
    int c = 0;
    while ((c = std::getchar()) != EOF && c != '\n')
        line.push_back(char(c));
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::fprintf(stderr, "\n");
    return QByteArray(line.data(), qsizetype(line.size()));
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
        const QByteArray password =
            askHidden(QStringLiteral("Парола на %1 за %2: ").arg(config.user.isEmpty() ? QStringLiteral("потребителя") : config.user, config.serverName()));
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
