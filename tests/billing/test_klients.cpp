/*
 * Drives the client trip statement through Qt Test: each test seeds a fresh database with trips,
 * fills the DiaSeekAll search singleton through setSeek, then constructs and loads a Klients
 * screen. Trips flow from the main table tabl into the scratch table TempKlients through
 * fillStatement. They are corrected or removed in the GridEX1 grid, printed through rptKlientS, or
 * saved to and loaded back from .kl files. Message boxes, report previews and file dialogs are
 * captured or answered by injected callbacks, so texts, counts and totals can be compared without
 * a user. The cleanup slot resets the injected file answer and the data currency after every test.
 */
#include "backends.h"
#include "billing/klients.h"
#include "billing/klientsfile.h"
#include "billing/klientsreport.h"
#include "billing/klientsrules.h"
#include "trips/kurs.h"
#include "trips/tripsave.h"
#include "common/currency.h"
#include "common/globals.h"
#include "dialogs/diaseekall.h"
#include "dialogs/dialog.h"
#include "dialogs/messages.h"
#include "platform/database.h"
#include "platform/grid.h"
#include "platform/numbers.h"
#include "printing/report.h"
#include "scratch/scratchrows.h"
#include "scratch/temptable.h"
#include "shell/commands.h"
#include "shell/targets.h"
#include "filedialogcheck.h"
#include "currencyscope.h"
#include "reportcheck.h"
#include "seed.h"
#include "testdb.h"
#include "typing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kelm;

namespace {

// Client of the March trips; seed also adds trips for a lower-case spelling and for a longer name,
// so only this exact text may be matched.
const QString kDark = QStringLiteral("Д'Арк ООД");
// Client of the two May trips, used wherever a test needs a second statement to load a file over.
const QString kAlen = QStringLiteral("Ален ЕООД");

// Inserts one trip for driver code A01 with bruto set to ton × km × tariff rounded to two places,
// for example 20 × 100 × 0.3 = 600.00; procent and neto stay 0. A null QVariant for car, route or
// goods stores SQL NULL.
void addTrip(TestDb &db, const QDate &d, const QVariant &car, const QString &client, const QVariant &route,
             const QVariant &goods, int km, double ton, double tariff)
{
    db.exec("INSERT INTO tabl (Data, kola, kod, Klient, Marsh, Tovar, km, ton, Tarifa, bruto, procent, neto) "
            "VALUES (?, ?, 'A01', ?, ?, ?, ?, ?, ?, ?, 0, 0)",
            {d, car, client, route, goods, km, ton, tariff, Round(ton * km * tariff, 2)});
}

// Thirteen trips: four of Д'Арк ООД inside March 2004, worth 600 + 400 + 50 + 70 = 1120 over 70350
// km and 41 t, then seven near-misses the statement must leave out, then the two May trips of Ален
// ЕООД.
void seed(TestDb &db)
{
    // A null QString variant, so the column gets NULL rather than an empty text.
    const QVariant none(QMetaType::fromType<QString>());
    // Д'Арк ООД in March 2004.
    addTrip(db, QDate(2004, 3, 1), "СА1111АА", kDark, "София - Пловдив", "100%_чист", 100, 20, 0.3);   // 600
    addTrip(db, QDate(2004, 3, 31), "СА1111АА", kDark, "Бургас - Варна", "Пясък", 200, 10, 0.2);       // 400
    addTrip(db, QDate(2004, 3, 15), "В2222ВВ", kDark, "Айтос - Бургас", "Пясък", 50, 10, 0.1);         // 50
    // 70000 km × 1 t × 0.001 = 70; this one trip makes the km total 70350 and is also the largest
    // km the km rule is shown to accept.
    addTrip(db, QDate(2004, 3, 15), "А3333АА", kDark, "Бяла - Русе", "100%Xчист", 70000, 1, 0.001);    // 70
    // 29 February and 1 April lie one day outside the March period, on either side of it.
    addTrip(db, QDate(2004, 2, 29), "СА1111АА", kDark, "Преди", "Пясък", 10, 1, 1);
    addTrip(db, QDate(2004, 4, 1), "СА1111АА", kDark, "След", "Пясък", 10, 1, 1);
    // Rows with NULL goods, NULL route or NULL car: none of them may be listed.
    addTrip(db, QDate(2004, 3, 10), "СА1111АА", kDark, "Без товар", none, 10, 1, 1);
    addTrip(db, QDate(2004, 3, 10), "СА1111АА", kDark, none, "Без маршрут", 10, 1, 1);
    addTrip(db, QDate(2004, 3, 10), none, kDark, "Без кола", "Пясък", 10, 1, 1);
    // The same client in other letter case, and then a longer name starting with it: both must
    // fall outside an exact client match.
    addTrip(db, QDate(2004, 3, 10), "СА1111АА", QStringLiteral("д'арк ООД"), "Друг", "Пясък", 10, 1, 1);
    addTrip(db, QDate(2004, 3, 10), "СА1111АА", QStringLiteral("Д'Арк ООД 2"), "Друг", "Пясък", 10, 1, 1);
    // Ален ЕООД in May 2004: 600.00 and 400.00.
    addTrip(db, QDate(2004, 5, 3), "СА1111АА", kAlen, "Видин - Лом", "Дърва", 100, 20, 0.3);
    addTrip(db, QDate(2004, 5, 4), "В2222ВВ", kAlen, "Арчар - Видин", "Дърва", 200, 10, 0.2);
}

// Fills the shared DiaSeekAll dialog as if the user had confirmed it (lYes), with the client, the
// optional goods, route and car texts, and the period as dd.MM.yyyy texts passed to seekPeriod;
// the defaults leave the three filters empty.
void setSeek(const QString &client, const QString &start, const QString &end, const QString &goods = {},
             const QString &route = {}, const QString &car = {})
{
    DiaSeekAll &s = DiaSeekAll::instance();
    s.lYes = true;
    s.Klient = client;
    s.Tovar = goods;
    s.Marsh = route;
    s.Kola = car;
    seekPeriod(s, start, end);
}

// Shows and activates a widget and fails the check if it does not become the active window within
// QTest's wait; processEvents then lets focus changes and queued handlers run before the next
// check.
void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QApplication::processEvents();
}

// Moves the current index to a 1-based column (col - 1 in the model) on the current row, after
// first turning that row into its visual position so the index matches the row the grid shows.
void goToColumn(Grid *g, int col)
{
    g->setCurrentIndex(g->model()->index(g->visualRow(g->currentRow()), col - 1));
}

// Types into a cell of the current row; leaveKey 40 moves down (storing the row),
// 0 leaves the cell editor open.
void typeInCell(Grid *g, int col, const QString &text, int leaveKey = 40)
{
    goToColumn(g, col);
    // Sends the key that opens the cell editor; the next lines rely on the editor's QLineEdit then
    // holding the focus.
    g->sendKey(113);
    auto *le = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(le);
    // Clears the old value, so the typed text replaces it instead of joining it.
    le->selectAll();
    le->del();
    typeText(le, text);
    if (leaveKey)
        g->sendKey(leaveKey);
}

// The visual row of a trip by its route.
int rowOf(Grid *g, const QString &route)
{
    // Walks visual positions in order and returns the row that rowAtVisual gives for the first one
    // whose column 2, the route, equals the text; -1 lets a test prove a row was removed.
    for (int v = 0; v < g->rowCount(); ++v)
        if (g->text(g->rowAtVisual(v), 2) == route)
            return g->rowAtVisual(v);
    return -1;
}

// Text of a control in the ReportFooter section of the last built statement report; Label1000,
// 1001 and 1002 hold net, VAT and total, 1003 the tons and 1004 the km.
QString footer(const QString &label)
{
    return rptKlientS().controlText(QStringLiteral("ReportFooter"), label);
}

// Reads the route control Text101 of each Detail row of the last built report, in printed order,
// so a test can check both order and which trips were printed.
QStringList printedRoutes()
{
    QStringList out;
    Report &r = rptKlientS();
    for (int i = 0; i < r.data().rowCount(); ++i)
        out << r.controlText(QStringLiteral("Detail"), QStringLiteral("Text101"), i);
    return out;
}

// 130 trips of 2010 with full-length texts (a 12-character car, 25-character
// client, route and goods) and a year's large sums, sought for their client.
void seekAYearOfWidestTrips(TestDb &db)
{
    // left(25) cuts the name to the 25-character length the comment above names.
    const QString client = QStringLiteral("Д'Арк Международни ЖШЩ ООД").left(25);
    // Days 1 to 130 after 1 January 2010 run from 2 January to 11 May; each trip is 39.999 × 3999
    // × 0.999 ≈ 159796, so the year sums to more than 20 million.
    for (int day = 1; day <= 130; ++day)
        addTrip(db, QDate(2010, 1, 1).addDays(day), "ХМ 8888 ХМ Р", client, "Велико Търново - Шумен ЖП",
                "Строителни материали - ЖБ", 3999, 39.999, 0.999);
    setSeek(client, "01.01.2010", "31.12.2010");
}

} // namespace

// Qt Test runs each private slot as one test in declaration order, with cleanup after every one.
class TestKlients : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clears the injected file-dialog answer and returns the data currency to leva, so a test that
    // sets a path or euro cannot leak it into the next test.
    void cleanup()
    {
        Klients::setFileAnswer({});
        setDataCurrency(Currency::Leva);
    }
    void rules();
    void tripsOfTheStatement();
    void copiedTripsKeepTheirStoredValues();
    void screenListsTheTripsAndItsTotals();
    void f4AndDeleteCorrectAndRemove();
    void correctionPastTheMoneyBoundIsRefused();
    void editingKeysStayInTheOpenCell();
    void unkeptCorrectionsAskBeforeClosing();
    void printoutWithVatOnTop();
    void filesKeepTheStatement();
    void foreignFilesAreRefused();
    void damagedFilesAreRefused();
    void filesOfAnotherCurrencyAreRefused();
    void aStatementOfPastedTextsLoadsBack();
    void failedOrCancelledSave();
    void savingOverTheDataFileIsRefused();
    void emptyStatement();
    void statementInEuro();
    void commandShowsOneScreen();

