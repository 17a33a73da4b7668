/*
 * Converts between the values the program works with and the forms kept in the database. toStorage
 * turns dates into yyyy-MM-dd text, times into HH:mm:ss and booleans into 1 or 0. It also turns
 * dates typed with dots and boolean words into those forms. fromStorage turns stored values back
 * by the column's declared type word. A value fromStorage cannot read for a DATE or TIME column
 * becomes Null, not an error.
 */
#include "platform/storedvalues.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <climits>

namespace kelm {

QVariant toStorage(const QVariant &v, const QString &declType)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        if (declType == QLatin1String("TIME"))
            return v.toDateTime().time().toString(QStringLiteral("HH:mm:ss"));
        // For any declared type other than TIME, only the date part of a date-time is kept; the
        // time of day is dropped.
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        break;
    }
    if (declType == QLatin1String("DATE") && v.typeId() == QMetaType::QString) {
        // A date typed as dd.mm.yyyy is stored in the one stored form.
        static const QRegularExpression re(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
        const auto m = re.match(v.toString().trimmed());
        if (m.hasMatch()) {
            // Day and month may have one or two digits. An impossible day, such as 31 in a 30-day
            // month, makes the QDate invalid, and the text is then kept as typed.
            const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
            if (d.isValid())
                return d.toString(QStringLiteral("yyyy-MM-dd"));
        }
        // Blank text in a DATE column is stored as Null.
        if (v.toString().trimmed().isEmpty())
            return QVariant();
    }
    if (declType == QLatin1String("BOOLEAN") && v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        // Only true, 1 and -1, trimmed and case-blind, become 1; yes, an empty string and anything
        // else become 0.
        return (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("-1")) ? 1 : 0;
    }
    return v;
}

QVariant fromStorage(const QVariant &v, const QString &declType)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    if (declType == QLatin1String("DATE")) {
        // Read by hand: big listings read many dates, and QDate::fromString is slow.
        const QString s = v.toString();
        // Only the first ten characters are read, so a stored date-time text still gives its date.
        // A non-digit makes num return -1 and the QDate invalid, which reads as Null.
        if (s.size() >= 10 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-')) {
            auto num = [&s](int from, int len) {
                int n = 0;
                for (int i = from; i < from + len; ++i) {
                    const int d = s.at(i).digitValue();
                    if (d < 0)
                        return -1;
                    n = n * 10 + d;
                }
                return n;
            };
            const QDate d(num(0, 4), num(5, 2), num(8, 2));
            if (d.isValid())
                return d;
        }
        return QVariant();
    }
    if (declType == QLatin1String("TIME")) {
        // Only exactly HH:mm:ss parses; a value like HH:mm alone reads as Null.
        const QTime t = QTime::fromString(v.toString(), QStringLiteral("HH:mm:ss"));
        return t.isValid() ? QVariant(t) : QVariant();
    }
    if (declType == QLatin1String("BOOLEAN"))
        return QVariant(v.toLongLong() != 0);
    if (declType == QLatin1String("DOUBLE"))
        return QVariant(v.toDouble());
    if (declType == QLatin1String("INTEGER")) {
        const qlonglong n = v.toLongLong();
        // Narrowed to int when it fits, so INTEGER columns read the same as columnValue gives
        // them.
        if (n >= INT_MIN && n <= INT_MAX)
            return QVariant(int(n));
        return QVariant(n);
    }
    if (declType == QLatin1String("TEXT"))
        return QVariant(v.toString());
    // Any other type word returns the value as stored.
    return v;
}

} // namespace kelm
