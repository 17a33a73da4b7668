// The receipt and issue screens through their controls: an empty kind opens in
// adding, the kind cut to 15, the repair lock, refusals that keep the typed line,
// corrections and deletes that leave the stock as the documents leave it, the two
// delete questions, both screens open at once, each saving its own kind, and an
// issue checked at the price the stock list shows.
#include "common/globals.h"
#include "dialogs/diaseek.h"
#include "dialogs/messages.h"
#include "fleet/plistrules.h"
#include "platform/dataform.h"
#include "platform/grid.h"
#include "shell/frmmain.h"
#include "testdb.h"
#include "trips/tripsave.h"
#include "typing.h"
#include "warehouse/nalichsk.h"
#include "warehouse/sklad.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelm;

class TestSklad : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void emptyKindOpensInAddingAndSavesAReceipt();
    void kindCutTo15OnLeavingAndOnSave();
    void repairLocksQuantityOnlyWhileNamed();
    void refusedIssueStaysAddingThenSavesAverage();
    void correctionsMoveStockAndCancelStays();
    void deleteAsksTwice();
    void deleteBoundToBeRefusedAsksNothing();
    void bothScreensOpenEachWithItsKind();
    void numbersAndAmountsPastTheirBounds();
    void issueOfDearLotsPastTheBound();
    void deletesAndCorrectionsKeepStockWithItsDocuments();
    void issueTakenAtTheShownPrice();
};

namespace {

void seedReceipts(TestDb &db)
{
    // Two lots of "Филтър" (10 @ 2.00 older, 10 @ 3.00 newer) and their stock.
    db.exec("INSERT INTO Sklad (Data, DocVid, DocNom, Name, Kol, Edin, Suma, VidKol, Lipsa, Ostat) VALUES "
            "('2024-03-01', 'Фактура', '1', 'Филтър', 10, 2, 20, 'P', 0, 10), "
            "('2024-03-10', 'Фактура', '2', 'Филтър', 10, 3, 30, 'P', 0, 10)");
    db.exec("INSERT INTO Nalich (Name, Edin, Broi) VALUES ('Филтър', 3, 20)");
}

template <class W>
struct Screen {
    W w;
    MessageCapture *cap;
    explicit Screen(MessageCapture &c) : cap(&c)
    {
        if (!w.load())
            qFatal("load failed");
        w.show();
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("window not active");
    }
    QAbstractButton *btn(const char *name) { return w.form()->button(QString::fromLatin1(name)); }
    QLineEdit *box(int i) { return w.txtFields(i); }
    QString status() { return w.form()->statusLabel()->text(); }
    // Types a whole line into the boxes of a line being added or corrected.
    void type(const QString &kind, const QString &name, const QString &date, const QString &kol,
              const QString &edin)
    {
        if (w.Combo1->isEnabled()) {
            w.Combo1->clearEditText();
            typeText(w.Combo1->lineEdit(), kind);
            w.Combo2->clearEditText();
            typeText(w.Combo2->lineEdit(), name);
        }
        for (auto [i, text] : {std::pair<int, QString>{0, date}, {4, kol}, {5, edin}}) {
            if (!box(i)->isEnabled())
                continue;
            box(i)->clear();
            typeText(box(i), text);
        }
    }
    // "Добави", a whole line, "Запиши".
    void add(const QString &kind, const QString &name, const QString &date, const QString &kol,
             const QString &edin)
    {
        btn("cmdAdd")->click();
        type(kind, name, date, kol, edin);
        btn("cmdUpdate")->click();
    }
    // "Поправи" on the line shown, the quantity and the price typed anew, "Запиши".
    void correct(const QString &kol, const QString &edin)
    {
        btn("cmdEdit")->click();
        type(QString(), QString(), box(0)->text(), kol, edin);
        btn("cmdUpdate")->click();
    }
    // "Изтрий" on the line shown, both questions answered yes.
    void remove()
    {
        cap->answers = {true, true};
        btn("cmdDelete")->click();
    }
    void shot(const QString &name)
    {
        // Pictures for a look by eye, only when asked for.
        const QString dir = qEnvironmentVariable("KELM_SHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QCoreApplication::processEvents();
            w.grab().save(dir + "/" + name + ".png");
        }
    }
};

QString dump(TestDb &db)
{
    QString out;
    for (const char *t : {"Sklad", "Nalich"})
        db.conn().forEachRow(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(QLatin1String(t)), {}, {},
                             [&](const QVector<QVariant> &row) {
                                 for (const QVariant &v : row)
                                     out += v.toString() + QLatin1Char('|');
                                 out += QLatin1Char('\n');
                             });
    return out;
}

// What in the stock disagrees with the documents, per article: Broi against its
// receipts less its issues, the open lots' Ostat against Broi, a lot closed
// without being emptied or emptied and left open, Edin against the price of the
// latest receipt. Empty when every article holds.
QString stockDrift(TestDb &db)
{
    QString out;
    db.conn().forEachRow(
        "SELECT n.Name, n.Broi, "
        "(SELECT TOTAL(CASE VidKol WHEN 'P' THEN Kol ELSE -Kol END) FROM Sklad s WHERE s.Name=n.Name), "
        "(SELECT TOTAL(Ostat) FROM Sklad s WHERE s.Name=n.Name AND VidKol='P' AND Lipsa=0), "
        "(SELECT count(*) FROM Sklad s WHERE s.Name=n.Name AND VidKol='P' AND (Lipsa=1) <> (Ostat=0)), "
        "n.Edin, (SELECT Edin FROM Sklad s WHERE s.Name=n.Name AND VidKol='P' ORDER BY ID DESC LIMIT 1) "
        "FROM Nalich n ORDER BY n.ID",
        {}, {}, [&](const QVector<QVariant> &r) {
            if (r.at(1).toDouble() != r.at(2).toDouble() || r.at(3).toDouble() != r.at(1).toDouble()
                || r.at(4).toInt() != 0 || r.at(5).toDouble() != r.at(6).toDouble())
                out += QStringLiteral("%1: Broi %2, documents %3, lots %4, lots open/closed wrongly %5, Edin %6, "
                                      "latest receipt %7\n")
                           .arg(r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(),
                                r.at(4).toString(), r.at(5).toString(), r.at(6).toString());
        });
    return out;
}

// The stock list's rows as shown: name, count, price, value; then the total.
QStringList stockList()
{
    DiaSeek::instance().sNalich.clear();
    NalichSK w;
    if (!w.load())
        return {};
    QStringList out;
    for (int row = 0; row < w.GridEX1->rowCount(); ++row)
        out << QStringLiteral("%1 %2 %3 %4").arg(w.GridEX1->text(row, 2), w.GridEX1->text(row, 3),
                                                  w.GridEX1->text(row, 4), w.GridEX1->text(row, 5));
    return out << w.Label1->text();
}

} // namespace

