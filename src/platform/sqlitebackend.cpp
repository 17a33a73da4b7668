/*
 * Runs the data layer on SQLite. SqliteConnection opens a file under a Qt connection with its own
 * generated name, adds the program's functions and lock wait, and handles transactions, queries
 * and schema questions through the Qt driver. SqliteQuery wraps a Qt query's results.
 * SqliteStatement drives a raw sqlite3 statement on the same handle, so it runs inside the
 * connection's transaction. Failures reach the caller as a DbError built by sqliteError. open must
 * come before any other call; close, also run by the destructor, may be repeated.
 */
#include "platform/sqlitebackend.h"

#include "platform/connection.h"
#include "platform/lockwait.h"
#include "platform/sqldialect.h"
#include "platform/sqlfunctions.h"
#include "platform/statement.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace kelm {

namespace {

// Gives each opened connection a distinct Qt connection name (kelm-0, kelm-1 and so on). A relaxed
// fetch-and-add is enough, since only the number's uniqueness matters.
QAtomicInt s_connCounter;

// Results of run(): a QSqlQuery that has already been executed, walked with next() and read by
// column index.
class SqliteQuery : public BackendQuery {
public:
    explicit SqliteQuery(QSqlQuery q) : m_q(std::move(q)) {}
    int changes() override { return m_q.numRowsAffected(); }
    QStringList fieldNames() override
    {
        const QSqlRecord rec = m_q.record();
        QStringList names;
        for (int i = 0; i < rec.count(); ++i)
            names << rec.fieldName(i);
        return names;
    }
    bool next() override { return m_q.next(); }
    QVariant value(int column) override { return m_q.value(column); }

private:
    QSqlQuery m_q;
};

// m_failed keeps the code of the last failed step, so error() reports that code ahead of the
// connection's last error. bind clears it, so a rebound statement reports only its own failures.
class SqliteStatement : public BackendStatement {
public:
    SqliteStatement(sqlite3 *db, const QString &sql) : m_st(db, sql) {}
    bool ok() const override { return m_st.ok(); }
    DbError error() const override
    {
        return m_failed != SQLITE_OK ? sqliteError(m_failed) : m_st.error();
    }
    bool bind(const QVariantList &params) override
    {
        m_failed = SQLITE_OK;
        return m_st.bind(params);
    }
    Step step() override
    {
        const int rc = sqlite3_step(m_st.get());
        if (rc == SQLITE_ROW)
            return Row;
        if (rc == SQLITE_DONE)
            return Done;
        // Any code other than ROW and DONE, busy included, is Failed, and the code is kept for
        // error().
        m_failed = rc;
        return Failed;
    }
    int columnCount() const override { return sqlite3_column_count(m_st.get()); }
    QString columnName(int column) const override
    {
        return QString::fromUtf8(sqlite3_column_name(m_st.get(), column));
    }
    // SQLite gives an expression no declared type.
    bool isStoredColumn(int column) const override { return sqlite3_column_decltype(m_st.get(), column); }
    qint64 key(int column) const override { return sqlite3_column_int64(m_st.get(), column); }
    QVariant value(int column, const QString &declType) const override
    {
        return columnValue(m_st.get(), column, declType);
    }
    // Hashes column first + f for each listed field, in the order given, through SignatureHash's
    // add of the column's sqlite3_value, so types and bytes are hashed as stored. For example,
    // fields {0, 2} with first 1 hash columns 1 and 3.
    qint64 signature(const QVector<int> &fields, int first) const override
    {
        SignatureHash sig;
        for (int f : fields)
            sig.add(m_st.get(), f + first);
        return sig.result();
    }
    QString declaredType(int column) const override
    {
        const char *t = sqlite3_column_decltype(m_st.get(), column);
        // Upper-cased so it matches the type words that columnValue and fromStorage test, such as
        // INTEGER or DATE; an expression column gives an empty string.
        return t ? QString::fromUtf8(t).toUpper() : QString();
    }
    Raw rawType(int column) const override
    {
        switch (sqlite3_column_type(m_st.get(), column)) {
        case SQLITE_NULL: return Raw::Null;
        case SQLITE_INTEGER: return Raw::Integer;
        case SQLITE_FLOAT: return Raw::Real;
        case SQLITE_TEXT: return Raw::Text;
        default: return Raw::Blob;
        }
    }
    qint64 rawInt64(int column) const override { return sqlite3_column_int64(m_st.get(), column); }
    double rawDouble(int column) const override { return sqlite3_column_double(m_st.get(), column); }
    // The row's own bytes, not copied: valid until the next step.
    QByteArray rawBytes(int column) const override
    {
        const int type = sqlite3_column_type(m_st.get(), column);
        const void *p = type == SQLITE_BLOB ? sqlite3_column_blob(m_st.get(), column)
                                            : static_cast<const void *>(sqlite3_column_text(m_st.get(), column));
        return QByteArray::fromRawData(static_cast<const char *>(p), sqlite3_column_bytes(m_st.get(), column));
    }

private:
    Statement m_st;
    int m_failed = SQLITE_OK;
};

} // namespace

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::open(const QString &where)
{
    close();
    // A fresh name on each open, so two SqliteConnections never share a Qt connection and close
    // removes exactly this one.
    m_name = QStringLiteral("kelm-%1").arg(s_connCounter.fetchAndAddRelaxed(1));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(where);
    // The driver waits up to lockWaitLimit() on a locked file before a statement fails as busy.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockWaitLimit()));
    if (!m_db.open()) {
        const DbError e = sqliteError(m_db.lastError());
        // The handle is dropped before removeDatabase, which expects no live QSqlDatabase for the
        // name. The name is cleared so the connection reads as closed. The failure is then thrown
        // as a missing file, with the path and the driver's description.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        throw DbError(ErrFileNotFound, QStringLiteral("Не мога да отворя „%1“: %2").arg(where, e.description()));
    }
    // Functions are registered on every open; the busy wait is installed only when the raw handle
    // can be had.
    registerFunctions(m_db);
    if (sqlite3 *h = sqliteHandle(m_db))
        installBusyWait(h);
    // A committed save must survive a power cut: the journal and the file are
    // synced to the disk before COMMIT returns.
    bool locked = false;
    {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("PRAGMA synchronous=FULL")))
            locked = sqliteError(q.lastError()).number() == ErrLocked;
    }
    if (locked) {
        // Closed first, so the thrown busy error leaves no half-open connection behind.
        close();
        throw sqliteError(SQLITE_BUSY);
    }
}

