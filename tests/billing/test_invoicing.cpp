/*
 * Tests the invoicing code against table tabl. The pure checks cover the running sum kept in whole
 * cents, VAT totals and footer text, and invoice number entry. The database tests each build a
 * fresh TestDb, insert trips with trip(), and load them into an InvoiceSession through
 * readUninvoicedTrips or readInvoiceTrips. They then tick rows by index with toggle, pick a number
 * with setNumber and record prints with recordPrint. Finally close writes Fakt, NomFakt, DateMod
 * and TimeMod, and scalar queries check the result. The outcomes checked are Written,
 * NothingWritten, NumberTaken, TripsTaken and WriteFailed, with forgetTaken used to recover from
 * the two "taken" outcomes.
 */
#include "billing/invoicing.h"
#include "platform/database.h"
#include "scratch/temptable.h"
#include "testdb.h"

#include <QtTest>

using namespace kelm;

class TestInvoicing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runningSumIsExact();
    void totalsAndFooterLines();
    void invoiceNumberEntries();
    void tripsOfTheClientAndOfAnInvoice();
    void closingAfterPrintNumbersTheLastPrint();
    void closingWithoutPrintLeavesTripsFree();
    void closingRefusedWhenNumberOrTripTakenMeanwhile();
    void failedWriteLeavesEverythingAsItWas();
    void correctingAnInvoice();
    void twoPrintsStageOnlyTheirOwnRows();

private:
    // Inserts one trip row and returns its ID; the defaults give an unticked trip for a car whose
    // plate starts with "СА".
    qint64 trip(TestDb &db, const QDate &d, const QString &client, double bruto, const QString &tovar = "Пясък",
                const QString &marsh = "София-Перник", const QString &kola = "СА1111АА", bool fakt = false,
                const QString &nom = "0000000000");
};

// Every row gets the same km 120, ton 20 and Tarifa 0.125, so only date, client, goods, route,
// car, bruto and invoice state differ between trips. The new ID is read back as max(ID).
qint64 TestInvoicing::trip(TestDb &db, const QDate &d, const QString &client, double bruto, const QString &tovar,
                           const QString &marsh, const QString &kola, bool fakt, const QString &nom)
{
    db.exec("INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, neto, Fakt, "
            "NomFakt) VALUES (?,?,'A01',?,?,?,120,20,0.125,?,0,0,?,?)",
            {d, kola, marsh, client, tovar, bruto, fakt, nom});
    return db.scalar("SELECT max(ID) FROM tabl").toLongLong();
}

// Builds an in-memory trip with only id, bruto and the no-invoice number set, for sum tests that
// need no database.
static InvoiceTrip mk(qint64 id, double bruto)
{
    InvoiceTrip t;
    t.id = id;
    t.bruto = bruto;
    t.nomFakt = kNoInvoice;
    return t;
}

// Checks that toggling adds and removes bruto in cents. For example, 100.0 + 250.5 gives 35050 and
// prints as "350,50лв.". A toggle on index 5 of a two-trip list returns false.
void TestInvoicing::runningSumIsExact()
{
    InvoiceSession s;
    s.setTrips({mk(1, 100.0), mk(2, 250.5)});
    QCOMPARE(invoiceSumText(s.sumCents()), QStringLiteral("0,00лв."));
    s.toggle(0);
    s.toggle(1);
    QCOMPARE(invoiceSumText(s.sumCents()), QStringLiteral("350,50лв."));
    s.toggle(0);
    QCOMPARE(invoiceSumText(s.sumCents()), QStringLiteral("250,50лв."));
    QVERIFY(s.changed());
    QVERIFY(!s.toggle(5));

    // Amounts that doubles do not hold exactly, ticked and unticked in another
    // order, come back to exactly nothing.
    const double values[] = {0.1, 0.2, 0.7, 1234.56, 0.03, 99999.99, 12.35, 1.15};
    // The eight values add to 101249,08: 0.1+0.2+0.7 = 1.00, plus 1234.56, 0.03, 99999.99, 12.35
    // and 1.15. Unticking them in a shuffled order must give exactly 0 cents, which float addition
    // would not promise.
    QVector<InvoiceTrip> trips;
    for (int i = 0; i < 8; ++i)
        trips << mk(i + 1, values[i]);
    InvoiceSession t;
    t.setTrips(trips);
    for (int i = 0; i < 8; ++i)
        t.toggle(i);
    QCOMPARE(invoiceSumText(t.sumCents()), QStringLiteral("101249,08лв."));
    for (int i : {3, 7, 0, 5, 1, 6, 2, 4})
        t.toggle(i);
    QCOMPARE(t.sumCents(), qint64(0));
    QCOMPARE(invoiceSumText(t.sumCents()), QStringLiteral("0,00лв."));
    // A negative amount keeps its sign in front of the whole "0,05".
    QCOMPARE(centsText(-5), QStringLiteral("-0,05"));
    // The nearest double to 2.675 lies just below it, yet it must still round up to 268 cents.
    QCOMPARE(toCents(2.675), qint64(268));
}

