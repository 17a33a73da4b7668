/*
 * Checks the warehouse revision screen and its printout, the stock list by name prefix, and the
 * store report of receipts and issues, each against a fresh test database. Rows go straight into
 * the Sklad and Nalich tables. The search dialogs' shared state sets the period or prefix, and
 * commands run through runTarget or by building the screen directly. Prints are captured by
 * ReportCapture and messages by MessageCapture, and each printed report is read back by section
 * and control name, written to PDF and checked for cut or overlapping text.
 */
#include "common/globals.h"
#include "dialogs/diaseek.h"
#include "dialogs/diaseekall.h"
#include "dialogs/messages.h"
#include "dialogs/progdialog.h"
#include "platform/database.h"
#include "platform/grid.h"
#include "printing/report.h"
#include "scratch/temptable.h"
#include "shell/targets.h"
#include "warehouse/storereports.h"
#include "currencyscope.h"
#include "reportcheck.h"
#include "testdb.h"
#include "seed.h"
#include "warehouse/nalichsk.h"
#include "warehouse/skladsk.h"
#include "warehouse/stocktexts.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelm;

namespace {

// Article issued as trip expenses; its lines carry a car number as the document kind and a zero
// document number.
const QString kTrip = QStringLiteral("Разходи за курс");
// Name holding an apostrophe, '%' and '_', so quoting and pattern matching on names are exercised.
const QString kOdd = QStringLiteral("Д'Арк 100%_чист");

// Adds one warehouse line with Suma taken as kol × edin (4 at 2.5 gives 10); Lipsa and Ostat are
// fixed at 1 and 0, and the document kind and number default to fixed values.
void line(TestDb &db, const QDate &d, const QString &vid, const QString &name, double kol, double edin,
          const QString &docVid = QStringLiteral("Фактура"), const QString &docNom = QStringLiteral("0000000012"))
{
    db.exec(QStringLiteral("INSERT INTO Sklad (Data, DocVid, DocNom, Name, Kol, Edin, Suma, VidKol, Lipsa, Ostat) "
                           "VALUES (?,?,?,?,?,?,?,?,1,0)"),
            {d, docVid, docNom, name, kol, edin, kol * edin, vid});
}

// Reads every cell of a grid row as text; columns are numbered from 1 through columnCount, rows
// from 0.
QStringList gridTexts(Grid *g, int row)
{
    QStringList out;
    for (int c = 1; c <= g->columnCount(); ++c)
        out << g->value(row, c).toString();
    return out;
}

// The default row of -1 is what the calls for header and footer sections pass, since those print
// once.
QString text(Report &r, const char *section, const char *control, int row = -1)
{
    return r.controlText(QLatin1String(section), QLatin1String(control), row);
}

} // namespace

class TestStockReports : public QObject {
    Q_OBJECT
private:
    // Rebuilt by init for each test and reset in cleanup, so no rows carry over between tests.
    std::unique_ptr<TestDb> db;
    // Holds the PDFs written by writePdf and is removed with the test object.
    QTemporaryDir pdfDir;

