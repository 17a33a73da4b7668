/*
 * Drives the waybill screen RowdList through its widgets against a fresh TestDb in each test. seed
 * puts two drivers in shof and two cars with their norms in Config, and the add helpers store
 * sheets and legs straight through SQL. The tests then click buttons, switch tbsOptions between
 * page 0 (the sheet) and page 1 (its legs), type into txtFields and the legs grid, and check the
 * widgets, the messages MessageCapture recorded and the rows written. MessageCapture answers each
 * confirmation from its answers queue, with refusal when the queue is empty, so the order of
 * clicks decides which answer is used. A recurring rule: legs of a sheet being added or corrected
 * are held by the screen until the sheet's save, while a leg saved on a sheet only viewed is
 * written at once.
 */
#include "layoutcheck.h"
#include "dialogs/messages.h"
#include "fleet/rowdlist.h"
#include "platform/database.h"
#include "platform/boxlength.h"
#include "platform/dataform.h"
#include "testdb.h"
#include "typing.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QApplication>
#include <QtTest>
#include <functional>

using namespace kelm;

class TestWaybillScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyTableOpensReadyToAdd();
    void newSheetWithLegsTotalsAndSave();
    void numberBoxPadsAndRefusesDuplicatesButNotItself();
    void cancelledNewSheetLeavesNoLegsAndSaveIsOpenAgain();
    void legsFollowTheSheetShown();
    void legSaveRefusals();
    void deleteAsksAndTakesTheLegs();
    void aSheetAnotherCopyDeletedOrChangedIsToldAtOnce();
    void renumberedSheetKeepsItsLegs();
    void legsAreWrittenOnlyWithTheirSheet();
    void sheetSaveChecks();
    void newSheetLegsFollowItsNumberAndCloseDropsThem();
    void savedFirstSheetLeavesTheSecondCurrentAndLegCommands();
    void leavingNumberForCommandsWarnsNot();
    void legsSavedWhileViewingAreWritten();
    void refusedLegsPageKeepsTheLegs();
    void noEmptyLegIsWrittenOrCounted();
    void legsTakeTheNormOfTheSavedCar();
    void negativeNumbersAreRefused();
    void closingAsksAboutUnwrittenWork();
    void focusAfterALegsSaveIsOnAdd();
    void deletingALegMakesTheNextOneCurrent();
    void aLegBeingTypedKeepsItsSheet();
    void sheetSaveWaitsForALegBeingTyped();
};

// Razhod is the per-100 km norm that typed legs take: 100 km on СА 1234 ВК with no ton or koef
// gives 30 × 100 / 100 = 30, and on РВ 5555 АА it gives 25.
static void seed(TestDb &db)
{
    db.exec(QStringLiteral("INSERT INTO shof (kod, ime) VALUES ('001', 'Иван Д''Арков'), ('002', 'Петър Петров')"));
    db.exec(QStringLiteral("INSERT INTO Config (kola, Razhod, Procent, Ton) VALUES (?, 30, 20, 24), (?, 25, 20, 20)"),
            {QStringLiteral("СА 1234 ВК"), QStringLiteral("РВ 5555 АА")});
}

// Unlike the rules tests' helper, it fills EndKM, ZarM, ZarN, CenaN and CenaM with 0 and SumRazhN
// with 1. SumKM is the caller's, so tests can tell a stored total from one the screen recomputes.
static void addSheet(TestDb &db, const QString &number, const QString &kola, double sumKm = 0)
{
    db.exec(QStringLiteral("INSERT INTO RowdList (ListID, Data, Kola, NameDriver, SumKM, SumRazhN, EndKM, ZarM, "
                           "ZarN, CenaN, CenaM) VALUES (?, ?, ?, ?, ?, 1, 0, 0, 0, 0, 0)"),
            {number, QDate(2024, 3, 1), kola, QStringLiteral("Иван Д'Арков"), sumKm});
}

// RazhN is stored as given and not computed from the car, so tests can seed totals such as 12.3 +
// 7.4.
static void addLeg(TestDb &db, const QString &number, double km, double razhN)
{
    db.exec(QStringLiteral("INSERT INTO Marsh (MarshID, Marshrut, KM, Ton, Koef, RazhN) VALUES (?, 'А - Б', ?, 0, 0, ?)"),
            {number, km, razhN});
}

static int legsOf(TestDb &db, const QString &number)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM Marsh WHERE MarshID=?"), {number}).toInt();
}

// Types one leg into the current (editing) row of the grid.
static void typeLeg(RowdList &w, const QString &route, const QString &km, const QString &ton, const QString &koef)
{
    QAbstractItemModel *m = w.grdMarsh->model();
    const int row = w.legs().currentIndex();
    QVERIFY(m->setData(m->index(row, 0), route));
    QVERIFY(m->setData(m->index(row, 1), km));
    QVERIFY(m->setData(m->index(row, 2), ton));
    QVERIFY(m->setData(m->index(row, 3), koef));
}

// A new sheet with its number, date, driver and car, diesel filled 60.
static void startSheet(RowdList &w, const QString &number, const QString &car)
{
    // On an empty table the screen already opens in adding mode, so Add is clicked only while
    // browsing.
    if (w.sheetForm()->isBrowsing()) // an empty table opens with a new sheet
        w.cmdAddRowd->click();
    // txtFields[4] is the number box, [0] the date and [8] the diesel filled.
    w.txtFields[4]->setText(number);
    w.txtFields[0]->setText(QStringLiteral("05.03.2024"));
    w.ComboNameShof->setCurrentIndex(0);
    w.ComboKola->setEditText(car);
    w.txtFields[8]->setText(QStringLiteral("60"));
}

// Types one leg into the current (editing) row and saves it with the legs' "Запиши".
static void saveLeg(RowdList &w, const QString &route, const QString &km, const QString &ton)
{
    // The koef is always 0, so a leg's RazhN depends only on its km, its ton and the car's norm.
    typeLeg(w, route, km, ton, QStringLiteral("0"));
    w.cmdUpdateMarsh->click();
}

static QVariant stored(TestDb &db, const char *field, const QString &number)
{
    // The column name is spliced into the SQL text because names cannot be bound; only fixed
    // column names are passed in.
    return db.scalar(QStringLiteral("SELECT %1 FROM RowdList WHERE ListID=?").arg(QLatin1String(field)), {number});
}

static void shot(QWidget &w, const QString &name)
{
    // Lets pending paint and layout events run so the grab shows the current state.
    QCoreApplication::processEvents();
    lookAt(w.grab(), qPrintable(QStringLiteral("wb_%1.png").arg(name)));
}

void TestWaybillScreen::emptyTableOpensReadyToAdd()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    QVERIFY(cap.shown.isEmpty());
    // Loaded on an empty table, the screen is already adding a sheet. Save stays disabled, and the
    // car is picked from ComboKola while the text box txtFields[3] is hidden.
    QVERIFY(w.sheetForm()->isAdding());
    QCOMPARE(w.lblStatusRowd->text(), QStringLiteral("Нов запис"));
    QVERIFY(!w.cmdUpdateRowd->isEnabled());
    QVERIFY(w.cmdCancelRowd->isVisibleTo(&w));
    QVERIFY(!w.cmdAddRowd->isVisibleTo(&w));
    QVERIFY(w.ComboKola->isVisibleTo(&w));
    QVERIFY(!w.txtFields[3]->isVisibleTo(&w));
    QCOMPARE(w.ComboKola->count(), 2);
    QCOMPARE(w.ComboNameShof->count(), 2);
    QCOMPARE(w.windowTitle(), QStringLiteral("Тревалон 2.3.4 - Пътни листи"));
    w.show();
    shot(w, "rowdlist_empty_add");
    // Nothing typed into the new sheet: nothing to ask about.
    w.cmdCloseForm->click();
    // Closing a new sheet with nothing typed needs no confirmation.
    QVERIFY(cap.shown.isEmpty());
    QVERIFY(!w.isVisible());
}

