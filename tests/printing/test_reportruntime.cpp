/*
 * Exercises the report runtime. A Report is declared from sections and controls measured in twips,
 * fed rows from ReportData or a Recordset, and laid out into pages. Tests read those pages through
 * pageCount, page() and pageItems, and also paint them, format values as texts, export to PDF and
 * show them in a ReportPreview. declareTest and makeReport build one A4 report that most cases
 * share, so the page arithmetic in the comment above declareTest holds throughout. Tests that open
 * modal dialogs queue a QTimer callback before the click, because the dialog's own event loop is
 * what runs it.
 */
#include "common/globals.h"
#include "dialogs/messages.h"
#include "platform/database.h"
#include "printing/report.h"
#include "printing/reportframe.h"
#include "printing/reportpreview.h"
#include "filedialogcheck.h"
#include "reportcheck.h"
#include "testdb.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace kelm;

namespace {

// A4 portrait, 1440 twips on every side: the page body runs from 1440 to 15398.
// Page footer 458 → rows end at 14940. First page: 1440 + 1000 + 500 = 2940, so
// 12 rows of 1000; later pages start rows at 1940, so 13 rows.
void declareTest(Report &r)
{
    r.setDesignCaption(QStringLiteral("Проба"));
    r.setReportWidth(9000);
    r.setDefaultMargins(1440, 1440, 1440, 1440);
    // Sections are added with their heights in twips, and these heights drive all the page
    // arithmetic above.
    ReportSection &rh = r.addSection(QStringLiteral("ReportHeader"), 1000);
    rh.addLabel(QStringLiteral("Label1"), 0, 0, 9000, 900, QStringLiteral("Заглавие"));
    ReportSection &ph = r.addSection(QStringLiteral("PageHeader"), 500);
    ph.addLabel(QStringLiteral("Label100"), 0, 0, 3000, 400, QStringLiteral("Име"));
    ReportSection &d = r.addSection(QStringLiteral("Detail"), 1000);
    d.addTextBox(QStringLiteral("Text100"), 0, 0, 3000, 1000);
    // The ###0.00 format gives two decimals with a comma, so 1.5 prints as 1,50.
    d.addTextBox(QStringLiteral("Text101"), 3000, 0, 2000, 1000, ReportAlign::Right, QStringLiteral("###0.00"));
    ReportSection &pf = r.addSection(QStringLiteral("PageFooter"), 458);
    pf.addLabel(QStringLiteral("Label6"), 0, 0, 3000, 400, QStringLiteral("Тревалон"));
    // At 2000 twips the report footer needs the whole gap below ten rows: they end at 12940, and
    // 12940 + 2000 is exactly 14940, the page footer's top.
    ReportSection &rf = r.addSection(QStringLiteral("ReportFooter"), 2000);
    rf.addFunction(QStringLiteral("Function101"), 3000, 0, 2000, 400, ReportAlign::Right, QStringLiteral("###0.00"));
}

// Row i (from 0) is named Ред i+1 with Suma 1.5·(i+1), so four rows sum to 1.5 + 3 + 4.5 + 6 = 15.
ReportData rows(int n)
{
    QVector<QVector<QVariant>> r;
    for (int i = 0; i < n; ++i)
        r.append({QStringLiteral("Ред %1").arg(i + 1), 1.5 * (i + 1)});
    return ReportData({QStringLiteral("Name"), QStringLiteral("Suma")}, r);
}

std::unique_ptr<Report> makeReport(int n)
{
    auto r = std::make_unique<Report>(QStringLiteral("rptTest"));
    declareTest(*r);
    r->setDataSource(rows(n));
    // The field names differ in case from the columns Name and Suma; the report still binds them,
    // as the tests reading these values show.
    r->section(QStringLiteral("Detail")).control(QStringLiteral("Text100")).setDataField(QStringLiteral("name"));
    r->section(QStringLiteral("Detail")).control(QStringLiteral("Text101")).setDataField(QStringLiteral("SUMA"));
    r->section(QStringLiteral("ReportFooter")).control(QStringLiteral("Function101")).setDataField(QStringLiteral("Suma"));
    return r;
}

// Lists the bands of a page in drawing order, one entry per run of items from the same section, so
// a band of many items counts once.
QStringList sectionsOn(Report &r, int page)
{
    QStringList out;
    for (const ReportItem &it : r.pageItems(page))
        if (out.isEmpty() || out.last() != it.section)
            out << it.section;
    return out;
}

// Once the print dialog shows, a print to a PDF file named path is chosen.
void printToFileWhenAsked(const QString &path)
{
    // A zero timer fires once an event loop runs, which here is the print dialog's modal loop. So
    // this must be called before the click that opens the dialog. A failing QVERIFY here leaves
    // only the lambda.
    QTimer::singleShot(0, [path] {
        auto *dlg = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        auto *printers = dlg->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *file = dlg->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(printers && file);
        printers->setCurrentIndex(printers->count() - 1); // print to a PDF file
        file->setText(path);
        dlg->accept();
    });
}

} // namespace

