/*
 * Fills a test database with a fixed set of leva data and gives back the ID of each seeded row,
 * and dumps the program's tables as typed text so two databases can be compared. Trips and
 * warehouse lines go through the program's own save functions. The international trip, the waybill
 * and its route row are written with plain INSERTs. The configuration, the driver, the car and the
 * band tariffs are written first, before any trip is saved, and the waybill's fuel is booked only
 * after its RowdList and Marsh rows exist.
 */
#include "levaseed.h"

#include "common/currency.h"
#include "fleet/plistrules.h"
#include "platform/database.h"
#include "platform/pgschema.h"
#include "testdb.h"
#include "trips/tripsave.h"
#include "warehouse/stock.h"

#include <QDate>

#include <algorithm>
#include <QTime>
#include <QtTest>

using namespace kelm;

namespace {

// Saves one trip through saveTrip and returns its ID. Driver, route, client, goods, date and
// invoice are fixed, and the tonnage, distance, tariff and expense are given as text with a
// decimal comma. The save context lists only this one driver. The ID is read back as max(ID) of
// tabl, so it is right only while this save added the newest row. A failed save ends the test
// program through qFatal.
qint64 trip(TestDb &db, const QString &car, const QString &ton, const QString &km, const QString &tariff,
            const QString &expense)
{
    TripEntry e;
    e.driver = QStringLiteral("001,Иван Д'Арков");
    e.car = car;
    e.route = QStringLiteral("София - Пловдив");
    e.client = QStringLiteral("Д'Арк ООД");
    e.goods = QStringLiteral("100%_чист");
    e.date = QStringLiteral("15.12.2025");
    e.ton = ton;
    e.km = km;
    e.tariff = tariff;
    e.invoice = QStringLiteral("0000000000");
    e.expense = expense;
    TripSaveContext c;
    c.drivers = {e.driver};
    const TripSaveResult r = saveTrip(db.conn(), e, c);
    if (!r.ok)
        qFatal("trip not saved: %s", qPrintable(r.text));
    return db.scalar(QStringLiteral("SELECT max(ID) FROM tabl")).toLongLong();
}

// Saves one warehouse line through saveNewLine, with a fixed save day and time, and returns the ID
// the save reports. A receipt gets the invoice document kind and any other kind gets the car
// number; the document number is the same for every line.
qint64 line(TestDb &db, const QString &kind, const QString &name, double kol, double edin, const QDate &day)
{
    StockLine l;
    l.data = day;
    l.docVid = kind == kReceiptKind ? QStringLiteral("Фактура") : QStringLiteral("СА 1234 ВК");
    l.docNom = QStringLiteral("17");
    l.name = name;
    l.kol = kol;
    l.edin = edin;
    const SaveLineResult r = saveNewLine(db.conn(), kind, l, QDate(2025, 12, 20), QTime(9, 0));
    if (!r.ok)
        qFatal("warehouse line not saved: %s", qPrintable(r.text));
    return r.id;
}

} // namespace