    // Both search dialogs get the same period, so whichever one a command reads sees the same
    // dates.
    void setPeriod(const QString &from, const QString &to)
    {
        seekPeriod(DiaSeek::instance(), from, to);
        seekPeriod(DiaSeekAll::instance(), from, to);
    }
    // "Ревизия" run from the menu for the period: its screen, or nullptr when the
    // command fails or shows none.
    SkladSK *runRevision(const QString &from, const QString &to)
    {
        setPeriod(from, to);
        return runTarget(QStringLiteral("SkladSK"), false) ? openSkladSK() : nullptr;
    }
    // Requires a PDF of more than 1000 bytes, so a file with next to nothing on it fails.
    void writePdf(Report &r, const QString &suffix = QString())
    {
        QVERIFY(QFileInfo(writeReportPdf(r, pdfDir.path(), suffix)).size() > 1000);
    }
    // The revision's articles in the period 01.03.2010 - 31.03.2010.
    void seedRevision()
    {
        // In-period sums from these lines: Гума 4×2.5 + 1×3 = 13 for 5, Масло 2×10 received and
        // 5×10 issued, trips 10 + 20 + 30.5 = 60.5 for 3.
        line(*db, QDate(2010, 2, 27), "P", "Болт", 10, 0.2);            // only before the period
        line(*db, QDate(2010, 3, 1), "P", "Гума", 4, 2.5);              // first receipt, on the start day
        line(*db, QDate(2010, 3, 15), "P", "Гума", 1, 3);
        line(*db, QDate(2010, 3, 10), "P", "Масло", 2, 10);
        line(*db, QDate(2010, 3, 31), "R", "Масло", 5, 10);             // issue on the end day
        line(*db, QDate(2010, 4, 1), "P", "Масло", 100, 10);            // after the period
        line(*db, QDate(2010, 3, 3), "R", kTrip, 1, 10, "СВ 1234 АК", "0000000000");
        line(*db, QDate(2010, 3, 4), "R", kTrip, 1, 20, "СВ 1234 АК", "0000000000");
        line(*db, QDate(2010, 3, 5), "R", kTrip, 1, 30.5, "ПВ 5678 ВВ", "0000000000");
        line(*db, QDate(2010, 3, 5), "P", kOdd, 12000, 1000);           // wider than the old columns
    }

private Q_SLOTS:
    void init()
    {
        // Each test starts from an empty database with only the company seeded.
        db = std::make_unique<TestDb>();
        seedCompany();
    }
    void cleanup()
    {
        // A revision screen left open by a test is deleted before the database goes; deleting
        // nullptr does nothing when none is open.
        delete openSkladSK();
        db.reset();
    }
    void revisionTextsAndTotal();
    void revisionScreenKeepsItsRowsAndRebuildsForANewPeriod();
    void revisionOfAnEmptyWarehouse();
    void revisionShowsNoStockMadeOfRounding();
    void stockListByPrefix();
    void storeReportReceiptsAndIssues();
    void warehouseListsInEuro();
};

void TestStockReports::revisionTextsAndTotal()
{
    seedRevision();
    // The period is March 2010, so the February Болт line and the April Масло line fall outside
    // it.
    const auto rows = revisionRows(db->conn(), QDate(2010, 3, 1), QDate(2010, 3, 31));
    QStringList names;
    for (const RevisionRow &r : rows)
        names << r.name;
    // Every article ever entered, in alphabetical order.
    QCOMPARE(names, QStringList({"Болт", "Гума", kOdd, "Масло", kTrip}));
    // Seven texts per row: price, received count and amount, issued count and amount, remaining
    // count and amount; Болт has nothing in the period, so its price is empty and its counts are
    // 0.
    QCOMPARE(rows[0].texts(), QStringList({"", " 0", "0,00лв.", "- ", "- ", " 0", "0,00лв."}));
    // Гума's price text is 2,50 while its amount, 13,00, sums both receipts, 4×2.5 + 1×3.
    QCOMPARE(rows[1].texts(), QStringList({"2,50лв.", " 5", "13,00лв.", "- ", "- ", " 5", "13,00лв."}));
    QCOMPARE(rows[2].texts(),
             QStringList({"1000,00лв.", " 12000", "12000000,00лв.", "- ", "- ", " 12000", "12000000,00лв."}));
    // Масло: 2 received minus 5 issued leaves -3, valued at 10 as -30,00; the April receipt of 100
    // is not counted.
    QCOMPARE(rows[3].texts(), QStringList({"10,00лв.", " 2", "20,00лв.", " 5", "50,00лв.", "-3", "-30,00лв."}));
    QCOMPARE(rows[4].texts(), QStringList({"", " 0", "0,00лв.", " 3", "60,50лв.", "-3", "-60,50лв."}));
    // The total sums the remaining amounts: 13 + 12000000 − 30 − 60.5 = 11999922.5.
    QCOMPARE(revisionTotal(rows), 13.0 + 12000000.0 - 30.0 - 60.5);
    // Quantities use a point and a leading space when not negative; -0.0 prints as " 0", not "-0".
    QCOMPARE(revisionQuantityText(2.5), QStringLiteral(" 2.5"));
    QCOMPARE(revisionQuantityText(-0.0), QStringLiteral(" 0"));
    // Footer amounts drop trailing zeros and use a comma: 1234.5 gives 1234,5.
    QCOMPARE(currencyText(1234.5), QStringLiteral("1234,5"));
}

