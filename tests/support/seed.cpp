/*
 * Sets the company globals the printouts head with and fills the test database through
 * TestDb::exec for report tests. seedCompanyWithContacts builds on seedCompany, and
 * seedWidestValues builds on both, so later assignments override earlier ones. seedPrintedNumbers
 * picks one of three sets of figures and writes matching settings, trips, waybill, leg, warehouse
 * lines and stock. Some trips are stored as typed and others reckoned by tripAmounts.
 * seekTripsToCorrect only changes global search state, which stays set until something overwrites
 * it.
 */
#include "seed.h"

#include "common/globals.h"
#include "dialogs/diaseek.h"
#include "trips/amounts.h"
#include "trips/tripsave.h"

#include <QDate>
#include "testdb.h"

using namespace kelm;

void seedCompany()
{
    gFirmName = QStringLiteral("Д'Арк Транс ООД");
    gFirmCity = QStringLiteral("Пловдив");
    gFirmAddress = QStringLiteral("ул. Иван Вазов 12");
}

void seedCompanyWithContacts(const QString &email, const QString &url)
{
    // The base company comes first so the contact fields are added to it rather than to whatever
    // the globals held.
    seedCompany();
    gFirmTel = QStringLiteral("032 123456");
    gFirmGSM = QStringLiteral("0888 123456");
    gFirmEmail = email;
    gFirmURL = url;
}

void addDriver(TestDb &db, const QString &kod, const QString &ime, const QString &egn, const QString &lkarta)
{
    // The values are bound positionally in the column order of the INSERT.
    db.exec(QStringLiteral("INSERT INTO shof (kod, ime, EGN, LKarta) VALUES (?, ?, ?, ?)"), {kod, ime, egn, lkarta});
}

namespace widest {
const QString kCompany = QStringLiteral("Транспортна компания ДАрк Транс Интернешънъл ООД");
const QString kAddress = QStringLiteral("бул. Цар Борис III 215, вх. Б, ет. 7, ап. 21, кв. Младост 4000 Пловдив");
const QString kEmail = QStringLiteral("offices.transport.international@darc-trans-bg.com");
const QString kDriver = QStringLiteral("Иван Христофор Константинов-Шишманов Стоянов");
const QString kRoute = QStringLiteral("София - Пловдив - Стара Загора - Бургас - Варна - Шумен - Русе - Лом");
const QString kCar = QStringLiteral("РВ 1234 АВ12");
const QString kArticle = QStringLiteral("Масло двигателно синтетично 10W-40, 4 л.");
} // namespace widest

void seedWidestValues(TestDb &db)
{
    using namespace widest;
    // This call resets name and address through seedCompany, so kCompany and kAddress must be
    // assigned after it or they would be lost.
    seedCompanyWithContacts(kEmail, QStringLiteral("www.darc-trans-international-bg.com"));
    gFirmName = kCompany;
    gFirmAddress = kAddress;
    // Code "001" is the driver the trip INSERT below names as a literal, so every trip here
    // belongs to this driver.
    addDriver(db, QStringLiteral("001"), kDriver, QStringLiteral("7501011234"), QStringLiteral("123456789"));
    // plat and Fakt are fixed at 0 in the statement; only the other columns are bound per trip.
    const QString trip = QStringLiteral(
        "INSERT INTO tabl (Data, kola, kod, Klient, Marsh, Tovar, km, ton, Tarifa, bruto, procent, neto, plat, Fakt) "
        "VALUES (?,?,'001',?,?,?,?,?,?,?,?,?,0,0)");
    // The largest figures each column can hold, and a trip of one kilometre
    // (the ones the kilometre correction lists).
    db.exec(trip, {QDate(2026, 3, 2), kCar, kCompany, kRoute, kArticle, 100000, 1000, 10000000.0, 10000000.0,
                   300000.0, 9700000.0});
    db.exec(trip, {QDate(2026, 3, 3), kCar, kCompany, kRoute, kArticle, 1, 999.999, 9999999.999, 9999999.99,
                   299999.99, 9999999.99});
    // A settings row for kCar, so the car used by the trips also has settings.
    db.exec(QStringLiteral("INSERT INTO Config (kola, Razhod, Procent, Ton) VALUES (?, 99999.99, 100, 1000)"), {kCar});
    const QString line = QStringLiteral(
        "INSERT INTO Sklad (Data, DocVid, DocNom, Name, Kol, Edin, Suma, VidKol, Lipsa, Ostat) VALUES (?,?,?,?,?,?,?,?,?,?)");
    // Suma is Kol × Edin: 1000000 × 10000000 = 1e13. VidKol "P" and "R" mark the receipt and issue
    // lines of the same article.
    db.exec(line, {QDate(2026, 3, 1), QStringLiteral("Фактура"), QStringLiteral("0000000012"), kArticle, 1000000.0,
                   10000000.0, 1e13, QStringLiteral("P"), 1, 0});
    // Again Kol × Edin: 999999.999 × 10000000 = 9999999990000.
    db.exec(line, {QDate(2026, 3, 4), kCar, QStringLiteral("0000000013"), kArticle, 999999.999, 10000000.0,
                   9999999990000.0, QStringLiteral("R"), 1, 0});
    // The stock row for the same article, so the warehouse lines and the stock name one article.
    db.exec(QStringLiteral("INSERT INTO Nalich (Name, Edin, Broi) VALUES (?, 10000000, 1000000)"), {kArticle});
    db.exec(QStringLiteral("INSERT INTO Firms (SrName, SrAdres, SrCity, SrCountry) VALUES (?,?,?,?)"),
            {kCompany, kAddress, QStringLiteral("Велико Търново"), QStringLiteral("Великобритания")});
}

