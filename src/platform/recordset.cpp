#include "platform/recordset.h"

#include "platform/sqlfunctions.h"
#include "platform/backend.h"
#include "platform/storedvalues.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace kelm {

Recordset::Recordset(QObject *parent) : QObject(parent) {}

Recordset::~Recordset() = default;

void Recordset::open(Connection &conn, const QString &sql, const QVariantList &params, LockType lock)
{
    close();
    m_conn = &conn;
    m_sql = sql;
    m_params = params;
    m_lock = lock;
    try {
        load();
    } catch (...) {
        m_conn = nullptr;
        throw;
    }
    setPos(m_rows.isEmpty() ? -1 : 0);
}

void Recordset::close()
{
    ++m_generation;
    m_conn = nullptr;
    m_rows.clear();
    m_keys.clear();
    m_deleted.clear();
    m_fields.clear();
    m_types.clear();
    m_table.clear();
    m_keyCol.clear();
    m_pageSql.clear();
    m_sigFields.clear();
    m_sigColumns.clear();
    m_paged = false;
    m_holdAll = false;
    m_cached = 0;
    m_pageStarts.clear();
    m_pos = -1;
    m_editMode = EditNone;
}

static const char *kKeyAlias = "kelm_rowkey";

void Recordset::load()
{
    const StatementScope scope;
    ++m_generation;
    static const QRegularExpression re(
        QStringLiteral("^\\s*SELECT\\s+(DISTINCT\\s+|TOP\\s+\\d+\\s+)?(.*?)\\s+FROM\\s+\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression complexRe(
        QStringLiteral("\\b(JOIN|GROUP\\s+BY|UNION)\\b|^\\s*,|\\b(SUM|COUNT|MAX|MIN|AVG)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    // "ORDER BY 2" names a column of the select list, which the key query lacks.
    static const QRegularExpression orderByNumberRe(QStringLiteral("\\bORDER\\s+BY\\s+\\d"),
                                                    QRegularExpression::CaseInsensitiveOption);
    m_table.clear();
    m_keyCol.clear();
    m_pageSql.clear();
    m_sigFields.clear();
    m_sigColumns.clear();
    m_paged = false;
    m_cached = 0;
    m_pageStarts.clear();
    m_keys.clear();
    QString sql = m_sql;
    const auto m = re.match(m_sql);
    QString table;
    if (m.hasMatch()) {
        table = m.captured(3);
        const bool distinct = !m.captured(1).isEmpty();
        const QString cols = m.captured(2);
        const QString rest = m.captured(4);
        const auto &types = m_conn->columnTypes(table);
        if (!types.isEmpty() && !distinct && !complexRe.match(rest).hasMatch()
            && !complexRe.match(cols).hasMatch()) {
            m_table = table;
            m_keyCol = types.contains(QStringLiteral("id")) ? QStringLiteral("ID") : QStringLiteral("rowid");
            // Rows by their keys: a paged recordset's pages, and a row read
            // again after a refused write. The text, the keys' marks and ")".
            m_pageSql = QStringLiteral("SELECT \"%1\".\"%2\" AS %3, %4 FROM %1 WHERE \"%1\".\"%2\" IN (")
                            .arg(table, m_keyCol, QLatin1String(kKeyAlias), cols);
            if (!orderByNumberRe.match(rest).hasMatch() && loadPaged(table, rest))
                return;
            sql = QStringLiteral("SELECT \"%1\".\"%2\" AS %3, %4 FROM %5%6")
                      .arg(table, m_keyCol, QLatin1String(kKeyAlias), cols, table, rest);
        }
    }
    const auto st = m_conn->prepare(sql);
    if (!st->ok() || !st->bind(m_params))
        throw st->error();
    const int first = m_keyCol.isEmpty() ? 0 : 1;
    m_fields.clear();
    m_types.clear();
    const QHash<QString, QString> types = table.isEmpty() ? QHash<QString, QString>() : m_conn->columnTypes(table);
    const int count = st->columnCount();
    for (int i = first; i < count; ++i) {
        m_fields << st->columnName(i);
        m_types << types.value(m_fields.last().toLower());
    }
    if (first)
        findSignatureFields(*st, first);
    m_rows.clear();
    m_deleted.clear();
    for (;;) {
        const auto rc = st->step();
        if (rc == BackendStatement::Done)
            break;
        if (rc != BackendStatement::Row)
            throw st->error();
        auto row = std::make_shared<Row>();
        row->serial = m_nextSerial++;
        if (first)
            row->key = qlonglong(st->key(0));
        fillRow(*row, *st, first);
        m_rows.push_back(row);
    }
    m_editMode = EditNone;
}

void Recordset::findSignatureFields(const BackendStatement &st, int firstField)
{
    m_sigFields.clear();
    m_sigColumns.clear();
    const auto &types = m_conn->columnTypes(m_table);
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString &f = m_fields.at(i);
        if (f.compare(m_keyCol, Qt::CaseInsensitive) == 0)
            continue;
        const auto t = types.constFind(f.toLower());
        if (t == types.constEnd())
            continue;
        // A column of the table, not an expression that bears a column's name.
        if (!st.isStoredColumn(i + firstField) && !t.value().isEmpty())
            continue;
        m_sigFields << i;
        m_sigColumns << f;
    }
}

void Recordset::fillRow(Row &row, const BackendStatement &st, int first) const
{
    const int nf = int(m_fields.size());
    row.values.resize(nf);
    for (int f = 0; f < nf; ++f)
        row.values[f] = st.value(f + first, m_types.at(f));
    row.original = row.values;
    row.sig = st.signature(m_sigFields, first);
}

// Reads the keys of the query's rows in its order, and the values of the first
// page. False (nothing changed) when the query cannot be split that way; the
// caller then reads it whole.
bool Recordset::loadPaged(const QString &table, const QString &rest)
{
    if (!m_conn->isOpen())
        return false;
    // A lock past the wait is told at once: the whole query would wait as long.
    auto toldIfLocked = [](const BackendStatement &st) {
        if (const DbError e = st.error(); e.number() == ErrLocked)
            throw e;
    };
    const auto keys = m_conn->prepare(QStringLiteral("SELECT \"%1\".\"%2\" FROM %1%3").arg(table, m_keyCol, rest));
    if (!keys->ok())
        toldIfLocked(*keys);
    if (!keys->ok() || keys->columnCount() != 1)
        return false;
    if (!keys->bind(m_params))
        return false;
    // The field names come from the page query itself, before any key is read
    // (a list of no key is written so that every engine takes it).
    const auto probe = m_conn->prepare(m_pageSql + QStringLiteral("NULL)"));
    if (!probe->ok()) {
        toldIfLocked(*probe);
        return false;
    }

    QVector<qint64> read;
    for (;;) {
        const auto rc = keys->step();
        if (rc == BackendStatement::Row) {
            read.push_back(keys->key(0));
        } else if (rc == BackendStatement::Done) {
            break;
        } else {
            throw keys->error();
        }
    }
    const auto &types = m_conn->columnTypes(table);
    m_fields.clear();
    m_types.clear();
    const int count = probe->columnCount();
    for (int i = 1; i < count; ++i) {
        m_fields << probe->columnName(i);
        m_types << types.value(m_fields.last().toLower());
    }
    findSignatureFields(*probe, 1);
    m_paged = true;
    m_keys = std::move(read);
    // Room for the rows a screen adds ("Нов курс" adds one at once): a full
    // vector would be copied whole by the first add, a million rows taking as
    // long as reading their keys.
    m_rows = QVector<RowPtr>();
    m_rows.reserve(m_keys.size() + kAddedRowsRoom);
    m_rows.resize(m_keys.size());
    m_keys.reserve(m_keys.size() + kAddedRowsRoom);
    m_cached = 0;
    m_deleted.clear();
    m_editMode = EditNone;
    if (!m_keys.isEmpty())
        fetchPage(0);
    return true;
}

void Recordset::fetchPage(int i) const
{
    const StatementScope scope;
    const int n = int(m_rows.size());
    const int from = i - i % kPageRows;
    const int to = std::min(n, from + kPageRows);
    QVariantList keys;
    for (int j = from; j < to; ++j)
        if (!m_rows.at(j) && m_keys.at(j) != 0)
            keys << m_keys.at(j);
    if (keys.isEmpty())
        return;
    if (m_cached + keys.size() > kCachedRows)
        evictRows(from, to, int(keys.size()));
    QStringList marks;
    for (int j = 0; j < keys.size(); ++j)
        marks << QStringLiteral("?");
    const QString sql = m_pageSql + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    const auto st = m_conn->prepare(sql);
    if (!st->ok() || !st->bind(keys))
        throw st->error();
    const int nf = int(m_fields.size());
    QVector<RowPtr> readInside;
    QHash<qint64, RowPtr> got;
    got.reserve(keys.size());
    for (;;) {
        const auto rc = st->step();
        if (rc == BackendStatement::Done)
            break;
        if (rc != BackendStatement::Row)
            throw st->error();
        auto row = std::make_shared<Row>();
        const qint64 key = st->key(0);
        row->serial = key;
        row->key = key;
        fillRow(*row, *st, 1);
        got.insert(key, row);
    }
    for (int j = from; j < to; ++j) {
        if (m_rows.at(j) || m_keys.at(j) == 0)
            continue;
        RowPtr r = got.value(m_keys.at(j));
        if (!r) {
            // Deleted by another user since the keys were read.
            r = std::make_shared<Row>();
            r->serial = m_keys.at(j);
            r->key = m_keys.at(j);
            r->values.resize(nf);
            r->original = r->values;
            r->gone = true;
        }
        m_rows[j] = r;
        ++m_cached;
        if (m_conn->inTransaction())
            readInside << r;
    }
    m_pageStarts.append(from);
    if (!readInside.isEmpty())
        keepReadForRollback(std::move(readInside));
}

// Reads a row's values by its key into it; false when no row has that key.
bool Recordset::readByKey(Row &row) const
{
    if (!m_conn || !m_conn->isOpen() || m_pageSql.isEmpty())
        throw DbError(ErrSql, QStringLiteral("Няма отворена връзка с базата данни."));
    const auto st = m_conn->prepare(m_pageSql + QStringLiteral("?)"));
    if (!st->ok() || !st->bind({row.key}))
        throw st->error();
    const auto rc = st->step();
    if (rc == BackendStatement::Row) {
        fillRow(row, *st, 1);
        return true;
    }
    if (rc != BackendStatement::Done)
        throw st->error();
    return false;
}

// Reads one row again by its key, in place: what it holds now, or that it is gone.
void Recordset::rereadRow(int i) const
{
    const StatementScope scope;
    Row &r = *m_rows.at(i);
    r.stale = false;
    r.dirty = false;
    try {
        r.gone = !readByKey(r);
    } catch (...) {
        r.stale = true;
        throw;
    }
    if (r.gone) {
        r.values.fill(QVariant());
        r.original = r.values;
    }
    if (m_conn->inTransaction())
        keepReadForRollback({m_rows.at(i)});
}

// Forgets the values of rows far from the ones being read, oldest pages first;
// rows with changes not written yet, rows added here and the current row stay.
void Recordset::holdAllRows()
{
    m_holdAll = true;
    if (!m_paged)
        return;
    for (int i = 0; i < m_rows.size(); i += kPageRows)
        fetchPage(i);
}

void Recordset::evictRows(int keepFrom, int keepTo, int incoming) const
{
    if (m_holdAll)
        return;
    const int lo = keepFrom - kPageRows, hi = keepTo + kPageRows;
    for (int tries = int(m_pageStarts.size()); tries > 0 && m_cached + incoming > kCachedRows; --tries) {
        const int start = m_pageStarts.takeFirst();
        if (start >= lo && start < hi) {
            m_pageStarts.append(start);
            continue;
        }
        const int end = std::min<int>(start + kPageRows, int(m_rows.size()));
        for (int j = std::max(0, start); j < end; ++j)
            forgetRow(j, lo, hi);
    }
    // Rows moved by deletes and additions may have escaped their page's record.
    if (m_cached + incoming > kCachedRows) {
        for (int j = 0; j < m_rows.size(); ++j)
            forgetRow(j, lo, hi);
    }
}

void Recordset::forgetRow(int j, int lo, int hi) const
{
    const RowPtr &r = m_rows.at(j);
    if (!r || (j >= lo && j < hi) || j == m_pos || r->dirty || r->isNew || r->serial <= 0)
        return;
    m_rows[j].reset();
    --m_cached;
}

Recordset::Row &Recordset::rowAt(int i) const
{
    if (!m_rows.at(i))
        fetchPage(i);
    else if (m_rows.at(i)->stale)
        rereadRow(i);
    return *m_rows.at(i);
}

void Recordset::removeAt(int i)
{
    if (m_paged) {
        if (m_rows.at(i) && !m_rows.at(i)->isNew && m_rows.at(i)->serial > 0)
            --m_cached;
        m_keys.removeAt(i);
    }
    m_rows.removeAt(i);
}

void Recordset::syncKey(int i)
{
    if (m_paged && m_rows.at(i))
        m_keys[i] = m_rows.at(i)->key.toLongLong();
}

void Recordset::landOn(int i)
{
    if (rowAt(i).gone) {
        // Showing it would show nothing true: it leaves the list, and the
        // position stays on the row the move started from.
        removeAt(i);
        if (i < m_pos)
            --m_pos;
        m_pos = std::min<int>(m_pos, int(m_rows.size()));
        if (m_rows.isEmpty())
            m_pos = -1;
        throw rowDeletedError();
    }
    setPos(i);
}

void Recordset::requery()
{
    if (!m_conn)
        throw DbError(ErrSql, QStringLiteral("Наборът от записи не е отворен."));
    load();
    setPos(m_rows.isEmpty() ? -1 : 0);
}

bool Recordset::bof() const
{
    return m_rows.isEmpty() || m_pos < 0;
}

bool Recordset::eof() const
{
    return m_rows.isEmpty() || m_pos >= m_rows.size();
}

void Recordset::setPos(int pos)
{
    m_pos = pos;
    Q_EMIT moveComplete();
}

void Recordset::moveFirst()
{
    if (m_editMode != EditNone)
        update();
    if (m_rows.isEmpty())
        setPos(-1);
    else
        landOn(0);
}

void Recordset::moveLast()
{
    if (m_editMode != EditNone)
        update();
    if (m_rows.isEmpty())
        setPos(-1);
    else
        landOn(int(m_rows.size()) - 1);
}

void Recordset::moveNext()
{
    if (m_editMode != EditNone)
        update();
    if (m_rows.isEmpty() || m_pos >= m_rows.size())
        throw DbError(ErrNoCurrentRecord, QStringLiteral("Няма текущ запис."));
    if (m_pos + 1 < m_rows.size())
        landOn(m_pos + 1);
    else
        setPos(m_pos + 1);
}

void Recordset::movePrevious()
{
    if (m_editMode != EditNone)
        update();
    if (m_rows.isEmpty() || m_pos < 0)
        throw DbError(ErrNoCurrentRecord, QStringLiteral("Няма текущ запис."));
    if (m_pos - 1 >= 0)
        landOn(m_pos - 1);
    else
        setPos(m_pos - 1);
}

int Recordset::absolutePosition() const
{
    if (bof() || eof())
        return 0;
    return m_pos + 1;
}

void Recordset::setAbsolutePosition(int pos)
{
    if (pos < 1 || pos > m_rows.size())
        throw DbError(ErrNoCurrentRecord, QStringLiteral("Няма такъв запис."));
    if (m_editMode != EditNone)
        update();
    // A grid addresses rows by index, so a row deleted by another user is
    // reported here without leaving the list.
    if (rowAt(pos - 1).gone)
        throw rowDeletedError();
    setPos(pos - 1);
}

qint64 Recordset::bookmark() const
{
    requireCurrent();
    return rowAt(m_pos).serial;
}

// A paged recordset's bookmark is the row's key; a row added here has a
// negative one of its own, which stays when the row is written.
int Recordset::indexOfBookmark(qint64 bm) const
{
    if (m_paged && bm > 0) {
        const int i = int(m_keys.indexOf(bm));
        if (i >= 0 && (!m_rows.at(i) || m_rows.at(i)->serial == bm))
            return i;
    }
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i) && m_rows.at(i)->serial == bm)
            return i;
    return -1;
}