private:
    // Folder for screenshots and PDFs written during the run; QTemporaryDir removes it when the
    // test object goes away.
    QTemporaryDir m_out;
};

// The pure rules, without a screen: the trip amount rounded to two places, VAT of 20% added on top
// of the net, and which km and tariff texts are refused.
void TestKlients::rules()
{
    QCOMPARE(statementAmount(100, 20, 0.3), 600.0);
    QCOMPARE(statementAmount(3, 1.5, 0.335), 1.51); // 1.5075 to two decimals
    const VatFooter f = vatOnTop(600.0 + 400.0);
    QCOMPARE(moneyText(f.net), QStringLiteral("1000,00лв."));
    QCOMPARE(moneyText(f.vat), QStringLiteral("200,00лв."));
    QCOMPARE(moneyText(f.total), QStringLiteral("1200,00лв."));
    // 0.05 × 20% = 0.01 exactly, so the total is 0.06 with no rounding drift.
    const VatFooter g = vatOnTop(0.05);
    QCOMPARE(g.vat, 0.01);
    QCOMPARE(g.total, 0.06);

    // Accepted km: whole numbers, spaces around them, and a zero decimal part; refused: a
    // negative, a real fraction, a word, the empty text, exponent form and 100001.
    for (const char *ok : {"0", "70000", " 120 ", "12,0"})
        QVERIFY2(kmRefusal(QString::fromUtf8(ok)).isEmpty(), ok);
    for (const char *bad : {"-1", "1,5", "сто", "", "1e30", "100001"})
        QVERIFY2(kmRefusal(QString::fromUtf8(bad)).startsWith(QStringLiteral("Грешни километри!")), bad);
    // Tariffs take a comma or a dot as decimal sign; negatives, words, a huge exponent, nan and
    // inf are refused with the tariff message.
    for (const char *ok : {"0", "0,125", "0.125", "1000"})
        QVERIFY2(tariffRefusal(QString::fromUtf8(ok)).isEmpty(), ok);
    for (const char *bad : {"-0,1", "x", "1e300", "nan", "inf"})
        QVERIFY2(tariffRefusal(QString::fromUtf8(bad)).startsWith(QStringLiteral("Грешна тарифа!")), bad);
}

// Which trips the statement takes, and in what order they are copied.
void TestKlients::tripsOfTheStatement()
{
    TestDb db;
    seed(db);
    // Scratch table that fillStatement refills on each call; routes() reads Marsh back in rowid
    // order, which is the order rows were copied in.
    ScratchRows scratch(QStringLiteral("TempKlients"));
    auto routes = [&](const KlientCriteria &c) {
        fillStatement(db.conn(), scratch.conn(), c);
        QStringList out;
        scratch.conn().forEachRow("SELECT Marsh FROM TempKlients ORDER BY rowid", {}, {},
                                  [&out](const QVector<QVariant> &v) { out << v.at(0).toString(); });
        return out;
    };
    // Client, three empty filters, and the period from 1 to 31 March inclusive.
    KlientCriteria c{kDark, {}, {}, {}, QDate(2004, 3, 1), QDate(2004, 3, 31)};
    // The client matched exactly, both end days, empty fields never listed,
    // date then route order.
    QCOMPARE(routes(c), (QStringList{"София - Пловдив", "Айтос - Бургас", "Бяла - Русе", "Бургас - Варна"}));
    // KM keeps the full 70000 and Suma the stored amount of the trip.
    QCOMPARE(scratch.conn().scalar("SELECT KM FROM TempKlients WHERE Marsh='Бяла - Русе'").toInt(), 70000);
    QCOMPARE(scratch.conn().scalar("SELECT Suma FROM TempKlients WHERE Marsh='Бургас - Варна'").toDouble(), 400.0);
    // Goods holding % and _ are copied as they stand.
    QCOMPARE(scratch.conn().scalar("SELECT VidTovar FROM TempKlients WHERE Marsh='София - Пловдив'").toString(),
             QStringLiteral("100%_чист"));

    // Prefixes: "%" and "_" match only themselves, letters in any case.
    c.goods = QStringLiteral("100%_");
    // Only 100%_чист is left; 100%Xчист would match too if _ were a wildcard.
    QCOMPARE(routes(c), QStringList{"София - Пловдив"});
    c.goods = QStringLiteral("пяс");
    // Lower-case пяс matches Пясък, so the prefix ignores letter case for Cyrillic letters as
    // well.
    QCOMPARE(routes(c), (QStringList{"Айтос - Бургас", "Бургас - Варна"}));
    c.goods.clear();
    c.route = QStringLiteral("б");
    // Prefix only: Айтос - Бургас contains б but does not start with it; Бяла of 15 March comes
    // before Бургас of 31 March by date.
    QCOMPARE(routes(c), (QStringList{"Бяла - Русе", "Бургас - Варна"}));
    c.route.clear();
    c.car = QStringLiteral("СА1");
    // СА1 keeps the two March trips of СА1111АА.
    QCOMPARE(routes(c), (QStringList{"София - Пловдив", "Бургас - Варна"}));
    c.car = QStringLiteral("Х");
    // A prefix no car starts with leaves an empty list.
    QCOMPARE(routes(c), QStringList{});
}

// The trips are copied from the main database into the scratch file value by
// value: each keeps what is stored, a Null stays Null, and a copy replaces the
// rows of the one before.
void TestKlients::copiedTripsKeepTheirStoredValues()
{
    TestDb db;
    const QString route = QStringLiteral("Д'Арк \"Юг\" - 100%_Русе");
    const double tariff = 0.1 + 0.2; // no short decimal text for it
    // A trip whose route holds quotes, an apostrophe, % and _, with bruto set apart from its
    // product: 12.345 × 70000 × 0.3 would be 259245, so a copied 123456.78 proves the stored
    // amount is kept, not recomputed.
    db.exec("INSERT INTO tabl (Data, kola, kod, Klient, Marsh, Tovar, km, ton, Tarifa, bruto, procent, neto) "
            "VALUES (?, 'СА1111АА', 'A01', ?, ?, 'Пясък', 70000, 12.345, ?, 123456.78, 0, 0)",
            {QDate(2004, 3, 5), kDark, route, tariff});
    // A second trip with a NULL tariff and a zero amount.
    db.exec("INSERT INTO tabl (Data, kola, kod, Klient, Marsh, Tovar, km, ton, Tarifa, bruto, procent, neto) "
            "VALUES (?, 'СА1111АА', 'A01', ?, 'Без тарифа', 'Пясък', 10, 1, ?, 0, 0, 0)",
            {QDate(2004, 3, 6), kDark, QVariant()});
    ScratchRows scratch(QStringLiteral("TempKlients"));
    Connection &s = scratch.conn();
    // A leftover row that fillStatement must remove before copying.
    s.execute("INSERT INTO TempKlients (Data, Marsh) VALUES ('2001-01-01', 'От преди')");
    const KlientCriteria c{kDark, {}, {}, {}, QDate(2004, 3, 1), QDate(2004, 3, 31)};
    // fillStatement returns the number of rows copied; the leftover is not counted and is gone.
    QCOMPARE(fillStatement(db.conn(), s, c), 2);
    QCOMPARE(s.scalar("SELECT count(*) FROM TempKlients").toInt(), 2);
    QCOMPARE(s.scalar("SELECT Marsh FROM TempKlients ORDER BY rowid LIMIT 1").toString(), route);
    // Data stays a text value in ISO form.
    QCOMPARE(s.scalar("SELECT typeof(Data) || ' ' || Data FROM TempKlients WHERE Marsh=?", {route}).toString(),
             QStringLiteral("text 2004-03-05"));
    QCOMPARE(s.scalar("SELECT typeof(KM) FROM TempKlients WHERE Marsh=?", {route}).toString(), QStringLiteral("integer"));
    QCOMPARE(s.scalar("SELECT KM FROM TempKlients WHERE Marsh=?", {route}).toLongLong(), 70000);
    QCOMPARE(s.scalar("SELECT Ton FROM TempKlients WHERE Marsh=?", {route}).toDouble(), 12.345);
    // Compared with == because 0.1 + 0.2 is not 0.3 as a double; QCOMPARE's fuzzy compare could
    // not prove the copy kept the exact value.
    QVERIFY(s.scalar("SELECT Tarifa FROM TempKlients WHERE Marsh=?", {route}).toDouble() == tariff);
    QCOMPARE(s.scalar("SELECT Suma FROM TempKlients WHERE Marsh=?", {route}).toDouble(), 123456.78);
    QCOMPARE(s.scalar("SELECT count(*) FROM TempKlients WHERE Marsh='Без тарифа' AND Tarifa IS NULL").toInt(), 1);
    // Asked again, for another client: the rows of the first copy are gone.
    QCOMPARE(fillStatement(db.conn(), s, {kAlen, {}, {}, {}, QDate(2004, 3, 1), QDate(2004, 3, 31)}), 0);
    QCOMPARE(s.scalar("SELECT count(*) FROM TempKlients").toInt(), 0);
}

