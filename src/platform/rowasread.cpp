/*
 * Each write or check matches the row by its key and by the signature of the columns it read,
 * inside the statement itself, so a row changed or deleted since it was read is never touched.
 * When nothing matched, throwRefusal looks the key up alone to tell which case it was.
 * writeRowAsRead answers the new signature through RETURNING, and updateRowAsRead keeps it in the
 * caller's RowAsRead. A rollback of the enclosing transaction puts the old signature back.
 */
#include "platform/rowasread.h"

#include "platform/backend.h"
#include "platform/sqlfunctions.h"

namespace kelm {

// Tells a refused write of a row apart: the row is still there (changed by
// another user) or gone. Read only after a write found nothing to write.
[[noreturn]] static void throwRefusal(Connection &conn, const RowAsRead &row)
{
    const QVariant there = conn.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2=?")
                                           .arg(quotedName(row.table), quotedName(row.keyColumn)),
                                       {row.key});
    // An answer means a row with this key still exists, so only its signature differed: it was
    // changed, not deleted.
    if (there.isValid())
        throw rowChangedError();
    throw rowDeletedError();
}

qint64 writeRowAsRead(Connection &conn, const RowAsRead &row, const QStringList &columns,
                      const QVariantList &values)
{
    if (!row.isValid() || columns.isEmpty())
        throw DbError(ErrNoCurrentRecord, QStringLiteral("Няма текущ запис."));
    const StatementScope scope;
    if (!conn.isOpen())
        throw DbError(ErrSql, QStringLiteral("Няма отворена връзка с базата данни."));
    QStringList sets;
    for (const QString &c : columns)
        sets << quotedName(c) + QStringLiteral("=?");
    const QString sig = conn.signatureSql(row.columns);
    // The check is part of the write: the row is changed only where it still
    // holds what was read, and the statement answers what it holds now.
    const auto st = conn.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3=? AND %4=? RETURNING %4")
                        .arg(quotedName(row.table), sets.join(QStringLiteral(", ")), quotedName(row.keyColumn), sig));
    // The marks are bound in statement order: the SET values first, then the key, then the
    // signature that was read.
    QVariantList params = values;
    params << row.key << row.signature;
    if (!st->ok() || !st->bind(params))
        throw st->error();
    auto rc = st->step();
    // Done before any row means the WHERE matched nothing: the key is gone or the row holds
    // something else.
    if (rc == BackendStatement::Done)
        throwRefusal(conn, row);
    if (rc != BackendStatement::Row)
        throw st->error();
    // RETURNING evaluates the signature expression on the row as just written, so this is what the
    // next write must compare against.
    const qint64 now = st->key(0);
    // The statement is stepped to its end so that a failure after the first row still surfaces as
    // an error.
    while ((rc = st->step()) == BackendStatement::Row) {
    }
    if (rc != BackendStatement::Done)
        throw st->error();
    return now;
}

void updateRowAsRead(Connection &conn, RowAsRead &row, const QStringList &columns, const QVariantList &values)
{
    const qint64 was = row.signature;
    row.signature = writeRowAsRead(conn, row, columns, values);
    // was is captured by value, so a rollback restores the signature read before this write and
    // the same write can be retried.
    conn.onRollback([&row, was] { row.signature = was; });
}

void deleteRowAsRead(Connection &conn, const RowAsRead &row)
{
    if (!row.isValid())
        throw DbError(ErrNoCurrentRecord, QStringLiteral("Няма текущ запис."));
    const int n = conn.execute(QStringLiteral("DELETE FROM %1 WHERE %2=? AND %3=?")
                                   .arg(quotedName(row.table), quotedName(row.keyColumn), conn.signatureSql(row.columns)),
                               {row.key, row.signature});
    // No row deleted: the key is missing or the row has changed since it was read.
    if (n == 0)
        throwRefusal(conn, row);
}

void requireRowAsRead(Connection &conn, const RowAsRead &row)
{
    if (!row.isValid())
        throw DbError(ErrNoCurrentRecord, QStringLiteral("Няма текущ запис."));
    const QVariant same = conn.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2=? AND %3=?")
                                          .arg(quotedName(row.table), quotedName(row.keyColumn), conn.signatureSql(row.columns)),
                                      {row.key, row.signature});
    // An invalid answer means no row has both this key and this signature.
    if (!same.isValid())
        throwRefusal(conn, row);
}

} // namespace kelm