void TestSklad::initTestCase()
{
    // The main window keeps its placement in the settings: never the user's own.
    static QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
}

void TestSklad::emptyKindOpensInAddingAndSavesAReceipt()
{
    TestDb db;
    MessageCapture cap;
    Screen<Sklad> s(cap);
    QVERIFY(s.w.windowTitle().startsWith(QStringLiteral("Тревалон ")));
    QVERIFY(s.w.windowTitle().endsWith(QStringLiteral(" - Склад - Приход")));
    QCOMPARE(s.w.Frame3->title(), QStringLiteral("Приход"));
    // Both pick lists are empty: the list message, then straight into a new line.
    QCOMPARE(cap.shown.size(), 2);
    QCOMPARE(cap.shown.at(0).text, joinLines({QStringLiteral("Списъка е празен"), QStringLiteral("Ще се създаде нов!")}));
    QVERIFY(s.w.form()->isAdding());
    QCOMPARE(s.status(), QStringLiteral("Нов запис"));
    QVERIFY(s.w.Combo1->isVisible());
    QVERIFY(s.btn("cmdUpdate")->isVisible());
    QVERIFY(!s.btn("cmdAdd")->isVisible());
    s.shot("sklad_adding");
    cap.clear();

    // A line without an article is refused and stays as typed.
    s.type(QStringLiteral("Фактура"), QStringLiteral("   "), QStringLiteral("1.3.2024"), QStringLiteral("10"),
           QStringLiteral("2,5"));
    s.btn("cmdUpdate")->click();
    QCOMPARE(cap.lastCaption(), QStringLiteral("ГРЕШКА!"));
    QCOMPARE(cap.lastText(), QStringLiteral("Въведете име на артикула."));
    QVERIFY(s.w.form()->isAdding());
    QCOMPARE(s.box(4)->text(), QStringLiteral("10"));
    QCOMPARE(db.count("Sklad"), 0);

    s.w.Combo2->clearEditText();
    typeText(s.w.Combo2->lineEdit(), QStringLiteral(" Д'Арк 100%_чист "));
    cap.clear();
    s.btn("cmdUpdate")->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QVERIFY(s.w.form()->isBrowsing());
    QCOMPARE(s.status(), QStringLiteral("Запис №: 1"));
    QCOMPARE(s.box(3)->text(), QStringLiteral("Д'Арк 100%_чист"));
    QCOMPARE(s.w.Label1->text(), QStringLiteral("25,00лв."));
    QVERIFY(!s.w.chkFields->isChecked());
    QCOMPARE(db.row("SELECT Name, Kol, Ostat, Lipsa, VidKol FROM Sklad"), QStringLiteral("Д'Арк 100%_чист|10|10|0|P"));
    QCOMPARE(db.scalar("SELECT Broi FROM Nalich WHERE Name=?", {QStringLiteral("Д'Арк 100%_чист")}).toDouble(), 10.0);
    QVERIFY(!db.scalar("SELECT DateMod FROM Sklad").isNull());
    s.shot("sklad_browsing");
}