class TestReportRuntime : public QObject {
    Q_OBJECT
private slots:
    void pagination_data();
    void pagination();
    void rowsThatRunOnKeepAbovePageFooter();
    void headersAndFooters();
    void reportFooterNeverSplit();
    void noDataSourceStillPrints();
    void functionSumsAndValueTexts();
    void carriageReturnBreaksLabel();
    void unknownNamesAreReported();
    void snapshotSurvivesTableChanges();
    void refillingInstanceAndOpenPreview();
    void perRowBackColor();
    void marginsAndLandscape();
    void linesMoveAndHide();
    void numbersTakeRoomOrGetSmaller();
    void amountAndItsUnitStayOnOneLine();
    void pdfExport();
    void noReportReplacesADatabase();
};

// With 1000-twip rows starting at 2940, 12 rows end at 14940, the page footer's top. That leaves
// no room for the 2000-twip report footer, hence a second page of 0 rows. 10 rows end at 12940,
// where the footer fits exactly. Later pages take 13 rows (1940 + 13000 = 14940).
void TestReportRuntime::pagination_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("perPage");
    QTest::newRow("none") << 0 << QList<int>{0};
    QTest::newRow("one") << 1 << QList<int>{1};
    QTest::newRow("one page with footer") << 10 << QList<int>{10};
    QTest::newRow("page full") << 12 << QList<int>{12, 0};
    QTest::newRow("one more than fits") << 13 << QList<int>{12, 1};
    QTest::newRow("three pages") << 12 + 13 + 5 << QList<int>{12, 13, 5};
}

void TestReportRuntime::pagination()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, perPage);
    auto r = makeReport(rows);
    QCOMPARE(r->pageCount(), perPage.size());
    int next = 0;
    for (int p = 0; p < perPage.size(); ++p) {
        QCOMPARE(r->page(p).rowCount, perPage.at(p));
        QCOMPARE(r->page(p).firstRow, next);
        next += perPage.at(p);
        // The detail items of the page are exactly its rows, in order.
        QList<int> detailRows;
        // Only Text100 is counted, one item per row; Text101 would count each row twice.
        for (const ReportItem &it : r->pageItems(p))
            if (it.section == QLatin1String("Detail") && it.control == QLatin1String("Text100"))
                detailRows << it.row;
        QCOMPARE(detailRows.size(), perPage.at(p));
        for (int i = 0; i < detailRows.size(); ++i)
            QCOMPARE(detailRows.at(i), r->page(p).firstRow + i);
    }
    QCOMPARE(next, rows);
    // Whatever the row count, the report footer lands on the last page.
    QVERIFY(r->page(r->pageCount() - 1).reportFooter);
}

// A long report's rows are seen to fit value by value before any band is laid
// out: a name that runs on still grows its row (each time it comes), an amount
// wider than its box stays on one line, and no row reaches into the page footer.
void TestReportRuntime::rowsThatRunOnKeepAbovePageFooter()
{
    // Rows 0 and 20 carry a name too long for one line; row 5 carries an amount of 1e14, wider
    // than its 2000-twip box.
    const QString longName = QStringLiteral("Международни превози и спедиция Д'Арк Транс ЕООД, гр. Пловдив");
    const int n = 40;
    QVector<QVector<QVariant>> data;
    for (int i = 0; i < n; ++i)
        data.append({i == 0 || i == 20 ? longName : QStringLiteral("Ред %1").arg(i % 3),
                     i == 5 ? 1e14 : 1.5 * (i + 1)});
    auto r = makeReport(0);
    r->setDataSource(ReportData({QStringLiteral("Name"), QStringLiteral("Suma")}, data));
    // margin(4) is the bottom margin (see marginsAndLandscape), so this is the page footer's top.
    // Items may reach it to within half a twip of rounding.
    const double footerTop = r->paperHeight() - r->margin(4) - 458;
    int next = 0;
    for (int p = 0; p < r->pageCount(); ++p) {
        QCOMPARE(r->page(p).firstRow, next);
        next += r->page(p).rowCount;
        for (const ReportItem &it : r->pageItems(p)) {
            if (it.section != QLatin1String("Detail"))
                continue;
            QVERIFY2(it.rect.bottom() <= footerTop + 0.5, qPrintable(QStringLiteral("row %1").arg(it.row)));
            if (it.control == QLatin1String("Text100"))
                QCOMPARE(it.lines.size() > 1, it.row == 0 || it.row == 20);
            if (it.control == QLatin1String("Text101"))
                QCOMPARE(it.lines.size(), 1);
        }
    }
    QCOMPARE(next, n);
}

// 36 rows split as 12 + 13 + 11. On the third page the 11 rows end at 1940 + 11000 = 12940,
// leaving the 2000 twips the report footer needs, so there are three pages.
void TestReportRuntime::headersAndFooters()
{
    auto r = makeReport(36);
    QCOMPARE(r->pageCount(), 3);
    QCOMPARE(sectionsOn(*r, 0), (QStringList{"ReportHeader", "PageHeader", "Detail", "PageFooter"}));
    QCOMPARE(sectionsOn(*r, 1), (QStringList{"PageHeader", "Detail", "PageFooter"}));
    QCOMPARE(sectionsOn(*r, 2), (QStringList{"PageHeader", "Detail", "ReportFooter", "PageFooter"}));
    // The page footer sits at the foot of every page, whatever the page holds.
    for (int p = 0; p < 3; ++p)
        for (const ReportItem &it : r->pageItems(p))
            if (it.section == QLatin1String("PageFooter"))
                QCOMPARE(it.rect.top(), 16838.0 - 1440 - 458);
    // Rows follow the headers without gaps; the first row of page 2 under the page header.
    for (const ReportItem &it : r->pageItems(1))
        if (it.row == 12 && it.control == QLatin1String("Text100"))
            QCOMPARE(it.rect.top(), 1440.0 + 500);
}

