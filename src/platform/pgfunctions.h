#pragma once
// Functions the server's database holds besides its tables, made with them by
// the generated schema (pgschema.h): what the program's statements call that
// the server does not have as SQLite has it. Each statement is a CREATE OR
// REPLACE, so making them again on a database that has them changes nothing.

#include <QStringList>

namespace kelm {

// The row signature a checked write compares (rowasread.h), computed by the
// server exactly as the data layer computes it from the values it read.
QStringList signatureFunctionStatements();

// Functions and aggregates the program's SQL uses as SQLite has them (such as
// TOTAL() and ROUND() of a double), for the statements the server runs.
QStringList compatibilityFunctionStatements();

} // namespace kelm
