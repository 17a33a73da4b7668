/*
 * Opens a read-only SQLite connection and keeps a read transaction open on the file, while the
 * program's lock wait is cut to waitMs. The previous limit is saved first and is put back by both
 * release and the destructor.
 */
#include "readingcopy.h"

#include "platform/lockwait.h"

#include <QFile>

#include <sqlite3.h>

ReadingCopy::ReadingCopy(const QString &dbPath, int waitMs) : m_wait(kelm::lockWaitLimit())
{
    kelm::setLockWaitLimit(waitMs);
    // BEGIN alone takes no lock; the SELECT is what starts the read and holds the file.
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &m_h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_exec(m_h, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("the reading copy could not read %s", qPrintable(dbPath));
}

ReadingCopy::~ReadingCopy()
{
    sqlite3_close_v2(m_h); // a read still open ends with it
    kelm::setLockWaitLimit(m_wait);
}

void ReadingCopy::release()
{
    sqlite3_exec(m_h, "COMMIT", nullptr, nullptr, nullptr);
    kelm::setLockWaitLimit(m_wait);
}