void TestReportRuntime::reportFooterNeverSplit()
{
    // Sweeps 0 to 59 rows, across every page break of the shared report, to check where the footer
    // lands.
    for (int n = 0; n < 60; ++n) {
        auto r = makeReport(n);
        int footers = 0;
        for (int p = 0; p < r->pageCount(); ++p)
            for (const ReportItem &it : r->pageItems(p))
                if (it.section == QLatin1String("ReportFooter")) {
                    ++footers;
                    // The whole 2000-twip footer must end above the page footer's top at 14940,
                    // with half a twip allowed for rounding.
                    QVERIFY2(it.rect.top() + 2000 <= 16838 - 1440 - 458 + 0.5, qPrintable(QString::number(n)));
                }
        // There is exactly one report footer however the rows fall.
        QCOMPARE(footers, 1);
        // No page is left without anything after the first one.
        for (int p = 1; p < r->pageCount(); ++p)
            QVERIFY(r->page(p).rowCount > 0 || r->page(p).reportFooter);
    }
}

// With no data source the Detail band is left out. A DataField naming no existing field is then no
// error, unlike in unknownNamesAreReported, where rows are given.
void TestReportRuntime::noDataSourceStillPrints()
{
    Report r(QStringLiteral("rptBare"));
    declareTest(r);
    r.section(QStringLiteral("Detail")).control(QStringLiteral("Text100")).setDataField(QStringLiteral("whatever"));
    QCOMPARE(r.pageCount(), 1);
    QCOMPARE(sectionsOn(r, 0), (QStringList{"ReportHeader", "PageHeader", "ReportFooter", "PageFooter"}));
    QCOMPARE(r.controlText(QStringLiteral("ReportHeader"), QStringLiteral("Label1")), QStringLiteral("Заглавие"));
}

void TestReportRuntime::functionSumsAndValueTexts()
{
    auto r = makeReport(4); // 1.5 + 3 + 4.5 + 6
    // sum accepts the field name in any case; 1.5 + 3 + 4.5 + 6 = 15.
    QCOMPARE(r->sum(QStringLiteral("suma")), 15.0);
    QCOMPARE(r->controlText(QStringLiteral("ReportFooter"), QStringLiteral("Function101")), QStringLiteral("15,00"));
    QCOMPARE(r->controlText(QStringLiteral("Detail"), QStringLiteral("Text101"), 0), QStringLiteral("1,50"));
    // Staged number texts are summed by their value and printed as staged.
    Report s(QStringLiteral("rptStaged"));
    declareTest(s);
    // One amount uses a comma, one a dot, and one is null: 12.5 + 0.25 = 12.75, the null adding
    // nothing.
    s.setDataSource(ReportData({"Name", "Suma"}, {{"a", "12,50"}, {"b", "0.25"}, {"c", QVariant()}}));
    s.section(QStringLiteral("ReportFooter")).control(QStringLiteral("Function101")).setDataField(QStringLiteral("Suma"));
    s.section(QStringLiteral("Detail")).control(QStringLiteral("Text101")).setDataField(QStringLiteral("Suma"));
    QCOMPARE(s.controlText(QStringLiteral("ReportFooter"), QStringLiteral("Function101")), QStringLiteral("12,75"));
    QCOMPARE(s.controlText(QStringLiteral("Detail"), QStringLiteral("Text101"), 0), QStringLiteral("12,50"));

    // Dates print as dd.MM.yyyy, and numbers print with a comma and, without a format, no trailing
    // zeros. false and null print as nothing.
    QCOMPARE(reportValueText(QDate(2010, 1, 5)), QStringLiteral("05.01.2010"));
    QCOMPARE(reportValueText(1234.5), QStringLiteral("1234,5"));
    QCOMPARE(reportValueText(1234.5, QStringLiteral("###0.00")), QStringLiteral("1234,50"));
    QCOMPARE(reportValueText(120), QStringLiteral("120"));
    QCOMPARE(reportValueText(true), reportTrueMark());
    QCOMPARE(reportValueText(false), QString());
    QCOMPARE(reportValueText(QVariant()), QString());
    QCOMPARE(reportValueText(QStringLiteral("Д'Арк")), QStringLiteral("Д'Арк"));
}