void TestWaybillScreen::newSheetWithLegsTotalsAndSave()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000100"), QStringLiteral("РВ 5555 АА"));
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.show();
    QCOMPARE(w.lblStatusRowd->text(), QStringLiteral("Запис № 1"));
    shot(w, "rowdlist_browse");
    w.cmdAddRowd->click();
    QVERIFY(!w.cmdUpdateRowd->isEnabled());
    // Typing stops at the ten characters a number holds: the eleventh is not taken.
    typeText(w.txtFields[4], QStringLiteral("00000001234"));
    QCOMPARE(w.txtFields[4]->text(), QStringLiteral("0000000123"));
    // Called directly, since the box never had real focus; the number already has ten characters
    // and is left as it is.
    w.txtNumber_LostFocus();
    QCOMPARE(w.txtFields[4]->text(), QStringLiteral("0000000123"));
    w.txtFields[0]->setText(QStringLiteral("05.03.2024"));
    w.ComboNameShof->setCurrentIndex(w.ComboNameShof->findText(QStringLiteral("Иван Д'Арков")));
    w.ComboKola->setCurrentIndex(w.ComboKola->findText(QStringLiteral("СА 1234 ВК")));
    // Both decimal separators are accepted: "70,5" is stored as ZarN 70.5 and "2.10" as CenaN 2.1.
    w.txtFields[8]->setText(QStringLiteral("70,5"));
    w.txtFields[9]->setText(QStringLiteral("2.10"));
    shot(w, "rowdlist_adding");

    w.tbsOptions->setCurrentIndex(1);
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    // Save, disabled since Add, is enabled once the legs page opens without a refusal.
    QVERIFY(w.cmdUpdateRowd->isEnabledTo(w.picRowsList0));
    QCOMPARE(w.sheetNumber(), QStringLiteral("0000000123"));
    // No legs yet: the first one is started at once.
    QVERIFY(w.cmdUpdateMarsh->isVisibleTo(&w));
    QCOMPARE(w.lblStatusMarsh->text(), QStringLiteral("Корекция..."));
    // The same leg with koef 0 gives (10 × 0.4 + 30) × 200 / 100 = 68, as
    // legsAreWrittenOnlyWithTheirSheet shows; koef 20 raises that to 68 × 1.2 = 81.6.
    typeLeg(w, QStringLiteral("София - Перник"), QStringLiteral("200"), QStringLiteral("10"), QStringLiteral("20"));
    shot(w, "rowdlist_leg_typing");
    w.cmdUpdateMarsh->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    // The legs of a sheet being added are held by the screen until the sheet's save.
    QCOMPARE(w.legs().value(0, QStringLiteral("RazhN")).toDouble(), 81.6);
    QCOMPARE(db.count(QStringLiteral("Marsh")), 0);
    w.cmdAddMarsh->click();
    typeLeg(w, QStringLiteral("Перник - София"), QStringLiteral("150,5"), QStringLiteral("0"), QStringLiteral("0"));
    w.cmdUpdateMarsh->click();
    // 150.5 km counts as 150 for the norm: 30 * 150 / 100 = 45.0
    QCOMPARE(w.legs().value(1, QStringLiteral("RazhN")).toDouble(), 45.0);
    QCOMPARE(db.count(QStringLiteral("Marsh")), 0);
    QCOMPARE(w.grdMarsh->model()->rowCount(), 2);
    QCOMPARE(w.lblStatusMarsh->text(), QStringLiteral("Запис № 2"));
    shot(w, "rowdlist_legs");

    w.cmdCloseMarsh->click(); // Изчисли
    QVERIFY(!w.headerPageFlag());
    // Изчисли writes the sums into the sheet's boxes: txtFields[1] gets 200 + 150,5 = 350 (the
    // second leg entered as 150,5 km), shown without decimals, and txtFields[6] gets 81.6 + 45 =
    // 126,6 with a decimal comma.
    QCOMPARE(w.txtFields[1]->text(), QStringLiteral("350"));
    QCOMPARE(w.txtFields[6]->text(), QStringLiteral("126,6"));
    // Изчисли also hides the legs' button panel; headerPageFlag turns true again only when page 0
    // is shown.
    QVERIFY(!w.picButtonsMarsh->isVisibleTo(&w));

    w.tbsOptions->setCurrentIndex(0);
    QVERIFY(w.headerPageFlag());
    // The save writes the sheet and both held legs under its number in one step.
    w.cmdUpdateRowd->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QVERIFY(w.sheetForm()->isBrowsing());
    Recordset rs;
    rs.open(db.conn(), QStringLiteral("SELECT * FROM RowdList WHERE ListID='0000000123'"));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.value(QStringLiteral("Data")).toDate(), QDate(2024, 3, 5));
    QCOMPARE(rs.value(QStringLiteral("Kola")).toString(), QStringLiteral("СА 1234 ВК"));
    QCOMPARE(rs.value(QStringLiteral("NameDriver")).toString(), QStringLiteral("Иван Д'Арков"));
    QCOMPARE(rs.value(QStringLiteral("SumKM")).toDouble(), 350.0);
    QCOMPARE(rs.value(QStringLiteral("SumRazhN")).toDouble(), 126.6);
    QCOMPARE(rs.value(QStringLiteral("ZarN")).toDouble(), 70.5);
    QCOMPARE(rs.value(QStringLiteral("CenaN")).toDouble(), 2.1);
    // Blank boxes are stored as 0.
    QCOMPARE(rs.value(QStringLiteral("EndKM")).toInt(), 0);
    // ZarM was never typed, yet it is stored as a value, not NULL.
    QVERIFY(!rs.value(QStringLiteral("ZarM")).isNull());
    QCOMPARE(rs.value(QStringLiteral("CenaM")).toDouble(), 0.0);
    // Written with the sheet, under its number.
    QCOMPARE(db.scalar(QStringLiteral("SELECT RazhN FROM Marsh WHERE MarshID='0000000123' AND Marshrut='София - Перник'")).toDouble(), 81.6);
    QCOMPARE(db.scalar(QStringLiteral("SELECT RazhN FROM Marsh WHERE Marshrut='Перник - София'")).toDouble(), 45.0);
    QCOMPARE(legsOf(db, QStringLiteral("0000000123")), 2);
    // Previous then next after the save: the new sheet is the last of two, so
    // previous lands on the first and next on the new one again.
    QCOMPARE(w.txtFields[4]->text(), QStringLiteral("0000000123"));
    QCOMPARE(w.lblStatusRowd->text(), QStringLiteral("Запис № 2"));
    // While browsing, the car is shown in txtFields[3] instead of the combo.
    QVERIFY(w.txtFields[3]->isVisibleTo(&w));
    QVERIFY(!w.ComboKola->isVisibleTo(&w));
    shot(w, "rowdlist_saved");
}

void TestWaybillScreen::numberBoxPadsAndRefusesDuplicatesButNotItself()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000123"), QStringLiteral("СА 1234 ВК"));
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    // Correcting the sheet under its own number is no duplicate.
    w.cmdEditRowd->click();
    QCOMPARE(w.lblStatusRowd->text(), QStringLiteral("Корекция на запис"));
    QCOMPARE(w.ComboKola->currentText(), QStringLiteral("СА 1234 ВК"));
    // In a correction the lost-focus check skips the sheet's own row, so no message.
    w.txtNumber_LostFocus();
    QVERIFY(cap.shown.isEmpty());
    w.cmdCancelRowd->click();

    w.cmdAddRowd->click();
    // "123" is padded to 0000000123, found taken, and reported once with the error caption; the
    // box keeps the padded number so the user can change it.
    w.txtFields[4]->setText(QStringLiteral("123"));
    w.txtNumber_LostFocus();
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastCaption(), QStringLiteral("   ГРЕШКА!"));
    QCOMPARE(cap.lastText(), QStringLiteral("Съществува пътен лист със същия номер!\r\rМоля, променете номера и "
                                            "опитайте отново."));
    QCOMPARE(w.txtFields[4]->text(), QStringLiteral("0000000123"));
    cap.clear();
    // A blank box is neither padded nor checked.
    w.txtFields[4]->setText(QStringLiteral("   "));
    w.txtNumber_LostFocus();
    QVERIFY(cap.shown.isEmpty());
    QCOMPARE(w.txtFields[4]->text(), QStringLiteral("   "));
    // Longer than ten characters (a number from elsewhere, put in whole) cannot be stored.
    setWholeText(w.txtFields[4], QStringLiteral("12345678901"));
    w.txtNumber_LostFocus();
    // Over ten characters is refused by the length check before any duplicate lookup.
    QCOMPARE(cap.shown.size(), 1);
    QVERIFY(cap.lastText().startsWith(QStringLiteral("Номерът на пътния лист е по-дълъг от 10 знака!")));
    // Nor can the legs of the existing sheet be opened as the new sheet's.
    cap.clear();
    w.txtFields[4]->setText(QStringLiteral("123"));
    w.ComboKola->setEditText(QStringLiteral("СА 1234 ВК"));
    // Opening the legs page with a taken number is refused too, so the legs are never loaded and
    // the existing sheet's legs cannot be shown as the new sheet's.
    w.tbsOptions->setCurrentIndex(1);
    QCOMPARE(cap.shown.size(), 1);
    QVERIFY(cap.lastText().startsWith(QStringLiteral("Съществува пътен лист със същия номер!")));
    QVERIFY(!w.legs().isOpen());
}

