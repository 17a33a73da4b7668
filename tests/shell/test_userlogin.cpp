/*
 * Tests the sign-in check and its dialog, each against a fresh test database. CheckUser(password,
 * name) is called directly, and UserLogin is driven through its name list, name and password
 * boxes, and OK and Exit buttons. Each TestDb already holds an admin user with password admin and
 * Vid A, and addUser adds more rows. MessageCapture records the messages the code shows, so tests
 * compare exact texts, captions and counts. Results are read from the globals gLoginOK and
 * gUserVid, which init resets, and from the dialog's OK field.
 */
#include "backends.h"
#include "common/globals.h"
#include "dialogs/messages.h"
#include "platform/database.h"
#include "shell/userlogin.h"
#include "layoutcheck.h"
#include "testdb.h"
#include "typing.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kelm;

namespace {
// The wrong-password text, compared whole, so its trailing blanks and the carriage return between
// its two sentences must match the dialog's exactly.
const QString kWrong = QStringLiteral("Парола е невалидна! ") + QLatin1Char('\r') + QStringLiteral("Опитайте отново! ");

// Vid is a QVariant so a row can be stored with a null Vid, as pickListListsOnlyRestrictedUsers
// does.
void addUser(TestDb &db, const QString &name, const QString &pw, const QVariant &vid)
{
    db.exec(QStringLiteral("INSERT INTO Users (Ime, Password, Vid) VALUES (?, ?, ?)"), {name, pw, vid});
}
} // namespace

// Each private slot is one test case; QtTest calls init before every one of them.
class TestUserLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void checkUserIsExact();
    void checkUserLastMatchWins();
    void checkUserEmptyTable();
    void blankNameNeverSignsIn();
    void blankStoredPasswordNeverSignsIn();
    void controlNamesTextsAndTips();
    void pickListListsOnlyRestrictedUsers();
    void choosingFromListFillsNameBox();
    void fullUserTypesNameAndSignsIn();
    void enterIsOkEscIsExit();
    void wrongPasswordStaysAndSelectsName();
    void missingDatabaseIsReportedNotFatal();
    void runUserLoginModal();
};

// Without this reset, a sign-in in one test would leave gLoginOK or gUserVid set for the next one.
void TestUserLogin::init()
{
    gLoginOK = false;
    gUserVid.clear();
}

void TestUserLogin::checkUserIsExact()
{
    TestDb db;
    addUser(db, QStringLiteral("Иван"), QStringLiteral("Тайна1"), QStringLiteral("C"));
    MessageCapture cap;
    // The password comes first and the name second. A match returns that row's Vid and sets
    // gLoginOK.
    QCOMPARE(CheckUser(QStringLiteral("Тайна1"), QStringLiteral("Иван")), QStringLiteral("C"));
    QVERIFY(gLoginOK);
    // Both the name and the password are compared case-sensitively and without trimming, so a
    // changed letter case or an added blank gives an empty result.
    QCOMPARE(CheckUser(QStringLiteral("тайна1"), QStringLiteral("Иван")), QString());
    QVERIFY(!gLoginOK);
    QCOMPARE(CheckUser(QStringLiteral("Тайна1"), QStringLiteral("иван")), QString());
    QVERIFY(!gLoginOK);
    QCOMPARE(CheckUser(QStringLiteral("Тайна1"), QStringLiteral("Иван ")), QString());
    QCOMPARE(CheckUser(QStringLiteral("Тайна1 "), QStringLiteral("Иван")), QString());
    QCOMPARE(CheckUser(QStringLiteral("Тайна1"), QStringLiteral(" Иван")), QString());
    // The admin row seeded by TestDb.
    QCOMPARE(CheckUser(QStringLiteral("admin"), QStringLiteral("admin")), QStringLiteral("A"));
    // A password of one user with another user's name is no match.
    QCOMPARE(CheckUser(QStringLiteral("admin"), QStringLiteral("Иван")), QString());
    QVERIFY(!gLoginOK);
    // A table that has rows shows no message, even when nothing matches.
    QVERIFY(cap.shown.isEmpty());
}

