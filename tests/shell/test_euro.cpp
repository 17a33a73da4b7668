// Служебна > Преминаване към евро on a company's leva data: every rule of the
// conversion checked on its figures, the leva copy kept, a second run refused,
// and a copy of the program that did not see the conversion kept from writing
// leva figures into the euro data.

#include "common/currency.h"
#include "common/globals.h"
#include "dialogs/messages.h"
#include "levaseed.h"
#include "boxwatch.h"
#include "platform/database.h"
#include "shell/archive.h"
#include "shell/currencyguard.h"
#include "shell/euroconversion.h"
#include "shell/frmmain.h"
#include "testdb.h"
#include "trips/amounts.h"
#include "trips/tripsave.h"
#include "warehouse/stock.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

using namespace kelm;

namespace {

// The columns the conversion may change; everything else stays as stored.
const QStringList kAmountColumns = {
    QStringLiteral("tabl.Tarifa"),        QStringLiteral("tabl.bruto"),          QStringLiteral("tabl.procent"),
    QStringLiteral("tabl.neto"),          QStringLiteral("Tarifi.Trf_20"),       QStringLiteral("Tarifi.Trf_20-30"),
    QStringLiteral("Tarifi.Trf_30-50"),   QStringLiteral("Tarifi.Trf_50-100"),   QStringLiteral("Tarifi.Trf_100-200"),
    QStringLiteral("Tarifi.Trf_200"),     QStringLiteral("ExternalKurs.TotalP"), QStringLiteral("ExternalKurs.TotalR"),
    QStringLiteral("RowdList.CenaN"),     QStringLiteral("RowdList.CenaM"),      QStringLiteral("Sklad.Edin"),
    QStringLiteral("Sklad.Suma"),         QStringLiteral("Nalich.Edin"),         QStringLiteral("KelmCfg.Valuta"),
};

double value(TestDb &db, const QString &sql, qint64 id)
{
    return db.scalar(sql, {id}).toDouble();
}

QStringList levaCopies(const TestDb &db)
{
    return QDir(db.folder()).entryList({QStringLiteral("Лева-преди-евро*")}, QDir::Files);
}

// The conversion as a user starts it from the menu, answering its question yes.
QList<ShownMessage> runFromMenu(FrmMain &w)
{
    MessageCapture cap;
    cap.answers = {true};
    w.runCommand(QStringLiteral("mnuSpEuro"));
    return cap.shown;
}

// A warehouse line of 12.01.2026, entered that day at 8:00.
SaveLineResult saveLineOf12January(TestDb &db, const QString &kind, const QString &docVid, const QString &name,
                                   double kol, double edin)
{
    StockLine l;
    l.data = QDate(2026, 1, 12);
    l.docVid = docVid;
    l.name = name;
    l.kol = kol;
    l.edin = edin;
    return saveNewLine(db.conn(), kind, l, QDate(2026, 1, 12), QTime(8, 0));
}

} // namespace

class TestEuroConversion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { setDataCurrency(Currency::Leva); }
    void cleanup()
    {
        setWriteCheck({});
        setBeforeRestoreHandler({});
        setDataCurrency(Currency::Leva);
    }
    void everyAmountByItsRuleThroughTheMenu();
    void askedFirstAndRefusedToOthers();
    void aCopyThatDidNotSeeItWritesNoLevaFigure();
};

