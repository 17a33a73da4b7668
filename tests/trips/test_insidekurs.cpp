// The international trips' screen through its controls: the number's padding
// and duplicate check on leaving the box and on saving, the save's messages,
// the note and its firms written together or not at all, the delete question,
// and the firm picker (choosing, closing, which clicks open it).
#include "layoutcheck.h"
#include "dialogs/messages.h"
#include "platform/database.h"
#include "platform/dataform.h"
#include "platform/grid.h"
#include "shell/targets.h"
#include "trips/insidekurs.h"
#include "trips/insidekursrules.h"
#include "trips/sendresive.h"
#include "currencyscope.h"
#include "testdb.h"
#include "typing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace kelm;

// Each slot builds its own TestDb, MessageCapture and screen as locals, so no note, firm or
// captured message carries from one slot into the next; QtTest runs them as private slots in the
// order declared.
class TestInsideKurs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensBrowsingAtFirstNote();
    void totalsShowTheDataCurrency();
    void addSwitchesToListsAndBack();
    void leavingNumberPadsIt();
    void leavingNumberWarnsOfDuplicate();
    void leavingNumberForCommandsWarnsNot();
    void escapeKeepsTheScreen();
    void saveMessagesInOrder();
    void saveRefusesBadInputWritingNothing();
    void negativeNumbersRefusedWritingNothing();
    void saveWritesNoteAndNewFirms();
    void correctedNoteKeepsItsNumber();
    void saveTakingAnotherNumberRefused();
    void failedSaveWritesNothing();
    void deleteAsksOnce();
    void pickerHandsBackChosenFirm();
    void pickerClosedOrEmptyHandsBackNothing();
    void rightClickOnFrameFillsBlock();
    void otherClicksOpenNoPicker();
    void oneInstanceFromTheMenu();
};

namespace {

// Binds nine values, in order, to the nine placeholders. The seeded notes therefore get no
// receiver block, goods or totals from this statement.
const char *kNote =
    "INSERT INTO ExternalKurs (KursID, Data, DriverName, TruckV, TruckR, SendName, SendAdres, SendCity, "
    "SendCountry) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Seeds one driver, one Config truck and two notes: 0000000012 with a full sender block and
// 0000000020 with blank firm texts. Tests rely on 12 being record 1 and 20 record 2. They also
// rely on the two distinct trailers, and on Firms starting empty so that firm counts start at 0.
void seed(TestDb &db)
{
    db.exec("INSERT INTO shof (kod, ime) VALUES ('A01', 'Иван Петров')");
    db.exec("INSERT INTO Config (Kola) VALUES ('PB1234AB')");
    db.exec(kNote, {"0000000012", QDate(2026, 3, 15), "Иван Петров", "PB1234AB", "PB5678EE", "Д'Арк ООД",
                    "ул. Лом 5", "Русе", "България"});
    db.exec(kNote, {"0000000020", QDate(2026, 4, 1), "Иван Петров", "PB1234AB", "PB9999EE", "", "", "", ""});
}

// Builds a message as heading, empty line, hint. two("A", "B") joins the lines A, "" and B, the
// layout every two-part message here is compared against.
QString two(const char *a, const char *b)
{
    return joinLines({QString::fromUtf8(a), QString(), QString::fromUtf8(b)});
}

// Gives every slot the screen loaded, shown and active. A failed load aborts the whole run through
// qFatal. Activation matters because focus checks, and the focus-out handling of the number box,
// need an active window; failing to activate only warns.
struct Screen {
    InsideKurs w;
    Screen()
    {
        if (!w.load())
            qFatal("load failed");
        w.show();
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("window not active");
    }
    // Looks a control up by objectName. A missing name gives null, and the next use of it then
    // crashes rather than failing a check.
    QAbstractButton *btn(const QString &name) { return w.findChild<QAbstractButton *>(name); }
    // The bx constants are indices into the "txtFields_<i>" names, so box(bxKursID) is the number
    // box.
    QLineEdit *box(int i) { return w.findChild<QLineEdit *>(QStringLiteral("txtFields_%1").arg(i)); }
    QComboBox *combo(const char *name) { return w.findChild<QComboBox *>(QLatin1String(name)); }
    // Reads the record-position label whose texts the tests compare, such as "Запис: 1", "Нов
    // запис" and "Корекция запис".
    QString status() { return w.findChild<QLabel *>(QStringLiteral("lblStatusRazh"))->text(); }
    void click(const char *name) { QTest::mouseClick(btn(QLatin1String(name)), Qt::LeftButton); }
    // Selecting everything first makes typed text replace the old value. Empty text clears the box
    // instead, since typing nothing would leave the old text in place.
    void type(int i, const QString &text)
    {
        box(i)->setFocus();
        box(i)->selectAll();
        if (!text.isEmpty())
            typeText(box(i), text);
        else
            box(i)->clear();
    }
    // Moves focus into the number box and then out to the goods-name box, so the number box gets a
    // real focus-out; padding and the duplicate warning happen there.
    void leaveNumber()
    {
        box(bxKursID)->setFocus();
        box(bxTovarName)->setFocus();
    }
    // Number, date, driver, tractor, trailer.
    void fillRequired(const QString &number)
    {
        type(bxKursID, number);
        type(bxData, "20.05.2026");
        combo("ComboNameShof")->setEditText("Иван Петров");
        combo("ComboTruckV")->setEditText("PB1234AB");
        combo("ComboTruckR")->setEditText("PB0001EE");
    }
};

// Runs fn on the modal dialog the next statement opens; false when none opened.
struct OnModal {
    bool seen = false;
    // The zero-delay timer fires once control returns to an event loop, which happens inside the
    // modal's own loop. So the object must be built before the statement that opens the dialog and
    // must outlive it, since the lambda captures this.
    explicit OnModal(std::function<void(QWidget *)> fn)
    {
        QTimer::singleShot(0, [this, fn] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                seen = true;
                fn(m);
            }
        });
    }
};

} // namespace