// VAT is 20% of the base in cents, so 100000 gives 20000 and a total of 120000. The three footer
// labels are right-aligned, so each colon sits at index 12.
void TestInvoicing::totalsAndFooterLines()
{
    const InvoiceTotals t = invoiceTotals(100000);
    QCOMPARE(t.vat, qint64(20000));
    QCOMPARE(t.total, qint64(120000));
    const QStringList lines = invoiceFooterLines(t);
    QCOMPARE(lines, QStringList({"Сума без ДДС: 1000,00 лв.", "         ДДС: 200,00 лв.", "      Всичко: 1200,00 лв."}));
    for (const QString &l : lines)
        QCOMPARE(l.indexOf(QLatin1Char(':')), 12); // fourteen characters up to the amount
    // VAT rounds to the nearest stotinka, and the total is what the two lines add up to.
    QCOMPARE(invoiceTotals(3).vat, qint64(1));      // 0,006
    // 33333 × 0.2 = 6666.6 rounds to 6667, and the total 33333 + 6667 = 40000 is the sum of the
    // two printed lines, not a separately rounded 120%.
    QCOMPARE(invoiceTotals(2).vat, qint64(0));      // 0,004
    QCOMPARE(invoiceTotals(33333).vat, qint64(6667));
    QCOMPARE(invoiceTotals(33333).total, qint64(40000));
}

// invoiceNumberOf trims spaces and left-pads with '0' to ten characters; letters and dashes are
// kept as typed. Blank, zero-valued and over-long entries give an empty number, and
// invoiceEntryRefusal gives a message for each of them.
void TestInvoicing::invoiceNumberEntries()
{
    QCOMPARE(invoiceNumberOf("124"), QStringLiteral("0000000124"));
    QCOMPARE(invoiceNumberOf(" 45 "), QStringLiteral("0000000045"));
    QCOMPARE(invoiceNumberOf("Ф-17"), QStringLiteral("000000Ф-17"));
    QCOMPARE(invoiceNumberOf("ABCDEFGHIJ"), QStringLiteral("ABCDEFGHIJ"));
    for (const QString &bad : {QString(), QStringLiteral("   "), QStringLiteral("0"), QStringLiteral("0000000000"),
                               QStringLiteral("12345678901")}) {
        QVERIFY2(invoiceNumberOf(bad).isEmpty(), qPrintable(bad));
        QVERIFY(!invoiceEntryRefusal(bad).isEmpty());
    }
    // The length is judged after trimming: eleven characters between spaces are still refused, and
    // the message names the ten-character limit.
    QVERIFY(invoiceEntryRefusal(" 12345678901 ").contains("10 знака"));
}

