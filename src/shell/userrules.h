#pragma once
// The rules of a user's name, password and kind, in one place without a window:
// the sign-in, the users screen, kelm-passwd and the restore's check of an
// archive all ask these, so that what may be stored is exactly what signs in.

#include <QString>
#include <QVariant>

namespace kelm {

// True when the text holds nothing one could see and type back: it is empty or
// only characters that draw as nothing: white space of any kind (spaces, tabs,
// line breaks, the non-breaking space and the other Unicode spaces), control and
// invisible format characters (zero-width space), the fillers of Hangul (U+115F,
// U+1160, U+3164, U+FFA0), the blank braille pattern (U+2800) and the other
// characters a font leaves empty (variation selectors, the grapheme joiner).
bool isBlankCredential(const QString &text);

// True when a user stored with this name and password could sign in: both are
// there and neither is blank. A blank password never signs in, so a user stored
// with one by an earlier version waits for an administrator to give them one.
bool canSignIn(const QVariant &name, const QVariant &password);

// The longest name and password a user may be given: the sign-in's boxes take
// them whole and they are typed by hand.
constexpr int kUserNameLength = 50;
constexpr int kPasswordLength = 50;

// What is wrong with a name or a password as one types it, or nothing:
// Blank (isBlankCredential), a hidden character (isHiddenCharacter: a line break,
// a control or format character, which the sign-in's boxes leave out of what is
// typed, so a text holding one never signs in), or longer than its most.
enum class CredentialFault { None, Blank, Hidden, TooLong };
CredentialFault userNameFault(const QString &name);
CredentialFault passwordFault(const QString &password);

// A user's kind is one letter: "A" administrator, "B" full user, any other
// restricted.
constexpr int kUserKindLength = 1;

// The kind as it is stored: without blanks, in capitals, and the Cyrillic "А"
// and "В" of a Bulgarian keyboard as the Latin "A" and "B" they look like, so
// that a kind typed either way means what it shows.
QString userKindAsStored(const QString &typed);

// True when a stored kind is exactly one letter.
bool isUserKind(const QString &stored);

// A row of Users as the sign-in reads it.
struct UserRow {
    QVariant name, password, kind;
};
// The sign-in's answer for a name and password over the users in the order it
// reads them ("ORDER BY Ime, ID"): the kind of the last row of that name and
// password that can sign in; *found says whether there was one.
QString signInKind(const QVector<UserRow> &rows, const QString &name, const QString &password, bool *found);

} // namespace kelm