bool Recordset::hasBookmark(qint64 bm) const
{
    return indexOfBookmark(bm) >= 0;
}

void Recordset::setBookmark(qint64 bm)
{
    const int i = indexOfBookmark(bm);
    if (i < 0)
        throw DbError(ErrNoCurrentRecord, QStringLiteral("Записът вече не съществува."));
    if (m_editMode != EditNone)
        update();
    // Writing a row added in batch mode leaves every index as it was.
    landOn(i);
}

int Recordset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Recordset::hasField(const QString &name) const
{
    return fieldIndex(name) >= 0;
}

QString Recordset::declType(const QString &field) const
{
    const int i = fieldIndex(field);
    return i < 0 ? QString() : m_types.at(i);
}

void Recordset::requireCurrent() const
{
    if (bof() || eof())
        throw DbError(ErrNoCurrentRecord, QStringLiteral("Няма текущ запис."));
}

void Recordset::requireUpdatable() const
{
    if (!updatable())
        throw DbError(ErrNotUpdatable, QStringLiteral("Наборът от записи не може да се променя."));
}

QVariant Recordset::value(const QString &field) const
{
    requireCurrent();
    return value(m_pos, field);
}

QVariant Recordset::value(int row, const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw DbError(ErrUnknownField, QStringLiteral("Няма поле „%1“.").arg(field));
    if (row < 0 || row >= m_rows.size())
        throw DbError(ErrNoCurrentRecord, QStringLiteral("Няма текущ запис."));
    const Row &r = rowAt(row);
    if (r.gone)
        throw rowDeletedError();
    return r.values.at(i);
}