// The criteria fields are client, car plate prefix, goods text, an empty fourth field and an
// inclusive date range. Trips on 2004-03-01 and 2004-03-31 are found, 2004-04-01 is not. The
// apostrophe in the client name must survive quoting.
void TestInvoicing::tripsOfTheClientAndOfAnInvoice()
{
    TestDb db;
    const QString client = QStringLiteral("Д'Арк ООД");
    const qint64 a = trip(db, QDate(2004, 3, 31), client, 10, "100%_чист");
    const qint64 b = trip(db, QDate(2004, 3, 1), client, 20, "100%_чист");
    trip(db, QDate(2004, 3, 5), client, 30, "100xx чист");                      // "%" and "_" are themselves
    trip(db, QDate(2004, 4, 1), client, 40, "100%_чист");                       // after the period
    trip(db, QDate(2004, 3, 6), "Друг", 50, "100%_чист");                       // another client
    trip(db, QDate(2004, 3, 7), client, 60, "100%_чист", "Пловдив", "СА1111АА", true, "0000000007");
    // Left ticked without a number by a program stopped on its invoicing screen.
    const qint64 stuck = trip(db, QDate(2004, 3, 31), client, 70, "100%_чист", "Видин", "СА1111АА", true);
    // The goods text "100%_" must match only goods that literally start with those characters, so
    // "100xx чист" is left out.
    InvoiceCriteria c{client, "СА", "100%_", "", QDate(2004, 3, 1), QDate(2004, 3, 31)};
    const QVector<InvoiceTrip> trips = readUninvoicedTrips(db.conn(), c);
    QCOMPARE(trips.size(), 3);
    QCOMPARE(trips.at(0).id, b); // by date
    QCOMPARE(trips.at(1).id, a);
    // A trip with Fakt set but no number is listed again, after the two free trips, in date order.
    QCOMPARE(trips.at(2).id, stuck);
    {
        // Listed unticked; closing after a tick without a print sets it free.
        InvoiceSession s;
        s.setTrips(trips);
        QCOMPARE(s.sumCents(), qint64(0));
        QVERIFY(!s.trips().at(2).fakt);
        // Three toggles leave the stuck trip ticked; with no print, close clears its Fakt and
        // reports one row written.
        s.toggle(2);
        s.toggle(2);
        s.toggle(2);
        QCOMPARE(s.close(db.conn(), QDate(2026, 1, 2), QTime(8, 0)).rows, 1);
        QCOMPARE(db.scalar("SELECT Fakt FROM tabl WHERE ID=?", {stuck}).toInt(), 0);
    }
    QCOMPARE(trips.at(1).tovar, QStringLiteral("100%_чист"));
    QCOMPARE(trips.at(1).km, 120);
    // No car plate starts with "В", so nothing is found.
    c.carPrefix = "В";
    QVERIFY(readUninvoicedTrips(db.conn(), c).isEmpty());

    const QVector<InvoiceTrip> inv = readInvoiceTrips(db.conn(), "0000000007");
    QCOMPARE(inv.size(), 1);
    QCOMPARE(inv.at(0).marsh, QStringLiteral("Пловдив"));
    // In EditFakt mode the invoice's trips start ticked, so the sum is the one trip's 60,00 at
    // once.
    InvoiceSession s(InvoiceSession::EditFakt);
    s.setTrips(inv);
    QCOMPARE(s.sumCents(), qint64(6000));
}

// Only what the last real print put on paper is written. That is trips a and b, under the number
// current at print time, with the close date and time as the stamp.
void TestInvoicing::closingAfterPrintNumbersTheLastPrint()
{
    TestDb db;
    const qint64 a = trip(db, QDate(2004, 3, 1), "К", 100);
    const qint64 b = trip(db, QDate(2004, 3, 2), "К", 250.5);
    const qint64 c = trip(db, QDate(2004, 3, 3), "К", 7);
    InvoiceSession s;
    s.setTrips(readUninvoicedTrips(db.conn(), {"К", "", "", "", QDate(2004, 1, 1), QDate(2004, 12, 31)}));
    s.toggle(0);
    s.toggle(1);
    s.setNumber("0000000124");
    s.recordPrint(s.tickedRows());
    s.recordPrint({}); // a print with nothing ticked is no print
    QVERIFY(s.printed());
    s.toggle(2); // ticked after the print: not on the paper, so not on the invoice
    s.toggle(1); // unticked after the print: on the paper, so on the invoice
    // A number picked again and not printed does not change the paper's number.
    s.setNumber("0000000555");
    // close takes the date and time as arguments, so the stamps can be checked exactly.
    const auto r = s.close(db.conn(), QDate(2026, 12, 9), QTime(10, 11, 12));
    QCOMPARE(int(r.outcome), int(InvoiceSession::Written));
    QCOMPARE(r.rows, 2);
    for (qint64 id : {a, b}) {
        QCOMPARE(db.scalar("SELECT NomFakt FROM tabl WHERE ID=?", {id}).toString(), QStringLiteral("0000000124"));
        QCOMPARE(db.scalar("SELECT Fakt FROM tabl WHERE ID=?", {id}).toInt(), 1);
        QCOMPARE(db.scalar("SELECT DateMod FROM tabl WHERE ID=?", {id}).toString(), QStringLiteral("2026-12-09"));
        QCOMPARE(db.scalar("SELECT TimeMod FROM tabl WHERE ID=?", {id}).toString(), QStringLiteral("10:11:12"));
    }
    // Trip c was only ticked after the print: it stays free and gets no DateMod stamp.
    QCOMPARE(db.scalar("SELECT Fakt FROM tabl WHERE ID=?", {c}).toInt(), 0);
    QCOMPARE(db.scalar("SELECT NomFakt FROM tabl WHERE ID=?", {c}).toString(), kNoInvoice);
    QVERIFY(db.scalar("SELECT DateMod FROM tabl WHERE ID=?", {c}).isNull());
}

