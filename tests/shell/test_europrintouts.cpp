// A company's leva data moved to the euro through Служебна > Преминаване към евро,
// then invoiced, stated, paid and listed: every printout carries "€" with the
// converted figures, and nothing printed says leva.

#include "billing/diafakt.h"
#include "billing/driverpayreports.h"
#include "billing/faktura.h"
#include "billing/fakturareport.h"
#include "billing/invoicing.h"
#include "billing/klients.h"
#include "billing/klientsreport.h"
#include "common/currency.h"
#include "common/globals.h"
#include "dialogs/diaseek.h"
#include "dialogs/diaseekall.h"
#include "dialogs/diaseekalt.h"
#include "dialogs/messages.h"
#include "levaseed.h"
#include "platform/database.h"
#include "platform/grid.h"
#include "printing/report.h"
#include "reportcheck.h"
#include "scratch/temptable.h"
#include "seed.h"
#include "shell/archive.h"
#include "shell/frmmain.h"
#include "shell/targets.h"
#include "testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace kelm;

namespace {

const QString kClient = QStringLiteral("Д'Арк ООД");
const QString kEuro = QString(QChar(0x00A0)) + QStringLiteral("€");

// Every problem a reader finds with a printout, and every text of it naming leva.
QStringList faults(Report &r)
{
    return reportTextsCut(r) + levaTexts(r);
}

} // namespace

class TestEuroPrintouts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        setBeforeRestoreHandler({});
        setDataCurrency(Currency::Leva);
    }
    void printoutsAfterTheConversion();
};