void TestInsideKurs::opensBrowsingAtFirstNote()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    Screen s;
    QCOMPARE(s.w.windowTitle(), QString("Международни курсове"));
    QCOMPARE(s.status(), QString("Запис: 1"));
    QCOMPARE(s.box(bxKursID)->text(), QString("0000000012"));
    QCOMPARE(s.box(bxData)->text(), QString("15.03.2026"));
    QCOMPARE(s.box(bxSendName)->text(), QString("Д'Арк ООД"));
    QVERIFY(s.btn("cmdAddRazh")->isVisible());
    QCOMPARE(s.btn("cmdAddRazh")->text(), QString("&Добави"));
    QVERIFY(!s.btn("cmdUpdateRazh")->isVisible());
    QVERIFY(s.box(bxDriverName)->isVisible());
    QVERIFY(!s.combo("ComboNameShof")->isVisible());
    // Moving past the last note keeps the status at record 2, beeps once and shows no message; the
    // beep count and the empty capture check both.
    s.click("cmdNextRazh");
    QCOMPARE(s.status(), QString("Запис: 2"));
    s.click("cmdNextRazh");
    QCOMPARE(s.status(), QString("Запис: 2"));
    QCOMPARE(cap.beeps, 1);
    QVERIFY(cap.shown.isEmpty());
}

void TestInsideKurs::addSwitchesToListsAndBack()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    Screen s;
    // Adding swaps the read-only driver box for the driver list and starts the list empty.
    s.click("cmdAddRazh");
    QCOMPARE(s.status(), QString("Нов запис"));
    QVERIFY(s.combo("ComboNameShof")->isVisible());
    QVERIFY(!s.box(bxDriverName)->isVisible());
    // Two entries come from the trailers of the two seeded notes.
    QCOMPARE(s.combo("ComboTruckR")->count(), 2); // the two trailers recorded
    QCOMPARE(s.combo("ComboNameShof")->currentText(), QString());
    // Required boxes stand out while adding.
    QCOMPARE(s.box(bxKursID)->palette().color(QPalette::Base), QColor(255, 255, 128));
    // Closing is hidden while adding, so only Cancel leaves the new note.
    QVERIFY(!s.btn("cmdCloseRazh")->isVisible());
    // Cancel restores the driver box, the normal colours and record 1.
    s.click("cmdCancelRazh");
    QVERIFY(!s.combo("ComboNameShof")->isVisible());
    QVERIFY(s.box(bxKursID)->palette().color(QPalette::Base) != QColor(255, 255, 128));
    QCOMPARE(s.status(), QString("Запис: 1"));

    // Correcting puts the note's values into the lists.
    s.click("cmdEditRazh");
    QCOMPARE(s.status(), QString("Корекция запис"));
    QCOMPARE(s.combo("ComboTruckR")->currentText(), QString("PB5678EE"));
    QCOMPARE(s.combo("ComboNameShof")->currentText(), QString("Иван Петров"));
}

