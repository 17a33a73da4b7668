#pragma once
// The pieces of SQL that differ between the engines the data layer can run on,
// each written once here so that another engine changes one function, not the
// statements that use it. Today each gives SQLite's text.

#include <QString>

namespace kelm {

// A query whose one value is the key the connection's last insert was given.
QString lastInsertIdSql();

// An ORDER BY term that sorts texts in Bulgarian alphabetical order.
QString bulgarianOrder(const QString &expr);

// The distinct values of a column that are not Null, in Bulgarian order, read
// by one scan of the table (a pick list's values). Names are given unquoted.
QString distinctValuesSql(const QString &table, const QString &column);

// The same, read by seeking from one value to the next along an index that
// starts with the column (the cost follows the number of values, not rows).
QString distinctValuesByIndexSql(const QString &table, const QString &column);

} // namespace kelm
