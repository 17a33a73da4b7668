#pragma once
// A static client-side recordset: it holds its rows' keys (values a page at a
// time) and writes each row back by its key, only while the row still holds what
// was read.

#include "platform/connection.h"
#include "platform/rowasread.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace kelm {

class BackendStatement;

class Recordset : public QObject {
    Q_OBJECT
public:
    enum EditMode { EditNone, EditInProgress, EditAdd };
    enum LockType { LockOptimistic, LockBatchOptimistic };

    explicit Recordset(QObject *parent = nullptr);
    ~Recordset() override;

    // Runs the query. A single-table query can be written back: it reads the keys
    // of its rows in order and their values a page at a time, as the rows are
    // reached. Any other (joins, DISTINCT, GROUP BY) is read-only and kept whole.
    void open(Connection &conn, const QString &sql, const QVariantList &params = {},
              LockType lock = LockOptimistic);
    void close();
    bool isOpen() const { return m_conn != nullptr; }
    void requery();
    // A list that shows every row at once (a grid, which sorts them) reads all of
    // them and keeps them, rather than reading pages again and again as it draws.
    void holdAllRows();
    bool updatable() const { return !m_table.isEmpty() && !m_keyCol.isEmpty(); }
    QString tableName() const { return m_table; }

    int recordCount() const { return int(m_rows.size()); }
    bool bof() const;
    bool eof() const;
    bool isEmpty() const { return m_rows.empty(); }

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    // 1 for the first row; 0 when before the first or after the last row.
    int absolutePosition() const;
    void setAbsolutePosition(int pos);
    // Index of the current row (0-based), -1 before the first, recordCount() after the last.
    int currentIndex() const { return m_pos; }

    // A bookmark names one row for as long as the recordset is open.
    qint64 bookmark() const;
    void setBookmark(qint64 bm);
    bool hasBookmark(qint64 bm) const;

    QStringList fieldNames() const { return m_fields; }
    bool hasField(const QString &name) const;
    QVariant value(const QString &field) const;
    QVariant value(int row, const QString &field) const;
    QVariant operator[](const QString &field) const { return value(field); }
    void setValue(const QString &field, const QVariant &v);
    void setValue(int row, const QString &field, const QVariant &v);
    QString declType(const QString &field) const;

    void addNew();
    // Writes the current row (at once, or at updateBatch in batch mode).
    void update();
    void cancelUpdate();
    // Deletes the current row; it is no longer shown. The position stays on the
    // gap: the caller moves next, as ADO's callers do.
    void deleteRecord();
    // Writes every pending row (batch mode), in one transaction unless one is open.
    void updateBatch();
    void cancelBatch();
    EditMode editMode() const { return m_editMode; }
    bool hasPendingChanges() const;

    // Finds the next row (from the current one, forward) whose field equals value.
    bool find(const QString &field, const QVariant &value, bool fromStart = false);

    // Optimistic locking: update() and deleteRecord() of a row read from the
    // database write only while the row still holds what was read here. When it
    // does not, nothing of the change is written, the pending change is dropped
    // and the DbError tells why: rowChangedError() (the row is read again at its
    // next use and shows what is stored now) or rowDeletedError() (the row has
    // left the list; the position stays on the gap, as after deleteRecord).

    // The current row (or row i) as read here, for a write of its own that must
    // make the same check (updateRowAsRead). Invalid for a row not yet written.
    RowAsRead rowAsRead() const;
    RowAsRead rowAsRead(int row) const;
    // Every row read from the database that the list still holds, and those
    // deleted from it in batch mode and not yet written.
    QVector<RowAsRead> rowsAsRead() const;
    // The row is read again from the database at its next use (its pending
    // change dropped): after it was written otherwise than through this
    // recordset, or to show what is stored now.
    void readAgain(int row);
    // The same for every row with one of these keys that has no pending change.
    void readAgainKeys(const QVector<qint64> &keys);
    // The row leaves the list; nothing is written. The position stays on the
    // gap when it was the current row.
    void leaveOut(int row);

Q_SIGNALS:
    void moveComplete();

private:
    struct Row {
        qint64 serial = 0;
        QVariant key;
        QVector<QVariant> values;
        QVector<QVariant> original;
        bool isNew = false;
        bool dirty = false;
        bool deleted = false;
        bool gone = false; // deleted by another user before its page was read
        bool stale = false; // to be read again at its next use
        qint64 sig = 0;     // what the row held when read (kelm_rowsig of its columns)
    };
    using RowPtr = std::shared_ptr<Row>;
    // What a write changes of a row, kept to put back when its transaction is
    // rolled back.
    struct RowBefore {
        bool isNew = false;
        bool dirty = false;
        QVariant key;
        QVector<QVariant> values;
        QVector<QVariant> original;
        qint64 sig = 0;
    };