void TestUserLogin::checkUserLastMatchWins()
{
    TestDb db;
    addUser(db, QStringLiteral("Мария"), QStringLiteral("x"), QStringLiteral("C"));
    addUser(db, QStringLiteral("Ана"), QStringLiteral("x"), QStringLiteral("D"));
    addUser(db, QStringLiteral("Мария"), QStringLiteral("x"), QStringLiteral("B"));
    addUser(db, QStringLiteral("Яна"), QStringLiteral("x"), QStringLiteral("E"));
    // Both Мария rows match; the later one, with Vid B, is the one returned.
    QCOMPARE(CheckUser(QStringLiteral("x"), QStringLiteral("Мария")), QStringLiteral("B"));
    QVERIFY(gLoginOK);
    // A later non-matching row does not undo a match.
    QCOMPARE(CheckUser(QStringLiteral("x"), QStringLiteral("Ана")), QStringLiteral("D"));
    QVERIFY(gLoginOK);
}

void TestUserLogin::checkUserEmptyTable()
{
    TestDb db;
    db.exec(QStringLiteral("DELETE FROM Users"));
    MessageCapture cap;
    // Set beforehand to prove that CheckUser clears gLoginOK on an empty table.
    gLoginOK = true;
    QCOMPARE(CheckUser(QStringLiteral("admin"), QStringLiteral("admin")), QString());
    QVERIFY(!gLoginOK);
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastText(), QStringLiteral("Постави въвеждане на администратор"));
    QCOMPARE(cap.lastCaption(), QStringLiteral("Тревалон"));
    QCOMPARE(cap.shown.at(0).kind, ShownMessage::Box);

    // Through the dialog: the empty-table notice, then the wrong-password message.
    UserLogin dlg;
    dlg.show();
    // Clearing here means the counts below cover only the click.
    cap.clear();
    dlg.cmdOK->click();
    // One click gives two messages: the empty-table notice from CheckUser, then the wrong-password
    // text.
    QCOMPARE(cap.shown.size(), 2);
    QCOMPARE(cap.shown.at(1).text, kWrong);
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.OK);
}

void TestUserLogin::blankNameNeverSignsIn()
{
    TestDb db;
    // Rows an earlier version let in: no name, or a name of spaces.
    addUser(db, QString(), QString(), QStringLiteral("B"));
    addUser(db, QStringLiteral("  "), QStringLiteral("x"), QStringLiteral("C"));
    UserLogin dlg;
    dlg.show();
    MessageCapture cap;
    // With both boxes empty, the row with an empty name and an empty password still does not sign
    // in.
    dlg.cmdOK->click(); // both boxes empty
    QCOMPARE(cap.lastText(), kWrong);
    QVERIFY(!dlg.OK);
    QVERIFY(!gLoginOK);
    // A name of two blanks with that row's own password is refused as well.
    typeText(dlg.txtUserName, QStringLiteral("  "));
    typeText(dlg.txtPassword, QStringLiteral("x"));
    cap.clear();
    dlg.cmdOK->click();
    QCOMPARE(cap.lastText(), kWrong);
    QVERIFY(!dlg.OK);
    QVERIFY(gUserVid.isEmpty());
    QVERIFY(dlg.isVisible());
    // Neither blank name is offered in the pick list.
    QCOMPARE(dlg.Combo->count(), 0); // nothing blank to pick
}