void TestSklad::kindCutTo15OnLeavingAndOnSave()
{
    TestDb db;
    seedReceipts(db);
    MessageCapture cap;
    Screen<Sklad_R> s(cap);
    s.btn("cmdAdd")->click();
    cap.clear();
    const QString longKind = QStringLiteral("Протокол за брак"); // 16
    s.w.Combo1->clearEditText();
    typeText(s.w.Combo1->lineEdit(), QStringLiteral("  ") + longKind + QStringLiteral("1234"));
    s.box(2)->setFocus();
    QCOMPARE(s.w.Combo1->currentText(), longKind.left(15));
    // Fifteen or fewer stay as typed.
    s.w.Combo1->setFocus();
    s.w.Combo1->clearEditText();
    typeText(s.w.Combo1->lineEdit(), QStringLiteral(" Бон "));
    s.box(2)->setFocus();
    QCOMPARE(s.w.Combo1->currentText(), QStringLiteral(" Бон "));
    // Set without leaving the box: the save cuts it all the same (repair path).
    s.w.Combo1->setEditText(QString(20, QLatin1Char('K')));
    s.w.Combo2->setEditText(QStringLiteral("Ремонт"));
    s.box(0)->setText(QStringLiteral("2.4.2024"));
    s.box(5)->setText(QStringLiteral("120"));
    s.btn("cmdUpdate")->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(db.scalar("SELECT DocVid FROM Sklad WHERE Name='Ремонт'").toString(), QString(15, QLatin1Char('K')));
    // Every save trims the kind before it cuts it: no kind is stored longer than 15
    // or with blanks that hide it from a search by its beginning.
    for (const QString &kind : {QStringLiteral("   123456789012345   "), QStringLiteral(" Бон ")}) {
        s.btn("cmdAdd")->click();
        s.w.Combo1->setEditText(kind);
        s.w.Combo2->setEditText(QStringLiteral("Ремонт"));
        s.box(0)->setText(QStringLiteral("3.4.2024"));
        s.box(5)->setText(QStringLiteral("10"));
        s.btn("cmdUpdate")->click();
        QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    }
    QCOMPARE(db.scalar("SELECT group_concat(DocVid, '|') FROM Sklad WHERE Data='2024-04-03'").toString(),
             QStringLiteral("123456789012345|Бон"));
}

void TestSklad::repairLocksQuantityOnlyWhileNamed()
{
    TestDb db;
    seedReceipts(db);
    MessageCapture cap;
    Screen<Sklad_R> s(cap);
    QVERIFY(s.w.form()->isAdding()); // no issue line yet
    cap.clear();
    QLineEdit *kol = s.box(4);
    s.type(QStringLiteral("Сервиз"), QStringLiteral("Ремонт"), QStringLiteral("5.4.2024"), QStringLiteral("7"),
           QStringLiteral("300"));
    QCOMPARE(kol->text(), QStringLiteral("1"));
    QVERIFY(!kol->isEnabled());
    QCOMPARE(kol->palette().color(QPalette::Base), QColor(192, 192, 192));
    s.shot("sklad_r_adding");
    // Another article opens it again.
    s.w.Combo2->clearEditText();
    typeText(s.w.Combo2->lineEdit(), QStringLiteral("Ремонт на гума"));
    QVERIFY(kol->isEnabled());
    QCOMPARE(kol->palette().color(QPalette::Base), QColor(255, 255, 255));
    s.w.Combo2->setEditText(QStringLiteral(" Ремонт "));
    QVERIFY(!kol->isEnabled());
    QCOMPARE(kol->text(), QStringLiteral("1"));
    s.btn("cmdUpdate")->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(db.row("SELECT Name, Kol, Edin, Ostat, Lipsa FROM Sklad WHERE VidKol='R'"), QStringLiteral("Ремонт|1|300|0|1"));
    QCOMPARE(db.scalar("SELECT Broi FROM Nalich").toDouble(), 20.0);
    QVERIFY(s.w.chkFields->isChecked());
    QVERIFY(kol->isEnabled());
    // "Изписан" takes no input.
    s.btn("cmdEdit")->click();
    QTest::mouseClick(s.w.chkFields, Qt::LeftButton);
    QTest::keyClick(s.w.chkFields, Qt::Key_Space);
    QVERIFY(s.w.chkFields->isChecked());
    QCOMPARE(s.w.chkFields->focusPolicy(), Qt::NoFocus);
    s.btn("cmdCancel")->click();
}

