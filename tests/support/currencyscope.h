#pragma once
// The data's currency for one test: set on entry, put back to leva on leaving,
// so that no other test of the program sees euro it did not ask for.
#include "common/currency.h"

struct DataCurrencyScope {
    explicit DataCurrencyScope(kelm::Currency c) { kelm::setDataCurrency(c); }
    ~DataCurrencyScope() { kelm::setDataCurrency(kelm::Currency::Leva); }
    DataCurrencyScope(const DataCurrencyScope &) = delete;
    DataCurrencyScope &operator=(const DataCurrencyScope &) = delete;
};
