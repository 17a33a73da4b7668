// The users screen, and through it the data-form template: commands, keys,
// beeps, the remembered position, the status line and failures.
#include "common/globals.h"
#include "dialogs/diainf.h"
#include "dialogs/dialog.h"
#include "dialogs/messages.h"
#include "platform/database.h"
#include "platform/dataform.h"
#include "shell/password.h"
#include "shell/userlogin.h"
#include "boxwatch.h"
#include "testdb.h"
#include "typing.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace kelm;

// Qt Test runs each private slot below as one test case, with init() called before every one of
// them, so each case builds its own database and screen and shares nothing else.
class TestPassWord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // gUserVid is cleared before every case, so a kind set by one case (such as "A" for an
    // administrator) never leaks into the next one.
    void init() { gUserVid.clear(); }
    void opensOnFirstUserWithoutAdministrators();
    void keysWithAndWithoutCtrl();
    void endsBeepOnlyWithRecords();
    void addSaveLeavesNewRecordCurrent();
    void addCancelReturnsToRememberedRecord();
    void editCancelStaysOnCorrectedRecord();
    void clickOrTypingStartsEditing();
    void editingIgnoresKeysAndEsc();
    void escClosesWhileBrowsing();
    void deleteAsksTwiceAndLastRecord();
    void emptyRecordsetDisablesEditAndDelete();
    void failedSaveStaysInEditing();
    void failedLoadIsReported();
    void savesNamesAndPasswordsAsTyped();
    void blankNameOrPasswordIsRefused();
    void kindIsOneLetterAndOnlyAdministratorGivesA();
    void whiteSpaceAndKindsNotALetterAreRefused();
    void answeredBoxNeverOwnsTheScreen();
};

namespace {

// Wraps a loaded and shown PassWord and finds its widgets by object name, so the cases check the
// screen through the same buttons, boxes and status label a user sees.
struct Screen {
    PassWord w;
    Screen()
    {
        // A failed load aborts the whole run, because every later check on this screen would be
        // meaningless.
        if (!w.load())
            qFatal("load failed");
        w.show();
    }
    QAbstractButton *btn(const char *name) { return w.findChild<QAbstractButton *>(name); }
    // The field boxes are named txtFields_0, txtFields_1 and so on; here 0 holds the name, 1 the
    // password and 2 the kind.
    QLineEdit *box(int i) { return w.findChild<QLineEdit *>(QStringLiteral("txtFields_%1").arg(i)); }
    QString status() { return w.findChild<QLabel *>(QStringLiteral("lblStatus"))->text(); }
    QString name() { return box(0)->text(); }
    // Browsing means Add and Close are shown, Update and Cancel are hidden, and Next is enabled;
    // Next stays enabled even with no records, as the empty-database cases rely on.
    bool browsing()
    {
        return btn("cmdAdd")->isVisible() && btn("cmdClose")->isVisible() && !btn("cmdUpdate")->isVisible()
            && !btn("cmdCancel")->isVisible() && btn("cmdNext")->isEnabled();
    }
    // Keys go to the password box, so they pass through a focused field editor as they would in
    // use; a few cases send them to the window itself instead.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(box(1), Qt::Key(k), m);
    }
};

// Gives four visible users next to the one row TestDb already holds: db.count reports 5 afterwards
// while the screen lists 4.
void seedUsers(TestDb &db)
{
    // Ordered by Vid: Б(B), then C, D, E.
    db.exec("INSERT INTO Users (Ime, Password, Vid) VALUES ('Петров', 'p1', 'C')");
    db.exec("INSERT INTO Users (Ime, Password, Vid) VALUES ('Иванов', 'p2', 'B')");
    // The doubled quote is SQL escaping, so the stored name is Д'Арк.
    db.exec("INSERT INTO Users (Ime, Password, Vid) VALUES ('Д''Арк', 'p3', 'D')");
    db.exec("INSERT INTO Users (Ime, Password, Vid) VALUES ('Стоев', 'p4', 'E')");
}