void TestKlients::screenListsTheTripsAndItsTotals()
{
    TestDb db;
    seed(db);
    // Captures message boxes instead of showing them; shown stays empty when load finds trips.
    MessageCapture mc;
    setSeek(kDark, "01.03.2004", "31.03.2004");
    Klients w;
    QVERIFY(w.load());
    QVERIFY(mc.shown.isEmpty());
    QCOMPARE(statusText(), QStringLiteral("Справка за курсове..."));
    QCOMPARE(w.windowTitle(), QStringLiteral("Тревалон 2.3 - Курсове на Д'Арк ООД"));
    // The heading carries today's date, not the period sought.
    QCOMPARE(w.Text1->text(), QStringLiteral("Курсове за клиент към ") + QDate::currentDate().toString("dd.MM.yyyy"));
    Grid *g = w.GridEX1;
    // Shown by date, then car; the copy keeps date-then-route.
    QCOMPARE(g->rowCount(), 4);
    // Visual rows 1 and 2 both fall on 15 March and are ordered by car, А3333АА (Бяла - Русе)
    // before В2222ВВ (Айтос - Бургас).
    QCOMPARE(g->text(g->rowAtVisual(1), 4), QStringLiteral("А3333АА"));
    QCOMPARE(g->text(g->rowAtVisual(2), 4), QStringLiteral("В2222ВВ"));
    // statementRows keeps the copy's date-then-route order, so its row 1 is Айтос - Бургас while
    // the grid shows Бяла - Русе there.
    QCOMPARE(w.statementRows().value(1, "Marsh").toString(), QStringLiteral("Айтос - Бургас"));
    QCOMPARE(g->text(g->rowAtVisual(0), 1), QStringLiteral("01.03.2004"));
    // Tons show three decimals and amounts two, with a decimal comma.
    QCOMPARE(g->text(g->rowAtVisual(0), 6), QStringLiteral("20,000"));
    QCOMPARE(g->text(g->rowAtVisual(0), 8), QStringLiteral("600,00"));
    const QStringList captions{"Дата", "Маршрут", "Товар", "Кола", "Км", "Тонаж", "Тар.", "Сума"};
    for (int i = 1; i <= 8; ++i) {
        QCOMPARE(g->Columns(i).caption(), captions.at(i - 1));
        // Only column 5 (Км) and column 7 (Тар.) may be edited.
        QCOMPARE(g->Columns(i).editable(), i == 5 || i == 7);
    }
    // Totals of the four trips: 100 + 200 + 50 + 70000 = 70350 km, 20 + 10 + 10 + 1 = 41 t and
    // 1120 in leva.
    QCOMPARE(w.Label2->text(), QStringLiteral("70350"));
    QCOMPARE(w.Label3->text(), QStringLiteral("41,00"));
    QCOMPARE(w.Label4->text(), QStringLiteral("1120,00лв."));
    // Before editing, the open-file button shows and the save button is hidden.
    QVERIFY(w.cmdOpenFile->isVisibleTo(&w));
    QVERIFY(!w.cmdSaveFile->isVisibleTo(&w));

    // At opening the grid has the keyboard on the second row; coming back to
    // the screen later leaves the row where the user left it.
    showActive(&w);
    QCOMPARE(QApplication::focusWidget(), g);
    QCOMPARE(g->currentRow(), g->rowAtVisual(1));
    g->setCurrentRow(g->rowAtVisual(2));
    QWidget other;
    showActive(&other);
    showActive(&w);
    QCOMPARE(g->currentRow(), g->rowAtVisual(2));
    // Screenshot kept in the temporary folder; another copy goes to the folder named by
    // KELM_REPORT_LOOK when that variable is set.
    w.grab().save(m_out.filePath("klients-open.png"));
    if (qEnvironmentVariableIsSet("KELM_REPORT_LOOK"))
        w.grab().save(QDir(qEnvironmentVariable("KELM_REPORT_LOOK")).filePath("klients-open.png"));

    // Nothing found: the message, and an empty screen with the design totals.
    setSeek(QStringLiteral("Никой"), "01.03.2004", "31.03.2004");
    Klients empty;
    QVERIFY(empty.load());
    // load still returns true when nothing is found; the message asks the user to check the search
    // conditions.
    QCOMPARE(mc.lastText(), QStringLiteral("Няма курсове при тези условия!\r\rПроверете си условията за търсене!"));
    QCOMPARE(empty.GridEX1->rowCount(), 0);
    QCOMPARE(empty.Label2->text(), QStringLiteral("км"));
    QCOMPARE(empty.Label4->text(), QStringLiteral("лв"));
}

void TestKlients::f4AndDeleteCorrectAndRemove()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    ReportCapture rc;
    setSeek(kDark, "01.03.2004", "31.03.2004");
    Klients w;
    QVERIFY(w.load());
    showActive(&w);
    Grid *g = w.GridEX1;
    // Cells are read-only until F4.
    QVERIFY(!g->allowEdit());
    g->sendKey(115); // F4: editing on, "Запис файл" in place of "Зареди файл"
    QVERIFY(g->allowEdit());
    QVERIFY(w.cmdSaveFile->isVisibleTo(&w) && w.cmdSaveFile->isEnabled());
    QVERIFY(!w.cmdOpenFile->isVisibleTo(&w));
    w.grab().save(m_out.filePath("klients-f4.png"));
    if (qEnvironmentVariableIsSet("KELM_REPORT_LOOK"))
        w.grab().save(QDir(qEnvironmentVariable("KELM_REPORT_LOOK")).filePath("klients-f4.png"));

    // Refused corrections keep the stored values.
    g->setCurrentRow(rowOf(g, "Бургас - Варна"));
    // A negative km is refused in the cell with the km message; the Esc sent next drops the typed
    // text.
    typeInCell(g, 5, QStringLiteral("-5"));
    QVERIFY(mc.lastText().startsWith(QStringLiteral("Грешни километри!")));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &esc);
    typeInCell(g, 7, QStringLiteral("abc"));
    QVERIFY(mc.lastText().startsWith(QStringLiteral("Грешна тарифа!")));
    QApplication::sendEvent(QApplication::focusWidget(), &esc);
    // commitRow stores the row, and TempKlients still holds the original 200 km.
    QVERIFY(g->commitRow());
    QCOMPARE(w.scratch().scalar("SELECT KM FROM TempKlients WHERE Marsh='Бургас - Варна'").toInt(), 200);

    // A correction taken into the row and then undone with Esc: the row and the
    // totals under the grid go back with it.
    g->setCurrentRow(rowOf(g, "Бургас - Варна"));
    typeInCell(g, 5, QStringLiteral("250"), 9); // Tab takes it, the row not yet left
    // 10 t × 250 km × 0.2 = 500 shows at once, and the total grows by 100 to 1220.
    QCOMPARE(g->text(rowOf(g, "Бургас - Варна"), 8), QStringLiteral("500,00"));
    QCOMPARE(w.Label4->text(), QStringLiteral("1220,00лв."));
    // Esc (27) on the grid undoes the row back to 200 km and 400.00, and the totals to 70350 km
    // and 1120.
    g->sendKey(27);
    QCOMPARE(g->text(rowOf(g, "Бургас - Варна"), 5), QStringLiteral("200"));
    QCOMPARE(g->text(rowOf(g, "Бургас - Варна"), 8), QStringLiteral("400,00"));
    QCOMPARE(w.Label2->text(), QStringLiteral("70350"));
    QCOMPARE(w.Label4->text(), QStringLiteral("1120,00лв."));

    // Keys an open cell has no use for leave the screen running; Enter takes the
    // value and the row stays; Backtab takes it too.
    mc.clear();
    // The row id kept to prove that neither Enter nor Backtab below moves the current row.
    const int burgas = rowOf(g, "Бургас - Варна");
    typeInCell(g, 7, QStringLiteral("0,3"), 0);
    auto *le = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(le);
    // F2 and F4 inside the open editor leave it open instead of acting on the grid.
    QTest::keyClick(le, Qt::Key_F2);
    QTest::keyClick(le, Qt::Key_F4);
    QVERIFY(g->isEditing());
    QTest::keyClick(le, Qt::Key_Return);
    QVERIFY(!g->isEditing());
    QCOMPARE(g->currentRow(), burgas);
    QCOMPARE(g->text(burgas, 8), QStringLiteral("600,00")); // 10 x 200 x 0.3
    // 1120 - 400 + 600 = 1320.
    QCOMPARE(w.Label4->text(), QStringLiteral("1320,00лв."));
    // With the tariff 0.3 already taken, 100 km gives 10 × 100 × 0.3 = 300, so the total is 1120 -
    // 400 + 300 = 1020.
    typeInCell(g, 5, QStringLiteral("100"), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(!g->isEditing());
    QCOMPARE(g->currentRow(), burgas);
    QCOMPARE(w.Label4->text(), QStringLiteral("1020,00лв.")); // 10 x 100 x 0.3
    // Esc undoes the whole row, tariff and km together, back to 1120.
    g->sendKey(27);
    QCOMPARE(w.Label4->text(), QStringLiteral("1120,00лв."));
    QVERIFY(mc.shown.isEmpty());

    // A correction: 10 t x 250 km x 0.2 = 500.00, stored when the row is left;
    // the row's amount and the totals follow it.
    mc.clear();
    g->setCurrentRow(rowOf(g, "Бургас - Варна"));
    typeInCell(g, 5, QStringLiteral("250"), 0);
    // commitRow does what leaving the row does: it stores 250 into TempKlients.
    QVERIFY(g->commitRow());
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    QCOMPARE(w.scratch().scalar("SELECT KM FROM TempKlients WHERE Marsh='Бургас - Варна'").toInt(), 250);
    QCOMPARE(g->text(rowOf(g, "Бургас - Варна"), 8), QStringLiteral("500,00"));
    // 70350 + 50 = 70400 km and 1120 + 100 = 1220.
    QCOMPARE(w.Label2->text(), QStringLiteral("70400"));
    QCOMPARE(w.Label4->text(), QStringLiteral("1220,00лв."));
    QCOMPARE(db.scalar("SELECT km FROM tabl WHERE Marsh='Бургас - Варна'").toInt(), 200); // never the trips

    // PgDn switches editing off; Delete too, and removes the row.
    g->sendKey(34);
    QVERIFY(!g->allowEdit());
    // F4 again, so the Delete below acts on an editable grid.
    g->sendKey(115);
    g->setCurrentRow(rowOf(g, "Айтос - Бургас"));
    g->sendKey(46);
    QVERIFY(!g->allowEdit());
    // Removing Айтос - Бургас (50.00, 10 t) leaves three rows, 1220 - 50 = 1170 and 41 - 10 = 31
    // t, in the scratch table as well, while tabl keeps all 13 seed trips.
    QCOMPARE(g->rowCount(), 3);
    QCOMPARE(rowOf(g, "Айтос - Бургас"), -1);
    QCOMPARE(w.scratch().scalar("SELECT count(*) FROM TempKlients").toInt(), 3);
    QCOMPARE(w.Label4->text(), QStringLiteral("1170,00лв."));
    QCOMPARE(w.Label3->text(), QStringLiteral("31,00"));
    QCOMPARE(db.count("tabl"), 13);

    // A tariff still open in its cell is taken by the print.
    g->sendKey(115);
    g->setCurrentRow(rowOf(g, "София - Пловдив"));
    typeInCell(g, 7, QStringLiteral("0,25"), 0); // 100 x 20 x 0.25 = 500
    QVERIFY(g->isEditing());
    // The print takes the value still open in the cell before building the report.
    w.cmdPrint->click();
    QCOMPARE(rc.shown.size(), 1);
    // Printed by route: Бургас, Бяла, София.
    QCOMPARE(printedRoutes(), (QStringList{"Бургас - Варна", "Бяла - Русе", "София - Пловдив"}));
    Report &r = rptKlientS();
    // Detail row 2 is София - Пловдив with its new tariff and amount.
    QCOMPARE(r.controlText("Detail", "Text105", 2), QStringLiteral("0,250"));
    QCOMPARE(r.controlText("Detail", "Text107", 2), QStringLiteral("500,00"));
    // Row 0 is Бургас - Варна with its stored 250 km.
    QCOMPARE(r.controlText("Detail", "Text106", 0), QStringLiteral("250"));
    QCOMPARE(footer("Label1000"), QStringLiteral("1070,00лв.")); // 500 + 70 + 500
    // VAT is 20% of 1070 = 214, total 1070 + 214 = 1284.
    QCOMPARE(footer("Label1001"), QStringLiteral("214,00лв."));
    QCOMPARE(footer("Label1002"), QStringLiteral("1284,00лв."));
    QCOMPARE(w.Label4->text(), QStringLiteral("1070,00лв.")); // the screen holds the same

    // Closing with a refused text still in a cell closes quietly: the statement
    // is left as it is.
    mc.clear();
    showActive(&w);
    g->SetFocus();
    g->sendKey(115);
    // сто is no number; closing with it still open shows no message at all.
    typeInCell(g, 5, QStringLiteral("сто"), 0);
    QVERIFY(g->isEditing());
    w.cmdClose->click();
    QApplication::processEvents();
    QVERIFY(!w.isVisible());
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
}

