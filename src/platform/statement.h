#pragma once
// One prepared statement of SQLite's C interface, for the data layer's own
// reads and checked writes. Inside the data layer only: it includes SQLite.

#include "platform/dberror.h"

#include <QString>
#include <QVariant>

#include <sqlite3.h>

namespace kelm {

// One prepared statement of the C interface, finalized on every way out.
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        m_rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool ok() const { return m_rc == SQLITE_OK && m_stmt; }
    sqlite3_stmt *get() const { return m_stmt; }
    DbError error() const { return sqliteError(sqlite3_extended_errcode(m_db)); }

    // Binds the values as the Qt driver would, after converting them to what is stored.
    bool bind(const QVariantList &params);

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    int m_rc;
};

// A column of the current row as the Qt driver gives it, converted by its
// declared type word as fromStorage converts it.
QVariant columnValue(sqlite3_stmt *st, int i, const QString &declType);

} // namespace kelm
