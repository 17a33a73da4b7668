/*
 * Tests the start-up checks on a Kelm.mdb file and the screens shown around the start: refusing a
 * missing, foreign, tampered or later database, bringing an earlier one up to date, the window
 * title, the splash and about forms, the system-information button, and how escaped exceptions are
 * reported. Each test records the messages it triggers in a MessageCapture and checks their count
 * and text. TestDb supplies a fresh database where one is needed. Raw file bytes are compared
 * before and after a check to prove the check wrote nothing. init installs a fake URL opener
 * before every test, so no real browser is started.
 */
#include "backends.h"
#include "common/globals.h"
#include "dialogs/messages.h"
#include "common/currency.h"
#include "platform/database.h"
#include "platform/schemaupgrade.h"
#include "shell/companydata.h"
#include "platform/version.h"
#include "shell/application.h"
#include "shell/frmabout.h"
#include "shell/frmsplash.h"
#include "shell/startup.h"
#include "testdb.h"

#include <QtTest>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>

using namespace kelm;

namespace {

// Each URL handed to the opener, in call order; init clears it before every test.
QList<QUrl> s_opened;
// What the fake opener reports back; a test sets it to false to see how the about box handles a
// page that cannot be opened.
bool s_openerResult = true;
bool fakeOpener(const QUrl &url)
{
    // Records the URL and opens nothing, so tests can check exactly which page would have been
    // opened.
    s_opened.append(url);
    return s_openerResult;
}

// A widget whose event handler fails the way a screen's command can.
class Failing : public QWidget {
protected:
    // A User event first sets a wait cursor and then throws a DbError, so a test can see both the
    // report and the cursor being restored. User+1 throws an exception that is not a database
    // error. Every other event goes to QWidget as usual.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            throw DbError(ErrSql, QStringLiteral("no such table: tabl"));
        }
        if (e->type() == QEvent::User + 1)
            throw std::runtime_error("out of range");
        return QWidget::event(e);
    }
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void mainDatabaseCheckedBeforeSignIn();
    void mainEndsWhenTheDatabaseIsMissing();
    void earlierDatabaseBroughtUpToDateBeforeSignIn();
    void newInstallIsInEuro();
    void titleCarriesVersionAndCompany();
    void splashLabels();
    void aboutBoxTextsAndKeys();
    void aboutLinkOpensMakerPage();
    void sysInfoUnavailableOrStarted();
    void escapedExceptionIsReportedNotFatal();
    void guardedCommandReportsEachKindOfFailure();
};

// Runs before each test: the opener answers true again and the fake is reinstalled.
void TestStartup::init()
{
    s_opened.clear();
    s_openerResult = true;
    setUrlOpener(&fakeOpener);
}