void seedPrintedNumbers(TestDb &db, PrintedNumbers which, const PrintedNames &n)
{
    // Config Procent is 100 for Bounds and 20 otherwise; Ton is 25 for Everyday and 1000
    // otherwise.
    const bool bounds = which == PrintedNumbers::Bounds, everyday = which == PrintedNumbers::Everyday;
    db.exec(QStringLiteral("INSERT INTO Config (kola, Razhod, Procent, Ton) VALUES (?, 30, ?, ?)"),
            {n.car, bounds ? 100 : 20, everyday ? 25 : 1000});
    // Every trip has Fakt = 1 and the same NomFakt (n.invoice), so all of them fall under one
    // invoice.
    const QString trip = QStringLiteral(
        "INSERT INTO tabl (Data, kola, kod, Klient, Marsh, Tovar, km, ton, Tarifa, bruto, procent, neto, plat, Fakt, "
        "NomFakt) VALUES (?,?,'001',?,?,?,?,?,?,?,?,?,0,1,?)");
    // Stores the amounts exactly as passed, with procent 0, without reckoning them.
    auto addTrip = [&](int day, int km, double ton, double tariff, double bruto, double neto) {
        db.exec(trip, {n.day.addDays(day), n.car, n.client, n.route, n.goods, km, ton, tariff, bruto, 0, neto,
                       n.invoice});
    };
    // A trip with its amounts as the trip editor computes them.
    auto addReckoned = [&](int day, int km, double ton, double tariff) {
        // A set of figures the program would refuse stops the whole test run, so Bounds can never
        // seed a trip the program would not accept.
        if (!tripAmountRefusal(ton, km, tariff).isEmpty())
            qFatal("a trip the program refuses: %d km, %g t, tariff %g", km, ton, tariff);
        // bruto, procent and neto come from the same reckoning the trip screens use. The test's
        // own check says bruto is tons × km × tariff.
        const TripAmounts a = tripAmounts(ton, km, tariff);
        db.exec(trip, {n.day.addDays(day), n.car, n.client, n.route, n.goods, km, ton, tariff, a.bruto, a.procent,
                       a.neto, n.invoice});
    };
    // The waybill and its leg share the literal ID '0000000001'.
    const QString sheet = QStringLiteral(
        "INSERT INTO RowdList (ListID, Data, Kola, ZarN, EndKM, SumKM, SumRazhN) VALUES ('0000000001',?,?,?,?,?,?)");
    const QString leg =
        QStringLiteral("INSERT INTO Marsh (MarshID, Marshrut, KM, Ton, RazhN, Koef) VALUES ('0000000001',?,?,?,?,?)");
    // DocNom, Lipsa and Ostat are fixed in the statement; each line binds its date, kind, name,
    // quantity, price, sum and VidKol.
    const QString line = QStringLiteral("INSERT INTO Sklad (Data, DocVid, DocNom, Name, Kol, Edin, Suma, VidKol, "
                                        "Lipsa, Ostat) VALUES (?,?,'0000000012',?,?,?,?,?,1,0)");
    // Writes one receipt ("P") and one issue ("R") of the same quantity, each with Suma = kol ×
    // edin. For example, Everyday's 40 × 12.5 gives 500.
    auto receiptAndIssue = [&](double kol, double edin) {
        db.exec(line, {n.day, QStringLiteral("Приемо-предав."), n.article, kol, edin, kol * edin, "P"});
        db.exec(line, {n.day, QStringLiteral("Искане-разход"), n.article, kol, edin, kol * edin, "R"});
    };
    // An issue line of one unit whose price and sum are both x. DocVid holds the car.
    auto expense = [&](double x) {
        db.exec(line, {n.day, n.car, QStringLiteral("Разходи за курс"), 1.0, x, x, "R"});
    };
    const QString stock = QStringLiteral("INSERT INTO Nalich (Name, Edin, Broi) VALUES (?,?,?)");
    switch (which) {
    case PrintedNumbers::Longest:
        addTrip(0, 99999, 999.999, 0.1, 9999999.99, 9699999.99);
        // These amounts agree with tons × km × tariff: 21.5 × 120 × 0.125 = 322.5.
        addTrip(1, 120, 21.5, 0.125, 322.5, 312.83);
        db.exec(sheet, {n.day, n.car, 99999.9, 9999999, 99999, 99999.99});
        db.exec(leg, {n.route, 99999, 999.999, 99999.99, 99});
        // The sum is 9999.999 × 1000 = 9999999.
        receiptAndIssue(9999.999, 1000.0);
        expense(9999999.99);
        db.exec(stock, {n.article, 1000.0, 9999.99});
        break;
    case PrintedNumbers::Bounds:
        // 1000 t × 100000 km × 0.1 = 10000000, which puts km, tons and money at their bounds
        // together.
        addReckoned(0, 100000, 1000, 0.1);     // km, tons and money at once
        // 1 × 1 × 10000000 = 10000000, so the tariff alone makes the money bound.
        addReckoned(1, 1, 1, 10000000);        // the tariff and money
        addReckoned(2, 100000, 1, 1);          // each alone
        addReckoned(3, 1, 1000, 1);
        // 0.001 × 1 × 10000000 = 10000.
        addReckoned(4, 1, 0.001, 10000000);
        // 500 × 200 × 100 = 10000000, the money bound again, from middling figures.
        addReckoned(5, 200, 500, 100);
        // The most fuel filled, the odometer's last reading, a leg of the most
        // kilometres and tons with the highest surcharge.
        db.exec(sheet, {n.day, n.car, 100000, 10000000, 100000, 860000});
        db.exec(leg, {n.route, 100000, 1000, 860000, 100});
        // Both calls give a sum of 10000000: 1000000 × 10 and 1 × 10000000.
        receiptAndIssue(1000000, 10);
        receiptAndIssue(1, 10000000);
        expense(10000000);
        db.exec(stock, {n.article, 10.0, 1000000.0});
        db.exec(stock, {QStringLiteral("Дизелово гориво"), 10000000.0, 1.0});
        break;
    case PrintedNumbers::Everyday:
        // Reckoned as 24.5 × 350 × 10 = 85750.
        addReckoned(0, 350, 24.5, 10);
        addReckoned(1, 120, 12, 12.5);
        // 21.5 × 480 × 0.125 = 1290.
        addReckoned(2, 480, 21.5, 0.125);
        db.exec(sheet, {n.day, n.car, 450.5, 123456, 1250, 412.5});
        db.exec(leg, {n.route, 350, 24.5, 138.3, 10});
        receiptAndIssue(40, 12.5);
        expense(250);
        db.exec(stock, {n.article, 12.5, 36.0});
        break;
    }
}

void seekTripsToCorrect(const QString &car, const QString &from, const QString &to)
{
    // gSeekMode and the DiaSeek singleton are global, so this setting outlives the call and stays
    // until another test overwrites it.
    gSeekMode = QStringLiteral("EditKurs");
    DiaSeek::instance().Kola = car;
    seekPeriod(DiaSeek::instance(), from, to);
}
