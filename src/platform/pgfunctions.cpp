#include "platform/pgfunctions.h"

#include <QCryptographicHash>

namespace kelm {

QStringList signatureFunctionStatements()
{
    // The values' texts are those this session reads (its DateStyle and float
    // output), the casts made by the caller (serverSignatureSql).
    return {QStringLiteral(
        "CREATE OR REPLACE FUNCTION kelm_rowsig(VARIADIC v text[]) RETURNS bigint "
        "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
        "SELECT ('x' || substr(md5(convert_to(coalesce(string_agg("
        "CASE WHEN x IS NULL THEN 'N' ELSE 'V' || octet_length(x) || ':' || x END, '' ORDER BY i), ''), "
        "'UTF8')), 1, 16))::bit(64)::bigint "
        "FROM unnest(v) WITH ORDINALITY AS u(x, i) $$")};
}

qint64 textRowSignature(const QVector<QByteArray> &texts)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (const QByteArray &t : texts) {
        if (t.isNull()) {
            md5.addData(QByteArrayView("N", 1));
            continue;
        }
        md5.addData(QByteArray("V") + QByteArray::number(t.size()) + ':');
        md5.addData(t);
    }
    const QByteArray d = md5.result();
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | uchar(d.at(i));
    return qint64(v);
}

QString serverSignatureSql(const QStringList &columns)
{
    QStringList texts;
    for (const QString &c : columns)
        texts << QLatin1Char('"') + QString(c).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QStringLiteral("\"::text");
    // Each value an argument of its own (no array brackets, which SQLite's
    // text would take for a quoted name).
    return QStringLiteral("kelm_rowsig(") + texts.join(QLatin1Char(',')) + QLatin1Char(')');
}

QStringList compatibilityFunctionStatements()
{
    return {
        // TOTAL(x): the sum as a double, 0.0 over no rows or only Nulls (SUM gives Null there).
        QStringLiteral("CREATE OR REPLACE AGGREGATE total(double precision) "
                       "(SFUNC = float8pl, STYPE = double precision, INITCOND = '0')"),
        // ROUND(x, n) of a double as SQLite rounds it: halves away from zero (the
        // server's round(double) rounds them to even and it has no round(double,
        // int)); n below 0 counts as 0 and above 30 as 30; a number too large to
        // have a fraction comes back as it is. The decimal digits are those of the
        // number as written (15 significant), so 2.675 rounds to 2.68 as there.
        QStringLiteral("CREATE OR REPLACE FUNCTION round(x double precision, n integer) "
                       "RETURNS double precision LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ "
                       "SELECT CASE WHEN x = 'NaN'::float8 OR abs(x) >= 4503599627370496 THEN x "
                       "WHEN least(greatest(n, 0), 30) = 0 THEN "
                       "trunc(x + CASE WHEN x < 0 THEN -0.5 ELSE 0.5 END) "
                       "ELSE pg_catalog.round(x::numeric, least(greatest(n, 0), 30))::double precision END $$"),
    };
}

} // namespace kelm
