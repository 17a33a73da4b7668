#pragma once
// Which database a PC works on: the file kelm.conf in the program folder.
//
//   [Database]
//   Backend=postgresql      (or sqlite: Kelm.mdb beside the program, as with no file)
//   Host=127.0.0.1          the server's address, or a folder of its unix socket
//   Port=5432
//   Name=kelm               the database on the server
//   User=kelm_office        the server role
//   SslMode=prefer          as libpq's sslmode
//
// No password is ever kept in the file: libpq takes it from the user's ~/.pgpass
// (or PGPASSFILE), or the program asks for it. A file that cannot be used is
// told, never silently taken for Kelm.mdb.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace kelm {

inline constexpr const char *kDbConfigFileName = "kelm.conf";

enum class DbBackend { SQLite, PostgreSQL };

struct DbConfig {
    DbBackend backend = DbBackend::SQLite;
    QString host;     // empty: libpq's own default (the local socket)
    int port = 5432;
    QString name = QStringLiteral("kelm");
    QString user;     // empty: libpq's own default (the system user's name)
    QString sslMode = QStringLiteral("prefer");
    QString filePath; // the kelm.conf read; empty when there was none
    QString problem;  // why the file cannot be used, in Bulgarian; empty when it can

    bool isServer() const { return backend == DbBackend::PostgreSQL; }
    // The server as messages name it: "база kelm на 127.0.0.1:5432".
    QString serverName() const;
};

// Reads kelm.conf from a program folder; no file means Kelm.mdb.
DbConfig readDbConfig(const QString &folder);
// The same from the file's bytes (path only names the file in messages).
DbConfig parseDbConfig(const QByteArray &text, const QString &path);

// The configuration of the program folder this process works in, set where the
// folder is set (common/globals.h): whether the main database is Kelm.mdb or a
// server's. The data layer opens the main database where it says.
void setMainDatabaseConfig(const DbConfig &config);
const DbConfig &mainDatabaseConfig();

// The server's password when libpq finds none (~/.pgpass, PGPASSFILE) and the
// user typed it at start: kept in this process's memory only, never written.
void setServerPassword(const QByteArray &password);
QByteArray serverPassword();

// The key of the one writers' lock on the server (pg_advisory_xact_lock): every
// write transaction of every copy and program takes it first, as a write on
// Kelm.mdb takes the file's write lock.
inline constexpr qint64 kServerWriteLockKey = 0x4b454c4d; // "KELM"

// libpq's connection keywords and values for a server configuration (no
// password: libpq reads ~/.pgpass or PGPASSFILE itself). applicationName names
// the connecting program in the server's session list.
QList<QPair<QByteArray, QByteArray>> pgConnectionParameters(const DbConfig &config,
                                                            const QByteArray &applicationName);

} // namespace kelm
