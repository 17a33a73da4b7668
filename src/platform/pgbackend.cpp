#include "platform/pgbackend.h"

#include "platform/lockwait.h"
#include "platform/pgdialect.h"
#include "platform/pgerrors.h"
#include "platform/pgfunctions.h"
#include "platform/pglink.h"
#include "platform/pgschema.h"
#include "platform/storedvalues.h"

#include <QLocale>

#include <libpq-fe.h>
#include <poll.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace kelm {

namespace {

// The server's type numbers of the results the program reads (pg_type's OIDs,
// fixed since the server's first versions).
enum : Oid {
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kNumeric = 1700,
};

DbError notOpen()
{
    return DbError(ErrSql, QStringLiteral("Няма отворена връзка с базата данни."));
}

// A value of a result as the SQLite engine reads one before it is typed by a
// column: whole numbers as qlonglong, other numbers as double, the rest (texts,
// dates, times, as SQLite keeps them) as text; a null as the Qt driver gives it.
QVariant rawValue(const PGresult *res, int row, int col)
{
    if (PQgetisnull(res, row, col))
        return QVariant(QMetaType::fromType<QString>());
    const char *text = PQgetvalue(res, row, col);
    switch (PQftype(res, col)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return QVariant(qlonglong(std::strtoll(text, nullptr, 10)));
    case kBool:
        return QVariant(qlonglong(text[0] == 't' ? 1 : 0));
    case kFloat4:
    case kFloat8:
        return QVariant(QByteArray::fromRawData(text, PQgetlength(res, row, col)).toDouble());
    case kNumeric: {
        // A sum of whole numbers is a whole number, as SQLite gives it.
        const QByteArray t = QByteArray::fromRawData(text, PQgetlength(res, row, col));
        if (!t.contains('.') && !t.contains('e') && !t.contains('E')) {
            bool ok = false;
            const qlonglong n = t.toLongLong(&ok);
            if (ok)
                return QVariant(n);
        }
        return QVariant(t.toDouble());
    }
    default:
        return QVariant(QString::fromUtf8(text, PQgetlength(res, row, col)));
    }
}

struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PgQuery : public BackendQuery {
public:
    explicit PgQuery(PGresult *res) : m_res(res) {}
    int changes() override { return std::atoi(PQcmdTuples(m_res.get())); }
    QStringList fieldNames() override
    {
        QStringList names;
        for (int i = 0; i < PQnfields(m_res.get()); ++i)
            names << QString::fromUtf8(PQfname(m_res.get(), i));
        return names;
    }
    bool next() override { return ++m_row < PQntuples(m_res.get()); }
    QVariant value(int column) override
    {
        if (m_row < 0 || m_row >= PQntuples(m_res.get()) || column < 0 || column >= PQnfields(m_res.get()))
            return QVariant();
        return rawValue(m_res.get(), m_row, column);
    }

private:
    Result m_res;
    int m_row = -1;
};

class PgStatement : public BackendStatement {
public:
    PgStatement(PgConnection &conn, const QString &sql) : m_conn(conn), m_sql(sql)
    {
        try {
            m_prepared = conn.prepared(sql);
            m_ok = true;
        } catch (const DbError &e) {
            m_error = e;
        }
    }
    bool ok() const override { return m_ok; }
    DbError error() const override { return m_error; }
    bool bind(const QVariantList &params) override
    {
        m_params.clear();
        for (const QVariant &p : params)
            m_params << toStorage(p);
        m_res.reset();
        m_row = -1;
        return m_ok;
    }
    Step step() override
    {
        if (!m_ok)
            return Failed;
        if (!m_res) {
            try {
                m_res.reset(m_conn.execute(m_sql, m_params));
            } catch (const DbError &e) {
                m_error = e;
                return Failed;
            }
            m_row = -1;
        }
        return ++m_row < PQntuples(m_res.get()) ? Row : Done;
    }
    int columnCount() const override { return m_ok ? PQnfields(described()) : 0; }
    QString columnName(int column) const override { return QString::fromUtf8(PQfname(described(), column)); }
    // The server tells the table a column of the result comes from; an
    // expression has none.
    bool isStoredColumn(int column) const override { return PQftable(described(), column) != InvalidOid; }
    qint64 key(int column) const override { return std::strtoll(PQgetvalue(m_res.get(), m_row, column), nullptr, 10); }
    QVariant value(int column, const QString &declType) const override
    {
        if (PQgetisnull(m_res.get(), m_row, column))
            return QVariant();
        return fromStorage(rawValue(m_res.get(), m_row, column), declType);
    }
    QString declaredType(int column) const override
    {
        const Oid table = PQftable(described(), column);
        return table == InvalidOid ? QString() : m_conn.declaredType(table, PQftablecol(described(), column));
    }
    Raw rawType(int column) const override
    {
        if (PQgetisnull(m_res.get(), m_row, column))
            return Raw::Null;
        switch (PQftype(m_res.get(), column)) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
        case kBool:
            return Raw::Integer;
        case kFloat4:
        case kFloat8:
            return Raw::Real;
        case kNumeric: {
            // A sum of whole numbers is a whole number, as SQLite gives it.
            const QByteArray t = rawBytes(column);
            bool whole = false;
            if (!t.contains('.') && !t.contains('e') && !t.contains('E'))
                t.toLongLong(&whole);
            return whole ? Raw::Integer : Raw::Real;
        }
        default:
            return Raw::Text;
        }
    }
    // Each value is converted once, from the text the server sent, without a
    // QVariant between (a report reads every value of every row this way).
    qint64 rawInt64(int column) const override
    {
        const char *text = PQgetvalue(m_res.get(), m_row, column);
        switch (PQftype(m_res.get(), column)) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return std::strtoll(text, nullptr, 10);
        case kBool:
            return text[0] == 't' ? 1 : 0;
        default:
            return rawValue(m_res.get(), m_row, column).toLongLong();
        }
    }
    double rawDouble(int column) const override
    {
        switch (PQftype(m_res.get(), column)) {
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return rawBytes(column).toDouble();
        default:
            return rawValue(m_res.get(), m_row, column).toDouble();
        }
    }
    QByteArray rawBytes(int column) const override
    {
        // The text as the server sent it, read in place (valid until the next step).
        return QByteArray::fromRawData(PQgetvalue(m_res.get(), m_row, column), PQgetlength(m_res.get(), m_row, column));
    }
    qint64 signature(const QVector<int> &fields, int first) const override
    {
        QVector<QByteArray> texts;
        texts.reserve(fields.size());
        for (int f : fields) {
            const int c = f + first;
            texts << (PQgetisnull(m_res.get(), m_row, c)
                          ? QByteArray()
                          : QByteArray(PQgetvalue(m_res.get(), m_row, c), PQgetlength(m_res.get(), m_row, c)));
        }
        return textRowSignature(texts);
    }

