/*
 * Works out a driver's pay per trip and the pieces of the pay receipt. overloadTons compares loads
 * in whole thousandths of a ton, and driverPay uses its count to cut the percentage pay. The car
 * rates and driver papers are read from the Config and shof tables. Amounts are totalled as their
 * two-decimal printed text, in whole stotinki.
 */
#include "billing/pay.h"

#include "common/currency.h"
#include "platform/database.h"
#include "platform/numbers.h"

#include <cmath>

namespace kelm {

int overloadTons(double tripTon, double nominalTon)
{
    // The negated comparison also returns 0 when either value is NaN.
    if (!(tripTon > nominalTon))
        return 0;
    // Each load is rounded to whole kilograms before subtracting, so 16.4 and 15.4 give 16400 −
    // 15400 = 1000 exactly.
    const qint64 over = std::llround(tripTon * 1000.0) - std::llround(nominalTon * 1000.0);
    // Integer division drops the part ton: 1999 kilograms over counts as 1 ton.
    return over > 0 ? int(over / 1000) : 0;
}

double driverPay(double bruto, double procent, double nominalTon, double tripTon)
{
    const int o = overloadTons(tripTon, nominalTon);
    const double b = bruto * procent / 100;
    // Each whole ton over removes 20 % of the base. With a base of 100 and 2 tons over, the pay is
    // 100 − 40 = 60.
    return b - b * o * 20.0 / 100.0;
}

QVector<CarRate> readCarRates(Connection &conn)
{
    QVector<CarRate> rates;
    conn.forEachRow(QStringLiteral("SELECT Kola, Procent, Ton FROM Config ORDER BY ID"), {}, nullptr,
                    [&](const QVector<QVariant> &v) {
                        CarRate r;
                        r.kola = v.at(0).toString().trimmed();
                        r.procent = v.at(1).toDouble();
                        r.ton = v.at(2).toDouble();
                        rates.append(r);
                    });
    return rates;
}

const CarRate *findCarRate(const QVector<CarRate> &rates, const QString &kola)
{
    const QString k = kola.trimmed();
    const CarRate *found = nullptr;
    // The loop does not stop at a match, so a later row for the same car replaces an earlier one.
    for (const CarRate &r : rates)
        if (r.kola == k)
            found = &r;
    return found;
}

QString noPercentMessage(const QString &kola)
{
    return QStringLiteral("Няма зададен процент за кола № ") + kola + QStringLiteral(" !");
}

std::optional<DriverPapers> readDriverPapers(Connection &conn, const QString &kod)
{
    std::optional<DriverPapers> out;
    conn.forEachRow(QStringLiteral("SELECT EGN, LKarta FROM shof WHERE kod=? ORDER BY ID"), {kod}, nullptr,
                    [&](const QVector<QVariant> &v) {
                        // Only the first row in ID order is kept if a code has several.
                        if (!out)
                            out = DriverPapers{v.at(0).toString(), v.at(1).toString()};
                    });
    return out;
}

qint64 printedCents(double amount)
{
    // NaN or infinity counts as zero stotinki rather than reaching llround.
    if (!std::isfinite(amount))
        return 0;
    // The text the amount prints as, read back: the same rounding as the row shows.
    return std::llround(parseNumber(formatNumber(amount, 2)).value_or(0.0) * 100.0);
}

QString PrintedSum::text() const
{
    return formatNumber(value(), 2);
}

QString receiptNumberLine(const QDate &today)
{
    return QStringLiteral("Разписка №_____ / ") + formatDate(today);
}

QString receiptDriverLine(const QString &name, const DriverPapers &p)
{
    return QStringLiteral("от ") + name + QStringLiteral(" с ЕГН ") + p.egn + QStringLiteral(" и л.к.№ ") + p.lkarta;
}

QString receiptText(const QDate &today, const QString &sumText, const QString &firmName)
{
    // The nine leading blanks indent the paragraph's first line.
    return QString(9, QLatin1Char(' ')) + QStringLiteral("Днес ") + formatDate(today)
        + QStringLiteral(" получих сумата от ") + withCurrencyWord(sumText)
        + QStringLiteral(" за извършените от мен курсове за фирма ") + firmName
        + QStringLiteral(" съгласно горното извлечение.");
}

QString receiptSignatureLine()
{
    // The 76 blanks push the signature caption and its 32-dot line to the right.
    return QString(76, QLatin1Char(' ')) + QStringLiteral("Подпис: ") + QString(32, QLatin1Char('.'));
}

QString earnedTotalLine(const QString &sumText)
{
    return QStringLiteral("Всичко заработка: ") + withUnit(sumText, UnitGap::Blank);
}

} // namespace kelm