// Closing with no print frees every trip whose tick changed and stamps only those rows.
void TestInvoicing::closingWithoutPrintLeavesTripsFree()
{
    TestDb db;
    trip(db, QDate(2004, 3, 1), "К", 100);
    const qint64 b = trip(db, QDate(2004, 3, 2), "К", 200);
    const qint64 c = trip(db, QDate(2004, 3, 3), "К", 300);
    const InvoiceCriteria crit{"К", "", "", "", QDate(2004, 1, 1), QDate(2004, 12, 31)};
    {
        // No Space at all: nothing is written, even with a number chosen.
        InvoiceSession s;
        s.setTrips(readUninvoicedTrips(db.conn(), crit));
        s.setNumber("0000000001");
        // No toggles at all: close reports NothingWritten even though a number was set.
        QCOMPARE(int(s.close(db.conn(), QDate(2026, 1, 2), QTime(8, 0)).outcome), int(InvoiceSession::NothingWritten));
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE DateMod IS NOT NULL").toInt(), 0);
    }
    InvoiceSession s;
    s.setTrips(readUninvoicedTrips(db.conn(), crit));
    s.toggle(1);
    s.toggle(2);
    s.toggle(0);
    s.toggle(0); // ticked and unticked again: untouched
    // Closing takes the ticks back: it asks first, with no number to name.
    QCOMPARE(s.closingQuestion(), QStringLiteral("Фактурата не е отпечатана.\rКурсове с отметка: 2\r"
                                                 "При затваряне отметките се махат.\rДа затворя ли без печат?"));
    const auto r = s.close(db.conn(), QDate(2026, 1, 2), QTime(8, 0));
    QCOMPARE(r.rows, 2);
    QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE Fakt=0 AND NomFakt='0000000000'").toInt(), 3);
    // Only b and c carry the stamp; a was ticked and unticked again, so its row is left alone.
    QCOMPARE(db.scalar("SELECT group_concat(ID) FROM tabl WHERE DateMod='2026-01-02'").toString(),
             QString::number(b) + "," + QString::number(c));
}

// Before writing, close checks both the invoice number and every trip it would write, inside a
// transaction that is undone on refusal.
void TestInvoicing::closingRefusedWhenNumberOrTripTakenMeanwhile()
{
    TestDb db;
    const qint64 a = trip(db, QDate(2004, 3, 1), "К", 100);
    const qint64 b = trip(db, QDate(2004, 3, 2), "К", 200);
    const InvoiceCriteria crit{"К", "", "", "", QDate(2004, 1, 1), QDate(2004, 12, 31)};
    InvoiceSession s;
    s.setTrips(readUninvoicedTrips(db.conn(), crit));
    s.toggle(0);
    s.toggle(1);
    s.setNumber("0000000124");
    s.recordPrint(s.tickedRows());

    // Another copy of the program issued invoice 124 meanwhile.
    const qint64 other = trip(db, QDate(2004, 5, 1), "Друг", 1, "Пясък", "М", "СА1111АА", true, "0000000124");
    auto r = s.close(db.conn(), QDate(2026, 1, 2), QTime(8, 0));
    QCOMPARE(int(r.outcome), int(InvoiceSession::NumberTaken));
    QCOMPARE(r.number, QStringLiteral("0000000124"));
    QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE NomFakt='0000000124'").toInt(), 1);
    // After NumberTaken, forgetTaken drops both the number and the print, so the user must choose
    // and print again.
    s.forgetTaken(r);
    QVERIFY(!s.hasNumber());
    QVERIFY(!s.printed());
    db.exec("DELETE FROM tabl WHERE ID=?", {other});

    // A new number and a new print; meanwhile the other copy put trip b on its invoice.
    s.setNumber("0000000125");
    s.recordPrint(s.tickedRows());
    db.exec("UPDATE tabl SET Fakt=1, NomFakt='0000000900' WHERE ID=?", {b});
    // Trip a is updated before b is found taken. The rollback must undo a too, which the next
    // assertions check.
    r = s.close(db.conn(), QDate(2026, 1, 2), QTime(8, 0));
    QCOMPARE(int(r.outcome), int(InvoiceSession::TripsTaken));
    QCOMPARE(r.taken, QVector<qint64>{b});
    // Rolled back: trip a, written before b was found taken, is free again.
    QCOMPARE(db.scalar("SELECT NomFakt FROM tabl WHERE ID=?", {a}).toString(), kNoInvoice);
    QVERIFY(db.scalar("SELECT DateMod FROM tabl WHERE ID=?", {a}).isNull());
    QCOMPARE(db.scalar("SELECT NomFakt FROM tabl WHERE ID=?", {b}).toString(), QStringLiteral("0000000900"));
    // After TripsTaken, forgetTaken removes the taken trip from the list (count 1, sum 10000) and
    // voids the print. The number 125 is kept, because the next close writes it without a new
    // setNumber.
    s.forgetTaken(r);
    QCOMPARE(s.count(), 1);
    QCOMPARE(s.sumCents(), qint64(10000));
    QVERIFY(!s.printed());
    s.recordPrint(s.tickedRows());
    r = s.close(db.conn(), QDate(2026, 1, 2), QTime(8, 0));
    QCOMPARE(int(r.outcome), int(InvoiceSession::Written));
    QCOMPARE(db.scalar("SELECT NomFakt FROM tabl WHERE ID=?", {a}).toString(), QStringLiteral("0000000125"));
}

