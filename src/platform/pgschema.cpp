#include "platform/pgschema.h"

#include "platform/pgfunctions.h"

#include <QRegularExpression>
#include <QVariant>

#include <sqlite3.h>

#include <stdexcept>

namespace kelm {

const char *schemaSqlText(); // compiled from data/schema.sql

QStringList SchemaTable::columnNames() const
{
    QStringList names;
    for (const SchemaColumn &c : columns)
        names << c.name;
    return names;
}

// A case-insensitive linear search that answers the first table whose name matches, or nullptr
// when no name matches.
const SchemaTable *ShippedSchema::table(const QString &name) const
{
    for (const SchemaTable &t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

namespace {

// A short-lived in-memory database holding the shipped schema.
class MemoryDb {
public:
    // Opens a private in-memory database and runs the whole shipped schema text in it, throwing
    // std::runtime_error when either step fails.
    MemoryDb()
    {
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("no in-memory database for the shipped schema");
        char *err = nullptr;
        if (sqlite3_exec(m_db, schemaSqlText(), nullptr, nullptr, &err) != SQLITE_OK) {
            // SQLite may leave err null, so a null becomes an empty reason instead of being passed
            // to std::string.
            const std::string why = err ? err : "";
            sqlite3_free(err);
            throw std::runtime_error("the shipped schema does not run: " + why);
        }
    }
    ~MemoryDb() { sqlite3_close(m_db); }
    MemoryDb(const MemoryDb &) = delete;
    MemoryDb &operator=(const MemoryDb &) = delete;

    // Each row of a query as its values.
    QList<QVariantList> rows(const QString &sql) const
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("shipped schema query failed: ") + sqlite3_errmsg(m_db));
        QList<QVariantList> out;
        // Rows are read until sqlite3_step answers anything other than SQLITE_ROW. The statement
        // is finalized only on this path.
        while (sqlite3_step(st) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
                // Each value's storage class picks its QVariant: integers become qint64, floats
                // become double, NULL becomes an invalid QVariant, and text or blob becomes UTF-8
                // text of its exact byte length.
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: row << QVariant(qint64(sqlite3_column_int64(st, i))); break;
                case SQLITE_FLOAT: row << QVariant(sqlite3_column_double(st, i)); break;
                case SQLITE_NULL: row << QVariant(); break;
                default:
                    row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                             sqlite3_column_bytes(st, i));
                }
            }
            out << row;
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Wraps a name in double quotes and doubles any quote inside it, so that a"b becomes "a""b".
QString sqliteQuoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The primary key wins over the type word. Any other type word is matched without regard to case,
// so integer gives Integer. A type word not listed here throws, which stops the whole schema from
// loading.
ColumnKind kindOf(const QString &typeWord, bool key)
{
    if (key)
        return ColumnKind::Key;
    const QString t = typeWord.toUpper();
    if (t == QLatin1String("TEXT"))
        return ColumnKind::Text;
    if (t == QLatin1String("INTEGER"))
        return ColumnKind::Integer;
    if (t == QLatin1String("DOUBLE"))
        return ColumnKind::Double;
    if (t == QLatin1String("DATE"))
        return ColumnKind::Date;
    if (t == QLatin1String("TIME"))
        return ColumnKind::Time;
    if (t == QLatin1String("BOOLEAN"))
        return ColumnKind::Boolean;
    throw std::runtime_error("the shipped schema has a type word the server schema does not know: "
                             + typeWord.toStdString());
}

// The text of a CREATE TABLE without its comments, string literals kept whole.
QString withoutComments(const QString &sql)
{
    QString out;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A quoted run is copied whole, so a -- inside a literal is not taken as a comment. An
        // unterminated quote copies through to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = sql.indexOf(c, i + 1);
            const int stop = end < 0 ? int(sql.size()) : end + 1;
            out += sql.mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            // The comment is replaced by its newline so the words on either side stay apart: "a --
            // x\nb" becomes "a \nb". The loop's ++i then steps past the original newline.
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? int(sql.size()) : end;
            out += QLatin1Char('\n');
        } else {
            out += c;
        }
    }
    return out;
}