void TestWaybillScreen::cancelledNewSheetLeavesNoLegsAndSaveIsOpenAgain()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("СА 1234 ВК"));
    addLeg(db, QStringLiteral("0000000001"), 100, 30);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.cmdAddRowd->click();
    // Stored later as 0000000007, which is what legsOf looks up.
    w.txtFields[4]->setText(QStringLiteral("7"));
    w.ComboKola->setEditText(QStringLiteral("СА 1234 ВК"));
    w.tbsOptions->setCurrentIndex(1);
    typeLeg(w, QStringLiteral("А - Б"), QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0"));
    w.cmdUpdateMarsh->click();
    QCOMPARE(w.grdMarsh->model()->rowCount(), 1);
    // The leg is held by the screen only; nothing is written under the padded number.
    QCOMPARE(legsOf(db, QStringLiteral("0000000007")), 0);
    w.tbsOptions->setCurrentIndex(0);
    // Cancel drops the held leg, returns to browsing the stored sheet, and leaves that sheet's leg
    // as it was.
    w.cmdCancelRowd->click();
    QVERIFY(w.sheetForm()->isBrowsing());
    QCOMPARE(legsOf(db, QStringLiteral("0000000007")), 0);
    QCOMPARE(legsOf(db, QStringLiteral("0000000001")), 1);
    QCOMPARE(w.txtFields[4]->text(), QStringLiteral("0000000001"));
    // A correction can be saved at once, without opening the legs first.
    QVERIFY(w.cmdUpdateRowd->isEnabled());
    w.cmdEditRowd->click();
    w.txtFields[8]->setText(QStringLiteral("12"));
    w.cmdUpdateRowd->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(db.scalar(QStringLiteral("SELECT ZarN FROM RowdList")).toDouble(), 12.0);
}

void TestWaybillScreen::legsFollowTheSheetShown()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("СА 1234 ВК"));
    addSheet(db, QStringLiteral("0000000002"), QStringLiteral("РВ 5555 АА"));
    addLeg(db, QStringLiteral("0000000001"), 120, 12.3);
    addLeg(db, QStringLiteral("0000000001"), 80, 7.4);
    addLeg(db, QStringLiteral("0000000002"), 500, 99);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.cmdFirstRowd->click();
    w.tbsOptions->setCurrentIndex(1);
    QCOMPARE(w.grdMarsh->model()->rowCount(), 2);
    w.tbsOptions->setCurrentIndex(0);
    // Moving on while page 0 is shown clears the previous sheet's legs from the grid and disables
    // the leg buttons until the legs page is opened again.
    w.cmdNextRowd->click();
    // The legs of the first sheet are gone from the page at once.
    QCOMPARE(w.grdMarsh->model()->rowCount(), 0);
    QVERIFY(!w.picButtonsMarsh->isEnabled());
    w.tbsOptions->setCurrentIndex(1);
    QCOMPARE(w.grdMarsh->model()->rowCount(), 1);
    QCOMPARE(w.sheetNumber(), QStringLiteral("0000000002"));
    w.cmdCloseMarsh->click();
    // Only the second sheet's 500 km leg is counted.
    QCOMPARE(w.txtFields[1]->text(), QStringLiteral("500"));
    // Back on the first sheet: its own totals, 200 and 19.7.
    w.tbsOptions->setCurrentIndex(0);
    w.cmdFirstRowd->click();
    w.tbsOptions->setCurrentIndex(1);
    w.cmdCloseMarsh->click();
    QCOMPARE(w.txtFields[1]->text(), QStringLiteral("200"));
    QCOMPARE(w.txtFields[6]->text(), QStringLiteral("19,7"));
    QVERIFY(cap.shown.isEmpty());
    // Totals shown while browsing are not written by themselves.
    QCOMPARE(db.scalar(QStringLiteral("SELECT SumKM FROM RowdList WHERE ListID='0000000001'")).toDouble(), 0.0);
}

void TestWaybillScreen::legSaveRefusals()
{
    TestDb db;
    seed(db);
    // Three sheets: a car with no Config row, a seeded car, and an empty car. Load shows the last
    // one, so the first switch to the legs page meets the empty car.
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("КОЛА БЕЗ НОРМА"));
    addSheet(db, QStringLiteral("0000000002"), QStringLiteral("СА 1234 ВК"));
    addSheet(db, QStringLiteral("0000000003"), QString());
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    // A sheet without a car: the legs are not loaded.
    w.tbsOptions->setCurrentIndex(1);
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastText(), QStringLiteral("Няма въведен номер на кола в пътния лист!\r\rМоля, въведете номера на колата."));
    QVERIFY(!w.legs().isOpen());
    cap.clear();
    w.tbsOptions->setCurrentIndex(0);
    w.cmdFirstRowd->click();
    w.tbsOptions->setCurrentIndex(1);
    typeLeg(w, QStringLiteral("А - Б"), QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0"));
    // The first sheet's car has no norm, so the leg save is refused. The leg stays in editing with
    // Save still visible, and nothing reaches Marsh.
    w.cmdUpdateMarsh->click();
    QCOMPARE(cap.lastText(), QStringLiteral("Колата няма въведена разходната норма!\r\rМоля, въведете разходната "
                                            "норма на колата."));
    QVERIFY(w.cmdUpdateMarsh->isVisibleTo(&w));
    QCOMPARE(db.count(QStringLiteral("Marsh")), 0);
    cap.clear();

    // The refused leg keeps its sheet until it is cancelled.
    w.cmdCancelMarsh->click();
    w.tbsOptions->setCurrentIndex(0);
    w.cmdNextRowd->click();
    w.tbsOptions->setCurrentIndex(1);
    typeLeg(w, QStringLiteral("А - Б"), QString(), QStringLiteral("0"), QStringLiteral("0"));
    // A blank km gets past the range checks and fails in the computation, so the save reports it
    // with the error caption and the raised error's number after two line breaks.
    w.cmdUpdateMarsh->click();
    QCOMPARE(cap.lastCaption(), QStringLiteral("   ГРЕШКА!"));
    QVERIFY(cap.lastText().startsWith(QStringLiteral("ГРЕШКА при запис на маршрута!\r\r94:")));
    typeLeg(w, QStringLiteral("А - Б"), QStringLiteral("сто"), QStringLiteral("0"), QStringLiteral("0"));
    // A word as km also fails in the computation and is reported the same way, with a different
    // error number.
    w.cmdUpdateMarsh->click();
    QVERIFY(cap.lastText().startsWith(QStringLiteral("ГРЕШКА при запис на маршрута!\r\r13:")));
    typeLeg(w, QStringLiteral("А - Б"), QStringLiteral("40000"), QStringLiteral("0"), QStringLiteral("0"));
    // A number above 32767 is caught by the range check, with a message that echoes the value
    // typed.
    w.cmdUpdateMarsh->click();
    QCOMPARE(cap.lastText(), QStringLiteral("Грешни километри на маршрута: 40000!\r\rМоля, въведете километрите с "
                                            "число от 0 до 32767."));
    QCOMPARE(db.count(QStringLiteral("Marsh")), 0);
    QVERIFY(w.cmdUpdateMarsh->isVisibleTo(&w));
    // Отказ drops the leg and leaves an empty list.
    w.cmdCancelMarsh->click();
    QCOMPARE(w.grdMarsh->model()->rowCount(), 0);
    QVERIFY(w.cmdAddMarsh->isVisibleTo(&w));
}

void TestWaybillScreen::deleteAsksAndTakesTheLegs()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("СА 1234 ВК"));
    addSheet(db, QStringLiteral("0000000002"), QStringLiteral("СА 1234 ВК"));
    addLeg(db, QStringLiteral("0000000002"), 100, 30);
    addLeg(db, QStringLiteral("0000000001"), 100, 30);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    QCOMPARE(w.txtFields[4]->text(), QStringLiteral("0000000002"));
    // false refuses the confirmation, so nothing is deleted.
    cap.answers = {false};
    w.cmdDeleteRowd->click();
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.shown.last().kind, ShownMessage::Confirm);
    QCOMPARE(cap.lastText(), QStringLiteral("Изтривате информацията за пътния лист!\r\rПотвърдете изтриването на "
                                            "пътния лист!"));
    QCOMPARE(db.count(QStringLiteral("RowdList")), 2);
    cap.answers = {true};
    w.cmdDeleteRowd->click();
    QCOMPARE(db.count(QStringLiteral("RowdList")), 1);
    // The confirmed delete removes the sheet and its legs; the other sheet keeps its leg.
    QCOMPARE(legsOf(db, QStringLiteral("0000000002")), 0);
    QCOMPARE(legsOf(db, QStringLiteral("0000000001")), 1);
    // The deleted sheet was the last: the new last one is current.
    QCOMPARE(w.txtFields[4]->text(), QStringLiteral("0000000001"));
    QCOMPARE(w.lblStatusRowd->text(), QStringLiteral("Запис № 1"));
    cap.answers = {true};
    w.cmdDeleteRowd->click();
    // Deleting the only sheet left also removes its legs, blanks the form and disables Edit, as
    // there is no record to correct.
    QCOMPARE(db.count(QStringLiteral("RowdList")), 0);
    QCOMPARE(db.count(QStringLiteral("Marsh")), 0);
    QCOMPARE(w.txtFields[4]->text(), QString());
    QVERIFY(!w.cmdEditRowd->isEnabled());
}