void TestEuroConversion::everyAmountByItsRuleThroughTheMenu()
{
    TestDb db;
    const LevaSeed s = seedLevaData(db);
    const QString othersBefore = storedContents(db.conn(), kAmountColumns);
    const QString levaBefore = storedContents(db.conn());
    gUserVid = QStringLiteral("B");
    FrmMain w;
    QVERIFY(w.load());
    int screensClosed = 0;
    setBeforeRestoreHandler([&] { return ++screensClosed > 0; });

    const QList<ShownMessage> shown = runFromMenu(w);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).kind, ShownMessage::Confirm);
    QVERIFY2(shown.at(0).text.contains(QStringLiteral("1,95583")), qPrintable(shown.at(0).text));
    QVERIFY(shown.at(0).text.contains(QStringLiteral("Лева-преди-евро.arh")));
    QCOMPARE(screensClosed, 1);
    const QString archive = db.folder() + QStringLiteral("/Лева-преди-евро.arh");
    // Done: the archive named, and the largest move of a gross from the legal
    // conversion (the four-decimal trip: 3896,26 against 7620,48 лв. = 3896,29 €).
    QCOMPARE(shown.at(1).kind, ShownMessage::Info);
    QVERIFY2(shown.at(1).text.contains(archive), qPrintable(shown.at(1).text));
    QVERIFY2(shown.at(1).text.contains(QStringLiteral("0,03 €")), qPrintable(shown.at(1).text));
    QCOMPARE(dataCurrency(), Currency::Euro);
    QCOMPARE(db.scalar(QStringLiteral("SELECT Valuta FROM KelmCfg")).toString(), QStringLiteral("EUR"));

    // Nothing but the amounts changed.
    QCOMPARE(storedContents(db.conn(), kAmountColumns), othersBefore);
    QVERIFY(storedContents(db.conn()) != levaBefore);

    // Tariffs: divided and rounded half up to 6 decimals, bands and trips alike.
    const BandTariffs euroBands = BandTariffs::load(db.conn());
    const double expectedBands[] = {0.051129, 0.048573, 0.046016, 0.044994, 0.043460, 0.040903};
    for (int b = 0; b < 6; ++b)
        QCOMPARE(euroBands.values[b], expectedBands[b]);
    const QString tripSql = QStringLiteral("SELECT %1 FROM tabl WHERE ID=?");
    struct Trip {
        qint64 id;
        double tariff, bruto, procent, neto;
    };
    // Each trip's amounts by the trip rule from its ton, km and euro tariff.
    for (const Trip &t : {Trip{s.agreedTrip, 0.063911, 548.04, 16.44, 531.60},
                          Trip{s.bandTrip, 0.043460, 130.38, 3.91, 126.47},
                          Trip{s.fourDecimalTrip, 0.066263, 3896.26, 116.89, 3779.37}}) {
        QCOMPARE(value(db, tripSql.arg(QStringLiteral("Tarifa")), t.id), t.tariff);
        QCOMPARE(value(db, tripSql.arg(QStringLiteral("bruto")), t.id), t.bruto);
        QCOMPARE(value(db, tripSql.arg(QStringLiteral("procent")), t.id), t.procent);
        QCOMPARE(value(db, tripSql.arg(QStringLiteral("neto")), t.id), t.neto);
    }
    // The trip at its band's tariff is still recognised as at it: corrected to
    // 250 km it takes the next band's euro tariff; the agreed one keeps its own.
    const double bandTariff = value(db, tripSql.arg(QStringLiteral("Tarifa")), s.bandTrip);
    QCOMPARE(euroBands.afterKmChange(bandTariff, 150, 250), 0.040903);
    QCOMPARE(euroBands.afterKmChange(0.063911, 350, 150), 0.063911);

    // Amounts typed as amounts: the legal conversion to the cent.
    QCOMPARE(value(db, QStringLiteral("SELECT TotalP FROM ExternalKurs WHERE ID=?"), s.international), 631.22);
    QCOMPARE(value(db, QStringLiteral("SELECT TotalR FROM ExternalKurs WHERE ID=?"), s.international), 176.74);
    const QString line = QStringLiteral("SELECT %1 FROM Sklad WHERE ID=?");
    QCOMPARE(value(db, line.arg(QStringLiteral("Edin")), s.repair), 127.82);
    QCOMPARE(value(db, line.arg(QStringLiteral("Suma")), s.repair), 127.82);
    // The trips' expense lines: 50 лв., nothing, 12,50 лв.
    QList<double> expenses;
    db.conn().forEachRow(QStringLiteral("SELECT Edin, Suma FROM Sklad WHERE Name='Разходи за курс' ORDER BY ID"), {},
                         {}, [&](const QVector<QVariant> &r) {
                             QCOMPARE(r.at(1).toDouble(), r.at(0).toDouble());
                             expenses << r.at(0).toDouble();
                         });
    QCOMPARE(expenses, (QList<double>{25.56, 0, 6.39}));

    // Unit prices: the waybill's fuel and oil, and the fuel it booked.
    QCOMPARE(value(db, QStringLiteral("SELECT CenaN FROM RowdList WHERE ID=?"), s.waybill), 1.257267);
    QCOMPARE(value(db, QStringLiteral("SELECT CenaM FROM RowdList WHERE ID=?"), s.waybill), 6.391149);
    db.conn().forEachRow(QStringLiteral("SELECT Edin, Suma FROM Sklad WHERE Name='Нафта'"), {}, {},
                         [&](const QVector<QVariant> &r) {
                             QCOMPARE(r.at(0).toDouble(), 1.257267);
                             QCOMPARE(r.at(1).toDouble(), 377.18); // 300 × 1,257267, to the cent as booked
                         });

    // The receipts in euro, each line's sum its quantity × price.
    QCOMPARE(value(db, line.arg(QStringLiteral("Edin")), s.firstReceipt), 6.314455);
    QCOMPARE(value(db, line.arg(QStringLiteral("Suma")), s.firstReceipt), 10 * 6.314455);
    QCOMPARE(value(db, line.arg(QStringLiteral("Edin")), s.secondReceipt), 6.697924);
    QCOMPARE(value(db, line.arg(QStringLiteral("Suma")), s.secondReceipt), 10 * 6.697924);
    // The issue priced again from its lots: all of the first, 5 of the second.
    const double issuePrice = value(db, line.arg(QStringLiteral("Edin")), s.issue);
    QVERIFY2(qAbs(issuePrice - (10 * 6.314455 + 5 * 6.697924) / 15) < 1e-12, qPrintable(QString::number(issuePrice, 'g', 17)));
    QCOMPARE(value(db, line.arg(QStringLiteral("Suma")), s.issue), 15 * issuePrice);
    QCOMPARE(db.scalar(QStringLiteral("SELECT Edin FROM Nalich")).toDouble(), 6.697924);
    // Stock equal to its documents: received 20, issued 15.
    QCOMPARE(db.scalar(QStringLiteral("SELECT Broi FROM Nalich")).toDouble(), 5.0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT sum(Ostat) FROM Sklad WHERE VidKol='P' AND Lipsa=0 AND "
                                      "Name='Масло 10W40'")).toDouble(),
             5.0);
    // A later correction of a line is taken: the second receipt's date moved
    // changes no issue's amount; less of it than was issued is refused as before.
    LineRevision later{QDate(2025, 3, 6), 10, 6.697924};
    QCOMPARE(changeRefusal(db.conn(), s.secondReceipt, &later), QString());
    LineRevision fewer{QDate(2025, 3, 5), 4, 6.697924};
    QVERIFY(!changeRefusal(db.conn(), s.secondReceipt, &fewer).isEmpty());
    // A new issue at the price the stock list shows is taken.
    const SaveLineResult issued =
        saveLineOf12January(db, kIssueKind, QStringLiteral("СА 1234 ВК"), QStringLiteral("Масло 10W40"), 5, 6.70);
    QVERIFY2(issued.ok, qPrintable(issued.text));
    QCOMPARE(issued.line.edin, 6.697924);

    // The leva data kept whole beside Kelm.mdb, restorable, in leva.
    QCOMPARE(levaCopies(db), QStringList{QStringLiteral("Лева-преди-евро.arh")});
    QString why;
    QVERIFY2(isWholeKelmDatabase(archive, &why), qPrintable(why));
    {
        Connection copy;
        copy.open(QStringLiteral("PROVIDER=x;Data Source=%1;Jet OLEDB:Database Password=%2;")
                      .arg(archive, QLatin1String(kDbPassword)));
        QCOMPARE(storedContents(copy), levaBefore);
    }

    // No command writes over it: Записване refused, the copy untouched.
    const ArchiveResult over = archiveSaveTo(archive);
    QVERIFY(!over.ok);
    QVERIFY2(over.message.contains(QStringLiteral("лева")), qPrintable(over.message));
    {
        Connection copy;
        copy.open(QStringLiteral("PROVIDER=x;Data Source=%1;Jet OLEDB:Database Password=%2;")
                      .arg(archive, QLatin1String(kDbPassword)));
        QCOMPARE(storedContents(copy), levaBefore);
    }

    // A second run is refused, and writes no second copy.
    const QList<ShownMessage> again = runFromMenu(w);
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.at(0).text, alreadyInEuroText());
    QCOMPARE(levaCopies(db), QStringList{QStringLiteral("Лева-преди-евро.arh")});
}