void TestEuroPrintouts::printoutsAfterTheConversion()
{
    // Each step below writes into this one database: the seeded leva data, the converted figures,
    // and then the invoice, statement and pay tables.
    TestDb db;
    seedLevaData(db);
    // The pay statement needs each car's percentage.
    db.exec("INSERT INTO Config (kola, Razhod, Procent, Ton) VALUES ('СА 5678 ВК', 30, 20, 24), "
            "('СА 9012 ВК', 30, 20, 24)");
    // Kind "B" is one of the two user kinds whose menus include Служебна, where the euro command
    // sits.
    gUserVid = QStringLiteral("B");
    FrmMain w;
    QVERIFY(w.load());
    // A handler that answers true is installed before the conversion runs; cleanup puts back an
    // empty one so later tests do not inherit it.
    setBeforeRestoreHandler([] { return true; });
    {
        // The capture answers the conversion's one question with yes, and it ends with this block,
        // so its messages do not count in msgs below.
        MessageCapture cap;
        cap.answers = {true};
        w.runCommand(QStringLiteral("mnuSpEuro"));
    }
    QCOMPARE(dataCurrency(), Currency::Euro);
    // The three trips' gross as the conversion left it, in cents.
    const qint64 gross = toCents(db.scalar("SELECT sum(bruto) FROM tabl WHERE Klient=?", {kClient}).toDouble());
    QVERIFY(gross > 0);

    // From here on, any message box fails the test at the end, and every report shown is counted:
    // four are expected (invoice, client statement, pay statement and unpaid trips).
    MessageCapture msgs;
    ReportCapture shown;

    // The invoice of December's trips.
    CreateTempTable(QStringLiteral("TempPlaten"));
    // The invoice screen reads its filter from the DiaSeekAll singleton, so the fields are set
    // directly: this client and December, with car, goods and route left empty.
    gSeekMode = QStringLiteral("FaktNew");
    DiaSeekAll &all = DiaSeekAll::instance();
    all.lYes = true;
    all.Klient = kClient;
    all.Kola.clear();
    all.Tovar.clear();
    all.Marsh.clear();
    seekPeriod(all, QStringLiteral("01.12.2025"), QStringLiteral("31.12.2025"));
    {
        Faktura f;
        QVERIFY(f.load());
        f.Form_Activate();
        QCOMPARE(f.GridEX1->rowCount(), 3);
        // Key 32 is the space key; it is sent once on each of the three rows in visual order, and
        // Label4 then shows the sum of the selected rows.
        for (int v = 0; v < 3; ++v) {
            f.GridEX1->setCurrentRow(f.GridEX1->rowAtVisual(v));
            f.GridEX1->sendKey(32);
        }
        QCOMPARE(f.Label4->text(), centsText(gross) + kEuro);
        // cmdFakt_Click opens DiaFakt modally, so the answer is queued on a zero timer; it runs
        // inside the dialog's own event loop, enters invoice number 1001 and confirms.
        QTimer::singleShot(0, [] {
            auto *d = qobject_cast<DiaFakt *>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->Combo1->setEditText(QStringLiteral("1001"));
            d->OKButton->click();
        });
        f.cmdFakt_Click();
        f.cmdPrint->click();
        Report &r = rptFaktura();
        QCOMPARE(r.data().rowCount(), 3);
        // invoiceTotals splits the same gross into net and total, so both footer labels must match
        // that split to the cent, each followed by the no-break space and euro sign.
        const InvoiceTotals t = invoiceTotals(gross);
        QCOMPARE(r.controlText("ReportFooter", "Label8"), QStringLiteral("Сума без ДДС: ") + centsText(t.net) + kEuro);
        QCOMPARE(r.controlText("ReportFooter", "Label10"),
                 QStringLiteral("      Всичко: ") + centsText(t.total) + kEuro);
        const QStringList bad = faults(r);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
        QVERIFY(f.close());
    }

    // The client's statement of the same trips.
    CreateTempTable(QStringLiteral("TempKlients"));
    {
        Klients k;
        QVERIFY(k.load());
        QCOMPARE(k.Label4->text(), centsText(gross) + kEuro);
        k.cmdPrint->click();
        Report &r = rptKlientS();
        QVERIFY(r.controlText("ReportFooter", "Label1002").endsWith(kEuro));
        const QStringList bad = faults(r);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
        k.close();
    }

    // The driver's pay statement with its receipt, and his list of unpaid trips.
    CreateTempTable(QStringLiteral("TempZaplata"));
    // The pay statement is driven by the DiaSeek singleton: driver code 001 for December, then run
    // as a named target rather than through a screen.
    DiaSeek &seek = DiaSeek::instance();
    seek.lYes = true;
    seek.ShofKod = QStringLiteral("001");
    seek.ShofName = QStringLiteral("Иван Д'Арков");
    seekPeriod(seek, QStringLiteral("01.12.2025"), QStringLiteral("31.12.2025"));
    QVERIFY(runTarget(QStringLiteral("PrintDriverSalary")));
    Report &pay = rptZaplata();
    QVERIFY(pay.controlText("ReportFooter", "Label8").endsWith(kEuro));
    // Label502 is expected to carry the word for euro after a no-break space, so a figure written
    // out in words is checked as well as the numeric footer.
    QVERIFY(pay.controlText("ReportFooter", "Label502").contains(QChar(0x00A0) + QStringLiteral("евро за ")));
    QStringList bad = faults(pay);
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));

    DiaSeekAlt &alt = DiaSeekAlt::instance();
    alt.lYes = true;
    alt.ShofKod = QStringLiteral("001");
    alt.ShofName = QStringLiteral("Иван Д'Арков");
    seekPeriod(alt, QStringLiteral("01.12.2025"), QStringLiteral("31.12.2025"));
    // The unpaid-trips list uses its own seek singleton, DiaSeekAlt, so the driver and period are
    // set again here before printing.
    PrintDriverTrips(false);
    Report &trips = rptNePlaten();
    QCOMPARE(trips.data().rowCount(), 3);
    QVERIFY(trips.controlText("ReportFooter", "Label8").endsWith(kEuro));
    bad = faults(trips);
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
    QVERIFY2(msgs.shown.isEmpty(), qPrintable(msgs.lastText()));
    // Four reports in all: the invoice, the client statement, the pay statement and the trips
    // list; an extra or missing preview changes the count.
    QCOMPARE(shown.shown.size(), 4);
}

QTEST_MAIN(TestEuroPrintouts)
#include "test_europrintouts.moc"