void TestSklad::refusedIssueStaysAddingThenSavesAverage()
{
    TestDb db;
    seedReceipts(db);
    db.exec("INSERT INTO Sklad (Data, DocVid, Name, Kol, Edin, Suma, VidKol, Lipsa) "
            "VALUES ('2024-01-01', 'Бон', 'Масло', 1, 5, 5, 'R', 1)");
    MessageCapture cap;
    Screen<Sklad_R> s(cap);
    QCOMPARE(s.w.windowTitle().endsWith(QStringLiteral(" - Склад - Разход")), true);
    QCOMPARE(s.w.Frame3->title(), QStringLiteral("Разход"));
    s.btn("cmdAdd")->click();
    const QString before = dump(db);
    struct {
        const char *kol, *edin, *text;
    } refused[] = {{"21", "3", "В склада нямате такова количество!"},
                   {"5", "2", "В склада нямате артикул с такава цена!"}};
    for (const auto &r : refused) {
        cap.clear();
        s.type(QStringLiteral("Бон"), QStringLiteral("Филтър"), QStringLiteral("1.4.2024"), QString::fromUtf8(r.kol),
               QString::fromUtf8(r.edin));
        s.btn("cmdUpdate")->click();
        QCOMPARE(cap.lastCaption(), QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(cap.lastText(), QString::fromUtf8(r.text));
        QVERIFY(s.w.form()->isAdding());
        QCOMPARE(s.box(4)->text(), QString::fromUtf8(r.kol));
        QCOMPARE(s.w.Combo2->currentText(), QStringLiteral("Филтър"));
        QCOMPARE(dump(db), before);
    }
    // A failure after the stock step (the line's own write) undoes the step too.
    db.refuseWrites("no_issue", "Sklad", "INSERT", "NEW.\"VidKol\"='R'");
    cap.clear();
    s.type(QStringLiteral("Бон"), QStringLiteral("Филтър"), QStringLiteral("1.4.2024"), QStringLiteral("15"),
           QStringLiteral("3,00"));
    s.btn("cmdUpdate")->click();
    QCOMPARE(cap.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
    QVERIFY(s.w.form()->isAdding());
    QCOMPARE(s.box(5)->text(), QStringLiteral("3,00"));
    db.allowWrites("no_issue", "Sklad");
    QCOMPARE(dump(db), before);
    // Saved again, the stock moves once.
    cap.clear();
    s.btn("cmdUpdate")->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QVERIFY(s.w.form()->isBrowsing());
    // The price box shows the average, the amount what the lots cost.
    QCOMPARE(s.box(5)->text(), QStringLiteral("2,333333"));
    QCOMPARE(s.w.Label1->text(), QStringLiteral("35,00лв."));
    QCOMPARE(s.status(), QStringLiteral("Запис №: 2"));
    QCOMPARE(db.scalar("SELECT Broi FROM Nalich").toDouble(), 5.0);
    s.shot("sklad_r_browsing");
}

void TestSklad::correctionsMoveStockAndCancelStays()
{
    TestDb db;
    seedReceipts(db);
    MessageCapture cap;
    {
        Screen<Sklad> s(cap);
        // The screen opens on the first line with every line of its kind.
        QCOMPARE(s.w.lines().recordCount(), 2);
        QCOMPARE(s.box(2)->text(), QStringLiteral("1"));
        s.btn("cmdNext")->click();
        QCOMPARE(s.status(), QStringLiteral("Запис №: 2"));
        s.btn("cmdFirst")->click();
        s.btn("cmdLast")->click();
        s.btn("cmdEdit")->click();
        QCOMPARE(s.status(), QStringLiteral("Корекция"));
        QVERIFY(!s.w.Combo1->isEnabled());
        QCOMPARE(s.w.Combo2->currentText(), QStringLiteral("Филтър"));
        QVERIFY(s.box(5)->isEnabled()); // a receipt's price may be corrected
        s.shot("sklad_correcting");
        s.type(QString(), QString(), QStringLiteral("10.3.2024"), QStringLiteral("12"), QStringLiteral("3"));
        s.btn("cmdUpdate")->click();
        QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
        QCOMPARE(db.row("SELECT Kol, Suma, Ostat FROM Sklad WHERE DocNom='2'"), QStringLiteral("12|36|12"));
        QCOMPARE(db.scalar("SELECT Broi FROM Nalich").toDouble(), 22.0);
        // Cancelling a correction stays on the corrected line.
        s.btn("cmdFirst")->click();
        s.btn("cmdAdd")->click();
        s.btn("cmdCancel")->click();
        QCOMPARE(s.status(), QStringLiteral("Запис №: 1"));
        s.btn("cmdLast")->click();
        s.btn("cmdEdit")->click();
        s.btn("cmdCancel")->click();
        QCOMPARE(s.status(), QStringLiteral("Запис №: 2"));
        QVERIFY(s.w.Combo1->isEnabled());
        // Cancelling an add returns to the line shown before it.
        s.btn("cmdAdd")->click();
        s.btn("cmdCancel")->click();
        QCOMPARE(s.status(), QStringLiteral("Запис №: 2"));
    }
    // An issue's price is not typed: corrected to 3, it is what the 3 take.
    QVERIFY(saveNewLine(db.conn(), kIssueKind,
                        {QDate(2024, 4, 1), QStringLiteral("Бон"), QString(), QStringLiteral("Филтър"), 15, 3},
                        QDate::currentDate(), QTime::currentTime())
                .ok);
    Screen<Sklad_R> r(cap);
    r.btn("cmdEdit")->click();
    QVERIFY(!r.box(5)->isEnabled());
    QCOMPARE(r.box(5)->palette().color(QPalette::Base), QColor(192, 192, 192));
    r.shot("sklad_r_correcting");
    r.type(QString(), QString(), QStringLiteral("2.4.2024"), QStringLiteral("3"), QString());
    r.btn("cmdUpdate")->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(db.scalar("SELECT Edin FROM Sklad WHERE VidKol='R'").toDouble(), 2.0);
    QCOMPARE(db.scalar("SELECT Suma FROM Sklad WHERE VidKol='R'").toDouble(), 6.0);
    QCOMPARE(r.box(5)->text(), QStringLiteral("2"));
    QCOMPARE(db.scalar("SELECT Data FROM Sklad WHERE VidKol='R'").toString(), QStringLiteral("2024-04-02"));
    QCOMPARE(db.scalar("SELECT Broi FROM Nalich").toDouble(), 19.0);
    QCOMPARE(db.rows("SELECT Ostat, Lipsa FROM Sklad WHERE VidKol='P' ORDER BY ID"), (QStringList{"7|0", "12|0"}));
    QVERIFY(r.box(5)->isEnabled());
}

void TestSklad::deleteAsksTwice()
{
    TestDb db;
    seedReceipts(db);
    db.exec("UPDATE Sklad SET Ostat=3");
    MessageCapture cap;
    {
        // A move key moves through the lines.
        Screen<Sklad> k(cap);
        QTest::keyClick(k.box(2), Qt::Key_End);
        QCOMPARE(k.status(), QStringLiteral("Запис №: 2"));
        QCOMPARE(k.box(2)->text(), QStringLiteral("2"));
    }
    Screen<Sklad> s(cap);
    const QString before = dump(db);
    cap.clear();
    cap.answers = {false};
    s.btn("cmdDelete")->click();
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.shown.at(0).caption, QStringLiteral("Изтриване на запис"));
    QCOMPARE(cap.shown.at(0).text, QStringLiteral("Наистна ли искате да изтриете записа?"));
    cap.clear();
    cap.answers = {true, false};
    s.btn("cmdDelete")->click();
    QCOMPARE(cap.shown.size(), 2);
    QCOMPARE(cap.shown.at(1).text, QStringLiteral("Ще загубите данните окончателно"));
    QCOMPARE(dump(db), before);
    cap.clear();
    cap.answers = {true, true};
    s.btn("cmdDelete")->click();
    QCOMPARE(db.count("Sklad"), 1);
    QCOMPARE(db.scalar("SELECT DocNom FROM Sklad").toString(), QStringLiteral("2"));
    QCOMPARE(s.box(2)->text(), QStringLiteral("2"));
    // The stock is what the receipt left holds.
    QCOMPARE(db.scalar("SELECT Broi FROM Nalich").toDouble(), 10.0);
    QCOMPARE(db.scalar("SELECT Ostat FROM Sklad").toDouble(), 10.0);
}

// An issue whose delete would change a later issue's amount: the refusal comes
// at once, without the two questions, and nothing changes.
void TestSklad::deleteBoundToBeRefusedAsksNothing()
{
    TestDb db;
    seedReceipts(db);
    MessageCapture cap;
    Screen<Sklad_R> r(cap);
    cap.clear(); // the empty kind list's message
    // 5 from the lot at 2,00 (typed into the line the empty screen opens with);
    // then 10: the other 5 at 2,00 and 5 at 3,00.
    QVERIFY(r.w.form()->isAdding());
    r.type(QStringLiteral("Бон"), QStringLiteral("Филтър"), QStringLiteral("15.03.2024"), QStringLiteral("5"),
           QStringLiteral("3"));
    r.btn("cmdUpdate")->click();
    r.add(QStringLiteral("Бон"), QStringLiteral("Филтър"), QStringLiteral("16.03.2024"), QStringLiteral("10"),
          QStringLiteral("3"));
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    r.btn("cmdFirst")->click();
    QCOMPARE(r.box(0)->text(), QStringLiteral("15.03.2024"));
    const QString before = dump(db);
    cap.answers = {true, true};
    r.btn("cmdDelete")->click();
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastCaption(), QStringLiteral("ВНИМАНИЕ!"));
    QCOMPARE(cap.lastText(), QStringLiteral("Без този разход сумата на разхода от 16.03.2024 (10 бр.) би се "
                                            "променила!\rАко стоката е върната в склада, въведете приход за нея."));
    QCOMPARE(dump(db), before);
    QVERIFY(r.w.form()->isBrowsing());
}