// A corrected "Км" or "Тар." whose row would be worth more than an amount of
// money is refused in its cell as a trip's is; the row and the totals stay.
void TestKlients::correctionPastTheMoneyBoundIsRefused()
{
    // The message for an amount above the bound, two lines joined.
    const QString overBound = joinLines({"Прекалено голяма сума на курса!",
                                         "Сумата на курса (тонаж x км x тарифа) не може да бъде по-голяма от 10000000 лв."});
    // The numbers of this call put the amount far above the bound, and the message is exactly the
    // joined text.
    QCOMPARE(statementCellRefusal(StatementCell::Km, "100000", 1, 10, 10000000), overBound);
    // 10 × 200 × 5000 = 10000000 exactly and is accepted, so the bound itself is allowed.
    QVERIFY(statementCellRefusal(StatementCell::Tariff, "5000", 200, 10, 0.2).isEmpty()); // 10000000,00 itself
    // A text that is no number still gets the plain km message.
    QVERIFY(statementCellRefusal(StatementCell::Km, "сто", 1, 10, 0.2).startsWith("Грешни километри!"));

    TestDb db;
    seed(db);
    MessageCapture mc;
    setSeek(kDark, "01.03.2004", "31.03.2004");
    Klients w;
    QVERIFY(w.load());
    showActive(&w);
    Grid *g = w.GridEX1;
    g->sendKey(115);
    const int row = rowOf(g, "Бургас - Варна"); // 10 t x 200 km x 0.2
    g->setCurrentRow(row);
    typeInCell(g, 5, QStringLiteral("100000"), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // 10 t x 100000 km x 0.2: taken
    QVERIFY(mc.shown.isEmpty());
    // 10 t × 100000 km × 10000000 is far over the bound; leaveKey 40 tries to leave the row.
    typeInCell(g, 7, QStringLiteral("10000000"));
    QCOMPARE(mc.shown.size(), 1);
    QCOMPARE(mc.lastText(), overBound);
    QVERIFY(g->isEditing()); // the cell keeps the text to be mended
    QApplication::processEvents();
    w.grab().save(m_out.filePath("klients-overbound.png"));
    // Esc drops only the refused tariff; the km of 100000 taken before stays.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!g->isEditing());
    QCOMPARE(g->text(row, 7), QStringLiteral("0,200"));
    // 10 × 100000 × 0.2 = 200000, and the total becomes 1120 - 400 + 200000 = 200720.
    QCOMPARE(g->text(row, 8), QStringLiteral("200000,00"));
    QCOMPARE(w.Label4->text(), QStringLiteral("200720,00лв."));
    QVERIFY(g->commitRow());
    QCOMPARE(w.scratch().scalar("SELECT Tarifa FROM TempKlients WHERE Marsh='Бургас - Варна'").toDouble(), 0.2);
    QCOMPARE(w.scratch().scalar("SELECT Suma FROM TempKlients WHERE Marsh='Бургас - Варна'").toDouble(), 200000.0);
    // tabl is never changed by corrections made in the statement.
    QCOMPARE(db.scalar("SELECT Tarifa FROM tabl WHERE Marsh='Бургас - Варна'").toDouble(), 0.2);
}

// Inside an open cell Delete, Backspace, Home, End, Left and Right edit the typed
// text: the cell stays open on its row, and the row and the totals follow only
// the value taken.
void TestKlients::editingKeysStayInTheOpenCell()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    setSeek(kDark, "01.03.2004", "31.03.2004");
    Klients w;
    QVERIFY(w.load());
    showActive(&w);
    Grid *g = w.GridEX1;
    g->sendKey(115);
    const int row = rowOf(g, "Бургас - Варна"); // 10 t x 200 km x 0.2 = 400.00
    g->setCurrentRow(row);
    // 1250 typed with the editor left open (leaveKey 0).
    typeInCell(g, 5, QStringLiteral("1250"), 0);
    auto *le = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(le);
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Delete}) // the "5" erased
        QTest::keyClick(le, key);
    QVERIFY(g->isEditing());
    // The cursor stands at 4 after typing; two Lefts take it to 2 and Delete removes the character
    // after it, so 1250 becomes 120.
    QCOMPARE(le->text(), QStringLiteral("120"));
    QCOMPARE(g->rowCount(), 4);
    QCOMPARE(g->currentRow(), row);
    // Until Return, the row and totals keep 200 km, 400.00 and 1120.
    QCOMPARE(g->text(row, 5), QStringLiteral("200"));
    QCOMPARE(g->text(row, 8), QStringLiteral("400,00"));
    QCOMPARE(w.Label4->text(), QStringLiteral("1120,00лв."));
    QTest::keyClick(le, Qt::Key_Return);
    QVERIFY(!g->isEditing());
    // 10 × 120 × 0.2 = 240, and the total is 1120 - 400 + 240 = 960.
    QCOMPARE(g->text(row, 8), QStringLiteral("240,00"));
    QCOMPARE(w.Label4->text(), QStringLiteral("960,00лв."));

    typeInCell(g, 5, QStringLiteral("1200"), 0);
    le = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(le);
    QTest::keyClick(le, Qt::Key_Home);
    QVERIFY(g->isEditing());
    QCOMPARE(le->cursorPosition(), 0);
    QCOMPARE(g->currentRow(), row);
    // Delete at position 0 gives 200; Shift+Left from the end selects the last 0 and Backspace
    // removes it (20); Right stays at the end and 5 is added, giving 205.
    QTest::keyClick(le, Qt::Key_Delete);
    QTest::keyClick(le, Qt::Key_End);
    QTest::keyClick(le, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(le, Qt::Key_Backspace);
    QTest::keyClick(le, Qt::Key_Right);
    typeText(le, QStringLiteral("5"));
    QVERIFY(g->isEditing());
    QCOMPARE(le->text(), QStringLiteral("205"));
    QCOMPARE(w.Label4->text(), QStringLiteral("960,00лв."));
    QTest::keyClick(le, Qt::Key_Return);
    // 10 × 205 × 0.2 = 410, and the total is 960 - 240 + 410 = 1130.
    QCOMPARE(g->text(row, 8), QStringLiteral("410,00"));
    QCOMPARE(w.Label4->text(), QStringLiteral("1130,00лв."));
    // With no cell open the keys are the grid's again: Home goes to the first
    // row, Delete removes a row.
    g->sendKey(36);
    QCOMPARE(g->currentRow(), g->rowAtVisual(0));
    g->sendKey(46);
    QCOMPARE(g->rowCount(), 3);
    QVERIFY(mc.shown.isEmpty());
}

