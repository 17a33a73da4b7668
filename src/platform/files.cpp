/*
 * Answers questions about files that SQLite does not: whether a path reaches the database or one
 * of its side files, whether a file starts with an SQLite header, and how to remove a database
 * with its side files. isDatabaseFileOrSide first compares device and inode through identityOf and
 * sameFile. For names not there now, it falls back to finalName and a folder-plus-name match.
 * fileErrorText turns errno values into Bulgarian sentences.
 */
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelm {

namespace {

// The database itself and the files SQLite keeps beside it.
const char *const kSides[] = {"", kSqliteSideEndings[0], kSqliteSideEndings[1], kSqliteSideEndings[2]};

bool identityOf(const QString &path, struct stat *st)
{
    // stat follows symbolic links, so the identity is that of the file a link leads to.
    return ::stat(QFile::encodeName(path).constData(), st) == 0;
}

// The name path finally stands for, its symbolic links followed as far as they
// lead, also to a file that is not there.
QString finalName(QString path)
{
    // At most 40 links are followed, so a loop of links ends; the loop also stops at the first
    // name that is missing or is not a link.
    for (int hop = 0; hop < 40; ++hop) {
        const QByteArray name = QFile::encodeName(path);
        struct stat st;
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        QByteArray to(PATH_MAX, '\0');
        // readlink writes no terminating NUL and returns the length, so the buffer is cut to it
        // below.
        const ssize_t length = ::readlink(name.constData(), to.data(), size_t(to.size()));
        if (length <= 0)
            break;
        to.truncate(int(length));
        const QString next = QFile::decodeName(to);
        // A relative target is resolved against the folder of the link itself, not the current
        // folder.
        path = QDir::isAbsolutePath(next) ? next : QFileInfo(path).absolutePath() + QLatin1Char('/') + next;
    }
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void unlinkSqliteFiles(const QByteArray &encodedPath, bool withDatabase)
{
    // Failures are ignored, so missing side files are no error; the database goes last.
    for (const char *side : kSqliteSideEndings)
        ::unlink((encodedPath + side).constData());
    if (withDatabase)
        ::unlink(encodedPath.constData());
}

void unlinkPlainSqliteFiles(const QByteArray &encodedPath, bool withDatabase)
{
    auto unlinkPlain = [](const QByteArray &name) {
        struct stat st;
        // lstat does not follow a link, so a link named like a side file stays, and so does
        // whatever it points to.
        if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(name.constData());
    };
    for (const char *side : kSqliteSideEndings)
        unlinkPlain(encodedPath + side);
    if (withDatabase)
        unlinkPlain(encodedPath);
}

QByteArray sqliteHeaderOf(const QString &path)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; O_CLOEXEC keeps the
    // descriptor out of child processes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray header(100, '\0');
    struct stat st;
    qsizetype got = 0;
    // fstat on the open descriptor checks the very file opened, not whatever the name leads to
    // later.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        while (got < header.size()) {
            const ssize_t n = ::read(fd, header.data() + got, size_t(header.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
    }
    ::close(fd);
    // A file shorter than 100 bytes, or one without the 16-byte magic text (its closing NUL
    // included), gives an empty result.
    if (got < header.size() || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return QByteArray();
    return header;
}

bool isSqliteDatabaseFile(const QString &path)
{
    return !sqliteHeaderOf(path).isEmpty();
}

bool isDatabaseFileOrSide(const QString &path, const QString &database)
{
    if (path.isEmpty() || database.isEmpty())
        return false;
    struct stat target;
    if (identityOf(path, &target)) {
        for (const char *side : kSides) {
            struct stat st;
            if (identityOf(database + QLatin1String(side), &st) && sameFile(st, target))
                return true;
        }
    }
    // A name of a side file that is not there now (or a link to one) would be
    // taken by SQLite for its own the moment a file of that name appeared.
    const QFileInfo name(finalName(path));
    const QFileInfo db(QFileInfo(database).absoluteFilePath());
    struct stat folder, dbFolder;
    // The folders are compared by identity, so "./", ".." or a link to the folder still match. The
    // names then compare without regard to case.
    if (!identityOf(name.absolutePath(), &folder) || !identityOf(db.absolutePath(), &dbFolder) || !sameFile(folder, dbFolder))
        return false;
    for (const char *side : kSides) {
        if (name.fileName().compare(db.fileName() + QLatin1String(side), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString fileErrorText(int errorNumber)
{
    switch (errorNumber) {
    case EROFS:
        return QStringLiteral("Дискът е само за четене.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Нямате права за запис там.");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Няма място на диска.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Папката не съществува.");
    case EEXIST:
        return QStringLiteral("Вече има файл с това име.");
    case EISDIR:
        return QStringLiteral("Това е папка.");
    case ENAMETOOLONG:
        return QStringLiteral("Името е твърде дълго.");
    case EXDEV:
        return QStringLiteral("Файлът е на друг диск.");
    case EIO:
        return QStringLiteral("Грешка при четене или запис на диска.");
    default:
        // The system's own text is English: the number says enough to look it up.
        return QStringLiteral("Системна грешка %1.").arg(errorNumber);
    }
}

} // namespace kelm
