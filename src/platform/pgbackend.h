#pragma once
// The PostgreSQL engine of the data layer: the main database on a server, over
// libpq (as the SQLite engine works over SQLite's own interface). Each SQL text
// is prepared once per connection; values travel as text, with no type given,
// so the server casts each by where it stands; results come back as text and
// are typed as the SQLite engine types them. Inside the data layer only.

#include "platform/backend.h"
#include "platform/dbconfig.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>

#include <memory>

struct pg_conn;
struct pg_result;

namespace kelm {

class PgConnection : public BackendConnection {
public:
    // password: the one typed at start when libpq finds none (empty: none).
    PgConnection(const DbConfig &config, const QByteArray &password);
    ~PgConnection() override;

    // Connects to the configured server (where only names it in messages).
    void open(const QString &where) override;
    void close() override;
    bool isOpen() const override;

    // BEGIN, then the writers' advisory lock, waited for as a file's lock is
    // (lockwait.h); past the wait the transaction is given up with 3218.
    void begin() override;
    void commit() override;
    void rollback() noexcept override;

    std::unique_ptr<BackendQuery> run(const QString &sql, const QVariantList &params, bool forwardOnly) override;
    std::unique_ptr<BackendStatement> prepare(const QString &sql) override;
    qint64 lastInsertId() override;
    bool hasPlainIndexOn(const QString &table, const QString &column) override;
    QHash<QString, QString> columnTypes(const QString &table) override;
    QString signatureSql(const QStringList &columns) const override;

    QSqlDatabase &qtDatabase() override { return m_noQtDatabase; }

    // For the engine's statements: the prepared statement of a text (prepared
    // now when it is new to this session), with its result's description; a
    // failure is thrown.
    struct Prepared {
        QByteArray name;
        std::shared_ptr<pg_result> description;
    };
    Prepared prepared(const QString &sql);
    // Runs the statement of a text with its stored values, answering its
    // result (which the caller clears); a failure is thrown.
    pg_result *execute(const QString &sql, const QVariantList &params);
    const DbConfig &config() const { return m_config; }

private:
    void connect();
    void setUpSession();
    // Before a statement: a connection lost outside a transaction is made
    // again once; inside one, the transaction is lost and so is the statement.
    void ensureConnected();
    void forgetPrepared();
    [[noreturn]] void fail(pg_result *res);
    // Runs a statement of the engine's own (no values); a failure is thrown.
    void command(const char *sql);
    void waitForWriteLock();

    DbConfig m_config;
    QByteArray m_password;
    pg_conn *m_conn = nullptr;
    bool m_inTransaction = false;
    bool m_inserted = false; // lastval() has a value in this session
    bool m_sessionEnded = false; // the server said it ends the session
    QHash<QString, Prepared> m_prepared;
    int m_nextName = 0;
    QSqlDatabase m_noQtDatabase;
};

} // namespace kelm