void Recordset::setValue(const QString &field, const QVariant &v)
{
    requireCurrent();
    setValue(m_pos, field, v);
    if (m_editMode == EditNone)
        m_editMode = EditInProgress;
}

void Recordset::setValue(int row, const QString &field, const QVariant &v)
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw DbError(ErrUnknownField, QStringLiteral("Няма поле „%1“.").arg(field));
    if (row < 0 || row >= m_rows.size())
        throw DbError(ErrNoCurrentRecord, QStringLiteral("Няма текущ запис."));
    Row &r = rowAt(row);
    if (r.gone)
        throw rowDeletedError();
    // Keep the value in the form it is read back in, so a row reads the same
    // before and after it was written.
    const QString &t = m_types.at(i);
    r.values[i] = t.isEmpty() ? v : fromStorage(toStorage(v, t), t);
    r.dirty = true;
}

void Recordset::addNew()
{
    requireUpdatable();
    if (m_editMode != EditNone)
        update();
    auto row = std::make_shared<Row>();
    row->serial = m_paged ? -(m_nextSerial++) : m_nextSerial++;
    row->isNew = true;
    row->dirty = true;
    row->values.resize(m_fields.size());
    row->original = row->values;
    m_rows.push_back(row);
    if (m_paged)
        m_keys.push_back(0);
    m_editMode = EditAdd;
    setPos(int(m_rows.size()) - 1);
}

