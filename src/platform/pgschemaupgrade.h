#pragma once
// Bringing a server database of an earlier generation up to this program's, as
// schemaupgrade.h does for a Kelm.mdb. The server's generations begin at the one
// the server schema was first generated at, so the list of steps is empty today;
// a later version that changes the schema adds its step here.

#include <QList>
#include <QString>
#include <QStringList>

namespace kelm {

class PgLink;
struct DbConfig;

// One step: the statements that take a database of generation `from` to `from + 1`.
struct ServerUpgradeStep {
    int from = 0;
    QStringList statements;
};

// The steps this version knows (none today).
const QList<ServerUpgradeStep> &serverUpgradeSteps();

// Brings the database from `generation` to `target` with the steps, in one
// transaction under the writers' lock (no other copy writes meanwhile), the new
// generation recorded in the same transaction. Returns an empty text when done,
// else why it was not (in Bulgarian, naming the server), and nothing is changed.
QString upgradeServerSchema(PgLink &db, const DbConfig &server, int generation, int target,
                            const QList<ServerUpgradeStep> &steps = serverUpgradeSteps());

} // namespace kelm
