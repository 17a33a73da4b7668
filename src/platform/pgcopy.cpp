/*
 * Checks an SQLite file of the program and copies its rows onto the server. SqliteSource runs
 * every read inside one read transaction and turns SQLite failures into FileRefused. serverText is
 * shared by the three passes: it vets each value in fileValueOffenders, writes it as COPY text in
 * copyFileRows, and supplies the file's side in compareWithFile. All three passes read each table
 * through selectAllSql, so column i of a row is always t.columns[i]. The counts filled by
 * fileValueOffenders become copyFileRows' totals, and fileGivenIds' lower-case keys are the floors
 * it looks up.
 */
#include "platform/pgcopy.h"

#include "platform/pglink.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kelm {

// One line per offending value: table, the ID, then column, value and reason, joined by an en
// dash.
QString ValueOffender::text() const
{
    return QStringLiteral("%1, ID %2, %3: %4 – %5").arg(table).arg(id).arg(column, value, why);
}

namespace {

// Rows copied between two progress messages.
constexpr int kProgressStep = 20000;
// Rows gathered in the buffer before each copyData call.
constexpr int kCopyChunk = 2000;
// Server rows fetched per page while comparing.
constexpr int kCompareChunk = 10000;

// Doubles any inner quote, so a"b becomes "a""b".
QString sqliteQuoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Read by hand: a large file has hundreds of thousands of dates, and a regular
// expression or QDate::fromString for each is slow.
int digits(const char *p, int n)
{
    // Any byte that is not a digit answers -1, so callers test for a negative result; "07" gives
    // 7.
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// yyyy-MM-dd, a day that exists.
bool isStoredDate(const char *t, int n)
{
    // The length and both dashes are checked first, so the digit reads never pass the end; the m
    // and d tests reject -1 from a non-digit, y >= 1 also rejects 0000, and QDate::isValid rejects
    // days such as the 31st of April.
    if (n != 10 || t[4] != '-' || t[7] != '-')
        return false;
    const int y = digits(t, 4), m = digits(t + 5, 2), d = digits(t + 8, 2);
    return y >= 1 && m >= 0 && d >= 0 && QDate::isValid(y, m, d);
}

// HH:mm:ss within a day.
bool isStoredTime(const char *t, int n)
{
    // Only 00:00:00 through 23:59:59 pass; 24:00:00 and a 60th second are refused.
    if (n != 8 || t[2] != ':' || t[5] != ':')
        return false;
    const int h = digits(t, 2), m = digits(t + 3, 2), s = digits(t + 6, 2);
    return h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool isUtf8(const char *t, int n)
{
    // The lead byte fixes how many continuation bytes follow and the smallest code point that
    // length may carry; C0, C1 and F5 and above are refused outright, since those leads can only
    // give overlong forms or points past U+10FFFF.
    const auto *p = reinterpret_cast<const unsigned char *>(t);
    for (int i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        char32_t cp, least;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
            least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
            least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        // The sequence needs bytes i+1 to i+more; for E2 82 with n = 2, i + 2 >= 2 refuses the
        // cut-off sequence before it is read past the end.
        if (i + more >= n)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The least test catches overlong forms: E0 80 80 decodes to 0, below 0x800.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// A value's text as the server takes it: the file's own bytes for texts, dates
// and times (valid until the next step), numbers written into own. Nothing is
// allocated per value: a large file has millions of them, read three times.
struct FieldText {
    const char *data = nullptr;
    int size = 0;
    // 32 bytes hold any 64-bit integer's text and any %.17g double, so the snprintf calls never
    // truncate.
    char own[32];
    void number(qint64 v) { size = std::snprintf(own, sizeof own, "%lld", static_cast<long long>(v)), data = own; }
};

// A value of the file as the server's text form takes it (COPY's and the
// comparison's), or why the column cannot take it. Null is handled by the caller.
bool serverText(sqlite3_stmt *st, int i, ColumnKind kind, FieldText *out, QString *why)
{
    // The kind decides which storage classes are accepted. For Double, an integer is accepted as
    // well, infinities are written in the server's "Infinity" spelling, and %.17g gives enough
    // digits to read back the same double.
    const int type = sqlite3_column_type(st, i);
    auto useText = [&] {
        // The text is fetched before its byte count: SQLite then reports the size of the UTF-8
        // text it just gave.
        out->data = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        out->size = sqlite3_column_bytes(st, i);
    };
    switch (kind) {
    case ColumnKind::Key:
    case ColumnKind::Integer:
        if (type == SQLITE_INTEGER) {
            out->number(sqlite3_column_int64(st, i));
            return true;
        }
        *why = QStringLiteral("не е цяло число");
        return false;
    case ColumnKind::Double:
        if (type == SQLITE_INTEGER) {
            out->number(sqlite3_column_int64(st, i));
            return true;
        }
        if (type == SQLITE_FLOAT) {
            const double d = sqlite3_column_double(st, i);
            if (std::isinf(d))
                out->size = std::snprintf(out->own, sizeof out->own, "%s", d > 0 ? "Infinity" : "-Infinity");
            else
                out->size = std::snprintf(out->own, sizeof out->own, "%.17g", d);
            out->data = out->own;
            return true;
        }
        *why = QStringLiteral("не е число");
        return false;
    case ColumnKind::Boolean:
        // A boolean is sent as "0" or "1"; any other integer, and any non-integer, is refused.
        if (type == SQLITE_INTEGER && (sqlite3_column_int64(st, i) == 0 || sqlite3_column_int64(st, i) == 1)) {
            out->number(sqlite3_column_int64(st, i));
            return true;
        }
        *why = QStringLiteral("не е 0 или 1");
        return false;
    case ColumnKind::Date:
        if (type == SQLITE_TEXT) {
            useText();
            if (isStoredDate(out->data, out->size))
                return true;
        }
        *why = QStringLiteral("не е дата (гггг-мм-дд)");
        return false;
    case ColumnKind::Time:
        if (type == SQLITE_TEXT) {
            useText();
            if (isStoredTime(out->data, out->size))
                return true;
        }
        *why = QStringLiteral("не е час (чч:мм:сс)");
        return false;
    case ColumnKind::Text:
        if (type == SQLITE_TEXT) {
            useText();
            if (!isUtf8(out->data, out->size)) {
                *why = QStringLiteral("не е текст в UTF-8");
                return false;
            }
            // A text with a NUL byte is refused, because a server text value cannot hold one.
            if (std::memchr(out->data, '\0', size_t(out->size))) {
                *why = QStringLiteral("съдържа нулев знак");
                return false;
            }
            return true;
        }
        *why = QStringLiteral("не е текст");
        return false;
    }
    // Reached only for a kind value outside the switch, which is refused.
    return false;
}

// A value of the file shown for a person.
QString shown(sqlite3_stmt *st, int i)
{
    // Floats are shown with 17 digits, blobs only by size, and texts quoted with each NUL written
    // as \0, so every value fits a one-line message.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QString::number(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QString::number(sqlite3_column_double(st, i), 'g', 17);
    case SQLITE_BLOB: return QStringLiteral("двоични данни (%1 байта)").arg(sqlite3_column_bytes(st, i));
    case SQLITE_NULL: return QStringLiteral("празно");
    default: {
        const QByteArray t(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
        return QStringLiteral("„%1“").arg(QString::fromUtf8(t).replace(QChar(0), QStringLiteral("\\0")));
    }
    }
}

// COPY's text form: backslash, tab, new line and carriage return escaped.
void appendCopyField(QByteArray &buf, const FieldText &value)
{
    // Runs between special bytes are appended whole. A tab becomes backslash-t, and a backslash is
    // doubled, so a text holding backslash-N is not read as the null marker the caller writes.
    int from = 0;
    for (int i = 0; i < value.size; ++i) {
        const char *escaped = nullptr;
        switch (value.data[i]) {
        case '\\': escaped = "\\\\"; break;
        case '\t': escaped = "\\t"; break;
        case '\n': escaped = "\\n"; break;
        case '\r': escaped = "\\r"; break;
        default: continue;
        }
        buf.append(value.data + from, i - from);
        buf.append(escaped);
        from = i + 1;
    }
    buf.append(value.data + from, value.size - from);
}

bool sameValue(ColumnKind kind, const PgValue &server, bool fileNull, const FieldText &file)
{
    // A null matches only a null; the other value is not read.
    if (server.isNull || fileNull)
        return server.isNull == fileNull;
    if (kind == ColumnKind::Double) {
        // The server's text for a double can differ from %.17g's, so both sides are parsed: "0.1"
        // and "0.10000000000000001" give the same double. The file side is NUL-terminated by
        // snprintf.
        const double a = std::strtod(server.text.constData(), nullptr);
        const double b = std::strtod(file.data, nullptr);
        return a == b;
    }
    return server.text.size() == file.size && std::memcmp(server.text.constData(), file.data, size_t(file.size)) == 0;
}

// Moves a table's ID counter past its highest ID and past floor, as part of the
// transaction: a copy rolled back leaves the counter where it was, which setval
// would not (it is never undone). The sequence alone is altered, so readers of
// the table do not wait for the copy.
void restartIdentity(PgLink &pg, const QString &table, qint64 floor)
{
    // Example: highest ID 120 with floor 150 restarts the counter at 151; an empty table with
    // floor 0 restarts at 1.
    const qint64 highest =
        qMax(pg.scalar(QStringLiteral("SELECT COALESCE(max(\"ID\"), 0) FROM %1").arg(pgQuoted(table))).text.toLongLong(),
             floor);
    // pg_get_serial_sequence takes the table name as SQL writes it, so it is passed quoted.
    const PgValue seq = pg.scalar(QStringLiteral("SELECT pg_get_serial_sequence($1, 'ID')"), {pgQuoted(table)});
    // The sequence's name as the server quotes it; the number is ours.
    pg.exec(QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2").arg(QString::fromUtf8(seq.text)).arg(highest + 1));
}

} // namespace

SqliteSource::SqliteSource(const QString &path) : m_path(path)
{
    // A missing path is reported as such before SQLite is asked.
    if (!QFileInfo(path).isFile())
        throw FileRefused{QStringLiteral("Няма файл %1.").arg(QDir::toNativeSeparators(path))};
    const QByteArray p = path.toUtf8();
    if (sqlite3_open_v2(p.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw FileRefused{QStringLiteral("Файлът %1 не може да бъде отворен за четене.")
                              .arg(QDir::toNativeSeparators(path))};
    // A locked file is waited on for up to 10 seconds before SQLITE_BUSY, which fail reports as
    // the file being in use.
    sqlite3_busy_timeout(m_db, 10000);
}

SqliteSource::~SqliteSource()
{
    // The destructor ends only a read transaction that BEGIN actually opened.
    if (m_inRead)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

void SqliteSource::beginRead()
{
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
    // Set only after BEGIN succeeded, so the destructor never rolls back a transaction that was
    // never opened.
    m_inRead = true;
    // The first read takes the shared lock; a file that is no database says so here.
    rows(QStringLiteral("SELECT count(*) FROM sqlite_schema"), [](sqlite3_stmt *) {});
}

void SqliteSource::rows(const QString &sql, const std::function<void(sqlite3_stmt *)> &onRow)
{
    // A prepare failure is thrown at once. The statement is finalized before rc is checked, so a
    // failed step still frees it; the last step's result stays in rc.
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        fail();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        onRow(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        fail();
}

void SqliteSource::fail() const
{
    // Masking reduces extended codes to their primary code, so SQLITE_BUSY_SNAPSHOT is reported as
    // SQLITE_BUSY.
    const int code = sqlite3_errcode(m_db) & 0xff;
    const QString file = QDir::toNativeSeparators(m_path);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throw FileRefused{QStringLiteral("Файлът %1 е зает от друго копие на програмата. Затворете програмата "
                                         "на всички компютри и опитайте отново.")
                              .arg(file)};
    if (code == SQLITE_NOTADB)
        throw FileRefused{QStringLiteral("Файлът %1 не е база данни на програмата.").arg(file)};
    if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN)
        throw FileRefused{QStringLiteral("Файлът %1 пази незавършен запис от прекъснато копие на програмата. "
                                         "Стартирайте програмата веднъж на този компютър и опитайте отново.")
                              .arg(file)};
    if (code == SQLITE_CORRUPT)
        throw FileRefused{QStringLiteral("Файлът %1 е повреден.").arg(file)};
    throw FileRefused{QStringLiteral("Файлът %1 не може да бъде прочетен (грешка %2).").arg(file).arg(code)};
}

QString selectAllSql(const SchemaTable &t)
{
    // Columns follow the schema's order, and rows are ordered by ID so the comparison can walk in
    // step with the server. The first schema column is read as the row's ID by the checks and the
    // comparison.
    QStringList cols;
    for (const SchemaColumn &c : t.columns)
        cols << sqliteQuoted(c.name);
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY \"ID\"").arg(cols.join(QLatin1Char(',')), sqliteQuoted(t.name));
}

QString serverColumnList(const SchemaTable &t)
{
    QStringList cols;
    for (const SchemaColumn &c : t.columns)
        cols << pgQuoted(c.name);
    return cols.join(QStringLiteral(", "));
}

void checkFileSchema(SqliteSource &file, const ShippedSchema &schema)
{
    const QString name = QDir::toNativeSeparators(file.path());
    // The generation (user_version) is checked before anything else, so a file of another
    // generation is refused without its tables being examined.
    int generation = 0;
    file.rows(QStringLiteral("PRAGMA user_version"), [&](sqlite3_stmt *st) { generation = sqlite3_column_int(st, 0); });
    if (generation != schema.generation)
        throw FileRefused{QStringLiteral("Файлът %1 е от друго поколение на базата (%2, а програмата е с %3). "
                                         "Отворете го първо с програмата.")
                              .arg(name)
                              .arg(generation)
                              .arg(schema.generation)};
    QStringList tables;
    // The underscore is escaped so only names that literally begin with "sqlite_" are skipped as
    // SQLite's internal tables.
    file.rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
                             "ESCAPE '\\'"),
              [&](sqlite3_stmt *st) {
                  tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
              });
    for (const QString &t : tables)
        if (!schema.table(t))
            throw FileRefused{QStringLiteral("Файлът %1 съдържа таблица „%2“, която програмата няма.").arg(name, t)};
    for (const SchemaTable &t : schema.tables) {
        // Table and column names are matched case-insensitively, since SQLite treats names that
        // way.
        if (!tables.contains(t.name, Qt::CaseInsensitive))
            throw FileRefused{QStringLiteral("Във файла %1 липсва таблицата „%2“.").arg(name, t.name)};
        QHash<QString, QString> types;
        file.rows(QStringLiteral("PRAGMA table_info(%1)").arg(sqliteQuoted(t.name)), [&](sqlite3_stmt *st) {
            types.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).toLower(),
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))));
        });
        for (const SchemaColumn &c : t.columns)
            if (types.value(c.name.toLower()).compare(c.typeWord, Qt::CaseInsensitive) != 0)
                throw FileRefused{QStringLiteral("Таблицата „%1“ във файла %2 няма колоната „%3“ от вида %4.")
                                      .arg(t.name, name, c.name, c.typeWord)};
        // Every shipped column was found above, so a larger count means the file has extra
        // columns.
        if (types.size() != t.columns.size())
            throw FileRefused{QStringLiteral("Таблицата „%1“ във файла %2 има колони, които програмата няма.")
                                  .arg(t.name, name)};
    }
}

