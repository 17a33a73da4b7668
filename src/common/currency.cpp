/*
 * Keeps the data's currency in one file-local value and turns it into the texts that follow or
 * name an amount: unit, word, label and stored code. The overloads without a Currency argument
 * read that value, so once setDataCurrency is called every later text uses the new currency. The
 * overloads that take a Currency ignore it. currencyFromCode and storedCurrency go the other way,
 * from a stored code back to a Currency.
 */
#include "common/currency.h"

#include "platform/database.h"
#include "platform/numbers.h"

namespace kelm {

namespace {
// Starts as leva and changes only through setDataCurrency; nothing in this file reads the database
// into it.
Currency gCurrency = Currency::Leva;
}

Currency dataCurrency()
{
    return gCurrency;
}

void setDataCurrency(Currency c)
{
    gCurrency = c;
}

QString currencyUnit(Currency c)
{
    return c == Currency::Euro ? QStringLiteral("€") : QStringLiteral("лв.");
}

QString currencyUnit()
{
    return currencyUnit(gCurrency);
}

QString currencyWord(Currency c)
{
    return c == Currency::Euro ? QStringLiteral("евро") : QStringLiteral("лева");
}

QString currencyWord()
{
    return currencyWord(gCurrency);
}

QString currencyLabel()
{
    return gCurrency == Currency::Euro ? QStringLiteral("€") : QStringLiteral("лв");
}

QString withUnit(const QString &amount, UnitGap gap, Currency c)
{
    // In euro the gap argument is ignored: "12,50" with UnitGap::None becomes "12,50", a no-break
    // space and "€", while leva give "12,50лв.".
    if (c == Currency::Euro)
        return amount + QChar(0x00A0) + currencyUnit(c);
    return amount + (gap == UnitGap::Blank ? QStringLiteral(" ") : QString()) + currencyUnit(c);
}

QString withUnit(const QString &amount, UnitGap gap)
{
    return withUnit(amount, gap, gCurrency);
}

QString moneyText(double x)
{
    return withUnit(formatNumber(x, 2), UnitGap::None);
}

QString withCurrencyWord(const QString &amount)
{
    // Same joining rule as withUnit: a no-break space only in euro, a plain space in leva.
    const QChar gap = gCurrency == Currency::Euro ? QChar(0x00A0) : QLatin1Char(' ');
    return amount + gap + currencyWord();
}

QString currencyCode(Currency c)
{
    return c == Currency::Euro ? QStringLiteral("EUR") : QStringLiteral("BGN");
}

std::optional<Currency> currencyFromCode(const QString &code)
{
    // The comparison is exact, so "bgn" or "EUR " with a trailing space give nothing.
    if (code == QLatin1String("BGN"))
        return Currency::Leva;
    if (code == QLatin1String("EUR"))
        return Currency::Euro;
    return std::nullopt;
}

std::optional<Currency> storedCurrency(Connection &conn)
{
    // Only the row with the lowest ID is read, and its text goes through currencyFromCode, so any
    // value but exactly "BGN" or "EUR" gives nothing.
    return currencyFromCode(conn.scalar(QStringLiteral("SELECT Valuta FROM KelmCfg ORDER BY ID LIMIT 1")).toString());
}

} // namespace kelm