RowAsRead Recordset::asRead(const Row &row) const
{
    RowAsRead r;
    if (row.isNew || row.gone || !updatable())
        return r;
    r.table = m_table;
    r.keyColumn = m_keyCol;
    r.key = row.key.toLongLong();
    r.columns = m_sigColumns;
    r.signature = row.sig;
    return r;
}

RowAsRead Recordset::rowAsRead() const
{
    requireCurrent();
    return rowAsRead(m_pos);
}

RowAsRead Recordset::rowAsRead(int row) const
{
    if (row < 0 || row >= m_rows.size())
        throw DbError(ErrNoCurrentRecord, QStringLiteral("Няма текущ запис."));
    return asRead(rowAt(row));
}

QVector<RowAsRead> Recordset::rowsAsRead() const
{
    QVector<RowAsRead> rows;
    for (int i = 0; i < m_rows.size(); ++i)
        if (const RowAsRead r = rowAsRead(i); r.isValid())
            rows << r;
    for (const RowPtr &d : m_deleted)
        if (const RowAsRead r = asRead(*d); r.isValid())
            rows << r;
    return rows;
}

void Recordset::readAgain(int row)
{
    if (!updatable() || row < 0 || row >= m_rows.size() || !m_rows.at(row) || m_rows.at(row)->isNew)
        return;
    Row &r = *m_rows.at(row);
    r.values = r.original;
    r.dirty = false;
    r.stale = true;
    if (row == m_pos)
        m_editMode = EditNone;
}