// The parts of a parenthesised list split at its own commas.
QStringList topLevelParts(const QString &list)
{
    QStringList parts;
    int depth = 0, start = 0;
    for (int i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        // Quoted runs are skipped so that commas and parentheses inside literals or quoted names
        // do not split. "ID INTEGER, A TEXT CHECK (A IN ('x','y'))" gives two parts.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = list.indexOf(c, i + 1);
            i = end < 0 ? int(list.size()) : end;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << list.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    // The text after the last comma is always added, so an empty list still gives one empty part.
    parts << list.mid(start).trimmed();
    return parts;
}

// The expression of the first CHECK (...) of a definition, empty when none.
QString checkExpression(const QString &definition)
{
    // Compiled once. The \b stops a word that merely ends in CHECK from matching.
    static const QRegularExpression word(QStringLiteral("\\bCHECK\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    for (int from = 0;;) {
        const QRegularExpressionMatch m = word.match(definition, from);
        if (!m.hasMatch())
            return QString();
        // Not inside a string literal: an even number of quotes before it.
        if (definition.left(m.capturedStart()).count(QLatin1Char('\'')) % 2 != 0) {
            from = int(m.capturedEnd());
            continue;
        }
        // Depth starts at 1 because the regex has already consumed the opening parenthesis.
        int depth = 1;
        const int open = int(m.capturedEnd());
        for (int i = open; i < definition.size(); ++i) {
            const QChar c = definition[i];
            if (c == QLatin1Char('\'')) {
                const int end = definition.indexOf(c, i + 1);
                i = end < 0 ? int(definition.size()) : end;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')') && --depth == 0) {
                // Answers the text between the parentheses: "Qty INTEGER CHECK (Qty >= 0)" gives
                // "Qty >= 0".
                return definition.mid(open, i - open).trimmed();
            }
        }
        // An unbalanced parenthesis answers empty, just as no CHECK at all does.
        return QString();
    }
}

// An expression with every name of a column of the table quoted as the schema
// spells it (the server folds unquoted names to lower case).
QString withQuotedNames(const QString &expr, const QList<SchemaColumn> &columns)
{
    QString out;
    for (int i = 0; i < expr.size();) {
        const QChar c = expr[i];
        // A double-quoted name that matches a column is re-spelled as the schema writes it. A
        // single-quoted literal passes through unchanged.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = expr.indexOf(c, i + 1);
            const int stop = end < 0 ? int(expr.size()) : end + 1;
            QString piece = expr.mid(i, stop - i);
            if (c == QLatin1Char('"')) {
                const QString name = piece.mid(1, piece.size() - 2);
                for (const SchemaColumn &col : columns)
                    if (col.name.compare(name, Qt::CaseInsensitive) == 0)
                        piece = pgQuoted(col.name);
            }
            out += piece;
            i = stop;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < expr.size() && (expr[j].isLetterOrNumber() || expr[j] == QLatin1Char('_')))
                ++j;
            QString token = expr.mid(i, j - i);
            for (const SchemaColumn &col : columns)
                if (col.name.compare(token, Qt::CaseInsensitive) == 0)
                    token = pgQuoted(col.name);
            out += token;
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The CHECK constraints of a table's CREATE statement: each column's, and the
// table's own. Any other table constraint is one the generator does not know.
void readChecks(const QString &createSql, SchemaTable &table)
{
    // Comments are removed first so that parentheses or commas inside them cannot move the bounds
    // found next.
    const QString sql = withoutComments(createSql);
    // The first '(' and the last ')' bound the column list, which the parts are then split from.
    const int open = int(sql.indexOf(QLatin1Char('('))), close = int(sql.lastIndexOf(QLatin1Char(')')));
    if (open < 0 || close < open)
        throw std::runtime_error("a shipped table's statement has no column list: " + table.name.toStdString());
    for (const QString &part : topLevelParts(sql.mid(open + 1, close - open - 1))) {
        // The first whitespace-separated word tells a table constraint apart from a column
        // definition.
        const QString first = part.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
        const QString head = first.toUpper();
        if (head == QLatin1String("CHECK")) {
            table.checks << withQuotedNames(checkExpression(part), table.columns);
            continue;
        }
        // Any table constraint other than CHECK throws, so the schema cannot load with a
        // constraint the generated server tables would lack.
        if (head == QLatin1String("CONSTRAINT") || head == QLatin1String("UNIQUE") || head == QLatin1String("PRIMARY")
            || head == QLatin1String("FOREIGN"))
            throw std::runtime_error("the server schema does not know this constraint of " + table.name.toStdString()
                                     + ": " + part.toStdString());
        // A quoted column name loses its quotes before it is compared.
        QString name = first;
        if (name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        // A part naming no known column is ignored. A column without a CHECK gets an empty
        // expression, which serverTableStatements leaves out.
        for (SchemaColumn &col : table.columns)
            if (col.name.compare(name, Qt::CaseInsensitive) == 0)
                col.check = withQuotedNames(checkExpression(part), table.columns);
    }
}

ShippedSchema readShippedSchema()
{
    MemoryDb db;
    ShippedSchema s;
    s.generation = db.rows(QStringLiteral("PRAGMA user_version")).value(0).value(0).toInt();
    // Sorted by rowid so the tables keep the order in which the schema created them. Tables named
    // sqlite_ are left out.
    const auto tables = db.rows(QStringLiteral(
        "SELECT name, sql FROM sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    for (const QVariantList &t : tables) {
        SchemaTable table;
        table.name = t.value(0).toString();
        // cid, name, type, notnull, dflt_value, pk
        for (const QVariantList &c : db.rows(QStringLiteral("PRAGMA table_info(%1)").arg(sqliteQuoted(table.name)))) {
            SchemaColumn col;
            col.name = c.value(1).toString();
            col.typeWord = c.value(2).toString();
            // The column whose pk value is 1 becomes the key. Other members of a composite key,
            // numbered 2 and up, keep their type word.
            col.kind = kindOf(col.typeWord, c.value(5).toInt() == 1);
            // dflt_value is the default's SQL text. A NULL default reads as an empty string, which
            // means no default.
            col.defaultValue = c.value(4).toString();
            // The key is never marked NOT NULL here, because its server type already declares it
            // the primary key.
            col.notNull = c.value(3).toInt() == 1 && col.kind != ColumnKind::Key;
            table.columns << col;
        }
        readChecks(t.value(1).toString(), table);
        // The key has to be the first column, because the shipped rows and the server's ID
        // handling both skip column 0.
        if (table.columns.isEmpty() || table.columns.first().kind != ColumnKind::Key)
            throw std::runtime_error("a shipped table does not start with its key ID: " + table.name.toStdString());
        // seq, name, unique, origin, partial: only the indexes the schema names,
        // answered newest first.
        QList<SchemaIndex> indexes;
        for (const QVariantList &i : db.rows(QStringLiteral("PRAGMA index_list(%1)").arg(sqliteQuoted(table.name)))) {
            // Only origin "c", indexes made by CREATE INDEX, is kept. Indexes SQLite makes for
            // UNIQUE or PRIMARY KEY are not.
            if (i.value(3).toString() != QLatin1String("c"))
                continue;
            SchemaIndex index;
            index.name = i.value(1).toString();
            index.table = table.name;
            index.unique = i.value(2).toInt() == 1;
            // Column 2 of index_info is the indexed column's name.
            for (const QVariantList &ic : db.rows(QStringLiteral("PRAGMA index_info(%1)").arg(sqliteQuoted(index.name))))
                index.columns << ic.value(2).toString();
            indexes.prepend(index);
        }
        s.indexes << indexes;
        QStringList cols;
        // Column 0 (ID) is left out, so shipped rows carry no IDs and the server's identity
        // numbers them on insert.
        for (int i = 1; i < table.columns.size(); ++i)
            cols << sqliteQuoted(table.columns[i].name);
        for (const QVariantList &r : db.rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY ID")
                                                 .arg(cols.join(QLatin1Char(',')), sqliteQuoted(table.name)))) {
            ShippedRow row;
            row.table = table.name;
            // Every row records the column names it was read with, in the same order as values.
            row.columns = table.columnNames().mid(1);
            row.values = r;
            s.rows << row;
        }
        s.tables << table;
    }
    return s;
}

} // namespace

// A function-local static, read on first use and then kept. If reading throws, the exception
// reaches the caller and the next call tries again.
const ShippedSchema &shippedSchema()
{
    static const ShippedSchema s = readShippedSchema();
    return s;
}

QString pgQuoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Null or invalid gives NULL. Integers are written as digits, and doubles with 17 significant
// digits so the stored value reads back unchanged. Anything else becomes quoted text with
// apostrophes doubled, so O'Brien becomes 'O''Brien'.
QString pgLiteral(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 17);
    default:
        return QLatin1Char('\'') + value.toString().replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    }
}