void TestInsideKurs::leavingNumberPadsIt()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    Screen s;
    // Browsing pads nothing (the box takes no typing then anyway).
    s.box(bxKursID)->setText("5");
    s.leaveNumber();
    QCOMPARE(s.box(bxKursID)->text(), QString("5"));

    s.click("cmdAddRazh");
    // "7" is padded with leading zeros to ten characters, giving 0000000007.
    s.type(bxKursID, "7");
    s.leaveNumber();
    QCOMPARE(s.box(bxKursID)->text(), QString("0000000007"));
    // A full ten-digit number is left as it is.
    s.type(bxKursID, "1234567890");
    s.leaveNumber();
    QCOMPARE(s.box(bxKursID)->text(), QString("1234567890"));
    QVERIFY(cap.shown.isEmpty());

    // Typing stops at the ten characters a number holds; the ten kept are saved.
    s.fillRequired("12345678901");
    QCOMPARE(s.box(bxKursID)->text(), QString("1234567890"));
    s.click("cmdUpdateRazh");
    // The failure text is the last message, so a refused save shows why it failed.
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(db.scalar("SELECT count(*) FROM ExternalKurs WHERE KursID='1234567890'").toInt(), 1);
    lookAt(s.w.grab(), "insidekurs-longest.png");
}

void TestInsideKurs::leavingNumberWarnsOfDuplicate()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    Screen s;
    s.click("cmdAddRazh");
    // "12" pads to 0000000012, a number the seed already holds. A single error appears, the box
    // keeps the padded text and focus stays in it for the next try.
    s.type(bxKursID, "12");
    s.leaveNumber();
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastText(), two("Съществува ЧМР със същия номер!", "Моля, променете номера и опитайте отново."));
    QCOMPARE(cap.lastCaption(), QString("   ГРЕШКА!"));
    QCOMPARE(s.box(bxKursID)->text(), QString("0000000012"));
    QVERIFY(s.box(bxKursID)->hasFocus());
    // Drops the refused new note before the correction below.
    s.click("cmdCancelRazh");

    // The note being corrected does not collide with itself.
    cap.clear();
    s.click("cmdEditRazh");
    // No new typing here: note 12 is compared against the other notes only, so its own row raises
    // nothing.
    s.leaveNumber();
    QVERIFY(cap.shown.isEmpty());
    QCOMPARE(s.box(bxKursID)->text(), QString("0000000012"));
}

void TestInsideKurs::leavingNumberForCommandsWarnsNot()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    Screen s;
    s.click("cmdAddRazh");
    s.type(bxKursID, "12");
    // "Отказ" drops the number without a word about it.
    s.click("cmdCancelRazh");
    QVERIFY(cap.shown.isEmpty());
    QVERIFY(s.w.form()->isBrowsing());
    // "Запиши" says it once.
    s.click("cmdAddRazh");
    s.fillRequired("99");
    // Typed after fillRequired, so the number "12" replaces "99" and stays in the box at the
    // moment of the save click.
    s.type(bxKursID, "12");
    s.click("cmdUpdateRazh");
    // One message in total: leaving the box by clicking Save warns nothing, and only the save's
    // own check reports the duplicate.
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastText(), duplicateNumberMessage());
    QVERIFY(s.box(bxKursID)->hasFocus());
    // Still two notes: the duplicate was refused before anything was written.
    QCOMPARE(db.count("ExternalKurs"), 2);
}

void TestInsideKurs::escapeKeepsTheScreen()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    Screen s;
    s.click("cmdAddRazh");
    s.type(bxKursID, "77");
    // Escape in a box of a note being added leaves the window open and still adding.
    QTest::keyClick(s.box(bxTovarName), Qt::Key_Escape);
    QVERIFY(s.w.isVisible());
    QVERIFY(s.w.form()->isAdding());
    s.click("cmdCancelRazh");
    // Escape on a button while browsing does not close the window either.
    QTest::keyClick(s.btn("cmdAddRazh"), Qt::Key_Escape);
    QVERIFY(s.w.isVisible());
    // The window's close button does not drop a note being added.
    s.click("cmdAddRazh");
    s.w.close();
    QVERIFY(s.w.isVisible());
    s.click("cmdCancelRazh");
    // Closing works only once the note is cancelled and browsing is back.
    s.click("cmdCloseRazh");
    QVERIFY(!s.w.isVisible());
}

