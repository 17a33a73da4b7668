#pragma once
#include <QString>
class QApplication;
namespace kelm {
// The program's start: paths, connection strings, splash, sign-in, main window.
// Returns the exit code of the event loop (0 when the sign-in was cancelled).
int Main(QApplication &app);
// The same for a given program folder (Main's is the folder of the program file).
int Main(QApplication &app, const QString &programFolder);
// Takes the main database the program folder names (dbConfig()), before the
// sign-in: a kelm.conf that cannot be used is told; on the server, connect
// (asking for its password once, askServerPassword) and check its database
// (startupserver.h); on Kelm.mdb, checkMainDatabase. False after a message when
// the program must end (or silently when the password was not given).
bool openMainDatabase();
// Checks that the main database exists and is this program's, and brings one of
// an earlier schema generation up to date (upgradeSchema); otherwise shows a
// message naming the file and returns false. Creates nothing.
bool checkMainDatabase(const QString &path);
// "Тревалон 2.3.4 - " followed by the company name.
QString mainWindowTitle();
}