void TestStockReports::revisionScreenKeepsItsRowsAndRebuildsForANewPeriod()
{
    seedRevision();
    MessageCapture msgs;
    ReportCapture shown;
    SkladSK *w = runRevision("01.03.2010", "31.03.2010");
    QVERIFY(w);
    QVERIFY(w->isVisible());
    // The progress dialog must be closed by the time the screen shows.
    QVERIFY(!ProgDialog::instance().isVisible());
    QCOMPARE(w->windowTitle().endsWith(QStringLiteral(" - Склад - Ревизия")), true);
    Grid *g = w->GridEX1;
    // One row per article, including Болт, which has nothing in the period.
    QCOMPARE(g->rowCount(), 5);
    // Row 3 is Масло; mid(1) drops the first grid column.
    QCOMPARE(gridTexts(g, 3).mid(1),
             QStringList({"Масло", "10,00лв.", " 2", "20,00лв.", " 5", "50,00лв.", "-3", "-30,00лв."}));
    // Columns 5 and 7, the received and issued amounts, are hidden even though they hold text.
    QVERIFY(!g->Columns(5).visible() && !g->Columns(7).visible());
    // Remaining below 1 (0, -3) is drawn "RazhPlus"; 5 and 12000 are not.
    QCOMPARE(g->rowStyle(0), QStringLiteral("RazhPlus"));
    QCOMPARE(g->rowStyle(1), QString());
    QCOMPARE(g->rowStyle(2), QString());
    QCOMPARE(g->rowStyle(3), QStringLiteral("RazhPlus"));
    // The screen total keeps two decimals: 11999922,50, the same sum as revisionTotal.
    QCOMPARE(w->Label1->text(), QStringLiteral("Всичко: 11999922,50лв."));
    if (qEnvironmentVariableIsSet("KELM_REPORT_LOOK"))
        w->grab().save(QDir(qEnvironmentVariable("KELM_REPORT_LOOK")).filePath("SkladSK.png"));

    // Another command rebuilding the shared scratch database changes nothing here.
    CreateTempTable(QStringLiteral("TempSKlad"));
    // The last row is selected before printing, so the check below shows the print ignores the
    // selection.
    g->setCurrentRow(4);
    w->cmdPrint->click();
    QCOMPARE(shown.shown.size(), 1);
    QCOMPARE(shown.shown[0].design, QStringLiteral("rptSklad"));
    QVERIFY(shown.shown[0].modal);
    Report &r = rptSklad();
    QCOMPARE(r.data().rowCount(), 5);
    QCOMPARE(text(r, "Detail", "Text101", 0), QStringLiteral("Болт")); // from the first row
    QCOMPARE(text(r, "Detail", "Text103", 3), QStringLiteral("20,00лв."));
    QCOMPARE(text(r, "Detail", "Text105", 4), QStringLiteral("60,50лв."));
    // The footer writes the total as 11999922,5, without the trailing zero the screen shows.
    QCOMPARE(text(r, "ReportFooter", "Label8"), QStringLiteral("Обща сума 11999922,5 лв."));
    QVERIFY(text(r, "ReportHeader", "Label2").startsWith(QStringLiteral("за приходите и разходите в склада към ")));
    writePdf(r);
    // Page 0 must have no cut or overlapping text, including kOdd's 12000000,00 amount.
    QCOMPARE(cutOrOverlappingTexts(r, 0), 0);

    // The command again, for another period: the same screen, built anew.
    setPeriod("01.04.2010", "30.04.2010");
    QVERIFY(runTarget(QStringLiteral("SkladSK"), false));
    // Running the command again returns the same screen object, not a second one.
    QCOMPARE(openSkladSK(), w);
    QCOMPARE(w->periodStart(), QDate(2010, 4, 1));
    // April holds only Масло's receipt of 100 at 10, so the total becomes 1000,00.
    QCOMPARE(gridTexts(g, 3).mid(1, 3), QStringList({"Масло", "10,00лв.", " 100"}));
    QCOMPARE(w->Label1->text(), QStringLiteral("Всичко: 1000,00лв."));
    // No message may appear at any point in the run.
    QVERIFY(msgs.shown.isEmpty());
}

void TestStockReports::revisionOfAnEmptyWarehouse()
{
    MessageCapture msgs;
    // With no lines at all, the command still opens the screen, with no rows and a zero total.
    SkladSK *w = runRevision("01.03.2010", "31.03.2010");
    QVERIFY(w);
    QCOMPARE(w->GridEX1->rowCount(), 0);
    QCOMPARE(w->Label1->text(), QStringLiteral("Всичко: 0,00лв."));
    QVERIFY(!ProgDialog::instance().isVisible());
    QVERIFY(msgs.shown.isEmpty());
}

