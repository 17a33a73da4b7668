#pragma once
// Leva into euro at the fixed rate of 1 EUR = 1,95583 BGN. The rate is applied
// in whole numbers on the exact decimal value of the stored amount, never in
// binary fractions: an amount of 0,015 leva must not become 0,01499… before it
// is rounded.

#include <QString>
#include <QtGlobal>

namespace kelm {

// The rate as the law writes it, for messages: "1,95583".
QString levaPerEuroText();

// An amount of money in euro cents: the leva amount divided by 1,95583, all five
// decimals, rounded to the cent with a half going up (away from zero).
// 10 -> 511, 100 -> 5113, 1000 -> 51129.
qint64 euroCents(double leva);
// The same amount as the program stores money: euroCents / 100.
double euroAmount(double leva);

// A tariff per ton-kilometre or a unit price (fuel, oil, a warehouse article) in
// euro: divided by 1,95583 and rounded half up to 6 decimals. The band tariffs and
// each trip's own tariff go through this one function, so that a trip at its
// band's tariff stays exactly at it.
double euroPerUnit(double leva);

// The value in units of 10^-decimals of the currency (cents for 2): the rule both
// of the above apply. decimals is 0 to 9.
qint64 euroUnits(double leva, int decimals);

} // namespace kelm