// A sheet another copy deleted (with its legs) or renumbered while it was shown
// here: its correction's "Запиши" says so at once, as every record screen does,
// rather than judging the sheet by legs no longer stored under its number.
void TestWaybillScreen::aSheetAnotherCopyDeletedOrChangedIsToldAtOnce()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("СА 1234 ВК"), 100);
    addSheet(db, QStringLiteral("0000000002"), QStringLiteral("СА 1234 ВК"), 670);
    addLeg(db, QStringLiteral("0000000001"), 100, 30);
    addLeg(db, QStringLiteral("0000000002"), 670, 201);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    QCOMPARE(w.txtFields[4]->text(), QStringLiteral("0000000002"));
    QCOMPARE(w.txtFields[1]->text(), QStringLiteral("670"));
    // Another copy deletes the shown sheet and its legs behind the screen.
    db.exec(QStringLiteral("DELETE FROM Marsh WHERE MarshID='0000000002'"));
    db.exec(QStringLiteral("DELETE FROM RowdList WHERE ListID='0000000002'"));
    w.cmdEditRowd->click();
    w.txtFields[8]->setText(QStringLiteral("70"));
    w.cmdUpdateRowd->click();
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastText(), QStringLiteral("ГРЕШКА при записа на пътния лист!\r\r"
                                            "3167:Записът е изтрит от друг потребител."));
    // The sheet has left the list: the screen browses the one still stored.
    QVERIFY(w.sheetForm()->isBrowsing());
    QCOMPARE(w.sheets().recordCount(), 1);
    QCOMPARE(w.txtFields[4]->text(), QStringLiteral("0000000001"));
    // The failed save writes and deletes nothing more.
    QCOMPARE(db.count(QStringLiteral("RowdList")), 1);
    QCOMPARE(db.count(QStringLiteral("Marsh")), 1);

    // Renumbered by another copy, its legs with it: refused as changed, and shown
    // as stored now.
    cap.clear();
    // Another copy renumbers the sheet and its legs together.
    db.exec(QStringLiteral("UPDATE RowdList SET ListID='0000000007' WHERE ListID='0000000001'"));
    db.exec(QStringLiteral("UPDATE Marsh SET MarshID='0000000007' WHERE MarshID='0000000001'"));
    w.cmdEditRowd->click();
    w.txtFields[8]->setText(QStringLiteral("70"));
    // The save is refused as a changed record. The screen rereads the sheet and shows it as stored
    // now, 0000000007, with the ZarN of 0 that addSheet gave it rather than the 70 typed.
    w.cmdUpdateRowd->click();
    QCOMPARE(cap.shown.size(), 1);
    QVERIFY2(cap.lastText().startsWith(QStringLiteral("ГРЕШКА при записа на пътния лист!\r\r3197:")),
             qPrintable(cap.lastText()));
    QVERIFY(w.sheetForm()->isBrowsing());
    QCOMPARE(w.txtFields[4]->text(), QStringLiteral("0000000007"));
    QCOMPARE(stored(db, "ZarN", QStringLiteral("0000000007")).toDouble(), 0.0);
    // Corrected again, as stored now, it is written with its legs.
    cap.clear();
    w.cmdEditRowd->click();
    w.txtFields[8]->setText(QStringLiteral("70"));
    // Now based on the reread record, the save goes through, and SumKM 100 comes from the one leg
    // now under 0000000007.
    w.cmdUpdateRowd->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(stored(db, "ZarN", QStringLiteral("0000000007")).toDouble(), 70.0);
    QCOMPARE(stored(db, "SumKM", QStringLiteral("0000000007")).toDouble(), 100.0);
    QCOMPARE(legsOf(db, QStringLiteral("0000000007")), 1);
}

void TestWaybillScreen::renumberedSheetKeepsItsLegs()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("СА 1234 ВК"), 100);
    addLeg(db, QStringLiteral("0000000001"), 100, 30);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.cmdEditRowd->click();
    // Typed "55" is padded to 0000000055, and the stored leg moves with the sheet.
    w.txtFields[4]->setText(QStringLiteral("55"));
    w.cmdUpdateRowd->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(db.scalar(QStringLiteral("SELECT ListID FROM RowdList")).toString(), QStringLiteral("0000000055"));
    QCOMPARE(legsOf(db, QStringLiteral("0000000055")), 1);
    QCOMPARE(legsOf(db, QStringLiteral("0000000001")), 0);
}

void TestWaybillScreen::legsAreWrittenOnlyWithTheirSheet()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("СА 1234 ВК"), 100);
    addLeg(db, QStringLiteral("0000000001"), 100, 30);
    // Legs under a number no sheet carries (what a crash of an older version left).
    addLeg(db, QStringLiteral("0000000050"), 999, 99);
    addLeg(db, QStringLiteral("0000000050"), 888, 88);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.cmdAddRowd->click();
    w.txtFields[4]->setText(QStringLiteral("50"));
    w.txtFields[0]->setText(QStringLiteral("05.03.2024"));
    w.ComboNameShof->setCurrentIndex(0);
    w.ComboKola->setEditText(QStringLiteral("СА 1234 ВК"));
    w.tbsOptions->setCurrentIndex(1);
    // They are not shown as the new sheet's: it starts with a first leg of its own.
    QCOMPARE(w.grdMarsh->model()->rowCount(), 1);
    QVERIFY(w.cmdUpdateMarsh->isVisibleTo(&w));
    typeLeg(w, QStringLiteral("А - Б"), QStringLiteral("200"), QStringLiteral("10"), QStringLiteral("0"));
    w.cmdUpdateMarsh->click();
    w.cmdCloseMarsh->click();
    QCOMPARE(w.txtFields[1]->text(), QStringLiteral("200"));
    // (10 × 0.4 + 30) × 200 / 100 = 68.
    QCOMPARE(w.txtFields[6]->text(), QStringLiteral("68"));
    // Another copy of the program takes the number meanwhile: the save is refused
    // and writes nothing; the legs stay held for the next try.
    addSheet(db, QStringLiteral("0000000050"), QStringLiteral("РВ 5555 АА"));
    w.tbsOptions->setCurrentIndex(0);
    w.cmdUpdateRowd->click();
    QCOMPARE(cap.shown.size(), 1);
    // The failed save leaves the screen adding, with the typed leg still held.
    QVERIFY(w.sheetForm()->isAdding());
    // The two legs found under the number are not touched by the refused save.
    QCOMPARE(legsOf(db, QStringLiteral("0000000050")), 2);
    db.exec(QStringLiteral("DELETE FROM RowdList WHERE ListID='0000000050'"));
    cap.clear();
    w.cmdUpdateRowd->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    // After the retry the number holds one leg, the held one, in place of the two found there.
    QCOMPARE(legsOf(db, QStringLiteral("0000000050")), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT RazhN FROM Marsh WHERE MarshID='0000000050'")).toDouble(), 68.0);

    // A correction's legs: held until its save, gone with its cancel.
    w.cmdFirstRowd->click();
    w.cmdEditRowd->click();
    w.tbsOptions->setCurrentIndex(1);
    QCOMPARE(w.grdMarsh->model()->rowCount(), 1);
    w.cmdAddMarsh->click();
    typeLeg(w, QStringLiteral("Б - В"), QStringLiteral("50"), QStringLiteral("0"), QStringLiteral("0"));
    w.cmdUpdateMarsh->click();
    // A leg added during a correction is held, not written at once.
    QCOMPARE(legsOf(db, QStringLiteral("0000000001")), 1);
    w.tbsOptions->setCurrentIndex(0);
    // Cancel drops the held leg; the stored leg stays alone.
    w.cmdCancelRowd->click();
    QCOMPARE(legsOf(db, QStringLiteral("0000000001")), 1);
    w.cmdEditRowd->click();
    w.tbsOptions->setCurrentIndex(1);
    QCOMPARE(w.grdMarsh->model()->rowCount(), 1);
    w.cmdAddMarsh->click();
    typeLeg(w, QStringLiteral("Б - В"), QStringLiteral("50"), QStringLiteral("0"), QStringLiteral("0"));
    w.cmdUpdateMarsh->click();
    w.cmdCloseMarsh->click();
    // The stored 100 km leg plus the 50 km one just saved.
    QCOMPARE(w.txtFields[1]->text(), QStringLiteral("150"));
    // A leg started and left unsaved is not written with the sheet.
    w.tbsOptions->setCurrentIndex(1);
    w.cmdAddMarsh->click();
    w.tbsOptions->setCurrentIndex(0);
    w.cmdUpdateRowd->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    // Two legs, not three: the started and empty one is dropped.
    QCOMPARE(legsOf(db, QStringLiteral("0000000001")), 2);
    QCOMPARE(db.scalar(QStringLiteral("SELECT SumKM FROM RowdList WHERE ListID='0000000001'")).toDouble(), 150.0);
}

