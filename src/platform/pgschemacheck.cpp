/*
 * Tells whether a server database is the program's own and of which generation, by comparing it
 * with the shipped schema. It first asks whether the database holds any relation at all, then
 * reads the single row of the generation table. Newer and older generations are reported without
 * looking further. Only when the generation matches are the relations, columns, triggers and
 * indexes compared one by one, and the first difference found is returned as a Bulgarian sentence
 * in problem.
 */
#include "platform/pgschemacheck.h"

#include "platform/dbconfig.h"
#include "platform/pglink.h"
#include "platform/pgschema.h"
#include "platform/schemaupgrade.h"

#include <QSet>

namespace kelm {

namespace {

// Every table and view of the database's own schemas, from the catalogue, which
// shows them whatever the role may read.
constexpr const char *kRelations =
    "SELECT n.nspname, c.relname, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
    "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
    "AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp%'";

// A null value gives an empty string, because its text is empty.
QString str(const PgValue &v)
{
    return QString::fromUtf8(v.text);
}

// The server's spelling of a column type, as information_schema gives it.
QString informationType(const SchemaColumn &c)
{
    // Key and Integer share bigint. Time is spelled the long way, as information_schema answers
    // it.
    switch (c.kind) {
    case ColumnKind::Key:
    case ColumnKind::Integer: return QStringLiteral("bigint");
    case ColumnKind::Text: return QStringLiteral("text");
    case ColumnKind::Double: return QStringLiteral("double precision");
    case ColumnKind::Date: return QStringLiteral("date");
    case ColumnKind::Time: return QStringLiteral("time without time zone");
    case ColumnKind::Boolean: return QStringLiteral("smallint");
    }
    return QString();
}

// The first way the tables differ from the shipped schema, empty when none.
QString tableDifference(PgLink &db, const ShippedSchema &schema)
{
    // The generation table is expected alongside the shipped tables. Any other relation, or any
    // relation outside public, is a difference.
    QSet<QString> expected{QLatin1String(kGenerationTable)};
    for (const SchemaTable &t : schema.tables)
        expected.insert(t.name);
    for (const PgRow &r : db.query(QStringLiteral("%1 ORDER BY 1, 2").arg(QLatin1String(kRelations)))) {
        if (str(r.value(0)) != QLatin1String("public") || !expected.contains(str(r.value(1))))
            return QStringLiteral("има таблица или изглед „%1.%2“, който програмата няма")
                .arg(str(r.value(0)), str(r.value(1)));
        // A view, a materialized or foreign table, or a partitioned table under an expected name
        // is also a difference.
        if (str(r.value(2)) != QLatin1String("r"))
            return QStringLiteral("„%1“ не е таблица").arg(str(r.value(1)));
    }
    for (const SchemaTable &t : schema.tables) {
        // information_schema lists only columns the role has some privilege on, so a table the
        // role cannot see shows up as missing.
        const QList<PgRow> cols = db.query(
            QStringLiteral("SELECT column_name, data_type, is_nullable, is_identity FROM information_schema.columns "
                           "WHERE table_schema='public' AND table_name=$1 ORDER BY ordinal_position"),
            {t.name});
        if (cols.isEmpty())
            return QStringLiteral("липсва таблицата „%1“").arg(t.name);
        // The loop runs to the longer of the two lists, so both a missing column and an extra one
        // are caught. Columns are compared by position and exact name.
        for (int i = 0; i < t.columns.size() || i < cols.size(); ++i) {
            if (i >= cols.size())
                return QStringLiteral("в таблицата „%1“ липсва колоната „%2“").arg(t.name, t.columns[i].name);
            if (i >= t.columns.size() || str(cols[i].value(0)) != t.columns[i].name)
                return QStringLiteral("таблицата „%1“ има колона „%2“, която програмата няма на това място")
                    .arg(t.name, str(cols[i].value(0)));
            const SchemaColumn &c = t.columns[i];
            const bool nullable = str(cols[i].value(2)) == QLatin1String("YES");
            const bool identity = str(cols[i].value(3)) == QLatin1String("YES");
            // The type has to match, the identity has to be on the key alone, and a non-key column
            // has to be nullable exactly when the schema does not mark it NOT NULL.
            if (str(cols[i].value(1)) != informationType(c) || identity != (c.kind == ColumnKind::Key)
                || (c.kind != ColumnKind::Key && nullable == c.notNull))
                return QStringLiteral("колоната „%1“ на таблицата „%2“ не е от вида на програмата").arg(c.name, t.name);
        }
    }
    // count(*) comes back as text, so it is compared with "0".
    if (const PgValue n = db.scalar(QStringLiteral("SELECT count(*) FROM information_schema.triggers "
                                                   "WHERE trigger_schema='public'"));
        n.text != "0")
        return QStringLiteral("има тригери, които програмата няма");
    // Server indexes are compared by name alone. Their columns and uniqueness are not read.
    QSet<QString> indexes;
    for (const SchemaIndex &i : schema.indexes)
        indexes.insert(i.name);
    // The keys' own indexes are the server's, named by it.
    for (const PgRow &r : db.query(QStringLiteral(
             "SELECT i.relname FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid "
             "JOIN pg_namespace n ON n.oid = i.relnamespace WHERE n.nspname='public' AND NOT x.indisprimary "
             "ORDER BY 1")))
        if (!indexes.contains(str(r.value(0))))
            return QStringLiteral("има индекс „%1“, който програмата няма").arg(str(r.value(0)));
    // Empty means no difference was found.
    return QString();
}

} // namespace

ServerSchemaCheck checkServerSchema(PgLink &db, const DbConfig &server, const ShippedSchema &schema)
{
    ServerSchemaCheck r;
    const QString where = server.serverName();
    // Relations in any schema count, so a database holding only another schema's tables is not
    // Empty.
    const bool anyTable = !db.query(QLatin1String(kRelations)).isEmpty();
    if (!anyTable) {
        r.state = ServerSchemaState::Empty;
        r.problem = QStringLiteral("Базата на сървъра (%1) е празна. Преместете данните в нея с kelm-migrate.").arg(where);
        return r;
    }
    // Checks the catalogue first, because selecting from a missing generation table would throw
    // PgError.
    const bool hasGeneration =
        !db.query(QStringLiteral("%1 AND n.nspname='public' AND c.relname=$1").arg(QLatin1String(kRelations)),
                  {QLatin1String(kGenerationTable)})
             .isEmpty();
    const QList<PgRow> gen = hasGeneration
        ? db.query(QStringLiteral("SELECT \"Generation\" FROM %1").arg(pgQuoted(QLatin1String(kGenerationTable))))
        : QList<PgRow>();
    // Anything other than exactly one non-null Generation row leaves state at its default and
    // reports a foreign database.
    if (gen.size() != 1 || gen.first().value(0).isNull) {
        r.problem = QStringLiteral("Базата на сървъра (%1) не е база данни на програмата.").arg(where);
        return r;
    }
    // Read as text. A value that is not a number becomes 0 through toInt.
    r.generation = gen.first().value(0).text.toInt();
    if (r.generation > schema.generation) {
        r.state = ServerSchemaState::Newer;
        r.problem = QStringLiteral("%1 (%2)").arg(newerGenerationText(r.generation), where);
        return r;
    }
    if (r.generation < schema.generation) {
        r.state = ServerSchemaState::Older;
        r.problem = QStringLiteral("Базата на сървъра (%1) е от по-старо поколение на данните (%2; програмата е с %3).")
                        .arg(where)
                        .arg(r.generation)
                        .arg(schema.generation);
        return r;
    }
    // Tables are compared only once the generations are equal.
    if (const QString diff = tableDifference(db, schema); !diff.isEmpty()) {
        r.problem = QStringLiteral("Базата на сървъра (%1) не е база данни на програмата: %2.").arg(where, diff);
        return r;
    }
    r.state = ServerSchemaState::Current;
    return r;
}

} // namespace kelm
