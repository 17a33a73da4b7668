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
    TestDb();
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

private:
    QTemporaryDir m_dir;
    bool m_server = false;
    std::unique_ptr<kelm::Connection> m_conn;
};