// Corrections neither printed nor saved: closing asks first, and Enter (the
// default) keeps the screen with them; yes closes.
void TestKlients::unkeptCorrectionsAskBeforeClosing()
{
    TestDb db;
    seed(db);
    setSeek(kDark, "01.03.2004", "31.03.2004");
    Klients w;
    QVERIFY(w.load());
    showActive(&w);
    Grid *g = w.GridEX1;
    g->sendKey(115);
    g->setCurrentRow(rowOf(g, "Айтос - Бургас"));
    // The km goes into the row and the row is stored as it is left.
    typeInCell(g, 5, QStringLiteral("250")); // 10 t x 250 km x 0.1, stored as the row is left
    // 10 × 250 × 0.1 = 250, so 1120 - 50 + 250 = 1320.
    QCOMPARE(w.Label4->text(), QStringLiteral("1320,00лв."));
    QString asked;
    bool enterRefuses = false;
    // The question box runs its own event loop, so the check is queued on a zero timer that fires
    // inside it: it reads the text, checks which button is default, saves a combined screenshot
    // and answers with Return.
    QTimer::singleShot(0, &w, [&] {
        Dialog &box = Dialog::instance();
        // Does nothing if the question box is not the active modal widget, leaving asked empty so
        // the checks below fail.
        if (QApplication::activeModalWidget() != &box)
            return;
        asked = box.Label1->text();
        enterRefuses = box.CancelButton->isDefault() && !box.OKButton->isDefault();
        QPixmap both = w.grab();
        // Draws the box over the screen's grab at its offset from the screen's top-left corner.
        QPainter(&both).drawPixmap(box.mapToGlobal(QPoint()) - w.mapToGlobal(QPoint()), box.grab());
        both.save(m_out.filePath("klients-ask.png"));
        QTest::keyClick(&box, Qt::Key_Return);
    });
    QTest::keyClick(g, Qt::Key_Escape); // no cell open
    QCOMPARE(asked, QStringLiteral("Корекциите в справката не са нито отпечатани, нито записани във файл!\n"
                                   "При затваряне те ще бъдат загубени.\nДа затворя ли справката?"));
    // Cancel is the default button, so Return keeps the screen open.
    QVERIFY(enterRefuses);
    QVERIFY(w.isVisible());
    QCOMPARE(g->text(rowOf(g, "Айтос - Бургас"), 5), QStringLiteral("250"));
    QCOMPARE(w.Label4->text(), QStringLiteral("1320,00лв."));
    QCOMPARE(w.scratch().scalar("SELECT KM FROM TempKlients WHERE Marsh='Айтос - Бургас'").toInt(), 250);

    // A close from outside asks too; yes closes.
    MessageCapture mc;
    // MessageCapture answers the next question with yes.
    mc.answers << true;
    // A close() from code passes through the same question.
    w.close();
    QCOMPARE(mc.shown.size(), 1);
    QCOMPARE(mc.shown.at(0).kind, ShownMessage::Confirm);
    QVERIFY(!w.isVisible());

    // A row taken off the statement is a correction as well.
    Klients d;
    QVERIFY(d.load());
    showActive(&d);
    d.GridEX1->sendKey(46);
    mc.clear();
    mc.answers << true;
    d.close();
    QCOMPARE(mc.shown.size(), 1);
    QVERIFY(!d.isVisible());
}

void TestKlients::printoutWithVatOnTop()
{
    TestDb db;
    seed(db);
    // The firm name is shown in the report's header.
    gFirmName = QStringLiteral("Тревалон ООД");
    MessageCapture mc;
    ReportCapture rc;
    setSeek(kAlen, "01.05.2004", "31.05.2004");
    Klients w;
    QVERIFY(w.load());
    w.cmdPrint->click();
    QCOMPARE(rc.shown.size(), 1);
    QCOMPARE(rc.shown.at(0).caption, QStringLiteral("Тревалон 2.3 - Справка за курсове"));
    // The preview is not modal.
    QVERIFY(!rc.shown.at(0).modal);
    // flgPrint records that the statement was printed.
    QVERIFY(w.flgPrint);
    Report &r = rptKlientS();
    QCOMPARE(r.controlText("ReportHeader", "Label3"), QStringLiteral("Извършени от Тревалон ООД курсове"));
    QCOMPARE(r.controlText("ReportHeader", "Label4"), QStringLiteral("по заявка на Ален ЕООД"));
    QCOMPARE(r.controlText("ReportHeader", "Label5"), QStringLiteral("за периода от 01.05.2004 до 31.05.2004"));
    QCOMPARE(r.controlText("PageFooter", "Label6"), QStringLiteral("Тревалон 2.3"));
    // Route, then date.
    QCOMPARE(printedRoutes(), (QStringList{"Арчар - Видин", "Видин - Лом"}));
    // Row 0 is Арчар - Видин of 4 May, car В2222ВВ, 10 t.
    QCOMPARE(r.controlText("Detail", "Text100", 0), QStringLiteral("04.05.2004"));
    QCOMPARE(r.controlText("Detail", "Text103", 0), QStringLiteral("В2222ВВ"));
    QCOMPARE(r.controlText("Detail", "Text104", 0), QStringLiteral("10,000"));
    QCOMPARE(r.controlText("Detail", "Text107", 1), QStringLiteral("600,00"));
    // 600 + 400 = 1000 net, VAT 200 and total 1200; 20 + 10 = 30 t and 100 + 200 = 300 km.
    QCOMPARE(footer("Label1000"), QStringLiteral("1000,00лв."));
    QCOMPARE(footer("Label1001"), QStringLiteral("200,00лв."));
    QCOMPARE(footer("Label1002"), QStringLiteral("1200,00лв."));
    QCOMPARE(footer("Label1003"), QStringLiteral("30 t"));
    QCOMPARE(footer("Label1004"), QStringLiteral("300 км"));
    QCOMPARE(r.margin(1), 1440);
    QCOMPARE(r.margin(4), 1000);
    // The written PDF must be larger than 1000 bytes.
    QVERIFY(QFileInfo(writeReportPdf(r, m_out.path())).size() > 1000);

    // A second print lists every trip once, with the same footer.
    QStringList first;
    // Snapshot of every detail text, Text100 to Text107 on each row.
    for (int i = 0; i < r.data().rowCount(); ++i)
        for (int c = 100; c <= 107; ++c)
            first << r.controlText("Detail", QStringLiteral("Text%1").arg(c), i);
    const QString total = footer("Label1002");
    w.cmdPrint->click();
    QCOMPARE(rc.shown.size(), 2);
    QStringList second;
    for (int i = 0; i < r.data().rowCount(); ++i)
        for (int c = 100; c <= 107; ++c)
            second << r.controlText("Detail", QStringLiteral("Text%1").arg(c), i);
    QCOMPARE(second, first);
    QCOMPARE(footer("Label1002"), total);
    // TempKlientsNew holds the two printed rows after both prints, not four.
    QCOMPARE(w.scratch().scalar("SELECT count(*) FROM TempKlientsNew").toInt(), 2);
    QVERIFY(mc.shown.isEmpty());
    // No text is cut or overlapping on page 0.
    QCOMPARE(cutOrOverlappingTexts(r, 0), 0);

    // Full-length texts (a 12-character car, 25-character route and goods) and
    // a year's large sums fit.
    seekAYearOfWidestTrips(db);
    Klients big;
    QVERIFY(big.load());
    big.cmdPrint->click();
    // The 130 rows need more than one page.
    QVERIFY(r.pageCount() > 1);
    QCOMPARE(r.data().rowCount(), 130);
    QCOMPARE(big.scratch().scalar("SELECT count(*) FROM TempKlientsNew").toInt(), 130);
    // The last row by rowid is 11 May 2010, the 130th day after 1 January.
    QCOMPARE(big.scratch().scalar("SELECT Data FROM TempKlientsNew ORDER BY rowid DESC").toString(),
             QStringLiteral("2010-05-11"));
    QCOMPARE(cutOrOverlappingTexts(r, 0), 0);
    // Both the first and the last page are checked.
    QCOMPARE(cutOrOverlappingTexts(r, r.pageCount() - 1), 0);
    if (qEnvironmentVariableIsSet("KELM_REPORT_LOOK"))
        r.exportPdf(QDir(qEnvironmentVariable("KELM_REPORT_LOOK")).filePath("rptKlientS-long.pdf"));
}

