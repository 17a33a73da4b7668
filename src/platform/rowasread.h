#pragma once
// Writes checked against what was read: several copies of the program share one
// database, and a row is written back only while it still holds what was read.

#include "platform/connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace kelm {

// One row as a screen read it: its table, its key, and a signature of what its
// columns held (the stored values themselves, not their converted form). Several
// copies of the program share one database: a row a screen read is written back
// only while it still holds what was read, and the check is part of the write's
// own statement. A Recordset gives it for its rows (rowAsRead).
struct RowAsRead {
    QString table;
    QString keyColumn;   // "ID", or "rowid" for a scratch table
    qint64 key = 0;
    QStringList columns; // the columns read and compared
    qint64 signature = 0;
    bool isValid() const { return !table.isEmpty() && key != 0; }
};

// UPDATE row.table SET columns=values WHERE the key is row's AND the row still
// holds what was read, in that one statement; row.signature becomes what the row
// holds now, for the next write. Inside a transaction the new signature is the
// row's only if it commits: a rollback puts the one read back, so that the same
// write may be tried again (row, the screen's own, must outlive the
// transaction). When nothing was written, throws rowChangedError() (the row
// holds something else now) or rowDeletedError().
void updateRowAsRead(Connection &conn, RowAsRead &row, const QStringList &columns, const QVariantList &values);
// The same write for a holder that keeps the signature itself (a recordset, whose
// rows are put back by its own restore): answers the new signature.
qint64 writeRowAsRead(Connection &conn, const RowAsRead &row, const QStringList &columns,
                      const QVariantList &values);
// DELETE the row only while it still holds what was read; refused as updateRowAsRead.
void deleteRowAsRead(Connection &conn, const RowAsRead &row);
// Throws as updateRowAsRead would when the row no longer holds what was read:
// for a check that must judge the row as read, before anything is written.
void requireRowAsRead(Connection &conn, const RowAsRead &row);

} // namespace kelm