void TestWaybillScreen::sheetSaveChecks()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("СА 1234 ВК"), 100);
    addLeg(db, QStringLiteral("0000000001"), 100, 30);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.cmdEditRowd->click();
    // Clears the capture, clicks Save, and is true only if the form did not go back to browsing
    // and exactly one message starting with the given text was shown. Each field is repaired
    // before the next one is spoilt, so each click meets just one refusal.
    const auto refusedWith = [&](const QString &first) {
        cap.clear();
        w.cmdUpdateRowd->click();
        return !w.sheetForm()->isBrowsing() && cap.shown.size() == 1 && cap.lastText().startsWith(first);
    };
    w.txtFields[0]->setText(QString());
    QVERIFY(refusedWith(QStringLiteral("Няма въведена дата на пътния лист!")));
    // 31 February does not exist; 29.02.2024 is a leap day and is stored as 2024-02-29.
    w.txtFields[0]->setText(QStringLiteral("31.02.2024"));
    QVERIFY(refusedWith(QStringLiteral("Неверен формат на датата!")));
    w.txtFields[0]->setText(QStringLiteral("29.02.2024"));
    w.ComboKola->setEditText(QString());
    QVERIFY(refusedWith(QStringLiteral("Няма въведен номер на кола в пътния лист!")));
    w.ComboKola->setEditText(QStringLiteral("СА 1234 ВК"));
    // A driver name of spaces counts as none.
    w.ComboNameShof->setEditText(QStringLiteral("  "));
    QVERIFY(refusedWith(QStringLiteral("Няма въведено име на шофьор!")));
    w.ComboNameShof->setEditText(QStringLiteral("Петър Петров"));
    // A unit after the number is refused; "12,25" is then stored as 12.25.
    w.txtFields[8]->setText(QStringLiteral("12 л"));
    QVERIFY(refusedWith(QStringLiteral("Невалидно число в полето „Заредена нафта“!")));
    w.txtFields[8]->setText(QStringLiteral("12,25"));
    cap.clear();
    w.cmdUpdateRowd->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(db.scalar(QStringLiteral("SELECT NameDriver FROM RowdList")).toString(), QStringLiteral("Петър Петров"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT Data FROM RowdList")).toString(), QStringLiteral("2024-02-29"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT ZarN FROM RowdList")).toDouble(), 12.25);

    // No legs (whatever the total boxes say).
    db.exec(QStringLiteral("DELETE FROM Marsh"));
    // The legs are removed from the database behind the screen; the check reads the stored legs,
    // whatever the total boxes show.
    w.cmdEditRowd->click();
    QVERIFY(refusedWith(QStringLiteral("Няма въведени маршрути към пътния лист!")));
}

void TestWaybillScreen::newSheetLegsFollowItsNumberAndCloseDropsThem()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("СА 1234 ВК"));
    MessageCapture cap;
    {
        RowdList w;
        QVERIFY(w.load());
        w.cmdAddRowd->click();
        w.txtFields[4]->setText(QStringLiteral("8"));
        w.ComboKola->setEditText(QStringLiteral("СА 1234 ВК"));
        w.tbsOptions->setCurrentIndex(1);
        typeLeg(w, QStringLiteral("А - Б"), QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0"));
        w.cmdUpdateMarsh->click();
        // The number is changed before the sheet is saved: the leg comes along
        // and is counted under the new number.
        w.tbsOptions->setCurrentIndex(0);
        // The number changes while a leg is held; the held leg follows the box, now 0000000009,
        // and is still not written.
        w.txtFields[4]->setText(QStringLiteral("9"));
        w.tbsOptions->setCurrentIndex(1);
        QCOMPARE(w.grdMarsh->model()->rowCount(), 1);
        QCOMPARE(w.sheetNumber(), QStringLiteral("0000000009"));
        QCOMPARE(db.count(QStringLiteral("Marsh")), 0);
        w.cmdCloseMarsh->click();
        QCOMPARE(w.txtFields[1]->text(), QStringLiteral("100"));
        // Closed without saving, after the question: nothing of the new sheet stays.
        cap.answers = {true};
        // Yes to the close question leaves without saving.
        w.cmdCloseForm->click();
        QCOMPARE(cap.shown.size(), 1);
        QCOMPARE(cap.shown.last().kind, ShownMessage::Confirm);
    }
    QCOMPARE(db.count(QStringLiteral("Marsh")), 0);
    QCOMPARE(db.count(QStringLiteral("RowdList")), 1);
}

void TestWaybillScreen::savedFirstSheetLeavesTheSecondCurrentAndLegCommands()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("СА 1234 ВК"), 10);
    addSheet(db, QStringLiteral("0000000002"), QStringLiteral("СА 1234 ВК"), 10);
    addLeg(db, QStringLiteral("0000000001"), 120, 12.3);
    addLeg(db, QStringLiteral("0000000001"), 80, 7.4);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.cmdFirstRowd->click();
    w.cmdEditRowd->click();
    // Saving an unchanged correction of the first sheet. Per the note after the save in
    // newSheetWithLegsTotalsAndSave, previous then next runs: from the first sheet previous has
    // nowhere to go, giving the one beep, and next lands on 0000000002.
    w.cmdUpdateRowd->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(cap.beeps, 1);
    QCOMPARE(w.txtFields[4]->text(), QStringLiteral("0000000002"));

    w.cmdFirstRowd->click();
    w.tbsOptions->setCurrentIndex(1);
    // Moves the legs recordset to the last leg, so Edit corrects that one.
    w.legs().moveLast();
    w.cmdEditMarsh->click();
    QCOMPARE(w.lblStatusMarsh->text(), QStringLiteral("Корекция..."));
    typeLeg(w, QStringLiteral("друг"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
    w.cmdCancelMarsh->click();
    // Отказ drops the typing and goes back to the first leg.
    QCOMPARE(w.lblStatusMarsh->text(), QStringLiteral("Запис № 1"));
    // The typed "друг" is discarded; the row keeps the route addLeg stored.
    QCOMPARE(w.grdMarsh->model()->index(1, 0).data().toString(), QStringLiteral("А - Б"));
    // Deleting both legs (after the question) leaves an empty list, no message.
    cap.answers = {true, true};
    w.cmdDeleteMarsh->click();
    w.cmdDeleteMarsh->click();
    QCOMPARE(cap.shown.size(), 2);
    QCOMPARE(w.grdMarsh->model()->rowCount(), 0);
    QCOMPARE(legsOf(db, QStringLiteral("0000000001")), 0);
    w.cmdCloseMarsh->click();
    // With no legs Изчисли leaves the km box empty rather than 0.
    QCOMPARE(w.txtFields[1]->text(), QString());
}

void TestWaybillScreen::leavingNumberForCommandsWarnsNot()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000123"), QStringLiteral("СА 1234 ВК"));
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.show();
    w.activateWindow();
    // Real focus is needed so the number box's lost-focus check runs as it would for a user.
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // A taken number in the box: "Отказ" drops it without a word, at the first click.
    w.cmdAddRowd->click();
    w.txtFields[4]->setFocus();
    typeText(w.txtFields[4], QStringLiteral("123"));
    // A real mouse click moves the focus out of the box; Cancel must drop the taken number without
    // the duplicate message.
    QTest::mouseClick(w.cmdCancelRowd, Qt::LeftButton);
    QVERIFY(cap.shown.isEmpty());
    QVERIFY(w.sheetForm()->isBrowsing());
    QCOMPARE(db.count("RowdList"), 1);

    // "Запиши" says it once, and the box gets the focus back.
    w.cmdAddRowd->click();
    w.txtFields[4]->setFocus();
    typeText(w.txtFields[4], QStringLiteral("123"));
    w.txtFields[0]->setText(QStringLiteral("05.03.2024"));
    // Forced on, because a new sheet enables Save only once the legs page opens.
    w.cmdUpdateRowd->setEnabled(true);
    w.txtFields[4]->setFocus();
    QTest::mouseClick(w.cmdUpdateRowd, Qt::LeftButton);
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastText(), QStringLiteral("Съществува пътен лист със същия номер!\r\rМоля, променете номера и "
                                            "опитайте отново."));
    // The duplicate message comes once, the sheet stays being added, and the focus goes back to
    // the number box.
    QVERIFY(w.sheetForm()->isAdding());
    QVERIFY(w.txtFields[4]->hasFocus());

    // "Затвори" leaves after the question, at the first click.
    cap.clear();
    cap.answers = {true};
    // The close question is asked at the first click and yes closes without writing.
    QTest::mouseClick(w.cmdCloseForm, Qt::LeftButton);
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastText(), QStringLiteral("Пътният лист не е записан!\r\rДа затворя ли без запис?"));
    QVERIFY(!w.isVisible());
    QCOMPARE(db.count("RowdList"), 1);
}