private:
    const PGresult *described() const { return m_res ? m_res.get() : m_prepared.description.get(); }

    PgConnection &m_conn;
    QString m_sql;
    PgConnection::Prepared m_prepared;
    bool m_ok = false;
    DbError m_error{ErrSql, QString()};
    QVariantList m_params;
    Result m_res;
    int m_row = -1;
};

} // namespace

PgConnection::PgConnection(const DbConfig &config, const QByteArray &password)
    : m_config(config), m_password(password)
{
}

PgConnection::~PgConnection()
{
    close();
}

void PgConnection::open(const QString &)
{
    close();
    connect();
}

void PgConnection::connect()
{
    m_conn = connectServer(m_config, "trevalon", m_password);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const DbError e = pgConnectError(m_conn, m_config);
        PQfinish(m_conn);
        m_conn = nullptr;
        throw e;
    }
    // The server's notices (English, and for no one) are not printed; the
    // last word of a session the server ends is noted.
    PQsetNoticeReceiver(
        m_conn,
        [](void *self, const PGresult *res) {
            const char *severity = PQresultErrorField(res, PG_DIAG_SEVERITY_NONLOCALIZED);
            if (severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
                static_cast<PgConnection *>(self)->m_sessionEnded = true;
        },
        this);
    try {
        setUpSession();
    } catch (...) {
        PQfinish(m_conn);
        m_conn = nullptr;
        throw;
    }
}

