/*
 * Converts a trip's tariff to euro, recomputes its amounts, and measures in whole cents how far
 * its gross moved.
 */
#include "trips/tripineuro.h"

#include "common/euro.h"

#include <cmath>

namespace kelm {

TripInEuro tripInEuro(double ton, double km, double levaTariff, double levaBruto)
{
    TripInEuro t;
    t.tariff = euroPerUnit(levaTariff);
    t.amounts = tripAmounts(ton, km, t.tariff);
    const qint64 newCents = std::llround(t.amounts.bruto * 100);
    t.grossDifferenceCents = std::llabs(newCents - euroCents(levaBruto));
    return t;
}

} // namespace kelm