// A hang spins on the test's own thread, where no timer fires: a second thread
// ends the program with a failure instead of letting it block.
class Watchdog {
public:
    // Polls every 100 ms, so the loop makes seconds * 10 checks; for 20 seconds that is 200 checks
    // before it gives up.
    explicit Watchdog(int seconds)
        : m_thread([this, seconds] {
              // m_done is declared before m_thread, so it is already initialised when the thread
              // starts reading it.
              for (int i = 0; i < seconds * 10 && !m_done; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!m_done) {
                  std::fprintf(stderr, "FAIL! hung for %d s\n", seconds);
                  // std::_Exit ends the process at once, without running destructors or atexit
                  // handlers that could block on the hung state.
                  std::_Exit(1);
              }
          })
    {
    }
    // Setting the flag and then joining makes the thread leave within one 100 ms sleep; the
    // destructor waits for it.
    ~Watchdog()
    {
        m_done = true;
        m_thread.join();
    }

private:
    // Atomic because the destructor writes it on the test thread while the watchdog thread reads
    // it.
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace

void TestPassWord::opensOnFirstUserWithoutAdministrators()
{
    TestDb db;
    seedUsers(db);
    Screen s;
    QCOMPARE(s.w.windowTitle(), QStringLiteral("Пароли"));
    QCOMPARE(s.name(), QStringLiteral("Иванов"));
    QCOMPARE(s.box(1)->text(), QStringLiteral("p2"));
    // The password is shown in clear text, not masked.
    QCOMPARE(s.box(1)->echoMode(), QLineEdit::Normal);
    // The status is one-based and starts with a space: the first record shows " Потребител №:1".
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:1"));
    QVERIFY(s.browsing());
    QVERIFY(s.box(0)->isReadOnly());
    // Five rows exist after seeding, but the recordset holds only the four seeded users.
    QCOMPARE(s.w.form()->recordset().recordCount(), 4); // admin not listed
    QCOMPARE(s.btn("cmdAdd")->text(), QStringLiteral("Добави"));
    QCOMPARE(s.btn("cmdEdit")->text(), QStringLiteral("Поправи"));
    QCOMPARE(s.btn("cmdUpdate")->text(), QStringLiteral("Запиши"));
    QCOMPARE(s.btn("cmdCancel")->text(), QStringLiteral("Отказ"));
    QCOMPARE(s.btn("cmdDelete")->text(), QStringLiteral("Изтрий"));
    QCOMPARE(s.btn("cmdClose")->text(), QStringLiteral("Затвори"));
    // This screen has no refresh button at all, so findChild returns null.
    QVERIFY(!s.btn("cmdRefresh"));
}

void TestPassWord::keysWithAndWithoutCtrl()
{
    TestDb db;
    seedUsers(db);
    Screen s;
    MessageCapture cap;
    // Down and PageDown each move one record here, and Up and PageUp each move one back.
    s.key(Qt::Key_Down);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:2"));
    s.key(Qt::Key_PageDown);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:3"));
    s.key(Qt::Key_Up);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:2"));
    s.key(Qt::Key_PageUp);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:1"));
    s.key(Qt::Key_End);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:4"));
    QCOMPARE(s.name(), QStringLiteral("Стоев"));
    s.key(Qt::Key_Home);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:1"));
    // With Ctrl alone, Down and PageDown jump to the last record, and Up and PageUp jump to the
    // first.
    s.key(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:4"));
    s.key(Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:1"));
    s.key(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:4"));
    s.key(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:1"));
    // Ctrl with Shift (or Alt) counts as no Ctrl.
    s.key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:2"));
    s.key(Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:3"));
    s.key(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:2"));
    // Keys sent to the screen itself work as well, each handled once.
    QTest::keyClick(&s.w, Qt::Key_Down);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:3"));
    // Other keys do nothing.
    s.key(Qt::Key_Left);
    // Left and F2 leave the position at 3 and keep the screen open.
    s.key(Qt::Key_F2);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:3"));
    QVERIFY(s.w.isVisible());
}

void TestPassWord::endsBeepOnlyWithRecords()
{
    TestDb db;
    seedUsers(db);
    Screen s;
    // MessageCapture counts beeps and records every message shown while it exists.
    MessageCapture cap;
    s.key(Qt::Key_Up); // before the first: beep, stays on the first
    QCOMPARE(cap.beeps, 1);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:1"));
    s.key(Qt::Key_End); // the move to the last record beeps on this screen
    QCOMPARE(cap.beeps, 2);
    s.key(Qt::Key_Down); // past the last: one beep, stays
    QCOMPARE(cap.beeps, 3);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:4"));
    s.btn("cmdFirst")->click();
    QCOMPARE(cap.beeps, 4);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:1"));
    // Moving inside the records does not beep, so the count stays at 4.
    s.btn("cmdNext")->click();
    QCOMPARE(cap.beeps, 4);
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:2"));

    // A second TestDb holds only its starting row, which the screen does not list; with an empty
    // recordset no move beeps and no message appears.
    TestDb empty;
    Screen e;
    cap.clear();
    e.key(Qt::Key_Down);
    e.key(Qt::Key_Up);
    e.btn("cmdNext")->click();
    e.btn("cmdPrevious")->click();
    QCOMPARE(cap.beeps, 0);
    QVERIFY(cap.shown.isEmpty());
}

void TestPassWord::addSaveLeavesNewRecordCurrent()
{
    TestDb db;
    seedUsers(db);
    // gUserVid is set before the screen is built so that saving kind "A" is allowed for the new
    // user.
    gUserVid = QStringLiteral("A"); // an administrator adds one
    Screen s;
    MessageCapture cap;
    s.btn("cmdAdd")->click();
    QCOMPARE(s.status(), QStringLiteral(" Нов потребител"));
    QVERIFY(!s.browsing());
    QVERIFY(s.btn("cmdUpdate")->isVisible());
    QVERIFY(s.btn("cmdCancel")->isVisible());
    QVERIFY(!s.btn("cmdClose")->isVisible());
    // While adding, the move buttons are disabled and Close is hidden, so the only ways out are
    // Update and Cancel.
    QVERIFY(!s.btn("cmdFirst")->isEnabled());
    QVERIFY(s.name().isEmpty());
    QVERIFY(!s.box(0)->isReadOnly());
    typeText(s.box(0), QStringLiteral("Алекс"));
    typeText(s.box(1), QStringLiteral("тайна"));
    typeText(s.box(2), QStringLiteral("A"));
    s.btn("cmdUpdate")->click();
    QVERIFY(cap.shown.isEmpty());
    QVERIFY(s.browsing());
    QCOMPARE(s.name(), QStringLiteral("Алекс"));
    // The new user becomes record 5, after the four that were loaded, and stays current after the
    // save.
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:5"));
    QCOMPARE(db.scalar("SELECT Password FROM Users WHERE Ime='Алекс'").toString(), QStringLiteral("тайна"));
    // 6 rows: the starting row, the four seeded users and the new one.
    QCOMPARE(db.count("Users"), 6);
    // A correction writes that one row only.
    s.key(Qt::Key_Home);
    s.btn("cmdEdit")->click();
    QCOMPARE(s.status(), QStringLiteral(" Корекция на потребител"));
    s.box(1)->clear();
    typeText(s.box(1), QStringLiteral("нова"));
    s.btn("cmdUpdate")->click();
    QVERIFY(s.browsing());
    // Home goes back to Иванов, record 1, and the correction keeps that record current after the
    // save.
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:1"));
    QCOMPARE(db.scalar("SELECT Password FROM Users WHERE Ime='Иванов'").toString(), QStringLiteral("нова"));
    // The new user's password is unchanged, which shows the correction wrote only the edited row.
    QCOMPARE(db.scalar("SELECT Password FROM Users WHERE Ime='Алекс'").toString(), QStringLiteral("тайна"));
}

void TestPassWord::addCancelReturnsToRememberedRecord()
{
    TestDb db;
    seedUsers(db);
    Screen s;
    MessageCapture cap;
    // Two moves down from Иванов reach Д'Арк, record 3; Add remembers that position.
    s.key(Qt::Key_Down);
    s.key(Qt::Key_Down);
    QCOMPARE(s.name(), QStringLiteral("Д'Арк"));
    s.btn("cmdAdd")->click();
    typeText(s.box(0), QStringLiteral("Временен"));
    s.btn("cmdCancel")->click();
    QVERIFY(s.browsing());
    QCOMPARE(s.name(), QStringLiteral("Д'Арк"));
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:3"));
    // Cancel wrote nothing: the table still holds 5 rows and the recordset still holds 4.
    QCOMPARE(db.count("Users"), 5);
    QCOMPARE(s.w.form()->recordset().recordCount(), 4);

    // With no record before "Добави", cancel shows the first record (there is none).
    TestDb empty;
    Screen e;
    e.btn("cmdAdd")->click();
    typeText(e.box(0), QStringLiteral("X"));
    e.btn("cmdCancel")->click();
    QVERIFY(e.browsing());
    QVERIFY(e.name().isEmpty());
    QCOMPARE(empty.count("Users"), 1);
}

void TestPassWord::editCancelStaysOnCorrectedRecord()
{
    TestDb db;
    seedUsers(db);
    Screen s;
    MessageCapture cap;
    s.key(Qt::Key_Down);
    // Add remembers record 2 here; the edit that follows must not go back to it.
    s.btn("cmdAdd")->click(); // remembers record 2
    s.btn("cmdCancel")->click();
    s.key(Qt::Key_End);
    s.btn("cmdEdit")->click();
    s.box(0)->clear();
    typeText(s.box(0), QStringLiteral("Друг"));
    // Cancelling an edit stays on the edited record (4, Стоев) and restores its name, not the
    // position Add remembered earlier.
    s.btn("cmdCancel")->click();
    QCOMPARE(s.name(), QStringLiteral("Стоев"));
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:4"));
    QCOMPARE(db.scalar("SELECT count(*) FROM Users WHERE Ime='Стоев'").toInt(), 1);
}

void TestPassWord::clickOrTypingStartsEditing()
{
    TestDb db;
    seedUsers(db);
    Screen s;
    MessageCapture cap;
    // A click in the kind box switches the form from browsing to editing the current record.
    QTest::mouseClick(s.box(2), Qt::LeftButton);
    QCOMPARE(s.status(), QStringLiteral(" Корекция на потребител"));
    QVERIFY(s.w.form()->isEditing());
    s.btn("cmdCancel")->click();
    QVERIFY(s.browsing());
    // A typed character starts editing too and is not lost.
    s.box(0)->setCursorPosition(s.box(0)->text().size());
    typeText(s.box(0), QStringLiteral("а"));
    QVERIFY(s.w.form()->isEditing());
    QCOMPARE(s.name(), QStringLiteral("Иванова"));
    s.btn("cmdUpdate")->click();
    // The character that started editing is part of the saved name.
    QCOMPARE(db.scalar("SELECT count(*) FROM Users WHERE Ime='Иванова'").toInt(), 1);
}

void TestPassWord::editingIgnoresKeysAndEsc()
{
    TestDb db;
    seedUsers(db);
    Screen s;
    MessageCapture cap;
    s.btn("cmdEdit")->click();
    // While editing, moves with or without Ctrl are ignored; the position stays 1, the same record
    // the status numbers from 1.
    s.key(Qt::Key_Down);
    s.key(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(s.status(), QStringLiteral(" Корекция на потребител"));
    QCOMPARE(s.w.form()->recordset().absolutePosition(), 1);
    s.key(Qt::Key_Escape);
    // Esc is sent to both the box and the window; neither closes the screen nor leaves editing,
    // and neither beeps.
    QTest::keyClick(&s.w, Qt::Key_Escape);
    QVERIFY(s.w.isVisible());
    QVERIFY(s.w.form()->isEditing());
    QCOMPARE(cap.beeps, 0);
}

void TestPassWord::escClosesWhileBrowsing()
{
    TestDb db;
    seedUsers(db);
    Screen s;
    // While browsing, one Esc in a field hides the screen.
    s.key(Qt::Key_Escape);
    QVERIFY(!s.w.isVisible());
}

void TestPassWord::deleteAsksTwiceAndLastRecord()
{
    TestDb db;
    seedUsers(db);
    Screen s;
    MessageCapture cap;
    // One step down makes Петров, record 2, current, so he is the one the delete asks about.
    s.key(Qt::Key_Down);
    // With the focus on "Изтрий", one key asks; no keeps the user.
    s.btn("cmdDelete")->setFocus();
    // Space on the focused button activates it; only the first question is shown and the row
    // stays, so that question ended the delete.
    QTest::keyClick(s.btn("cmdDelete"), Qt::Key_Space);
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.shown.at(0).kind, ShownMessage::Confirm);
    QCOMPARE(cap.shown.at(0).caption, QStringLiteral("Изтриване на запис"));
    QCOMPARE(cap.shown.at(0).text, QStringLiteral("Наистна ли искате да изтриете записа?"));
    QCOMPARE(db.scalar("SELECT count(*) FROM Users WHERE Ime='Петров'").toInt(), 1);
    cap.clear();
    // The delete asks two questions, so two answers of yes are queued for one delete.
    cap.answers = {true, true};
    s.btn("cmdDelete")->click(); // Петров, after both questions
    QCOMPARE(cap.shown.size(), 2);
    QCOMPARE(cap.shown.at(1).text, QStringLiteral("Ще загубите данните окончателно"));
    QCOMPARE(db.scalar("SELECT count(*) FROM Users WHERE Ime='Петров'").toInt(), 0);
    // After record 2 is deleted, the following user, Д'Арк, moves into position 2 and becomes
    // current.
    QCOMPARE(s.name(), QStringLiteral("Д'Арк"));
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:2"));
    s.key(Qt::Key_End);
    cap.answers = {true, true};
    // Deleting the last record (Стоев, then at 3) makes the new last one, Д'Арк at 2, current.
    s.btn("cmdDelete")->click(); // the last one: the new last becomes current
    QCOMPARE(s.name(), QStringLiteral("Д'Арк"));
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:2"));
    // Two more deletes need four answers; they remove Д'Арк and then Иванов, which leaves the
    // screen empty.
    cap.answers = {true, true, true, true};
    s.btn("cmdDelete")->click();
    s.btn("cmdDelete")->click();
    QVERIFY(s.name().isEmpty());
    QCOMPARE(db.count("Users"), 1); // the administrator stays
    QVERIFY(!s.btn("cmdDelete")->isEnabled());
    QVERIFY(!s.btn("cmdEdit")->isEnabled());
    // Four deletes at two questions each make 8 beeps, and End adds 1, giving 9.
    QCOMPARE(cap.beeps, 9); // one a question, one for End
}

void TestPassWord::emptyRecordsetDisablesEditAndDelete()
{
    TestDb db;
    Screen s;
    MessageCapture cap;
    QVERIFY(!s.btn("cmdEdit")->isEnabled());
    QVERIFY(!s.btn("cmdDelete")->isEnabled());
    QVERIFY(s.btn("cmdAdd")->isEnabled());
    // With no records, clicking a box does not start editing.
    QTest::mouseClick(s.box(0), Qt::LeftButton);
    QVERIFY(s.w.form()->isBrowsing());
    s.btn("cmdAdd")->click();
    typeText(s.box(0), QStringLiteral("Нов"));
    typeText(s.box(1), QStringLiteral("н"));
    typeText(s.box(2), QStringLiteral("C"));
    s.btn("cmdUpdate")->click();
    // After the first user is saved, Edit is enabled again and the status counts it as record 1.
    QVERIFY(s.btn("cmdEdit")->isEnabled());
    QCOMPARE(s.status(), QStringLiteral(" Потребител №:1"));
    QVERIFY(cap.shown.isEmpty());
}

void TestPassWord::failedSaveStaysInEditing()
{
    TestDb db;
    seedUsers(db);
    Screen s;
    MessageCapture cap;
    s.btn("cmdAdd")->click();
    typeText(s.box(0), QStringLiteral("Пробен"));
    typeText(s.box(1), QStringLiteral("x"));
    typeText(s.box(2), QStringLiteral("C"));
    // The table is gone under the screen, so the save cannot write.
    db.exec("DROP TABLE Users");
    s.btn("cmdUpdate")->click();
    QCOMPARE(cap.shown.size(), 1);
    // A failed save shows one plain box and keeps the form adding, with every typed value and the
    // status unchanged.
    QCOMPARE(cap.shown.first().kind, ShownMessage::Box);
    QVERIFY(!cap.lastText().isEmpty());
    QVERIFY(!cap.lastText().startsWith(QStringLiteral("3001:")));
    QVERIFY(s.w.form()->isAdding());
    QVERIFY(s.btn("cmdUpdate")->isVisible());
    QCOMPARE(s.name(), QStringLiteral("Пробен"));
    QCOMPARE(s.box(1)->text(), QStringLiteral("x"));
    QCOMPARE(s.status(), QStringLiteral(" Нов потребител"));
    QVERIFY(s.w.isVisible());
}

void TestPassWord::failedLoadIsReported()
{
    TestDb db;
    // The table is dropped before the screen loads, so load() itself fails.
    db.conn().execute("DROP TABLE Users");
    MessageCapture cap;
    PassWord w;
    // The failure returns false and reports it in exactly one box.
    QVERIFY(!w.load());
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.shown.first().kind, ShownMessage::Box);
}

void TestPassWord::savesNamesAndPasswordsAsTyped()
{
    TestDb db;
    Screen s;
    MessageCapture cap;
    s.btn("cmdAdd")->click();
    // The leading and trailing spaces are typed on purpose; the checks that follow show they are
    // stored unchanged.
    typeText(s.box(0), QStringLiteral(" Иван "));
    typeText(s.box(1), QStringLiteral(" п "));
    typeText(s.box(2), QStringLiteral("C"));
    s.btn("cmdUpdate")->click();
    QVERIFY(cap.shown.isEmpty());
    QCOMPARE(db.scalar("SELECT Ime FROM Users WHERE Vid='C'").toString(), QStringLiteral(" Иван "));
    QCOMPARE(db.scalar("SELECT Password FROM Users WHERE Vid='C'").toString(), QStringLiteral(" п "));
    // CheckUser takes the password first and the name second; it returns the stored kind on a
    // match and an empty string otherwise, so the spaces in the password must match exactly.
    QCOMPARE(CheckUser(QStringLiteral(" п "), QStringLiteral(" Иван ")), QStringLiteral("C"));
    QCOMPARE(CheckUser(QStringLiteral("п"), QStringLiteral(" Иван ")), QString());
    s.btn("cmdAdd")->click();
    typeText(s.box(0), QStringLiteral(" Иван "));
    typeText(s.box(1), QStringLiteral("x"));
    typeText(s.box(2), QStringLiteral("D"));
    // A second user with the same name is saved as well; nothing checks that names are unique.
    s.btn("cmdUpdate")->click(); // a repeated name is stored as well
    QCOMPARE(db.scalar("SELECT count(*) FROM Users WHERE Ime=' Иван '").toInt(), 2);
    QCOMPARE(s.w.form()->recordset().recordCount(), 2);
}

void TestPassWord::blankNameOrPasswordIsRefused()
{
    TestDb db;
    seedUsers(db);
    Screen s;
    MessageCapture cap;
    // A refusal is exactly one Info message with this caption, whose text is its two lines joined
    // by a carriage return.
    const auto refusal = [&](const char *first, const char *second) {
        return cap.shown.size() == 1 && cap.shown.at(0).kind == ShownMessage::Info
            && cap.lastCaption() == QStringLiteral("ГРЕШКА при запис!")
            && cap.lastText() == QString::fromUtf8(first) + QLatin1Char('\r') + QString::fromUtf8(second);
    };
    s.btn("cmdAdd")->click();
    s.btn("cmdUpdate")->click(); // both boxes empty
    QVERIFY2(refusal("Няма въведено име на потребителя!", "Моля, въведете име на потребителя!"),
             qPrintable(cap.lastText()));
    QVERIFY(s.w.form()->isAdding());
    // After an empty name is refused, the focus is moved to the name box.
    QCOMPARE(s.w.focusWidget(), static_cast<QWidget *>(s.box(0)));
    cap.clear();
    // A name made only of spaces counts as empty, even with a password typed.
    typeText(s.box(0), QStringLiteral("   "));
    typeText(s.box(1), QStringLiteral("x"));
    s.btn("cmdUpdate")->click(); // a name of spaces
    QVERIFY(refusal("Няма въведено име на потребителя!", "Моля, въведете име на потребителя!"));
    cap.clear();
    s.box(0)->clear();
    typeText(s.box(0), QStringLiteral("Нов"));
    s.box(1)->clear();
    typeText(s.box(1), QStringLiteral("  "));
    s.btn("cmdUpdate")->click(); // a password of spaces
    QVERIFY(refusal("Няма въведена парола на потребителя!", "Моля, въведете парола на потребителя!"));
    // A blank password is refused with the focus on the password box and its content selected,
    // ready to be typed over.
    QCOMPARE(s.w.focusWidget(), static_cast<QWidget *>(s.box(1)));
    QCOMPARE(s.box(1)->selectedText(), QStringLiteral("  "));
    // 5 rows, so none of the refused saves wrote anything.
    QCOMPARE(db.count("Users"), 5);
    QCOMPARE(s.name(), QStringLiteral("Нов")); // typed values kept
    // A correction that empties the password is refused the same way.
    s.btn("cmdCancel")->click();
    s.btn("cmdEdit")->click();
    s.box(1)->clear();
    cap.clear();
    s.btn("cmdUpdate")->click();
    QVERIFY(refusal("Няма въведена парола на потребителя!", "Моля, въведете парола на потребителя!"));
    // His stored password stays p2 after the refusal.
    QCOMPARE(db.scalar("SELECT Password FROM Users WHERE Ime='Иванов'").toString(), QStringLiteral("p2"));
}

void TestPassWord::kindIsOneLetterAndOnlyAdministratorGivesA()
{
    TestDb db;
    seedUsers(db);
    gUserVid = QStringLiteral("B");
    Screen s;
    MessageCapture cap;
    s.btn("cmdAdd")->click();
    typeText(s.box(0), QStringLiteral("Нов"));
    typeText(s.box(1), QStringLiteral("н"));
    // The kind box takes one character, so typing "BC" leaves "B".
    typeText(s.box(2), QStringLiteral("BC"));
    QCOMPARE(s.box(2)->text(), QStringLiteral("B"));
    s.btn("cmdUpdate")->click();
    QVERIFY(cap.shown.isEmpty());
    QCOMPARE(db.scalar("SELECT Vid FROM Users WHERE Ime='Нов'").toString(), QStringLiteral("B"));
    // The Cyrillic letter of a Bulgarian keyboard means the Latin one it shows.
    s.btn("cmdEdit")->click();
    s.box(2)->clear();
    // The Cyrillic в is saved as the Latin B.
    typeText(s.box(2), QStringLiteral("в"));
    s.btn("cmdUpdate")->click();
    QCOMPARE(db.scalar("SELECT Vid FROM Users WHERE Ime='Нов'").toString(), QStringLiteral("B"));

    // A full user gives no one "A", themself included.
    const QString noA = QStringLiteral("Само администратор дава вид достъп A!") + QLatin1Char('\r')
        + QStringLiteral("Моля, въведете друг вид достъп на потребителя!");
    // Both the Latin A and the Cyrillic а are refused for a user whose kind is B.
    for (const QString &a : {QStringLiteral("A"), QStringLiteral("а")}) {
        s.key(Qt::Key_Home); // Иванов, kind B
        s.btn("cmdEdit")->click();
        s.box(2)->clear();
        typeText(s.box(2), a);
        cap.clear();
        s.btn("cmdUpdate")->click();
        QCOMPARE(cap.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
        QCOMPARE(cap.lastText(), noA);
        QVERIFY(s.w.form()->isEditing());
        s.btn("cmdCancel")->click();
    }
    // Only one row has kind A, so neither attempt reached the table.
    QCOMPARE(db.scalar("SELECT count(*) FROM Users WHERE Vid='A'").toInt(), 1);
    // A kind of two letters stored elsewhere is shown whole and refused.
    db.exec("UPDATE Users SET Vid='EF' WHERE Ime='Стоев'");
    // A fresh screen reads the changed row; Стоев, kind E, is the last record, so End shows him.
    Screen t;
    t.key(Qt::Key_End);
    // A two-letter kind loaded from the table is shown whole, even though typing keeps only one
    // character.
    QCOMPARE(t.box(2)->text(), QStringLiteral("EF"));
    t.btn("cmdEdit")->click();
    cap.clear();
    t.btn("cmdUpdate")->click();
    QCOMPARE(cap.lastText(), QStringLiteral("Вид достъп е повече от една буква!") + QLatin1Char('\r')
                                 + QStringLiteral("Моля, въведете една буква за вид достъп!"));
    // An administrator does give "A".
    gUserVid = QStringLiteral("A");
    t.box(2)->clear();
    typeText(t.box(2), QStringLiteral("A"));
    cap.clear();
    t.btn("cmdUpdate")->click();
    QVERIFY(cap.shown.isEmpty());
    QCOMPARE(db.scalar("SELECT Vid FROM Users WHERE Ime='Стоев'").toString(), QStringLiteral("A"));
}

// Blank is white space of any kind and whatever draws as nothing, as at sign-in:
// a name or password of a tab (pasted), a non-breaking space or a Hangul filler
// never signs in; a kind is one letter.
void TestPassWord::whiteSpaceAndKindsNotALetterAreRefused()
{
    TestDb db;
    Screen s;
    MessageCapture cap;
    const QString noName = QStringLiteral("Няма въведено име на потребителя!\rМоля, въведете име на потребителя!");
    const QString noPassword
        = QStringLiteral("Няма въведена парола на потребителя!\rМоля, въведете парола на потребителя!");
    // Each kind refusal ends with this shared second line, after a first line that names the
    // fault.
    const QString oneLetter = QStringLiteral("\rМоля, въведете една буква за вид достъп!");
    struct Case {
        QString name, password, kind, refusal;
    };
    const QString tab = QStringLiteral("\t"), nbsp = QStringLiteral("\u00a0");
    // Each case sets name, password and kind, and gives the refusal expected; an empty kind gets a
    // message of its own.
    const Case cases[] = {
        {tab, QStringLiteral("п"), QStringLiteral("C"), noName},
        {nbsp, QStringLiteral("п"), QStringLiteral("C"), noName},
        {QStringLiteral("Нов"), tab, QStringLiteral("C"), noPassword},
        {QStringLiteral("Нов"), nbsp + QStringLiteral(" "), QStringLiteral("C"), noPassword},
        // What draws as nothing: the Hangul fillers, the blank braille pattern.
        {QStringLiteral("\u3164"), QStringLiteral("п"), QStringLiteral("C"), noName},
        {QStringLiteral("Нов"), QStringLiteral("\u3164"), QStringLiteral("C"), noPassword},
        {QStringLiteral("Нов"), QStringLiteral("\u2800\u2800"), QStringLiteral("C"), noPassword},
        {QStringLiteral("Нов"), QStringLiteral("\u115f\u1160\uffa0"), QStringLiteral("C"), noPassword},
        {QStringLiteral("Нов"), QStringLiteral("п"), QStringLiteral("1"), QStringLiteral("Вид достъп не е буква!") + oneLetter},
        {QStringLiteral("Нов"), QStringLiteral("п"), QStringLiteral("*"), QStringLiteral("Вид достъп не е буква!") + oneLetter},
        {QStringLiteral("Нов"), QStringLiteral("п"), QString(), QStringLiteral("Няма въведен вид достъп!") + oneLetter},
    };
    // Add is clicked once: every case is refused, so the form stays adding through all of them.
    s.btn("cmdAdd")->click();
    for (const Case &c : cases) {
        // All three boxes are cleared, so no value from the previous case is left behind.
        for (int i = 0; i < 3; ++i)
            s.box(i)->clear();
        s.box(0)->insert(c.name); // as pasted: the Tab key leaves the box
        s.box(1)->insert(c.password);
        typeText(s.box(2), c.kind);
        cap.clear();
        s.btn("cmdUpdate")->click();
        QCOMPARE(cap.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
        QCOMPARE(cap.lastText(), c.refusal);
        QVERIFY(s.w.form()->isAdding());
    }
    // Only the starting row remains, so none of the cases was saved.
    QCOMPARE(db.count("Users"), 1);
    // A control character cannot be typed back into the sign-in's one line: the
    // boxes leave it out of what is pasted, and the rule (that of a restored
    // archive's users too) refuses a name or password that holds one.
    s.box(0)->clear();
    s.box(0)->insert(QStringLiteral("Ив\tан"));
    // The tab is dropped from the pasted text, so the box holds Иван.
    QCOMPARE(s.box(0)->text(), QStringLiteral("Иван"));
    // checkUserFields is called directly with name, password, kind and the acting user's kind, and
    // returns the refusal text; the control character is tested this way because the box would
    // drop it on paste.
    QCOMPARE(checkUserFields(QStringLiteral("Ив\tан"), QStringLiteral("п"), QStringLiteral("C"), QStringLiteral("A"), nullptr),
             QStringLiteral("Името на потребителя съдържа нов ред или управляващ знак!\rМоля, въведете името на един ред!"));
    QCOMPARE(checkUserFields(QStringLiteral("Нов"), QStringLiteral("па\nрола"), QStringLiteral("C"), QStringLiteral("A"), nullptr),
             QStringLiteral("Паролата съдържа нов ред или управляващ знак!\rМоля, въведете паролата на един ред!"));
    s.box(0)->clear();
    s.box(0)->insert(QStringLiteral("Нов"));
    // A Cyrillic letter is a kind too.
    s.box(2)->clear();
    typeText(s.box(2), QStringLiteral("д"));
    cap.clear();
    s.btn("cmdUpdate")->click();
    QVERIFY(cap.shown.isEmpty());
    // The Cyrillic д is stored upper-cased as Д.
    QCOMPARE(db.scalar("SELECT Vid FROM Users WHERE Ime='Нов'").toString(), QStringLiteral("Д"));
    // A password stored elsewhere with a hidden character (here a tab) could never
    // be typed back at sign-in, where the boxes leave such characters out: saved
    // again, it is refused.
    db.exec("INSERT INTO Users (Ime, Password, Vid) VALUES ('Стар', 'па' || char(9) || 'рола', 'C')");
    Screen t;
    t.key(Qt::Key_Home);
    QCOMPARE(t.name(), QStringLiteral("Стар"));
    t.btn("cmdEdit")->click();
    cap.clear();
    t.btn("cmdUpdate")->click();
    // This refusal differs from the one for a typed or pasted value and asks for the password
    // again; the form stays editing.
    QCOMPARE(cap.lastText(), QStringLiteral("Паролата съдържа нов ред или скрит знак!\rМоля, въведете паролата отново!"));
    QVERIFY(t.w.form()->isEditing());
}

void TestPassWord::answeredBoxNeverOwnsTheScreen()
{
    TestDb db;
    seedUsers(db);
    // A modal loop that never returns would block the test thread, so the watchdog ends the run
    // after 20 seconds.
    Watchdog dog(20);
    QWidget main;
    main.resize(500, 400);
    main.show();
    // The main window must really be active before the box is shown, so the window activation
    // checked below is real.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    BoxWatch watch; // refuses every question
    Dialog &box = Dialog::instance();
    // BoxWatch answers no, so ask returns false and the box is hidden again.
    QVERIFY(!Dialog::ask(QString(), QStringLiteral("Въпрос")));
    QVERIFY(!box.isVisible());
    // The answered box's activation arrives after it hid.
    QApplication::setActiveWindow(&box);
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&box));

    QWidget *opener = nullptr;
    // The zero timer runs inside the modal loop that showPassWord enters, which is the only way to
    // act on the screen while that call blocks.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<PassWord *>(QApplication::activeModalWidget());
        QVERIFY(w);
        // The screen's parent is recorded here and checked after showPassWord returns.
        opener = w->parentWidget();
        w->form()->button(QStringLiteral("cmdDelete"))->click(); // a question over the screen
        DiaInf::show(QStringLiteral("Съобщение")); // then a message
        // Closing the screen ends the modal loop and lets showPassWord return.
        w->close();
    });
    showPassWord();
    // The screen opened over the main window, not over the answered box that was last active.
    QCOMPARE(opener, &main);
    // Three items were seen: the first question, the delete question (refused, so no second one
    // follows) and the message.
    QCOMPARE(watch.seen.size(), 3);
    QCOMPARE(watch.seen.at(1).second, QStringLiteral("Наистна ли искате да изтриете записа?"));

    // A window made over the box (as screens were) gets no question that would
    // make the box its owner's owner.
    QDialog over(&box);
    over.setModal(true);
    over.show();
    QVERIFY(!Dialog::ask(QString(), QStringLiteral("Въпрос над прозореца")));
    DiaInf::show(QStringLiteral("Съобщение"));
    // Two more items make 5, and the refused delete left all 5 users in the table.
    QCOMPARE(watch.seen.size(), 5);
    QCOMPARE(db.count("Users"), 5);
}

// QTEST_MAIN supplies main() and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPassWord)
#include "test_password.moc"
