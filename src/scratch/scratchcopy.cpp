/*
 * Makes the private copy beside the scratch database and removes it together with SQLite's side
 * files. The copy is written in chunks into a file from createPrivateFile, and that file is
 * removed again if any read, write or close fails.
 */
#include "scratch/scratchcopy.h"

#include "scratch/privatefile.h"

#include "platform/database.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace kelm {

QString scratchCopyPathOf(const QString &scratchDb)
{
    QString p = scratchDb;
    // "Temp-1.mdb" becomes "Temp-1.kl"; a name not ending in .mdb just gets .kl added.
    if (p.endsWith(QLatin1String(".mdb")))
        p.chop(4);
    return p + QLatin1String(".kl");
}

void removeScratchCopy(const QString &scratchDb)
{
    unlinkPlainSqliteFiles(QFile::encodeName(scratchCopyPathOf(scratchDb)));
}

QString copyIntoScratch(const QString &scratchDb, const QString &from)
{
    const QString path = scratchCopyPathOf(scratchDb);
    auto failed = [&path](int error) {
        return DbError(ErrSql, QStringLiteral("Не мога да създам временния файл „%1“.\r%2")
                                   .arg(QDir::toNativeSeparators(path), fileErrorText(error)));
    };
    QFile source(from);
    // An unreadable source fails before any earlier copy is removed.
    if (!source.open(QIODevice::ReadOnly))
        throw DbError(ErrFileNotFound, QStringLiteral("Файлът „%1“ не може да бъде прочетен!")
                                           .arg(QDir::toNativeSeparators(from)));
    // A copy a crash left goes first (a plain file only: anything else under the
    // name is not this copy's, and the new file is then refused).
    removeScratchCopy(scratchDb);
    const int fd = createPrivateFile(path);
    int error = 0;
    while (error == 0) {
        const QByteArray chunk = source.read(1 << 16);
        // An empty read ends the copy, and counts as a failure only when the file reports an
        // error.
        if (chunk.isEmpty()) {
            if (source.error() != QFileDevice::NoError)
                error = EIO;
            break;
        }
        for (qsizetype done = 0; done < chunk.size();) {
            // A write may take only part of the chunk, so the loop resumes at done. EINTR retries,
            // and a write of 0 bytes is taken as EIO so the loop cannot spin.
            const ssize_t n = ::write(fd, chunk.constData() + done, size_t(chunk.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                break;
            }
            done += n;
        }
    }
    // A close error is kept only when nothing failed before, so the first error is the one
    // reported.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        removeScratchCopy(scratchDb);
        throw failed(error);
    }
    return path;
}

} // namespace kelm
