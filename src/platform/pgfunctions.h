#pragma once
// Functions the server's database holds besides its tables, made with them by
// the generated schema (pgschema.h): what the program's statements call that
// the server does not have as SQLite has it. Each statement is a CREATE OR
// REPLACE, so making them again on a database that has them changes nothing.

#include <QByteArray>
#include <QStringList>
#include <QVector>

namespace kelm {

// The row signature a checked write compares (rowasread.h), computed by the
// server exactly as the data layer computes it from the values it read.
QStringList signatureFunctionStatements();

// The same signature on the client, from the columns' texts as the server sent
// them (a null QByteArray for a null): the first 8 bytes of the MD5 of each
// value written as "N" for null or "V", its length in bytes, ":" and its bytes.
qint64 textRowSignature(const QVector<QByteArray> &texts);

// The SQL of a row's signature over these columns on the server (their text
// forms, as the server would send them to this session).
QString serverSignatureSql(const QStringList &columns);

// Functions and aggregates the program's SQL uses as SQLite has them (such as
// TOTAL() and ROUND() of a double), for the statements the server runs.
QStringList compatibilityFunctionStatements();

} // namespace kelm
