#pragma once
// A company's data in leva as an office holds it before it moves to the euro:
// band tariffs; trips at an agreed tariff, at their band's tariff and at a tariff
// of four decimals, each with its expense line; an international trip; a waybill
// with its fuel and oil prices and the warehouse lines its fuel is booked with;
// two receipts of one article and an issue drawing from both; a repair line.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class TestDb;

namespace kelm {
class Connection;
}

struct LevaSeed {
    qint64 agreedTrip = 0;      // 24,5 t × 350 km at 0,125 (the band's would be 0,080)
    qint64 bandTrip = 0;        // 20 t × 150 km at 0,085, the 100-200 km band's
    qint64 fourDecimalTrip = 0; // 24,5 t × 2400 km at 0,1296
    qint64 international = 0;   // income 1234,56, expenses 345,67
    qint64 waybill = 0;         // diesel 300 l at 2,459, oil 5 l at 12,50
    qint64 firstReceipt = 0;    // "Масло 10W40" 10 × 12,35 on 01.03.2025
    qint64 secondReceipt = 0;   // 10 × 13,10 on 05.03.2025
    qint64 issue = 0;           // 15 drawn: 10 of the first lot, 5 of the second
    qint64 repair = 0;          // "Ремонт" 1 × 250,00
};

// Seeds the data into the test database, marks it leva, and makes this copy
// work in leva.
LevaSeed seedLevaData(TestDb &db);

// Every row of every table of the program's schema, each value with its kind (numbers
// to their last bit), tables and rows in a fixed order; columns named
// "table.column" in except are left out.
QString storedContents(kelm::Connection &conn, const QStringList &except = {});