QString serverType(const SchemaColumn &column)
{
    switch (column.kind) {
    case ColumnKind::Key: return QStringLiteral("bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
    case ColumnKind::Text: return QStringLiteral("text");
    case ColumnKind::Integer: return QStringLiteral("bigint");
    case ColumnKind::Double: return QStringLiteral("double precision");
    case ColumnKind::Date: return QStringLiteral("date");
    case ColumnKind::Time: return QStringLiteral("time");
    case ColumnKind::Boolean: return QStringLiteral("smallint");
    }
    // Reached only for a ColumnKind value outside those listed.
    return QString();
}

QStringList serverTableStatements(const ShippedSchema &schema)
{
    // The functions first: a CHECK or a default may one day call one.
    QStringList out = signatureFunctionStatements() + compatibilityFunctionStatements();
    for (const SchemaTable &t : schema.tables) {
        QStringList cols;
        for (const SchemaColumn &c : t.columns) {
            // The default is inserted verbatim as SQLite keeps it, so it has to be SQL the server
            // also accepts.
            QString def = pgQuoted(c.name) + QLatin1Char(' ') + serverType(c);
            if (c.notNull)
                def += QStringLiteral(" NOT NULL");
            if (!c.defaultValue.isEmpty())
                def += QStringLiteral(" DEFAULT ") + c.defaultValue;
            if (!c.check.isEmpty())
                def += QStringLiteral(" CHECK (") + c.check + QLatin1Char(')');
            cols << def;
        }
        for (const QString &check : t.checks)
            cols << QStringLiteral("CHECK (") + check + QLatin1Char(')');
        out << QStringLiteral("CREATE TABLE %1 (%2)").arg(pgQuoted(t.name), cols.join(QStringLiteral(", ")));
    }
    // One row at most: its key can only be true.
    out << QStringLiteral("CREATE TABLE %1 (\"One\" boolean PRIMARY KEY DEFAULT true CHECK (\"One\"), "
                          "\"Generation\" integer NOT NULL)")
               .arg(pgQuoted(QLatin1String(kGenerationTable)));
    // Only Generation is given, and One takes its default true. A second INSERT would break the
    // primary key.
    out << QStringLiteral("INSERT INTO %1 (\"Generation\") VALUES (%2)")
               .arg(pgQuoted(QLatin1String(kGenerationTable)))
               .arg(schema.generation);
    return out;
}

QStringList serverIndexStatements(const ShippedSchema &schema)
{
    // In the order SQLite keeps its indexes, so that the program's ORDER BY,
    // put as the server takes it (pgdialect.h: Null first, ties by key), is
    // read along them: Null first, and the key last (SQLite's indexes end in
    // the row's key; a unique one needs no key to order its rows).
    QStringList out;
    for (const SchemaIndex &i : schema.indexes) {
        QStringList cols;
        for (const QString &c : i.columns)
            cols << pgQuoted(c) + QStringLiteral(" NULLS FIRST");
        // A non-unique index that does not already hold ID gets it as its last column. A
        // non-unique index on Name gives ("Name" NULLS FIRST, "ID").
        if (!i.unique && !i.columns.contains(QStringLiteral("ID"), Qt::CaseInsensitive))
            cols << pgQuoted(QStringLiteral("ID"));
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), pgQuoted(i.name), pgQuoted(i.table),
                        cols.join(QStringLiteral(", ")));
    }
    return out;
}