// refuseWrites makes the UPDATE of trip b's row fail. The write of trip a must then be rolled back
// and the transaction closed.
void TestInvoicing::failedWriteLeavesEverythingAsItWas()
{
    TestDb db;
    const qint64 a = trip(db, QDate(2004, 3, 1), "К", 100);
    const qint64 b = trip(db, QDate(2004, 3, 2), "К", 200);
    InvoiceSession s;
    s.setTrips(readUninvoicedTrips(db.conn(), {"К", "", "", "", QDate(2004, 1, 1), QDate(2004, 12, 31)}));
    s.toggle(0);
    s.toggle(1);
    s.setNumber("0000000001");
    s.recordPrint(s.tickedRows());
    db.refuseWrites("stop", "tabl", "UPDATE", QString("OLD.\"ID\"=%1").arg(b));
    const auto r = s.close(db.conn(), QDate(2026, 1, 2), QTime(8, 0));
    QCOMPARE(int(r.outcome), int(InvoiceSession::WriteFailed));
    QVERIFY(r.error.contains(QStringLiteral("Записът не отговаря на ограниченията")));
    QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE NomFakt<>'0000000000' OR DateMod IS NOT NULL").toInt(), 0);
    QVERIFY(!db.conn().inTransaction());
    // The screen keeps what it had: after the fault is gone, closing writes it all.
    QVERIFY(s.printed());
    db.allowWrites("stop", "tabl");
    QCOMPARE(s.close(db.conn(), QDate(2026, 1, 2), QTime(8, 0)).rows, 2);
    QCOMPARE(db.scalar("SELECT NomFakt FROM tabl WHERE ID=?", {a}).toString(), QStringLiteral("0000000001"));
}