void TestReportRuntime::carriageReturnBreaksLabel()
{
    Report r(QStringLiteral("rptLines"));
    // With zero margins the label sits at the page origin, so its 4000 by 2000 twips fill the
    // image's top-left corner.
    r.setDefaultMargins(0, 0, 0, 0);
    ReportSection &rh = r.addSection(QStringLiteral("ReportHeader"), 2000);
    rh.addLabel(QStringLiteral("Label1"), 0, 0, 4000, 2000, QString(), 20);
    // One pixel per 15 twips, matching the painter's scale below.
    QImage img(r.paperWidth() / 15, r.paperHeight() / 15, QImage::Format_RGB32);
    auto inkRows = [&](const QString &caption) {
        rh.control(QStringLiteral("Label1")).setCaption(caption);
        img.fill(Qt::white);
        QPainter p(&img);
        p.scale(1.0 / 15, 1.0 / 15);
        r.paintPage(p, 0);
        p.end();
        // Count the separate bands of rows that carry ink.
        int bands = 0;
        bool inInk = false;
        // Scans only the label's area, row by row. A band starts wherever an inked row follows a
        // blank one, so two text lines with space between them give 2.
        for (int y = 0; y < 2000 / 15; ++y) {
            bool ink = false;
            for (int x = 0; x < 4000 / 15 && !ink; ++x)
                ink = qGray(img.pixel(x, y)) < 128;
            if (ink && !inInk)
                ++bands;
            inInk = ink;
        }
        return bands;
    };
    QCOMPARE(inkRows(QStringLiteral("Първи ред")), 1);
    QCOMPARE(inkRows(QStringLiteral("Първи ред\rВтори ред")), 2);
    // The carriage return stays in the caption; only painting turns it into a line break.
    QCOMPARE(r.controlText(QStringLiteral("ReportHeader"), QStringLiteral("Label1")),
             QStringLiteral("Първи ред\rВтори ред"));
}

void TestReportRuntime::unknownNamesAreReported()
{
    auto r = makeReport(3);
    // Looking up an unknown control or section throws ReportError at once.
    QVERIFY_THROWS_EXCEPTION(ReportError, r->section(QStringLiteral("Detail")).control(QStringLiteral("Text999")));
    QVERIFY_THROWS_EXCEPTION(ReportError, r->section(QStringLiteral("GroupHeader")));

    MessageCapture msgs;
    ReportCapture shown;
    // runReportFill shows the error as a message and returns false, and nothing reaches the
    // preview capture.
    const bool ok = runReportFill([&] {
        r->section(QStringLiteral("ReportHeader")).control(QStringLiteral("Label77")).setCaption(QStringLiteral("x"));
        r->show(false);
    });
    QVERIFY(!ok);
    QCOMPARE(msgs.shown.size(), 1);
    QCOMPARE(msgs.lastCaption(), QStringLiteral("ГРЕШКА!"));
    QVERIFY(msgs.lastText().contains(QStringLiteral("Label77")));
    QVERIFY(shown.shown.isEmpty());

    // A DataField the rows do not have is found before anything is shown.
    msgs.clear();
    QVERIFY(!runReportFill([&] {
        r->section(QStringLiteral("Detail")).control(QStringLiteral("Text100")).setDataField(QStringLiteral("Nothing"));
        r->show(false);
    }));
    QVERIFY(msgs.lastText().contains(QStringLiteral("Nothing")));
    QVERIFY(shown.shown.isEmpty());
    // Each fault is undone after its check, so the next fill fails for one reason only.
    r->section(QStringLiteral("Detail")).control(QStringLiteral("Text100")).setDataField(QStringLiteral("Name"));

    // So is a function box of a kind other than a sum.
    msgs.clear();
    QVERIFY(!runReportFill([&] {
        r->section(QStringLiteral("ReportFooter")).control(QStringLiteral("Function101")).setFunctionType(3);
        r->show(false);
    }));
    QVERIFY(msgs.lastText().contains(QStringLiteral("Function101")));
    QVERIFY(shown.shown.isEmpty());
    r->section(QStringLiteral("ReportFooter")).control(QStringLiteral("Function101")).setFunctionType(0);
    // With function type 0, a sum, the fill succeeds and one report is shown.
    QVERIFY(runReportFill([&] { r->show(false); }));
    QCOMPARE(shown.shown.size(), 1);
}

