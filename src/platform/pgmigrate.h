#pragma once
// Moving an office's Kelm.mdb onto the server (the command kelm-migrate):
//   1. the file is read only, in one read transaction, and must be this
//      program's database of the shipped generation;
//   2. the server's database must hold no table at all;
//   3. every value is checked against its column's type and each offender is
//      listed (table, ID, column, value) before anything is written;
//   4. in one transaction on the server: the tables, the rows (IDs as in the
//      file), each ID counter moved ahead of every ID the file ever gave, the
//      generation; then the server's rows are compared with the file's row by
//      row, and only then is the transaction committed.
// Any refusal or failure leaves the server's database as it was.

#include "platform/dbconfig.h"
#include "platform/pgcopy.h"

#include <QList>
#include <QString>

#include <functional>

namespace kelm {

struct MigrationResult {
    bool done = false;
    QString refusal;                // why nothing was written, in Bulgarian
    QList<ValueOffender> offenders; // the values the server's columns cannot take
    qint64 rows = 0;                // rows copied and compared
    bool passwordNeeded = false;    // the server asked for a password nobody gave
};

// Copies the database file onto the server the configuration names. progress
// gets one line at a time for the terminal. The password is used only when
// libpq finds none of its own (~/.pgpass, PGPASSFILE).
MigrationResult migrateToServer(const QString &mdbPath, const DbConfig &server, const QByteArray &password,
                                const std::function<void(const QString &)> &progress);

} // namespace kelm
