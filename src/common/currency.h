#pragma once
// The currency of the open data. A database says in its company row whether its
// amounts are leva or euro; start-up, a restore and the conversion set it here, and
// every text that names the unit of an amount asks here, so that a screen or report
// filled after a restore or a conversion shows the data's own currency.

#include <QString>

#include <optional>

namespace kelm {

enum class Currency { Leva, Euro };

// The currency of the data now open (leva until start-up has read it).
Currency dataCurrency();
void setDataCurrency(Currency c);

// The unit written after an amount: "лв." or "€".
QString currencyUnit(Currency c);
QString currencyUnit();

// The word for the currency in a sentence: "лева" or "евро".
QString currencyWord(Currency c);
QString currencyWord();

// The unit as a screen's sum label shows it before any sum is written: "лв" or "€".
QString currencyLabel();

// How the design joins an amount and its unit: "12,50лв." on screens and lists,
// "12,50 лв." on most report footers and in messages.
enum class UnitGap { None, Blank };

// An amount's text followed by the data's unit. Leva keep the design's texts
// exactly; euro are always written with a no-break space before "€", so that a
// number and its unit never part over two lines, whatever the gap in leva.
QString withUnit(const QString &amount, UnitGap gap);
QString withUnit(const QString &amount, UnitGap gap, Currency c);

// Money as screens and lists show it: "###0.00" and the unit
// ("1234,50лв.", "1234,50 €").
QString moneyText(double x);

// An amount followed by the currency's word in a sentence ("240,00 лева",
// "240,00 евро"), joined by a no-break space in euro.
QString withCurrencyWord(const QString &amount);

// The code stored in the company row and in statement files: "BGN" or "EUR".
QString currencyCode(Currency c);
// The currency a stored code names; nothing for any other text.
std::optional<Currency> currencyFromCode(const QString &code);

class Connection;
// The currency the company row of a database holds now; nothing when it holds none.
std::optional<Currency> storedCurrency(Connection &conn);

} // namespace kelm