void SqliteConnection::close()
{
    // An empty name means not open, which makes close harmless to repeat and lets the destructor
    // call it.
    if (m_name.isEmpty())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

bool SqliteConnection::isOpen() const
{
    return !m_name.isEmpty() && m_db.isOpen();
}

void SqliteConnection::begin()
{
    // IMMEDIATE takes the write lock at once.
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw sqliteError(q.lastError());
}

void SqliteConnection::commit()
{
    // SQLite keeps a transaction whose commit found the file busy open.
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT")))
        throw sqliteError(q.lastError());
}

void SqliteConnection::rollback() noexcept
{
    QSqlQuery q(m_db);
    // The result is ignored: rollback is noexcept and may run when no transaction is open.
    q.exec(QStringLiteral("ROLLBACK"));
}

std::unique_ptr<BackendQuery> SqliteConnection::run(const QString &sql, const QVariantList &params, bool forwardOnly)
{
    QSqlQuery q(m_db);
    // Forward-only results can only be read in order, with no going back. Bindings are positional:
    // params[0] goes to the first placeholder.
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql))
        throw sqliteError(q.lastError());
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    if (!q.exec())
        throw sqliteError(q.lastError());
    // The executed query is moved into the result, so its rows are read after run returns.
    return std::make_unique<SqliteQuery>(std::move(q));
}

std::unique_ptr<BackendStatement> SqliteConnection::prepare(const QString &sql)
{
    // Not checked here: a statement that failed to prepare is still returned, and its ok() and
    // error() tell why.
    return std::make_unique<SqliteStatement>(sqliteHandle(m_db), sql);
}

qint64 SqliteConnection::lastInsertId()
{
    // Runs the dialect's SQL for the last inserted id; gives 0 when that SQL returns no row.
    const auto q = run(lastInsertIdSql(), {}, true);
    return q->next() ? q->value(0).toLongLong() : 0;
}

bool SqliteConnection::hasPlainIndexOn(const QString &table, const QString &column)
{
    QSqlQuery list(m_db);
    if (!list.exec(QStringLiteral("PRAGMA index_list(\"%1\")").arg(table))) {
        throwIfLocked(list.lastError());
        return false;
    }
    QStringList names;
    while (list.next())
        if (list.value(4).toInt() == 0) // not a partial index
            names << list.value(1).toString();
    // An index counts only if its first key column (seqno 0) is this column, compared case-blind,
    // with BINARY collation. For example, an index on (code, name) counts for code but not for
    // name, and one using NOCASE on code does not count.
    for (const QString &name : names) {
        QSqlQuery info(m_db);
        if (info.exec(QStringLiteral("PRAGMA index_xinfo(\"%1\")").arg(name)) && info.next()
            && info.value(0).toInt() == 0
            && info.value(2).toString().compare(column, Qt::CaseInsensitive) == 0
            && info.value(4).toString().compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString SqliteConnection::signatureSql(const QStringList &columns) const
{
    return signatureCall(columns);
}

QHash<QString, QString> SqliteConnection::columnTypes(const QString &table)
{
    QHash<QString, QString> types;
    QSqlQuery q(m_db);
    // Double quotes are stripped from the table name before it is quoted. Keys are lower-case
    // column names and values upper-case declared types, e.g. a column Name TEXT gives name →
    // TEXT.
    if (q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(table).remove(QLatin1Char('"'))))) {
        while (q.next())
            types.insert(q.value(1).toString().toLower(), q.value(2).toString().toUpper());
    } else {
        // Told, never kept as a table without columns.
        throwIfLocked(q.lastError());
    }
    return types;
}

} // namespace kelm