void Recordset::readAgainKeys(const QVector<qint64> &keys)
{
    if (keys.isEmpty() || !updatable())
        return;
    const QSet<qint64> wanted(keys.begin(), keys.end());
    for (const RowPtr &r : std::as_const(m_rows))
        if (r && !r->isNew && !r->dirty && wanted.contains(r->key.toLongLong()))
            r->stale = true;
}

void Recordset::leaveOut(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    if (row == m_pos)
        m_editMode = EditNone;
    removeAt(row);
    if (row <= m_pos)
        --m_pos;
    if (m_rows.isEmpty())
        m_pos = -1;
}

void Recordset::dropChange(int i, const DbError &e)
{
    m_editMode = EditNone;
    if (e.number() == ErrRowDeleted) {
        // Another user deleted it: it leaves the list as a delete here would.
        leaveOut(i);
    } else {
        readAgain(i);
    }
    throw e;
}


int Recordset::indexOfRow(const RowPtr &row) const
{
    if (m_pos >= 0 && m_pos < m_rows.size() && m_rows.at(m_pos) == row)
        return m_pos;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i) == row)
            return i;
    return -1;
}

void Recordset::keepRowForRollback(const RowPtr &row, RowBefore before, EditMode mode)
{
    if (!m_conn->inTransaction())
        return;
    m_conn->onRollback([self = QPointer<Recordset>(this), gen = m_generation, row, before = std::move(before),
                        mode] {
        if (self && self->m_generation == gen)
            self->restoreRow(row, before, mode);
    });
}