QList<ValueOffender> fileValueOffenders(SqliteSource &file, const ShippedSchema &schema,
                                        QHash<QString, qint64> *counts, const Progress &progress)
{
    // Every value is checked, so all offenders are listed together rather than stopping at the
    // first. A null passes, except in the ID column, where it is listed with ID 0.
    QList<ValueOffender> offenders;
    for (const SchemaTable &t : schema.tables) {
        qint64 n = 0;
        file.rows(selectAllSql(t), [&](sqlite3_stmt *st) {
            ++n;
            FieldText value;
            QString why;
            for (int i = 0; i < t.columns.size(); ++i) {
                if (sqlite3_column_type(st, i) == SQLITE_NULL) {
                    if (i == 0)
                        offenders << ValueOffender{t.name, 0, t.columns[i].name, shown(st, i),
                                                   QStringLiteral("ред без ID")};
                    continue;
                }
                if (!serverText(st, i, t.columns[i].kind, &value, &why))
                    offenders << ValueOffender{t.name, sqlite3_column_int64(st, 0), t.columns[i].name, shown(st, i),
                                               why};
            }
        });
        // The row count stored here is later the total in copyFileRows' progress messages.
        counts->insert(t.name, n);
        progress(QStringLiteral("  %1: %2 реда проверени").arg(t.name).arg(n));
    }
    return offenders;
}

