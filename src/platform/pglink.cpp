/*
 * Owns one libpq connection and throws PgError for each failure. The constructor connects or
 * throws, so a PgLink that exists was connected at construction. query runs a statement with text
 * parameters and returns each cell as raw text or null, and scalar takes the first cell of that. A
 * COPY FROM STDIN needs copyIn, then any number of copyData calls, then copyEnd. failure builds
 * every error from the SQLSTATE through pgError, with the server's own message and the statement
 * kept as detail.
 */
#include "platform/pglink.h"

#include "platform/pgerrors.h"

#include <libpq-fe.h>

#include <vector>

namespace kelm {

// A password key is added only when the password is not empty. The key and value arrays point into
// params, which lives until PQconnectdbParams returns.
pg_conn *connectServer(const DbConfig &config, const QByteArray &applicationName, const QByteArray &password)
{
    auto params = pgConnectionParameters(config, applicationName);
    if (!password.isEmpty())
        params.append(qMakePair(QByteArray("password"), password));
    std::vector<const char *> keys, values;
    for (const auto &p : params) {
        keys.push_back(p.first.constData());
        values.push_back(p.second.constData());
    }
    // PQconnectdbParams reads both arrays up to these null terminators.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQconnectdbParams(keys.data(), values.data(), 0);
}

PgLink::PgLink(const DbConfig &config, const QByteArray &applicationName, const QByteArray &password)
    : m_config(config)
{
    m_conn = connectServer(config, applicationName, password);
    if (!m_conn)
        throw PgError(QStringLiteral("Няма памет за връзка със сървъра (%1).").arg(config.serverName()));
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // Asking for a password is chosen only when the server wants one and none was given. A
        // wrong password that was given goes through pgConnectError and comes out as a refused
        // login.
        const bool askPassword = PQconnectionNeedsPassword(m_conn) && password.isEmpty();
        // The message and the mapped error are read before PQfinish, because both come from the
        // connection about to be freed.
        const QString detail = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        const DbError told = pgConnectError(m_conn, config);
        // The connection is freed and m_conn cleared here, since the destructor never runs for an
        // object whose constructor throws.
        PQfinish(m_conn);
        m_conn = nullptr;
        if (askPassword)
            throw PgError(QStringLiteral("Сървърът (%1) иска парола.").arg(config.serverName()), {}, true, detail);
        throw PgError(told.description(), {}, false, detail, told.number());
    }
}

PgLink::~PgLink()
{
    if (m_conn)
        PQfinish(m_conn);
}

PgError PgLink::failure(pg_result *res, const QString &sql) const
{
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray sqlState = state ? QByteArray(state) : QByteArray();
    // The lost flag only matters when the result has no SQLSTATE, as pgError is given lost &&
    // sqlState.isEmpty().
    const bool lost = PQstatus(m_conn) != CONNECTION_OK;
    // The detail is the server's message, followed by the first 200 characters of the statement in
    // parentheses.
    const QString detail = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn)).trimmed()
        + QStringLiteral("\n(") + sql.left(200) + QLatin1Char(')');
    // The user's sentence is the data layer's for the same state, so a
    // failure reads alike whichever way the program reached the server.
    const DbError told = pgError(sqlState, lost && sqlState.isEmpty(), m_config);
    const QString server = m_config.serverName();
    // The server name is added only when the description lacks it. The unreachable text already
    // names the server, so it is not named twice.
    const QString message = told.description().contains(server)
        ? told.description()
        : QStringLiteral("Сървърът (%1) отказа: %2").arg(server, told.description());
    return PgError(message, sqlState, false, detail, told.number());
}

QList<PgRow> PgLink::query(const QString &sql, const QList<QVariant> &params)
{
    const QByteArray text = sql.toUtf8();
    // held owns the parameter texts until PQexecParams returns, and values points into them.
    QList<QByteArray> held;
    std::vector<const char *> values;
    held.reserve(params.size());
    for (const QVariant &v : params) {
        // An invalid or null QVariant becomes SQL null through a null pointer.
        if (!v.isValid() || v.isNull()) {
            values.push_back(nullptr);
            continue;
        }
        // Doubles are written with 17 significant digits so the server reads back the same double.
        // Byte arrays go as they are, and everything else goes as the UTF-8 of toString().
        if (v.typeId() == QMetaType::Double)
            held << QByteArray::number(v.toDouble(), 'g', 17);
        else if (v.typeId() == QMetaType::QByteArray)
            held << v.toByteArray();
        else
            held << v.toString().toUtf8();
        values.push_back(held.last().constData());
    }
    // Null types leave the server to infer each parameter's type. Null formats and the final 0
    // mean text in and text out.
    PGresult *res = PQexecParams(m_conn, text.constData(), int(values.size()), nullptr, values.data(), nullptr,
                                 nullptr, 0);
    // A null result is handled as a fatal error, so failure falls back to the connection's own
    // message.
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        PgError e = failure(res, sql);
        PQclear(res);
        throw e;
    }
    QList<PgRow> rows;
    const int n = PQntuples(res), cols = PQnfields(res);
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        PgRow row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c) {
            PgValue v;
            // isNull tells a null cell from an empty string, since both arrive with zero length.
            v.isNull = PQgetisnull(res, r, c);
            if (!v.isNull)
                v.text = QByteArray(PQgetvalue(res, r, c), PQgetlength(res, r, c));
            row << v;
        }
        rows << row;
    }
    PQclear(res);
    return rows;
}

PgValue PgLink::scalar(const QString &sql, const QList<QVariant> &params)
{
    const QList<PgRow> rows = query(sql, params);
    // No rows, or a first row without columns, gives a default PgValue.
    return rows.isEmpty() || rows.first().isEmpty() ? PgValue() : rows.first().first();
}

void PgLink::copyIn(const QString &copyStatement)
{
    PGresult *res = PQexec(m_conn, copyStatement.toUtf8().constData());
    // Any status other than COPY_IN fails, including a successful statement that is not a COPY
    // FROM STDIN.
    if (!res || PQresultStatus(res) != PGRES_COPY_IN) {
        PgError e = failure(res, copyStatement);
        PQclear(res);
        throw e;
    }
    PQclear(res);
}

void PgLink::copyData(const QByteArray &chunk)
{
    // Any return other than 1 is thrown, and the error is judged from the connection alone.
    if (PQputCopyData(m_conn, chunk.constData(), int(chunk.size())) != 1)
        throw failure(nullptr, QStringLiteral("COPY"));
}

void PgLink::copyEnd()
{
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        throw failure(nullptr, QStringLiteral("COPY"));
    PGresult *res = PQgetResult(m_conn);
    const bool ok = res && PQresultStatus(res) == PGRES_COMMAND_OK;
    // The error is built before PQclear, because failure reads the result's state and message.
    PgError e = ok ? PgError(QString()) : failure(res, QStringLiteral("COPY"));
    PQclear(res);
    // The rest of the command's results, so the connection is ready again.
    while (PGresult *more = PQgetResult(m_conn))
        PQclear(more);
    if (!ok)
        throw e;
}

} // namespace kelm