void TestWaybillScreen::legsSavedWhileViewingAreWritten()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("СА 1234 ВК"));
    addSheet(db, QStringLiteral("0000000002"), QStringLiteral("СА 1234 ВК"));
    addLeg(db, QStringLiteral("0000000001"), 100, 30);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.show();
    // A leg added to a sheet only viewed: written under its number and shown.
    w.cmdFirstRowd->click();
    w.tbsOptions->setCurrentIndex(1);
    w.cmdAddMarsh->click();
    typeLeg(w, QStringLiteral("В - Г"), QStringLiteral("200"), QStringLiteral("10"), QStringLiteral("0"));
    // A leg saved on a sheet only viewed is written at once: (10 × 0.4 + 30) × 200 / 100 = 68.
    w.cmdUpdateMarsh->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QVERIFY(w.cmdAddMarsh->isVisibleTo(&w));
    QCOMPARE(legsOf(db, QStringLiteral("0000000001")), 2);
    QCOMPARE(db.scalar(QStringLiteral("SELECT RazhN FROM Marsh WHERE MarshID='0000000001' AND Marshrut='В - Г'")).toDouble(), 68.0);
    QCOMPARE(w.grdMarsh->model()->rowCount(), 2);
    QCOMPARE(w.grdMarsh->model()->index(1, 0).data().toString(), QStringLiteral("В - Г"));
    QCOMPARE(w.lblStatusMarsh->text(), QStringLiteral("Запис № 2"));
    w.cmdCloseMarsh->click(); // Изчисли counts it
    QCOMPARE(w.txtFields[1]->text(), QStringLiteral("300"));
    // 100 + 200 km and 30 + 68 RazhN.
    QCOMPARE(w.txtFields[6]->text(), QStringLiteral("98"));

    // The first leg a sheet without legs starts by itself: likewise.
    w.tbsOptions->setCurrentIndex(0);
    w.cmdNextRowd->click();
    w.tbsOptions->setCurrentIndex(1);
    // The second sheet has no legs, so a first leg is started by itself.
    QVERIFY(w.cmdUpdateMarsh->isVisibleTo(&w));
    typeLeg(w, QStringLiteral("Д - Е"), QStringLiteral("50"), QStringLiteral("0"), QStringLiteral("0"));
    w.cmdUpdateMarsh->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(legsOf(db, QStringLiteral("0000000002")), 1);
    // 30 × 50 / 100 = 15, written at once as before.
    QCOMPARE(db.scalar(QStringLiteral("SELECT RazhN FROM Marsh WHERE MarshID='0000000002'")).toDouble(), 15.0);
    QCOMPARE(w.grdMarsh->model()->rowCount(), 1);
    QCOMPARE(w.grdMarsh->model()->index(0, 0).data().toString(), QStringLiteral("Д - Е"));
    QCOMPARE(legsOf(db, QStringLiteral("0000000001")), 2);
    shot(w, "rowdlist_leg_written_viewing");
}

void TestWaybillScreen::refusedLegsPageKeepsTheLegs()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("СА 1234 ВК"));
    const QString car = QStringLiteral("СА 1234 ВК"), n7 = QStringLiteral("0000000007");
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    startSheet(w, QStringLiteral("7"), car);
    w.tbsOptions->setCurrentIndex(1);
    // 200 km with 10 t: (10 × 0.4 + 30) × 200 / 100 = 68.
    saveLeg(w, QStringLiteral("А - Б"), QStringLiteral("200"), QStringLiteral("10"));
    w.cmdAddMarsh->click();
    // 200 km with no ton: 30 × 200 / 100 = 60, so the sheet totals 400 km and 128.
    saveLeg(w, QStringLiteral("Б - А"), QStringLiteral("200"), QStringLiteral("0"));
    w.cmdCloseMarsh->click();
    QCOMPARE(w.txtFields[1]->text(), QStringLiteral("400"));
    QCOMPARE(w.txtFields[6]->text(), QStringLiteral("128"));
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    // Each refusal to open the legs page leaves the legs typed for the sheet.
    const auto refused = [&](const std::function<void()> &spoil, const QString &message) {
        // Spoils one field on page 0, tries the legs page, expects one message starting with the
        // given text, and returns to page 0. The lambda does not undo the spoil; the caller
        // restores the field.
        w.tbsOptions->setCurrentIndex(0);
        spoil();
        cap.clear();
        w.tbsOptions->setCurrentIndex(1);
        QVERIFY2(cap.shown.size() == 1 && cap.lastText().startsWith(message), qPrintable(cap.lastText()));
        w.tbsOptions->setCurrentIndex(0);
    };
    refused([&] { w.ComboKola->setEditText(QString()); }, QStringLiteral("Няма въведен номер на кола"));
    w.ComboKola->setEditText(car);
    // A blank number is refused; the next spoil overwrites it, so it needs no repair.
    refused([&] { w.txtFields[4]->setText(QString()); }, QStringLiteral("Няма въведен номер на пътния лист!"));
    refused([&] { w.txtFields[4]->setText(QStringLiteral("1")); }, QStringLiteral("Съществува пътен лист"));
    // With the number restored, the save writes both legs held through the three refusals.
    w.txtFields[4]->setText(QStringLiteral("7"));
    cap.clear();
    w.cmdUpdateRowd->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(legsOf(db, n7), 2);
    QCOMPARE(stored(db, "SumKM", n7).toDouble(), 400.0);
    QCOMPARE(stored(db, "SumRazhN", n7).toDouble(), 128.0);

    // A correction: the leg added stays through the refusal and is written with the sheet.
    w.cmdEditRowd->click();
    w.tbsOptions->setCurrentIndex(1);
    w.cmdAddMarsh->click();
    // 100 km with no ton adds 30 to the correction: 500 km and 158.
    saveLeg(w, QStringLiteral("В - Г"), QStringLiteral("100"), QStringLiteral("0"));
    refused([&] { w.ComboKola->setEditText(QString()); }, QStringLiteral("Няма въведен номер на кола"));
    w.ComboKola->setEditText(car);
    cap.clear();
    w.cmdUpdateRowd->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(legsOf(db, n7), 3);
    QCOMPARE(stored(db, "SumKM", n7).toDouble(), 500.0);
    QCOMPARE(stored(db, "SumRazhN", n7).toDouble(), 158.0);
    QCOMPARE(w.txtFields[1]->text(), QStringLiteral("500"));
}

void TestWaybillScreen::noEmptyLegIsWrittenOrCounted()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.show();
    startSheet(w, QStringLiteral("7"), QStringLiteral("СА 1234 ВК"));
    // The first leg starts by itself; leaving the page and coming back keeps it a
    // leg being added, not a leg.
    w.tbsOptions->setCurrentIndex(1);
    w.tbsOptions->setCurrentIndex(0);
    w.tbsOptions->setCurrentIndex(1);
    // Still one row, the leg being added; no second empty leg is started.
    QCOMPARE(w.grdMarsh->model()->rowCount(), 1);
    QVERIFY(w.cmdUpdateMarsh->isVisibleTo(&w));
    shot(w, "rowdlist_leg_started_again");
    w.cmdCloseMarsh->click();
    w.tbsOptions->setCurrentIndex(0);
    // The started and empty leg does not count as a leg, so the save is refused and writes neither
    // sheet nor leg.
    w.cmdUpdateRowd->click();
    QCOMPARE(cap.lastText(), QStringLiteral("Няма въведени маршрути към пътния лист!\r\rМоля, въведете маршрутите "
                                            "за движение на колата."));
    QVERIFY(w.sheetForm()->isAdding());
    QCOMPARE(db.count(QStringLiteral("Marsh")), 0);
    QCOMPARE(db.count(QStringLiteral("RowdList")), 0);
    // A leg typed into it after all is one.
    w.tbsOptions->setCurrentIndex(1);
    saveLeg(w, QStringLiteral("А - Б"), QStringLiteral("100"), QStringLiteral("0"));
    cap.clear();
    w.tbsOptions->setCurrentIndex(0);
    w.cmdUpdateRowd->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(db.count(QStringLiteral("Marsh")), 1);
    // The empty leg is not stored with a NULL KM beside the typed one.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Marsh WHERE KM IS NULL")).toInt(), 0);
}