void PgConnection::setUpSession()
{
    // Dates and numbers read back in the forms the data layer stores and
    // compares (yyyy-MM-dd; the shortest text that gives the same double). A
    // copy killed or hung in the middle of a save must not keep the writers'
    // lock: the server ends a session idle inside its transaction. No
    // statement waits for a lock longer than the program's wait.
    const QByteArray sql = "SET client_encoding='UTF8'; SET DateStyle='ISO, YMD'; SET extra_float_digits=1; "
                           "SET idle_in_transaction_session_timeout='60s'; SET lock_timeout='"
        + QByteArray::number(qMax(1, lockWaitLimit())) + "ms'";
    command(sql.constData());
}

void PgConnection::close()
{
    forgetPrepared();
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_inTransaction = false;
    m_inserted = false;
    m_sessionEnded = false;
}

bool PgConnection::isOpen() const
{
    return m_conn != nullptr;
}

void PgConnection::forgetPrepared()
{
    m_prepared.clear();
    m_declared.clear();
}

void PgConnection::ensureConnected()
{
    if (!m_conn)
        throw notOpen();
    // Between transactions, what the server said meanwhile is read first: a
    // session it ended (restarted overnight, ended by an administrator) is
    // then known to be gone before a statement is sent on it, and is made
    // again with nothing lost.
    // (Its last word, a FATAL message, is read as a notice, which marks the
    // session ended; the end of the connection behind it, when it has come,
    // by the second read.)
    if (!m_inTransaction && PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
        for (int i = 0; i < 2 && PQstatus(m_conn) == CONNECTION_OK; ++i) {
            if (!PQconsumeInput(m_conn))
                break;
            PQisBusy(m_conn);
        }
    }
    if (PQstatus(m_conn) == CONNECTION_OK && !m_sessionEnded)
        return;
    if (m_inTransaction)
        throw pgError(QByteArray(), true, m_config);
    // Outside a transaction nothing was lost with the session: one try to
    // make it again, with the session's settings; its statements are new.
    forgetPrepared();
    m_inserted = false;
    m_sessionEnded = false;
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw pgConnectError(m_conn, m_config);
    setUpSession();
}

void PgConnection::fail(PGresult *res)
{
    const DbError e = pgError(m_conn, res, m_config);
    PQclear(res);
    throw e;
}

void PgConnection::command(const char *sql)
{
    PGresult *res = PQexec(m_conn, sql);
    if (!res || PQresultStatus(res) != PGRES_COMMAND_OK)
        fail(res);
    PQclear(res);
}

PgConnection::Prepared PgConnection::prepared(const QString &sql)
{
    ensureConnected();
    auto it = m_prepared.constFind(sql);
    if (it != m_prepared.constEnd())
        return it.value();
    // A statement the server cannot prepare spoils the transaction it is
    // prepared in; on a file it fails alone, and the data layer tries another
    // way (a recordset read whole): so inside a transaction it is prepared
    // behind a savepoint.
    const bool inTransaction = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    if (inTransaction)
        command("SAVEPOINT kelm_prepare");
    Prepared p;
    p.name = "kelm" + QByteArray::number(++m_nextName);
    const QByteArray text = toServerSql(sql).toUtf8();
    PGresult *res = PQprepare(m_conn, p.name.constData(), text.constData(), 0, nullptr);
    if (res && PQresultStatus(res) == PGRES_COMMAND_OK) {
        PQclear(res);
        res = PQdescribePrepared(m_conn, p.name.constData());
    }
    if (!res || PQresultStatus(res) != PGRES_COMMAND_OK) {
        const DbError e = pgError(m_conn, res, m_config);
        PQclear(res);
        if (inTransaction && PQstatus(m_conn) == CONNECTION_OK)
            PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT kelm_prepare; RELEASE SAVEPOINT kelm_prepare"));
        throw e;
    }
    p.description.reset(res, PQclear);
    if (inTransaction)
        command("RELEASE SAVEPOINT kelm_prepare");
    return m_prepared.insert(sql, p).value();
}