void TestInsideKurs::saveMessagesInOrder()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    Screen s;
    s.click("cmdAddRazh");
    // Each step adds one required field; the save then names the next missing one. The order
    // checked is number, date, driver, tractor, trailer.
    struct Step {
        std::function<void()> fill;
        QString message;
    };
    const QList<Step> steps = {
        {[] {}, two("Няма въведен номер на ЧМР!", "Моля, въведете номер на ЧМР.")},
        {[&] { s.type(bxKursID, "30"); }, two("Няма въведена дата на ЧМР!", "Моля, въведете датата на ЧМР.")},
        {[&] { s.type(bxData, "20.05.2026"); },
         two("Няма въведено име на шофьор!", "Моля, въведете името на шофьора.")},
        {[&] { s.combo("ComboNameShof")->setEditText("Иван Петров"); },
         two("Няма въведен номер на влекач!", "Моля, въведете номера на влекача.")},
        {[&] { s.combo("ComboTruckV")->setEditText("PB1234AB"); },
         two("Няма въведен номер на ремарке!", "Моля, въведете номера на ремаркето.")},
    };
    for (const Step &st : steps) {
        // Cleared each round, so a size of 1 means each refused save raised exactly one message.
        cap.clear();
        st.fill();
        s.click("cmdUpdateRazh");
        QCOMPARE(cap.shown.size(), 1);
        QCOMPARE(cap.lastText(), st.message);
        QCOMPARE(cap.lastCaption(), QString("   ВНИМАНИЕ!"));
        // A refused save stays in adding mode, so the next step keeps filling the same new note.
        QVERIFY(s.w.form()->isAdding());
    }
    // Five refusals and still only the two seeded notes.
    QCOMPARE(db.count("ExternalKurs"), 2);

    // The list's text counts, not the hidden box behind it.
    cap.clear();
    s.combo("ComboTruckR")->setEditText("PB0001EE");
    s.combo("ComboNameShof")->setEditText("");
    // Filled only in the hidden box. The save still reports the driver as missing, which shows it
    // reads the list.
    s.box(bxDriverName)->setText("Някой");
    s.click("cmdUpdateRazh");
    QCOMPARE(cap.lastText(), two("Няма въведено име на шофьор!", "Моля, въведете името на шофьора."));
    QCOMPARE(db.count("ExternalKurs"), 2);
}

void TestInsideKurs::saveRefusesBadInputWritingNothing()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    Screen s;
    s.click("cmdAddRazh");
    s.fillRequired("31");
    s.type(bxSendName, "Нова фирма");
    s.type(bxTovarTon, "2О"); // a Cyrillic О, not a zero
    // The Cyrillic letter makes the tonnage text unreadable as a number, so the save stops at the
    // first message.
    s.click("cmdUpdateRazh");
    QCOMPARE(cap.shown.size(), 1);
    QVERIFY(cap.lastText().startsWith("Невалидно число в полето „Тонаж“!"));
    s.type(bxTovarTon, "20");
    // 30 February does not exist, so the date is refused after the tonnage is corrected.
    s.type(bxData, "30.02.2026");
    cap.clear();
    s.click("cmdUpdateRazh");
    QCOMPARE(cap.shown.size(), 1);
    QVERIFY(cap.lastText().startsWith("Грешна дата на ЧМР!"));
    QCOMPARE(db.count("ExternalKurs"), 2);
    // The new sender firm was not written either, even though the save got past the number checks.
    QCOMPARE(db.count("Firms"), 0);
    QVERIFY(s.w.form()->isAdding());
    // Typed texts survive the refusal, so the user can correct and save again.
    QCOMPARE(s.box(bxSendName)->text(), QString("Нова фирма"));
}

