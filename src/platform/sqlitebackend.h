#pragma once
// The SQLite engine of the data layer: a database file on this PC, opened
// through Qt's SQLite driver with the program's functions, collation and lock
// wait added to it. Inside the data layer only.

#include "platform/backend.h"

#include <QSqlDatabase>

namespace kelm {

class SqliteConnection : public BackendConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection() override;

    // where is the file's path; a file that is not there is created (the main
    // database is checked before it is opened, connection.h).
    void open(const QString &where) override;
    void close() override;
    bool isOpen() const override;

    void begin() override;
    void commit() override;
    void rollback() noexcept override;

    std::unique_ptr<BackendQuery> run(const QString &sql, const QVariantList &params, bool forwardOnly) override;
    std::unique_ptr<BackendStatement> prepare(const QString &sql) override;
    qint64 lastInsertId() override;
    bool hasPlainIndexOn(const QString &table, const QString &column) override;
    QHash<QString, QString> columnTypes(const QString &table) override;
    QString signatureSql(const QStringList &columns) const override;

    QSqlDatabase &qtDatabase() override { return m_db; }

private:
    QSqlDatabase m_db;
    QString m_name;
};

} // namespace kelm
