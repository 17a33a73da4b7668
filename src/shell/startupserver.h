#pragma once
// The start on a database server (kelm.conf with Backend=postgresql), for the
// program and kelm-passwd alike: connect, asking for the password when the server
// wants one libpq cannot find (~/.pgpass, PGPASSFILE), keep what was typed in
// memory (setServerPassword), and take the database only when it is this
// program's of this generation, bringing an earlier one up to date.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace kelm {

class PgLink;
struct DbConfig;

// Asks for the server's password: prompt names the role and the server;
// refusal says why the last one typed was not taken (empty at the first ask).
// Returns false when the user gives up.
using ServerPasswordAsk = std::function<bool(const QString &prompt, const QString &refusal, QByteArray *password)>;

// How many passwords are asked before the start gives up.
constexpr int kServerPasswordTries = 3;

struct ServerStart {
    bool ok = false;
    bool cancelled = false; // the user gave up at the password: the program ends without a message
    QString problem;        // why not, in Bulgarian, naming the server
    std::shared_ptr<PgLink> link; // the connection checked, when ok (for a tool that goes on with it)
};

// Connects to the server config names and checks its database. An empty database
// is refused with a word on kelm-migrate; another program's, an altered one or
// one of a later version is refused; one of an earlier generation is brought up
// to date (pgschemaupgrade.h) or refused.
ServerStart openServerDatabase(const DbConfig &config, const QByteArray &applicationName,
                               const ServerPasswordAsk &ask);

} // namespace kelm