// Tons, fuel, kilometres, income and expenses of a trip are never below zero:
// each negative one is refused and nothing is written, not even the firms.
void TestInsideKurs::negativeNumbersRefusedWritingNothing()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    Screen s;
    s.click("cmdAddRazh");
    s.fillRequired("31");
    s.type(bxSendName, "Нова фирма");
    // Each row gives the box, a negative value and the label the message must quote. Fuel and
    // kilometres carry English labels.
    const struct {
        int box;
        const char *typed, *label;
    } cases[] = {{bxTotalR, "-100", "Общ разход"}, {bxTovarTon, "-5", "Тонаж"}, {bxTotalFuel, "-850", "Total Fuel"},
                 {bxTotalKM, "-2500", "Total KM"}, {bxTotalP, "-1", "Приход"}};
    // Each case is the only negative value present, because each box is cleared again at the end
    // of its round.
    for (const auto &c : cases) {
        s.type(c.box, c.typed);
        cap.clear();
        s.click("cmdUpdateRazh");
        QCOMPARE(cap.shown.size(), 1);
        QCOMPARE(cap.lastCaption(), QString("   ВНИМАНИЕ!"));
        QCOMPARE(cap.lastText(), joinLines({QStringLiteral("Невалидно число в полето „%1“!").arg(QString::fromUtf8(c.label)),
                                            QString(), QStringLiteral("Моля, въведете число, не по-малко от 0.")}));
        QVERIFY(s.w.form()->isAdding());
        // The refused value stays in its box.
        QCOMPARE(s.box(c.box)->text(), QString(c.typed));
        QCOMPARE(db.count("ExternalKurs"), 2);
        QCOMPARE(db.count("Firms"), 0);
        s.type(c.box, "");
    }
    lookAt(s.w.grab(), "insidekurs_negative.png");
    // Zero is accepted, since the bound is "not less than 0", so the third note is written.
    s.type(bxTotalP, "0");
    s.click("cmdUpdateRazh");
    QCOMPARE(db.count("ExternalKurs"), 3);
}

void TestInsideKurs::saveWritesNoteAndNewFirms()
{
    TestDb db;
    seed(db);
    // A firm already known, so the receiver block below matches it and adds no new row.
    db.exec("INSERT INTO Firms (SrName, SrAdres, SrCity, SrCountry) VALUES ('Müller GmbH', 'Hauptstr. 12', "
            "'Мюнхен', 'Германия')");
    MessageCapture cap;
    Screen s;
    s.click("cmdAddRazh");
    s.fillRequired("31");
    // Tonnage with a decimal comma and income with a decimal point are both read; the saved values
    // are 22.5 and 5400.5.
    s.type(bxTovarTon, "22,5");
    s.type(bxTotalP, "5400.50");
    // The sender is new (typed with blanks); the receiver is known.
    s.type(bxSendName, "  Д'Арк ООД ");
    s.type(bxSendAdres, "ул. Лом 5");
    s.type(bxSendCity, "Русе");
    s.type(bxSendCountry, "България ");
    s.type(bxResivName, "Müller GmbH");
    // The trailing blank still matches the known firm. Firms ends at 2, meaning only the trimmed
    // sender is added.
    s.type(bxResivAdres, "Hauptstr. 12 ");
    s.type(bxResivCity, "Мюнхен");
    s.type(bxResivCountry, "Германия");
    s.click("cmdUpdateRazh");
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QVERIFY(s.w.form()->isBrowsing());
    QCOMPARE(db.count("ExternalKurs"), 3);
    QCOMPARE(db.count("Firms"), 2);
    // The sender is stored trimmed, "  Д'Арк ООД " becoming "Д'Арк ООД", with the country also
    // stripped of its blank.
    QCOMPARE(db.scalar("SELECT count(*) FROM Firms WHERE SrName=? AND SrAdres=? AND SrCity=? AND SrCountry=?",
                       {"Д'Арк ООД", "ул. Лом 5", "Русе", "България"})
                 .toInt(),
             1);
    // The date typed as 20.05.2026 is stored as 2026-05-20.
    QCOMPARE(db.scalar("SELECT Data FROM ExternalKurs WHERE KursID='0000000031'").toString(), QString("2026-05-20"));
    QCOMPARE(db.scalar("SELECT TovarTon FROM ExternalKurs WHERE KursID='0000000031'").toDouble(), 22.5);
    QCOMPARE(db.scalar("SELECT TotalP FROM ExternalKurs WHERE KursID='0000000031'").toDouble(), 5400.5);
    QCOMPARE(db.scalar("SELECT TruckR FROM ExternalKurs WHERE KursID='0000000031'").toString(), QString("PB0001EE"));
    // The new note is current; a note with blank firms appends none.
    QCOMPARE(s.status(), QString("Запис: 3"));
    QCOMPARE(s.box(bxKursID)->text(), QString("0000000031"));

    s.click("cmdAddRazh");
    s.fillRequired("32");
    s.type(bxSendName, "Д'Арк ООД");
    s.type(bxSendAdres, "ул. Лом 5");
    s.type(bxSendCity, "Русе");
    s.type(bxSendCountry, "България");
    // A city of blanks alone still counts as a blank receiver block, so no receiver firm is
    // appended. The sender matches the firm saved above.
    s.type(bxResivCity, "   ");
    s.click("cmdUpdateRazh");
    QVERIFY(cap.shown.isEmpty());
    QCOMPARE(db.count("ExternalKurs"), 4);
    // Two firms still: neither block adds a row.
    QCOMPARE(db.count("Firms"), 2);
}