    // Rows read per page, and how many rows stay cached besides the pinned ones.
    static constexpr int kPageRows = 128;
    static constexpr int kCachedRows = 8 * kPageRows;
    // Rows a paged recordset can take by addNew before its row list must grow.
    static constexpr int kAddedRowsRoom = 64;

    int fieldIndex(const QString &name) const;
    void requireCurrent() const;
    void requireUpdatable() const;
    RowAsRead asRead(const Row &row) const;
    // Writes a row (an insert of a row added here, else the changed columns
    // while the row is as read); a failed write leaves the row as it was.
    void writeRow(const RowPtr &row);
    void writeRowStatements(Row &row);
    static void putBack(Row &row, const RowBefore &before);
    void deleteRowInDb(Row &row);
    // A write inside a transaction is the row's only once the transaction
    // commits: these register with the connection how the list is put back when
    // it is rolled back (the row as before the write, still pending; a deleted
    // row back at its place; rows read inside it read again).
    void keepRowForRollback(const RowPtr &row, RowBefore before, EditMode mode);
    void keepDeleteForRollback(const RowPtr &row, int at);
    void keepReadForRollback(QVector<RowPtr> rows) const;
    void restoreRow(const RowPtr &row, const RowBefore &before, EditMode mode);
    void restoreDeleted(const RowPtr &row, int at, EditMode mode);
    int indexOfRow(const RowPtr &row) const;
    // After a write found row i changed or deleted by another user: the change is
    // dropped and the row read again, or it leaves the list. Rethrows e.
    [[noreturn]] void dropChange(int i, const DbError &e);
    // The signature columns among the fields of a statement (or of the table).
    void findSignatureFields(const BackendStatement &st, int firstField);
    // The values and signature of a row from a statement whose fields start at column first.
    void fillRow(Row &row, const BackendStatement &st, int first) const;
    bool readByKey(Row &row) const;
    void rereadRow(int i) const;
    void setPos(int pos);
    void load();
    bool loadPaged(const QString &table, const QString &rest);
    // The row at index i, its page read first when it is not in memory.
    Row &rowAt(int i) const;
    void fetchPage(int i) const;
    void evictRows(int keepFrom, int keepTo, int incoming) const;
    void forgetRow(int j, int keepFrom, int keepTo) const;
    void removeAt(int i);
    // Moves onto row i; a row another user deleted is dropped and reported.
    void landOn(int i);
    void syncKey(int i);
    int indexOfBookmark(qint64 bm) const;

    Connection *m_conn = nullptr;
    QString m_sql;
    QVariantList m_params;
    LockType m_lock = LockOptimistic;
    QString m_table;
    QString m_keyCol;
    QString m_pageSql; // the row values by key: "... WHERE key IN (", then the marks and ")"
    QVector<int> m_sigFields; // the fields that are columns of the table: the row's signature
    QStringList m_sigColumns;
    QStringList m_fields;
    QStringList m_types;
    // One entry per row; in a paged recordset a row not read yet is null and
    // m_keys holds its key (0 for a row added here and not written yet).
    mutable QVector<RowPtr> m_rows;
    QVector<qint64> m_keys;
    bool m_paged = false;
    mutable int m_cached = 0;
    bool m_holdAll = false;
    mutable QList<int> m_pageStarts; // pages read, oldest first: the first to forget
    QVector<RowPtr> m_deleted;
    int m_pos = -1;
    qint64 m_nextSerial = 1;
    EditMode m_editMode = EditNone;
    // Counts the loads and closes: a rollback puts nothing back into a list read
    // again since its write.
    quint64 m_generation = 0;
};

} // namespace kelm
