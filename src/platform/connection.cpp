#include "platform/connection.h"

#include "platform/dbconfig.h"
#include "platform/lockwait.h"
#include "platform/pgbackend.h"
#include "platform/schemaupgrade.h"
#include "platform/sqldialect.h"
#include "platform/sqlfunctions.h"
#include "platform/sqlitebackend.h"
#include "platform/storedvalues.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

#include <sqlite3.h>

namespace kelm {

const char *schemaSqlText(); // generated from data/schema.sql

QString dataSourceOf(const QString &connStr)
{
    static const QRegularExpression re(QStringLiteral("Data Source=([^;]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(connStr);
    return m.hasMatch() ? m.captured(1) : QString();
}

Connection::Connection() : m_backend(std::make_unique<SqliteConnection>()) {}

Connection::~Connection()
{
    close();
}

StatementScope::StatementScope()
{
    if (lockWaitPainting())
        throw sqliteError(SQLITE_BUSY);
}

StatementScope::~StatementScope()
{
    lockWaitOver();
}

void installBusyWait(sqlite3 *handle)
{
    if (handle)
        sqlite3_busy_handler(handle, lockWaitHandler, nullptr);
}

namespace {

// An open handle of SQLite's own, closed when it goes out of scope.
struct RawDb {
    sqlite3 *h = nullptr;
    ~RawDb() { sqlite3_close_v2(h); }
    QString error() const { return sqliteError(h ? sqlite3_extended_errcode(h) : SQLITE_CANTOPEN).description(); }
};

// Opens a file that must already exist, for reading and writing when it may be
// written: a transaction that a crash interrupted left a journal beside the file,
// and only a connection that may write can roll it back before reading. A file
// that may not be written (an archive on a read-only medium) is opened to read.
int openExisting(const QString &path, RawDb &db)
{
    const QByteArray name = QFile::encodeName(path);
    int rc = sqlite3_open_v2(name.constData(), &db.h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_CANTOPEN || rc == SQLITE_READONLY || rc == SQLITE_PERM) {
        sqlite3_close_v2(db.h);
        db.h = nullptr;
        rc = sqlite3_open_v2(name.constData(), &db.h, SQLITE_OPEN_READONLY, nullptr);
    }
    if (rc == SQLITE_OK)
        installBusyWait(db.h);
    return rc;
}

// The first n bytes of a file (fewer when it is shorter) and its length, read
// through SQLite's own handle of it. Closing any descriptor of a file lets go of
// every lock this process holds on it; SQLite keeps its own descriptors open while
// a connection of ours holds a transaction's lock on the file, so the main
// database is never opened and closed past it, or another copy of the program
// could write beside a save in progress.
bool readHead(const QString &path, int n, QByteArray *head, qint64 *length)
{
    RawDb db;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db.h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    sqlite3_file *f = nullptr;
    if (sqlite3_file_control(db.h, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods)
        return false;
    sqlite3_int64 size = 0;
    if (f->pMethods->xFileSize(f, &size) != SQLITE_OK)
        return false;
    head->resize(n);
    // A short read fills the rest with zeros; only what the file holds is kept.
    const int rc = f->pMethods->xRead(f, head->data(), n, 0);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return false;
    head->truncate(int(qMin<sqlite3_int64>(n, size)));
    *length = size;
    return true;
}

const QByteArray &sqliteMagic()
{
    static const QByteArray magic("SQLite format 3\0", 16);
    return magic;
}

// A CREATE statement as the schemas are compared: comments dropped, white space
// and letter case made one, outside quoted texts, whose letters count.
QString normalizedSql(const QString &sql)
{
    auto punctuation = [](QChar c) { return c == u'(' || c == u')' || c == u',' || c == u';'; };
    QString out;
    out.reserve(sql.size());
    bool space = false;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c == u'-' && next == u'-') {
            while (i < n && sql.at(i) != u'\n')
                ++i;
            space = true;
            continue;
        }
        if (c == u'/' && next == u'*') {
            const int close = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            i = close < 0 ? n : close + 1;
            space = true;
            continue;
        }
        if (c.isSpace()) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty() && !punctuation(out.back()) && !punctuation(c))
            out += u' ';
        space = false;
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar end = c == u'[' ? QChar(u']') : c;
            int j = i + 1;
            for (; j < n; ++j) {
                if (sql.at(j) != end)
                    continue;
                if (end != u']' && j + 1 < n && sql.at(j + 1) == end) {
                    ++j; // a doubled quote stands for itself
                    continue;
                }
                break;
            }
            const QString quoted = sql.mid(i, j - i + 1);
            out += c == u'\'' ? quoted : quoted.toLower();
            i = j;
            continue;
        }
        out += c.toLower();
    }
    return out;
}

// The schema of a database: every table, index, view and trigger, by type and
// lower-case name, with its normalized CREATE statement. The indexes SQLite makes
// for a table's own constraints have no statement (they follow from the table's)
// and are left out, as are the tables of ANALYZE's statistics.
QHash<QString, QString> schemaOf(sqlite3 *h, bool *ok)
{
    QHash<QString, QString> schema;
    sqlite3_stmt *st = nullptr;
    *ok = sqlite3_prepare_v2(h, "SELECT type, name, sql FROM sqlite_master", -1, &st, nullptr) == SQLITE_OK;
    if (!*ok)
        return schema;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).toLower();
        const bool noSql = sqlite3_column_type(st, 2) == SQLITE_NULL;
        if ((type == QLatin1String("index") && noSql)
            || (type == QLatin1String("table") && name.startsWith(QLatin1String("sqlite_stat"))))
            continue;
        schema.insert(type + QLatin1Char(' ') + name,
                      noSql ? QString()
                            : normalizedSql(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)))));
    }
    sqlite3_finalize(st);
    *ok = rc == SQLITE_DONE;
    return schema;
}

