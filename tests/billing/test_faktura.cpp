/*
 * Drives the invoicing screen Faktura, its number dialog DiaFakt and the printed rptFaktura report
 * against a seeded test database, checking what each step shows and what ends up in tabl. Each
 * test builds a TestDb, seeds trips, and sets the search globals that Faktura reads on load:
 * new-invoice criteria, or an invoice number to correct. It then loads the screen, ticks trips
 * with Space, picks a number, prints and closes. Modal dialogs are answered from zero-delay timers
 * scheduled before the call that opens them, while MessageCapture and ReportCapture record
 * messages and reports instead of showing them. The tests expect writes to tabl only on closing,
 * so most database checks come after close().
 */
#include "billing/diafakt.h"
#include "billing/faktura.h"
#include "billing/fakturareport.h"
#include "common/currency.h"
#include "common/globals.h"
#include "dialogs/dialog.h"
#include "dialogs/diaseek.h"
#include "dialogs/diaseekall.h"
#include "dialogs/messages.h"
#include "platform/grid.h"
#include "platform/modalwindows.h"
#include "printing/report.h"
#include "printing/reportpreview.h"
#include "scratch/temptable.h"
#include "shell/commands.h"
#include "shell/targets.h"
#include "currencyscope.h"
#include "trips/kurs.h"
#include "seed.h"
#include "reportcheck.h"
#include "testdb.h"
#include "typing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace kelm;

namespace {

// The apostrophe in the name must come through unchanged in the window title, the header text and
// the report, as the first test checks.
const QString kClient = QStringLiteral("Д'Арк ООД");

// Seeds seven trips. Four belong to kClient inside the searched period and are all free. One
// belongs to another client in the same period, so the client filter must drop it. Two earlier
// kClient trips are already on 0000000123, with bruto 100,00 + 23,45 = 123,45.
void seed(TestDb &db)
{
    // Bound values follow the placeholders in order: Data, kola, Marsh, Klient, Tovar, km, ton,
    // Tarifa, bruto, Fakt, NomFakt; kod is fixed, and procent and neto are 0.
    const QString sql = "INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, "
                        "neto, Fakt, NomFakt) VALUES (?,?,'A01',?,?,?,?,?,?,?,0,0,?,?)";
    // Free trips carry this ten-zero NomFakt with Fakt 0, and the tests compare against it to mean
    // "not invoiced".
    const QString none = QStringLiteral("0000000000");
    // The grid sorts by date, then car, so this 100,00 trip shows at visual row 2 and the next,
    // 250,50, at visual row 0.
    db.exec(sql, {QDate(2004, 3, 2), "СА1111АА", "София-Перник", kClient, "100%_чист", 40, 20.0, 0.125, 100.0, 0, none});
    db.exec(sql, {QDate(2004, 3, 1), "СА1111АА", "Перник-Радомир-Кюстендил", kClient, "Пясък", 334, 6.0, 0.125, 250.5, 0, none});
    db.exec(sql, {QDate(2004, 3, 2), "В2222ВВ", "Драгоман", kClient, "Чакъл", 12, 10.0, 0.25, 30.0, 0, none});
    db.exec(sql, {QDate(2004, 3, 31), "СА1111АА", "Своге", kClient, "Дърва", 16, 10.0, 0.25, 40.0, 0, none});
    // The other client's trip is never listed, so a new invoice shows four rows.
    db.exec(sql, {QDate(2004, 3, 5), "СА1111АА", "Друг клиент", "Друг", "Пясък", 1, 1.0, 1, 1.0, 0, none});
    // These two trips give the 123,45 that a correction of 0000000123 opens with, and 0000000123
    // is the highest number in use, which DiaFakt proposes.
    db.exec(sql, {QDate(2004, 2, 5), "СА1111АА", "Стара", kClient, "Пясък", 10, 10.0, 1, 100.0, 1, "0000000123"});
    db.exec(sql, {QDate(2004, 2, 6), "СА1111АА", "Стара 2", kClient, "Пясък", 10, 10.0, 1, 23.45, 1, "0000000123"});
}

// Puts the search globals into new-invoice mode for kClient over the seeded period, with no car,
// goods or route filter. init calls it before every test, so a test that corrects an invoice
// switches mode itself and calls this again to go back.
void newInvoiceCriteria()
{
    // In this mode Faktura::load lists free trips matching DiaSeekAll, as the tests expect.
    gSeekMode = QStringLiteral("FaktNew");
    DiaSeekAll &s = DiaSeekAll::instance();
    s.Klient = kClient;
    s.Kola.clear();
    s.Tovar.clear();
    s.Marsh.clear();
    seekPeriod(s, QStringLiteral("01.03.2004"), QStringLiteral("31.03.2004"));
}

// The correction of invoice nom, as its search hands it over.
void seekInvoiceToCorrect(const QString &nom)
{
    // In this mode Faktura lists the trips on that number with cmdFakt disabled, as
    // correctingAnInvoice checks.
    gSeekMode = QStringLiteral("EditFakt");
    DiaSeek::instance().FakturaNom = nom;
}

// The screen loaded, shown and its list activated; false when it does not
// load.
bool openShown(Faktura &w)
{
    // The order matters: Form_Activate after show() is what fills Label4 with the sum and moves
    // the current row, so callers that tick need all three steps.
    if (!w.load())
        return false;
    w.show();
    w.Form_Activate();
    return true;
}

// Runs `step` on the modal dialog that the next call opens.
void onModal(std::function<void(QWidget *)> step)
{
    // The zero-delay timer fires only when an event loop next runs, which is the nested loop of
    // the modal dialog opened by the caller's next call. So onModal must come before that call. A
    // failing QVERIFY here records the failure and returns from the lambda only.
    QTimer::singleShot(0, [step] {
        QWidget *w = QApplication::activeModalWidget();
        QVERIFY(w);
        step(w);
    });
}

// Space on the trip shown at a place of the grid.
void tickShown(Faktura &w, int visual)
{
    // The grid is sorted, so the visual place is first mapped to its model row. Key 32 is Space,
    // which toggles the current trip's tick and the running sum in Label4.
    w.GridEX1->setCurrentRow(w.GridEX1->rowAtVisual(visual));
    w.GridEX1->sendKey(32);
}

// Opens DiaFakt through cmdFakt_Click and enters each number in turn, pressing OK after each. A
// refused entry leaves the dialog open for the next one; an accepted entry closes it. If the
// dialog is still up after the list (an empty list, or only refusals), Cancel closes it so
// cmdFakt_Click can return.
void chooseNumber(Faktura &w, const QStringList &entries)
{
    onModal([entries](QWidget *m) {
        auto *d = qobject_cast<DiaFakt *>(m);
        QVERIFY(d);
        for (const QString &e : entries) {
            if (!e.isNull()) // a null entry: OK on the proposed number
                d->Combo1->setEditText(e);
            d->OKButton->click();
        }
        if (d->isVisible())
            d->CancelButton->click();
    });
    // This call runs the dialog's modal loop, and the step scheduled just above runs inside it.
    w.cmdFakt_Click();
}

QString nom(TestDb &db, const QString &marsh)
{
    // Routes are unique in the seed, so the row named gives that one trip's NomFakt.
    return db.scalar("SELECT NomFakt FROM tabl WHERE Marsh=?", {marsh}).toString();
}

// The routes the grid shows, top to bottom.
QStringList shownRoutes(Faktura &w)
{
    QStringList out;
    for (int v = 0; v < w.GridEX1->rowCount(); ++v)
        out << w.GridEX1->text(w.GridEX1->rowAtVisual(v), 2);
    return out;
}

// Space on the trip of a route.
void tickRoute(Faktura &w, const QString &marsh)
{
    // An absent route gives -1 and fails the check below instead of ticking a wrong row.
    const int visual = int(shownRoutes(w).indexOf(marsh));
    QVERIFY2(visual >= 0, qPrintable(marsh));
    tickShown(w, visual);
}

void clickButton(QWidget *w, const QString &name)
{
    auto *b = w->findChild<QAbstractButton *>(name);
    // A hidden or disabled button fails here instead of being clicked, so the test also proves the
    // button is offered at that step.
    QVERIFY2(b && b->isVisible() && b->isEnabled(), qPrintable(name));
    b->click();
}

} // namespace