PGresult *PgConnection::execute(const QString &sql, const QVariantList &params)
{
    Prepared p = prepared(sql);
    QList<QByteArray> held;
    held.reserve(params.size());
    std::vector<const char *> values;
    values.reserve(params.size());
    for (const QVariant &v : params) {
        // A null text is stored as a null, as the SQLite engine binds it.
        if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull())) {
            values.push_back(nullptr);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            held << QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
            break;
        case QMetaType::Bool:
            held << QByteArray(v.toBool() ? "1" : "0");
            break;
        case QMetaType::QByteArray:
            held << v.toByteArray();
            break;
        default:
            held << v.toString().toUtf8();
            break;
        }
        values.push_back(held.last().constData());
    }
    // Every value as text of no stated type: the server takes each as the
    // type of the column or expression it meets.
    PGresult *res = PQexecPrepared(m_conn, p.name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0);
    ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && !m_inTransaction && res) {
        // A table changed under a statement prepared before (its result has
        // other columns now): outside a transaction it is prepared again once.
        const char *state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        if (state && (qstrcmp(state, "0A000") == 0 || qstrcmp(state, "26000") == 0)
            && PQstatus(m_conn) == CONNECTION_OK) {
            PQclear(res);
            m_prepared.remove(sql);
            PQclear(PQexec(m_conn, ("DEALLOCATE " + p.name).constData()));
            p = prepared(sql);
            res = PQexecPrepared(m_conn, p.name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0);
            st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        }
    }
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        fail(res);
    if (qstrncmp(PQcmdStatus(res), "INSERT", 6) == 0)
        m_inserted = true;
    return res;
}

void PgConnection::begin()
{
    ensureConnected();
    command("BEGIN");
    m_inTransaction = true;
    try {
        waitForWriteLock();
    } catch (...) {
        rollback();
        throw;
    }
}

void PgConnection::waitForWriteLock()
{
    const QByteArray sql = "SELECT pg_advisory_xact_lock(" + QByteArray::number(kServerWriteLockKey) + ")";
    if (!PQsendQuery(m_conn, sql.constData()))
        fail(nullptr);
    // Waited for as a file's write lock: short steps, the windows painted
    // meanwhile, given up past the program's wait.
    const int socket = PQsocket(m_conn);
    bool gaveUp = false;
    for (int count = 0;; ++count) {
        pollfd p{socket, POLLIN, 0};
        ::poll(&p, 1, 1);
        if (!PQconsumeInput(m_conn))
            break; // the connection is gone: its result says so
        if (!PQisBusy(m_conn))
            break;
        if (!lockWaitHandler(nullptr, count)) {
            gaveUp = true;
            char why[256];
            if (PGcancel *cancel = PQgetCancel(m_conn)) {
                PQcancel(cancel, why, sizeof why);
                PQfreeCancel(cancel);
            }
            break;
        }
    }
    // The lock's result, then the end of the query's results. A lock had
    // just as the wait gave up is kept: the cancel then came too late.
    PGresult *first = PQgetResult(m_conn);
    while (PGresult *more = PQgetResult(m_conn))
        PQclear(more);
    if (first && PQresultStatus(first) == PGRES_TUPLES_OK) {
        PQclear(first);
        return;
    }
    if (gaveUp && PQstatus(m_conn) == CONNECTION_OK) {
        PQclear(first);
        throw lockedError();
    }
    fail(first);
}

