#pragma once
#include <QString>
namespace kelm {
// Whether path is a closed year's copy ("2026.arh", "2026-2.arh" … beside
// Kelm.mdb, the only copy of that year's trips) or one of the files SQLite keeps
// beside one, by whatever name leads to it: through a link, with "..", as a
// second hard link. No command writes over one.
bool isYearCopy(const QString &path);
}