void TestSklad::bothScreensOpenEachWithItsKind()
{
    TestDb db;
    seedReceipts(db);
    TripRow trip;
    trip.data = QDate(2024, 2, 3);
    trip.kola = QStringLiteral("СА1234ВС");
    trip.expense = 42.5;
    writeExpenseLine(db.conn(), trip);
    MessageCapture cap;
    FrmMain main;
    main.show();
    // Склад > Приход and Склад > Разход.
    main.runCommand(QStringLiteral("mnuSklPrih"));
    QCOMPARE(gSkladMode, QStringLiteral("P"));
    main.runCommand(QStringLiteral("mnuSklRaz"));
    QCOMPARE(gSkladMode, QStringLiteral("R"));
    Sklad *p = openSklad();
    Sklad_R *r = openSklad_R();
    QVERIFY(p && r);
    QVERIFY(p->isVisible() && r->isVisible());
    QVERIFY(!p->isModal() && !r->isModal());
    // A second command brings the open screen forward.
    main.runCommand(QStringLiteral("mnuSklPrih"));
    QCOMPARE(openSklad(), p);
    QCOMPARE(p->kind(), QStringLiteral("P"));
    QCOMPARE(r->kind(), QStringLiteral("R"));
    // The trip editor's expense line is an issue line of the car.
    QCOMPARE(r->lines().recordCount(), 1);
    QCOMPARE(r->txtFields(3)->text(), QStringLiteral("Разходи за курс"));
    QCOMPARE(r->txtFields(1)->text(), QStringLiteral("СА1234ВС"));
    QVERIFY(r->chkFields->isChecked());
    QVERIFY(r->Combo1->findText(QStringLiteral("СА1234ВС")) >= 0);
    QVERIFY(p->Combo1->findText(QStringLiteral("СА1234ВС")) < 0);
    QVERIFY(p->Combo2->findText(QStringLiteral("Разходи за курс")) >= 0);

    // Each saves its own kind, whatever gSkladMode says now.
    p->form()->button(QStringLiteral("cmdAdd"))->click();
    r->form()->button(QStringLiteral("cmdAdd"))->click();
    p->Combo1->setEditText(QStringLiteral("Фактура"));
    p->Combo2->setEditText(QStringLiteral("Филтър"));
    p->txtFields(0)->setText(QStringLiteral("6.4.2024"));
    p->txtFields(4)->setText(QStringLiteral("5"));
    p->txtFields(5)->setText(QStringLiteral("4"));
    r->Combo1->setEditText(QStringLiteral("Бон"));
    r->Combo2->setEditText(QStringLiteral("Филтър"));
    r->txtFields(0)->setText(QStringLiteral("6.4.2024"));
    r->txtFields(4)->setText(QStringLiteral("2"));
    r->txtFields(5)->setText(QStringLiteral("3"));
    QVERIFY(r->form()->cmdUpdate()); // issued at the latest price 3 before the receipt at 4
    QVERIFY(p->form()->cmdUpdate());
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(db.scalar("SELECT VidKol FROM Sklad WHERE DocVid='Бон'").toString(), QStringLiteral("R"));
    QCOMPARE(db.scalar("SELECT VidKol FROM Sklad WHERE Kol=5").toString(), QStringLiteral("P"));
    QCOMPARE(db.row("SELECT Broi, Edin FROM Nalich"), QStringLiteral("23|4"));
    QCOMPARE(r->lines().recordCount(), 2);
    QCOMPARE(p->lines().recordCount(), 3);
    // Esc closes a browsing screen; the slot empties.
    QTest::keyClick(p, Qt::Key_Escape);
    QTRY_VERIFY(!openSklad());
    r->close();
    QTRY_VERIFY(!openSklad_R());
}