// Each private slot is one test run by QTEST_MAIN; init and cleanup bracket every one of them.
class TestFaktura : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { newInvoiceCriteria(); }
    // Resets the data currency to leva after every test, including one that fails before its own
    // reset.
    void cleanup() { setDataCurrency(Currency::Leva); }
    void newInvoiceTickNumberPrintClose();
    void emptyListsAndEmptyPrint();
    void numberDialog();
    void pastedNumberIsNeverCut();
    void correctingAnInvoice();
    void aMinimisedPreviewComesBack();
    void correctionOpensOnlyAnIssuedInvoice();
    void escAndClosingAfterAPrint();
    void closingAsksBeforeTicksAreDropped();
    void closingRefusedKeepsTheScreenOpen();
    void printoutPdfAndScreen();
    void euroInvoiceOnScreenAndPaper();
    void targetOpensTheScreen();
    void activationMovesOneRowDown();
    void levaInvoicingOfEuroDaysTellsOfTheConversion();
    void aRefusedClosingLeavesOutEveryTripInvoicedElsewhere();
    void aTripUnmarkedInItsCorrectionIsInvoicedAgain();
};

// Walks a whole new invoice: the list and its columns, ticking, a refused and an accepted number,
// two prints, and a closing that keeps the print.
void TestFaktura::newInvoiceTickNumberPrintClose()
{
    TestDb db;
    seed(db);
    // Created before the screen is built, as in every test here that prints a ticked trip.
    CreateTempTable("TempPlaten");
    MessageCapture mc;
    ReportCapture rc;
    Faktura w;
    QVERIFY(w.load());
    QCOMPARE(statusText(), QStringLiteral("Курсове за фактуриране..."));
    QCOMPARE(w.windowTitle(), QStringLiteral("Тревалон 2.3 - Курсове за Д'Арк ООД"));
    QCOMPARE(w.Text1->text(), QStringLiteral("Курсове за Д'Арк ООД от 01.03.2004 до 31.03.2004"));
    QVERIFY(!w.cmdPrint->isEnabled());
    Grid *g = w.GridEX1;
    // Four rows: the other client's trip and the two issued ones are left out.
    QCOMPARE(g->rowCount(), 4);
    const QStringList captions{"Дата", "Маршрут", "Товар", "Кола", "Км", "Тонаж", "Тар.", "Сума", "Факт."};
    for (int i = 1; i <= 9; ++i) {
        QCOMPARE(g->Columns(i).caption(), captions.at(i - 1));
        QCOMPARE(g->Columns(i).headerAlignment(), 1);
        // Only column 9, the tick column, is marked editable, yet allowEdit stays off, so ticks
        // change only through Space.
        QCOMPARE(g->Columns(i).editable(), i == 9);
    }
    QVERIFY(!g->Columns(10).visible());
    QVERIFY(!g->allowEdit());
    // Shown by date, then car; 01.03 first, then the two trips of 02.03 by car.
    QCOMPARE(g->text(g->rowAtVisual(0), 2), QStringLiteral("Перник-Радомир-Кюстендил"));
    QCOMPARE(g->text(g->rowAtVisual(1), 4), QStringLiteral("В2222ВВ"));
    QCOMPARE(g->text(g->rowAtVisual(2), 4), QStringLiteral("СА1111АА"));
    // Sums show two places with a decimal comma: bruto 250.5 shows as 250,50.
    QCOMPARE(g->text(g->rowAtVisual(0), 8), QStringLiteral("250,50"));

    // Opening: the sum shows, and the second trip is current.
    w.Form_Activate();
    // Before Form_Activate the label holds only the currency sign, as activationMovesOneRowDown
    // checks; activation replaces it with the running sum.
    QCOMPARE(w.Label4->text(), QStringLiteral("0,00лв."));
    QCOMPARE(g->visualRow(g->currentRow()), 1);

    // Running sum: 100,00 + 250,50 = 350,50. Unticking the 100,00 row then gives 250,50, and a
    // third Space on it ticks it again, so both trips are ticked before numbering.
    tickShown(w, 2); // 100,00
    tickShown(w, 0); // 250,50
    QCOMPARE(w.Label4->text(), QStringLiteral("350,50лв."));
    const int first = g->rowAtVisual(2);
    // A ticked row carries the Platen style, which the model reports as a pure red background; an
    // unticked row has no style.
    QCOMPARE(g->rowStyle(first), QStringLiteral("Platen"));
    QCOMPARE(g->model()->index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    QVERIFY(g->rowStyle(g->rowAtVisual(1)).isEmpty());
    tickShown(w, 2);
    QCOMPARE(w.Label4->text(), QStringLiteral("250,50лв."));
    QVERIFY(g->rowStyle(first).isEmpty());
    tickShown(w, 2);
    // Nothing is written while the screen is open.
    QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE Fakt=1").toInt(), 2);

    // The highest number in use is proposed and refused; 124 is taken.
    chooseNumber(w, {QString(), "124"});
    QCOMPARE(mc.shown.size(), 1);
    QCOMPARE(mc.shown.at(0).text, QStringLiteral("Имате издадена фактура под този номер!\rМоля, сменете номера и опитайте отново."));
    QCOMPARE(w.sNomFakt, QStringLiteral("0000000124"));
    QVERIFY(w.flgNomFakt);
    QVERIFY(w.cmdPrint->isEnabled());
    QCOMPARE(w.Text1->text(), QStringLiteral("Курсове за Д'Арк ООД от 01.03.2004 до 31.03.2004 за фактура №0000000124"));

    // The first print: two trips, numbered from 1.
    w.cmdPrint->click();
    QCOMPARE(rc.shown.size(), 1);
    QCOMPARE(rc.shown.last().design, QStringLiteral("rptFaktura"));
    QVERIFY(rc.shown.last().modal);
    QCOMPARE(rc.shown.last().caption, QStringLiteral("Тревалон 2.3 - Справка за курсовете във фактура"));
    Report &r = rptFaktura();
    QCOMPARE(r.data().rowCount(), 2);
    QCOMPARE(r.controlText("ReportHeader", "Label4"),
             QStringLiteral("за курсовете на Д'Арк ООД по издадена фактура №0000000124"));
    QCOMPARE(r.controlText("ReportHeader", "Label5"), QStringLiteral("за периода от 01.03.2004 до 31.03.2004"));
    QCOMPARE(r.controlText("ReportFooter", "Label8"), QStringLiteral("Сума без ДДС: 350,50 лв."));
    QCOMPARE(r.controlText("ReportFooter", "Label9"), QStringLiteral("         ДДС: 70,10 лв."));
    QCOMPARE(r.controlText("ReportFooter", "Label10"), QStringLiteral("      Всичко: 420,60 лв."));
    QCOMPARE(r.controlText("Detail", "Text100", 1), QStringLiteral("2"));
    QCOMPARE(r.controlText("Detail", "Text103", 1), QStringLiteral("София-Перник")); // by date, as read

    // A second print: only what is ticked now, again from 1, totals to match.
    tickShown(w, 2);
    tickShown(w, 3); // 40,00
    w.cmdPrint->click();
    QCOMPARE(rc.shown.size(), 2);
    QCOMPARE(r.data().rowCount(), 2);
    QCOMPARE(r.controlText("Detail", "Text100", 0), QStringLiteral("1"));
    QCOMPARE(r.controlText("Detail", "Text108", 1), QStringLiteral("40,00"));
    QCOMPARE(r.controlText("ReportFooter", "Label8"), QStringLiteral("Сума без ДДС: 290,50 лв."));
    QCOMPARE(w.Label4->text(), QStringLiteral("290,50лв."));

    // Ticked after the last print: closing asks, and on yes it stays free.
    tickShown(w, 1);
    mc.answers << true;
    QVERIFY(w.close());
    QCOMPARE(mc.lastText(), QStringLiteral("Курсове с отметка, различна от отпечатаната фактура: 1\r"
                                           "При затваряне фактурата остава, както е отпечатана.\r"
                                           "Да затворя ли без нов печат?"));
    QCOMPARE(nom(db, "Перник-Радомир-Кюстендил"), QStringLiteral("0000000124"));
    QCOMPARE(nom(db, "Своге"), QStringLiteral("0000000124"));
    QCOMPARE(nom(db, "София-Перник"), QStringLiteral("0000000000"));
    QCOMPARE(nom(db, "Драгоман"), QStringLiteral("0000000000"));
    QCOMPARE(db.scalar("SELECT Fakt FROM tabl WHERE Marsh='Драгоман'").toInt(), 0);
    QCOMPARE(db.scalar("SELECT DateMod FROM tabl WHERE Marsh='Своге'").toString(),
             QDate::currentDate().toString("yyyy-MM-dd"));
}

void TestFaktura::emptyListsAndEmptyPrint()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    ReportCapture rc;
    {
        // A client with no trips: load succeeds after the warning, Space on the empty grid changes
        // neither the sum nor the session, and closing needs no answer.
        DiaSeekAll::instance().Klient = QStringLiteral("Никой");
        Faktura w;
        QVERIFY(w.load());
        QCOMPARE(mc.lastCaption(), QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(mc.lastText(), QStringLiteral("Няма курсове за фактуриране!"));
        QCOMPARE(w.GridEX1->rowCount(), 0);
        w.Form_Activate();
        w.GridEX1->sendKey(32);
        QCOMPARE(w.Label4->text(), QStringLiteral("0,00лв."));
        QVERIFY(!w.session().changed());
        QVERIFY(w.close());
    }
    {
        // A correction of a number no trip carries loads with its own warning and closes at once.
        seekInvoiceToCorrect(QStringLiteral("0000000999"));
        Faktura w;
        QVERIFY(w.load());
        QCOMPARE(mc.lastText(), QStringLiteral("В избраната фактура няма курсове!"));
        QVERIFY(w.close());
    }
    {
        // "Печат" with nothing ticked: the message, no report, and no print for
        // the closing step: a trip ticked afterwards stays free.
        newInvoiceCriteria();
        Faktura w;
        QVERIFY(w.load());
        w.Form_Activate();
        // Number 77 is chosen with nothing ticked. Печат then only warns and shows no report, so
        // the later tick still makes closing ask a Confirm. Afterwards no trip carries 77, and
        // exactly one free trip has a DateMod.
        chooseNumber(w, {"77"});
        // Cleared so that lastText is the print warning and not the number dialog's traffic.
        mc.clear();
        w.cmdPrint->click();
        QCOMPARE(mc.lastCaption(), QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(mc.lastText(), QStringLiteral("Няма курсове за фактуриране!"));
        QVERIFY(rc.shown.isEmpty());
        tickShown(w, 0);
        mc.answers << true;
        QVERIFY(w.close());
        QCOMPARE(mc.shown.last().kind, ShownMessage::Confirm);
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE NomFakt='0000000077'").toInt(), 0);
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE DateMod IS NOT NULL AND Fakt=0").toInt(), 1);
    }
}

void TestFaktura::numberDialog()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    QString n = QStringLiteral("0000000000");
    bool ok = true;
    // The constructor takes n and ok by reference and sets ok to false at once. An accepted OK
    // writes the number into n and sets ok; refusals and Cancel leave both alone.
    DiaFakt d(n, ok);
    QVERIFY(!ok);
    QVERIFY(d.load());
    QCOMPARE(d.windowTitle(), QStringLiteral("Номер на фактурата"));
    QCOMPARE(d.Combo1->count(), 2);
    QCOMPARE(d.Combo1->currentText(), QStringLiteral("0000000123")); // the highest first
    QVERIFY(d.OKButton->isDefault() && !d.CancelButton->isDefault());
    // When KELM_REPORT_LOOK names a folder, screenshots are saved there for viewing; no check
    // depends on them.
    if (qEnvironmentVariableIsSet("KELM_REPORT_LOOK"))
        d.grab().save(QDir(qEnvironmentVariable("KELM_REPORT_LOOK")).filePath("diafakt.png"));
    // Refused: the proposed number, one equal to it once padded, all zeros, empty.
    for (const QString &e : {QStringLiteral("0000000123"), QStringLiteral("123"), QStringLiteral("0000000000"),
                             QStringLiteral("0"), QStringLiteral("  ")}) {
        // Each refusal shows exactly one message, leaves ok false and the dialog not accepted, and
        // keeps the text: "123" pads to the used 0000000123, while zeros and blanks are no number.
        mc.clear();
        d.Combo1->setEditText(e);
        d.OKButton->click();
        QVERIFY2(!ok, qPrintable(e));
        QCOMPARE(mc.shown.size(), 1);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(d.Combo1->currentText(), e); // the entry stays for correcting
    }
    // The last entry was blanks, so the last message is the prompt for a number.
    QCOMPARE(mc.lastText(), QStringLiteral("Въведете номер на фактурата!"));
    // Blanks are trimmed and the digits left-padded with zeros to ten: " 45 " becomes 0000000045.
    d.Combo1->setEditText(QStringLiteral(" 45 "));
    d.OKButton->click();
    QVERIFY(ok);
    QCOMPARE(n, QStringLiteral("0000000045"));
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // Typing stops at the ten characters a number holds; the ten kept are taken.
    ok = false;
    d.Combo1->clearEditText();
    // The eleventh typed character is dropped, and the ten kept are taken as they stand.
    typeText(d.Combo1->lineEdit(), QStringLiteral("12345678901"));
    QCOMPARE(d.Combo1->currentText(), QStringLiteral("1234567890"));
    d.OKButton->click();
    QVERIFY(ok);
    QCOMPARE(n, QStringLiteral("1234567890"));
    // A typed beginning of a used number stays as typed and is taken.
    ok = false;
    // Shown and active, so the keys reach the line edit as a user's would. The nine digits stay as
    // typed and pad to 0000000012 on OK.
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.Combo1->clearEditText();
    typeText(d.Combo1->lineEdit(), QStringLiteral("000000012"));
    QCOMPARE(d.Combo1->currentText(), QStringLiteral("000000012"));
    d.OKButton->click();
    QVERIFY(ok);
    QCOMPARE(n, QStringLiteral("0000000012"));

    // Enter in the box presses "OK": a used number is refused with its message
    // and stays for correcting, a free one is taken. Esc cancels.
    QString n2 = QStringLiteral("0000000000");
    bool ok2 = false;
    DiaFakt e(n2, ok2);
    QVERIFY(e.load());
    bool refused = false;
    onModal([&](QWidget *) {
        mc.clear();
        e.Combo1->setEditText(QStringLiteral("123"));
        QTest::keyClick(e.Combo1->lineEdit(), Qt::Key_Return);
        // The step cannot return a value, so it stores the state after the first Enter for
        // checking after exec returns: still open, ok2 false, text kept and the used-number
        // message.
        refused = e.isVisible() && !ok2 && e.Combo1->currentText() == QStringLiteral("123")
                  && mc.lastText() == invoiceNumberUsedMessage();
        if (qEnvironmentVariableIsSet("KELM_REPORT_LOOK"))
            e.grab().save(QDir(qEnvironmentVariable("KELM_REPORT_LOOK")).filePath("diafakt-enter.png"));
        // "500" is free, so this Enter accepts and ends exec with 0000000500 in n2.
        e.Combo1->setEditText(QStringLiteral("500"));
        QTest::keyClick(e.Combo1->lineEdit(), Qt::Key_Return);
    });
    QCOMPARE(e.exec(), int(QDialog::Accepted));
    QVERIFY(refused);
    QVERIFY(ok2);
    QCOMPARE(n2, QStringLiteral("0000000500"));
    onModal([&e](QWidget *) {
        e.Combo1->setEditText(QStringLiteral("600"));
        QTest::keyClick(e.Combo1->lineEdit(), Qt::Key_Escape);
    });
    // ok2 is reset so the Escape run proves Cancel leaves it false, and n2 keeps 0000000500.
    ok2 = false;
    QCOMPARE(e.exec(), int(QDialog::Rejected));
    QVERIFY(!ok2);
    QCOMPARE(n2, QStringLiteral("0000000500"));
}

// A number pasted or dropped into the number box is never cut to fit: one
// longer than the box takes is refused whole with a message, the box as it was;
// one that fits is taken as pasted.
void TestFaktura::pastedNumberIsNeverCut()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    QString n = QStringLiteral("0000000000");
    bool ok = false;
    DiaFakt d(n, ok);
    QVERIFY(d.load());
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QLineEdit *le = d.Combo1->lineEdit();
    // The box opens on the proposed number.
    QCOMPARE(le->text(), QStringLiteral("0000000123"));
    // The refusal names the box's limit of 10 and the length the text would reach, here 11.
    const QString refused = joinLines({QStringLiteral("Текстът не се побира в полето и не е поставен!"),
                                       QStringLiteral("Полето побира до 10 символа, а с него биха станали 11.")});
    // With all text selected, Ctrl+V would replace it with 11 characters, one over the limit. So
    // the paste is refused whole and the box keeps its text.
    QApplication::clipboard()->setText(QStringLiteral("2026/001245"));
    le->selectAll();
    QTest::keyClick(le, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(le->text(), QStringLiteral("0000000123"));
    // The message may come after the key event returns, so QTRY waits for it.
    QTRY_COMPARE(mc.shown.size(), 1);
    QCOMPARE(mc.lastCaption(), QStringLiteral("ВНИМАНИЕ!"));
    QCOMPARE(mc.lastText(), refused);
    le->clear();
    // "2026/" is 5 characters, and pasting six more at the end would make 11, so the menu-style
    // paste is refused too.
    typeText(le, QStringLiteral("2026/"));
    QApplication::clipboard()->setText(QStringLiteral("001234"));
    le->paste(); // as the box's menu pastes
    QCOMPARE(le->text(), QStringLiteral("2026/"));
    QTRY_COMPARE(mc.shown.size(), 2);
    QCOMPARE(mc.lastText(), refused);
    // A drop of the same six characters near the right edge goes through drag and drop and is
    // refused the same way, giving the third message.
    QMimeData dragged;
    dragged.setText(QStringLiteral("001234"));
    const QPoint end(le->width() - 2, le->height() / 2);
    QDragEnterEvent enter(end, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(le, &enter);
    QDropEvent drop(end, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(le, &drop);
    QCOMPARE(le->text(), QStringLiteral("2026/"));
    QTRY_COMPARE(mc.shown.size(), 3);
    // 5 + 5 = 10 characters fit, so "00124" is pasted whole. OK then takes "2026/00124" as it
    // stands, with no padding.
    QApplication::clipboard()->setText(QStringLiteral("00124"));
    le->paste();
    QCOMPARE(le->text(), QStringLiteral("2026/00124"));
    d.OKButton->click();
    QVERIFY(ok);
    QCOMPARE(n, QStringLiteral("2026/00124"));
    // Running queued events proves no late message follows the accepted paste.
    QApplication::processEvents();
    QCOMPARE(mc.shown.size(), 3);
}

void TestFaktura::correctingAnInvoice()
{
    TestDb db;
    seed(db);
    CreateTempTable("TempPlaten");
    MessageCapture mc;
    ReportCapture rc;
    // Both blocks below open the correction of 0000000123.
    seekInvoiceToCorrect(QStringLiteral("0000000123"));
    {
        // Printed without any Space: nothing changes.
        Faktura w;
        QVERIFY(w.load());
        QCOMPARE(statusText(), QStringLiteral("Курсове във фактурира № 0000000123"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Тревалон 2.3 - Курсове във фактурира № 0000000123"));
        QCOMPARE(w.Text1->text(), QStringLiteral("Курсове във фактурира № 0000000123"));
        // The number of a correction is fixed, so cmdFakt is off, while printing is on from the
        // start.
        QVERIFY(!w.cmdFakt->isEnabled());
        QVERIFY(w.cmdPrint->isEnabled());
        w.Form_Activate();
        // Both issued trips open ticked: 100,00 + 23,45 = 123,45.
        QCOMPARE(w.Label4->text(), QStringLiteral("123,45лв."));
        QCOMPARE(w.GridEX1->rowStyle(0), QStringLiteral("Platen"));
        w.cmdPrint->click();
        Report &r = rptFaktura();
        // The correction's header names only the number, with no client or period line. The total
        // is 123,45 + 24,69 VAT = 148,14.
        QCOMPARE(r.controlText("ReportHeader", "Label4"), QStringLiteral("за курсовете по издадена фактура №0000000123"));
        QCOMPARE(r.controlText("ReportHeader", "Label5"), QString());
        QCOMPARE(r.controlText("ReportFooter", "Label10"), QStringLiteral("      Всичко: 148,14 лв."));
        QVERIFY(w.close());
        // Closing with the ticks exactly as they opened writes nothing, not even a DateMod.
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE DateMod IS NOT NULL").toInt(), 0);
    }
    {
        // Every trip unticked: the invoice is gone.
        Faktura w;
        QVERIFY(w.load());
        w.Form_Activate();
        // Unticking both rows leaves 0,00. Closing then takes 0000000123 off both trips, sets Fakt
        // 0 and stamps a DateMod on each.
        tickShown(w, 0);
        tickShown(w, 1);
        QCOMPARE(w.Label4->text(), QStringLiteral("0,00лв."));
        QVERIFY(w.close());
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE NomFakt='0000000123'").toInt(), 0);
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE Marsh LIKE 'Стара%' AND Fakt=0 AND DateMod IS NOT NULL")
                     .toInt(),
                 2);
    }
}

// A modal preview minimised ("Корекция фактури" > "Печат") comes back at once:
// it holds the program, which would otherwise take no click with nothing on
// screen. Shown modally it has no minimise button.
void TestFaktura::aMinimisedPreviewComesBack()
{
    // Installs the handling under test before any window opens.
    keepModalWindowsInView(); // as the program does at start
    TestDb db;
    seed(db);
    CreateTempTable("TempPlaten");
    MessageCapture mc;
    seekInvoiceToCorrect(QStringLiteral("0000000123"));
    Faktura w;
    QVERIFY(w.load());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    bool minimiseButton = true;
    bool cameBack = false;
    // Fires inside the modal loop of the preview that cmdPrint opens. qWaitFor keeps processing
    // events until the preview is back, unminimised and active, or its timeout ends.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        QVERIFY(preview);
        minimiseButton = preview->windowFlags() & Qt::WindowMinimizeButtonHint;
        preview->showMinimized();
        cameBack = QTest::qWaitFor([preview] {
            return !preview->isMinimized() && preview->isVisible() && preview->isActiveWindow();
        });
        // Closing the preview lets the cmdPrint click return, so the checks below can run.
        preview->close();
    });
    w.cmdPrint->click();
    QVERIFY(cameBack);
    QVERIFY(!minimiseButton);
    QVERIFY(w.close());
}

void TestFaktura::correctionOpensOnlyAnIssuedInvoice()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    // Joins every trip's ID, Fakt, NomFakt and change stamps into one string. Comparing it before
    // and after proves the refused numbers wrote nothing.
    const QString tripsSql = "SELECT group_concat(ID||'|'||Fakt||'|'||NomFakt||'|'||COALESCE(DateMod,'')||'|'"
                             "||COALESCE(TimeMod,''), ';') FROM tabl";
    const QString before = db.scalar(tripsSql).toString();
    // Данни > Корекция фактури with numbers that name no issued invoice: each is
    // refused with its message and the dialog stays for another number.
    struct Try {
        QString entry;
        bool confirmed;
        QStringList messages;
    };
    QList<Try> tries;
    // setTestAnswer plays the user on the search dialog the command opens: each entry is typed, OK
    // is pressed, and the messages raised are kept for that entry.
    SeekDialog::setTestAnswer([&](SeekDialog &d) {
        auto &seek = static_cast<DiaSeek &>(d);
        // Only 0000000123 is issued in the seed. "124" is well-formed but unissued, and the last
        // entry has eleven digits.
        for (const QString &e : {QStringLiteral("0"), QStringLiteral("0000000000"), QStringLiteral(" 00 "),
                                 QStringLiteral("124"), QStringLiteral("12345678901")}) {
            mc.clear();
            seek.Combo1->setEditText(e);
            seek.OKButton->click();
            QStringList texts;
            for (const ShownMessage &m : mc.shown)
                texts << m.text;
            // An entry counts as confirmed if the dialog set lYes or was accepted. A confirmed
            // entry ends the loop, so reaching all five proves each was refused on the same
            // dialog.
            tries.append({e, seek.lYes || seek.result() == QDialog::Accepted, texts});
            if (seek.lYes)
                return;
        }
        // Cancel after the last entry lets runSearchCommand return.
        seek.CancelButton->click();
    });
    bool screenShown = false;
    // If a Faktura is the active modal window when this fires, it is noted and closed; screenShown
    // must stay false.
    QTimer::singleShot(0, [&screenShown] {
        if (auto *f = qobject_cast<Faktura *>(QApplication::activeModalWidget())) {
            screenShown = true;
            f->close();
        }
    });
    QVERIFY(runSearchCommand(QStringLiteral("mnuDataEditFakt")));
    // Cleared so that later code gets no scripted answers.
    SeekDialog::setTestAnswer(nullptr);
    // Lets the timer run if it has not fired yet, so the check below sees its result.
    QCoreApplication::processEvents();
    QVERIFY(!screenShown);
    QCOMPARE(tries.size(), 5);
    for (const Try &t : tries) {
        QVERIFY2(!t.confirmed, qPrintable(t.entry));
        // Each entry raised exactly one message, the same text for all.
        QCOMPARE(t.messages, QStringList{"Няма издадена фактура с този номер!\rМоля, изберете номер на фактура от списъка."});
    }
    QCOMPARE(db.scalar(tripsSql).toString(), before);
}

void TestFaktura::escAndClosingAfterAPrint()
{
    TestDb db;
    seed(db);
    CreateTempTable("TempPlaten");
    ReportCapture rc;
    QString lastAsked;
    bool enterRefuses = false;
    // Answers the closing question: Enter (the default), or "OK" when asked to.
    bool answerOk = false;
    // Schedules an answer to the closing question the next call may raise. The screen is the
    // timer's context, so the timer dies with the screen. If no Dialog is the active modal window
    // when it fires, nothing was asked and lastAsked stays empty, which the third block relies on.
    const auto answerClosing = [&](QObject *screen) {
        lastAsked.clear();
        QTimer::singleShot(0, screen, [&] {
            Dialog &box = Dialog::instance();
            if (QApplication::activeModalWidget() != &box)
                return;
            lastAsked = box.Label1->text();
            // Cancel being the default means Enter answers no.
            enterRefuses = box.CancelButton->isDefault() && !box.OKButton->isDefault();
            if (answerOk)
                box.OKButton->click();
            else
                QTest::keyClick(&box, Qt::Key_Return);
        });
    };
    {
        // A new invoice: Esc takes back the Space pending on the current trip,
        // in the list or on a button, and never closes the screen.
        Faktura w;
        QVERIFY(openShown(w));
        Grid *g = w.GridEX1;
        // Visual 0 (250,50) is ticked, numbered 500 and printed. Then visual 2 (100,00) is ticked
        // after the print, which is the pending Space.
        tickShown(w, 0); // 250,50
        chooseNumber(w, {"500"});
        w.cmdPrint->click();
        tickShown(w, 2); // 100,00
        QCOMPARE(w.Label4->text(), QStringLiteral("350,50лв."));
        // Esc in the grid takes back only the Space on the current row, visual 2, so the sum falls
        // back to 250,50.
        QTest::keyClick(g, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(w.Label4->text(), QStringLiteral("250,50лв."));
        QVERIFY(g->rowStyle(g->rowAtVisual(2)).isEmpty());
        // Space ticks it again, so Esc from the close button, with focus off the grid, can be
        // shown to take it back too.
        QTest::keyClick(g, Qt::Key_Space);
        w.cmdClose->setFocus();
        QTest::keyClick(w.cmdClose, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(w.Label4->text(), QStringLiteral("250,50лв."));
        // The printed trip is no longer pending: Esc keeps it.
        g->setCurrentRow(g->rowAtVisual(0));
        QTest::keyClick(g, Qt::Key_Escape);
        QCOMPARE(g->rowStyle(g->rowAtVisual(0)), QStringLiteral("Platen"));
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE DateMod IS NOT NULL").toInt(), 0);
        if (qEnvironmentVariableIsSet("KELM_REPORT_LOOK"))
            w.grab().save(QDir(qEnvironmentVariable("KELM_REPORT_LOOK")).filePath("faktura-esc.png"));
        // Ticks now match the print, so cmdClose closes without asking and writes 500 on the one
        // printed trip.
        w.cmdClose->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(nom(db, "Перник-Радомир-Кюстендил"), QStringLiteral("0000000500"));
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE NomFakt='0000000500'").toInt(), 1);
    }
    {
        // A correction printed whole, then a trip unticked: closing says how
        // many trips differ from the print; Enter returns to the screen.
        seekInvoiceToCorrect(QStringLiteral("0000000123"));
        Faktura w;
        QVERIFY(openShown(w));
        w.cmdPrint->click();
        // Стара is the earlier of the two issued trips, so it shows at visual 0.
        tickShown(w, 0); // "Стара" leaves the ticks
        answerClosing(&w);
        // Enter picks Cancel, so close() returns false and nothing is written.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        // The dialog label holds line feeds where the first test's captured message holds carriage
        // returns.
        QCOMPARE(lastAsked, QStringLiteral("Курсове с отметка, различна от отпечатаната фактура: 1\n"
                                           "При затваряне фактурата остава, както е отпечатана.\n"
                                           "Да затворя ли без нов печат?"));
        QVERIFY(enterRefuses);
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE DateMod IS NOT NULL AND NomFakt='0000000123'").toInt(), 0);
        if (qEnvironmentVariableIsSet("KELM_REPORT_LOOK")) {
            answerOk = false;
            QTimer::singleShot(0, &w, [] {
                if (QApplication::activeModalWidget() == &Dialog::instance()) {
                    Dialog::instance().grab().save(
                        QDir(qEnvironmentVariable("KELM_REPORT_LOOK")).filePath("faktura-ask.png"));
                    Dialog::instance().CancelButton->click();
                }
            });
            // The screenshot run answers Cancel, so this extra close is refused like the first.
            QVERIFY(!w.close());
        }
        // "OK": closed with the invoice as printed, both trips on it.
        answerOk = true;
        answerClosing(&w);
        QVERIFY(w.close());
        QVERIFY(!lastAsked.isEmpty());
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE NomFakt='0000000123' AND Fakt=1 AND DateMod IS NOT NULL")
                     .toInt(),
                 2);
    }
    {
        // Printed again after the untick: closing asks nothing, and the trip leaves.
        Faktura w;
        QVERIFY(openShown(w));
        // Стара is unticked and printed, so ticks match the print. Closing asks nothing, frees
        // Стара and leaves Стара 2 on 123.
        tickShown(w, 0);
        w.cmdPrint->click();
        answerOk = false;
        answerClosing(&w);
        QVERIFY(w.close());
        QVERIFY(lastAsked.isEmpty());
        QCOMPARE(nom(db, "Стара"), QStringLiteral("0000000000"));
        QCOMPARE(nom(db, "Стара 2"), QStringLiteral("0000000123"));
    }
}

void TestFaktura::closingAsksBeforeTicksAreDropped()
{
    TestDb db;
    seed(db);
    CreateTempTable("TempPlaten");
    ReportCapture rc;
    // Answers the closing question once: Enter, "Отказ" or "OK".
    QStringList asked;
    bool enterRefuses = false;
    // how is 0 for Enter, 1 for Отказ and 2 for OK; the timer skips itself if no Dialog is the
    // active modal window.
    const auto answer = [&](QObject *screen, int how) {
        QTimer::singleShot(0, screen, [&, how] {
            Dialog &box = Dialog::instance();
            if (QApplication::activeModalWidget() != &box)
                return;
            asked << box.Label1->text();
            enterRefuses = box.CancelButton->isDefault() && !box.OKButton->isDefault();
            if (how == 0)
                QTest::keyClick(&box, Qt::Key_Return);
            else
                (how == 1 ? box.CancelButton : box.OKButton)->click();
        });
    };
    // The question for a numbered but unprinted invoice names the number and the count of ticked
    // trips, here 2.
    const QString notPrinted = QStringLiteral("Фактура № 0000000124 не е отпечатана.\nКурсове с отметка: 2\n"
                                              "При затваряне отметките се махат.\nДа затворя ли без печат?");
    {
        // Ticked and numbered, never printed: every way of closing asks first.
        Faktura w;
        QVERIFY(openShown(w));
        tickShown(w, 0); // 250,50
        tickShown(w, 2); // 100,00
        chooseNumber(w, {"124"});
        // Enter on the cmdClose question is Cancel: the screen stays with both ticks, a sum of
        // 350,50 and printing on.
        answer(&w, 0);
        w.cmdClose->click();
        QCOMPARE(asked, QStringList{notPrinted});
        QVERIFY(enterRefuses);
        QVERIFY(w.isVisible());
        QCOMPARE(w.Label4->text(), QStringLiteral("350,50лв."));
        QCOMPARE(w.GridEX1->rowStyle(w.GridEX1->rowAtVisual(0)), QStringLiteral("Platen"));
        QVERIFY(w.cmdPrint->isEnabled());
        if (qEnvironmentVariableIsSet("KELM_REPORT_LOOK"))
            w.grab().save(QDir(qEnvironmentVariable("KELM_REPORT_LOOK")).filePath("faktura-kept.png"));
        // reject(), the dialog's Esc path, raises the same question, and Cancel keeps the screen
        // again.
        answer(&w, 1);
        w.reject();
        QCOMPARE(asked.size(), 2);
        QVERIFY(w.isVisible());
        // OK closes and drops the ticks. Nothing takes 124, and only the two seeded trips keep
        // Fakt 1.
        answer(&w, 2);
        QVERIFY(w.close());
        QCOMPARE(asked.size(), 3);
        QVERIFY(!w.isVisible());
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE NomFakt='0000000124'").toInt(), 0);
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE Fakt=1").toInt(), 2); // the issued invoice only
    }
    {
        // Printed, then one more ticked: asked as a correction is; printed again,
        // closing asks nothing and the invoice takes both.
        asked.clear();
        Faktura w;
        QVERIFY(openShown(w));
        // Visual 0 is ticked, numbered and printed; visual 2 is then ticked after the print, so
        // one trip differs.
        tickShown(w, 0);
        chooseNumber(w, {"124"});
        w.cmdPrint->click();
        tickShown(w, 2);
        answer(&w, 0);
        w.cmdClose->click();
        QCOMPARE(asked, QStringList{"Курсове с отметка, различна от отпечатаната фактура: 1\n"
                                    "При затваряне фактурата остава, както е отпечатана.\n"
                                    "Да затворя ли без нов печат?"});
        QVERIFY(w.isVisible());
        // After the new print, ticks match, so the next close asks nothing and both trips get 124.
        w.cmdPrint->click();
        answer(&w, 0);
        w.cmdClose->click();
        QCOMPARE(asked.size(), 1);
        QVERIFY(!w.isVisible());
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE NomFakt='0000000124'").toInt(), 2);
    }
}

void TestFaktura::closingRefusedKeepsTheScreenOpen()
{
    TestDb db;
    seed(db);
    CreateTempTable("TempPlaten");
    MessageCapture mc;
    ReportCapture rc;
    Faktura w;
    QVERIFY(openShown(w));
    // Visual 0 (250,50) and visual 1 (Драгоман, 30,00) are ticked, numbered 200 and printed.
    tickShown(w, 0);
    tickShown(w, 1);
    chooseNumber(w, {"200"});
    w.cmdPrint->click();

    // A second copy of the program takes one of the trips.
    db.exec("UPDATE tabl SET Fakt=1, NomFakt='0000000300' WHERE Marsh='Драгоман'");
    mc.clear();
    // Closing refuses because a ticked trip was invoiced elsewhere. It drops that trip from the
    // list (4 to 3 rows) and its 30,00 from the sum (280,50 to 250,50), and writes no 200.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(mc.lastText(),
             QStringLiteral("Междувременно са фактурирани курсове: 1\rТе са махнати от списъка.\rОтпечатайте фактурата отново."));
    QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE NomFakt='0000000200'").toInt(), 0);
    QCOMPARE(w.GridEX1->rowCount(), 3);
    QCOMPARE(w.Label4->text(), QStringLiteral("250,50лв."));

    // Printed again, but now the number was taken meanwhile.
    w.cmdPrint->click();
    db.exec("UPDATE tabl SET NomFakt='0000000200' WHERE Marsh='Стара'");
    QVERIFY(!w.close());
    QCOMPARE(mc.lastText(), QStringLiteral("Имате издадена фактура под номер 0000000200!\rИзберете нов номер и отпечатайте фактурата отново."));
    QVERIFY(!w.cmdPrint->isEnabled());
    QVERIFY(!w.flgNomFakt);

    // A write that fails: the message, and the screen waits.
    chooseNumber(w, {"201"});
    w.cmdPrint->click();
    db.refuseWrites("stop", "tabl", "UPDATE");
    QVERIFY(!w.close());
    QCOMPARE(mc.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
    QVERIFY(mc.lastText().contains(QStringLiteral("Записът не отговаря на ограниченията")));
    db.allowWrites("stop", "tabl");
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QCOMPARE(nom(db, "Перник-Радомир-Кюстендил"), QStringLiteral("0000000201"));
}

void TestFaktura::printoutPdfAndScreen()
{
    TestDb db;
    seed(db);
    CreateTempTable("TempPlaten");
    // Firm details are set before printing; the printed texts are then checked as a whole for fit.
    gFirmName = QStringLiteral("Тревалон ЕООД");
    gFirmCity = QStringLiteral("Перник");
    gFirmAddress = QStringLiteral("ул. „Кракра“ 5");
    gFirmTel = QStringLiteral("076 123456");
    gFirmGSM = QStringLiteral("0888 123456");
    gFirmEmail = QStringLiteral("office@example.bg");
    gFirmURL = QStringLiteral("www.example.bg");
    // Enough trips for a second page.
    for (int i = 0; i < 120; ++i)
        db.exec("INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, neto, Fakt, "
                "NomFakt) VALUES (?,'СА9999ХХ','A01','Батановци-Брезник-Трън-Зн',?,'Инертни материали фракция',"
                "1234,24.5,0.125,3779.13,0,0,0,'0000000000')",
                {QDate(2004, 3, 10 + i % 20), kClient});
    MessageCapture mc;
    ReportCapture rc;
    Faktura w;
    QVERIFY(openShown(w));
    // Ticks every second visual row, 62 trips, enough for at least two report pages.
    for (int i = 0; i < w.GridEX1->rowCount(); i += 2)
        tickShown(w, i);
    chooseNumber(w, {"1001"});
    w.cmdPrint->click();
    Report &r = rptFaktura();
    QVERIFY(r.pageCount() >= 2);
    // Every printed text fits its box.
    const QStringList cut = reportTextsCut(r);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    QTemporaryDir dir;
    r.exportPdf(dir.filePath("rptFaktura.pdf"));
    // More than 1000 bytes serves only as a sign that a real document was written.
    QVERIFY(QFileInfo(dir.filePath("rptFaktura.pdf")).size() > 1000);
    if (qEnvironmentVariableIsSet("KELM_REPORT_LOOK")) {
        const QDir look(qEnvironmentVariable("KELM_REPORT_LOOK"));
        r.exportPdf(look.filePath("rptFaktura.pdf"));
        w.grab().save(look.filePath("faktura.png"));
    }
    QVERIFY(w.close());
}

void TestFaktura::euroInvoiceOnScreenAndPaper()
{
    // The same trips invoiced in leva, then in euro (as after the conversion):
    // each screen and printout shows the currency of the data when it opens.
    TestDb db;
    seed(db);
    CreateTempTable("TempPlaten");
    MessageCapture mc;
    ReportCapture rc;
    Report &r = rptFaktura();
    // Euro amounts separate number and sign with a non-breaking space; leva amounts put лв.
    // straight after the number.
    const QString nbsp(QChar(0x00A0));
    {
        Faktura w;
        QVERIFY(w.load());
        // Before Form_Activate the label holds only the currency sign.
        QCOMPARE(w.Label4->text(), QStringLiteral("лв"));
        w.Form_Activate();
        tickShown(w, 0);
        QCOMPARE(w.Label4->text(), QStringLiteral("250,50лв."));
        chooseNumber(w, {"1001"});
        w.cmdPrint->click();
        // Leva total: 250,50 + 50,10 VAT = 300,60, and no euro sign appears anywhere printed.
        QCOMPARE(r.controlText("ReportFooter", "Label10"), QStringLiteral("      Всичко: 300,60 лв."));
        QVERIFY(!printedTexts(r).join('\n').contains(QStringLiteral("€")));
        QVERIFY(w.close());
    }
    // Deleting and reseeding frees the trips invoiced under 1001, so the euro run sees the same
    // list.
    db.exec("DELETE FROM tabl");
    seed(db);
    // The scope switches the data currency to euro for the rest of the test.
    const DataCurrencyScope euro(Currency::Euro);
    Faktura w;
    QVERIFY(w.load());
    QCOMPARE(w.Label4->text(), QStringLiteral("€"));
    w.Form_Activate();
    QCOMPARE(w.Label4->text(), QStringLiteral("0,00") + nbsp + QStringLiteral("€"));
    tickShown(w, 2); // 100,00
    tickShown(w, 0); // 250,50
    // The same 350,50, 70,10 and 420,60 as in leva, now with the euro sign, and levaTexts finds no
    // leva text left on the report.
    QCOMPARE(w.Label4->text(), QStringLiteral("350,50") + nbsp + QStringLiteral("€"));
    chooseNumber(w, {"1002"});
    w.cmdPrint->click();
    QCOMPARE(rc.shown.last().design, QStringLiteral("rptFaktura"));
    QCOMPARE(r.controlText("ReportFooter", "Label8"), QStringLiteral("Сума без ДДС: 350,50") + nbsp + QStringLiteral("€"));
    QCOMPARE(r.controlText("ReportFooter", "Label9"), QStringLiteral("         ДДС: 70,10") + nbsp + QStringLiteral("€"));
    QCOMPARE(r.controlText("ReportFooter", "Label10"), QStringLiteral("      Всичко: 420,60") + nbsp + QStringLiteral("€"));
    QCOMPARE(levaTexts(r), QStringList());
    const QStringList cut = reportTextsCut(r);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    QVERIFY(w.close());
}

void TestFaktura::targetOpensTheScreen()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    bool seen = false;
    // The step closes the screen from inside its modal loop; seen proves that modal window was a
    // Faktura.
    onModal([&seen](QWidget *m) {
        seen = qobject_cast<Faktura *>(m) != nullptr;
        m->close();
    });
    QVERIFY(runTarget("Faktura"));
    QVERIFY(seen);
}

void TestFaktura::activationMovesOneRowDown()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    Faktura w;
    QVERIFY(w.load());
    QCOMPARE(w.Label4->text(), QStringLiteral("лв"));
    // A real window activation instead of a direct Form_Activate call. Its effects arrive through
    // events, hence QTRY.
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(w.Label4->text(), QStringLiteral("0,00лв."));
    Grid *g = w.GridEX1;
    QCOMPARE(g->visualRow(g->currentRow()), 1);
    QVERIFY(g->hasFocus());
    // Back from a window of the program (the number dialog): one row further.
    chooseNumber(w, {});
    QApplication::setActiveWindow(&w);
    QTRY_COMPARE(g->visualRow(g->currentRow()), 2);
    QVERIFY(w.close());
}

