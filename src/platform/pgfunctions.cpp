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
    return QStringLiteral("kelm_rowsig(VARIADIC ARRAY[") + texts.join(QLatin1Char(',')) + QStringLiteral("]::text[])");
}

QStringList compatibilityFunctionStatements()
{
    return {};
}

} // namespace kelm