void TestStockReports::revisionShowsNoStockMadeOfRounding()
{
    // Binary fractions leave 3.55e-15 and -5.55e-17 behind: the stock list says 0,
    // so must the revision, on screen and on paper, drawn as a row with nothing left.
    line(*db, QDate(2010, 3, 1), "P", "Антифриз", 0.3, 10);
    line(*db, QDate(2010, 3, 2), "R", "Антифриз", 0.1, 10);
    line(*db, QDate(2010, 3, 3), "R", "Антифриз", 0.2, 10);
    line(*db, QDate(2010, 3, 1), "P", "Нафта", 30.3, 2);
    line(*db, QDate(2010, 3, 2), "R", "Нафта", 10.1, 2);
    line(*db, QDate(2010, 3, 3), "R", "Нафта", 20.2, 2);
    line(*db, QDate(2010, 3, 4), "P", "Чистач", 0.00001, 1); // a real remainder below 1, not "1e-05"
    line(*db, QDate(2010, 3, 5), "P", "Шайба", 2.5, 1);
    MessageCapture msgs;
    ReportCapture shown;
    SkladSK *w = runRevision("01.03.2010", "31.03.2010");
    QVERIFY(w);
    Grid *g = w->GridEX1;
    QCOMPARE(g->rowCount(), 4);
    // Remaining-column texts: the rounding leftovers show as 0, and 0.00001 shows in full.
    const QStringList left{" 0", " 0", " 0.00001", " 2.5"};
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(g->value(row, 8).toString(), left.at(row));
        QCOMPARE(g->rowStyle(row), row < 3 ? QStringLiteral("RazhPlus") : QString());
    }
    // Columns 4 and 6 hold the received and issued counts: 30.3 on both sides for Нафта, with no
    // floating-point tail.
    QCOMPARE(g->value(1, 4).toString(), QStringLiteral(" 30.3"));
    QCOMPARE(g->value(1, 6).toString(), QStringLiteral(" 30.3"));
    if (qEnvironmentVariableIsSet("KELM_REPORT_LOOK"))
        w->grab().save(QDir(qEnvironmentVariable("KELM_REPORT_LOOK")).filePath("SkladSK-rounding.png"));
    w->cmdPrint->click();
    QCOMPARE(shown.shown.size(), 1);
    Report &r = rptSklad();
    // The printout's remaining column, Text106, must match the screen row by row.
    for (int row = 0; row < 4; ++row)
        QCOMPARE(text(r, "Detail", "Text106", row), left.at(row));
    writePdf(r, "-rounding");
    QVERIFY(msgs.shown.isEmpty());
}

