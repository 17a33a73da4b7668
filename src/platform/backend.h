#pragma once
// What the data layer asks of the database engine under it. Connection,
// Recordset, rows as read and transactions keep one interface for screens and
// rules; each engine the program can store its data in implements this one,
// and only the data layer talks to it. Failures are thrown as DbError with the
// data layer's numbers and Bulgarian texts: no engine's own text reaches a user.

#include "platform/dberror.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <memory>

class QSqlDatabase;

namespace kelm {

// One statement that has run, its rows read forward.
class BackendQuery {
public:
    virtual ~BackendQuery() = default;
    // Rows the statement inserted, changed or deleted.
    virtual int changes() = 0;
    // The names of the result's columns, as the database gives them.
    virtual QStringList fieldNames() = 0;
    // Moves to the next row; false past the last one.
    virtual bool next() = 0;
    // A column of the current row as read, before the data layer types it.
    virtual QVariant value(int column) = 0;
};

// One prepared statement, stepped row by row: the recordset's pages and keys
// and the checked writes of rows as read.
class BackendStatement {
public:
    enum Step { Row, Done, Failed };
    virtual ~BackendStatement() = default;
    // Whether the statement was prepared; else error() tells why.
    virtual bool ok() const = 0;
    // The last failure (of the preparing, a bind or a step).
    virtual DbError error() const = 0;
    // Binds the values, converted to what is stored (storedvalues.h). A
    // statement bound again is run again from its start with the new values
    // (one statement prepared once for many rows, bulkrows.h).
    virtual bool bind(const QVariantList &params) = 0;
    virtual Step step() = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    // Whether a column of the result is a table's column as it is stored, not
    // an expression that bears a column's name.
    virtual bool isStoredColumn(int column) const = 0;
    // Columns of the current row: a key, and a value typed by its column's
    // declared type word as fromStorage types it.
    virtual qint64 key(int column) const = 0;
    virtual QVariant value(int column, const QString &declType) const = 0;
    // The current row's signature over these fields (each offset by first), as
    // the engine computes it inside a checked write (sqlfunctions.h).
    virtual qint64 signature(const QVector<int> &fields, int first) const = 0;

    // What the big read-only listings ask (connection.h's forEachStatementRow):
    // the declared type of a column of the result and each value of the current
    // row as the engine holds it, before the data layer types it, so that a
    // listing converts every value once, straight into its own form. An engine
    // that can hand its values over more cheaply overrides these; by default
    // they are read through value() untyped, and every column is an expression.

    // The declared type word (upper case) of a column of the result that is a
    // table's column; empty for an expression.
    virtual QString declaredType(int column) const
    {
        Q_UNUSED(column);
        return QString();
    }
    enum class Raw { Null, Integer, Real, Text, Blob };
    virtual Raw rawType(int column) const
    {
        const QVariant v = value(column, QString());
        if (!v.isValid() || v.isNull())
            return Raw::Null;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            return Raw::Integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return Raw::Real;
        case QMetaType::QByteArray:
            return Raw::Blob;
        default:
            return Raw::Text;
        }
    }
    virtual qint64 rawInt64(int column) const { return value(column, QString()).toLongLong(); }
    virtual double rawDouble(int column) const { return value(column, QString()).toDouble(); }
    // A text as UTF-8 (a blob's bytes as they are); it may point into the
    // engine's row, so it is read before the next step.
    virtual QByteArray rawBytes(int column) const
    {
        const QVariant v = value(column, QString());
        return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    }
};

// One open connection of an engine.
class BackendConnection {
public:
    virtual ~BackendConnection() = default;

    // Opens the database named by where; a failure is thrown, naming it.
    virtual void open(const QString &where) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // A write transaction that holds the one writers' lock from its start, so
    // that two copies wait for each other (the lock wait shown as lockwait.h
    // shows it) rather than failing half-way through a save.
    virtual void begin() = 0;
    // Throws when the commit failed; the transaction may still be open then,
    // and the caller rolls it back.
    virtual void commit() = 0;
    // Never throws: what is rolled back was never written.
    virtual void rollback() noexcept = 0;

    // Prepares one statement, binds the values (already in their stored form,
    // storedvalues.h) and runs it. A failure is thrown.
    virtual std::unique_ptr<BackendQuery> run(const QString &sql, const QVariantList &params,
                                              bool forwardOnly) = 0;
    // Prepares one statement to be bound and stepped; a failure is told by
    // the statement (ok(), error()).
    virtual std::unique_ptr<BackendStatement> prepare(const QString &sql) = 0;
    // The key the last insert of this connection was given.
    virtual qint64 lastInsertId() = 0;
    // Whether an index of the table starts with the column, compares it as
    // stored and covers every row, so that seeking from value to value may use
    // it (distinctValues). A lock past the wait is thrown.
    virtual bool hasPlainIndexOn(const QString &table, const QString &column) = 0;
    // The SQL of a row's signature over these columns, as a checked write
    // compares it with the one BackendStatement::signature gave when the row
    // was read (rowasread.h).
    virtual QString signatureSql(const QStringList &columns) const = 0;
    // Declared type words (upper case) of a table's columns by lower-case name;
    // empty for a table that is not there. A lock past the wait is thrown.
    virtual QHash<QString, QString> columnTypes(const QString &table) = 0;

    // The Qt connection under the SQLite engine, for the code that still
    // steps SQLite's statements itself; an invalid one on any other engine.
    virtual QSqlDatabase &qtDatabase() = 0;
};

} // namespace kelm
