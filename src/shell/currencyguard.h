#pragma once
// A copy of the program works in the currency its data had when it read it. When
// another copy converts the data to euro (or a restore brings back leva data),
// this copy must not write a figure of the other currency into it: every write
// transaction first compares the data's stored currency with this copy's and is
// refused, with nothing written, when they differ. One read of the company row
// per save, taken under the save's own write lock, so no conversion can slip in
// between the check and the write.

#include <QString>

namespace kelm {

// The error number of that refusal.
constexpr int kErrOtherCurrency = 3996;

// Installs the check for every write transaction on the main database.
void installCurrencyGuard();

} // namespace kelm
