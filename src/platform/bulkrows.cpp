/*
 * Runs one prepared statement for many rows, and reads a query's rows as the engine holds them.
 * executeRows prepares once, then binds and steps for each row; appendRows builds a quoted INSERT
 * and hands it to executeRows. forEachRawRow wraps each stepped row in a RawRow that reads untyped
 * values straight from the statement.
 */
#include "platform/bulkrows.h"

#include "platform/backend.h"
#include "platform/database.h"

namespace kelm {

void executeRows(Connection &conn, const QString &sql, const QVector<QVector<QVariant>> &rows)
{
    // No rows means nothing is prepared, so even a bad statement throws nothing.
    if (rows.isEmpty())
        return;
    const StatementScope scope;
    const std::unique_ptr<BackendStatement> st = conn.prepare(sql);
    if (!st->ok())
        throw st->error();
    // Each row binds its values (converted to their stored form) and runs the
    // one statement again.
    for (const QVector<QVariant> &row : rows) {
        // A step that yields a row also counts as a failure, since only Done passes.
        if (!st->bind(row) || st->step() != BackendStatement::Done)
            throw st->error();
    }
}

void appendRows(Connection &conn, const QString &table, const QStringList &fields,
                const QVector<QVector<QVariant>> &rows)
{
    QStringList names, marks;
    for (const QString &f : fields) {
        // Quotes are removed, not doubled; fields {a,b} give "a","b" and marks ?,?.
        names << QLatin1Char('"') + QString(f).remove(QLatin1Char('"')) + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    executeRows(conn,
                QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                    .arg(QString(table).remove(QLatin1Char('"')), names.join(QLatin1Char(',')),
                         marks.join(QLatin1Char(','))),
                rows);
}

bool RawRow::isNull(int col) const
{
    return m_st.rawType(col) == BackendStatement::Raw::Null;
}

double RawRow::number(int col) const
{
    return m_st.rawDouble(col);
}

QString RawRow::text(int col) const
{
    // Checked first, so a null reads as a null text rather than as empty bytes.
    if (isNull(col))
        return QString();
    const QByteArray bytes = m_st.rawBytes(col);
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

QVariant RawRow::value(int col) const
{
    switch (m_st.rawType(col)) {
    case BackendStatement::Raw::Null:
        return QVariant();
    case BackendStatement::Raw::Integer:
        return QVariant(qint64(m_st.rawInt64(col)));
    case BackendStatement::Raw::Real:
        return QVariant(m_st.rawDouble(col));
    default:
        // Text and blob both come back as text decoded from UTF-8.
        return QVariant(text(col));
    }
}

void forEachRawRow(Connection &conn, const QString &sql, const QVariantList &params,
                   const std::function<void(const RawRow &)> &onRow)
{
    // A RawRow only refers to the statement, so it is valid just inside onRow.
    forEachStatementRow(conn, sql, params, nullptr, [&](const BackendStatement &st) { onRow(RawRow(st)); });
}

} // namespace kelm
