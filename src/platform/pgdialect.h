#pragma once
// The program's SQL as the server takes it. Screens and rules write one text
// for both engines, SQLite's; what the server spells otherwise is translated
// here, in one place, when the server engine prepares a statement.

#include <QString>

namespace kelm {

// The statement for the server: "?" placeholders numbered ($1, $2 ...), and
// whatever else the server writes otherwise.
QString toServerSql(const QString &sql);

} // namespace kelm