void TestInsideKurs::correctedNoteKeepsItsNumber()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    Screen s;
    // Correcting note 12 changes only its goods name.
    s.click("cmdEditRazh");
    s.type(bxTovarName, "Олио");
    s.click("cmdUpdateRazh");
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QVERIFY(s.w.form()->isBrowsing());
    QCOMPARE(db.scalar("SELECT TovarName FROM ExternalKurs WHERE KursID='0000000012'").toString(), QString("Олио"));
    // Still two notes, so the save updated note 12 in place.
    QCOMPARE(db.count("ExternalKurs"), 2);
}

void TestInsideKurs::saveTakingAnotherNumberRefused()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    Screen s;
    s.click("cmdEditRazh");
    // Typed and saved straight away: the save checks again.
    s.box(bxKursID)->setText("20");
    s.click("cmdUpdateRazh");
    QVERIFY(!cap.shown.isEmpty());
    QCOMPARE(cap.lastText(), duplicateNumberMessage());
    // The refused correction stays open. Both numbers still have exactly one row each.
    QVERIFY(s.w.form()->isEditing());
    QCOMPARE(db.scalar("SELECT count(*) FROM ExternalKurs WHERE KursID='0000000012'").toInt(), 1);
    QCOMPARE(db.scalar("SELECT count(*) FROM ExternalKurs WHERE KursID='0000000020'").toInt(), 1);
}

void TestInsideKurs::failedSaveWritesNothing()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    Screen s;
    // The database refuses the note after the firms went in.
    db.refuseWrites("refuse", "ExternalKurs", "INSERT");
    s.click("cmdAddRazh");
    s.fillRequired("40");
    s.type(bxSendName, "Алфа");
    s.type(bxResivName, "Бета");
    s.click("cmdUpdateRazh");
    QCOMPARE(cap.shown.size(), 1);
    // The message begins with the error heading and two empty lines; the database's own text may
    // follow.
    QVERIFY(cap.lastText().startsWith(joinLines({"ГРЕШКА при записа на ЧМР!", "", ""})));
    QCOMPARE(cap.lastCaption(), QString("   ГРЕШКА!"));
    // No firm remains although both blocks were new, so the firms and the note are written
    // together or not at all.
    QCOMPARE(db.count("Firms"), 0);
    QCOMPARE(db.count("ExternalKurs"), 2);
    QVERIFY(s.w.form()->isAdding());
    // The typed texts stay for a second try.
    QCOMPARE(s.box(bxSendName)->text(), QString("Алфа"));

    // Once the database takes it, the same save writes both.
    db.allowWrites("refuse", "ExternalKurs");
    cap.clear();
    s.click("cmdUpdateRazh");
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    // The retry writes the two firms and the note in one go.
    QCOMPARE(db.count("Firms"), 2);
    QCOMPARE(db.count("ExternalKurs"), 3);
}

void TestInsideKurs::deleteAsksOnce()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    Screen s;
    // The first answer refuses the delete question, so nothing is removed.
    cap.answers = {false};
    s.click("cmdDeleteRazh");
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastText(), two("Изтривате информацията за ЧМР!", "Потвърдете изтриването на ЧМР!"));
    QCOMPARE(cap.lastCaption(), QString("   ВНИМАНИЕ!"));
    QCOMPARE(db.count("ExternalKurs"), 2);
    cap.clear();
    cap.answers = {true};
    // Confirmed, one question is asked and note 12 is deleted; note 20 becomes the current note.
    s.click("cmdDeleteRazh");
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(db.count("ExternalKurs"), 1);
    QCOMPARE(s.box(bxKursID)->text(), QString("0000000020"));
}

