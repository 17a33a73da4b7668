#pragma once
// The generations of the main database's schema. A database records its
// generation in PRAGMA user_version; a database of an earlier generation (every
// Kelm.mdb, archive and year copy written before the company row knew its
// currency is generation 0) is brought up to this program's in one transaction
// before anything else reads it. Nothing else ever alters the tables.

#include <QHash>
#include <QString>

namespace kelm {

class Connection;

// The generation this program writes and reads (data/schema.sql sets it).
constexpr int kSchemaGeneration = 1;

// The CREATE statements of the tables that a database of the given earlier
// generation holds otherwise than data/schema.sql, by lower-case table name;
// empty for this program's own generation.
QHash<QString, QString> tablesOfGeneration(int generation);

// The sentence that refuses a database made by a later version of the program.
QString newerGenerationText(int generation);

// Brings the main database file at path up to this program's generation, in one
// transaction of its own: a database of an earlier generation whose schema is
// exactly that generation's (no table, column or constraint of its own, no
// trigger, no view) gets the later columns, and its generation is recorded;
// nothing else in it changes. Returns whether it changed the file (false: it was
// up to date already). Throws DbError with a Bulgarian message, the file
// unchanged, for a database of a later generation than this program's or one
// whose schema is not its generation's.
bool upgradeSchema(const QString &path);

} // namespace kelm
