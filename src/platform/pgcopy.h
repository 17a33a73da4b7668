#pragma once
// Rows of an SQLite file of the program copied onto the server, as kelm-migrate
// moves an office and as an archive is restored there: the file read only in one
// read transaction, every value checked against its column before anything is
// written, then each table sent by COPY with the file's own IDs and its ID
// counter moved ahead of every number given.

#include "platform/pgschema.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace kelm {

class PgLink;
struct PgValue;

struct ValueOffender {
    QString table;
    qint64 id = 0;
    QString column;
    QString value; // as the file holds it, shown for a person
    QString why;
    QString text() const; // one line of the listing
};

// Why a file cannot be read or used, in Bulgarian, naming the file.
struct FileRefused {
    QString why;
};

using Progress = std::function<void(const QString &)>;

// An SQLite file of the program opened read only: nothing of it changes, not
// even a journal's rollback. Failures are thrown as FileRefused.
class SqliteSource {
public:
    explicit SqliteSource(const QString &path);
    ~SqliteSource();
    SqliteSource(const SqliteSource &) = delete;
    SqliteSource &operator=(const SqliteSource &) = delete;

    // One read transaction for everything read afterwards: the checks, the copy
    // and any comparison see the same rows, whatever another copy writes meanwhile.
    void beginRead();
    // Runs a query, handing each row's statement to onRow.
    void rows(const QString &sql, const std::function<void(sqlite3_stmt *)> &onRow);
    QString path() const { return m_path; }

private:
    [[noreturn]] void fail() const;
    QString m_path;
    sqlite3 *m_db = nullptr;
    bool m_inRead = false;
};

// The file must hold exactly the shipped tables with their columns and type
// words, of the shipped generation; FileRefused otherwise.
void checkFileSchema(SqliteSource &file, const ShippedSchema &schema);

// Every value of the file checked against its column's server type; counts gets
// each table's rows.
QList<ValueOffender> fileValueOffenders(SqliteSource &file, const ShippedSchema &schema,
                                        QHash<QString, qint64> *counts, const Progress &progress);

// The last ID each table of the file gave (sqlite_sequence), by lower-case table
// name: numbers given to rows deleted since count too.
QHash<QString, qint64> fileGivenIds(SqliteSource &file);

// Sends every table's rows to the server's empty tables by COPY, IDs as in the
// file, and moves each table's ID counter past its highest ID and past
// floors[lower-case name]. Inside the caller's transaction.
void copyFileRows(SqliteSource &file, PgLink &pg, const ShippedSchema &schema, const QHash<QString, qint64> &counts,
                  const QHash<QString, qint64> &floors, const Progress &progress);

// The file's rows compared with the server's, table by table in ID order
// (doubles as numbers, the rest as text); rows counts the equal rows. What
// differs first, or "" when everything is equal.
QString compareWithFile(SqliteSource &file, PgLink &pg, const ShippedSchema &schema, qint64 *rows,
                        const Progress &progress);

// The query reading a table's columns in the schema's order, by ID.
QString selectAllSql(const SchemaTable &t);
// The table's columns as a list for the server.
QString serverColumnList(const SchemaTable &t);

} // namespace kelm
