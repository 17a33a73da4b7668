#include "platform/pgarchive.h"

#include "platform/connection.h"
#include "platform/dbconfig.h"
#include "platform/dberror.h"
#include "platform/lockwait.h"
#include "platform/pgcopy.h"
#include "platform/pglink.h"
#include "platform/pgschema.h"
#include "platform/pgschemacheck.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdlib>
#include <limits>

namespace kelm {

namespace {

constexpr int kReadChunk = 10000;
constexpr int kListedOffenders = 10;

QString sqliteName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The file being built, written through SQLite itself: one transaction, the
// statements finalized before it closes.
class BuiltFile {
public:
    explicit BuiltFile(const QString &path) : m_path(path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail();
    }
    ~BuiltFile()
    {
        sqlite3_finalize(m_st);
        sqlite3_close_v2(m_db);
    }
    BuiltFile(const BuiltFile &) = delete;
    BuiltFile &operator=(const BuiltFile &) = delete;

    void exec(const QString &sql)
    {
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }
    void prepare(const QString &sql)
    {
        sqlite3_finalize(m_st);
        m_st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_st, nullptr) != SQLITE_OK)
            fail();
    }
    sqlite3_stmt *statement() const { return m_st; }
    void step()
    {
        if (sqlite3_step(m_st) != SQLITE_DONE)
            fail();
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }
    // The built file copied, compacted, into target (new or empty), as the
    // program's own archives are written.
    void vacuumInto(const QString &target)
    {
        prepare(QStringLiteral("VACUUM INTO ?"));
        const QByteArray t = QFile::encodeName(target);
        sqlite3_bind_text(m_st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(m_st) != SQLITE_DONE)
            fail(target);
        sqlite3_finalize(m_st);
        m_st = nullptr;
    }

private:
    [[noreturn]] void fail(const QString &shown = QString()) const
    {
        const DbError e = sqliteError(m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN);
        throw DbError(e.number(),
                      QStringLiteral("„%1“: %2").arg(shown.isEmpty() ? m_path : shown, e.description()));
    }
    QString m_path;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_st = nullptr;
};

void bindServerValue(sqlite3_stmt *st, int at, ColumnKind kind, const PgValue &v)
{
    if (v.isNull) {
        sqlite3_bind_null(st, at);
        return;
    }
    switch (kind) {
    case ColumnKind::Key:
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
        sqlite3_bind_int64(st, at, std::strtoll(v.text.constData(), nullptr, 10));
        return;
    case ColumnKind::Double:
        // The server writes every double so that it reads back the same (extra_float_digits).
        sqlite3_bind_double(st, at, std::strtod(v.text.constData(), nullptr));
        return;
    case ColumnKind::Date: // yyyy-MM-dd under DateStyle ISO, as the file keeps dates
    case ColumnKind::Time: // HH:mm:ss
    case ColumnKind::Text:
        sqlite3_bind_text(st, at, v.text.constData(), int(v.text.size()), SQLITE_TRANSIENT);
        return;
    }
}

// The last number the server gave for a table's ID (0 when none).
qint64 serverGiven(PgLink &pg, const QString &table)
{
    const PgValue seq = pg.scalar(QStringLiteral("SELECT pg_get_serial_sequence($1, 'ID')"), {pgQuoted(table)});
    if (seq.isNull)
        return 0;
    // The sequence's name as the server quotes it.
    const PgRow row = pg.query(QStringLiteral("SELECT last_value, is_called FROM %1").arg(QString::fromUtf8(seq.text)))
                          .value(0);
    const qint64 last = row.value(0).text.toLongLong();
    return row.value(1).text == "t" ? last : last - 1;
}

void requireCurrentSchema(PgLink &pg, const DbConfig &config, const ShippedSchema &schema)
{
    const ServerSchemaCheck check = checkServerSchema(pg, config, schema);
    if (check.state != ServerSchemaState::Current)
        throw DbError(ErrSql, check.problem);
}

// The wait for the writers' lock is the data layer's, as on Kelm.mdb.
QString lockTimeoutStatement(bool local)
{
    return QStringLiteral("SET %1lock_timeout = %2")
        .arg(local ? QStringLiteral("LOCAL ") : QString())
        .arg(qMax(1, lockWaitLimit()));
}

void sessionSettings(PgLink &pg)
{
    pg.exec(QStringLiteral("SET DateStyle = 'ISO'"));
    pg.exec(QStringLiteral("SET extra_float_digits = 3"));
    pg.exec(lockTimeoutStatement(false));
}

// Ends what the link has open; outside a transaction the server only warns, and
// a connection that is gone has rolled back on the server already.
void rollbackQuietly(PgLink &pg) noexcept
{
    try {
        pg.exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}

void takeWriteLock(PgLink &pg)
{
    pg.exec(QStringLiteral("SELECT pg_advisory_xact_lock($1)"), {qint64(kServerWriteLockKey)});
}

} // namespace

DbError serverError(const PgError &e)
{
    if (e.sqlState() == "55P03")
        return sqliteError(SQLITE_BUSY);
    return DbError(e.number(), e.message());
}

void beginServerWrite(PgLink &pg)
{
    try {
        pg.exec(QStringLiteral("BEGIN"));
        pg.exec(lockTimeoutStatement(true));
        takeWriteLock(pg);
    } catch (const PgError &e) {
        rollbackQuietly(pg);
        throw serverError(e);
    }
}

