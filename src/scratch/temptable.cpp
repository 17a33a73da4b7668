#include "scratch/temptable.h"

#include "common/globals.h"
#include "dialogs/mousepointer.h"
#include "platform/database.h"
#include "platform/files.h"
#include "scratch/privatefile.h"
#include "scratch/scratchcopy.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelm {

namespace {

// Type words of the scratch tables; the data layer converts values by them.
constexpr const char *Integer = "INTEGER";
constexpr const char *Double = "DOUBLE";
constexpr const char *Date = "DATE";
constexpr const char *Text = "TEXT";

using Fields = std::vector<std::pair<const char *, const char *>>;

// Fields in the order the reports and fillers expect them. The text widths of
// the old layouts are not enforced: the fillers write formatted texts that fit.
const std::vector<std::pair<QString, Fields>> &layouts()
{
    static const std::vector<std::pair<QString, Fields>> all = {
        {QStringLiteral("TempNal"),
         {{"Red", Integer}, {"Name", Text}, {"Cena", Double}, {"Kol", Double}, {"Suma", Double}}},
        {QStringLiteral("TempRowdList"),
         {{"Red", Text}, {"NomData", Text}, {"KolaID", Text}, {"Marsh", Text}, {"KM", Text},
          {"Ton", Text}, {"RazhN", Text}, {"Proc", Text}}},
        {QStringLiteral("TempSKladPR"),
         {{"Red", Integer}, {"DocVid", Text}, {"NomData", Text}, {"Name", Text}, {"Broi", Text},
          {"Edin", Text}, {"Suma", Text}}},
        {QStringLiteral("TempSKlad"),
         {{"Red", Integer}, {"Name", Text}, {"Cena", Text}, {"Prihod", Text}, {"SumaP", Text},
          {"Razhod", Text}, {"SumaR", Text}, {"Ostatak", Text}, {"SumaO", Text}}},
        {QStringLiteral("TempBalans"),
         {{"Red", Integer}, {"Kola", Text}, {"Prihod", Text}, {"Razhod", Text}, {"Ostatak", Text}}},
        {QStringLiteral("TempKlients"),
         {{"Data", Date}, {"Marsh", Text}, {"VidTovar", Text}, {"Kola", Text}, {"KM", Integer},
          {"Ton", Double}, {"Tarifa", Double}, {"Suma", Double}}},
        {QStringLiteral("TempKlientsNew"),
         {{"Data", Date}, {"Marsh", Text}, {"VidTovar", Text}, {"Kola", Text}, {"KM", Text},
          {"Ton", Text}, {"Tarifa", Text}, {"Suma", Text}}},
        {QStringLiteral("TempZaplata"),
         {{"Red", Integer}, {"Data", Date}, {"KolaID", Text}, {"Ton", Double}, {"KM", Integer},
          {"Suma", Double}, {"Marsh", Text}, {"VidTovar", Text}, {"Zaplata", Double},
          {"Nadnik", Double}}},
        {QStringLiteral("TempPlaten"),
         {{"Red", Integer}, {"Data", Date}, {"Marsh", Text}, {"VidTovar", Text}, {"KolaID", Text},
          {"KM", Text}, {"Ton", Text}, {"Tarifa", Text}, {"Suma", Text}}},
        {QStringLiteral("TempZaplati"),
         {{"Data", Date}, {"Kola", Text}, {"Name", Text}, {"Ton", Double}, {"KM", Integer},
          {"Suma", Double}, {"Marsh", Text}, {"Klient", Text}, {"VidTovar", Text},
          {"Zaplata", Double}}},
    };
    return all;
}

const Fields *fieldsOf(const QString &table)
{
    for (const auto &l : layouts())
        if (l.first == table)
            return &l.second;
    return nullptr;
}

QString createSql(const QString &table, const Fields &fields)
{
    QStringList cols;
    for (const auto &f : fields)
        cols << QStringLiteral("\"%1\" %2").arg(QLatin1String(f.first), QLatin1String(f.second));
    return QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(table, cols.join(QStringLiteral(", ")));
}


void removeFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    QFile f(path);
    if (!f.remove())
        throw DbError(ErrSql, QStringLiteral("Не мога да изтрия временния файл „%1“ (%2). "
                                             "Затворете прозорците, които го използват, и опитайте отново.")
                                  .arg(path, f.errorString()));
}

