#pragma once
// The server's failures as the data layer's: a SQLSTATE (or a connection that
// is gone) becomes a DbError with the program's number and a Bulgarian text.
// The server's own sentences are English and never reach a user.

#include "platform/dberror.h"

#include <QByteArray>

struct pg_conn;
struct pg_result;

namespace kelm {

struct DbConfig;

// The failure a SQLSTATE stands for; connectionLost tells a connection that
// is gone whatever the state says. The server is named by config.
DbError pgError(const QByteArray &sqlState, bool connectionLost, const DbConfig &config);
// The failure of a statement's result (null: the connection's own failure).
DbError pgError(pg_conn *conn, pg_result *res, const DbConfig &config);
// The failure of connecting.
DbError pgConnectError(pg_conn *conn, const DbConfig &config);

// Whether a SQLSTATE says the session is over (the server stopped, the
// connection was cut or ended by an administrator).
bool isLostConnectionState(const QByteArray &sqlState);

} // namespace kelm