QHash<QString, qint64> fileGivenIds(SqliteSource &file)
{
    QHash<QString, qint64> given;
    file.rows(QStringLiteral("SELECT name, seq FROM sqlite_sequence"), [&](sqlite3_stmt *st) {
        // Keys are lower-cased because copyFileRows looks floors up by the lower-case table name.
        given.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toLower(),
                     sqlite3_column_int64(st, 1));
    });
    return given;
}

void copyFileRows(SqliteSource &file, PgLink &pg, const ShippedSchema &schema, const QHash<QString, qint64> &counts,
                  const QHash<QString, qint64> &floors, const Progress &progress)
{
    // Each table is sent as one COPY: a tab-separated line per row, \N for null, then copyEnd, and
    // only then its counter is moved. Example: 4500 rows are sent as 2000, 2000, then the last 500
    // after the loop.
    for (const SchemaTable &t : schema.tables) {
        const qint64 total = counts.value(t.name);
        pg.copyIn(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(pgQuoted(t.name), serverColumnList(t)));
        QByteArray buf;
        qint64 n = 0;
        file.rows(selectAllSql(t), [&](sqlite3_stmt *st) {
            FieldText value;
            QString why;
            for (int i = 0; i < t.columns.size(); ++i) {
                if (i)
                    buf += '\t';
                if (sqlite3_column_type(st, i) == SQLITE_NULL) {
                    buf += "\\N";
                    continue;
                }
                // Its answer is not checked: the values are expected to have passed
                // fileValueOffenders, so every non-null value converts.
                serverText(st, i, t.columns[i].kind, &value, &why);
                appendCopyField(buf, value);
            }
            buf += '\n';
            if (++n % kCopyChunk == 0) {
                pg.copyData(buf);
                buf.clear();
            }
            if (n % kProgressStep == 0)
                progress(QStringLiteral("  %1: %2 от %3 реда записани").arg(t.name).arg(n).arg(total));
        });
        if (!buf.isEmpty())
            pg.copyData(buf);
        pg.copyEnd();
        restartIdentity(pg, t.name, floors.value(t.name.toLower()));
        progress(QStringLiteral("  %1: %2 реда записани").arg(t.name).arg(n));
    }
}