// The schema of a database made from data/schema.sql, read once from memory.
const QHash<QString, QString> &shippedSchema()
{
    static const QHash<QString, QString> schema = [] {
        RawDb mem;
        QHash<QString, QString> s;
        if (sqlite3_open(":memory:", &mem.h) != SQLITE_OK)
            return s;
        if (sqlite3_exec(mem.h, schemaSqlText(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return s;
        bool ok = false;
        s = schemaOf(mem.h, &ok);
        return ok ? s : QHash<QString, QString>();
    }();
    return schema;
}

// The schema a database of the given generation holds: the shipped one, with
// the tables that generation held otherwise as it held them.
QHash<QString, QString> schemaOfGeneration(int generation)
{
    QHash<QString, QString> schema = shippedSchema();
    if (schema.isEmpty())
        return schema;
    const QHash<QString, QString> earlier = tablesOfGeneration(generation);
    for (auto t = earlier.cbegin(); t != earlier.cend(); ++t)
        schema.insert(QStringLiteral("table ") + t.key(), normalizedSql(t.value()));
    return schema;
}

// The generation a database records (PRAGMA user_version), or -1 unread.
int generationOf(sqlite3 *h)
{
    sqlite3_stmt *st = nullptr;
    int generation = -1;
    if (sqlite3_prepare_v2(h, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        generation = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return generation;
}

// Whether a database's schema is the one of the generation it records, one this
// program knows. Every table is that generation's, statement for statement, so
// no column, type, default or constraint differs; an index must be one of the
// shipped ones (a database made before some of them were shipped lacks them,
// which costs speed only); a trigger or a view, which would run or show
// something of its own, is never one. why says why not.
bool isSchemaOfGeneration(sqlite3 *h, int generation, QString *why)
{
    const QString foreign = QStringLiteral("Файлът не е база данни на програмата.");
    if (generation > kSchemaGeneration) {
        *why = newerGenerationText(generation);
        return false;
    }
    *why = foreign;
    if (generation < 0)
        return false;
    bool ok = false;
    const QHash<QString, QString> have = schemaOf(h, &ok);
    const QHash<QString, QString> expected = schemaOfGeneration(generation);
    if (!ok || expected.isEmpty())
        return false;
    for (auto e = have.cbegin(); e != have.cend(); ++e) {
        const auto s = expected.constFind(e.key());
        if (s == expected.cend() || s.value() != e.value())
            return false;
    }
    for (auto s = expected.cbegin(); s != expected.cend(); ++s) {
        if (s.key().startsWith(QLatin1String("table ")) && !have.contains(s.key()))
            return false;
    }
    why->clear();
    return true;
}

} // namespace

// isKelmDatabase; locked tells a file that another copy kept locked past the wait.
static bool checkKelmDatabase(const QString &path, QString *why, bool *locked)
{
    *locked = false;
    auto fail = [&](const QString &w) {
        if (why)
            *why = w;
        return false;
    };
    const QString foreign = QStringLiteral("Файлът не е база данни на програмата.");
    QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        return fail(QStringLiteral("Файлът не съществува."));
    QByteArray head;
    qint64 length = 0;
    if (!readHead(path, 16, &head, &length))
        return fail(QStringLiteral("Файлът не може да бъде отворен."));
    if (head != sqliteMagic())
        return fail(foreign);
    RawDb db;
    if (openExisting(path, db) != SQLITE_OK)
        return fail(QStringLiteral("Файлът не може да бъде отворен: %1").arg(db.error()));
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db.h,
                                "SELECT count(*) FROM sqlite_master WHERE type='table' AND lower(name) IN "
                                "('tabl','users','kelmcfg','shof','config','tarifi')",
                                -1, &st, nullptr);
    int found = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            found = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    // Only a file SQLite does not read as a database, or one without the program's
    // tables, is foreign; a file that is busy or cannot be read now is not.
    const int primary = sqlite3_errcode(db.h) & 0xff;
    *locked = rc != SQLITE_ROW && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
    if (rc != SQLITE_ROW && primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT)
        return fail(QStringLiteral("Файлът не може да бъде прочетен: %1").arg(db.error()));
    if (rc != SQLITE_ROW || found != 6)
        return fail(foreign);
    return true;
}

bool isKelmDatabase(const QString &path, QString *why)
{
    bool locked = false;
    return checkKelmDatabase(path, why, &locked);
}

QString sqliteLengthProblem(const QString &path)
{
    QByteArray h;
    qint64 length = 0;
    if (!readHead(path, 100, &h, &length))
        return QStringLiteral("Файлът не може да бъде отворен.");
    if (h.size() < 100)
        return QStringLiteral("Файлът е по-къс от заглавието на база данни.");
    auto be = [&h](int at, int bytes) {
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | uchar(h.at(at + i));
        return v;
    };
    // Bytes 16-17: the page size (1 stands for 65536). Bytes 28-31: the pages of
    // the file, which a writer keeps true whenever the counter at 24 equals the
    // one at 92.
    qint64 pageSize = be(16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("Заглавието на файла е повредено.");
    const quint32 pages = be(28, 4);
    const bool pagesKnown = pages != 0 && be(24, 4) == be(92, 4);
    const qint64 expected = pagesKnown ? qint64(pages) * pageSize : length - length % pageSize;
    if (length != expected)
        return QStringLiteral("Файлът е %1 байта, а заглавието му казва %2.").arg(length).arg(expected);
    return QString();
}

bool isWholeKelmDatabase(const QString &path, QString *why, bool *damaged)
{
    if (damaged)
        *damaged = false;
    auto fail = [&](const QString &w) {
        if (why)
            *why = w;
        return false;
    };
    auto broken = [&](const QString &w) {
        if (damaged)
            *damaged = true;
        return fail(w);
    };
    if (!isKelmDatabase(path, why)) {
        // A copy cut short by a page or more cannot even show its tables; an
        // SQLite file whose length is not its header's is still told as cut short.
        QByteArray head;
        qint64 length = 0;
        if (readHead(path, 16, &head, &length) && head == sqliteMagic()) {
            if (const QString w = sqliteLengthProblem(path); !w.isEmpty())
                return broken(w);
        }
        return false;
    }
    // SQLite reads what a file cut short lacks of its last page as zeros, and the
    // integrity check can pass over rows that lost their last bytes: the length
    // the header gives is what tells a whole copy.
    if (const QString w = sqliteLengthProblem(path); !w.isEmpty())
        return broken(w);
    const QString foreign = QStringLiteral("Файлът не е база данни на програмата.");
    RawDb db;
    if (openExisting(path, db) != SQLITE_OK)
        return fail(QStringLiteral("Файлът не може да бъде отворен: %1").arg(db.error()));
    // Every page, index and row is read: a file cut short or damaged anywhere fails.
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db.h, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        return fail(foreign);
    QStringList problems;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE || problems != QStringList{QStringLiteral("ok")})
        return broken(QStringLiteral("Файлът е повреден."));
    QString schemaWhy;
    if (!isSchemaOfGeneration(db.h, generationOf(db.h), &schemaWhy))
        return fail(schemaWhy);
    return true;
}

namespace {

// Whether a main database's name is the one of the program folder whose
// kelm.conf names a server: the program's data is then the server's. Any other
// file opened as a main database (a restore's copy, a year copy, an archive) is
// a file, whichever engine the office uses.
bool isFoldersOwnDatabase(const QString &path)
{
    const DbConfig &config = mainDatabaseConfig();
    if (config.filePath.isEmpty())
        return false;
    const QString place = QFileInfo(config.filePath).absolutePath() + QStringLiteral("/Kelm.mdb");
    return QFileInfo(path).absoluteFilePath() == QFileInfo(place).absoluteFilePath();
}

bool isServersPlace(const QString &path)
{
    return mainDatabaseConfig().isServer() && isFoldersOwnDatabase(path);
}

} // namespace

void Connection::open(const QString &connStr)
{
    const StatementScope scope;
    close();
    m_path = dataSourceOf(connStr);
    const bool mainDb = connStr.contains(QLatin1String("Database Password="), Qt::CaseInsensitive);
    if (m_path.isEmpty())
        throw DbError(ErrFileNotFound, QStringLiteral("Няма посочен файл с данни."));
    m_main = mainDb;
    // A kelm.conf that cannot be used never lets a program of the folder work
    // on Kelm.mdb instead of the server it may have meant.
    if (mainDb && !mainDatabaseConfig().problem.isEmpty() && isFoldersOwnDatabase(m_path))
        throw DbError(ErrNotDatabase, mainDatabaseConfig().problem);
    if (mainDb && isServersPlace(m_path)) {
        m_backend = std::make_unique<PgConnection>(mainDatabaseConfig(), serverPassword());
        m_backend->open(m_path);
        return;
    }
    if (!dynamic_cast<SqliteConnection *>(m_backend.get()))
        m_backend = std::make_unique<SqliteConnection>();
    if (mainDb) {
        QString why;
        bool locked = false;
        if (!QFileInfo::exists(m_path))
            throw DbError(ErrFileNotFound,
                          QStringLiteral("Не намирам файла с данни „%1“.").arg(m_path));
        if (!checkKelmDatabase(m_path, &why, &locked)) {
            if (locked)
                throw sqliteError(SQLITE_BUSY);
            throw DbError(ErrNotDatabase, QStringLiteral("„%1“: %2").arg(m_path, why));
        }
    }
    m_backend->open(m_path);
}

void Connection::close()
{
    if (m_inTrans)
        rollbackTrans();
    m_backend->close();
    m_types.clear();
}

bool Connection::isOpen() const
{
    return m_backend->isOpen();
}

QSqlDatabase &Connection::db()
{
    return m_backend->qtDatabase();
}

namespace {
std::function<void(Connection &)> &writeCheck()
{
    static std::function<void(Connection &)> check;
    return check;
}
} // namespace

void setWriteCheck(std::function<void(Connection &)> check)
{
    writeCheck() = std::move(check);
}

void Connection::beginTrans()
{
    const StatementScope scope;
    if (!isOpen())
        throw DbError(ErrSql, QStringLiteral("Няма отворена връзка с базата данни."));
    if (m_inTrans)
        throw DbError(ErrSql, QStringLiteral("Вече има започната транзакция."));
    // The write lock is taken at once, so two copies of the program wait for
    // each other instead of failing half-way through a save.
    m_backend->begin();
    m_inTrans = true;
    m_restores.clear();
    if (m_main && writeCheck()) {
        try {
            writeCheck()(*this);
        } catch (...) {
            rollbackTrans();
            throw;
        }
    }
}

void Connection::commitTrans()
{
    if (!m_inTrans)
        return;
    const StatementScope scope;
    std::optional<DbError> failed;
    try {
        m_backend->commit();
    } catch (const DbError &e) {
        failed = e;
    }
    if (failed) {
        // A transaction whose commit failed may still be open; the save is
        // over all the same, and nothing of it stays.
        rollbackTrans();
        throw *failed;
    }
    m_inTrans = false;
    m_restores.clear();
}

void Connection::rollbackTrans()
{
    if (!m_inTrans)
        return;
    m_backend->rollback();
    m_inTrans = false;
    // The copies of rows back as they were, the last change first; a restore
    // may register nothing more, since no transaction is open now.
    std::vector<std::function<void()>> restores;
    restores.swap(m_restores);
    for (auto it = restores.rbegin(); it != restores.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
        }
    }
}

void Connection::onRollback(std::function<void()> restore)
{
    if (m_inTrans && restore)
        m_restores.push_back(std::move(restore));
}

namespace {

// Prepares, binds (the values in their stored form) and runs one statement on
// the connection's engine; a failure throws DbError.
std::unique_ptr<BackendQuery> runOn(BackendConnection &backend, const QString &sql, const QVariantList &params,
                                    bool forwardOnly)
{
    if (!backend.isOpen())
        throw DbError(ErrSql, QStringLiteral("Няма отворена връзка с базата данни."));
    QVariantList stored;
    stored.reserve(params.size());
    for (const QVariant &p : params)
        stored << toStorage(p);
    return backend.run(sql, stored, forwardOnly);
}

} // namespace

int Connection::execute(const QString &sql, const QVariantList &params)
{
    const StatementScope scope;
    return runOn(*m_backend, sql, params, false)->changes();
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    const StatementScope scope;
    const auto q = runOn(*m_backend, sql, params, true);
    return q->next() ? q->value(0) : QVariant();
}

void Connection::forEachRow(const QString &sql, const QVariantList &params,
                            const std::function<void(const QStringList &)> &onFields,
                            const std::function<void(const QVector<QVariant> &)> &onRow)
{
    const StatementScope scope;
    const auto q = runOn(*m_backend, sql, params, true);
    // Values are typed by the declared column types of the table read.
    static const QRegularExpression fromRe(QStringLiteral("\\bFROM\\s+\\[?([A-Za-z_][A-Za-z0-9_]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = fromRe.match(sql);
    const QHash<QString, QString> types = m.hasMatch() ? columnTypes(m.captured(1)) : QHash<QString, QString>();
    const QStringList fields = q->fieldNames();
    QStringList decl;
    for (const QString &f : fields)
        decl << types.value(f.toLower());
    if (onFields)
        onFields(fields);
    QVector<QVariant> values(fields.size());
    while (q->next()) {
        for (int i = 0; i < values.size(); ++i)
            values[i] = fromStorage(q->value(i), decl.at(i));
        onRow(values);
    }
}

std::unique_ptr<BackendStatement> Connection::prepare(const QString &sql)
{
    if (!isOpen())
        throw DbError(ErrSql, QStringLiteral("Няма отворена връзка с базата данни."));
    return m_backend->prepare(sql);
}

QString Connection::signatureSql(const QStringList &columns) const
{
    return m_backend->signatureSql(columns);
}

qint64 Connection::lastInsertId()
{
    const StatementScope scope;
    if (!isOpen())
        throw DbError(ErrSql, QStringLiteral("Няма отворена връзка с базата данни."));
    return m_backend->lastInsertId();
}

const QHash<QString, QString> &Connection::columnTypes(const QString &table)
{
    const QString key = table.toLower();
    auto it = m_types.find(key);
    if (it != m_types.end())
        return it.value();
    // A lock past the wait is thrown, never kept as a table without columns.
    return m_types.insert(key, m_backend->columnTypes(table)).value();
}

bool Connection::hasPlainIndexOn(const QString &table, const QString &column)
{
    const StatementScope scope;
    return isOpen() && m_backend->hasPlainIndexOn(table, column);
}

bool Connection::hasTable(const QString &table)
{
    return !columnTypes(table).isEmpty();
}

int storedGeneration(const QString &path)
{
    QByteArray h;
    qint64 length = 0;
    if (!readHead(path, 100, &h, &length) || h.size() < 100 || !h.startsWith(sqliteMagic()))
        return -1;
    // Bytes 60-63: the user version, big-endian.
    quint32 v = 0;
    for (int i = 60; i < 64; ++i)
        v = (v << 8) | uchar(h.at(i));
    return int(qint32(v));
}

bool hasSchemaOfGeneration(Connection &conn, int generation, QString *why)
{
    const StatementScope scope;
    QString w;
    sqlite3 *h = sqliteHandle(conn.db());
    const bool ok = h && isSchemaOfGeneration(h, generation, &w);
    if (why)
        *why = h ? w : QStringLiteral("Файлът не е база данни на програмата.");
    return ok;
}

QString schemaSql()
{
    return QString::fromUtf8(schemaSqlText());
}

void createDatabaseFromSchema(const QString &path)
{
    if (QFileInfo::exists(path))
        throw DbError(ErrSql, QStringLiteral("„%1“ вече съществува.").arg(path));
    Connection c;
    c.open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=%1;").arg(path));
    c.beginTrans();
    // Statements end with ";" at a line's end; comments are dropped first.
    QString text;
    for (const QString &line : schemaSql().split(QLatin1Char('\n'))) {
        const int dash = line.indexOf(QLatin1String("--"));
        text += (dash >= 0 ? line.left(dash) : line) + QLatin1Char('\n');
    }
    for (const QString &stmt : text.split(QLatin1Char(';'))) {
        if (!stmt.trimmed().isEmpty())
            c.execute(stmt.trimmed());
    }
    c.commitTrans();
    c.close();
}

void forEachStatementRow(Connection &conn, const QString &sql, const QVariantList &params,
                         const std::function<void(const QStringList &, const QStringList &)> &onFields,
                         const std::function<void(const BackendStatement &)> &onRow)
{
    const StatementScope scope;
    const std::unique_ptr<BackendStatement> st = conn.prepare(sql);
    if (!st->ok() || !st->bind(params))
        throw st->error();
    QStringList names, types;
    const int n = st->columnCount();
    for (int i = 0; i < n; ++i) {
        names << st->columnName(i);
        types << st->declaredType(i);
    }
    if (onFields)
        onFields(names, types);
    for (;;) {
        switch (st->step()) {
        case BackendStatement::Row:
            onRow(*st);
            break;
        case BackendStatement::Done:
            return;
        case BackendStatement::Failed:
            throw st->error();
        }
    }
}

void inTransaction(Connection &conn, const std::function<void()> &body)
{
    if (conn.inTransaction()) {
        body();
        return;
    }
    conn.beginTrans();
    try {
        body();
        conn.commitTrans();
    } catch (...) {
        conn.rollbackTrans();
        throw;
    }
}

QStringList distinctValues(Connection &conn, const QString &table, const QString &column)
{
    const QString t = QString(table).remove(QLatin1Char('"'));
    const QString c = QString(column).remove(QLatin1Char('"'));
    QString sql;
    if (conn.hasPlainIndexOn(t, c)) {
        sql = distinctValuesByIndexSql(t, c);
    } else {
        // A database made before the index existed: one scan of the table.
        sql = distinctValuesSql(t, c);
    }
    QStringList values;
    conn.forEachRow(sql, {}, nullptr, [&values](const QVector<QVariant> &row) { values << row.at(0).toString(); });
    return values;
}

} // namespace kelm