void TestReportRuntime::snapshotSurvivesTableChanges()
{
    TestDb db;
    Connection temp;
    temp.open(gTempConnStr);
    temp.execute(QStringLiteral("CREATE TABLE TempX (Red INTEGER, Name TEXT, Suma DOUBLE, Data DATE)"));
    temp.execute(QStringLiteral("INSERT INTO TempX VALUES (1, 'Първи', 2.5, '2010-01-05')"));
    temp.execute(QStringLiteral("INSERT INTO TempX VALUES (2, 'Втори', 3, '2010-01-31')"));
    Recordset rs;
    rs.open(temp, QStringLiteral("SELECT * FROM TempX ORDER BY Red"));
    Report r(QStringLiteral("rptSnap"));
    declareTest(r);
    // setDataSource takes the recordset's rows as they are now; the checks after the table is
    // emptied prove the report holds its own copy.
    r.setDataSource(rs);
    r.section(QStringLiteral("Detail")).control(QStringLiteral("Text100")).setDataField(QStringLiteral("DATA"));
    r.section(QStringLiteral("Detail")).control(QStringLiteral("Text101")).setDataField(QStringLiteral("suma"));
    // The scratch table is rebuilt for another report, the recordset requeried.
    temp.execute(QStringLiteral("DELETE FROM TempX"));
    rs.requery();
    rs.close();
    QCOMPARE(r.data().rowCount(), 2);
    // Row 1's stored 2010-01-31 prints in the report's date form.
    QCOMPARE(r.controlText(QStringLiteral("Detail"), QStringLiteral("Text100"), 1), QStringLiteral("31.01.2010"));
    QCOMPARE(r.controlText(QStringLiteral("Detail"), QStringLiteral("Text101"), 0), QStringLiteral("2,50"));

    // A query's snapshot types every value as a recordset does, odd stored values
    // and expressions included, whichever way each cell is converted.
    temp.execute(QStringLiteral("INSERT INTO TempX VALUES (3, 'Първи', '7', '31.01.2010'), (1e10, 42, 'x', "
                                "'2010-02-30'), (NULL, 'Първи', NULL, NULL), (5000000000, 'Д''Арк', 1, '2010-01-05'), "
                                "(4, X'00ff', 2.25, 20100105)"));
    // ORDER BY rowid keeps insertion order; the first two rows were deleted, so these five are
    // rows 0 to 4.
    const QString sql = QStringLiteral("SELECT Red, Name, Suma, Data, Red*2 AS Twice FROM TempX ORDER BY rowid");
    const ReportData d = ReportData::fromQuery(temp, sql);
    Recordset check;
    check.open(temp, sql);
    QCOMPARE(d.rowCount(), 5);
    for (int row = 0; row < 5; ++row)
        for (const QString &f : check.fieldNames())
            QCOMPARE(d.value(row, f), check.value(row, f));
    // Field names match in any case. Row 3 holds the ISO date 2010-01-05 and reads as a date; row
    // 1's 2010-02-30 is no date and comes back null.
    QCOMPARE(d.value(3, QStringLiteral("data")).toDate(), QDate(2010, 1, 5));
    QVERIFY(d.value(1, QStringLiteral("Data")).isNull());
}

void TestReportRuntime::refillingInstanceAndOpenPreview()
{
    // instance keeps one Report per name, so the second call returns the same object, which
    // existing also finds.
    Report &a = Report::instance(QStringLiteral("rptInst"), &declareTest);
    Report &b = Report::instance(QStringLiteral("rptInst"), &declareTest);
    QCOMPARE(&a, &b);
    QCOMPARE(Report::existing(QStringLiteral("rptInst")), &a);
    // Until it is set, the caption is the design caption from declareTest.
    QCOMPARE(a.caption(), QStringLiteral("Проба"));
    a.section(QStringLiteral("Detail")).control(QStringLiteral("Text100")).setDataField(QStringLiteral("Name"));

    a.setDataSource(rows(3));
    a.setCaption(QStringLiteral("Първо"));
    a.show(false); // modeless, offscreen
    ReportPreview *pv = a.preview();
    QVERIFY(pv);
    QVERIFY(pv->isVisible());
    QCOMPARE(pv->windowTitle(), QStringLiteral("Първо"));
    QCOMPARE(pv->lblPage->text(), QStringLiteral("Страница 1 от 1"));

    // Showing again while the preview is open refills it in place: title and page count follow the
    // new data, 36 rows making three pages.
    a.setDataSource(rows(36));
    a.setCaption(QStringLiteral("Второ"));
    a.show(false);
    QCOMPARE(a.preview(), pv); // the same open preview shows the new content
    QCOMPARE(pv->windowTitle(), QStringLiteral("Второ"));
    QCOMPARE(pv->lblPage->text(), QStringLiteral("Страница 1 от 3"));
    QCOMPARE(a.controlText(QStringLiteral("Detail"), QStringLiteral("Text100"), 35), QStringLiteral("Ред 36"));
    pv->cmdLast->click();
    // Pages are counted from 0, so the last of three is 2, and Next is disabled there.
    QCOMPARE(pv->currentPage(), 2);
    QVERIFY(!pv->cmdNext->isEnabled());
    pv->cmdFirst->click();
    QCOMPARE(pv->currentPage(), 0);
    // A later fill that fails on a missing field is reported by the filler; the
    // open preview repaints without letting the error out.
    a.section(QStringLiteral("Detail")).control(QStringLiteral("Text100")).setDataField(QStringLiteral("Nothing"));
    // grab() forces a repaint with the bad field; it must produce an image rather than let the
    // error escape the paint.
    QVERIFY(!pv->grab().isNull());
    a.section(QStringLiteral("Detail")).control(QStringLiteral("Text100")).setDataField(QStringLiteral("Name"));
    // The field is restored first so that the optional snapshot, saved only when KELM_REPORT_LOOK
    // names a folder, shows the rows.
    if (qEnvironmentVariableIsSet("KELM_REPORT_LOOK"))
        pv->grab().save(qEnvironmentVariable("KELM_REPORT_LOOK") + "/preview.png");
    pv->close();
}

void TestReportRuntime::perRowBackColor()
{
    auto r = makeReport(3);
    r->section(QStringLiteral("Detail"))
        .control(QStringLiteral("Text100"))
        .setBackColor(Qt::gray)
        .setRowBackColor([](const ReportData &d, int row) {
            // Returning an invalid QColor keeps the control's own back colour. Suma is 1.5, 3 and
            // 4.5, so only row 0 stays gray.
            return d.value(row, QStringLiteral("Suma")).toDouble() > 2 ? QColor(Qt::white) : QColor();
        });
    QHash<int, QColor> colours;
    for (const ReportItem &it : r->pageItems(0))
        if (it.control == QLatin1String("Text100"))
            colours[it.row] = it.backColor;
    QCOMPARE(colours.value(0), QColor(Qt::gray));
    QCOMPARE(colours.value(1), QColor(Qt::white));
    QCOMPARE(colours.value(2), QColor(Qt::white));
}