void TestSklad::numbersAndAmountsPastTheirBounds()
{
    TestDb db;
    seedReceipts(db);
    MessageCapture cap;
    Screen<Sklad> s(cap);
    s.btn("cmdAdd")->click();
    const QString before = dump(db);
    // A number past its own bound is refused with the bound named; so is a line
    // whose amount Kol x price would pass the money bound although each factor is
    // within its own.
    struct {
        const char *kol, *edin, *text;
    } refused[] = {
        {"1000001", "2", "Въведете количество с число, по-голямо от 0.\rЧислото не може да бъде по-голямо от 1000000."},
        {"5", "10000001", "Въведете единична цена с число, не по-малко от 0.\rЧислото не може да бъде по-голямо от 10000000."},
        {"1000000", "10000000", "Сумата на реда (количество x цена) не може да бъде по-голяма от 10000000."},
        {"2", "5000000,01", "Сумата на реда (количество x цена) не може да бъде по-голяма от 10000000."}};
    for (const auto &r : refused) {
        cap.clear();
        s.type(QStringLiteral("Фактура"), QStringLiteral("Филтър"), QStringLiteral("1.4.2024"),
               QString::fromUtf8(r.kol), QString::fromUtf8(r.edin));
        s.btn("cmdUpdate")->click();
        QCOMPARE(cap.lastCaption(), QStringLiteral("ГРЕШКА!"));
        QCOMPARE(cap.lastText(), QString::fromUtf8(r.text));
        QVERIFY(s.w.form()->isAdding());
        QCOMPARE(dump(db), before);
    }
    // The bound itself is an amount like any other.
    cap.clear();
    s.type(QStringLiteral("Фактура"), QStringLiteral("Филтър"), QStringLiteral("1.4.2024"), QStringLiteral("2"),
           QStringLiteral("5000000"));
    s.btn("cmdUpdate")->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(db.scalar("SELECT Suma FROM Sklad WHERE Data='2024-04-01'").toDouble(), 10000000.0);
    // A correction is held to the same bound.
    s.btn("cmdEdit")->click();
    s.box(4)->setText(QStringLiteral("3"));
    cap.clear();
    s.btn("cmdUpdate")->click();
    QCOMPARE(cap.lastText(), QStringLiteral("Сумата на реда (количество x цена) не може да бъде по-голяма от 10000000."));
    QVERIFY(s.w.form()->isEditing());
    s.btn("cmdCancel")->click();
    QCOMPARE(db.scalar("SELECT Kol FROM Sklad WHERE Data='2024-04-01'").toDouble(), 2.0);
}

// An issue typed at the latest, small price whose older, dearer lots lift the
// line past the money bound: refused with what the lots come to, nothing written.
void TestSklad::issueOfDearLotsPastTheBound()
{
    TestDb db;
    db.exec("INSERT INTO Sklad (Data, DocVid, DocNom, Name, Kol, Edin, Suma, VidKol, Lipsa, Ostat) VALUES "
            "('2024-01-01', 'Фактура', '1', 'Мотор', 5, 1500000, 7500000, 'P', 0, 5), "
            "('2024-01-02', 'Фактура', '2', 'Мотор', 5, 1500000, 7500000, 'P', 0, 5), "
            "('2024-02-01', 'Фактура', '3', 'Мотор', 10, 1, 10, 'P', 0, 10)");
    db.exec("INSERT INTO Nalich (Name, Edin, Broi) VALUES ('Мотор', 1, 20)");
    MessageCapture cap;
    Screen<Sklad_R> s(cap);
    s.btn("cmdAdd")->click();
    cap.clear();
    const QString before = dump(db);
    s.type(QStringLiteral("Бон"), QStringLiteral("Мотор"), QStringLiteral("1.4.2024"), QStringLiteral("12"),
           QStringLiteral("1"));
    s.btn("cmdUpdate")->click();
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastCaption(), QStringLiteral("ВНИМАНИЕ!"));
    QCOMPARE(cap.lastText(), QStringLiteral("Сумата на реда по цените на изписваните партиди (най-старите първо) е "
                                            "15000002,00лв.\rЧислото не може да бъде по-голямо от 10000000."));
    QVERIFY(s.w.form()->isAdding());
    QCOMPARE(s.box(4)->text(), QStringLiteral("12"));
    QCOMPARE(s.box(5)->text(), QStringLiteral("1"));
    QCOMPARE(dump(db), before);
    s.shot("sklad_r_dear_lots");
}

