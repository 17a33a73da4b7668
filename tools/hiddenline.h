#pragma once
// Reading a password on the terminal for the command-line tools.
#include <QByteArray>
#include <QString>

// Writes prompt to stderr and reads one line from stdin, with the terminal's echo
// off while it is typed (when stdin is a terminal), as its bytes. False at the end
// of input with nothing read.
bool askHidden(const QString &prompt, QByteArray *out);
