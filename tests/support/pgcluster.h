#pragma once
// Tests on a real database server: one throwaway cluster for the test program,
// started by scripts/pg-cluster.sh in a temporary folder on first use and stopped
// when the program ends (a cluster left by a test program that died is stopped by
// the next one). Each test gets a database of its own, made from a template.
// Without the server's programs (Debian's postgresql-15) the test is skipped
// with the reason, so the suite stays green on a machine without them.

#include "platform/dbconfig.h"

#include <QString>
#include <QtTest>

namespace pgtest {

// False with the reason when no cluster can be had here.
bool available(QString *why);

// A new database of its own on the cluster: empty, or holding the program's
// tables with the rows a new database ships with. The configuration reaches it
// through the cluster's socket as its superuser; the database is dropped when
// the test program ends.
kelm::DbConfig newDatabase(bool withSchema);

// The same database reached over 127.0.0.1 (a password asked), and that password.
kelm::DbConfig overTcp(const kelm::DbConfig &config);
QByteArray password();

// The password file libpq reads in the tests (PGPASSFILE, in the cluster's
// folder, never the user's ~/.pgpass); absent until a test writes it.
QString pgpassFile();

// The cluster's server stopped at once, as a power cut would stop it
// (pg_ctl stop -m immediate), and started again on its port; false when the
// script failed.
bool crashServer();
bool resumeServer();

// A kelm.conf naming the database, written into folder.
void writeConf(const QString &folder, const kelm::DbConfig &config);

} // namespace pgtest

// Skips the test when the cluster cannot be had.
#define PG_OR_SKIP()                                                                                               \
    do {                                                                                                           \
        QString pgWhy_;                                                                                            \
        if (!pgtest::available(&pgWhy_))                                                                           \
            QSKIP(qPrintable(pgWhy_));                                                                             \
    } while (false)