// A delete or a correction leaves every article's stock as its documents leave it,
// or is refused with a message and nothing changed. The trip editor's lines move
// no stock whatever is done to them.
void TestSklad::deletesAndCorrectionsKeepStockWithItsDocuments()
{
    TestDb db;
    TripRow trip;
    trip.data = QDate(2024, 1, 2);
    trip.kola = QStringLiteral("СА1234ВС");
    trip.expense = 40;
    writeExpenseLine(db.conn(), trip);
    bookWaybillFuel(db.conn(), {QStringLiteral("0000000007"), trip.kola}, QDate(2024, 1, 1),
                    {QStringLiteral("Масло"), 3, 2});
    bookWaybillFuel(db.conn(), {QStringLiteral("0000000008"), trip.kola}, QDate(2024, 2, 1),
                    {QStringLiteral("Масло"), 5, 2});
    MessageCapture cap;
    Screen<Sklad> p(cap);
    Screen<Sklad_R> r(cap);
    const QString kind = QStringLiteral("Фактура"), bon = QStringLiteral("Бон");
    int day = 1;
    const auto date = [&day] { return QStringLiteral("%1.3.2024").arg(day++); };
    // No message but the delete questions, and every article holds.
    const auto holds = [&](const char *step) {
        for (const auto &m : cap.shown)
            QVERIFY2(m.caption == QStringLiteral("Изтриване на запис"), qPrintable(QString::fromUtf8(step) + ": " + m.text));
        QVERIFY2(stockDrift(db).isEmpty(), qPrintable(QString::fromUtf8(step) + ": " + stockDrift(db)));
        cap.clear();
    };
    // The refusal shown last, nothing changed, the screens back to browsing.
    QString before;
    const auto refused = [&](const char *step, const QString &text) {
        QCOMPARE(cap.lastCaption(), QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(cap.lastText(), text);
        QVERIFY2(dump(db) == before, step);
        QVERIFY2(stockDrift(db).isEmpty(), step);
        if (!p.w.form()->isBrowsing())
            p.btn("cmdCancel")->click();
        if (!r.w.form()->isBrowsing())
            r.btn("cmdCancel")->click();
        cap.clear();
    };
    const QString notEnough = QStringLiteral("В склада нямате такова количество!");
    cap.clear();

    // A waybill's oil and the trip's expense line, deleted, move no stock; the
    // other waybill's oil stays beside the stock of Масло below, touching none.
    QCOMPARE(p.box(1)->text(), QStringLiteral("Пътен лист"));
    p.remove();
    QCOMPARE(r.box(1)->text(), trip.kola);
    r.remove();
    QCOMPARE(r.box(3)->text(), QStringLiteral("Разходи за курс"));
    r.remove();
    holds("waybill and trip lines deleted");
    QCOMPARE(db.count("Sklad"), 2);
    QCOMPARE(db.count("Nalich"), 0);

    // Receipt Масло 10 at 2,00, issue 2, the issue deleted: the 2 are back in stock.
    p.add(kind, QStringLiteral("Масло"), date(), QStringLiteral("10"), QStringLiteral("2,00"));
    holds("receipt of 10");
    r.add(bon, QStringLiteral("Масло"), date(), QStringLiteral("2"), QStringLiteral("2,00"));
    holds("issue of 2");
    r.remove();
    holds("issue deleted");
    QCOMPARE(db.scalar("SELECT Broi FROM Nalich WHERE Name='Масло'").toDouble(), 10.0);
    // A receipt an issue has drawn from is neither deleted nor shrunk below what
    // was drawn; raised, it holds more.
    r.add(bon, QStringLiteral("Масло"), date(), QStringLiteral("4"), QStringLiteral("2"));
    holds("issue of 4");
    before = dump(db);
    p.remove();
    refused("receipt drawn from deleted",
            QStringLiteral("Без този приход разходът от 03.03.2024 (4 бр.) би изписал повече, отколкото има в "
                           "склада!\rАко стоката не е постъпила, въведете разход за нея."));
    p.correct(QStringLiteral("3"), QStringLiteral("2"));
    refused("receipt shrunk below the issue",
            QStringLiteral("След тази корекция разходът от 03.03.2024 (4 бр.) би изписал повече, отколкото има в "
                           "склада!\rОставете прихода както е и въведете разход или нов приход за разликата."));
    p.correct(QStringLiteral("10"), QStringLiteral("2,50"));
    refused("price of a receipt drawn from",
            QStringLiteral("След тази корекция сумата на разхода от 03.03.2024 (4 бр.) би се променила!\r"
                           "Оставете прихода както е и въведете разход или нов приход за разликата."));
    p.correct(QStringLiteral("12"), QStringLiteral("2"));
    holds("receipt raised to 12");
    QCOMPARE(db.scalar("SELECT Broi FROM Nalich WHERE Name='Масло'").toDouble(), 8.0);
    // An issue corrected to a smaller quantity gives the rest back.
    r.correct(QStringLiteral("1"), QString());
    holds("issue lowered to 1");
    QCOMPARE(db.scalar("SELECT Broi FROM Nalich WHERE Name='Масло'").toDouble(), 11.0);
    before = dump(db);
    r.correct(QStringLiteral("13"), QString());
    refused("issue raised past the stock", notEnough);

    // The same receipt twice, one deleted: the stock is one receipt's.
    p.add(kind, QStringLiteral("Филтър"), date(), QStringLiteral("10"), QStringLiteral("2,00"));
    p.add(kind, QStringLiteral("Филтър"), date(), QStringLiteral("10"), QStringLiteral("2,00"));
    holds("receipt entered twice");
    p.remove();
    holds("one copy deleted");
    QCOMPARE(stockList().filter(QStringLiteral("Филтър")), QStringList{QStringLiteral("Филтър 10 2,00 20,00")});
    before = dump(db);
    r.add(bon, QStringLiteral("Филтър"), date(), QStringLiteral("15"), QStringLiteral("2"));
    refused("issue of 15 from 10", notEnough);

    // A receipt's quantity 100 corrected to 10.
    p.add(kind, QStringLiteral("Гума"), date(), QStringLiteral("100"), QStringLiteral("5"));
    p.correct(QStringLiteral("10"), QStringLiteral("5"));
    holds("receipt corrected to 10");
    QCOMPARE(db.scalar("SELECT Broi FROM Nalich WHERE Name='Гума'").toDouble(), 10.0);
    before = dump(db);
    r.add(bon, QStringLiteral("Гума"), date(), QStringLiteral("50"), QStringLiteral("5"));
    refused("issue of 50 from 10", notEnough);

    // A receipt's price 30 corrected to 3: the stock is priced and issued at 3.
    p.add(kind, QStringLiteral("Антифриз"), date(), QStringLiteral("10"), QStringLiteral("30"));
    p.correct(QStringLiteral("10"), QStringLiteral("3"));
    holds("price corrected to 3");
    QCOMPARE(stockList().filter(QStringLiteral("Антифриз")), QStringList{QStringLiteral("Антифриз 10 3,00 30,00")});
    before = dump(db);
    r.add(bon, QStringLiteral("Антифриз"), date(), QStringLiteral("2"), QStringLiteral("30"));
    refused("issue at the old price", QStringLiteral("В склада нямате артикул с такава цена!"));
    r.add(bon, QStringLiteral("Антифриз"), date(), QStringLiteral("2"), QStringLiteral("3"));
    holds("issue at the new price");
    QCOMPARE(db.scalar("SELECT Suma FROM Sklad WHERE Name='Антифриз' AND VidKol='R'").toDouble(), 6.0);
    QCOMPARE(stockList().last(), QStringLiteral("Всичко: 116,00лв."));
}

// An issue typed at the unit price the stock list shows is taken; one typed at a
// price shown nowhere is refused, whichever way the third decimal falls.
void TestSklad::issueTakenAtTheShownPrice()
{
    TestDb db;
    MessageCapture cap;
    Screen<Sklad> p(cap);
    Screen<Sklad_R> r(cap);
    p.btn("cmdCancel")->click(); // both open adding: nothing is entered yet
    r.btn("cmdCancel")->click();
    struct {
        const char *stored, *shown, *other;
    } prices[] = {{"1,005", "1,01", "1,00"}, {"2,675", "2,68", "2,67"}, {"0,125", "0,13", "0,12"}};
    for (const auto &pr : prices) {
        const QString stored = QString::fromUtf8(pr.stored), shown = QString::fromUtf8(pr.shown);
        const QString name = QStringLiteral("Масло ") + stored;
        cap.clear();
        p.add(QStringLiteral("Фактура"), name, QStringLiteral("1.3.2024"), QStringLiteral("10"), stored);
        QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
        // "Наличност" shows the price so.
        QVERIFY(!stockList().filter(QRegularExpression("^" + QRegularExpression::escape(name + " 10 " + shown + " ")))
                     .isEmpty());
        r.add(QStringLiteral("Бон"), name, QStringLiteral("2.3.2024"), QStringLiteral("2"), QString::fromUtf8(pr.other));
        QCOMPARE(cap.lastText(), QStringLiteral("В склада нямате артикул с такава цена!"));
        r.btn("cmdCancel")->click();
        cap.clear();
        r.add(QStringLiteral("Бон"), name, QStringLiteral("2.3.2024"), QStringLiteral("2"), shown);
        QVERIFY2(cap.shown.isEmpty(), qPrintable(name + ": " + cap.lastText()));
        QCOMPARE(db.scalar("SELECT Edin FROM Sklad WHERE VidKol='R' AND Name=?", {name}).toString(),
                 QString(stored).replace(QLatin1Char(','), QLatin1Char('.')));
    }
}

QTEST_MAIN(TestSklad)
#include "test_sklad.moc"
