#pragma once
// The data layer's failures: numbers the users know, told in Bulgarian.

#include <QString>
#include <stdexcept>

class QSqlError;

namespace kelm {

// A failure of the data access: shown to the user as number, ":" and description.
class DbError : public std::runtime_error {
public:
    DbError(int number, const QString &description);
    int number() const { return m_number; }
    QString description() const { return m_description; }
    QString text() const { return QString::number(m_number) + ":" + m_description; }

private:
    int m_number;
    QString m_description;
};

// Error numbers of our own, in the range the users know from the old program.
enum DbErrorCode {
    ErrFileNotFound = 3024,
    ErrNotDatabase = 3343,
    ErrSql = 3001,
    ErrNoCurrentRecord = 3021,
    ErrNotUpdatable = 3027,
    ErrWriteConflict = 3197,
    ErrUnknownField = 3265,
    ErrRowDeleted = 3167,
    ErrLocked = 3218, // another copy of the program held its write past the wait
    ErrServer = 3151, // the database server cannot be reached or refused this copy
};

// What a refused write of a row says: another copy changed the row after it was
// read (ErrWriteConflict), or deleted it (ErrRowDeleted).
DbError rowChangedError();
DbError rowDeletedError();
// True for either of them.
bool isRefusedWrite(const DbError &e);

// The failure an SQLite result code stands for, told in Bulgarian: SQLite's own
// texts are English and never reach the user. A lock held by another copy past
// the wait is ErrLocked with the sentence that says so and to try again.
DbError sqliteError(int resultCode);
// The same for a failed query of the Qt driver, whose native code is SQLite's.
DbError sqliteError(const QSqlError &e);
// What says that another copy holds the database's write lock past the wait
// and to try again (ErrLocked): the same sentence whatever the engine.
DbError lockedError();

// A failure that is a lock another copy held past the wait (SQLITE_BUSY or
// SQLITE_LOCKED) is thrown as sqliteError at once: going on another way round (a
// guess made without it, a second query) would only wait as long again.
void throwIfLocked(int resultCode);
void throwIfLocked(const QSqlError &e);

} // namespace kelm
