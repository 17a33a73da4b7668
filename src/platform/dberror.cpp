/*
 * Builds the DbError values the data layer throws: each carries a number from DbErrorCode and a
 * Bulgarian sentence, and sqliteError maps SQLite result codes onto them. The throwIfLocked
 * overloads throw at once only for a lock held by another copy, and leave every other failure to
 * the caller.
 */
#include "platform/dberror.h"

#include <QSqlError>

#include <sqlite3.h>

namespace kelm {

DbError::DbError(int number, const QString &description)
    : std::runtime_error(QString(QString::number(number) + ":" + description).toStdString()),
      m_number(number), m_description(description)
{
}

DbError lockedError()
{
    return DbError(ErrLocked, QStringLiteral("Друг потребител записва в базата данни в момента. "
                                             "Опитайте отново след малко."));
}

DbError sqliteError(int resultCode)
{
    // Extended result codes carry the primary code in their low byte, so for example
    // SQLITE_BUSY_SNAPSHOT maps as SQLITE_BUSY.
    const int primary = resultCode & 0xff;
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return lockedError();
    case SQLITE_NOTADB:
        return DbError(ErrNotDatabase, QStringLiteral("Файлът не е база данни на програмата."));
    case SQLITE_CORRUPT:
        return DbError(ErrSql, QStringLiteral("Файлът с данни е повреден."));
    case SQLITE_FULL:
        return DbError(ErrSql, QStringLiteral("Няма място на диска: данните не са записани."));
    case SQLITE_READONLY:
        return DbError(ErrSql, QStringLiteral("Файлът с данни може само да се чете: нищо не е записано."));
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return DbError(ErrSql, QStringLiteral("Нямате права за достъп до файла с данни."));
    case SQLITE_CANTOPEN:
        return DbError(ErrFileNotFound, QStringLiteral("Файлът с данни не може да бъде отворен."));
    case SQLITE_IOERR:
        return DbError(ErrSql, QStringLiteral("Грешка при четене или запис на файла с данни."));
    case SQLITE_NOMEM:
        return DbError(ErrSql, QStringLiteral("Няма достатъчно памет."));
    case SQLITE_CONSTRAINT:
        return DbError(ErrSql, QStringLiteral("Записът не отговаря на ограниченията на базата данни."));
    case SQLITE_TOOBIG:
        return DbError(ErrSql, QStringLiteral("Стойността е твърде голяма за базата данни."));
    case SQLITE_MISMATCH:
        return DbError(ErrSql, QStringLiteral("Стойност от неподходящ вид за полето."));
    default:
        // The full resultCode, not the primary one, goes into the message, so the exact extended
        // code stays visible.
        return DbError(ErrSql, QStringLiteral("Грешка в базата данни (код %1).").arg(resultCode));
    }
}

DbError rowChangedError()
{
    return DbError(ErrWriteConflict, QStringLiteral("Записът е променен от друг потребител. "
                                                    "Показан е така, както е записан сега."));
}

DbError rowDeletedError()
{
    return DbError(ErrRowDeleted, QStringLiteral("Записът е изтрит от друг потребител."));
}

DbError sqliteError(const QSqlError &e)
{
    bool ok = false;
    // An empty or non-numeric native code becomes SQLITE_ERROR, which lands in the default branch
    // as a general error with code 1.
    const int native = e.nativeErrorCode().toInt(&ok);
    return sqliteError(ok ? native : SQLITE_ERROR);
}

bool isRefusedWrite(const DbError &e)
{
    return e.number() == ErrWriteConflict || e.number() == ErrRowDeleted;
}

// A query that another copy's lock kept from running past the wait is told at
// once: going on another way round (a guess made without it, a second query)
// would only wait as long again.
void throwIfLocked(int resultCode)
{
    const int primary = resultCode & 0xff;
    // This uses the same mask as sqliteError, so any extended busy or locked code also throws;
    // other codes return without effect.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw sqliteError(resultCode);
}

void throwIfLocked(const QSqlError &e)
{
    // Going through sqliteError judges the Qt driver's codes by the same mask; only ErrLocked is
    // thrown.
    const DbError d = sqliteError(e);
    if (d.number() == ErrLocked)
        throw d;
}

} // namespace kelm