// Shows one message per refused file, and none for a good one. In every case the file on disk must
// stay as the check found it.
void TestStartup::mainDatabaseCheckedBeforeSignIn()
{
    SQLITE_ONLY("the checks of a Kelm.mdb file");
    MessageCapture capture;
    QTemporaryDir dir;
    // Missing: a message naming the file, and no file appears.
    const QString missing = dir.filePath(QStringLiteral("Kelm.mdb"));
    QVERIFY(!checkMainDatabase(missing));
    QCOMPARE(capture.shown.size(), 1);
    QVERIFY(capture.lastText().contains(missing));
    QVERIFY(capture.lastText().contains(QStringLiteral("не съществува")));
    QVERIFY(!QFile::exists(missing));

    // Not a database at all.
    {
        QFile f(missing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Standard Jet DB and then some bytes");
    }
    QVERIFY(!checkMainDatabase(missing));
    QCOMPARE(capture.shown.size(), 2);
    QVERIFY(capture.lastText().contains(missing));
    QCOMPARE(QFileInfo(missing).size(), qint64(35));

    // A database of some other program.
    QFile::remove(missing);
    {
        const QString name = QStringLiteral("foreign");
        {
            // The inner scope destroys this QSqlDatabase handle before removeDatabase, which Qt
            // requires for the connection to be removed cleanly.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(missing);
            QVERIFY(db.open());
            QSqlQuery(db).exec(QStringLiteral("CREATE TABLE Orders (ID INTEGER PRIMARY KEY)"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    QVERIFY(!checkMainDatabase(missing));
    QCOMPARE(capture.shown.size(), 3);
    QVERIFY(capture.lastText().contains(QStringLiteral("не е база данни на програмата")));

    // Ours: no message.
    TestDb db;
    // A TestDb file passes, so the message count stays at the three from the refused cases.
    QVERIFY(checkMainDatabase(db.dbPath()));
    QCOMPARE(capture.shown.size(), 3);
}

// Main without a folder argument looks beside the executable. It stores that path in gDbPath,
// returns 1, creates no file and leaves gMain null.
void TestStartup::mainEndsWhenTheDatabaseIsMissing()
{
    // The program folder of this test program holds no Kelm.mdb.
    const QString expected = QCoreApplication::applicationDirPath() + QStringLiteral("/Kelm.mdb");
    // A real file there would make the missing-file case untestable, so the test is skipped
    // instead.
    if (QFile::exists(expected))
        QSKIP("a Kelm.mdb lies beside the test program");
    MessageCapture capture;
    QCOMPARE(Main(*static_cast<QApplication *>(QCoreApplication::instance())), 1);
    QCOMPARE(gDbPath, expected);
    QCOMPARE(capture.shown.size(), 1);
    QVERIFY(capture.lastText().contains(expected));
    QVERIFY(!QFile::exists(expected));
    QCOMPARE(gMain, nullptr);
}

namespace {
// Opens a separate Connection on the file at path and returns the first value of sql, reading what
// is actually stored.
QVariant scalarOf(const QString &path, const QString &sql)
{
    Connection c;
    c.open(QStringLiteral("PROVIDER=x;Data Source=%1;Jet OLEDB:Database Password=x;").arg(path));
    return c.scalar(sql);
}
// Returns an empty array when the file cannot be opened; the whole-file comparisons use it to
// prove nothing was written.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Every Kelm.mdb written before the company row knew its currency is in leva:
// the start brings it up to date before the sign-in, in one step that changes
// nothing else; a tampered one or one of a later version is still refused with
// a message, and left as it is.
void TestStartup::earlierDatabaseBroughtUpToDateBeforeSignIn()
{
    SQLITE_ONLY("the schema upgrade of a Kelm.mdb");
    MessageCapture capture;
    TestDb db;
    db.exec(QStringLiteral("UPDATE KelmCfg SET UserName=?, UserCity=?"),
            {QStringLiteral("Д'Арк ООД"), QStringLiteral("Русе")});
    db.exec(QStringLiteral("INSERT INTO tabl (Data, kola, Klient, km, ton, Tarifa, bruto) VALUES ('2025-12-30', "
                           "'CA1234AB', '100%_чист', 120, 20, 0.1, 240)"));
    // rowsBefore joins Klient and bruto of every row, so any change to an existing row changes
    // this string.
    db.makeGenerationZero();
    const QString rowsBefore = scalarOf(db.dbPath(), QStringLiteral("SELECT group_concat(Klient || bruto) FROM tabl")).toString();

    QVERIFY(checkMainDatabase(db.dbPath()));
    QCOMPARE(capture.shown.size(), 0);
    // After the upgrade user_version equals kSchemaGeneration and Valuta is BGN, because earlier
    // databases kept amounts in leva.
    QCOMPARE(scalarOf(db.dbPath(), QStringLiteral("PRAGMA user_version")).toInt(), kSchemaGeneration);
    QCOMPARE(scalarOf(db.dbPath(), QStringLiteral("SELECT Valuta FROM KelmCfg")).toString(), QStringLiteral("BGN"));
    QCOMPARE(scalarOf(db.dbPath(), QStringLiteral("SELECT UserName || UserCity FROM KelmCfg")).toString(),
             QStringLiteral("Д'Арк ООДРусе"));
    QCOMPARE(scalarOf(db.dbPath(), QStringLiteral("SELECT group_concat(Klient || bruto) FROM tabl")).toString(), rowsBefore);
    // Now exactly the schema a new install has: a restore takes it as it is.
    QVERIFY(isWholeKelmDatabase(db.dbPath()));
    QVERIFY(LoadCompanyData());
    QCOMPARE(dataCurrency(), Currency::Leva);
    // A second start finds it up to date and writes nothing.
    const QByteArray upgraded = bytesOf(db.dbPath());
    QVERIFY(checkMainDatabase(db.dbPath()));
    QCOMPARE(bytesOf(db.dbPath()), upgraded);

    // Refused, with a message naming the file, and left as they were: an earlier
    // database with a trigger, a view or a column of its own; one of a later
    // version.
    const QList<QStringList> refused = {
        {QStringLiteral("CREATE TRIGGER t AFTER INSERT ON tabl BEGIN DELETE FROM tabl; END")},
        {QStringLiteral("CREATE VIEW v AS SELECT * FROM tabl")},
        {QStringLiteral("ALTER TABLE KelmCfg ADD COLUMN Extra TEXT")},
        {QStringLiteral("ALTER TABLE tabl ADD COLUMN Extra TEXT")},
    };
    // Each case takes an earlier-generation database with one extra trigger, view or column. The
    // connection is closed before the bytes are read, so the file holds every write. The check
    // must then add exactly one message and leave the bytes unchanged.
    for (const QStringList &change : refused) {
        TestDb tampered;
        tampered.makeGenerationZero();
        for (const QString &sql : change)
            tampered.exec(sql);
        tampered.conn().close();
        const QByteArray before = bytesOf(tampered.dbPath());
        const int shown = int(capture.shown.size());
        QVERIFY2(!checkMainDatabase(tampered.dbPath()), qPrintable(change.first()));
        QCOMPARE(capture.shown.size(), shown + 1);
        QVERIFY(capture.lastText().contains(tampered.dbPath()));
        QVERIFY(capture.lastText().contains(QStringLiteral("не е база данни на програмата")));
        QCOMPARE(bytesOf(tampered.dbPath()), before);
    }
    TestDb later;
    // One generation above kSchemaGeneration counts as written by a later version of the program.
    later.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaGeneration + 1));
    later.conn().close();
    const QByteArray before = bytesOf(later.dbPath());
    QVERIFY(!checkMainDatabase(later.dbPath()));
    QVERIFY(capture.lastText().contains(later.dbPath()));
    QVERIFY2(capture.lastText().contains(QStringLiteral("по-нова версия на програмата")), qPrintable(capture.lastText()));
    QCOMPARE(bytesOf(later.dbPath()), before);
}

// A new install's database keeps its amounts in euro, at this program's
// generation, and the start takes it as it is.
void TestStartup::newInstallIsInEuro()
{
    SQLITE_ONLY("the generation and bytes of a new Kelm.mdb");
    MessageCapture capture;
    TestDb db;
    QCOMPARE(db.scalar(QStringLiteral("SELECT Valuta FROM KelmCfg")).toString(), QStringLiteral("EUR"));
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA user_version")).toInt(), kSchemaGeneration);
    // Closed so the byte snapshot reflects everything TestDb wrote before the check runs.
    db.conn().close();
    const QByteArray before = bytesOf(db.dbPath());
    QVERIFY(checkMainDatabase(db.dbPath()));
    QCOMPARE(bytesOf(db.dbPath()), before);
    QVERIFY(isWholeKelmDatabase(db.dbPath()));
    // Leva is set first, so the Euro result can only come from LoadCompanyData reading the file,
    // not from earlier state.
    setDataCurrency(Currency::Leva);
    QVERIFY(LoadCompanyData());
    QCOMPARE(dataCurrency(), Currency::Euro);
    QCOMPARE(capture.shown.size(), 0);
}

void TestStartup::titleCarriesVersionAndCompany()
{
    // gFirmName is global; each test clears it at the end so the others start with no company
    // name.
    gFirmName.clear();
    // With no company name the title still ends with the " - " separator.
    QCOMPARE(mainWindowTitle(), QStringLiteral("Тревалон 2.3.4 - "));
    QVERIFY(mainWindowTitle().endsWith(QStringLiteral(" - ")));
    gFirmName = QStringLiteral("Д'Арк ООД");
    QCOMPARE(mainWindowTitle(), QStringLiteral("Тревалон ") + versionFull() + QStringLiteral(" - Д'Арк ООД"));
    gFirmName.clear();
}

void TestStartup::splashLabels()
{
    gFirmName.clear();
    FrmSplash s;
    auto text = [&s](const char *name) {
        auto *l = s.findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("(missing)");
    };
    QCOMPARE(text("lblProductName"), QStringLiteral("Тревалон"));
    QCOMPARE(text("lblVersion"), QStringLiteral("Версия 2.3.4"));
    // The company data is read only after the sign-in.
    QCOMPARE(text("lblCompanyProduct"), QString());
    QVERIFY(!userLoginName().isEmpty());
    QCOMPARE(text("lblUser"), QStringLiteral("Потребител: ") + userLoginName());
    QCOMPARE(text("lblPlatform"), QSysInfo::prettyProductName());
    QVERIFY(!text("lblCompany").isEmpty());
    QVERIFY(!text("lblCopyright").isEmpty());
    QVERIFY(s.findChild<QLabel *>(QStringLiteral("picLogo"))->pixmap().width() > 0);
    QVERIFY(s.findChildren<QPushButton *>().isEmpty());

    gFirmName = QStringLiteral("Транс ЕООД");
    // A splash built after the name is set shows the name in lblCompanyProduct.
    FrmSplash later;
    QCOMPARE(later.lblCompanyProduct->text(), QStringLiteral("Транс ЕООД"));
    gFirmName.clear();
}

void TestStartup::aboutBoxTextsAndKeys()
{
    FrmAbout box;
    QCOMPARE(box.windowTitle(), QStringLiteral("Тревалон 2.3.4"));
    QCOMPARE(box.lblTitle->text(), QStringLiteral("Тревалон"));
    QCOMPARE(box.lblVersion->text(), QStringLiteral("Version 2.3.4"));
    QCOMPARE(box.lblDescription->text(),
             QStringLiteral("        Програма за организация на дейността в транспортната фирма"));
    QCOMPARE(box.cmdSysInfo->text(), QStringLiteral("Система..."));
    QCOMPARE(box.cmdOK->text(), QStringLiteral("OK"));
    // Because cmdOK is the default button, Return below accepts the box, while Escape only hides
    // it.
    QVERIFY(box.cmdOK->isDefault());
    QCOMPARE(box.Label1->text(), makerSite());
    QVERIFY(!makerSite().contains(QStringLiteral(".com")));

    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::keyClick(&box, Qt::Key_Escape);
    QVERIFY(!box.isVisible());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::keyClick(&box, Qt::Key_Return);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
}

void TestStartup::aboutLinkOpensMakerPage()
{
    MessageCapture capture;
    FrmAbout box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The click hands makerWebPage to the opener once. When the opener then reports false, one
    // message appears naming the URL.
    QTest::mouseClick(box.Label1, Qt::LeftButton);
    QCOMPARE(s_opened, QList<QUrl>{makerWebPage()});
    QCOMPARE(makerWebPage().toString(), makerSite() + QStringLiteral("/index.html"));
    QVERIFY(capture.shown.isEmpty());
    s_openerResult = false;
    QTest::mouseClick(box.Label1, Qt::LeftButton);
    QCOMPARE(capture.shown.size(), 1);
    QVERIFY(capture.lastText().contains(makerWebPage().toString()));
    box.close();
}

void TestStartup::sysInfoUnavailableOrStarted()
{
    MessageCapture capture;
    const QByteArray oldPath = qgetenv("PATH");
    // The scope guard restores PATH even when a check fails early and leaves the test.
    const auto restore = qScopeGuard([&oldPath] { qputenv("PATH", oldPath); });
    QTemporaryDir bin;
    // PATH points only at an empty temporary folder, so no system-information program can be found
    // and the button shows the fixed message.
    qputenv("PATH", bin.path().toLocal8Bit());
    QCOMPARE(findSysInfoProgram(), QString());
    FrmAbout box;
    box.cmdSysInfo->click();
    QCOMPARE(capture.shown.size(), 1);
    QCOMPARE(capture.lastText(), QStringLiteral("System Information Is Unavailable At This Time"));

    // An installed program is started instead.
    const QString marker = bin.filePath(QStringLiteral("started"));
    const QString prog = bin.filePath(QStringLiteral("kinfocenter"));
    {
        QFile f(prog);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes a marker file when it runs. QTRY_VERIFY polls for the marker because
        // the program runs in its own process. No further message may appear.
        f.write(QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(marker).toLocal8Bit());
    }
    QFile::setPermissions(prog, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(findSysInfoProgram(), prog);
    box.cmdSysInfo->click();
    QTRY_VERIFY(QFile::exists(marker));
    QCOMPARE(capture.shown.size(), 1);
}

void TestStartup::escapedExceptionIsReportedNotFatal()
{
    MessageCapture capture;
    Failing w;
    QEvent e(QEvent::User);
    // sendEvent delivers at once. The DbError is reported as its code, a colon and its text
    // ("3001:no such table: tabl"), and no override cursor is left.
    QApplication::sendEvent(&w, &e);
    QCOMPARE(capture.shown.size(), 1);
    QCOMPARE(capture.lastText(), QStringLiteral("3001:no such table: tabl"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // A posted event goes through the event loop instead. The runtime_error is reported with its
    // what() text.
    QCoreApplication::postEvent(&w, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::processEvents();
    QCOMPARE(capture.shown.size(), 2);
    QCOMPARE(capture.lastText(), QStringLiteral("out of range"));
}

void TestStartup::guardedCommandReportsEachKindOfFailure()
{
    MessageCapture capture;
    // runGuarded returns true and shows nothing when the lambda returns normally.
    QVERIFY(runGuarded(QStringLiteral("ГРЕШКА при запис!"), [] {}));
    QVERIFY(capture.shown.isEmpty());
    // Two cursors are stacked, and after the failure none is left, so the failure handling removes
    // the whole stack and not just one level.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QVERIFY(!runGuarded(QStringLiteral("ГРЕШКА при запис!"), [] {
        throw DbError(ErrWriteConflict, QStringLiteral("конфликт"));
    }));
    QCOMPARE(capture.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
    QCOMPARE(capture.lastText(), QStringLiteral("3197:конфликт"));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // An empty caption falls back to "ГРЕШКА!". Even a thrown int is reported, which brings the
    // total to two messages.
    QVERIFY(!runGuarded(QString(), [] { throw 42; }));
    QCOMPARE(capture.lastCaption(), QStringLiteral("ГРЕШКА!"));
    QCOMPARE(capture.shown.size(), 2);
}

int main(int argc, char **argv)
{
    // The tests run under kelm::Application rather than a plain QApplication, and the test object
    // runs with the process arguments.
    kelm::Application app(argc, argv);
    TestStartup t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_startup.moc"