// Three sessions edit invoice 42 in turn; each starts from what the previous one left in the
// table.
void TestInvoicing::correctingAnInvoice()
{
    TestDb db;
    const QString n = QStringLiteral("0000000042");
    const qint64 a = trip(db, QDate(2004, 3, 1), "К", 100, "П", "М", "СА1111АА", true, n);
    const qint64 b = trip(db, QDate(2004, 3, 2), "К", 200, "П", "М", "СА1111АА", true, n);
    const qint64 c = trip(db, QDate(2004, 3, 3), "К", 300, "П", "М", "СА1111АА", true, n);
    {
        // Printed, no Space: the table is unchanged.
        InvoiceSession s(InvoiceSession::EditFakt);
        s.setNumber(n);
        s.setTrips(readInvoiceTrips(db.conn(), n));
        s.recordPrint(s.tickedRows());
        // Printed with every trip still ticked, the close writes nothing and stamps nothing.
        QCOMPARE(s.close(db.conn(), QDate(2026, 1, 2), QTime(8, 0)).rows, 0);
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE DateMod IS NOT NULL").toInt(), 0);
    }
    {
        // One trip unticked: it leaves the invoice, the others keep it, all get the stamp.
        InvoiceSession s(InvoiceSession::EditFakt);
        s.setNumber(n);
        s.setTrips(readInvoiceTrips(db.conn(), n));
        QCOMPARE(s.sumCents(), qint64(60000));
        s.toggle(1);
        QCOMPARE(s.sumCents(), qint64(40000));
        // Unticking b takes it off the invoice. Trips a and c keep number 42 and Fakt 1, and all
        // three rows get the stamp.
        QCOMPARE(int(s.close(db.conn(), QDate(2026, 1, 2), QTime(8, 0)).outcome), int(InvoiceSession::Written));
        QCOMPARE(db.scalar("SELECT NomFakt FROM tabl WHERE ID=?", {b}).toString(), kNoInvoice);
        QCOMPARE(db.scalar("SELECT Fakt FROM tabl WHERE ID=?", {b}).toInt(), 0);
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE NomFakt=? AND Fakt=1", {n}).toInt(), 2);
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE DateMod='2026-01-02'").toInt(), 3);
    }
    {
        // Every trip unticked: the invoice is gone.
        InvoiceSession s(InvoiceSession::EditFakt);
        s.setNumber(n);
        // Only a and c are still on invoice 42 here, so indexes 0 and 1 untick both of them and no
        // row keeps the number.
        s.setTrips(readInvoiceTrips(db.conn(), n));
        s.toggle(0);
        s.toggle(1);
        QCOMPARE(s.sumCents(), qint64(0));
        s.close(db.conn(), QDate(2026, 1, 3), QTime(8, 0));
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE NomFakt=?", {n}).toInt(), 0);
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE Fakt=0").toInt(), 3);
        Q_UNUSED(a);
        Q_UNUSED(c);
    }
}

// stageInvoiceRows fills TempPlaten in a separate Temp.mdb connection. A second staging replaces
// the first, so the table holds only the rows of the latest print.
void TestInvoicing::twoPrintsStageOnlyTheirOwnRows()
{
    TestDb db;
    trip(db, QDate(2004, 3, 1), "К", 100);
    trip(db, QDate(2004, 3, 2), "К", 250.5);
    trip(db, QDate(2004, 3, 3), "К", 7.25);
    InvoiceSession s;
    s.setTrips(readUninvoicedTrips(db.conn(), {"К", "", "", "", QDate(2004, 1, 1), QDate(2004, 12, 31)}));
    Connection temp;
    temp.open("Data Source=" + db.folder() + "/Temp.mdb");
    createTempTableIn(temp, "TempPlaten");
    s.toggle(0);
    s.toggle(1);
    // Rows 0 and 1 are ticked here, giving two staged rows.
    stageInvoiceRows(temp, s.printRows(s.tickedRows()));
    QCOMPARE(temp.scalar("SELECT count(*) FROM TempPlaten").toInt(), 2);
    s.toggle(0);
    s.toggle(2);
    // Now trips b (2004-03-02) and c are ticked. They are numbered Red 1 and 2 in list order, so
    // Red 1 has b's date.
    const auto rows = s.printRows(s.tickedRows());
    stageInvoiceRows(temp, rows);
    QCOMPARE(temp.scalar("SELECT count(*) FROM TempPlaten").toInt(), 2);
    QCOMPARE(temp.scalar("SELECT group_concat(Red) FROM TempPlaten").toString(), QStringLiteral("1,2"));
    // Staged values are text: amounts with a decimal comma, ton to three places, km as a whole
    // number, and the date in ISO form.
    QCOMPARE(temp.scalar("SELECT Suma FROM TempPlaten WHERE Red=2").toString(), QStringLiteral("7,25"));
    QCOMPARE(temp.scalar("SELECT Ton FROM TempPlaten WHERE Red=1").toString(), QStringLiteral("20,000"));
    QCOMPARE(temp.scalar("SELECT KM FROM TempPlaten WHERE Red=1").toString(), QStringLiteral("120"));
    QCOMPARE(temp.scalar("SELECT Tarifa FROM TempPlaten WHERE Red=1").toString(), QStringLiteral("0,125"));
    QCOMPARE(temp.scalar("SELECT Data FROM TempPlaten WHERE Red=1").toString(), QStringLiteral("2004-03-02"));
    s.recordPrint(s.tickedRows());
    // The sum is 250,50 + 7,25 = 257,75, unaffected by staging or recording the print.
    QCOMPARE(s.sumCents(), qint64(25775));
}

QTEST_MAIN(TestInvoicing)
#include "test_invoicing.moc"