// Another copy invoiced a ticked trip and an unticked one: after the refusal
// neither is offered, the ticks that stay are kept, and the next closing numbers them.
void TestFaktura::aRefusedClosingLeavesOutEveryTripInvoicedElsewhere()
{
    TestDb db;
    seed(db);
    CreateTempTable("TempPlaten");
    MessageCapture mc;
    ReportCapture rc;
    Faktura w;
    QVERIFY(openShown(w));
    // Ticks by route name, so the check does not depend on the row order.
    tickRoute(w, "Драгоман");
    tickRoute(w, "Перник-Радомир-Кюстендил");
    chooseNumber(w, {"200"});
    w.cmdPrint->click();

    // Драгоман was ticked and Своге was not; both are taken elsewhere, so the refusal counts 2.
    db.exec("UPDATE tabl SET Fakt=1, NomFakt='0000000300' WHERE Marsh IN ('Драгоман', 'Своге')");
    mc.clear();
    QVERIFY(!w.close());
    QCOMPARE(mc.lastText(),
             QStringLiteral("Междувременно са фактурирани курсове: 2\rТе са махнати от списъка.\rОтпечатайте фактурата отново."));
    // Only the two free trips stay listed. Перник stays ticked, so the sum is its 250,50.
    QCOMPARE(shownRoutes(w), (QStringList{"Перник-Радомир-Кюстендил", "София-Перник"}));
    QCOMPARE(w.Label4->text(), QStringLiteral("250,50лв."));
    QCOMPARE(w.GridEX1->rowStyle(w.GridEX1->rowAtVisual(0)), QStringLiteral("Platen"));

    // The new print holds the one ticked trip, and closing then writes 200 on it without a
    // message. Своге keeps 300, and София-Перник stays uninvoiced.
    w.cmdPrint->click();
    QCOMPARE(rptFaktura().data().rowCount(), 1);
    mc.clear();
    QVERIFY(w.close());
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    QCOMPARE(nom(db, "Перник-Радомир-Кюстендил"), QStringLiteral("0000000200"));
    QCOMPARE(nom(db, "Своге"), QStringLiteral("0000000300"));
    QCOMPARE(nom(db, "София-Перник"), kNoInvoice);
}

