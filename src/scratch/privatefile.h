#pragma once
// A new file in the shared program folder that only this copy's user may read or
// write: made here, never a name another user put there (no link followed, no
// existing file taken over).

#include <QString>

namespace kelm {

// Creates the file and returns its descriptor, open for writing; the caller closes
// it. Throws DbError ("Не мога да създам временния файл …") when it cannot.
int createPrivateFile(const QString &path);

} // namespace kelm
