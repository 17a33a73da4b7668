#pragma once
// Служебна > Преминаване към евро: the company's leva data moved into euro once.
//
// Under one write lock: a copy of the leva data is kept beside Kelm.mdb
// (levaCopyPath, restorable with Зареждане and never replaced by a later
// command), then every stored amount is converted in one transaction, the data
// marked EUR last, and committed. A kill at any moment leaves either the leva data
// as it was or the euro data whole.
//
// What is converted, table by table (everything else stays: quantities,
// kilometres, tons, litres, percentages, dates, numbers, marks, texts):
//   Tarifi        the six band tariffs              euroPerUnit (6 decimals)
//   tabl          Tarifa                            euroPerUnit
//                 bruto, procent, neto              the trip rule again (tripInEuro)
//   ExternalKurs  TotalP, TotalR                    euroAmount (to the cent)
//   RowdList      CenaN, CenaM (fuel and oil prices) euroPerUnit
//   Sklad, Nalich Edin, Suma                        convertWarehouseToEuro
// Not amounts: shof, Config (norm, pay percentage, load), Marsh (km, tons,
// litres), Firms, Users; KelmCfg gets Valuta 'EUR'.

#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;

namespace kelm {

// The conversion's steps, in order, as an observer hears them.
enum class EuroStep { Locked, Archived, Tariffs, Trips, InternationalTrips, Waybills, Warehouse, Marked, Committed };

struct EuroConversionResult {
    bool ok = false;
    bool alreadyEuro = false; // refused: the data is in euro already
    QString message;          // why it was refused or failed
    QString archive;          // the copy of the leva data
    int trips = 0;
    // The largest distance between a trip's new gross and the legal conversion of
    // its leva gross, in cents.
    qint64 largestDifferenceCents = 0;
};

// Converts the data of Kelm.mdb; observe, when given, hears each step as it is
// reached (before the next begins). On success this copy works in euro.
EuroConversionResult convertToEuro(const std::function<void(EuroStep)> &observe = {});

// The question asked first, and what is said at the end.
QString euroConversionQuestion();
QString euroConversionDoneText(const EuroConversionResult &r);
// The refusal of a second conversion.
QString alreadyInEuroText();

// The menu command: for users of kinds "A" and "B"; asks first, Enter refusing.
void mnuSpEuro(QWidget *parent);

} // namespace kelm
