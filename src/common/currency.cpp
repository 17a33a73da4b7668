#include "common/currency.h"

namespace kelm {

namespace {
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

QString currencyCode(Currency c)
{
    return c == Currency::Euro ? QStringLiteral("EUR") : QStringLiteral("BGN");
}

std::optional<Currency> currencyFromCode(const QString &code)
{
    if (code == QLatin1String("BGN"))
        return Currency::Leva;
    if (code == QLatin1String("EUR"))
        return Currency::Euro;
    return std::nullopt;
}

} // namespace kelm