void TestInsideKurs::pickerHandsBackChosenFirm()
{
    TestDb db;
    // Two rows share name and address and differ only in city. This one has no country.
    db.exec("INSERT INTO Firms (SrName, SrAdres, SrCity, SrCountry) VALUES ('Бета', 'Адрес 2', 'Варна', NULL)");
    db.exec("INSERT INTO Firms (SrName, SrAdres, SrCity, SrCountry) VALUES ('Алфа', 'Адрес 1', 'Бургас', 'БГ')");
    db.exec("INSERT INTO Firms (SrName, SrAdres, SrCity, SrCountry) VALUES ('Бета', 'Адрес 2', 'Русе', 'БГ')");
    MessageCapture cap;
    {
        SendResive p;
        QVERIFY(p.load());
        QCOMPARE(p.windowTitle(), QString("Избор на фирма"));
        QCOMPARE(p.grid()->caption(), QString("Избор на фирма"));
        // Every firm row is listed, including both same-named rows, and the grid cannot be edited.
        QCOMPARE(p.grid()->rowCount(), 3);
        QVERIFY(!p.grid()->allowEdit());
        QCOMPARE(p.grid()->Columns(1).caption(), QString("Име"));
        QCOMPARE(p.grid()->Columns(4).caption(), QString("Държава"));
        p.show();
        // The first row without moving is the first firm by name.
        p.grid()->setFocus();
        // Enter with no move picks the current row, the first by name, and accepts the dialog.
        p.grid()->sendKey(13);
        QVERIFY(p.chosen().has_value());
        QCOMPARE(p.chosen()->name, QString("Алфа"));
        QCOMPARE(p.result(), int(QDialog::Accepted));
    }
    {
        SendResive p;
        QVERIFY(p.load());
        p.show();
        p.grid()->setFocus();
        // Moving one row down and pressing Enter picks the next row in the grid's order.
        p.grid()->sendKey(40);
        p.grid()->sendKey(13);
        QVERIFY(p.chosen().has_value());
        // A missing value comes back as an empty text.
        QCOMPARE(*p.chosen(), (FirmTexts{"Бета", "Адрес 2", "Варна", ""}));
    }
}

void TestInsideKurs::pickerClosedOrEmptyHandsBackNothing()
{
    TestDb db;
    MessageCapture cap;
    {
        SendResive p;
        QVERIFY(p.load());
        // With no firms the grid is empty, and Enter hands back no choice.
        QCOMPARE(p.grid()->rowCount(), 0);
        p.show();
        p.grid()->setFocus();
        p.grid()->sendKey(13);
        QVERIFY(!p.chosen().has_value());
    }
    db.exec("INSERT INTO Firms (SrName, SrAdres, SrCity, SrCountry) VALUES ('Алфа', 'А', 'Б', 'В')");
    // Built before pick, so the timer finds pick's modal dialog and closes it; pick then returns
    // no value.
    OnModal closer([](QWidget *m) { m->close(); });
    QVERIFY(!SendResive::pick(nullptr).has_value());
    QVERIFY(closer.seen);
}

void TestInsideKurs::rightClickOnFrameFillsBlock()
{
    TestDb db;
    seed(db);
    db.exec("INSERT INTO Firms (SrName, SrAdres, SrCity, SrCountry) VALUES ('Алфа', 'Адрес 1', 'Бургас', 'БГ')");
    MessageCapture cap;
    Screen s;
    s.click("cmdAddRazh");
    auto *frame2 = s.w.findChild<QGroupBox *>("Frame2");
    auto *frame3 = s.w.findChild<QGroupBox *>("Frame3");
    QVERIFY(frame2 && frame3);

    // Picks the first row of whatever picker is open.
    auto pickFirst = [](QWidget *m) {
        auto *p = qobject_cast<SendResive *>(m);
        QVERIFY(p);
        p->grid()->setFocus();
        p->grid()->sendKey(13);
    };
    {
        OnModal picker(pickFirst);
        // A right press on the receiver frame opens the picker and fills only the receiver block.
        QTest::mousePress(frame3, Qt::RightButton, {}, QPoint(4, 4));
        QVERIFY(picker.seen);
    }
    QCOMPARE(s.box(bxResivName)->text(), QString("Алфа"));
    QCOMPARE(s.box(bxResivCountry)->text(), QString("БГ"));
    QCOMPARE(s.box(bxSendName)->text(), QString());
    // PickSide is empty again once the pick is done.
    QCOMPARE(s.w.PickSide, QString());

    // Closing the picker leaves the sender block as typed.
    s.type(bxSendName, "Моя");
    {
        OnModal picker([](QWidget *m) { m->close(); });
        QTest::mousePress(frame2, Qt::RightButton, {}, QPoint(4, 4));
        QVERIFY(picker.seen);
    }
    QCOMPARE(s.box(bxSendName)->text(), QString("Моя"));
    // The city stays empty, so nothing was copied from the closed picker.
    QCOMPARE(s.box(bxSendCity)->text(), QString());

    // Saved with the note, the picked firm is not appended again.
    s.fillRequired("50");
    s.click("cmdUpdateRazh");
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(db.count("Firms"), 2); // Алфа, and the typed Моя
    QCOMPARE(db.scalar("SELECT ResivCity FROM ExternalKurs WHERE KursID='0000000050'").toString(),
             QString("Бургас"));

    // While browsing a pick starts the note's correction; the firm saved
    // above is listed now.
    {
        int rows = -1;
        // Counts the picker's rows before picking, which shows the firm typed and saved above is
        // now listed.
        OnModal picker([&rows, pickFirst](QWidget *m) {
            rows = qobject_cast<SendResive *>(m)->grid()->rowCount();
            pickFirst(m);
        });
        QTest::mousePress(frame2, Qt::RightButton, {}, QPoint(4, 4));
        QVERIFY(picker.seen);
        QCOMPARE(rows, 2);
    }
    // A pick while browsing starts a correction of the current note and fills the sender block.
    QVERIFY(s.w.form()->isEditing());
    QCOMPARE(s.box(bxSendName)->text(), QString("Алфа"));
    // Cancel drops that correction, leaving the saved note unchanged.
    s.click("cmdCancelRazh");
}

