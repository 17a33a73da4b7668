#pragma once
// Whether a server database is this program's, of this generation, as a file is
// checked before it is used: every table of the shipped schema with its columns,
// types, NOT NULL and identity, nothing extra (no other table, view, trigger or
// index than the shipped ones; a shipped index may be missing), and the
// generation recorded on the server.

#include <QString>

namespace kelm {

class PgLink;
struct DbConfig;
struct ShippedSchema;

enum class ServerSchemaState {
    Current, // this program's tables of this generation
    Empty,   // no table at all: kelm-migrate fills it
    Older,   // the program's tables of an earlier generation
    Newer,   // a later version of the program wrote it
    Foreign, // not this program's tables, or altered
};

struct ServerSchemaCheck {
    ServerSchemaState state = ServerSchemaState::Foreign;
    int generation = -1;
    QString problem; // in Bulgarian, naming the server; empty when Current
};

ServerSchemaCheck checkServerSchema(PgLink &db, const DbConfig &server, const ShippedSchema &schema);

} // namespace kelm