void exportServerData(PgLink &pg, const DbConfig &config, const QString &target)
{
    const ShippedSchema &schema = shippedSchema();
    try {
        sessionSettings(pg);
        // One snapshot for every table: a save of another copy is in the archive
        // whole or not at all.
        pg.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        requireCurrentSchema(pg, config, schema);

        // Built from the shipped schema in a folder of its own, which only this
        // user may read: it holds every password of the Users table.
        QTemporaryDir dir;
        if (!dir.isValid())
            throw DbError(ErrFileNotFound, dir.errorString());
        const QString built = dir.filePath(QStringLiteral("archive.db"));
        createDatabaseFromSchema(built);
        BuiltFile file(built);
        // A scratch file: a crash loses it and nothing else, so no journal and no
        // syncs; a cache that holds the indexes being filled.
        file.exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536"));
        file.exec(QStringLiteral("BEGIN"));
        // The rows a new database ships with give way to the server's.
        for (const SchemaTable &t : schema.tables)
            file.exec(QStringLiteral("DELETE FROM %1").arg(sqliteName(t.name)));
        QHash<QString, qint64> sequence;
        for (const SchemaTable &t : schema.tables) {
            QStringList names, marks;
            for (const SchemaColumn &c : t.columns) {
                names << sqliteName(c.name);
                marks << QStringLiteral("?");
            }
            file.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(sqliteName(t.name), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
            qint64 lastId = std::numeric_limits<qint64>::min();
            qint64 highest = 0;
            for (;;) {
                const QList<PgRow> chunk =
                    pg.query(QStringLiteral("SELECT %1 FROM %2 WHERE \"ID\" > $1 ORDER BY \"ID\" LIMIT %3")
                                 .arg(serverColumnList(t), pgQuoted(t.name))
                                 .arg(kReadChunk),
                             {lastId});
                for (const PgRow &row : chunk) {
                    for (int i = 0; i < t.columns.size(); ++i)
                        bindServerValue(file.statement(), i + 1, t.columns[i].kind, row.value(i));
                    file.step();
                }
                if (!chunk.isEmpty())
                    highest = lastId = chunk.last().value(0).text.toLongLong();
                if (chunk.size() < kReadChunk)
                    break;
            }
            // Past every number the server gave, also to rows deleted since: the
            // file restored on Kelm.mdb never gives one of them again.
            sequence.insert(t.name, qMax(highest, serverGiven(pg, t.name)));
        }
        file.exec(QStringLiteral("DELETE FROM sqlite_sequence"));
        file.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"));
        for (const SchemaTable &t : schema.tables) {
            const qint64 seq = sequence.value(t.name);
            if (seq <= 0)
                continue;
            const QByteArray name = t.name.toUtf8();
            sqlite3_bind_text(file.statement(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(file.statement(), 2, seq);
            file.step();
        }
        file.exec(QStringLiteral("COMMIT"));
        pg.exec(QStringLiteral("COMMIT"));
        file.vacuumInto(target);
    } catch (const PgError &e) {
        rollbackQuietly(pg);
        throw serverError(e);
    } catch (...) {
        rollbackQuietly(pg);
        throw;
    }
}

void replaceServerData(PgLink &pg, const DbConfig &config, const QString &path, const QString &shownPath,
                       const std::function<void(const QString &)> &progress)
{
    const ShippedSchema &schema = shippedSchema();
    const auto told = [&progress](const QString &line) {
        if (progress)
            progress(line);
    };
    bool open = false;
    try {
        SqliteSource file(path);
        file.beginRead();
        checkFileSchema(file, schema);
        // Every value the server's columns cannot take is found before anything
        // is removed: the archive is refused whole, never half restored.
        QHash<QString, qint64> counts;
        const QList<ValueOffender> offenders = fileValueOffenders(file, schema, &counts, [](const QString &) {});
        if (!offenders.isEmpty()) {
            QStringList lines;
            for (int i = 0; i < offenders.size() && i < kListedOffenders; ++i)
                lines << offenders.at(i).text();
            if (offenders.size() > kListedOffenders)
                lines << QStringLiteral("...");
            throw DbError(ErrSql, QStringLiteral("„%1“ съдържа %2 стойности, които базата на сървъра не "
                                                 "приема:\r%3\rДанните не са променени.")
                                      .arg(shownPath)
                                      .arg(offenders.size())
                                      .arg(lines.join(QLatin1Char('\r'))));
        }
        QHash<QString, qint64> floors = fileGivenIds(file);

        sessionSettings(pg);
        pg.exec(QStringLiteral("BEGIN"));
        open = true;
        takeWriteLock(pg);
        // Checked under the lock: no other copy brings the tables up meanwhile.
        requireCurrentSchema(pg, config, schema);
        for (const SchemaTable &t : schema.tables) {
            // A number the server gave before is not given again either: it may
            // stand on a printed paper.
            const QString key = t.name.toLower();
            floors.insert(key, qMax(floors.value(key), serverGiven(pg, t.name)));
            pg.exec(QStringLiteral("DELETE FROM %1").arg(pgQuoted(t.name)));
        }
        copyFileRows(file, pg, schema, counts, floors, told);
        pg.exec(QStringLiteral("UPDATE %1 SET \"Generation\" = $1").arg(pgQuoted(QLatin1String(kGenerationTable))),
                {schema.generation});
        pg.exec(QStringLiteral("COMMIT"));
        open = false;
    } catch (const FileRefused &r) {
        throw DbError(ErrSql, QString(r.why).replace(QDir::toNativeSeparators(path), shownPath));
    } catch (const PgError &e) {
        if (open)
            rollbackQuietly(pg);
        throw serverError(e);
    } catch (...) {
        if (open)
            rollbackQuietly(pg);
        throw;
    }
}

} // namespace kelm