void PgConnection::commit()
{
    ensureConnected();
    PGresult *res = PQexec(m_conn, "COMMIT");
    if (!res || PQresultStatus(res) != PGRES_COMMAND_OK)
        fail(res);
    // A transaction a failed statement spoilt ends as ROLLBACK: nothing of
    // it was written, which the save must hear.
    const bool rolledBack = qstrcmp(PQcmdStatus(res), "COMMIT") != 0;
    PQclear(res);
    m_inTransaction = false;
    if (rolledBack)
        throw pgError(QByteArrayLiteral("25P02"), false, m_config);
}

void PgConnection::rollback() noexcept
{
    m_inTransaction = false;
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        return; // the server rolls back what a lost session had not committed
    while (PGresult *left = PQgetResult(m_conn))
        PQclear(left);
    if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

std::unique_ptr<BackendQuery> PgConnection::run(const QString &sql, const QVariantList &params, bool)
{
    return std::make_unique<PgQuery>(execute(sql, params));
}

std::unique_ptr<BackendStatement> PgConnection::prepare(const QString &sql)
{
    return std::make_unique<PgStatement>(*this, sql);
}

qint64 PgConnection::lastInsertId()
{
    // lastval() before any insert of the session is an error, which would
    // spoil an open transaction.
    if (!m_inserted)
        return 0;
    const auto q = run(QStringLiteral("SELECT lastval()"), {}, true);
    return q->next() ? q->value(0).toLongLong() : 0;
}

bool PgConnection::hasPlainIndexOn(const QString &table, const QString &column)
{
    // The server's indexes are the shipped schema's, each made plain (no
    // expression, no condition, the column's own collation): one whose first
    // column is this one can be read in order.
    const QString t = QString(table).remove(QLatin1Char('"'));
    const QString c = QString(column).remove(QLatin1Char('"'));
    for (const SchemaIndex &i : shippedSchema().indexes) {
        if (!i.columns.isEmpty() && i.table.compare(t, Qt::CaseInsensitive) == 0
            && i.columns.first().compare(c, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QHash<QString, QString> PgConnection::columnTypes(const QString &table)
{
    // The server's tables are the shipped schema's: their type words are its.
    QHash<QString, QString> types;
    if (const SchemaTable *t = shippedSchema().table(QString(table).remove(QLatin1Char('"')))) {
        for (const SchemaColumn &c : t->columns)
            types.insert(c.name.toLower(), c.typeWord.toUpper());
    }
    return types;
}

QString PgConnection::declaredType(unsigned table, int column)
{
    // The server's tables are the shipped schema's: a result column's table
    // and column number name its declared word, read from the catalogue once
    // a session.
    if (m_declared.isEmpty() && m_conn && PQstatus(m_conn) == CONNECTION_OK) {
        PGresult *res = PQexec(m_conn, "SELECT c.oid, c.relname, a.attnum, a.attname "
                                       "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
                                       "WHERE c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped "
                                       "AND pg_catalog.pg_table_is_visible(c.oid)");
        if (res && PQresultStatus(res) == PGRES_TUPLES_OK) {
            for (int r = 0; r < PQntuples(res); ++r) {
                const SchemaTable *t = shippedSchema().table(QString::fromUtf8(PQgetvalue(res, r, 1)));
                if (!t)
                    continue;
                const QString name = QString::fromUtf8(PQgetvalue(res, r, 3));
                for (const SchemaColumn &c : t->columns) {
                    if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
                        const quint64 key = (quint64(std::strtoull(PQgetvalue(res, r, 0), nullptr, 10)) << 16)
                            | quint64(std::atoi(PQgetvalue(res, r, 2)) & 0xffff);
                        m_declared.insert(key, c.typeWord.toUpper());
                        break;
                    }
                }
            }
        }
        PQclear(res);
    }
    return m_declared.value((quint64(table) << 16) | quint64(column & 0xffff));
}

QString PgConnection::signatureSql(const QStringList &columns) const
{
    return serverSignatureSql(columns);
}

} // namespace kelm