void TestWaybillScreen::legsTakeTheNormOfTheSavedCar()
{
    TestDb db;
    seed(db);
    // A third car with norm 50, used for the save below.
    db.exec(QStringLiteral("INSERT INTO Config (kola, Razhod, Procent, Ton) VALUES ('ВН 5050 ВН', 50, 20, 24)"));
    const QString n7 = QStringLiteral("0000000007");
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    startSheet(w, QStringLiteral("7"), QStringLiteral("СА 1234 ВК"));
    w.tbsOptions->setCurrentIndex(1);
    saveLeg(w, QStringLiteral("А - Б"), QStringLiteral("100"), QStringLiteral("0"));
    w.cmdCloseMarsh->click();
    // 100 km at the first car's norm 30.
    QCOMPARE(w.txtFields[6]->text(), QStringLiteral("30"));
    w.tbsOptions->setCurrentIndex(0);
    // A car without a norm cannot take the legs.
    w.ComboKola->setEditText(QStringLiteral("БЕЗ НОРМА"));
    w.cmdUpdateRowd->click();
    QCOMPARE(cap.lastText(), QStringLiteral("Колата няма въведена разходната норма!\r\rМоля, въведете разходната "
                                            "норма на колата."));
    QVERIFY(w.sheetForm()->isAdding());
    QCOMPARE(db.count(QStringLiteral("RowdList")), 0);
    cap.clear();
    w.ComboKola->setEditText(QStringLiteral("ВН 5050 ВН"));
    w.cmdUpdateRowd->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    // The held leg is recomputed with the saved car's norm: 50 × 100 / 100 = 50.
    QCOMPARE(db.scalar(QStringLiteral("SELECT RazhN FROM Marsh WHERE MarshID=?"), {n7}).toDouble(), 50.0);
    QCOMPARE(stored(db, "SumRazhN", n7).toDouble(), 50.0);
    QCOMPARE(w.txtFields[6]->text(), QStringLiteral("50"));
    // A correction that changes only the car, its legs never opened.
    w.cmdEditRowd->click();
    w.ComboKola->setEditText(QStringLiteral("РВ 5555 АА"));
    // Only the car changes and the legs are never opened, yet the stored leg and the total are
    // recomputed with norm 25.
    w.cmdUpdateRowd->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(db.scalar(QStringLiteral("SELECT RazhN FROM Marsh WHERE MarshID=?"), {n7}).toDouble(), 25.0);
    QCOMPARE(stored(db, "SumRazhN", n7).toDouble(), 25.0);
}

void TestWaybillScreen::negativeNumbersAreRefused()
{
    TestDb db;
    seed(db);
    const QString n1 = QStringLiteral("0000000001");
    addSheet(db, n1, QStringLiteral("СА 1234 ВК"), 100);
    addLeg(db, n1, 100, 30);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    // Each entry gives a box index, a negative text and the label the message names.
    const struct {
        int box;
        const char *text;
        const char *label;
    } boxes[] = {{8, "-500", "Заредена нафта"},      {7, "-3", "Заредено масло"},
                 {9, "-2,5", "Единич.цена нафта"},   {10, "-10", "Единич.цена масло"},
                 {5, "-123456", "КМ при зарежд."}};
    // Each pass starts a correction, spoils one box, expects the warning caption rather than the
    // error one with the form still editing, and cancels so the next pass starts from the stored
    // sheet.
    for (const auto &b : boxes) {
        w.cmdEditRowd->click();
        w.txtFields[b.box]->setText(QLatin1String(b.text));
        cap.clear();
        w.cmdUpdateRowd->click();
        QCOMPARE(cap.lastText(), QStringLiteral("Невалидно число в полето „%1“!\r\rМоля, въведете число, не "
                                                "по-малко от 0.")
                                     .arg(QString::fromUtf8(b.label)));
        QCOMPARE(cap.lastCaption(), QStringLiteral("   ВНИМАНИЕ!"));
        QVERIFY(w.sheetForm()->isEditing());
        w.cmdCancelRowd->click();
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM RowdList WHERE ZarN<0 OR ZarM<0 OR CenaN<0 OR CenaM<0 "
                                      "OR EndKM<0")).toInt(), 0);

    // A leg: no negative kilometres, tons or surcharge, and no more kilometres
    // than the norm counts.
    w.tbsOptions->setCurrentIndex(1);
    // Adds a leg to the sheet only viewed; the refused values must not reach Marsh even though a
    // leg saved here would be written at once.
    w.cmdAddMarsh->click();
    const struct {
        const char *km, *ton, *koef, *message;
        int column; // where the focus goes back to
    } legs[] = {{"-200", "0", "0", "Грешни километри на маршрута: -200!\r\rМоля, въведете километрите с число от 0 до 32767.", 1},
                {"100", "-100", "0", "Грешен тонаж на маршрута!\r\rМоля, въведете тонажа с число, не по-малко от 0.", 2},
                {"100", "0", "-50", "Грешен коефициент на маршрута!\r\rМоля, въведете коефициента с число, не "
                                    "по-малко от 0.", 3},
                {"40000", "0", "0", "Грешни километри на маршрута: 40000!\r\rМоля, въведете километрите с число от 0 "
                                    "до 32767.", 1}};
    for (const auto &l : legs) {
        // All four cells are overwritten each pass, so a bad value from an earlier pass cannot
        // linger.
        typeLeg(w, QStringLiteral("А - Б"), QLatin1String(l.km), QLatin1String(l.ton), QLatin1String(l.koef));
        cap.clear();
        w.cmdUpdateMarsh->click();
        QCOMPARE(cap.lastText(), QString::fromUtf8(l.message));
        QCOMPARE(cap.lastCaption(), QStringLiteral("   ВНИМАНИЕ!"));
        QVERIFY(w.cmdUpdateMarsh->isVisibleTo(&w));
        // The focus returns to the refused cell: km in column 1, ton in 2, koef in 3.
        QCOMPARE(w.grdMarsh->currentIndex().column(), l.column);
    }
    QCOMPARE(legsOf(db, n1), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Marsh WHERE KM<0 OR Ton<0 OR Koef<0 OR RazhN<0")).toInt(), 0);
    w.show();
    shot(w, "rowdlist_leg_refused");
}

void TestWaybillScreen::closingAsksAboutUnwrittenWork()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("СА 1234 ВК"), 100);
    addLeg(db, QStringLiteral("0000000001"), 100, 30);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.show();
    startSheet(w, QStringLiteral("7"), QStringLiteral("СА 1234 ВК"));
    w.tbsOptions->setCurrentIndex(1);
    saveLeg(w, QStringLiteral("А - Б"), QStringLiteral("100"), QStringLiteral("0"));
    w.cmdCloseMarsh->click();
    // "Затвори" and the close box ask; the refusal (the default) stays with the sheet.
    cap.clear();
    w.cmdCloseForm->click();
    // The button and the window's close each ask once. With no answers queued both are refused, so
    // two questions are shown, the window stays open and close() reports false.
    QVERIFY(w.close() == false);
    QCOMPARE(cap.shown.size(), 2);
    QCOMPARE(cap.shown.first().kind, ShownMessage::Confirm);
    QCOMPARE(cap.lastText(), QStringLiteral("Пътният лист не е записан!\r\rДа затворя ли без запис?"));
    QVERIFY(w.isVisible());
    QVERIFY(w.sheetForm()->isAdding());
    QCOMPARE(w.txtFields[1]->text(), QStringLiteral("100"));
    shot(w, "rowdlist_close_refused");
    w.tbsOptions->setCurrentIndex(0);
    w.cmdUpdateRowd->click();
    // The sheet is still saved with its held leg.
    QCOMPARE(legsOf(db, QStringLiteral("0000000007")), 1);
    // A leg being added to a sheet only viewed is asked about too; yes drops it.
    w.tbsOptions->setCurrentIndex(1);
    // A leg started on a sheet only viewed is unwritten work too.
    w.cmdAddMarsh->click();
    typeLeg(w, QStringLiteral("В - Г"), QStringLiteral("50"), QStringLiteral("0"), QStringLiteral("0"));
    cap.clear();
    cap.answers = {true};
    w.cmdCloseForm->click();
    QCOMPARE(cap.lastText(), QStringLiteral("Маршрутът не е записан!\r\rДа затворя ли без запис?"));
    QVERIFY(!w.isVisible());
    // Yes drops the typed leg; only the earlier leg is stored.
    QCOMPARE(legsOf(db, QStringLiteral("0000000007")), 1);
}

