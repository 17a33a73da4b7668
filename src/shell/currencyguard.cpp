#include "shell/currencyguard.h"

#include "common/currency.h"
#include "platform/database.h"

namespace kelm {

void installCurrencyGuard()
{
    setWriteCheck([](Connection &conn) {
        // A database of a generation before the currency was kept is brought up to
        // date at start; until then it has no currency to compare.
        if (!conn.columnTypes(QStringLiteral("KelmCfg")).contains(QStringLiteral("valuta")))
            return;
        const auto stored = storedCurrency(conn);
        if (!stored || *stored == dataCurrency())
            return;
        throw DbError(kErrOtherCurrency,
                      QStringLiteral("Данните вече са в %1, а програмата работи с тях в %2: друго копие на "
                                     "програмата ги е превърнало или е заредило архив.\rНищо не е записано. "
                                     "Затворете програмата и я стартирайте отново.")
                          .arg(currencyWord(*stored), currencyWord(dataCurrency())));
    });
}

} // namespace kelm
