#pragma once
// Values as SQLite stores them and as the screens read them.

#include <QString>
#include <QVariant>

namespace kelm {

// Converts a value to what is stored: dates as yyyy-MM-dd, times as HH:mm:ss,
// Booleans as 0/1. declType is the column's declared type word where known.
QVariant toStorage(const QVariant &v, const QString &declType = QString());
// Converts a stored value back by its declared type word (DATE, TIME, BOOLEAN, ...).
QVariant fromStorage(const QVariant &v, const QString &declType);

} // namespace kelm
