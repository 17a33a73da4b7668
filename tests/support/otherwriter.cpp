/*
 * Takes and holds the writers' lock of the test database from a second connection. On the server
 * this is a separate session whose transaction takes the advisory lock kServerWriteLockKey. On a
 * file it is a second SQLite connection in BEGIN IMMEDIATE. release rolls back and clears each
 * handle, so the destructor's second call does nothing.
 */
#include "otherwriter.h"

#include "platform/dbconfig.h"
#include "platform/pglink.h"
#include "testdb.h"

#include <QFile>

#include <sqlite3.h>

using namespace kelm;

OtherWriter::OtherWriter(TestDb &db)
{
    if (db.onServer()) {
        m_server = std::make_unique<PgLink>(mainDatabaseConfig(), "kelm-tests", serverPassword());
        m_server->exec(QStringLiteral("BEGIN"));
        // The lock is scoped to the transaction, so only the ROLLBACK in release lets it go.
        m_server->exec(QStringLiteral("SELECT pg_advisory_xact_lock($1)"), {QVariant(kServerWriteLockKey)});
        return;
    }
    if (sqlite3_open_v2(QFile::encodeName(db.dbPath()).constData(), &m_file, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(m_file, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("the other copy could not take the write lock of %s", qPrintable(db.dbPath()));
}

OtherWriter::~OtherWriter()
{
    release();
}

void OtherWriter::release()
{
    if (m_server) {
        m_server->exec(QStringLiteral("ROLLBACK"));
        m_server.reset();
    }
    if (m_file) {
        sqlite3_exec(m_file, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_file);
        m_file = nullptr;
    }
}
