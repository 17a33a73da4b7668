#pragma once
// The server's schema, generated from the shipped schema (data/schema.sql) so that
// the file and the server never drift apart. The shipped text is run on an
// in-memory SQLite database and read back from there: tables, columns with their
// type words and defaults, indexes, the shipped rows and the generation
// (PRAGMA user_version).
//
// On the server:
//   - every name is quoted and keeps its case ("tabl", "Data", "Trf_20-30");
//   - ID is a bigint identity (GENERATED ALWAYS): the server gives each number
//     once; a copy that brings its own IDs says OVERRIDING SYSTEM VALUE and then
//     moves the counter ahead of them (identityRestartStatement);
//   - TEXT is text (lengths are checked by the screens, as on the file), INTEGER
//     bigint, DOUBLE double precision, DATE date, TIME time, BOOLEAN a smallint
//     0/1, which the queries compare as they do on the file;
//   - NOT NULL and CHECK constraints stay, their expressions' names quoted;
//   - the generation is the one row of the table "KelmGeneration".

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kelm {

enum class ColumnKind { Key, Text, Integer, Double, Date, Time, Boolean };

struct SchemaColumn {
    QString name;
    ColumnKind kind = ColumnKind::Text;
    QString typeWord;     // as the shipped schema declares it: TEXT, DOUBLE ...
    QString defaultValue; // an SQL literal, empty for none
    bool notNull = false;
    QString check;        // the column's CHECK expression, names quoted for the server
};

struct SchemaTable {
    QString name;
    QList<SchemaColumn> columns; // the first is always ID
    QStringList checks;          // CHECK expressions of the table itself, names quoted
    QStringList columnNames() const;
};

struct SchemaIndex {
    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
};

struct ShippedRow {
    QString table;
    QStringList columns;
    QVariantList values;
};

struct ShippedSchema {
    QList<SchemaTable> tables;
    QList<SchemaIndex> indexes;
    QList<ShippedRow> rows; // the rows a new database starts with
    int generation = 0;
    const SchemaTable *table(const QString &name) const;
};

// The table that holds the server's generation, one row, one column "Generation".
inline constexpr const char *kGenerationTable = "KelmGeneration";

// The shipped schema as read from data/schema.sql (read once, then kept).
const ShippedSchema &shippedSchema();

// The server's type for a column.
QString serverType(const SchemaColumn &column);

// Statements that make the program's tables and indexes on an empty server
// database, with the generation row; withShippedRows adds the rows a new
// database ships with (a copy of an existing database brings its own).
QStringList serverSchemaStatements(const ShippedSchema &schema, bool withShippedRows);
// Its parts, for a copy that fills the tables before indexing them: the tables
// with the generation row, and the indexes.
QStringList serverTableStatements(const ShippedSchema &schema);
QStringList serverIndexStatements(const ShippedSchema &schema);

// A name quoted for the server, keeping its case.
QString pgQuoted(const QString &name);
// A value as an SQL literal for the server (numbers as written, texts quoted).
QString pgLiteral(const QVariant &value);

// Moves a table's ID counter so that the next number given is past both the
// highest ID present and floor (a number already given once elsewhere).
QString identityRestartStatement(const QString &table, qint64 floor);

} // namespace kelm
