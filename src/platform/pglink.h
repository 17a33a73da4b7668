#pragma once
// One connection to the server through libpq, for the programs that move data
// onto it (kelm-migrate) and for the tests: statements with bound values, rows
// read as text, the server's failures as a PgError carrying the SQLSTATE, a
// Bulgarian sentence for the user and the server's own for an administrator. Every value is sent as a parameter, never spliced in.

#include "platform/dbconfig.h"
#include "platform/dberror.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <stdexcept>

struct pg_conn;
struct pg_result;

namespace kelm {

class PgError : public std::runtime_error {
public:
    PgError(const QString &message, const QByteArray &sqlState = {}, bool passwordNeeded = false,
            const QString &detail = {}, int number = ErrServer)
        : std::runtime_error(message.toStdString()), m_message(message), m_sqlState(sqlState),
          m_passwordNeeded(passwordNeeded), m_detail(detail), m_number(number)
    {
    }
    // What a user is told, in Bulgarian, naming the server (pgerrors.h).
    QString message() const { return m_message; }
    QByteArray sqlState() const { return m_sqlState; }
    // The server asked for a password and none was found or given.
    bool passwordNeeded() const { return m_passwordNeeded; }
    // The server's or libpq's own English words and the statement: for an
    // administrator's terminal (kelm-migrate), never for a message box.
    QString detail() const { return m_detail; }
    // The data layer's error number for the failure (DbError).
    int number() const { return m_number; }

private:
    QString m_message;
    QByteArray m_sqlState;
    bool m_passwordNeeded = false;
    QString m_detail;
    int m_number = ErrServer;
};

// A value as the server gives it: null or its text.
struct PgValue {
    bool isNull = true;
    QByteArray text;
};
using PgRow = QList<PgValue>;

// A libpq connection to the configured server, the typed password added when
// given (else libpq looks in ~/.pgpass or PGPASSFILE). The caller checks its
// status and finishes it; null only when libpq had no memory.
pg_conn *connectServer(const DbConfig &config, const QByteArray &applicationName, const QByteArray &password);

class PgLink {
public:
    // Connects; a password libpq cannot find (~/.pgpass, PGPASSFILE) is taken
    // from password when given. Throws PgError naming the server.
    explicit PgLink(const DbConfig &config, const QByteArray &applicationName,
                    const QByteArray &password = {});
    ~PgLink();
    PgLink(const PgLink &) = delete;
    PgLink &operator=(const PgLink &) = delete;

    // Runs one statement with its values bound ($1, $2 ...: null for an invalid
    // QVariant, else its text), answering its rows.
    QList<PgRow> query(const QString &sql, const QList<QVariant> &params = {});
    void exec(const QString &sql, const QList<QVariant> &params = {}) { query(sql, params); }
    // The first value of the first row, null when there is none.
    PgValue scalar(const QString &sql, const QList<QVariant> &params = {});

    // COPY ... FROM STDIN: start, send chunks of its text form, end.
    void copyIn(const QString &copyStatement);
    void copyData(const QByteArray &chunk);
    void copyEnd();

    pg_conn *handle() const { return m_conn; }

private:
    PgError failure(pg_result *res, const QString &sql) const;
    pg_conn *m_conn = nullptr;
    DbConfig m_config;
};

} // namespace kelm