void Recordset::restoreRow(const RowPtr &row, const RowBefore &before, EditMode mode)
{
    int i = indexOfRow(row);
    if (i < 0 && m_paged && !row->isNew) {
        // Forgotten since its write (its values were as stored then): back in
        // its place, with what is still to be written.
        const int at = int(m_keys.indexOf(row->key.toLongLong()));
        if (at >= 0 && !m_rows.at(at)) {
            m_rows[at] = row;
            ++m_cached;
            i = at;
        }
    }
    putBack(*row, before);
    row->stale = false;
    row->gone = false;
    if (i < 0)
        return;
    if (m_paged)
        m_keys[i] = before.isNew ? 0 : before.key.toLongLong();
    if (i == m_pos)
        m_editMode = mode;
}

void Recordset::keepDeleteForRollback(const RowPtr &row, int at)
{
    if (!m_conn->inTransaction())
        return;
    m_conn->onRollback([self = QPointer<Recordset>(this), gen = m_generation, row, at, mode = m_editMode] {
        if (self && self->m_generation == gen)
            self->restoreDeleted(row, at, mode);
    });
}

void Recordset::restoreDeleted(const RowPtr &row, int at, EditMode mode)
{
    at = std::clamp<int>(at, 0, int(m_rows.size()));
    m_rows.insert(at, row);
    if (m_paged) {
        m_keys.insert(at, row->key.toLongLong());
        if (!row->isNew && row->serial > 0)
            ++m_cached;
    }
    // The screen never moved off it: the position is the deleted row's again.
    m_pos = at;
    m_editMode = mode;
}