// Users stored with a blank password by an earlier version: not even the empty
// box lets them in, and they hear whom to ask.
void TestUserLogin::blankStoredPasswordNeverSignsIn()
{
    TestDb db;
    // Also what draws as nothing: the Hangul fillers, the blank braille pattern.
    const QString blanks[] = {QString(), QStringLiteral("  "), QStringLiteral("\t"), QStringLiteral("\u00a0"),
                              QStringLiteral("\u3164"), QStringLiteral("\u2800\u2800"),
                              QStringLiteral("\u115f\u1160\uffa0")};
    // Seven Иван rows with the same Vid, one for each blank-looking password.
    for (const QString &pw : blanks)
        addUser(db, QStringLiteral("Иван"), pw, QStringLiteral("B"));
    // The seeded admin row loses its password, and a second admin row gets only a no-break space,
    // so both of admin's rows have blank passwords.
    db.exec(QStringLiteral("UPDATE Users SET Password='' WHERE Ime='admin'"));
    addUser(db, QStringLiteral("admin"), QStringLiteral("\u00a0"), QStringLiteral("A"));
    const QString askAdmin = QStringLiteral("Потребителят няма парола! ") + QLatin1Char('\r')
        + QStringLiteral("Помолете администратора да ви даде парола! ");
    MessageCapture cap;
    for (const QString &name : {QStringLiteral("Иван"), QStringLiteral("admin")}) {
        for (const QString &pw : blanks) {
            QCOMPARE(CheckUser(pw, name), QString());
            QVERIFY(!gLoginOK);
        }
        UserLogin dlg;
        dlg.show();
        // The combo box serves as the name box here. Its line edit takes the typed name.
        dlg.Combo->setFocus();
        typeText(dlg.Combo->lineEdit(), name);
        cap.clear();
        dlg.cmdOK->click(); // the password box empty
        // A user whose stored passwords are all blank gets exactly one message. It asks the user
        // to get a password from the administrator instead of saying the password is wrong.
        QCOMPARE(cap.shown.size(), 1);
        QCOMPARE(cap.lastText(), askAdmin);
        QCOMPARE(cap.lastCaption(), QStringLiteral("Парола"));
        QVERIFY(!dlg.OK);
        QVERIFY(dlg.isVisible());
        QVERIFY(gUserVid.isEmpty());
    }
}

void TestUserLogin::controlNamesTextsAndTips()
{
    TestDb db;
    {
        // In a larger font the captions and buttons still show whole, beside their boxes.
        const QFont normal = QApplication::font();
        QFont big = normal;
        big.setPointSizeF(normal.pointSizeF() * 1.5);
        QApplication::setFont(big);
        UserLogin large;
        large.show();
        checkNoOverlap(&large);
        // The font is put back before the next dialog is built, so the checks below see the normal
        // size.
        QApplication::setFont(normal);
    }
    UserLogin dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Парола"));
    // Both captions share one object name and are reached through the lblLabels array.
    const auto labels = dlg.findChildren<QLabel *>(QStringLiteral("lblLabels"));
    QCOMPARE(labels.size(), 2);
    QCOMPARE(dlg.lblLabels[0]->text(), QStringLiteral("Потребител"));
    QCOMPARE(dlg.lblLabels[1]->text(), QStringLiteral("Парола"));
    auto *name = dlg.findChild<QLineEdit *>(QStringLiteral("txtUserName"));
    auto *combo = dlg.findChild<QComboBox *>(QStringLiteral("Combo"));
    auto *pw = dlg.findChild<QLineEdit *>(QStringLiteral("txtPassword"));
    auto *ok = dlg.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    auto *cancel = dlg.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    QVERIFY(name && combo && pw && ok && cancel);
    // The pick list and the name box take the same place; after a choice the list hides and the
    // name box shows, as choosingFromListFillsNameBox checks.
    QCOMPARE(combo->geometry(), name->geometry());
    QCOMPARE(pw->echoMode(), QLineEdit::Password);
    QVERIFY(ok->isDefault());
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(cancel->text(), QStringLiteral("Изход"));
    QCOMPARE(name->toolTip(), QStringLiteral("Въведи име на потребител"));
    QCOMPARE(pw->toolTip(), QStringLiteral("Въведи код за достъп"));
    QCOMPARE(ok->toolTip(), QStringLiteral("Потвърждение на въведените данни"));
    QCOMPARE(cancel->toolTip(), QStringLiteral("Отказ от въведените данни"));
    // That is 250 by 95 pixels.
    QCOMPARE(dlg.size(), QSize(3750 / 15, 1425 / 15));
}