void TestReportRuntime::marginsAndLandscape()
{
    auto r = makeReport(1);
    // Landscape swaps the paper's sides: 16838 wide and, as the page footer check shows, 11906
    // high.
    r->setLandscape(true);
    // The label at (1000, 567) shows that the first argument is the left margin and the third the
    // top; the fourth, 600, is margin(4), the bottom.
    r->setMargins(1000, 1000, 567, 600);
    QCOMPARE(r->paperWidth(), 16838);
    QCOMPARE(r->margin(1), 1000);
    QCOMPARE(r->margin(4), 600);
    for (const ReportItem &it : r->pageItems(0)) {
        if (it.control == QLatin1String("Label1"))
            QCOMPARE(it.rect.topLeft(), QPointF(1000, 567));
        if (it.control == QLatin1String("Label6"))
            QCOMPARE(it.rect.top(), 11906.0 - 600 - 458);
    }
    // resetPageValues returns to portrait and to the 1440 margins set by setDefaultMargins.
    r->resetPageValues();
    QVERIFY(!r->landscape());
    QCOMPARE(r->margin(1), 1440);
}

void TestReportRuntime::linesMoveAndHide()
{
    auto r = makeReport(1);
    // A horizontal line of zero height, 950 twips into the report header, placed on the page by
    // adding the 1440 margins.
    ReportControl &line = r->section(QStringLiteral("ReportHeader")).addLine(QStringLiteral("Line1"), 0, 950, 9000, 0);
    auto lineRect = [&]() -> QRectF {
        for (const ReportItem &it : r->pageItems(0))
            if (it.control == QLatin1String("Line1"))
                return it.rect;
        return {};
    };
    QCOMPARE(lineRect(), QRectF(1440, 1440 + 950, 9000, 0));
    line.setLeft(500).setTop(100);
    QCOMPARE(lineRect(), QRectF(1440 + 500, 1440 + 100, 9000, 0));
    line.setVisible(false);
    // A hidden line yields no item at all, so the lookup falls back to a null QRectF.
    QVERIFY(lineRect().isNull());
    // A hidden line leaves no ink.
    QImage img(r->paperWidth() / 15, r->paperHeight() / 15, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The enclosing block ends the QPainter before the pixels are read.
        QPainter p(&img);
        p.scale(1.0 / 15, 1.0 / 15);
        r->paintPage(p, 0);
    }
    // The pixel lies on the moved line, 8000 twips in: (1440 + 8000) / 15 = 629 and (1440 + 100) /
    // 15 = 102. It is pure white while the line is hidden and darker once it is shown.
    QCOMPARE(qGray(img.pixel((1440 + 8000) / 15, (1440 + 100) / 15)), 255);
    line.setVisible(true);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.scale(1.0 / 15, 1.0 / 15);
        r->paintPage(p, 0);
    }
    QVERIFY(qGray(img.pixel((1440 + 8000) / 15, (1440 + 100) / 15)) < 200);
}

// A number wider than its column takes the room its neighbour leaves unused (the
// caption and the rule on the edge move with it); without such room it is set
// smaller, down to 6 pt; what 6 pt cannot hold is taken from a column of words,
// which runs on over more lines.
void TestReportRuntime::numbersTakeRoomOrGetSmaller()
{
    Report r(QStringLiteral("rptNumbers"));
    // A 4000-twip report: a 3000-twip name column beside a 1000-twip amount column, with a caption
    // and a vertical rule at their boundary.
    r.setReportWidth(4000);
    ReportSection &ph = r.addSection(QStringLiteral("PageHeader"), 400);
    ph.addLabel(QStringLiteral("Label100"), 0, 0, 3000, 300, QStringLiteral("Име"));
    ph.addLabel(QStringLiteral("Label101"), 3000, 0, 1000, 300, QStringLiteral("Сума"), 9, false, ReportAlign::Right);
    ph.addLine(QStringLiteral("Line1"), 3000, 0, 0, 400);
    ReportSection &d = r.addSection(QStringLiteral("Detail"), 300);
    d.addTextBox(QStringLiteral("Text100"), 0, 0, 3000, 300).setDataField(QStringLiteral("Name"));
    d.addTextBox(QStringLiteral("Text101"), 3000, 0, 1000, 300, ReportAlign::Right)
        .setDataField(QStringLiteral("Suma"));
    // Prints one row; gives what a reader finds wrong with the page.
    QHash<QString, ReportItem> items;
    auto print = [&](const QString &name, const QString &amount) {
        r.setDataSource(ReportData({QStringLiteral("Name"), QStringLiteral("Suma")}, {{name, amount}}));
        items.clear();
        for (const ReportItem &it : r.pageItems(0))
            items.insert(it.control, it);
        // reportTextsCut lists what does not fit; an empty join means every text is whole.
        return reportTextsCut(r).join(QLatin1Char('\n'));
    };
    auto item = [&](const char *name) { return items.value(QLatin1String(name)); };
    // With a short name, the 15-character amount keeps 9 pt and widens leftward, more than 500
    // twips into the name column's unused room. The caption and the rule move with it.
    QCOMPARE(print(QStringLiteral("Ред"), QStringLiteral("123456789012,00")), QString());
    QCOMPARE(item("Text101").fontSize, 9.0);
    QVERIFY(item("Text101").rect.left() < 1440 + 3000 - 500);
    QCOMPARE(item("Label101").rect.left(), item("Text101").rect.left());
    QCOMPARE(item("Line1").rect.left(), item("Text101").rect.left());
    // 200 letters with no space fill every line the name box offers, leaving the amount no room to
    // borrow. With the amount 1, designLines is the height the design gives.
    const QString letters(200, QChar(0x0430)); // one word, broken to fill every line
    QCOMPARE(print(letters, QStringLiteral("1")), QString());
    const qsizetype designLines = item("Text100").lines.size();
    // Ten characters fit once the font is reduced, so the name loses nothing.
    QCOMPARE(print(letters, QStringLiteral("1234567,89")), QString());
    QVERIFY(item("Text101").fontSize < 9 && item("Text101").fontSize >= 6);
    QCOMPARE(item("Text100").lines.size(), designLines);
    // Nineteen characters are too wide even at 6 pt, so the rest is taken from the name column,
    // which wraps onto more lines.
    QCOMPARE(print(letters, QStringLiteral("1234567890123456,00")), QString());
    QCOMPARE(item("Text101").fontSize, 6.0);
    QVERIFY(item("Text100").lines.size() > designLines);
}