QString compareWithFile(SqliteSource &file, PgLink &pg, const ShippedSchema &schema, qint64 *rows,
                        const Progress &progress)
{
    for (const SchemaTable &t : schema.tables) {
        QList<PgRow> chunk;
        int at = 0;
        // Paging is by keyset: each page asks for IDs above the last one seen, starting below any
        // possible ID.
        qint64 lastId = std::numeric_limits<qint64>::min();
        bool serverDone = false;
        QString mismatch;
        auto nextServerRow = [&]() -> const PgRow * {
            if (at == chunk.size() && !serverDone) {
                chunk = pg.query(QStringLiteral("SELECT %1 FROM %2 WHERE \"ID\" > $1 ORDER BY \"ID\" LIMIT %3")
                                     .arg(serverColumnList(t), pgQuoted(t.name))
                                     .arg(kCompareChunk),
                                 {lastId});
                at = 0;
                // A short page ends the reading. With 20000 server rows the third query comes back
                // empty, sets serverDone, and nextServerRow answers null.
                serverDone = chunk.size() < kCompareChunk;
            }
            if (at == chunk.size())
                return nullptr;
            const PgRow *row = &chunk[at++];
            // Column 0 is the ID, so its text moves the page start forward.
            lastId = row->value(0).text.toLongLong();
            return row;
        };
        qint64 n = 0;
        file.rows(selectAllSql(t), [&](sqlite3_stmt *st) {
            // After the first difference, the remaining file rows are stepped through without
            // being compared.
            if (!mismatch.isEmpty())
                return;
            const PgRow *row = nextServerRow();
            const qint64 id = sqlite3_column_int64(st, 0);
            if (!row) {
                mismatch = QStringLiteral("%1, ID %2: липсва на сървъра").arg(t.name).arg(id);
                return;
            }
            FieldText value;
            QString why;
            for (int i = 0; i < t.columns.size(); ++i) {
                const bool isNull = sqlite3_column_type(st, i) == SQLITE_NULL;
                if (!isNull)
                    serverText(st, i, t.columns[i].kind, &value, &why);
                if (!sameValue(t.columns[i].kind, row->value(i), isNull, value)) {
                    mismatch = QStringLiteral("%1, ID %2, %3: във файла %4, на сървъра „%5“")
                                   .arg(t.name)
                                   .arg(id)
                                   .arg(t.columns[i].name, shown(st, i), QString::fromUtf8(row->value(i).text));
                    return;
                }
            }
            ++n;
        });
        // Once the file is exhausted, any server row still left means the server holds extra rows.
        if (mismatch.isEmpty() && nextServerRow())
            mismatch = QStringLiteral("%1: на сървъра има повече редове, отколкото във файла").arg(t.name);
        // The first difference ends the whole comparison; the failing table's count is not added.
        if (!mismatch.isEmpty())
            return mismatch;
        *rows += n;
        progress(QStringLiteral("  %1: %2 реда съвпадат").arg(t.name).arg(n));
    }
    return QString();
}

} // namespace kelm