void TestStockReports::stockListByPrefix()
{
    // Nalich rows are name, unit price and count; the list's value is price × count.
    const QString nalich = QStringLiteral("INSERT INTO Nalich (Name, Edin, Broi) VALUES (?,?,?)");
    db->exec(nalich, {QStringLiteral("Гума 12R"), 150.0, 4.0});
    db->exec(nalich, {QStringLiteral("гайка"), 0.5, 100.0});     // price below 1, found whatever the case
    db->exec(nalich, {QStringLiteral("Гайка M8"), 2.0, 0.0});     // nothing left, still listed
    db->exec(nalich, {QStringLiteral("Болт с Гайка"), 1.0, 5.0}); // holds the prefix further in
    db->exec(nalich, {kOdd, 1.0, 3.0});
    db->exec(nalich, {QStringLiteral("Д'Арк 100 чист"), 1.0, 3.0});
    MessageCapture msgs;
    ReportCapture shown;

    // The prefix is read from the search dialog when load runs.
    DiaSeek::instance().sNalich = QStringLiteral("га");
    NalichSK w;
    QVERIFY(w.load());
    // Matching ignores case and is anchored at the start of the name, so two of the six rows
    // remain.
    QCOMPARE(w.GridEX1->rowCount(), 2);
    // Columns are running number, name, count, price and value: 100 × 0.5 = 50.
    QCOMPARE(gridTexts(w.GridEX1, 0), QStringList({"1", "гайка", "100", "0.5", "50"}));
    QCOMPARE(gridTexts(w.GridEX1, 1), QStringList({"2", "Гайка M8", "0", "2", "0"}));
    // The grid's displayed text shows the price with two decimals, 0,50, while value() gives 0.5.
    QCOMPARE(w.GridEX1->text(0, 4), QStringLiteral("0,50"));
    QCOMPARE(w.GridEX1->rowStyle(0), QStringLiteral("RazhPlus"));
    QCOMPARE(w.GridEX1->rowStyle(1), QString());
    QCOMPARE(w.Label1->text(), QStringLiteral("Всичко: 50,00лв."));
    // Selecting row 1 before printing must not change where the print starts.
    w.GridEX1->setCurrentRow(1);
    w.cmdPrint->click();
    QCOMPARE(shown.shown.size(), 1);
    Report &r = rptNalich();
    QCOMPARE(text(r, "Detail", "Text101", 0), QStringLiteral("гайка")); // from the first row
    QCOMPARE(text(r, "Detail", "Text104", 0), QStringLiteral("50,00"));
    if (qEnvironmentVariableIsSet("KELM_REPORT_LOOK"))
        w.grab().save(QDir(qEnvironmentVariable("KELM_REPORT_LOOK")).filePath("NalichSK.png"));
    // The footer total is 50 with no decimals, unlike the screen's 50,00.
    QCOMPARE(text(r, "ReportFooter", "Label8"), QStringLiteral("Обща сума 50 лв."));
    writePdf(r);

    // A long name and a large value print whole.
    db->exec(nalich, {QStringLiteral("Гайка шестостенна поцинкована M12x1,5"), 9999.99, 1000.0});
    // Calling load again on the same screen reloads it, now with three matching rows.
    QVERIFY(w.load());
    QCOMPARE(w.GridEX1->rowCount(), 3);
    w.cmdPrint->click();
    // The same report object r is filled again by the second print.
    QCOMPARE(text(r, "Detail", "Text104", 2), QStringLiteral("9999990,00"));
    QCOMPARE(cutOrOverlappingTexts(r, 0), 0);

    // A typed "%" or "_" matches only itself.
    DiaSeek::instance().sNalich = QStringLiteral("Д'Арк 100%_");
    NalichSK odd;
    QVERIFY(odd.load());
    QCOMPARE(odd.GridEX1->rowCount(), 1);
    QCOMPARE(odd.GridEX1->value(0, 2).toString(), kOdd);

    DiaSeek::instance().sNalich = QStringLiteral("Няма");
    NalichSK none;
    QVERIFY(none.load());
    // When nothing matches, load still succeeds but shows this message, leaving the grid empty and
    // the label without an amount.
    QCOMPARE(msgs.lastText(), QStringLiteral("В склада няма артикул с това име!\rМоля, изберете друго."));
    QCOMPARE(none.GridEX1->rowCount(), 0);
    QCOMPARE(none.Label1->text(), QStringLiteral("Всичко:"));
}