void Recordset::keepReadForRollback(QVector<RowPtr> rows) const
{
    // Read inside the transaction, they may hold what it wrote: read again at
    // their next use, unless a write's own restore has put them back.
    m_conn->onRollback([self = QPointer<const Recordset>(this), gen = m_generation, rows = std::move(rows)] {
        if (!self || self->m_generation != gen)
            return;
        for (const RowPtr &r : rows)
            if (!r->dirty && !r->isNew)
                r->stale = true;
    });
}

void Recordset::putBack(Row &row, const RowBefore &before)
{
    row.isNew = before.isNew;
    row.dirty = before.dirty;
    row.key = before.key;
    row.values = before.values;
    row.original = before.original;
    row.sig = before.sig;
}

void Recordset::writeRow(const RowPtr &rowPtr)
{
    Row &row = *rowPtr;
    RowBefore before{row.isNew, row.dirty, row.key, row.values, row.original, row.sig};
    try {
        writeRowStatements(row);
    } catch (...) {
        // A statement failed: the row is as it was (a refused write is then
        // read again by the caller).
        putBack(row, before);
        throw;
    }
    keepRowForRollback(rowPtr, std::move(before), m_editMode);
}

void Recordset::writeRowStatements(Row &row)
{
    const auto &types = m_conn->columnTypes(m_table);
    QStringList cols;
    QVariantList vals;
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString f = m_fields.at(i);
        if (f.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 || !types.contains(f.toLower()))
            continue;
        if (!row.isNew && row.values.at(i) == row.original.at(i)
            && row.values.at(i).isNull() == row.original.at(i).isNull())
            continue;
        cols << f;
        vals << toStorage(row.values.at(i), m_types.at(i));
    }
    if (row.isNew) {
        QString sql;
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(m_table);
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3)")
                      .arg(m_table, cols.join(QStringLiteral("\", \"")), marks.join(QStringLiteral(", ")));
        }
        m_conn->execute(sql, vals);
        row.key = m_conn->lastInsertId();
        // Read the stored row back, so defaults of the table show at once, and
        // what it holds is what the next write of it checks.
        readByKey(row);
    } else if (!cols.isEmpty()) {
        row.sig = writeRowAsRead(*m_conn, asRead(row), cols, vals);
    }
    row.isNew = false;
    row.dirty = false;
    row.original = row.values;
}

void Recordset::update()
{
    if (m_editMode == EditNone && (bof() || eof() || !rowAt(m_pos).dirty))
        return;
    requireUpdatable();
    requireCurrent();
    if (m_lock == LockOptimistic) {
        try {
            rowAt(m_pos);
            writeRow(m_rows.at(m_pos));
        } catch (const DbError &e) {
            if (isRefusedWrite(e))
                dropChange(m_pos, e);
            throw;
        }
        syncKey(m_pos);
    }
    m_editMode = EditNone;
}

void Recordset::cancelUpdate()
{
    if (bof() || eof()) {
        m_editMode = EditNone;
        return;
    }
    Row &row = rowAt(m_pos);
    if (m_editMode == EditAdd && row.isNew) {
        removeAt(m_pos);
        m_editMode = EditNone;
        setPos(m_rows.isEmpty() ? -1 : std::min<int>(m_pos, int(m_rows.size()) - 1));
        return;
    }
    if (m_editMode != EditNone || m_lock == LockOptimistic) {
        row.values = row.original;
        row.dirty = false;
    }
    m_editMode = EditNone;
}

void Recordset::deleteRowInDb(Row &row)
{
    if (row.isNew)
        return;
    deleteRowAsRead(*m_conn, asRead(row));
}

