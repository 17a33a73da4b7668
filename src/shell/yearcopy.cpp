#include "shell/yearcopy.h"

#include "common/globals.h"
#include "platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kelm {

namespace {

// Whether path is, by any name that leads to it, a file beside Kelm.mdb whose own
// name the pattern matches, or one of the files SQLite keeps beside such a file.
bool isKeptCopy(const QString &path, const QRegularExpression &names)
{
    if (gDbPath.isEmpty() || path.isEmpty())
        return false;
    const QDir folder = QFileInfo(gDbPath).absoluteDir();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : entries) {
        if (names.match(name).hasMatch() && isDatabaseFileOrSide(path, folder.filePath(name)))
            return true;
    }
    return false;
}

} // namespace

bool isYearCopy(const QString &path)
{
    static const QRegularExpression yearCopyName(QStringLiteral("^\\d{4}(-\\d+)?\\.arh$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    return isKeptCopy(path, yearCopyName);
}

bool isLevaCopy(const QString &path)
{
    static const QRegularExpression levaCopyName(
        QStringLiteral("^%1(-\\d+)?\\.arh$").arg(QRegularExpression::escape(kLevaCopyName)),
        QRegularExpression::CaseInsensitiveOption);
    return isKeptCopy(path, levaCopyName);
}

} // namespace kelm