LevaSeed seedLevaData(TestDb &db)
{
    LevaSeed s;
    // The company name contains an apostrophe and goes in as a bound value, while the literal
    // INSERTs below double the apostrophe ('') to get the same text.
    db.exec(QStringLiteral("UPDATE KelmCfg SET UserName=?, Valuta='BGN'"), {QStringLiteral("Д'Арк Транс ООД")});
    setDataCurrency(Currency::Leva);
    // Driver code '001' matches the "001," that each trip's driver text starts with.
    db.exec(QStringLiteral("INSERT INTO shof (kod, ime) VALUES ('001', 'Иван Д''Арков')"));
    db.exec(QStringLiteral("INSERT INTO Config (kola, Razhod, Procent, Ton) VALUES ('СА 1234 ВК', 32.5, 20, 24)"));
    // The band columns with a dash in their names need double quotes in the SQL.
    db.exec(QStringLiteral("UPDATE Tarifi SET Trf_20=0.1, \"Trf_20-30\"=0.095, \"Trf_30-50\"=0.09, "
                           "\"Trf_50-100\"=0.088, \"Trf_100-200\"=0.085, Trf_200=0.08"));
    s.agreedTrip = trip(db, QStringLiteral("СА 1234 ВК"), QStringLiteral("24,5"), QStringLiteral("350"),
                        QStringLiteral("0,125"), QStringLiteral("50"));
    s.bandTrip = trip(db, QStringLiteral("СА 5678 ВК"), QStringLiteral("20"), QStringLiteral("150"),
                      QStringLiteral("0,085"), QString());
    s.fourDecimalTrip = trip(db, QStringLiteral("СА 9012 ВК"), QStringLiteral("24,5"), QStringLiteral("2400"),
                             QStringLiteral("0,1296"), QStringLiteral("12.50"));
    db.exec(QStringLiteral("INSERT INTO ExternalKurs (KursID, Data, DriverName, TruckV, TovarName, TovarTon, "
                           "TotalFuel, TotalKM, TotalP, TotalR) VALUES ('0000000001', '2025-11-20', "
                           "'Иван Д''Арков', 'СА 1234 ВК', 'Мебели', 18.5, 640, 1850, 1234.56, 345.67)"));
    // max(ID) straight after the INSERT is the new row's ID, because nothing else writes in
    // between.
    s.international = db.scalar(QStringLiteral("SELECT max(ID) FROM ExternalKurs")).toLongLong();
    db.exec(QStringLiteral("INSERT INTO RowdList (ListID, Data, Kola, NameDriver, SumKM, SumRazhN, EndKM, ZarM, "
                           "ZarN, CenaN, CenaM) VALUES ('0000000042', '2025-12-01', 'СА 1234 ВК', "
                           "'Иван Д''Арков', 350, 113.75, 120350, 5, 300, 2.459, 12.5)"));
    s.waybill = db.scalar(QStringLiteral("SELECT max(ID) FROM RowdList")).toLongLong();
    db.exec(QStringLiteral("INSERT INTO Marsh (MarshID, Marshrut, KM, Ton, Koef, RazhN) "
                           "VALUES ('0000000042', 'София - Пловдив', 350, 24.5, 0, 113.75)"));
    // The booking runs inside inTransaction, and its waybill number and car are the ones of the
    // RowdList row inserted above.
    inTransaction(db.conn(), [&] {
        bookWaybillFuel(db.conn(), {QStringLiteral("0000000042"), QStringLiteral("СА 1234 ВК")}, QDate(2025, 12, 1),
                        {QStringLiteral("Нафта"), 300, 2.459});
    });
    const QString oil = QStringLiteral("Масло 10W40");
    s.firstReceipt = line(db, kReceiptKind, oil, 10, 12.35, QDate(2025, 3, 1));
    // Both receipts are saved before the issue, so the issue of 15 finds 10 in the first lot and
    // draws the other 5 from the second.
    s.secondReceipt = line(db, kReceiptKind, oil, 10, 13.10, QDate(2025, 3, 5));
    s.issue = line(db, kIssueKind, oil, 15, 13.10, QDate(2025, 3, 10));
    s.repair = line(db, kIssueKind, kRepairArticle, 1, 250, QDate(2025, 4, 2));
    return s;
}

QString storedContents(Connection &conn, const QStringList &except)
{
    // The program's own tables and columns, read typed through the data layer,
    // so a server's database and its copy in a file compare alike.
    QList<const SchemaTable *> tables;
    // Pointers to the schema's tables are sorted by name, so the dump keeps the same order
    // whatever order the schema lists them in.
    for (const SchemaTable &t : shippedSchema().tables)
        tables << &t;
    std::sort(tables.begin(), tables.end(),
              [](const SchemaTable *a, const SchemaTable *b) { return a->name < b->name; });
    QString out;
    for (const SchemaTable *table : tables) {
        QStringList columns;
        // Columns listed in except as "table.column" are dropped, and the rest are double-quoted
        // to keep their mixed-case names.
        for (const SchemaColumn &c : table->columns)
            if (!except.contains(table->name + QLatin1Char('.') + c.name))
                columns << QLatin1Char('"') + c.name + QLatin1Char('"');
        out += table->name + QLatin1Char('\n');
        // Each value with its kind, numbers as their exact value.
        conn.forEachRow(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY \"ID\"").arg(columns.join(QLatin1Char(',')), table->name),
                        {}, {}, [&](const QVector<QVariant> &row) {
                            QStringList shown;
                            for (const QVariant &v : row) {
                                // Null is tested before the type, because a null QVariant can
                                // still carry a type and would otherwise be printed as 0 or as
                                // empty text.
                                switch (v.isNull() ? QMetaType::UnknownType : QMetaType::Type(v.typeId())) {
                                case QMetaType::UnknownType:
                                    shown << QStringLiteral("null");
                                    break;
                                case QMetaType::Double:
                                case QMetaType::Float:
                                    // 17 significant digits are enough to bring any double back
                                    // exactly, so 0.1 prints as real:0.10000000000000001 and a
                                    // difference in the last bit still shows.
                                    shown << QStringLiteral("real:") + QString::number(v.toDouble(), 'g', 17);
                                    break;
                                case QMetaType::Bool:
                                case QMetaType::Int:
                                case QMetaType::LongLong:
                                case QMetaType::UInt:
                                case QMetaType::ULongLong:
                                    // Bool and every integer width print alike, so true becomes
                                    // integer:1 whichever way the backend returned it.
                                    shown << QStringLiteral("integer:") + QString::number(v.toLongLong());
                                    break;
                                case QMetaType::QDate:
                                    shown << QStringLiteral("text:") + v.toDate().toString(Qt::ISODate);
                                    break;
                                default:
                                    shown << QStringLiteral("text:") + v.toString();
                                }
                            }
                            // One row per line, with its values in column order, separated by " |
                            // ".
                            out += shown.join(QStringLiteral(" | ")) + QLatin1Char('\n');
                        });
    }
    return out;
}