void Recordset::deleteRecord()
{
    requireUpdatable();
    requireCurrent();
    rowAt(m_pos);
    RowPtr row = m_rows.at(m_pos);
    bool goneAlready = false;
    const int at = m_pos;
    if (m_lock == LockOptimistic) {
        try {
            deleteRowInDb(*row);
            keepDeleteForRollback(row, at);
        } catch (const DbError &e) {
            // Changed by another user: nothing is deleted and the row shows what
            // it holds now. Deleted by another user: it leaves the list all the
            // same, and the caller is told.
            if (e.number() != ErrRowDeleted)
                dropChange(m_pos, e);
            goneAlready = true;
        }
    } else {
        m_deleted.push_back(row);
    }
    removeAt(m_pos);
    m_editMode = EditNone;
    // Like ADO, the deleted row leaves a gap the caller moves away from: the next
    // row now sits at the same index, so "move next" lands on the row after it.
    m_pos = m_pos - 1;
    if (m_rows.isEmpty())
        m_pos = -1;
    if (goneAlready)
        throw rowDeletedError();
}

bool Recordset::hasPendingChanges() const
{
    if (!m_deleted.isEmpty())
        return true;
    for (const auto &r : m_rows)
        if (r && r->dirty)
            return true;
    return false;
}

void Recordset::updateBatch()
{
    requireUpdatable();
    m_editMode = EditNone;
    const bool own = !m_conn->inTransaction();
    if (own)
        m_conn->beginTrans();
    // Rows written before a write fails are pending again when the transaction
    // is rolled back (each write registered how), and so are the deletes.
    const QVector<RowPtr> deleted = m_deleted;
    m_conn->onRollback([self = QPointer<Recordset>(this), gen = m_generation, deleted] {
        if (self && self->m_generation == gen)
            self->m_deleted = deleted;
    });
    try {
        for (auto &r : m_deleted)
            deleteRowInDb(*r);
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i) && m_rows.at(i)->dirty) {
                const RowPtr r = m_rows.at(i);
                try {
                    writeRow(r);
                } catch (const DbError &e) {
                    if (isRefusedWrite(e) && !r->isNew)
                        dropChange(i, e);
                    throw;
                }
                syncKey(i);
            }
        }
        m_deleted.clear();
        if (own)
            m_conn->commitTrans();
    } catch (...) {
        if (own)
            m_conn->rollbackTrans();
        throw;
    }
}

void Recordset::cancelBatch()
{
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!m_rows.at(i))
            continue;
        if (m_rows.at(i)->isNew) {
            removeAt(i);
            continue;
        }
        m_rows[i]->values = m_rows[i]->original;
        m_rows[i]->dirty = false;
    }
    m_deleted.clear();
    m_editMode = EditNone;
    setPos(m_rows.isEmpty() ? -1 : std::clamp<int>(m_pos, 0, int(m_rows.size()) - 1));
}

bool Recordset::find(const QString &field, const QVariant &value, bool fromStart)
{
    const int fi = fieldIndex(field);
    if (fi < 0)
        throw DbError(ErrUnknownField, QStringLiteral("Няма поле „%1“.").arg(field));
    const int start = fromStart ? 0 : std::max(0, m_pos);
    // The key is known for every row without reading its page.
    const bool byKey = m_paged && field.compare(m_keyCol, Qt::CaseInsensitive) == 0;
    bool ok = false;
    const qint64 key = byKey ? value.toLongLong(&ok) : 0;
    for (int i = start; i < m_rows.size(); ++i) {
        if (byKey && ok && (!m_rows.at(i) || !m_rows.at(i)->dirty)) {
            if (m_keys.at(i) != key)
                continue;
            landOn(i);
            return true;
        }
        const Row &r = rowAt(i);
        if (r.gone)
            continue;
        const QVariant &v = r.values.at(fi);
        if (v == value || (v.typeId() != value.typeId() && v.toString() == value.toString())) {
            landOn(i);
            return true;
        }
    }
    setPos(int(m_rows.size()));
    return false;
}

} // namespace kelm
