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

// The code stored in the company row and in statement files: "BGN" or "EUR".
QString currencyCode(Currency c);
// The currency a stored code names; nothing for any other text.
std::optional<Currency> currencyFromCode(const QString &code);

} // namespace kelm
