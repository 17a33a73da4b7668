/*
 * Creates a new owner-only file for writing, refusing any name that already exists or is a
 * symbolic link.
 */
#include "scratch/privatefile.h"

#include "platform/database.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelm {

int createPrivateFile(const QString &path)
{
    // O_EXCL fails on anything already under the name, O_NOFOLLOW fails on a link, and O_CLOEXEC
    // keeps the descriptor from child processes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(ErrSql, QStringLiteral("Не мога да създам временния файл „%1“.\r%2")
                                  .arg(QDir::toNativeSeparators(path), fileErrorText(errno)));
    // Whatever the folder's default access list would add.
    ::fchmod(fd, 0600);
    return fd;
}

} // namespace kelm