void TestEuroConversion::askedFirstAndRefusedToOthers()
{
    TestDb db;
    seedLevaData(db);
    const QString before = storedContents(db.conn());
    FrmMain w;
    gUserVid = QStringLiteral("A");
    QVERIFY(w.load());
    {
        // Enter at the question keeps the leva data.
        BoxWatch boxes({BoxWatch::Press::Enter});
        w.runCommand(QStringLiteral("mnuSpEuro"));
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(boxes.seen.at(0).second.contains(QStringLiteral("евро")));
    }
    QCOMPARE(storedContents(db.conn(), {}), before);
    QCOMPARE(levaCopies(db), QStringList());
    // A user of another kind is refused whatever way the command is reached.
    gUserVid = QStringLiteral("C");
    {
        MessageCapture cap;
        cap.answers = {true};
        w.runCommand(QStringLiteral("mnuSpEuro"));
        QCOMPARE(cap.shown.size(), 1);
        QVERIFY(cap.lastText().contains(QStringLiteral("разрешено само")));
    }
    QCOMPARE(storedContents(db.conn(), {}), before);
    QCOMPARE(dataCurrency(), Currency::Leva);
    gUserVid = QStringLiteral("A");
}

void TestEuroConversion::aCopyThatDidNotSeeItWritesNoLevaFigure()
{
    TestDb db;
    seedLevaData(db);
    installCurrencyGuard();
    gUserVid = QStringLiteral("A");
    // Converted by another copy of the program: this one still works in leva.
    QVERIFY(convertToEuro().ok);
    setDataCurrency(Currency::Leva);
    const QString euro = storedContents(db.conn());

    TripEntry e;
    e.driver = QStringLiteral("001,Иван Д'Арков");
    e.car = QStringLiteral("СА 1234 ВК");
    e.route = QStringLiteral("София - Пловдив");
    e.client = QStringLiteral("Д'Арк ООД");
    e.goods = QStringLiteral("Тухли");
    e.date = QStringLiteral("12.01.2026");
    e.ton = QStringLiteral("20");
    e.km = QStringLiteral("100");
    e.tariff = QStringLiteral("0,125");
    e.invoice = QStringLiteral("0000000000");
    TripSaveContext c;
    c.drivers = {e.driver};
    const TripSaveResult r = saveTrip(db.conn(), e, c);
    QVERIFY(!r.ok);
    QVERIFY2(r.text.contains(QStringLiteral("вече са в евро")), qPrintable(r.text));
    const SaveLineResult saved =
        saveLineOf12January(db, kReceiptKind, QStringLiteral("Фактура"), QStringLiteral("Антифриз"), 4, 9.80);
    QVERIFY(!saved.ok);
    QVERIFY2(saved.text.contains(QStringLiteral("вече са в евро")), qPrintable(saved.text));
    QCOMPARE(storedContents(db.conn()), euro);

    // Started again, it works in euro.
    setDataCurrency(Currency::Euro);
    QVERIFY2(saveTrip(db.conn(), e, c).ok, "a copy in euro saves");
}

QTEST_MAIN(TestEuroConversion)

#include "test_euro.moc"
