#pragma once
#include <QString>
namespace kelm {
// The name the euro conversion keeps the company's leva data under, beside
// Kelm.mdb: "Лева-преди-евро.arh" ("-2", "-3" … when taken).
inline const QString kLevaCopyName = QStringLiteral("Лева-преди-евро");
// Whether path is a closed year's copy ("2026.arh", "2026-2.arh" … beside
// Kelm.mdb, the only copy of that year's trips) or one of the files SQLite keeps
// beside one, by whatever name leads to it: through a link, with "..", as a
// second hard link. No command writes over one.
bool isYearCopy(const QString &path);
// The same for the copy of the leva data the euro conversion kept: the only
// record of the amounts as they were invoiced in leva. No command writes over it.
bool isLevaCopy(const QString &path);
}