// "Корекция на курс" takes the invoice mark off a trip, which keeps its old
// number: the trip is free, and an invoice that takes it gives it its number.
void TestFaktura::aTripUnmarkedInItsCorrectionIsInvoicedAgain()
{
    TestDb db;
    seed(db);
    // A shof row for code A01, the code every trip here carries, before the Kurs correction screen
    // loads.
    db.exec("INSERT INTO shof (kod, ime) VALUES ('A01', 'Иван Петров')");
    // Two trips on 0000000045 with Fakt 1: Ловеч inside the new-invoice period and Троян earlier.
    db.exec("INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, neto, Fakt, "
            "NomFakt) VALUES ('2004-03-20', 'С3333СС', 'A01', 'Ловеч', ?, 'Пясък', 10, 10, 0.3, 30, 0, 0, 1, "
            "'0000000045')",
            {kClient});
    db.exec("INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, neto, Fakt, "
            "NomFakt) VALUES ('2004-02-20', 'С3333СС', 'A01', 'Троян', ?, 'Пясък', 10, 10, 0.3, 30, 0, 0, 1, "
            "'0000000045')",
            {kClient});
    MessageCapture mc;
    {
        // The car and a single day select only Ловеч for Kurs.
        seekTripsToCorrect(QStringLiteral("С3333СС"), QStringLiteral("20.03.2004"), QStringLiteral("20.03.2004"));
        Kurs k;
        QVERIFY(k.load());
        k.show();
        // Check1 opens checked, matching Fakt 1.
        QVERIFY(k.Check1->isChecked());
        // Edit, untick, update: the update must go through without a message.
        clickButton(&k, "cmdEdit");
        k.Check1->click();
        clickButton(&k, "cmdUpdate");
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    }
    QCOMPARE(db.scalar("SELECT Fakt FROM tabl WHERE Marsh='Ловеч'").toInt(), 0);
    QCOMPARE(nom(db, "Ловеч"), QStringLiteral("0000000045"));

    {
        // Invoice 45 shows it unticked, off the invoice; a correction of 45 lets it go.
        seekInvoiceToCorrect(QStringLiteral("0000000045"));
        Faktura e;
        QVERIFY(e.load());
        e.show();
        e.Form_Activate();
        // Both trips on 45 are listed, Троян first by date. Only Троян is ticked, so the sum is
        // its 30,00.
        QCOMPARE(shownRoutes(e), (QStringList{"Троян", "Ловеч"}));
        QCOMPARE(e.GridEX1->rowStyle(e.GridEX1->rowAtVisual(0)), QStringLiteral("Platen"));
        QVERIFY(e.GridEX1->rowStyle(e.GridEX1->rowAtVisual(1)).isEmpty());
        QCOMPARE(e.Label4->text(), QStringLiteral("30,00лв."));
        // Two Spaces untick and re-tick Троян. Closing then leaves Троян on 45 and takes the old
        // number off the unticked Ловеч.
        tickRoute(e, "Троян");
        tickRoute(e, "Троян");
        QVERIFY(e.close());
        QCOMPARE(nom(db, "Ловеч"), kNoInvoice);
        QCOMPARE(db.scalar("SELECT Fakt FROM tabl WHERE Marsh='Ловеч'").toInt(), 0);
        QCOMPARE(nom(db, "Троян"), QStringLiteral("0000000045"));
        QCOMPARE(db.scalar("SELECT Fakt FROM tabl WHERE Marsh='Троян'").toInt(), 1);
    }

    // Back to a new invoice, where Ловеч, now free, must be listed.
    newInvoiceCriteria();
    CreateTempTable("TempPlaten");
    ReportCapture rc;
    Faktura w;
    QVERIFY(openShown(w));
    QVERIFY(shownRoutes(w).contains("Ловеч"));
    // Ловеч and Своге are ticked, numbered 48 and printed as two rows. Closing writes 48 and Fakt
    // 1 on both without a message.
    tickRoute(w, "Ловеч");
    tickRoute(w, "Своге");
    chooseNumber(w, {"48"});
    w.cmdPrint->click();
    QCOMPARE(rptFaktura().data().rowCount(), 2);
    mc.clear();
    QVERIFY(w.close());
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    QCOMPARE(nom(db, "Ловеч"), QStringLiteral("0000000048"));
    QCOMPARE(db.scalar("SELECT Fakt FROM tabl WHERE Marsh='Ловеч'").toInt(), 1);
    QCOMPARE(nom(db, "Своге"), QStringLiteral("0000000048"));
    QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE NomFakt='0000000048' AND Fakt=1").toInt(), 2);
}

