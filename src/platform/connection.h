#pragma once
// A connection to a database file opened from a connection string, the checks
// that a file is this program's database, and transactions.

#include "platform/dberror.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class QSqlDatabase;
struct sqlite3;

namespace kelm {

class BackendConnection;
class BackendStatement;

// Makes a handle of SQLite's own wait for another copy's lock the way every
// connection of the program waits (short naps, up to the program's wait); a
// statement still locked out then fails with SQLITE_BUSY (see sqliteError).
void installBusyWait(sqlite3 *handle);

// Around each statement of the data layer (and of code that steps SQLite
// itself). While a statement waiting for another copy's lock lets the windows
// paint, no other statement may start (refused as a lock, 3218): one of this
// copy is in the middle of its work, and what the windows show is what they have
// read already. A wait the statement showed ends with it.
class StatementScope {
public:
    StatementScope();
    ~StatementScope();
    StatementScope(const StatementScope &) = delete;
    StatementScope &operator=(const StatementScope &) = delete;
};

// The value of "Data Source=" in a connection string.
QString dataSourceOf(const QString &connStr);

class Connection;

// What every write transaction on the main database checks once it holds the
// write lock, before anything is written: set at start by the program (that the
// data is still in the currency this copy works in), none by default. It throws
// DbError to refuse the write; the transaction is then rolled back.
void setWriteCheck(std::function<void(Connection &)> check);

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens the file named by "Data Source". The main database (a connection string
    // with a password) must exist and hold this program's tables; nothing is ever
    // created here. A scratch database is opened as it is. Where the program
    // folder's kelm.conf puts the main database on a server
    // (mainDatabaseConfig()), the main database is that server's: its schema
    // is checked at start, not here; every other database stays a file.
    void open(const QString &connStr);
    void close();
    bool isOpen() const;
    QString dataSource() const { return m_path; }
    // The Qt connection under an SQLite database (backend.h); an invalid one
    // on the server.
    QSqlDatabase &db();

    void beginTrans();
    // A commit that fails (another copy still reading past the wait) rolls the
    // transaction back, as rollbackTrans would, before it throws: nothing of it
    // is written, and a save may be tried again as it was.
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return m_inTrans; }

    // What a write taught this program's own copies of rows (a recordset's row
    // with its new values, signature and key, a row added or removed, a screen's
    // row as read) holds only once the transaction commits. The writer changes
    // its copy at once, as the transaction sees the row, and registers here how
    // to put it back: a rollback, also that of a failed commit or of a close,
    // runs these, the last first, so every copy shows the rows as they were
    // before the save; a commit forgets them. Outside a transaction a write has
    // committed with its own statement, and restore is not kept.
    void onRollback(std::function<void()> restore);

    // Runs one statement with bound values; returns the number of rows changed.
    int execute(const QString &sql, const QVariantList &params = {});
    // First column of the first row, or an invalid QVariant when there is none.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Runs a query forward-only and hands each row's values, typed as a Recordset
    // types them, to onRow (after the field names to onFields): for big read-only
    // listings that need no recordset in between.
    void forEachRow(const QString &sql, const QVariantList &params,
                    const std::function<void(const QStringList &)> &onFields,
                    const std::function<void(const QVector<QVariant> &)> &onRow);
    // One statement prepared on the connection's engine, to be bound and
    // stepped by the data layer itself (backend.h). Throws when not open.
    std::unique_ptr<BackendStatement> prepare(const QString &sql);
    // The last inserted row id of this connection.
    qint64 lastInsertId();
    // The SQL of a row's signature over these columns on this connection's
    // engine, for the checked writes of rows as read (rowasread.h).
    QString signatureSql(const QStringList &columns) const;

    // Declared type words of a table's columns, by lower-case column name.
    const QHash<QString, QString> &columnTypes(const QString &table);
    bool hasTable(const QString &table);
    // Whether an index of the table starts with the column and may be used to
    // seek from one of its values to the next.
    bool hasPlainIndexOn(const QString &table, const QString &column);

private:
    // The engine under this connection: SQLite's, or the server's for the
    // main database when the program folder says so.
    std::unique_ptr<BackendConnection> m_backend;
    QString m_path;
    bool m_main = false; // the main database, not a scratch file
    bool m_inTrans = false;
    std::vector<std::function<void()>> m_restores; // of the open transaction, in order
    QHash<QString, QHash<QString, QString>> m_types;
};

// Tells whether the file is an SQLite database holding this program's tables.
// A transaction that a crash interrupted is rolled back first, so such a file is
// never taken for a foreign one; a busy or unreadable file says so in why.
bool isKelmDatabase(const QString &path, QString *why = nullptr);
// isKelmDatabase, and besides the file is as long as its header says, SQLite's
// integrity check passes and its schema is the one of the generation it records
// (schemaupgrade.h), this program's or an earlier one: the same tables with the
// same columns, types and constraints (their CREATE statements compared), only
// indexes of the shipped schema, no trigger and no view. What a file must be
// before it may replace the main database (an earlier generation brought up to
// date first). A database of a later generation is refused, why saying so. damaged tells an SQLite file cut short (its length is not its
// header's) or a database of this program that fails the integrity check from a
// file that is not one of ours.
bool isWholeKelmDatabase(const QString &path, QString *why = nullptr, bool *damaged = nullptr);
// Why an SQLite file's length is not what its header says (page count times page
// size, or a whole number of pages where the count is not kept), or "" when it is.
QString sqliteLengthProblem(const QString &path);
// The schema generation a database file records (PRAGMA user_version, read from
// its header through SQLite's own handle), or -1 when it has no SQLite header.
int storedGeneration(const QString &path);
// Whether the open database's schema is exactly the one of the given generation
// (as isWholeKelmDatabase compares it); why says why not.
bool hasSchemaOfGeneration(Connection &conn, int generation, QString *why = nullptr);
// Makes a new main database file from the schema (the build and the tests use it).
void createDatabaseFromSchema(const QString &path);
// The schema text compiled from data/schema.sql.
QString schemaSql();

// Runs a query forward-only on the connection's engine and hands each row to
// onRow as the stepped statement, to be read with its raw accessors (backend.h):
// for big read-only listings that convert every value once, straight into
// their own form. onFields gets the column names and their declared type words
// (upper case; empty for an expression) first. Throws DbError when the query
// fails.
void forEachStatementRow(Connection &conn, const QString &sql, const QVariantList &params,
                         const std::function<void(const QStringList &names, const QStringList &types)> &onFields,
                         const std::function<void(const BackendStatement &row)> &onRow);

// Runs body in one transaction of the connection: committed when it returns,
// rolled back when it throws (and the exception passed on). Inside a transaction
// already open, body becomes part of it: the caller's commit or rollback decides.
void inTransaction(Connection &conn, const std::function<void()> &body);

// The distinct values of one column that are not Null, in Bulgarian alphabetical
// order. With an index that starts with the column they are read by seeking from
// one value to the next, so the cost follows the number of values, not of rows.
QStringList distinctValues(Connection &conn, const QString &table, const QString &column);

} // namespace kelm
