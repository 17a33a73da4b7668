#include "platform/sqlitebackend.h"

#include "platform/connection.h"
#include "platform/lockwait.h"
#include "platform/sqldialect.h"
#include "platform/sqlfunctions.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace kelm {

namespace {

QAtomicInt s_connCounter;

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

} // namespace

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::open(const QString &where)
{
    close();
    m_name = QStringLiteral("kelm-%1").arg(s_connCounter.fetchAndAddRelaxed(1));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(where);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockWaitLimit()));
    if (!m_db.open()) {
        const DbError e = sqliteError(m_db.lastError());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        throw DbError(ErrFileNotFound, QStringLiteral("Не мога да отворя „%1“: %2").arg(where, e.description()));
    }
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
        close();
        throw sqliteError(SQLITE_BUSY);
    }
}

void SqliteConnection::close()
{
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
    q.exec(QStringLiteral("ROLLBACK"));
}

std::unique_ptr<BackendQuery> SqliteConnection::run(const QString &sql, const QVariantList &params, bool forwardOnly)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql))
        throw sqliteError(q.lastError());
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    if (!q.exec())
        throw sqliteError(q.lastError());
    return std::make_unique<SqliteQuery>(std::move(q));
}

qint64 SqliteConnection::lastInsertId()
{
    const auto q = run(lastInsertIdSql(), {}, true);
    return q->next() ? q->value(0).toLongLong() : 0;
}

QHash<QString, QString> SqliteConnection::columnTypes(const QString &table)
{
    QHash<QString, QString> types;
    QSqlQuery q(m_db);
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