// Invoices are in euro only from 1 January 2026. In leva data, a new invoice
// whose trips reach those days first tells the user so, and names the command
// that converts the data; then the screen works as ever. Trips of earlier days
// only, or euro data, are invoiced without a word.
void TestFaktura::levaInvoicingOfEuroDaysTellsOfTheConversion()
{
    TestDb db;
    seed(db);
    // Two extra trips on either side of the first euro day. Fakt and NomFakt are not set here, yet
    // both are listed for invoicing.
    const QString sql = "INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, "
                        "neto) VALUES (?,'СА1111АА','A01',?,?,'Пясък',40,20,0.125,100,0,0)";
    db.exec(sql, {QDate(2025, 12, 31), "Стар Загора", kClient});
    db.exec(sql, {QDate(2026, 1, 1), "Нова Загора", kClient});
    MessageCapture mc;
    const QString notice = QStringLiteral("От 01.01.2026 фактурите се издават само в евро, а данните на програмата "
                                          "са в лева.\rПреминете към евро с командата „Преминаване към евро“ от "
                                          "менюто „Служебна“.");
    // Opens a new invoice over a period and checks the notice count and listed rows. It then ticks
    // visual 0, proves the session changed, and closes with a yes queued for any question the tick
    // raises.
    auto open = [&](const QString &start, const QString &end, int notices, int rows) {
        newInvoiceCriteria();
        seekPeriod(DiaSeekAll::instance(), start, end);
        mc.clear();
        Faktura w;
        QVERIFY(w.load());
        QCOMPARE(int(mc.shown.size()), notices);
        if (notices) {
            QCOMPARE(mc.lastCaption(), QStringLiteral("ВНИМАНИЕ!"));
            QCOMPARE(mc.lastText(), notice);
        }
        QCOMPARE(w.GridEX1->rowCount(), rows);
        // The work goes on: a tick takes the trip into the running sum.
        w.Form_Activate();
        tickShown(w, 0);
        QVERIFY(w.session().changed());
        mc.answers << true;
        QVERIFY(w.close());
    };
    setDataCurrency(Currency::Leva);
    // Leva over both days: the notice and both trips. The seeded trips fall outside the period.
    open(QStringLiteral("01.12.2025"), QStringLiteral("31.01.2026"), 1, 2);
    open(QStringLiteral("01.01.2026"), QStringLiteral("01.01.2026"), 1, 1);
    // Only the earlier day: no notice, one trip.
    open(QStringLiteral("01.12.2025"), QStringLiteral("31.12.2025"), 0, 1);
    setDataCurrency(Currency::Euro);
    // Euro data over both days: no notice, both trips.
    open(QStringLiteral("01.12.2025"), QStringLiteral("31.01.2026"), 0, 2);
}


// QTEST_MAIN creates the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestFaktura)
#include "test_faktura.moc"