void TestStockReports::storeReportReceiptsAndIssues()
{
    // March receipts: 3 × 7.125 = 21.375, 1 × 150, and 2 × 10.5 = 21; the April Гума line is
    // outside the period.
    line(*db, QDate(2010, 3, 5), "P", "Масло", 2, 10.5, "Фактура", "ДОК");
    line(*db, QDate(2010, 3, 31), "P", "Гума", 1, 150);
    line(*db, QDate(2010, 3, 1), "P", "Антифриз за двигатели 20лт", 3, 7.125);
    line(*db, QDate(2010, 4, 1), "P", "Гума", 1, 150);               // after the period
    line(*db, QDate(2010, 3, 3), "R", kTrip, 1, 10, "СВ 1234 АК", "0000000000");
    line(*db, QDate(2010, 3, 4), "R", kTrip, 1, 20, "СВ 1234 АК", "0000000000");
    line(*db, QDate(2010, 3, 4), "R", kTrip, 1, 40, "ПВ 5678 ВВ", "0000000000");
    line(*db, QDate(2010, 3, 6), "R", "Масло", 1, 10.5, "СВ 1234 АК-рмнт", "7");
    MessageCapture msgs;
    ReportCapture shown;
    setPeriod("01.03.2010", "31.03.2010");
    // The report's scratch table is built before the run, as again before the issues run.
    CreateTempTable(QStringLiteral("TempSKladPR"));

    DiaSeek::instance().sNalich = QString();
    // The second argument picks receipts here and issues below, as the captions and page headers
    // show.
    QVERIFY(runTarget(QStringLiteral("PrintStoreReport"), true));
    QCOMPARE(shown.shown.size(), 1);
    QVERIFY(shown.shown[0].caption.endsWith(QStringLiteral(" - Справка - Приходи в склада")));
    Report &r = rptSkladPR();
    QCOMPARE(r.data().rowCount(), 3);
    QStringList names;
    for (int i = 0; i < 3; ++i)
        names << text(r, "Detail", "Text103", i);
    // Rows come out sorted by article name.
    QCOMPARE(names, QStringList({"Антифриз за двигатели 20лт", "Гума", "Масло"}));
    QCOMPARE(text(r, "Detail", "Text102", 2), QStringLiteral("ДОК / 5.3.2010"));
    // Counts print with three decimals and prices are rounded to two: 7.125 gives 7,13.
    QCOMPARE(text(r, "Detail", "Text105", 0), QStringLiteral("3,000"));
    QCOMPARE(text(r, "Detail", "Text104", 0), QStringLiteral("7,13"));
    QCOMPARE(text(r, "PageHeader", "Label107"), QStringLiteral("Приход"));
    QCOMPARE(text(r, "ReportHeader", "Label2"), QStringLiteral("за приходите в склада от 01.03.2010 до 31.03.2010"));
    // The total is of the unformatted amounts: 21.375 + 150 + 21.
    QCOMPARE(text(r, "ReportFooter", "Label8"), QStringLiteral("Обща сума на приходите: 192,38 лв."));
    writePdf(r, "-receipts");
    QCOMPARE(cutOrOverlappingTexts(r, 0), 0);

    // Issues of one car: its trip expenses and any kind that begins with its number.
    CreateTempTable(QStringLiteral("TempSKladPR"));
    // The car filter takes its two trip lines (10 + 20) and the line of kind "СВ 1234 АК-рмнт"
    // (10.5), 40.5 in all; the ПВ 5678 trip is left out.
    DiaSeekAll::instance().Kola = QStringLiteral("СВ 1234");
    DiaSeekAll::instance().Marsh = QString();
    QVERIFY(runTarget(QStringLiteral("PrintStoreReport"), false));
    QCOMPARE(shown.shown.size(), 2);
    // The same report object is refilled, now with the three issue rows.
    QCOMPARE(r.data().rowCount(), 3);
    QCOMPARE(text(r, "Detail", "Text101", 0), QStringLiteral("СВ 1234 АК-рмнт"));
    QCOMPARE(text(r, "Detail", "Text103", 1), kTrip);
    QCOMPARE(text(r, "Detail", "Text105", 1), QStringLiteral("1,000"));
    QCOMPARE(text(r, "PageHeader", "Label107"), QStringLiteral("Разход"));
    QCOMPARE(text(r, "ReportFooter", "Label8"), QStringLiteral("Обща сума на разходите: 40,50 лв."));
    writePdf(r, "-issues");
    QCOMPARE(cutOrOverlappingTexts(r, 0), 0);
    // Each row is ruled as the design gives it: a line along both edges of every
    // column and one under the row.
    const QVector<ReportItem> items = r.pageItems(0);
    int boxes = 0;
    for (const ReportItem &box : items) {
        if (box.section != QLatin1String("Detail") || box.kind != ReportControl::TextBox)
            continue;
        ++boxes;
        bool leftEdge = false, rightEdge = false, foot = false;
        for (const ReportItem &l : items) {
            if (l.kind != ReportControl::Line || l.section != QLatin1String("Detail") || l.row != box.row)
                continue;
            // Lines may be drawn in either direction, so the rect is normalized before comparing.
            const QRectF n = l.rect.normalized();
            // A vertical line is under 1 point wide and spans the box's height within 0.5; its x
            // must be within 1 of the box's left or right edge.
            if (n.width() < 1 && n.top() <= box.rect.top() + 0.5 && n.bottom() >= box.rect.bottom() - 0.5) {
                leftEdge = leftEdge || qAbs(n.left() - box.rect.left()) < 1;
                rightEdge = rightEdge || qAbs(n.left() - box.rect.right()) < 1;
            }
            // The rule under the box is under 1 point high, lies within 1 of the box's bottom and
            // spans its width within 0.5.
            foot = foot || (n.height() < 1 && qAbs(n.top() - box.rect.bottom()) < 1
                            && n.left() <= box.rect.left() + 0.5 && n.right() >= box.rect.right() - 0.5);
        }
        QVERIFY2(leftEdge && rightEdge && foot, qPrintable(box.control));
    }
    // Requiring at least seven boxes keeps the check from passing on a page with none.
    QVERIFY(boxes >= 7);

    // Nothing in the period: the message, no report.
    setPeriod("01.01.2011", "31.01.2011");
    QVERIFY(runTarget(QStringLiteral("PrintStoreReport"), true));
    QCOMPARE(msgs.shown.last().caption, QStringLiteral("ВНИМАНИЕ!"));
    QCOMPARE(msgs.lastText(), QStringLiteral("Няма приходи в склада за периода!"));
    QVERIFY(runTarget(QStringLiteral("PrintStoreReport"), false));
    QCOMPARE(msgs.lastText(), QStringLiteral("Няма разходи в склада за периода!"));
    // The count is still two, because neither empty run showed a report.
    QCOMPARE(shown.shown.size(), 2);
    QVERIFY(!ProgDialog::instance().isVisible());
}