// Save, close, a new opening for another client, load, print: the printout
// names the file's client and period, and the removed trip stays removed.
void TestKlients::filesKeepTheStatement()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    ReportCapture rc;
    const QString path = QDir(db.folder()).filePath("darc.kl");
    setSeek(kDark, "01.03.2004", "31.03.2004");
    {
        Klients w;
        QVERIFY(w.load());
        showActive(&w);
        Grid *g = w.GridEX1;
        // After a Delete the save button shows, with no F4 pressed.
        g->setCurrentRow(rowOf(g, "Айтос - Бургас"));
        g->sendKey(46);
        QVERIFY(w.cmdSaveFile->isVisibleTo(&w));
        QString title, filter, folder, suffix, changes = QStringLiteral("not asked");
        // The injected answer records how the dialog was set up and returns the path as if the
        // user had picked it.
        Klients::setFileAnswer([&](QFileDialog &d) {
            changes = fileDialogChanges(&d);
            title = d.windowTitle();
            filter = d.nameFilters().join("|");
            folder = d.directory().absolutePath();
            suffix = d.defaultSuffix();
            return path;
        });
        w.cmdSaveFile->click();
        QCOMPARE(changes, QString());
        QCOMPARE(title, QStringLiteral("Запис на данни за клиенти"));
        QCOMPARE(filter, QStringLiteral("Данни за клиенти (*.kl)"));
        QCOMPARE(folder, QDir(db.folder()).absolutePath());
        QCOMPARE(suffix, QStringLiteral("kl"));
        QVERIFY(w.flgSave);
        QVERIFY(!w.isVisible()); // a save closes the screen
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    }
    QVERIFY(QFileInfo(path).isFile());
    // No hidden leftover named after the file (.darc) is left in the folder.
    QCOMPARE(QDir(db.folder()).entryList(QDir::Hidden | QDir::Files).filter(".darc").size(), 0);
    {
        // The file is an ordinary SQLite file: the removed trip is not in it.
        Connection f;
        // The file opens through the same connection-string form the program uses and holds the
        // three kept rows and the client in KlientsFile.
        f.open("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";");
        QCOMPARE(f.scalar("SELECT count(*) FROM TempKlients").toInt(), 3);
        QCOMPARE(f.scalar("SELECT count(*) FROM TempKlients WHERE Marsh='Айтос - Бургас'").toInt(), 0);
        QCOMPARE(f.scalar("SELECT Klient FROM KlientsFile").toString(), kDark);
    }

    // Another client's screen; loading the file replaces both its rows and its subject.
    setSeek(kAlen, "01.05.2004", "31.05.2004");
    Klients w;
    QVERIFY(w.load());
    QString title, changes = QStringLiteral("not asked");
    Klients::setFileAnswer([&](QFileDialog &d) {
        changes = fileDialogChanges(&d);
        title = d.windowTitle();
        return path;
    });
    w.cmdOpenFile->click();
    QCOMPARE(changes, QString());
    QCOMPARE(title, QStringLiteral("Зареждане на данни за клиенти"));
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    QVERIFY(w.flgLoad);
    QCOMPARE(w.GridEX1->rowCount(), 3);
    // The loaded rows are sorted by columns 1 and 4, date then car.
    QCOMPARE(w.GridEX1->sortColumns(), (QList<int>{1, 4}));
    // Visual row 1 is now Бяла - Русе (15 March, А3333АА), since Айтос - Бургас was removed before
    // the save.
    QCOMPARE(w.GridEX1->text(w.GridEX1->rowAtVisual(1), 2), QStringLiteral("Бяла - Русе"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Тревалон 2.3 - Курсове на Д'Арк ООД"));
    // 1120 - 50 = 1070.
    QCOMPARE(w.Label4->text(), QStringLiteral("1070,00лв."));
    w.cmdPrint->click();
    QCOMPARE(rc.shown.size(), 1);
    Report &r = rptKlientS();
    QCOMPARE(r.controlText("ReportHeader", "Label4"), QStringLiteral("по заявка на Д'Арк ООД"));
    QCOMPARE(r.controlText("ReportHeader", "Label5"), QStringLiteral("за периода от 01.03.2004 до 31.03.2004"));
    QVERIFY(!printedRoutes().contains("Айтос - Бургас"));
    QCOMPARE(printedRoutes().size(), 3);
    QCOMPARE(footer("Label1000"), QStringLiteral("1070,00лв."));
}

void TestKlients::foreignFilesAreRefused()
{
    SQLITE_ONLY("statement files made from a copy of Kelm.mdb");
    TestDb db;
    seed(db);
    MessageCapture mc;
    const QDir dir(db.folder());
    // A good file to cut short.
    setSeek(kDark, "01.03.2004", "31.03.2004");
    const QString good = dir.filePath("good.kl");
    {
        ScratchRows s(QStringLiteral("TempKlients"));
        fillStatement(db.conn(), s.conn(), {kDark, {}, {}, {}, QDate(2004, 3, 1), QDate(2004, 3, 31)});
        saveStatementFile(s.conn(), {kDark, QDate(2004, 3, 1), QDate(2004, 3, 31)}, good);
    }
    // Raw bytes of the good file, to build cut copies from.
    QFile g(good);
    QVERIFY(g.open(QIODevice::ReadOnly));
    const QByteArray bytes = g.readAll();
    g.close();
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return dir.filePath(name);
    };
    // A text file, the first half, all but the last 100 bytes, and an empty file.
    QStringList foreign{write("text.kl", "Справка за клиент\n"), write("cut.kl", bytes.left(bytes.size() / 2)),
                        write("cut2.kl", bytes.left(bytes.size() - 100)), write("empty.kl", QByteArray())};
    // A copy of the program's own database.
    QVERIFY(QFile::copy(db.dbPath(), dir.filePath("kelm.kl")));
    foreign << dir.filePath("kelm.kl");
    {
        // Look-alike tables without our mark.
        Connection c;
        c.open("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("alike.kl") + ";");
        createTempTableIn(c, QStringLiteral("TempKlients"));
        c.execute("CREATE TABLE KlientsFile (Klient TEXT, StartData DATE, EndData DATE)");
        c.execute("INSERT INTO TempKlients (Marsh) VALUES ('Чужд')");
    }
    foreign << dir.filePath("alike.kl");

    setSeek(kAlen, "01.05.2004", "31.05.2004");
    Klients w;
    QVERIFY(w.load());
    // Every refusal shows one warning and leaves Ален's two rows and subject in place.
    for (const QString &path : foreign) {
        mc.clear();
        Klients::setFileAnswer([&path](QFileDialog &) { return path; });
        w.cmdOpenFile->click();
        QCOMPARE(mc.shown.size(), 1);
        QCOMPARE(mc.lastCaption(), QStringLiteral("ВНИМАНИЕ!"));
        QVERIFY2(mc.lastText().contains(QStringLiteral("не е файл с данни за клиенти")), qPrintable(path));
        QVERIFY(!w.flgLoad);
        QCOMPARE(w.GridEX1->rowCount(), 2);
        QCOMPARE(w.scratch().scalar("SELECT count(*) FROM TempKlients").toInt(), 2);
        QCOMPARE(w.subject().client, kAlen);
    }
    // The file the user picked is only read.
    QCOMPARE(QFileInfo(dir.filePath("cut.kl")).size(), bytes.size() / 2);

    // The good file still loads.
    Klients::setFileAnswer([&good](QFileDialog &) { return good; });
    // After all the refusals the good file still loads: four rows and Д'Арк as subject.
    w.cmdOpenFile->click();
    QVERIFY(w.flgLoad);
    QCOMPARE(w.GridEX1->rowCount(), 4);
    QCOMPARE(w.subject().client, kDark);
}

// A file of ours with one value as a changed byte leaves it: refused whole, with
// the file and the row named, and the screen's rows and totals as they were.
void TestKlients::damagedFilesAreRefused()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    const QDir dir(db.folder());
    const QString good = dir.filePath("good.kl");
    {
        ScratchRows s(QStringLiteral("TempKlients"));
        fillStatement(db.conn(), s.conn(), {kDark, {}, {}, {}, QDate(2004, 3, 1), QDate(2004, 3, 31)});
        saveStatementFile(s.conn(), {kDark, QDate(2004, 3, 1), QDate(2004, 3, 31)}, good);
    }
    // Each damaged file is the good file with one UPDATE applied, paired with the reason the
    // refusal must name.
    const struct {
        const char *name, *damage, *fault;
    } files[] = {{"tariff.kl", "UPDATE TempKlients SET Tarifa=-6553.6 WHERE rowid=2", "Ред 2: грешна тарифа!"},
                 {"date.kl", "UPDATE TempKlients SET Data='' WHERE rowid=3", "Ред 3: грешна дата!"},
                 {"amount.kl", "UPDATE TempKlients SET Suma=94365581.66 WHERE rowid=1", "Ред 1: грешна сума!"},
                 // A period no date box takes, though every row's date is in it.
                 {"period.kl", "UPDATE KlientsFile SET StartData='0100-01-01', EndData='9999-12-31'",
                  "Грешен клиент или период!"}};

    setSeek(kAlen, "01.05.2004", "31.05.2004");
    Klients w;
    QVERIFY(w.load());
    showActive(&w);
    // Totals before any attempt, compared again after each refusal.
    const QStringList totals{w.Label2->text(), w.Label3->text(), w.Label4->text()};
    QCOMPARE(totals.last(), QStringLiteral("1000,00лв."));
    for (const auto &f : files) {
        const QString path = dir.filePath(QString::fromUtf8(f.name));
        // QFile::copy does not overwrite, so each name must be new.
        QVERIFY(QFile::copy(good, path));
        {
            Connection c;
            c.open("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";");
            // execute returns the rows changed; exactly one must change for the damage to be in
            // place.
            QCOMPARE(c.execute(QString::fromUtf8(f.damage)), 1);
        }
        mc.clear();
        Klients::setFileAnswer([&path](QFileDialog &) { return path; });
        w.cmdOpenFile->click();
        QCOMPARE(mc.shown.size(), 1);
        QCOMPARE(mc.lastCaption(), QStringLiteral("ВНИМАНИЕ!"));
        // The message joins its lines with \r and names the path with native separators.
        QCOMPARE(mc.lastText(), QStringLiteral("Файлът „%1“ е повреден и не е зареден!\r%2\rДанните на екрана не са "
                                               "променени.")
                                    .arg(QDir::toNativeSeparators(path), QString::fromUtf8(f.fault)));
        QVERIFY(!w.flgLoad);
        QCOMPARE(w.GridEX1->rowCount(), 2);
        QCOMPARE(w.scratch().scalar("SELECT count(*) FROM TempKlients").toInt(), 2);
        QCOMPARE((QStringList{w.Label2->text(), w.Label3->text(), w.Label4->text()}), totals);
        QCOMPARE(w.subject().client, kAlen);
    }
    // The file they were made from loads.
    Klients::setFileAnswer([&good](QFileDialog &) { return good; });
    w.cmdOpenFile->click();
    QVERIFY2(w.flgLoad, qPrintable(mc.lastText()));
    QCOMPARE(w.GridEX1->rowCount(), 4);
}

// A trip typed with pasted texts (a soft hyphen and a zero-width space in the
// route, the line feed a spreadsheet cell ends in after the client) is stored
// without what cannot be seen; its statement, with a trip stored before that
// (a soft hyphen in its route), is saved to a file and loads back.
void TestKlients::aStatementOfPastedTextsLoadsBack()
{
    TestDb db;
    seed(db);
    // A driver with code A01, the code addTrip uses.
    db.exec("INSERT INTO shof (kod, ime) VALUES ('A01', 'Иван Петров')");
    // A trip already stored with a soft hyphen in its route; it must load back with the hyphen
    // kept.
    addTrip(db, QDate(2004, 3, 20), "СА1111АА", kDark, QStringLiteral("Плевен\u00AD - Ловеч"), "Пясък", 10, 10, 0.3);
    MessageCapture mc;
    // Selects the whole text and pastes the clipboard over it with Ctrl+V.
    const auto pasteInto = [](QLineEdit *le, const QString &text) {
        le->setFocus();
        le->selectAll();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(le, Qt::Key_V, Qt::ControlModifier);
    };
    const auto paste = [&pasteInto](QComboBox *c, const QString &text) { pasteInto(c->lineEdit(), text); };
    // Clears the box and types the text key by key.
    const auto typeInto = [](QLineEdit *le, const QString &text) {
        le->setFocus();
        le->selectAll();
        le->del();
        typeText(le, text);
    };
    {
        // gSeekMode NewKurs opens the trip screen for a new trip.
        gSeekMode = QStringLiteral("NewKurs");
        Kurs k;
        QVERIFY(k.load());
        showActive(&k);
        mc.clear();
        k.Combo5->setCurrentIndex(0);
        k.Combo1->setEditText(QStringLiteral("СА1111АА"));
        // A box with no length of its own keeps the rule too: the date of a spreadsheet cell.
        QLineEdit *date = k.findChild<QLineEdit *>(QStringLiteral("txtFields(1)"));
        // The line break that a spreadsheet cell ends in is dropped from the date box.
        pasteInto(date, QStringLiteral("16.03.2004\r\n"));
        QCOMPARE(date->text(), QStringLiteral("16.03.2004"));
        typeInto(k.findChild<QLineEdit *>(QStringLiteral("txtFields(12)")), QStringLiteral("10"));
        typeInto(k.findChild<QLineEdit *>(QStringLiteral("txtFields(4)")), QStringLiteral("40"));
        typeInto(k.txtTarifa, QStringLiteral("0,2"));
        // The soft hyphen and the zero-width space are removed on paste.
        paste(k.Combo2, QStringLiteral("София\u00AD - \u200BВарна"));
        QCOMPARE(k.Combo2->currentText(), QStringLiteral("София - Варна"));
        // Pasted amid the text, the cursor stands after what was put in.
        QLineEdit *route = k.Combo2->lineEdit();
        route->setCursorPosition(5);
        // Pasting a zero-width space, a comma and a soft hyphen at position 5 inserts only the
        // comma, so the cursor ends at 6, right after it.
        QApplication::clipboard()->setText(QStringLiteral("\u200B,\u00AD"));
        QTest::keyClick(route, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(route->text(), QStringLiteral("София, - Варна"));
        QCOMPARE(route->cursorPosition(), 6);
        paste(k.Combo2, QStringLiteral("София\u00AD - \u200BВарна"));
        // The trailing line feed is dropped from the client.
        paste(k.Combo3, kDark + QStringLiteral("\n"));
        QCOMPARE(k.Combo3->currentText(), kDark);
        k.Combo4->setEditText(QStringLiteral("Пясък"));
        auto *save = k.findChild<QAbstractButton *>(QStringLiteral("cmdUpdate"));
        QVERIFY(save);
        save->click();
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    }
    // The stored client and route carry none of the invisible characters.
    QCOMPARE(db.scalar("SELECT Klient FROM tabl WHERE Data='2004-03-16'").toString(), kDark);
    QCOMPARE(db.scalar("SELECT Marsh FROM tabl WHERE Data='2004-03-16'").toString(), QStringLiteral("София - Варна"));

    const QString path = QDir(db.folder()).filePath("pasted.kl");
    setSeek(kDark, "01.03.2004", "31.03.2004");
    {
        Klients w;
        QVERIFY(w.load());
        showActive(&w);
        // Six rows: the four March trips, the one typed for 16 March and the soft-hyphen one of 20
        // March.
        QCOMPARE(w.GridEX1->rowCount(), 6);
        w.GridEX1->setCurrentRow(rowOf(w.GridEX1, "Айтос - Бургас"));
        w.GridEX1->sendKey(46); // a row taken out: the statement is worth a file
        Klients::setFileAnswer([&path](QFileDialog &) { return path; });
        w.cmdSaveFile->click();
        QVERIFY(w.flgSave);
    }
    setSeek(kAlen, "01.05.2004", "31.05.2004");
    Klients w;
    QVERIFY(w.load());
    Klients::setFileAnswer([&path](QFileDialog &) { return path; });
    w.cmdOpenFile->click();
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    QVERIFY(w.flgLoad);
    // Five rows: the six less the one deleted before the save.
    QCOMPARE(w.GridEX1->rowCount(), 5);
    QCOMPARE(w.subject().client, kDark);
    QVERIFY(rowOf(w.GridEX1, QStringLiteral("София - Варна")) >= 0);
    QVERIFY(rowOf(w.GridEX1, QStringLiteral("Плевен\u00AD - Ловеч")) >= 0);
}

// A statement file keeps the currency of its amounts; one written before files
// knew it is in leva. A file in another currency than the data's is refused,
// the message naming both, and the screen keeps its rows.
void TestKlients::filesOfAnotherCurrencyAreRefused()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    const QDir dir(db.folder());
    // Sets both the currency stored in KelmCfg and the program's current one, so saving and
    // checking agree.
    auto useCurrency = [&db](Currency c) {
        db.exec("UPDATE KelmCfg SET Valuta=?", {currencyCode(c)});
        setDataCurrency(c);
    };
    // Saves the March statement of Д'Арк ООД under the given name in the current currency.
    auto saveDark = [&](const QString &name) {
        ScratchRows s(QStringLiteral("TempKlients"));
        fillStatement(db.conn(), s.conn(), {kDark, {}, {}, {}, QDate(2004, 3, 1), QDate(2004, 3, 31)});
        saveStatementFile(s.conn(), {kDark, QDate(2004, 3, 1), QDate(2004, 3, 31)}, dir.filePath(name));
        return dir.filePath(name);
    };
    // A copy of a saved file whose subject row holds only the columns named, under
    // the given file version.
    auto rewrittenCopy = [&dir](const QString &from, const QString &name, const QString &columns, int version) {
        const QString path = dir.filePath(name);
        if (!QFile::copy(from, path))
            return QString();
        Connection c;
        c.open("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";");
        // The subject table is rebuilt with only the named columns: copy, drop the old table,
        // rename the copy.
        c.execute("CREATE TABLE Subject AS SELECT " + columns + " FROM KlientsFile");
        c.execute("DROP TABLE KlientsFile");
        c.execute("ALTER TABLE Subject RENAME TO KlientsFile");
        c.execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
        return path;
    };
    useCurrency(Currency::Leva);
    const QString leva = saveDark("leva.kl");
    // A file as the statement screen wrote it before: no currency, version 1.
    const QString earlier = rewrittenCopy(leva, "earlier.kl", "Klient, StartData, EndData", 1);
    QVERIFY(!earlier.isEmpty());
    useCurrency(Currency::Euro);
    const QString euro = saveDark("euro.kl");
    // A version 2 file carrying an unknown currency code.
    const QString unknown = rewrittenCopy(euro, "unknown.kl", "Klient, StartData, EndData, 'USD' AS Valuta", 2);
    QVERIFY(!unknown.isEmpty());

    setSeek(kAlen, "01.05.2004", "31.05.2004");
    {
        Klients w;
        QVERIFY(w.load());
        showActive(&w);
        auto open = [&](const QString &path) {
            mc.clear();
            Klients::setFileAnswer([&path](QFileDialog &) { return path; });
            w.cmdOpenFile->click();
        };
        // Checks one warning, its text with the path filled in, and that the screen kept Ален's
        // two rows and subject.
        auto refused = [&](const QString &path, const QString &text) {
            open(path);
            QCOMPARE(mc.shown.size(), 1);
            QCOMPARE(mc.lastCaption(), QStringLiteral("ВНИМАНИЕ!"));
            QCOMPARE(mc.lastText(), text.arg(QDir::toNativeSeparators(path)));
            QVERIFY(!w.flgLoad);
            QCOMPARE(w.GridEX1->rowCount(), 2);
            QCOMPARE(w.subject().client, kAlen);
        };
        const QString levaInEuro = QStringLiteral("Файлът „%1“ е със суми в лева (BGN), а данните на програмата са в евро "
                                                  "(EUR)!\rДанните на екрана не са променени.");
        // In euro data: the leva file and the earlier one are refused.
        refused(leva, levaInEuro);
        refused(earlier, levaInEuro);
        // An unknown code makes the file damaged, not a mismatch of currencies.
        refused(unknown, QStringLiteral("Файлът „%1“ е повреден и не е зареден!\rНепозната валута!\rДанните на екрана не "
                                        "са променени."));
        open(euro);
        QVERIFY2(w.flgLoad, qPrintable(mc.lastText()));
        QCOMPARE(w.GridEX1->rowCount(), 4);
    }

    // In leva data: the euro file is refused, the earlier one loads.
    useCurrency(Currency::Leva);
    Klients::setFileAnswer({});
    setSeek(kAlen, "01.05.2004", "31.05.2004");
    Klients v;
    QVERIFY(v.load());
    showActive(&v);
    mc.clear();
    Klients::setFileAnswer([&euro](QFileDialog &) { return euro; });
    v.cmdOpenFile->click();
    QCOMPARE(mc.lastText(), QStringLiteral("Файлът „%1“ е със суми в евро (EUR), а данните на програмата са в лева "
                                           "(BGN)!\rДанните на екрана не са променени.")
                                .arg(QDir::toNativeSeparators(euro)));
    QVERIFY(!v.flgLoad);
    mc.clear();
    Klients::setFileAnswer([&earlier](QFileDialog &) { return earlier; });
    v.cmdOpenFile->click();
    // A file with no currency counts as leva and loads in leva data.
    QVERIFY2(v.flgLoad, qPrintable(mc.lastText()));
    QCOMPARE(v.GridEX1->rowCount(), 4);
    QCOMPARE(v.subject().client, kDark);
}

void TestKlients::failedOrCancelledSave()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    setSeek(kAlen, "01.05.2004", "31.05.2004");
    Klients w;
    QVERIFY(w.load());
    showActive(&w);
    // F4, so the save button is shown.
    w.GridEX1->sendKey(115);
    // Cancel: back to the statement.
    Klients::setFileAnswer([](QFileDialog &) { return QString(); });
    w.cmdSaveFile->click();
    QVERIFY(w.isVisible());
    QVERIFY(!w.flgSave);
    QVERIFY(mc.shown.isEmpty());
    // A folder that does not exist: the message, the screen stays, no file.
    const QString bad = QDir(db.folder()).filePath("няма/x.kl");
    Klients::setFileAnswer([&bad](QFileDialog &) { return bad; });
    w.cmdSaveFile->click();
    QCOMPARE(mc.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
    QVERIFY(w.isVisible());
    QVERIFY(!QFileInfo::exists(bad));
    // A file already there is replaced whole, and no part file stays beside it.
    const QString path = QDir(db.folder()).filePath("alen.kl");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Old content that the save must replace whole.
        f.write("стар файл");
    }
    Klients::setFileAnswer([&path](QFileDialog &) { return path; });
    w.cmdSaveFile->click();
    // A successful save closes the screen.
    QVERIFY(!w.isVisible());
    QCOMPARE(QDir(db.folder()).entryList(QDir::Hidden | QDir::Files).filter(".alen").size(), 0);
    ScratchRows s(QStringLiteral("TempKlients"));
    // loadStatementFile fills a fresh scratch table and returns the subject: Ален, the period from
    // 1 May, and 600 + 400 = 1000.
    const StatementSubject sub = loadStatementFile(s.conn(), path);
    QCOMPARE(sub.client, kAlen);
    QCOMPARE(sub.start, QDate(2004, 5, 1));
    QCOMPARE(s.conn().scalar("SELECT sum(Suma) FROM TempKlients").toDouble(), 1000.0);
}

// Kelm.mdb itself, by any name: refused, the database untouched.
void TestKlients::savingOverTheDataFileIsRefused()
{
    SQLITE_ONLY("the data file Kelm.mdb and its journal are what a statement file must not replace");
    TestDb db;
    seed(db);
    MessageCapture mc;
    setSeek(kAlen, "01.05.2004", "31.05.2004");
    Klients w;
    QVERIFY(w.load());
    showActive(&w);
    w.GridEX1->sendKey(115);
    // Bytes of the database before the attempts, to prove they stay the same.
    const QByteArray kelm = [] {
        QFile f(gDbPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The data file by its own name, and its journal reached through ./ in the path.
    for (const QString &name : {QStringLiteral("Kelm.mdb"), QStringLiteral("./Kelm.mdb-journal")}) {
        const QString typed = QDir(db.folder()).filePath(name);
        Klients::setFileAnswer([&typed](QFileDialog &) { return typed; });
        mc.clear();
        w.cmdSaveFile->click();
        QVERIFY2(mc.lastText().contains(QStringLiteral("файлът с данните на програмата")), qPrintable(mc.lastText()));
        QVERIFY(w.isVisible());
        QFile f(gDbPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), kelm);
        // No journal was created beside the database.
        QVERIFY(!QFileInfo::exists(gDbPath + QStringLiteral("-journal")));
    }
}

void TestKlients::emptyStatement()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    ReportCapture rc;
    setSeek(kAlen, "01.05.2004", "31.05.2004");
    Klients w;
    QVERIFY(w.load());
    showActive(&w);
    // Two Deletes remove both May trips.
    w.GridEX1->sendKey(46);
    w.GridEX1->sendKey(46);
    QCOMPARE(w.GridEX1->rowCount(), 0);
    QCOMPARE(w.Label4->text(), QStringLiteral("0,00лв."));
    // Printing an empty statement shows a plain message box and no report.
    w.cmdPrint->click();
    QCOMPARE(rc.shown.size(), 0);
    QCOMPARE(mc.shown.size(), 1);
    QCOMPARE(mc.shown.at(0).kind, ShownMessage::Box);
    QCOMPARE(mc.lastText(), QStringLiteral("Няма!!!!!!!!"));
}

void TestKlients::statementInEuro()
{
    // Once the data is in euro the screen's sum and the printout's totals carry
    // "€", nothing says leva, and a year's large sums still fit their boxes.
    TestDb db;
    seed(db);
    gFirmName = QStringLiteral("Тревалон ООД");
    MessageCapture mc;
    ReportCapture rc;
    // Euro for the rest of the test, through the scope object.
    const DataCurrencyScope euro(Currency::Euro);
    // The amount and € are joined by a no-break space.
    const QString nbsp(QChar(0x00A0));
    setSeek(QStringLiteral("Никой"), "01.03.2004", "31.03.2004");
    {
        Klients empty;
        QVERIFY(empty.load());
        // With no rows only the sign is shown.
        QCOMPARE(empty.Label4->text(), QStringLiteral("€"));
    }
    mc.shown.clear();
    setSeek(kAlen, "01.05.2004", "31.05.2004");
    Klients w;
    QVERIFY(w.load());
    QCOMPARE(w.Label4->text(), QStringLiteral("1000,00") + nbsp + QStringLiteral("€"));
    w.cmdPrint->click();
    QCOMPARE(rc.shown.size(), 1);
    Report &r = rptKlientS();
    QCOMPARE(footer("Label1000"), QStringLiteral("1000,00") + nbsp + QStringLiteral("€"));
    QCOMPARE(footer("Label1001"), QStringLiteral("200,00") + nbsp + QStringLiteral("€"));
    QCOMPARE(footer("Label1002"), QStringLiteral("1200,00") + nbsp + QStringLiteral("€"));
    QCOMPARE(footer("Label1003"), QStringLiteral("30 t"));
    // No leva text anywhere in the report.
    QCOMPARE(levaTexts(r), QStringList());
    // reportTextsCut lists the texts that do not fit their boxes; the list joined by lines is
    // shown on failure.
    QStringList cut = reportTextsCut(r);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));

    seekAYearOfWidestTrips(db);
    Klients big;
    QVERIFY(big.load());
    big.cmdPrint->click();
    QVERIFY(footer("Label1002").endsWith(nbsp + QStringLiteral("€")));
    cut = reportTextsCut(r);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    QCOMPARE(cutOrOverlappingTexts(r, r.pageCount() - 1), 0);
    QVERIFY(mc.shown.isEmpty());
}

