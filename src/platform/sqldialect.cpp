/*
 * SQLite's text for the statement pieces the data layer builds, with names quoted in double quotes
 * and texts sorted by the BG collation.
 */
#include "platform/sqldialect.h"

namespace kelm {

QString lastInsertIdSql()
{
    return QStringLiteral("SELECT last_insert_rowid()");
}

QString bulgarianOrder(const QString &expr)
{
    // BG is the collation the data layer registers on every connection
    // (sqlfunctions.h).
    return expr + QStringLiteral(" COLLATE BG");
}

QString distinctValuesSql(const QString &table, const QString &column)
{
    const QString c = QStringLiteral("\"%1\"").arg(column);
    return QStringLiteral("SELECT DISTINCT %2 FROM \"%1\" WHERE %2 IS NOT NULL ORDER BY %3")
        .arg(table, c, bulgarianOrder(c));
}

// The recursive query starts at min(), then repeatedly seeks the smallest value above the last
// one. For stored a, a, b it yields a, b, then Null, which ends the recursion and is filtered out
// before sorting.
QString distinctValuesByIndexSql(const QString &table, const QString &column)
{
    return QStringLiteral("WITH RECURSIVE d(v) AS (SELECT min(\"%2\") FROM \"%1\" UNION ALL "
                          "SELECT (SELECT \"%2\" FROM \"%1\" WHERE \"%2\">d.v ORDER BY \"%2\" LIMIT 1) "
                          "FROM d WHERE d.v IS NOT NULL) "
                          "SELECT v FROM d WHERE v IS NOT NULL ORDER BY %3")
        .arg(table, column, bulgarianOrder(QStringLiteral("v")));
}

} // namespace kelm