QTEST_MAIN(TestStockReports)
void TestStockReports::warehouseListsInEuro()
{
    // Once the data is in euro the revision, the stock list and the store report
    // write "€" on screen and on paper, and nothing printed says leva.
    seedRevision();
    // Adds a stock row whose value is 0.5 × 100 = 50.
    db->exec("INSERT INTO Nalich (Name, Edin, Broi) VALUES (?,?,?)", {QStringLiteral("гайка"), 0.5, 100.0});
    // Data counts as euro until this scope ends with the test.
    const DataCurrencyScope euro(Currency::Euro);
    // Euro amounts end in a no-break space and "€", e.g. "50,00" + e.
    const QString e = QString(QChar(0x00A0)) + QStringLiteral("€");
    MessageCapture msgs;
    ReportCapture shown;
    SkladSK *w = runRevision("01.03.2010", "31.03.2010");
    QVERIFY(w);
    QCOMPARE(gridTexts(w->GridEX1, 3).mid(1),
             QStringList({"Масло", "10,00" + e, " 2", "20,00" + e, " 5", "50,00" + e, "-3", "-30,00" + e}));
    QCOMPARE(w->GridEX1->rowStyle(3), QStringLiteral("RazhPlus"));
    QCOMPARE(w->Label1->text(), QStringLiteral("Всичко: 11999922,50") + e);
    w->cmdPrint->click();
    Report &rev = rptSklad();
    QCOMPARE(text(rev, "Detail", "Text103", 3), QStringLiteral("20,00") + e);
    QCOMPARE(text(rev, "ReportFooter", "Label8"), QStringLiteral("Обща сума 11999922,5") + e);
    // No printed text may mention leva, and none may be cut.
    QCOMPARE(levaTexts(rev), QStringList());
    QStringList cut = reportTextsCut(rev);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));

    DiaSeek::instance().sNalich = QStringLiteral("га");
    NalichSK list;
    QVERIFY(list.load());
    QCOMPARE(list.Label1->text(), QStringLiteral("Всичко: 50,00") + e);
    list.cmdPrint->click();
    Report &stock = rptNalich();
    // The footer shows the total as 50 with the euro suffix and no decimals, as in leva.
    QCOMPARE(text(stock, "ReportFooter", "Label8"), QStringLiteral("Обща сума 50") + e);
    QCOMPARE(levaTexts(stock), QStringList());

    DiaSeek::instance().sNalich = QString();
    CreateTempTable(QStringLiteral("TempSKladPR"));
    QVERIFY(runTarget(QStringLiteral("PrintStoreReport"), true));
    Report &store = rptSkladPR();
    QVERIFY(text(store, "ReportFooter", "Label8").startsWith(QStringLiteral("Обща сума на приходите: ")));
    QVERIFY(text(store, "ReportFooter", "Label8").endsWith(e));
    QCOMPARE(levaTexts(store), QStringList());
    cut = reportTextsCut(store);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    // Three reports in all: the revision, the stock list and the store receipts.
    QCOMPARE(shown.shown.size(), 3);
    QVERIFY(msgs.shown.isEmpty());
}

#include "test_stockreports.moc"