void TestKlients::commandShowsOneScreen()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    // Справки > Клиент за факруриране, the client picked from the dialog's list.
    SeekDialog::setTestAnswer([](SeekDialog &d) {
        auto &all = static_cast<DiaSeekAll &>(d);
        all.Combo1->setCurrentIndex(all.Combo1->findText(kAlen));
        typeText(all.Text1_0, QStringLiteral("01.05.2004"));
        typeText(all.Text1_1, QStringLiteral("31.05.2004"));
        all.OKButton->click();
    });
    gSeekMode = QStringLiteral("SkladPRN"); // whatever the last command left
    // The menu command shows the search dialog and then the statement screen.
    QVERIFY(runSearchCommand(QStringLiteral("mnuSprKlientSakr")));
    SeekDialog::setTestAnswer(nullptr);
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    // QPointer turns null when the screen is deleted, which the last checks rely on.
    QPointer<Klients> first = Klients::instance();
    QVERIFY(first);
    QCOMPARE(first->windowTitle(), QStringLiteral("Тревалон 2.3 - Курсове на Ален ЕООД"));
    QVERIFY(first->isVisible());
    // The screen is not modal.
    QVERIFY(!first->isModal());
    QCOMPARE(first->GridEX1->rowCount(), 2);
    // Run again (another client asked for): the open screen comes forward as it is.
    setSeek(kDark, "01.03.2004", "31.03.2004");
    // Running the screen's target again brings back the open instance with Ален's two rows,
    // despite the new search.
    QVERIFY(runTarget(QStringLiteral("Klients")));
    QCOMPARE(Klients::instance(), first.data());
    QCOMPARE(first->GridEX1->rowCount(), 2);
    // A rebuilt scratch database leaves the statement as it is.
    CreateTempTable(QStringLiteral("TempKlients"));
    QCOMPARE(first->scratch().scalar("SELECT count(*) FROM TempKlients").toInt(), 2);
    // The screen's own scratch file, checked gone after the close.
    const QString file = first->scratch().dataSource();
    first->close();
    // Runs pending deferred deletes, so a screen that deletes itself on close is really gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(!QFileInfo::exists(file));
}

// Creates the QApplication the widget tests need and runs every slot.
QTEST_MAIN(TestKlients)
#include "test_klients.moc"
