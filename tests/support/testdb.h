#pragma once
// A fresh program folder with a new main database made from the schema; the
// program globals (paths, connection strings) point at it for the test's lifetime.
// On SQLite that is a new Kelm.mdb in the folder. In the server run
// (backends.h: KELM_TEST_BACKEND=postgresql) it is a database of its own on the
// throwaway cluster, named by a kelm.conf written into the folder before the
// folder is set, so every connection the program opens on gConnStr goes there.

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

namespace kelm {
class Connection;
struct DbConfig;
}

class TestDb {
public:
    // KelmMdb: a Kelm.mdb in either run, for tests that need the file itself (a
    // file moved onto the server, compared with it, archived).
    enum Where { RunsBackEnd, KelmMdb };
    explicit TestDb(Where where = RunsBackEnd);
    ~TestDb();
    QString folder() const;
    // Kelm.mdb in the folder. In the server run no such file exists (tests about
    // the file itself are SQLITE_ONLY): a file opened there fails as a missing one.
    QString dbPath() const;
    // True when the main database is on the server.
    bool onServer() const;
    // A connection on the test database (opened; closed with the TestDb).
    kelm::Connection &conn();
    // Turns the test database into one as every earlier version of the program
    // wrote it (the schema's generation 0: no currency in the company row, no
    // generation recorded), keeping its rows. Closes conn() first. SQLite only.
    void makeGenerationZero();
    // Runs one statement on the test database, through the data layer (either engine).
    void exec(const QString &sql, const QVariantList &params = {});
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    int count(const QString &table);
    // The first row of sql, its columns read typed through the data layer and
    // joined by '|': a number as its value ("10", "42.5"), a yes/no as 1/0, so the text is the
    // same on either engine; a null as "NULL"; no row, an empty string.
    QString row(const QString &sql, const QVariantList &params = {});
    // Every row of sql so, in its order.
    QStringList rows(const QString &sql, const QVariantList &params = {});
    // A trigger named `name` that refuses a write to `table` as a constraint
    // would (the data layer's constraint sentence on either engine): `event` is
    // INSERT, UPDATE, DELETE or "UPDATE OF column"; `when`, if given, a condition
    // on NEW/OLD with names in double quotes (NEW."VidKol"='R'). On the server
    // it is made beside the program's connection, not through it.
    void refuseWrites(const QString &name, const QString &table, const QString &event, const QString &when = {});
    void allowWrites(const QString &name, const QString &table);

private:
    QTemporaryDir m_dir;
    bool m_server = false;
    std::unique_ptr<kelm::Connection> m_conn;
};
