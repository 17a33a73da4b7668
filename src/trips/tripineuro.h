#pragma once
// A trip moved from leva into euro: its tariff converted, its amounts reckoned
// again by the trip rule, so that every trip's gross stays ton × km × its own
// tariff and its net stays gross less 3 %.

#include "trips/amounts.h"

#include <QtGlobal>

namespace kelm {

struct TripInEuro {
    double tariff = 0;     // euroPerUnit of the leva tariff
    TripAmounts amounts;   // tripAmounts(ton, km, tariff)
    // How far the new gross is from the legal conversion of the leva gross, in
    // cents (never negative).
    qint64 grossDifferenceCents = 0;
};

TripInEuro tripInEuro(double ton, double km, double levaTariff, double levaBruto);

} // namespace kelm