void TestUserLogin::pickListListsOnlyRestrictedUsers()
{
    TestDb db;
    addUser(db, QStringLiteral("Шеф"), QStringLiteral("1"), QStringLiteral("B"));
    addUser(db, QStringLiteral("Петър"), QStringLiteral("1"), QStringLiteral("C"));
    // Rows with Vid B, with Vid A (the seeded admin) and with no Vid are left out of the list; C
    // and lower-case a stay in.
    addUser(db, QStringLiteral("Без вид"), QStringLiteral("1"), QVariant());
    addUser(db, QStringLiteral("Малко а"), QStringLiteral("1"), QStringLiteral("a"));
    UserLogin dlg;
    QStringList items;
    for (int i = 0; i < dlg.Combo->count(); ++i)
        items << dlg.Combo->itemText(i);
    // Sorted, so the check does not depend on the order the dialog loads the rows in.
    items.sort();
    QCOMPARE(items, (QStringList{QStringLiteral("Малко а"), QStringLiteral("Петър")}));
    // Nothing is chosen at the start, so the user must pick or type a name.
    QVERIFY(dlg.Combo->currentText().isEmpty());
}

void TestUserLogin::choosingFromListFillsNameBox()
{
    TestDb db;
    addUser(db, QStringLiteral("Петър"), QStringLiteral("п1"), QStringLiteral("C"));
    addUser(db, QStringLiteral("Георги"), QStringLiteral("г1"), QStringLiteral("D"));
    UserLogin dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(dlg.Combo->isVisible());
    const int idx = dlg.Combo->findText(QStringLiteral("Георги"));
    QVERIFY(idx >= 0);
    dlg.Combo->showPopup();
    QAbstractItemView *view = dlg.Combo->view();
    // The popup opens and closes asynchronously, so QTRY_VERIFY polls until the view shows.
    QTRY_VERIFY(view->isVisible());
    // Clicks at the centre of Георги's row, as a user would, rather than setting the index in
    // code.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(idx, 0)).center());
    QTRY_VERIFY(!dlg.Combo->isVisible());
    QVERIFY(dlg.txtUserName->isVisible());
    QCOMPARE(dlg.txtUserName->text(), QStringLiteral("Георги"));

    MessageCapture cap;
    dlg.txtPassword->setFocus();
    typeText(dlg.txtPassword, QStringLiteral("г1"));
    dlg.cmdOK->click();
    QVERIFY(cap.shown.isEmpty());
    QVERIFY(dlg.OK);
    QCOMPARE(gUserVid, QStringLiteral("D"));
    // A successful sign-in closes the dialog.
    QVERIFY(!dlg.isVisible());
}

void TestUserLogin::fullUserTypesNameAndSignsIn()
{
    TestDb db;
    addUser(db, QStringLiteral("Шеф"), QStringLiteral("ш"), QStringLiteral("B"));
    addUser(db, QStringLiteral("Петър"), QStringLiteral("п"), QStringLiteral("C"));
    UserLogin dlg;
    dlg.show();
    // A B user is not in the list, but typing the name still signs in.
    QVERIFY(dlg.Combo->findText(QStringLiteral("Шеф")) < 0);
    dlg.Combo->setFocus();
    typeText(dlg.Combo->lineEdit(), QStringLiteral("Шеф"));
    QCOMPARE(dlg.Combo->currentText(), QStringLiteral("Шеф"));
    typeText(dlg.txtPassword, QStringLiteral("ш"));
    MessageCapture cap;
    dlg.cmdOK->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QVERIFY(dlg.OK);
    QCOMPARE(gUserVid, QStringLiteral("B"));
}

