#include "common/euro.h"

#include <QLocale>

#include <cmath>

namespace kelm {

namespace {

// 1,95583 as a fraction of whole numbers.
constexpr qint64 kRateDigits = 195583;
constexpr int kRateDecimals = 5;

// The most decimals kept of a stored value: beyond them a double holds nothing an
// amount or a price could mean.
constexpr int kMostDecimals = 20;

using Wide = __int128;

Wide power10(int n)
{
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

QString levaPerEuroText()
{
    return QStringLiteral("1,95583");
}

qint64 euroUnits(double leva, int decimals)
{
    if (!std::isfinite(leva) || leva == 0)
        return 0;
    const bool negative = leva < 0;
    const double magnitude = std::fabs(leva);
    // Far beyond every bound of the program: no exact decimal is needed there.
    if (magnitude >= 1e15) {
        const long double units = (long double)magnitude * 100000.0L / kRateDigits * std::pow(10.0L, decimals);
        const qint64 r = qint64(std::floor(units + 0.5L));
        return negative ? -r : r;
    }
    // The shortest decimal text that reads back as this double is the value the
    // user typed or the program computed; its digits are converted exactly.
    QString text = QString::number(magnitude, 'f', QLocale::FloatingPointShortest);
    int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0 && text.size() - point - 1 > kMostDecimals) {
        text = QString::number(magnitude, 'f', kMostDecimals);
        point = text.indexOf(QLatin1Char('.'));
    }
    const int valueDecimals = point < 0 ? 0 : int(text.size() - point - 1);
    Wide digits = 0;
    for (const QChar c : text) {
        if (c.isDigit())
            digits = digits * 10 + (c.unicode() - '0');
    }
    // leva / 1,95583 in units of 10^-decimals:
    // digits·10^-valueDecimals · 10^5 / 195583 · 10^decimals.
    const Wide numerator = digits * power10(kRateDecimals + decimals);
    const Wide denominator = Wide(kRateDigits) * power10(valueDecimals);
    Wide units = numerator / denominator;
    if (2 * (numerator % denominator) >= denominator)
        ++units;
    return negative ? -qint64(units) : qint64(units);
}

qint64 euroCents(double leva)
{
    return euroUnits(leva, 2);
}

double euroAmount(double leva)
{
    return double(euroCents(leva)) / 100.0;
}

double euroPerUnit(double leva)
{
    return double(euroUnits(leva, 6)) / 1e6;
}

} // namespace kelm