QStringList serverSchemaStatements(const ShippedSchema &schema, bool withShippedRows)
{
    // Tables and the generation row come first, then indexes, then shipped rows. The rows are
    // inserted without IDs, so the identity numbers them.
    QStringList out = serverTableStatements(schema) + serverIndexStatements(schema);
    if (withShippedRows) {
        for (const ShippedRow &r : schema.rows) {
            QStringList cols, vals;
            for (int i = 0; i < r.columns.size(); ++i) {
                cols << pgQuoted(r.columns[i]);
                // value(i) answers an invalid QVariant past the end of values, which pgLiteral
                // writes as NULL.
                vals << pgLiteral(r.values.value(i));
            }
            out << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(pgQuoted(r.table), cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
        }
    }
    return out;
}

QString identityRestartStatement(const QString &table, qint64 floor)
{
    // m is the larger of the highest ID and floor. When m is 0, setval(seq, 1, false) makes the
    // next ID 1. When m is 57, setval(seq, 57, true) makes it 58. pg_get_serial_sequence needs the
    // quoted, case-kept name as a text literal, for example '"Data"'.
    return QStringLiteral("SELECT setval(pg_get_serial_sequence(%1, 'ID'), GREATEST(m, 1), m > 0) "
                          "FROM (SELECT GREATEST(COALESCE(max(\"ID\"), 0), %2) AS m FROM %3) s")
        .arg(pgLiteral(pgQuoted(table)))
        .arg(floor)
        .arg(pgQuoted(table));
}

} // namespace kelm
