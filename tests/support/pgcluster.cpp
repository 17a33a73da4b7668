/*
 * Runs one throwaway PostgreSQL cluster for the test process through a bash script. All state
 * lives in a single function-local Cluster. The first call to available starts the cluster, and
 * every later call reuses the result, including a failure. newDatabase builds a template database
 * with the schema once and copies it for each test. crashServer and resumeServer drive the same
 * script against the cluster's folder.
 */
#include "pgcluster.h"

#include "platform/pglink.h"
#include "platform/pgschema.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#ifndef KELM_SOURCE_DIR
#error "the test support needs KELM_SOURCE_DIR"
#endif

using namespace kelm;

namespace pgtest {

namespace {

struct Cluster {
    // tried makes start run only once, even after a failure, and an empty why means the cluster
    // can be used.
    bool tried = false;
    QString why;      // set when the cluster cannot be had
    QString folder;
    QString socket;
    int port = 0;
    QByteArray password;
    bool templateMade = false;
    int databases = 0;
};

Cluster &cluster()
{
    static Cluster c;
    return c;
}

QString script()
{
    return QStringLiteral(KELM_SOURCE_DIR "/scripts/pg-cluster.sh");
}

bool runScript(const QStringList &args, QString *out, QString *err)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script is given this process's PID, which stopLeftClusters later reads back from the
    // cluster folder's owner file.
    env.insert(QStringLiteral("KELM_PG_OWNER"), QString::number(QCoreApplication::applicationPid()));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), QStringList{script()} + args);
    // The script gets two minutes; a hung run is killed and counts as a failure.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        *err = QStringLiteral("pg-cluster.sh did not finish");
        return false;
    }
    *out = QString::fromUtf8(p.readAllStandardOutput());
    *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Clusters whose test program died before stopping them (the script notes the
// program in the folder's file "owner" as it starts).
void stopLeftClusters()
{
    const QDir tmp(QStringLiteral("/tmp"));
    for (const QString &name : tmp.entryList({QStringLiteral("kelm-pg.*")}, QDir::Dirs)) {
        QFile owner(tmp.filePath(name + QStringLiteral("/owner")));
        if (!owner.open(QIODevice::ReadOnly))
            continue;
        const pid_t pid = pid_t(owner.readAll().trimmed().toLongLong());
        // kill with signal 0 only checks that the process exists. Any answer other than ESRCH
        // means it is still alive, so its cluster is left alone. A missing or unreadable PID reads
        // as 0 and the cluster is stopped.
        if (pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH))
            continue;
        QString out, err;
        runScript({QStringLiteral("stop"), tmp.filePath(name)}, &out, &err);
    }
}

void stopCluster()
{
    if (cluster().folder.isEmpty())
        return;
    QString out, err;
    runScript({QStringLiteral("stop"), cluster().folder}, &out, &err);
    // Clearing the folder makes a second call do nothing, and makes crashServer and resumeServer
    // return false afterwards.
    cluster().folder.clear();
}

void start()
{
    Cluster &c = cluster();
    c.tried = true;
    QString out, err;
    if (!runScript({QStringLiteral("available")}, &out, &err)) {
        c.why = QStringLiteral("the server's programs (Debian's postgresql-15) are not installed: "
                               "scripts/pg-cluster.sh install");
        return;
    }
    stopLeftClusters();
    if (!runScript({QStringLiteral("start")}, &out, &err)) {
        c.why = QStringLiteral("the throwaway cluster did not start: ") + err.trimmed();
        return;
    }
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        // The split is at the first '=' only, so "PGPORT=5433" sets port 5433 and a value may
        // itself contain '='.
        const QString key = line.section(QLatin1Char('='), 0, 0), value = line.section(QLatin1Char('='), 1);
        if (key == QLatin1String("PGCLUSTER"))
            c.folder = value;
        else if (key == QLatin1String("PGHOST"))
            c.socket = value;
        else if (key == QLatin1String("PGPORT"))
            c.port = value.toInt();
    }
    // The socket is optional here; only the folder and the port decide success.
    if (c.folder.isEmpty() || c.port == 0) {
        c.why = QStringLiteral("pg-cluster.sh said nothing usable: ") + out;
        return;
    }
    // The stop is registered only once a cluster is actually running.
    std::atexit(stopCluster);
    QFile pw(c.folder + QStringLiteral("/password"));
    // Without a password file the password stays empty.
    if (pw.open(QIODevice::ReadOnly))
        c.password = pw.readAll().trimmed();
    // libpq never reads the user's own ~/.pgpass in a test: only a file of the
    // cluster's folder, which a test writes when it wants one.
    qputenv("PGPASSFILE", pgpassFile().toUtf8());
}

DbConfig onCluster(const QString &database)
{
    DbConfig c;
    c.backend = DbBackend::PostgreSQL;
    c.host = cluster().socket;
    c.port = cluster().port;
    c.name = database;
    c.user = QStringLiteral("postgres");
    c.sslMode = QStringLiteral("disable");
    return c;
}

} // namespace

bool available(QString *why)
{
    if (!cluster().tried)
        start();
    if (why)
        *why = cluster().why;
    return cluster().why.isEmpty();
}

DbConfig newDatabase(bool withSchema)
{
    if (!available(nullptr))
        qFatal("no cluster: PG_OR_SKIP() first");
    Cluster &c = cluster();
    PgLink admin(onCluster(QStringLiteral("postgres")), "kelm-tests");
    // The template is filled inside one transaction, and its connection closes at the end of the
    // block, because PostgreSQL will not copy a template that still has a session.
    if (withSchema && !c.templateMade) {
        admin.exec(QStringLiteral("CREATE DATABASE kelm_template"));
        {
            PgLink t(onCluster(QStringLiteral("kelm_template")), "kelm-tests");
            t.exec(QStringLiteral("BEGIN"));
            for (const QString &s : serverSchemaStatements(shippedSchema(), true))
                t.exec(s);
            t.exec(QStringLiteral("COMMIT"));
        }
        c.templateMade = true;
    }
    // Each call gets the next number, giving kelm_test_1, kelm_test_2 and so on; a database
    // without the schema is copied from the empty template0.
    const QString name = QStringLiteral("kelm_test_%1").arg(++c.databases);
    admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
                   .arg(name, withSchema ? QStringLiteral("kelm_template") : QStringLiteral("template0")));
    return onCluster(name);
}

DbConfig overTcp(const DbConfig &config)
{
    DbConfig c = config;
    // Only the host changes: the same database and user, reached over TCP instead of the socket.
    c.host = QStringLiteral("127.0.0.1");
    return c;
}

QString pgpassFile()
{
    return cluster().folder + QStringLiteral("/pgpass");
}

QByteArray password()
{
    return cluster().password;
}

bool crashServer()
{
    QString out, err;
    return !cluster().folder.isEmpty() && runScript({QStringLiteral("crash"), cluster().folder}, &out, &err);
}

bool resumeServer()
{
    QString out, err;
    return !cluster().folder.isEmpty() && runScript({QStringLiteral("resume"), cluster().folder}, &out, &err);
}

void writeConf(const QString &folder, const DbConfig &config)
{
    QFile f(QDir(folder).filePath(QLatin1String(kDbConfigFileName)));
    // QVERIFY returns from this void function on failure, so it can only be called inside a test.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[Database]\nBackend=postgresql\nHost=%1\nPort=%2\nName=%3\nUser=%4\nSslMode=%5\n")
                .arg(config.host)
                .arg(config.port)
                .arg(config.name, config.user, config.sslMode)
                .toUtf8());
}

} // namespace pgtest