void TestReportRuntime::amountAndItsUnitStayOnOneLine()
{
    // A footer line narrower than its text, at every width from a little more
    // than the amount to the whole text: the amount and its unit are set on one
    // line, joined by a no-break space ("€") or a blank ("лв.", "лева"), and the
    // report font draws "€" itself.
    const QString nbsp(QChar(0x00A0));
    const QString euro = QStringLiteral("Всичко заработка: 1234,50") + nbsp + QStringLiteral("€");
    const QString leva = QStringLiteral("Сума без ДДС: 1234,50 лв.");
    const QString word = QStringLiteral("получих сумата от 1234,50") + nbsp + QStringLiteral("евро за курсовете");
    // Width runs from 1200 twips to the full 4000 in steps of 25, 113 layouts in all.
    for (int width = 1200; width <= 4000; width += 25) {
        Report r(QStringLiteral("rptUnits"));
        r.setReportWidth(4000);
        ReportSection &rf = r.addSection(QStringLiteral("ReportFooter"), 1000);
        rf.addLabel(QStringLiteral("Label1"), 0, 0, width, 300, euro, 10, true);
        // This label uses another font family, so the check is not tied to the default font.
        rf.addLabel(QStringLiteral("Label2"), 0, 300, width, 300, leva, 10, true).setFontFamily(
            QStringLiteral("DejaVu Sans Condensed"));
        // Label3 wraps at words, and the no-break space must keep 1234,50 together with евро.
        rf.addLabel(QStringLiteral("Label3"), 0, 600, width, 300, word, 10).setWordWrap(true);
        const QStringList cut = reportTextsCut(r);
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(width).arg(cut.join('\n'))));
        for (const ReportItem &it : r.pageItems(0)) {
            // Label2 joins its amount with a plain blank, yet the whole "1234,50 лв." must still
            // land on one line.
            const QString amount = it.control == QLatin1String("Label2") ? QStringLiteral("1234,50 лв.")
                                   : it.control == QLatin1String("Label3")
                                       ? QStringLiteral("1234,50") + nbsp + QStringLiteral("евро")
                                       : QStringLiteral("1234,50") + nbsp + QStringLiteral("€");
            QVERIFY2(std::any_of(it.lines.cbegin(), it.lines.cend(),
                                 [&](const QString &l) { return l.contains(amount); }),
                     qPrintable(QStringLiteral("%1 at %2: %3").arg(it.control).arg(width).arg(it.lines.join('|'))));
        }
    }
    // The check above would name a sign the font lacks (here a Chinese one).
    Report r(QStringLiteral("rptSigns"));
    r.setReportWidth(4000);
    r.addSection(QStringLiteral("ReportFooter"), 400)
        .addLabel(QStringLiteral("Label1"), 0, 0, 4000, 300, QStringLiteral("1234,50") + nbsp + QChar(0x4E2D), 10);
    QVERIFY(reportTextsCut(r).join('\n').contains(QStringLiteral("cannot draw")));
}

