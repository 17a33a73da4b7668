#pragma once
// Another program reading the database (a sqlite3 session, a backup, another
// copy's long list): its read transaction holds the file for as long as it is
// open. A save meanwhile takes its write lock and writes, and only its commit
// finds the file busy once the wait is over. The wait is shortened to waitMs
// while the reader reads, and given back when it is destroyed.

#include <QString>

struct sqlite3;

class ReadingCopy {
public:
    explicit ReadingCopy(const QString &dbPath, int waitMs = 150);
    ~ReadingCopy();
    ReadingCopy(const ReadingCopy &) = delete;
    ReadingCopy &operator=(const ReadingCopy &) = delete;
    // Ends the read: the next save commits.
    void release();

private:
    sqlite3 *m_h = nullptr;
    int m_wait = 0;
};
