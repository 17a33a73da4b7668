#pragma once
// The warehouse moved from leva into euro, inside the caller's transaction.
//
//   receipt lines (stock lots)   unit price to euro (6 decimals), Suma = Kol × price
//   stock issue lines            priced again from their lots, oldest first, as the
//                                issue rule prices them; Suma = Kol × price
//   repair and trip expense      typed amounts: the legal conversion to the cent,
//   lines                        Suma = Kol × price
//   waybill fuel lines and other unit price to euro (6 decimals); Suma = Kol ×
//   lines that move no stock     price, rounded to the cent where the waybill
//                                rounded it (lines without a DateMod)
//   Nalich                       Edin (the latest receipt's price) to euro
//
// Quantities, remainders (Ostat), marks and dates stay as they are, so the stock
// on hand still follows the documents and a later correction of a line is gone
// through against prices the issues already hold.

namespace kelm {

class Connection;

void convertWarehouseToEuro(Connection &conn);

} // namespace kelm