// "…/Temp-123.mdb" locks through "…/Temp-123.lock".
QString lockPathOf(const QString &dbPath)
{
    QString p = dbPath;
    if (p.endsWith(QLatin1String(".mdb")))
        p.chop(4);
    return p + QLatin1String(".lock");
}

// Whether the open file is still the one the path names, by the name itself (a
// link put there since is not the file; a start of another copy may have
// removed the file between our open and our lock).
bool isNamedBy(int fd, const QByteArray &path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && sameFile(held, named);
}

// Opens the plain file of a name in the shared folder for reading, or gives -1:
// never through a link, never waiting on a pipe or a device, and never anything
// but a regular file of one name (a second hard link may be another's file).
int openPlainFile(const QByteArray &path)
{
    // What is no plain file now is not even opened; one put there since this
    // look is told by its descriptor.
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode)) {
        errno = EPERM;
        return -1;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// The lock this copy holds on its scratch database's lock file, let go (and the
// files removed) by releaseScratchDatabase or at the process's normal end.
class Claim {
public:
    ~Claim() { release(); }
    bool holds(const QByteArray &db) const { return m_fd >= 0 && m_owner == ::getpid() && m_db == db; }
    void take(int fd, const QByteArray &db, const QByteArray &lock)
    {
        m_fd = fd;
        m_copy = QFile::encodeName(scratchCopyPathOf(QFile::decodeName(db)));
        m_owner = ::getpid();
        m_db = db;
        m_lock = lock;
    }
    void release()
    {
        if (m_fd < 0)
            return;
        // A child made by fork() shares the lock with the copy that made it:
        // only that copy removes its files.
        if (m_owner == ::getpid()) {
            unlinkSqliteFiles(m_db);
            unlinkPlainSqliteFiles(m_copy);
            if (isNamedBy(m_fd, m_lock))
                ::unlink(m_lock.constData());
            ::close(m_fd);
        }
        m_fd = -1;
    }

private:
    int m_fd = -1;
    pid_t m_owner = 0;
    QByteArray m_db;
    QByteArray m_lock;
    QByteArray m_copy;
};

Claim &claim()
{
    static Claim c;
    return c;
}

// Takes this copy's lock file for gTempDbPath, once: flock(), not a POSIX lock,
// since SQLite's POSIX locks on a file are all let go when any descriptor of it
// in the process closes, and flock's is held by its own descriptor alone (kept
// from programs this copy starts).
void claimScratchDatabase()
{
    const QByteArray db = QFile::encodeName(gTempDbPath);
    Claim &c = claim();
    if (c.holds(db))
        return;
    c.release(); // of another program folder (the tests change it)
    const QString lockPath = lockPathOf(gTempDbPath);
    const QByteArray lock = QFile::encodeName(lockPath);
    // Another copy's start may be removing a lock file of this name that a copy
    // with the same process id left when it died: that takes a moment.
    for (int tries = 0; tries < 100; ++tries) {
        // Only a file this copy makes now is its lock: one already under the name
        // may be a link to another's file, or another's file, given a mode here.
        const int fd = ::open(lock.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && isNamedBy(fd, lock)) {
                // Every user of the folder may test it, whatever this user's umask.
                ::fchmod(fd, 0644);
                c.take(fd, db, lock);
                return;
            }
            ::close(fd);
            QThread::msleep(10);
            continue;
        }
        const int error = errno;
        struct stat st {};
        if (error != EEXIST || ::lstat(lock.constData(), &st) != 0) {
            if (error == EEXIST)
                continue; // removed meanwhile
            throw DbError(ErrSql, QStringLiteral("Не мога да създам временния файл „%1“.\r%2")
                                      .arg(QDir::toNativeSeparators(lockPath), fileErrorText(error)));
        }
        // A link, a pipe, a second name of a file or anything but a plain file
        // under this copy's name is not this copy's: it stays as it is, and the
        // copy makes no scratch.
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1)
            throw DbError(ErrSql, QStringLiteral("Името на временния файл „%1“ е заето от друг файл, който не е на "
                                                 "програмата; той не е променен.\rПомолете администратора да го "
                                                 "премахне.")
                                      .arg(QDir::toNativeSeparators(lockPath)));
        // A plain file nobody holds is what a dead copy with this process id
        // left: its name goes (the file itself is not opened but to lock it),
        // and the next round makes this copy's own.
        const int left = openPlainFile(lock);
        if (left >= 0) {
            if (::flock(left, LOCK_EX | LOCK_NB) == 0 && isNamedBy(left, lock))
                ::unlink(lock.constData());
            ::close(left);
        } else if (errno == EACCES && tries == 0) {
            // One this copy may not even read is another user's, left the same way.
            ::unlink(lock.constData());
        }
        QThread::msleep(tries == 0 ? 0 : 10);
    }
    throw DbError(ErrSql, QStringLiteral("Временният файл „%1“ е зает. Опитайте отново след малко.")
                              .arg(QDir::toNativeSeparators(lockPath)));
}

