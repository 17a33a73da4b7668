#pragma once
// What of a typed text may be stored: characters that cannot be seen or printed
// never enter it. A paste brings them unseen (a spreadsheet cell ends in a line
// feed, a web page gives soft hyphens and zero-width spaces), and a text holding
// them looks like another one that does not: a client with a line feed became a
// second client, alike in every list, and a route with a soft hyphen was a row no
// check of a typed text would pass.

#include <QString>

namespace kelm {

// A control character (line breaks and tabs among them), a format character
// (soft hyphen, zero-width space, direction marks) or a line or paragraph
// separator.
bool isHiddenCharacter(char32_t c);

// The text without its hidden characters. A position in it (a cursor) is moved
// back by the hidden characters left out before it.
QString withoutHiddenCharacters(const QString &text, int *pos = nullptr);

} // namespace kelm