void TestUserLogin::enterIsOkEscIsExit()
{
    TestDb db;
    {
        UserLogin dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.Combo->setFocus();
        typeText(dlg.Combo->lineEdit(), QStringLiteral("admin"));
        dlg.txtPassword->setFocus();
        typeText(dlg.txtPassword, QStringLiteral("admin"));
        QCOMPARE(dlg.txtPassword->text(), QStringLiteral("admin"));
        // OK is the default button, so Return in the password box accepts the dialog.
        QTest::keyClick(dlg.txtPassword, Qt::Key_Return);
        QVERIFY(dlg.OK);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(gUserVid, QStringLiteral("A"));
    }
    {
        UserLogin dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.txtPassword->setFocus();
        typeText(dlg.txtPassword, QStringLiteral("admin"));
        // Escape rejects the dialog, even with the right password typed.
        QTest::keyClick(dlg.txtPassword, Qt::Key_Escape);
        QVERIFY(!dlg.OK);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
}

void TestUserLogin::wrongPasswordStaysAndSelectsName()
{
    TestDb db;
    UserLogin dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.Combo->setFocus();
    typeText(dlg.Combo->lineEdit(), QStringLiteral("admin"));
    // The password differs from admin's only in letter case.
    typeText(dlg.txtPassword, QStringLiteral("Admin"));
    MessageCapture cap;
    dlg.cmdOK->click();
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastText(), kWrong);
    QCOMPARE(cap.lastCaption(), QStringLiteral("Парола"));
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.OK);
    QVERIFY(gUserVid.isEmpty());
    QVERIFY(dlg.txtUserName->isVisible());
    // After a refusal, focus goes to the name box with the whole name selected.
    QCOMPARE(dlg.focusWidget(), static_cast<QWidget *>(dlg.txtUserName));
    QCOMPARE(dlg.txtUserName->selectedText(), QStringLiteral("admin"));

    // The user types over the selected name and tries again.
    typeText(dlg.txtUserName, QStringLiteral("admin"));
    // typeText adds to what is there, so the old password is cleared first.
    dlg.txtPassword->clear();
    typeText(dlg.txtPassword, QStringLiteral("admin"));
    cap.clear();
    dlg.cmdOK->click();
    QVERIFY(cap.shown.isEmpty());
    QVERIFY(dlg.OK);
}

void TestUserLogin::missingDatabaseIsReportedNotFatal()
{
    // Skipped in the PostgreSQL run, where there is no database file to remove.
    SQLITE_ONLY("a Kelm.mdb removed under the sign-in");
    TestDb db;
    // The file is removed after TestDb has opened it, so the dialog is the first code to find it
    // gone.
    QVERIFY(QFile::remove(gDbPath));
    MessageCapture cap;
    UserLogin dlg;
    // Building the dialog reports the missing file once, naming its path, and leaves the list
    // empty.
    QCOMPARE(cap.shown.size(), 1);
    QVERIFY(cap.lastText().contains(gDbPath));
    QCOMPARE(dlg.Combo->count(), 0);
    dlg.show();
    cap.clear();
    dlg.cmdOK->click();
    QCOMPARE(cap.shown.size(), 1);
    // OK reports the error code ErrFileNotFound, then a colon, and the dialog stays open.
    QVERIFY(cap.lastText().startsWith(QString::number(ErrFileNotFound) + ":"));
    QVERIFY(!dlg.OK);
    QVERIFY(dlg.isVisible());
    dlg.cmdCancel->click();
    QVERIFY(!dlg.isVisible());
    QVERIFY(!dlg.OK);
    // Neither the failed sign-in nor Exit creates the database file again.
    QVERIFY(!QFile::exists(gDbPath));
}

void TestUserLogin::runUserLoginModal()
{
    TestDb db;
    addUser(db, QStringLiteral("Петър"), QStringLiteral("п"), QStringLiteral("C"));
    // The timer fires only once runUserLogin's modal loop is running, so the dialog is then the
    // active modal widget.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<UserLogin *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        typeText(dlg->Combo->lineEdit(), QStringLiteral("Петър"));
        typeText(dlg->txtPassword, QStringLiteral("п"));
        dlg->cmdOK->click();
    });
    // runUserLogin returns true on a sign-in and leaves that user's Vid in gUserVid.
    QVERIFY(runUserLogin());
    QCOMPARE(gUserVid, QStringLiteral("C"));

    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<UserLogin *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->cmdCancel->click();
    });
    // Cleared so that the check after Exit shows runUserLogin leaves gUserVid empty.
    gUserVid.clear();
    QVERIFY(!runUserLogin());
    QVERIFY(gUserVid.isEmpty());
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestUserLogin)
#include "test_userlogin.moc"