void TestInsideKurs::otherClicksOpenNoPicker()
{
    TestDb db;
    seed(db);
    db.exec("INSERT INTO Firms (SrName, SrAdres, SrCity, SrCountry) VALUES ('Алфа', 'Адрес 1', 'Бургас', 'БГ')");
    MessageCapture cap;
    Screen s;
    s.click("cmdAddRazh");
    auto *frame2 = s.w.findChild<QGroupBox *>("Frame2");
    // A panel on the screen, used to show that a right click outside the two frames opens no
    // picker.
    auto *panel = s.w.findChild<QWidget *>("Picture1");
    QVERIFY(panel);
    bool opened = false;
    // Re-armed before each click because each single-shot timer fires once; qWait lets it run. Any
    // modal that appears is closed and recorded.
    auto watch = [&opened] {
        QTimer::singleShot(0, [&opened] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                opened = true;
                m->close();
            }
        });
    };
    watch();
    // A left click on a frame opens nothing; only a right click does.
    QTest::mousePress(frame2, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::qWait(10);
    watch();
    QTest::mousePress(panel, Qt::RightButton, {}, QPoint(1, 1));
    QTest::qWait(10);
    watch();
    // A right click inside a box of the block opens no picker either.
    QTest::mousePress(s.box(bxSendCity), Qt::RightButton, {}, QPoint(3, 3));
    QTest::qWait(10);
    QVERIFY(!opened);
    // The sender block stays empty since no picker opened.
    QCOMPARE(s.box(bxSendName)->text(), QString());
}

void TestInsideKurs::oneInstanceFromTheMenu()
{
    TestDb db;
    seed(db);
    MessageCapture cap;
    QVERIFY(runTarget("InsideKurs"));
    InsideKurs *first = InsideKurs::instance();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    // The second menu run brings back the same window instead of building another.
    QVERIFY(runTarget("InsideKurs"));
    QCOMPARE(InsideKurs::instance(), first);
    QPointer<InsideKurs> guard(first);
    first->close();
    QTest::qWait(10);
    // Runs the pending deferred deletes, so the guard can show that closing destroyed the window
    // and instance() went back to null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
    QVERIFY(!InsideKurs::instance());
}

// Generates main to run the slots. The definition that follows still belongs to the class, so it
// runs in its declared place.
QTEST_MAIN(TestInsideKurs)
void TestInsideKurs::totalsShowTheDataCurrency()
{
    // The unit after the trip's income and expenses is the data's when the screen opens.
    TestDb db;
    seed(db);
    MessageCapture cap;
    // Keeps the labels of Frame6 whose text lacks a trailing colon, which are the unit labels
    // after income and expenses, leaving out the captions.
    const auto units = [](InsideKurs &w) {
        QStringList out;
        for (const QLabel *l : w.findChild<QGroupBox *>(QStringLiteral("Frame6"))->findChildren<QLabel *>())
            if (!l->text().endsWith(QLatin1Char(':')))
                out << l->text();
        return out;
    };
    {
        // Built and destroyed inside this block, before the currency changes.
        Screen leva;
        QCOMPARE(units(leva.w), (QStringList{"лв.", "лв."}));
    }
    // Sets the data currency to euro for the rest of the slot. The screen built next reads it when
    // it opens.
    const DataCurrencyScope euro(Currency::Euro);
    Screen s;
    QCOMPARE(units(s.w), (QStringList{"€", "€"}));
}

#include "test_insidekurs.moc"
