#pragma once
// Which back end the tests run on. The suite runs twice: on Kelm.mdb (SQLite), and
// with KELM_TEST_BACKEND=postgresql in the environment, where every TestDb's main
// database is a database of its own on the throwaway cluster (pgcluster.h).
// Tests about SQLite files themselves (archive and restore checks, scratch files
// and their locks, year copies, statement files, the upgrade of a Kelm.mdb, the
// crash test on a file) say so with SQLITE_ONLY and are skipped in the server run.

#include <QtTest>

namespace testbackend {

// True in the server run (KELM_TEST_BACKEND=postgresql).
bool onServer();

} // namespace testbackend

#define SQLITE_ONLY(why)                                                                                           \
    do {                                                                                                           \
        if (testbackend::onServer())                                                                               \
            QSKIP("on SQLite only: " why);                                                                         \
    } while (false)