void TestWaybillScreen::focusAfterALegsSaveIsOnAdd()
{
    TestDb db;
    seed(db);
    addSheet(db, QStringLiteral("0000000001"), QStringLiteral("СА 1234 ВК"), 100);
    addLeg(db, QStringLiteral("0000000001"), 100, 30);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.tbsOptions->setCurrentIndex(1);
    w.cmdAddMarsh->click();
    typeLeg(w, QStringLiteral("В - Г"), QStringLiteral("50"), QStringLiteral("0"), QStringLiteral("0"));
    // A real mouse click, so the focus moves as it would for a user.
    QTest::mouseClick(w.cmdUpdateMarsh, Qt::LeftButton);
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    // After a leg's save the focus sits on Add.
    QCOMPARE(QApplication::focusWidget(), w.cmdAddMarsh);
    // Space now adds a leg, it does not ask to delete one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(cap.shown.isEmpty());
    QVERIFY(w.cmdCancelMarsh->isVisibleTo(&w));
    shot(w, "rowdlist_focus_after_leg");
}

void TestWaybillScreen::deletingALegMakesTheNextOneCurrent()
{
    TestDb db;
    seed(db);
    const QString n1 = QStringLiteral("0000000001");
    addSheet(db, n1, QStringLiteral("СА 1234 ВК"), 300);
    // Three legs of 100 km and RazhN 30 each, under a stored SumKM of 300.
    for (const char *route : {"L1", "L2", "L3"})
        db.exec(QStringLiteral("INSERT INTO Marsh (MarshID, Marshrut, KM, Ton, Koef, RazhN) VALUES (?, ?, 100, 0, 0, 30)"),
                {n1, QLatin1String(route)});
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.tbsOptions->setCurrentIndex(1);
    w.legs().moveFirst();
    cap.answers = {true};
    w.cmdDeleteMarsh->click();
    // After the first leg is deleted, the next one is current and numbered 1 among those left.
    QCOMPARE(w.legs().value(QStringLiteral("Marshrut")).toString(), QStringLiteral("L2"));
    QCOMPARE(w.lblStatusMarsh->text(), QStringLiteral("Запис № 1"));
    cap.answers = {true};
    // On a sheet only viewed, deleting a leg rewrites the stored totals at once.
    w.cmdDeleteMarsh->click();
    QCOMPARE(db.scalar(QStringLiteral("SELECT Marshrut FROM Marsh WHERE MarshID=?"), {n1}).toString(),
             QStringLiteral("L3"));
    // What is left is the sheet's: its totals are those of its one leg.
    QCOMPARE(stored(db, "SumKM", n1).toDouble(), 100.0);
    QCOMPARE(stored(db, "SumRazhN", n1).toDouble(), 30.0);
}

void TestWaybillScreen::aLegBeingTypedKeepsItsSheet()
{
    TestDb db;
    seed(db);
    const QString n1 = QStringLiteral("0000000001"), n2 = QStringLiteral("0000000002");
    addSheet(db, n1, QStringLiteral("СА 1234 ВК"), 100);
    addSheet(db, n2, QStringLiteral("СА 1234 ВК"));
    addLeg(db, n1, 100, 30);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.show();
    w.cmdFirstRowd->click();
    // A leg added, then the same leg corrected, on a sheet only viewed: until the
    // leg is saved or cancelled, nothing on the common page leaves or changes the
    // sheet, and the leg waits on its page as typed.
    const struct {
        QPushButton *start;
        const char *route, *km;
    } steps[] = {{w.cmdAddMarsh, "В - Г", "50"}, {w.cmdEditMarsh, "Г - Д", "70"}};
    for (const auto &s : steps) {
        w.tbsOptions->setCurrentIndex(1);
        s.start->click();
        typeLeg(w, QString::fromUtf8(s.route), QLatin1String(s.km), QStringLiteral("0"), QStringLiteral("0"));
        w.tbsOptions->setCurrentIndex(0);
        cap.answers = {true};
        // Every navigation and record button on page 0 must leave the screen browsing 0000000001.
        // A yes is queued, yet the capture stays empty, so none of them asked a question; Delete
        // in particular never reached its confirmation.
        for (QPushButton *b : {w.cmdNextRowd, w.cmdLastRowd, w.cmdPreviousRowd, w.cmdFirstRowd, w.cmdAddRowd,
                               w.cmdEditRowd, w.cmdDeleteRowd}) {
            b->click();
            QVERIFY2(w.sheetForm()->isBrowsing() && w.txtFields[4]->text() == n1, qPrintable(b->objectName()));
        }
        QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
        shot(w, "rowdlist_leg_keeps_sheet");
        w.tbsOptions->setCurrentIndex(1);
        QVERIFY(w.cmdUpdateMarsh->isVisibleTo(&w));
        // The leg waits in the grid as typed.
        QCOMPARE(w.grdMarsh->model()->index(w.legs().currentIndex(), 0).data().toString(), QString::fromUtf8(s.route));
        w.cmdUpdateMarsh->click();
        QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    }
    QCOMPARE(legsOf(db, n1), 2);
    // 100 + 70: the second pass corrects the leg just added, 50 → 70, so there are still two legs.
    QCOMPARE(stored(db, "SumKM", n1).toDouble(), 170.0);
    // The leg written, the sheet moves again.
    w.tbsOptions->setCurrentIndex(0);
    w.cmdNextRowd->click();
    QCOMPARE(w.txtFields[4]->text(), n2);
    QCOMPARE(legsOf(db, n2), 0);
    shot(w, "rowdlist_leg_written_moves");
}

void TestWaybillScreen::sheetSaveWaitsForALegBeingTyped()
{
    TestDb db;
    seed(db);
    const QString n1 = QStringLiteral("0000000001"), n8 = QStringLiteral("0000000008");
    addSheet(db, n1, QStringLiteral("СА 1234 ВК"), 100);
    addLeg(db, n1, 100, 30);
    MessageCapture cap;
    RowdList w;
    QVERIFY(w.load());
    w.show();
    // A new sheet with a second leg typed, and a stored sheet with its leg being
    // corrected: the sheet's "Запиши" keeps both as they are until the leg is saved.
    startSheet(w, QStringLiteral("8"), QStringLiteral("СА 1234 ВК"));
    w.tbsOptions->setCurrentIndex(1);
    saveLeg(w, QStringLiteral("А - Б"), QStringLiteral("100"), QStringLiteral("0"));
    const struct {
        QString number;
        QPushButton *start;
        const char *route;
        double total;
    } cases[] = {{n8, w.cmdAddMarsh, "Б - В", 170}, {n1, w.cmdEditMarsh, "В - Г", 70}};
    // Snapshot of every sheet's number and SumKM and every leg's key, route and km, compared
    // before and after the refused save to show nothing was written.
    const QString stateQuery = QStringLiteral("SELECT (SELECT group_concat(ListID || ':' || SumKM) FROM RowdList) || '|' "
                                              "|| (SELECT group_concat(MarshID || Marshrut || KM) FROM Marsh)");
    for (const auto &c : cases) {
        // The stored sheet's case first moves to it and starts a correction; the new sheet's case
        // goes on from where the first leg was saved.
        if (c.number == n1) {
            w.cmdFirstRowd->click();
            w.cmdEditRowd->click();
            w.tbsOptions->setCurrentIndex(1);
        }
        c.start->click();
        typeLeg(w, QString::fromUtf8(c.route), QStringLiteral("70"), QStringLiteral("0"), QStringLiteral("0"));
        w.tbsOptions->setCurrentIndex(0);
        const QVariant before = db.scalar(stateQuery);
        cap.clear();
        w.cmdUpdateRowd->click();
        QCOMPARE(cap.shown.size(), 1);
        // The sheet's save is refused while a leg is still being typed.
        QVERIFY2(cap.lastText().startsWith(QStringLiteral("Маршрутът не е записан!")), qPrintable(cap.lastText()));
        QVERIFY(!w.sheetForm()->isBrowsing());
        QCOMPARE(db.scalar(stateQuery), before);
        shot(w, "rowdlist_sheet_waits_for_leg");
        w.tbsOptions->setCurrentIndex(1);
        QCOMPARE(w.grdMarsh->model()->index(w.legs().currentIndex(), 0).data().toString(), QString::fromUtf8(c.route));
        w.cmdUpdateMarsh->click();
        w.tbsOptions->setCurrentIndex(0);
        w.cmdUpdateRowd->click();
        // Still only the earlier message, never cleared, so this save added none.
        QVERIFY2(cap.shown.size() == 1, qPrintable(cap.lastText()));
        QVERIFY(w.sheetForm()->isBrowsing());
        // The new sheet has 100 + 70 = 170. The stored sheet's only leg was corrected from 100 to
        // 70, so it totals 70.
        QCOMPARE(stored(db, "SumKM", c.number).toDouble(), c.total);
    }
    QCOMPARE(legsOf(db, n8), 2);
    QCOMPARE(legsOf(db, n1), 1);
}

QTEST_MAIN(TestWaybillScreen)
#include "test_waybillscreen.moc"
