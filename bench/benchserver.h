#pragma once
// What the benchmarks share on the database server: a server database holding
// the rows of the file a benchmark made (moved there by kelm-migrate's own
// copy), a kelm.conf naming it in the program folder, and libpq alone running
// the same queries for the figures beside the program's.
//
// A benchmark runs on the server when PGHOST and PGPORT name one: only ever a
// throwaway cluster (eval "$(scripts/pg-cluster.sh start)"; export PGHOST PGPORT
// PGUSER), never an office's server.

#include "common/globals.h"
#include "platform/dbconfig.h"
#include "platform/pgdialect.h"
#include "platform/pglink.h"
#include "platform/pgmigrate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdio>
#include <libpq-fe.h>
#include <memory>

namespace kelm::bench {

// Whether this run is on the server (PGHOST and PGPORT given).
inline bool onServer()
{
    return !qEnvironmentVariable("PGHOST").isEmpty() && qEnvironmentVariableIntValue("PGPORT") != 0;
}

// The server of PGHOST/PGPORT/PGUSER, database name.
inline DbConfig serverConfig(const QString &name)
{
    DbConfig c;
    c.backend = DbBackend::PostgreSQL;
    c.host = qEnvironmentVariable("PGHOST");
    c.port = qEnvironmentVariableIntValue("PGPORT");
    c.user = qEnvironmentVariable("PGUSER");
    c.sslMode = QStringLiteral("disable");
    c.name = name;
    return c;
}

// A database of the benchmark's own on the server, dropped when it goes.
class ServerDatabase {
public:
    ServerDatabase()
        : m_admin(serverConfig(QStringLiteral("postgres")), "bench"),
          m_name(QStringLiteral("kelm_bench_%1").arg(QCoreApplication::applicationPid()))
    {
        m_admin.exec(QStringLiteral("CREATE DATABASE %1").arg(m_name));
    }
    ~ServerDatabase()
    {
        try {
            m_admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        } catch (const PgError &) {
        }
    }
    DbConfig config() const { return serverConfig(m_name); }

    // Moves the file's rows onto the database (the copy kelm-migrate makes),
    // lets the server vacuum the tables and learn their statistics, as its autovacuum does after a bulk of inserts, and
    // names the database in the folder's kelm.conf. False with the reason printed.
    bool moveFrom(const QString &mdbPath, const QString &folder)
    {
        QElapsedTimer t;
        t.start();
        const MigrationResult r = migrateToServer(mdbPath, config(), {}, [](const QString &) {});
        if (!r.done) {
            std::fprintf(stderr, "the move onto the server failed: %s\n", r.refusal.toLocal8Bit().constData());
            return false;
        }
        PgLink(config(), "bench").exec(QStringLiteral("VACUUM ANALYZE"));
        QFile f(QDir(folder).filePath(QLatin1String(kDbConfigFileName)));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const DbConfig c = config();
        f.write(QStringLiteral("[Database]\nBackend=postgresql\nHost=%1\nPort=%2\nName=%3\nUser=%4\nSslMode=%5\n")
                    .arg(c.host)
                    .arg(c.port)
                    .arg(c.name, c.user, c.sslMode)
                    .toUtf8());
        std::printf("%lld rows moved onto the server in %lld ms\n", static_cast<long long>(r.rows),
                    static_cast<long long>(t.elapsed()));
        return true;
    }

private:
    PgLink m_admin;
    QString m_name;
};

// On the server: the program folder's Kelm.mdb (the benchmark's data) moved onto
// a database of the benchmark's own, and the folder read again so that the
// program opens that database. Null on a file, and when the move failed, which
// *failed then tells.
inline std::unique_ptr<ServerDatabase> moveOntoServer(const QString &folder, bool *failed)
{
    *failed = false;
    if (!onServer())
        return nullptr;
    auto server = std::make_unique<ServerDatabase>();
    if (!server->moveFrom(gDbPath, folder)) {
        *failed = true;
        return nullptr;
    }
    setProgramFolder(folder);
    if (!mainDatabaseConfig().isServer()) {
        *failed = true;
        return nullptr;
    }
    std::printf("on the server: %s\n", qPrintable(mainDatabaseConfig().serverName()));
    return server;
}

// libpq alone on a connection of its own: the program's SQL text as the server
// takes it (translated once, before timing), prepared once per text as the
// engine does, run with its values as text, every row and column read.
class RawServer {
public:
    explicit RawServer(const DbConfig &config) : m_link(config, "bench-raw") {}

    // Milliseconds for the query; rows read go to *rows.
    double query(const QString &sqliteSql, const QList<QByteArray> &params = {}, long *rows = nullptr)
    {
        const QByteArray name = prepared(sqliteSql);
        QElapsedTimer t;
        t.start();
        QList<const char *> values;
        for (const QByteArray &p : params)
            values << p.constData();
        PGresult *res = PQexecPrepared(m_link.handle(), name.constData(), int(values.size()), values.constData(),
                                       nullptr, nullptr, 0);
        if (PQresultStatus(res) != PGRES_TUPLES_OK && PQresultStatus(res) != PGRES_COMMAND_OK)
            std::fprintf(stderr, "raw query failed: %s\n", PQresultErrorMessage(res));
        const int n = PQntuples(res), cols = PQnfields(res);
        double sink = 0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < cols; ++c)
                sink += PQgetisnull(res, r, c) ? 0 : PQgetlength(res, r, c) + *PQgetvalue(res, r, c);
        PQclear(res);
        m_sink += sink;
        if (rows)
            *rows = n;
        return t.nsecsElapsed() / 1e6;
    }
    // A statement with nothing to read (BEGIN, COMMIT, a write).
    void exec(const QString &sqliteSql, const QList<QByteArray> &params = {}) { query(sqliteSql, params); }
    // A write transaction as the program begins one: the writers' lock taken.
    void begin()
    {
        exec(QStringLiteral("BEGIN"));
        exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kServerWriteLockKey));
    }

private:
    QByteArray prepared(const QString &sqliteSql)
    {
        auto it = m_names.constFind(sqliteSql);
        if (it != m_names.constEnd())
            return *it;
        const QByteArray name = "raw" + QByteArray::number(m_names.size());
        PGresult *res = PQprepare(m_link.handle(), name.constData(), toServerSql(sqliteSql).toUtf8().constData(), 0,
                                  nullptr);
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            std::fprintf(stderr, "raw prepare failed: %s\n", PQresultErrorMessage(res));
        PQclear(res);
        m_names.insert(sqliteSql, name);
        return name;
    }

    PgLink m_link;
    QHash<QString, QByteArray> m_names;
    double m_sink = 0;
};

} // namespace kelm::bench