void TestReportRuntime::pdfExport()
{
    QTemporaryDir dir;
    // 30 rows make three pages (12 + 13 + 5).
    auto r = makeReport(30);
    const QString path = dir.filePath(QStringLiteral("proba.pdf"));
    r->exportPdf(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    // Page objects are counted with the separator after /Page, so /Type /Pages, the page tree, is
    // not counted.
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), r->pageCount());
    QVERIFY_THROWS_EXCEPTION(ReportError, r->exportPdf(dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));

    // The PDF is offered under the report's window title, as the print dialog offers it.
    QCOMPARE(pdfFileName(QStringLiteral("Справка за кола"), QStringLiteral("rptKola")),
             QStringLiteral("Справка за кола.pdf"));
    // Characters a file name cannot hold are dropped or turned into blanks, and blanks collapse:
    // "1/2: " becomes "1 2 ", and the quotes, * and ? vanish.
    QCOMPARE(pdfFileName(QStringLiteral("Справка 1/2: \"А\"*?"), QStringLiteral("rptKola")),
             QStringLiteral("Справка 1 2 А.pdf"));
    // A title of only dots and blanks leaves nothing, so the report's name is used.
    QCOMPARE(pdfFileName(QStringLiteral(" .. "), QStringLiteral("rptKola")), QStringLiteral("rptKola.pdf"));
    r->setCaption(QStringLiteral("Справка за кола"));
    ReportPreview pv(r.get());
    pv.reload();
    // changes starts as a marker, so if the file dialog never opened, the last compare fails.
    QString offered, changes = QStringLiteral("not shown");
    QTimer::singleShot(0, [&offered, &changes] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        changes = fileDialogChanges(dlg);
        offered = QFileInfo(dlg->selectedFiles().value(0)).fileName();
        dlg->reject();
    });
    pv.cmdPdf->click();
    QCOMPARE(offered, QStringLiteral("Справка за кола.pdf"));
    QCOMPARE(changes, QString());

    // Neither a PDF nor a print to a file is written into Kelm.mdb, by any name.
    TestDb db(TestDb::KelmMdb);
    QFile kelm(gDbPath);
    QVERIFY(kelm.open(QIODevice::ReadOnly));
    const QByteArray before = kelm.readAll();
    kelm.close();
    const QString link = db.folder() + QStringLiteral("/справка.pdf");
    // A link with a .pdf name that leads to the database file, showing that the target is what
    // counts, not the name.
    QVERIFY(QFile::link(gDbPath, link));
    MessageCapture cap;
    QTimer::singleShot(0, [&link] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->selectFile(link);
        // Accepting through a queued call lets the dialog close from its own loop. The nested
        // timer then answers the overwrite question Yes, so only the program's own refusal can
        // keep the file.
        QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
        // The question whether to replace the file already there.
        QTimer::singleShot(100, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
    });
    pv.cmdPdf->click();
    // The print is sent to a file named as the database itself.
    printToFileWhenAsked(gDbPath);
    pv.cmdPrint->click();
    // One refusal comes for the PDF and one for the print, both naming the program's data file.
    QCOMPARE(cap.shown.size(), 2);
    for (const ShownMessage &m : cap.shown)
        QVERIFY2(m.text.contains(QStringLiteral("файлът с данните на програмата")), qPrintable(m.text));
    QVERIFY(kelm.open(QIODevice::ReadOnly));
    // The database bytes are unchanged by either attempt.
    QCOMPARE(kelm.readAll(), before);
}

// Nothing but an archive writes over a database: a PDF or a print to a file named
// as a closed year's copy ("2026.arh", the only copy of its trips), or as any other
// database, or led to one by a link, is refused naming the file, and the file stays.
void TestReportRuntime::noReportReplacesADatabase()
{
    TestDb db(TestDb::KelmMdb);
    const QString year = db.folder() + QStringLiteral("/2026.arh");
    QVERIFY(QFile::copy(gDbPath, year));
    QFile copy(year);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    const QByteArray before = copy.readAll();
    copy.close();
    const QString link = db.folder() + QStringLiteral("/година.pdf");
    QVERIFY(QFile::link(year, link));
    auto r = makeReport(3);
    ReportPreview pv(r.get());
    pv.reload();
    MessageCapture cap;
    // The question whether to replace the file already there is answered yes.
    QTimer replace;
    // Polls from a repeating zero timer until a message box is up, then answers Yes and stops,
    // since the overwrite question may come after the file dialog closes.
    connect(&replace, &QTimer::timeout, &replace, [&replace] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            box->button(QMessageBox::Yes)->click();
            replace.stop();
        }
    });
    replace.start(0);
    QTimer::singleShot(0, [&link] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->selectFile(link);
        QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
    });
    pv.cmdPdf->click();
    // Stopped once the PDF attempt returns, so it plays no part in the print.
    replace.stop();
    printToFileWhenAsked(year);
    pv.cmdPrint->click();
    QCOMPARE(cap.shown.size(), 2);
    // The first message names the link as chosen, not the file it leads to; the second names the
    // year's copy. Both paths appear in „…“ quotes.
    QVERIFY2(cap.shown.at(0).text.contains(QStringLiteral("„%1“").arg(link)), qPrintable(cap.shown.at(0).text));
    QVERIFY2(cap.shown.at(1).text.contains(QStringLiteral("„%1“").arg(year)), qPrintable(cap.shown.at(1).text));
    for (const ShownMessage &m : cap.shown)
        QVERIFY2(m.text.contains(QStringLiteral("файл с данни")), qPrintable(m.text));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), before);
}

// The preview and dialogs are widgets and need a full QApplication, hence QTEST_MAIN.
QTEST_MAIN(TestReportRuntime)
#include "test_reportruntime.moc"
