#pragma once
// Archives of an office whose data lives on the server stay files: the same
// SQLite files of the shipped schema that Kelm.mdb's archives are, so that an
// archive moves freely between a PC on Kelm.mdb and an office on the server.
//
//   - exportServerData writes the server's data into such a file: every table's
//     rows with their IDs, read in one consistent snapshot, and each table's
//     sqlite_sequence past every number the server gave, so that no number is
//     given again after the file is restored on Kelm.mdb;
//   - replaceServerData puts a checked file's rows in place of the server's, in
//     one transaction under the writers' lock, the server's ID counters moved
//     past every ID of the file, every number its sqlite_sequence gave and every
//     number the server gave before.
//
// Failures are DbError with Bulgarian texts that name the server or the file.

#include <QString>

#include <functional>

namespace kelm {

class PgLink;
class DbError;
class PgError;
struct DbConfig;

// The server's failure as the data layer tells it: a wait for the writers' lock
// past lock_timeout is the lock's own sentence (ErrLocked), the rest names the
// server.
DbError serverError(const PgError &e);

// Begins a write transaction on pg that holds the writers' lock, waiting for it
// as every write of the program waits (lock_timeout) before ErrLocked. Throws
// DbError with nothing left open.
void beginServerWrite(PgLink &pg);

// Writes the data of the server that pg reaches (config names it) into target,
// a file that does not exist or is empty: the shipped schema, every table's rows
// read in one REPEATABLE READ READ ONLY transaction of pg, and sqlite_sequence.
// pg must have no transaction open. A server whose tables are not this
// program's of this generation is refused. Throws DbError.
void exportServerData(PgLink &pg, const DbConfig &config, const QString &target);

// Replaces the data of the server by the rows of the file at path, which must be
// a database of this program of the shipped generation whose every value the
// server's columns take (refused otherwise, naming shownPath), in one
// transaction of pg that first takes the writers' lock: every row removed, the
// file's rows copied with their IDs, the ID counters moved past them, past the
// file's sqlite_sequence and past what the server gave, the generation recorded.
// Anything refused or failing leaves the server's data as it was. progress
// hears each table as it is copied, while the lock is held.
void replaceServerData(PgLink &pg, const DbConfig &config, const QString &path, const QString &shownPath,
                       const std::function<void(const QString &)> &progress = {});

} // namespace kelm
