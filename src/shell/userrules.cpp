#include "shell/userrules.h"

#include "platform/visibletext.h"

#include <QVector>

namespace kelm {

namespace {

// Characters a font leaves empty although they are neither white space nor a
// format character: Unicode's default ignorable letters and marks, and the
// blank braille pattern.
bool drawsAsNothing(char32_t c)
{
    if (QChar::isSpace(c))
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
        return true;
    default:
        break;
    }
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F)
        || c == 0x2800 || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0
        || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A)
        || (c >= 0xE0000 && c <= 0xE0FFF);
}


CredentialFault faultOf(const QString &text, int most)
{
    if (isBlankCredential(text))
        return CredentialFault::Blank;
    for (const char32_t c : text.toUcs4())
        if (isHiddenCharacter(c))
            return CredentialFault::Hidden;
    if (text.size() > most)
        return CredentialFault::TooLong;
    return CredentialFault::None;
}

} // namespace

bool isBlankCredential(const QString &text)
{
    for (const char32_t c : text.toUcs4())
        if (!drawsAsNothing(c))
            return false;
    return true;
}

bool canSignIn(const QVariant &name, const QVariant &password)
{
    return !name.isNull() && !password.isNull() && !isBlankCredential(name.toString())
        && !isBlankCredential(password.toString());
}

CredentialFault userNameFault(const QString &name)
{
    return faultOf(name, kUserNameLength);
}

CredentialFault passwordFault(const QString &password)
{
    return faultOf(password, kPasswordLength);
}

QString userKindAsStored(const QString &typed)
{
    QString kind = typed.trimmed().toUpper();
    kind.replace(QChar(0x0410), QLatin1Char('A')); // Cyrillic А
    kind.replace(QChar(0x0412), QLatin1Char('B')); // Cyrillic В
    return kind;
}

bool isUserKind(const QString &stored)
{
    return stored.size() == kUserKindLength && stored.at(0).isLetter();
}

QString signInKind(const QVector<UserRow> &rows, const QString &name, const QString &password, bool *found)
{
    QString kind;
    *found = false;
    for (const UserRow &row : rows) {
        // A blank name or password never signs in, whatever the table holds:
        // else empty boxes and Enter would let anyone in.
        if (!canSignIn(row.name, row.password))
            continue;
        if (row.password.toString() == password && row.name.toString() == name) {
            kind = row.kind.toString();
            *found = true;
        }
    }
    return kind;
}

} // namespace kelm