// An empty file (an empty SQLite database) that only its user may read or
// write; SQLite gives the journal the mode of the database file.
void makePrivateFile(const QString &path)
{
    ::close(createPrivateFile(path));
}

} // namespace

void releaseScratchDatabase()
{
    claim().release();
    // A file of this copy's name made without the lock is this copy's too.
    unlinkSqliteFiles(QFile::encodeName(gTempDbPath));
    removeScratchCopy(gTempDbPath);
}

int removeLeftScratchDatabases(const QString &folder)
{
    static const QRegularExpression lockName(QStringLiteral("^Temp-\\d+\\.lock$"));
    const QDir dir(folder);
    int removed = 0;
    const QStringList names = dir.entryList({QStringLiteral("Temp-*.lock")}, QDir::Files | QDir::System);
    for (const QString &name : names) {
        if (!lockName.match(name).hasMatch())
            continue;
        const QString lockPath = dir.filePath(name);
        const QByteArray lock = QFile::encodeName(lockPath);
        // Only a plain file is a copy's lock: a link is not followed and a pipe not
        // waited on; what cannot be opened so is not judged, and stays.
        const int fd = openPlainFile(lock);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && isNamedBy(fd, lock)) {
            const QString scratch = lockPath.chopped(5) + QLatin1String(".mdb");
            unlinkPlainSqliteFiles(QFile::encodeName(scratch));
            unlinkPlainSqliteFiles(QFile::encodeName(scratchCopyPathOf(scratch)));
            ::unlink(lock.constData());
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

QStringList tempTableNames()
{
    QStringList names;
    for (const auto &l : layouts())
        if (l.first != QLatin1String("TempKlientsNew"))
            names << l.first;
    return names;
}

void createTempTableIn(Connection &conn, const QString &tableName)
{
    // TempKlientsNew is only ever made together with TempKlients.
    const Fields *fields = tableName == QLatin1String("TempKlientsNew") ? nullptr : fieldsOf(tableName);
    if (!fields)
        throw DbError(ErrSql, QStringLiteral("Непозната временна таблица „%1“.").arg(tableName));
    conn.execute(createSql(tableName, *fields));
    if (tableName == QLatin1String("TempKlients"))
        conn.execute(createSql(QStringLiteral("TempKlientsNew"), *fieldsOf(QStringLiteral("TempKlientsNew"))));
}

void CreateTempTable(const QString &tableName)
{
    if (!tempTableNames().contains(tableName))
        throw DbError(ErrSql, QStringLiteral("Непозната временна таблица „%1“.").arg(tableName));

    WaitCursor wait;
    claimScratchDatabase();
    // A journal left beside an old file would be taken for the new file's own.
    for (const char *side : kSqliteSideEndings)
        removeFile(gTempDbPath + QLatin1String(side));
    removeFile(gTempDbPath);
    makePrivateFile(gTempDbPath);

    Connection conn;
    conn.open(gTempConnStr);
    try {
        conn.beginTrans();
        createTempTableIn(conn, tableName);
        conn.commitTrans();
    } catch (...) {
        conn.rollbackTrans();
        throw;
    }
    conn.close();
}

} // namespace kelm
