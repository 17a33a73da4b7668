/*
 * Strips control, format and line or paragraph separator characters from a text, reading a
 * surrogate pair as one code point, and moves an optional cursor back by the code units dropped
 * before it.
 */
#include "platform/visibletext.h"

#include <QChar>

namespace kelm {

bool isHiddenCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString withoutHiddenCharacters(const QString &text, int *pos)
{
    QString out;
    out.reserve(text.size());
    const int at = pos ? *pos : 0;
    int before = 0; // hidden code units left out before the position
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        char32_t c = text.at(i).unicode();
        // A lone surrogate is judged alone, by its own category.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            i += 2;
        } else {
            ++i;
        }
        if (!isHiddenCharacter(c))
            out.append(QStringView(text).mid(start, i - start));
        else if (start < at)
            before += int(i - start);
    }
    if (pos)
        *pos = at - before;
    return out;
}

} // namespace kelm
