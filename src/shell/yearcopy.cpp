#include "shell/yearcopy.h"

#include "common/globals.h"
#include "platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kelm {

bool isYearCopy(const QString &path)
{
    if (gDbPath.isEmpty() || path.isEmpty())
        return false;
    static const QRegularExpression yearCopyName(QStringLiteral("^\\d{4}(-\\d+)?\\.arh$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const QDir folder = QFileInfo(gDbPath).absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (yearCopyName.match(name).hasMatch() && isDatabaseFileOrSide(path, folder.filePath(name)))
            return true;
    }
    return false;
}

} // namespace kelm
