/*
 * Tests loading the company data and the Personal window that edits the KelmCfg row. Each test
 * builds its own TestDb, fills the row from the padded kStored values and then either calls
 * LoadCompanyData and checks the gFirm globals, or opens the window with showPersonal, types into
 * its boxes and clicks OK or Отказ while MessageCapture records every message. The checks cover
 * trimming, an empty optional value turning into one space, validation that runs in full before
 * any global or row changes, and a change handler that fires once per successful save. cleanup
 * closes any window left open and resets the currency and handler so no state carries into the
 * next test.
 */
#include "common/currency.h"
#include "common/globals.h"
#include "dialogs/messages.h"
#include "platform/database.h"
#include "shell/companydata.h"
#include "testdb.h"
#include "typing.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QtTest>

using namespace kelm;

namespace {
// Binds the values in order to name, address, MOL, BULSTAT, tax number, e-mail, city, country,
// telephone, GSM and URL, so v needs at least eleven entries; with no WHERE clause, every row of
// KelmCfg is overwritten.
void setRow(TestDb &db, const QStringList &v)
{
    db.exec(QStringLiteral("UPDATE KelmCfg SET UserName=?, UserAdres=?, UserMOL=?, UserBULSTAT=?, UserDanN=?, "
                           "UserEmail=?, UserCity=?, UserCountry=?, UserTel=?, UserGSM=?, UserURL=?"),
            {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]});
}

// Padded entries check trimming, such as index 0 loading as "Д'Арк ООД"; the empty, blank and null
// entries at indexes 2, 3, 7 and 10 check that optional fields load as a single space.
const QStringList kStored = {QStringLiteral("  Д'Арк ООД "), QStringLiteral(" ул. Шипка 5"), QStringLiteral(""),
                             QStringLiteral("   "),         QStringLiteral(" 123 "),      QStringLiteral("a@b.bg"),
                             QStringLiteral("София "),      QString(),                   QStringLiteral(" 02 111"),
                             QStringLiteral("0888 "),       QStringLiteral("")};

// The column name is pasted into the SQL text with arg, so only pass the fixed column names used
// in this file.
QString field(TestDb &db, const char *name)
{
    return db.scalar(QStringLiteral("SELECT %1 FROM KelmCfg").arg(QLatin1String(name))).toString();
}

// QTRY_VERIFY keeps processing events until instance() is null, so the next test starts with no
// window open.
void closePersonal()
{
    // "Отказ": whatever a test left typed goes unasked.
    if (Personal::instance())
        Personal::instance()->cmdCancel->click();
    QTRY_VERIFY(!Personal::instance());
}
} // namespace

class TestCompanyData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void loadTrimsAndFillsOptionalWithSpace();
    void loadWithoutRowSaysSoAndFails();
    void personalWithoutRowClosesItselfOnly();
    void personalShowsTrimmedValuesOnce();
    void okValidatesEverythingBeforeChangingAnything();
    void okWritesTrimmedRowAndTellsTheTitle();
    void failedSaveChangesNothingAndStays();
    void cancelWritesNothing();
    void closingWithTypedValuesAsks();
    void currencyIsShownNeverTyped();
};

// QtTest runs this after every test slot; the currency goes back to Leva because
// currencyIsShownNeverTyped changes it.
void TestCompanyData::cleanup()
{
    closePersonal();
    setDataCurrency(Currency::Leva);
    setCompanyChangedHandler(nullptr);
}

void TestCompanyData::loadTrimsAndFillsOptionalWithSpace()
{
    TestDb db;
    setRow(db, kStored);
    // The NULL country must load the same way as the empty and blank strings, as a single space.
    db.exec(QStringLiteral("UPDATE KelmCfg SET UserCountry=NULL"));
    QVERIFY(LoadCompanyData());
    QCOMPARE(gFirmName, QStringLiteral("Д'Арк ООД"));
    QCOMPARE(gFirmAddress, QStringLiteral("ул. Шипка 5"));
    QCOMPARE(gFirmMOL, QStringLiteral(" "));
    QCOMPARE(gFirmBulstat, QStringLiteral(" "));
    QCOMPARE(gFirmTaxNo, QStringLiteral("123"));
    QCOMPARE(gFirmEmail, QStringLiteral("a@b.bg"));
    QCOMPARE(gFirmCity, QStringLiteral("София"));
    QCOMPARE(gFirmCountry, QStringLiteral(" "));
    QCOMPARE(gFirmTel, QStringLiteral("02 111"));
    QCOMPARE(gFirmGSM, QStringLiteral("0888"));
    QCOMPARE(gFirmURL, QStringLiteral(" "));
}

void TestCompanyData::loadWithoutRowSaysSoAndFails()
{
    TestDb db;
    db.exec(QStringLiteral("DELETE FROM KelmCfg"));
    MessageCapture cap;
    // With no row, loading fails and shows exactly one exclamation box.
    QVERIFY(!LoadCompanyData());
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastText(), QStringLiteral("Липсват данни!\rИзлизам от програмата!"));
    QCOMPARE(cap.lastCaption(), QStringLiteral("ВНИМАНИЕ!"));
    QCOMPARE(cap.shown.last().kind, ShownMessage::Box);
    QCOMPARE(cap.shown.last().icon, BoxIcon::Exclamation);
}

void TestCompanyData::personalWithoutRowClosesItselfOnly()
{
    TestDb db;
    db.exec(QStringLiteral("DELETE FROM KelmCfg"));
    MessageCapture cap;
    // With no row, the window shows the same message as the load and leaves no Personal instance.
    showPersonal();
    QCOMPARE(cap.lastText(), QStringLiteral("Липсват данни!\rИзлизам от програмата!"));
    QCOMPARE(cap.shown.last().icon, BoxIcon::Exclamation);
    QVERIFY(!Personal::instance());
}

void TestCompanyData::personalShowsTrimmedValuesOnce()
{
    TestDb db;
    setRow(db, kStored);
    // gFirmName is cleared first, so the later check proves that opening the window reloads the
    // globals from the row.
    gFirmName.clear();
    showPersonal();
    Personal *p = Personal::instance();
    QVERIFY(p);
    QVERIFY(p->isVisible());
    QVERIFY(!p->isModal());
    QCOMPARE(p->windowTitle(), QStringLiteral(" Инициализация"));
    QCOMPARE(p->findChild<QGroupBox *>()->title(), QStringLiteral("Данни за фирмата "));
    QCOMPARE(p->findChild<QLineEdit *>(QStringLiteral("txtFirmaName"))->text(), QStringLiteral("Д'Арк ООД"));
    QCOMPARE(p->findChild<QLineEdit *>(QStringLiteral("txtFirmaMOL"))->text(), QStringLiteral(" "));
    // txtFirmaFax shows the UserGSM column: "0888 " is trimmed to "0888".
    QCOMPARE(p->findChild<QLineEdit *>(QStringLiteral("txtFirmaFax"))->text(), QStringLiteral("0888"));
    QCOMPARE(gFirmName, QStringLiteral("Д'Арк ООД"));
    QCOMPARE(gFirmCity, QStringLiteral("София"));
    // Required boxes stand out; optional ones keep the usual colours.
    QCOMPARE(p->txtFirmaTel->palette().color(QPalette::Base), QColor(255, 255, 128));
    QCOMPARE(p->txtFirmaTel->palette().color(QPalette::Text), QColor(0, 0, 128));
    QVERIFY(p->txtFirmaURL->palette().color(QPalette::Base) != QColor(255, 255, 128));
    // Focus starts on OK, and the next stop in the focus chain is the name box.
    QCOMPARE(p->focusWidget(), static_cast<QWidget *>(p->OKButton));
    QCOMPARE(p->OKButton->nextInFocusChain(), static_cast<QWidget *>(p->txtFirmaName));

    // A second call reuses the open window instead of making another, so exactly one Personal
    // top-level exists.
    showPersonal();
    QCOMPARE(Personal::instance(), p);
    int windows = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows += qobject_cast<Personal *>(w) != nullptr;
    QCOMPARE(windows, 1);
}

void TestCompanyData::okValidatesEverythingBeforeChangingAnything()
{
    TestDb db;
    setRow(db, kStored);
    showPersonal();
    Personal *p = Personal::instance();
    int changed = 0;
    // Counts the calls of the handler; any failed validation must leave it at 0.
    setCompanyChangedHandler([&] { ++changed; });
    MessageCapture cap;

    p->txtFirmaName->clear();
    // Blank text counts as not entered, but the name is checked first, so only the name message
    // appears.
    p->txtFirmaAdres->setText(QStringLiteral("   "));
    p->OKButton->click();
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastCaption(), QStringLiteral("   ВНИМАНИЕ!"));
    QCOMPARE(cap.shown.last().icon, BoxIcon::Critical);
    QCOMPARE(cap.lastText(),
             QStringLiteral("Името на фирмата не е въведено!\r\n\r\nМоля, въведете името на фирмата!"));

    // Name and address pass, the city does not: nothing changes, not even the name.
    cap.clear();
    p->txtFirmaName->setText(QStringLiteral("Нова фирма"));
    p->txtFirmaAdres->setText(QStringLiteral("Нов адрес"));
    p->txtFirmaCity->clear();
    p->OKButton->click();
    QCOMPARE(cap.shown.size(), 1);
    QVERIFY(cap.lastText().startsWith(QStringLiteral("Населеното място на фирмата не е въведено!")));
    QCOMPARE(gFirmName, QStringLiteral("Д'Арк ООД"));
    QCOMPARE(gFirmAddress, QStringLiteral("ул. Шипка 5"));
    QCOMPARE(field(db, "UserName"), kStored[0]);

    cap.clear();
    p->txtFirmaCity->setText(QStringLiteral("Варна"));
    // A single space in a required box still fails, because values are trimmed before they are
    // checked.
    p->txtFirmaTel->setText(QStringLiteral(" "));
    p->OKButton->click();
    QVERIFY(cap.lastText().startsWith(QStringLiteral("Телефона на фирмата не е въведен!")));
    cap.clear();
    p->txtFirmaTel->setText(QStringLiteral("052"));
    p->txtFirmaFax->clear();
    p->OKButton->click();
    QCOMPARE(cap.lastText(), QStringLiteral("Номера на факса на фирмата не е въведен!\r\n\r\n"
                                            "Моля, въведете номера на факса на фирмата!"));
    QCOMPARE(gFirmCity, QStringLiteral("София"));
    QCOMPARE(field(db, "UserCity"), kStored[6]);
    // Four failed OKs changed no global, no column and no handler count, and the window kept the
    // user's typing.
    QCOMPARE(changed, 0);
    QVERIFY(p->isVisible());
    QCOMPARE(p->txtFirmaName->text(), QStringLiteral("Нова фирма"));
}

void TestCompanyData::okWritesTrimmedRowAndTellsTheTitle()
{
    TestDb db;
    setRow(db, kStored);
    showPersonal();
    Personal *p = Personal::instance();
    QString titleName;
    int changed = 0;
    setCompanyChangedHandler([&] {
        ++changed;
        titleName = gFirmName;
    });
    MessageCapture cap;
    p->txtFirmaName->clear();
    // typeText sends real key presses; the quotes in the name check that they survive the write
    // unchanged.
    typeText(p->txtFirmaName, QStringLiteral("  Нова \"Фирма\" ООД  "));
    // Two spaces in the optional MOL are saved as one space.
    p->txtFirmaMOL->setText(QStringLiteral("  "));
    p->txtFirmaCountry->setText(QStringLiteral(" България "));
    p->OKButton->click();
    QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    QCOMPARE(field(db, "UserName"), QStringLiteral("Нова \"Фирма\" ООД"));
    QCOMPARE(field(db, "UserAdres"), QStringLiteral("ул. Шипка 5"));
    QCOMPARE(field(db, "UserMOL"), QStringLiteral(" "));
    QCOMPARE(field(db, "UserCountry"), QStringLiteral("България"));
    QCOMPARE(field(db, "UserURL"), QStringLiteral(" "));
    QCOMPARE(field(db, "UserGSM"), QStringLiteral("0888"));
    // The save updates the existing row and never adds a second one.
    QCOMPARE(db.count(QStringLiteral("KelmCfg")), 1);
    QCOMPARE(gFirmName, QStringLiteral("Нова \"Фирма\" ООД"));
    QCOMPARE(gFirmCountry, QStringLiteral("България"));
    QCOMPARE(changed, 1);
    // The handler already sees the new gFirmName, so the globals are set before it is called.
    QCOMPARE(titleName, QStringLiteral("Нова \"Фирма\" ООД"));
    QTRY_VERIFY(!Personal::instance());
}

void TestCompanyData::failedSaveChangesNothingAndStays()
{
    TestDb db;
    setRow(db, kStored);
    QVERIFY(LoadCompanyData());
    // The database refuses the write half-way (a field that fails after others passed).
    db.refuseWrites(QStringLiteral("refuse"), QStringLiteral("KelmCfg"), QStringLiteral("UPDATE OF UserURL"),
                    QStringLiteral("NEW.\"UserURL\" = 'bad'"));
    showPersonal();
    Personal *p = Personal::instance();
    int changed = 0;
    setCompanyChangedHandler([&] { ++changed; });
    MessageCapture cap;
    p->txtFirmaName->setText(QStringLiteral("Друго име"));
    p->txtFirmaURL->setText(QStringLiteral("bad"));
    p->OKButton->click();
    QCOMPARE(cap.shown.size(), 1);
    QCOMPARE(cap.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
    QVERIFY(cap.lastText().contains(QStringLiteral("Записът не отговаря на ограниченията")));
    // The name written in the same update is not kept either, so the save is all or nothing for
    // the row and the globals.
    QCOMPARE(field(db, "UserName"), kStored[0]);
    QCOMPARE(gFirmName, QStringLiteral("Д'Арк ООД"));
    QCOMPARE(changed, 0);
    QVERIFY(Personal::instance());
    QCOMPARE(p->txtFirmaName->text(), QStringLiteral("Друго име"));

    // Mended, the same window saves.
    cap.clear();
    p->txtFirmaURL->setText(QStringLiteral("www.firma.bg"));
    p->OKButton->click();
    QVERIFY(cap.shown.isEmpty());
    QCOMPARE(field(db, "UserName"), QStringLiteral("Друго име"));
    QCOMPARE(field(db, "UserURL"), QStringLiteral("www.firma.bg"));
    QCOMPARE(changed, 1);
}

void TestCompanyData::cancelWritesNothing()
{
    TestDb db;
    setRow(db, kStored);
    showPersonal();
    Personal *p = Personal::instance();
    p->txtFirmaName->setText(QStringLiteral("Друго"));
    p->cmdCancel->click();
    QTRY_VERIFY(!Personal::instance());
    QCOMPARE(field(db, "UserName"), kStored[0]);
    QCOMPARE(gFirmName, QStringLiteral("Д'Арк ООД"));

    // Esc closes it as well.
    showPersonal();
    QVERIFY(Personal::instance());
    // Esc on a window with no typed change closes it, just as Отказ does.
    QTest::keyClick(Personal::instance(), Qt::Key_Escape);
    QTRY_VERIFY(!Personal::instance());
}

// Esc, the close box or a close from outside ask before a typed change is lost;
// Enter keeps the window.
void TestCompanyData::closingWithTypedValuesAsks()
{
    TestDb db;
    setRow(db, kStored);
    showPersonal();
    Personal *p = Personal::instance();
    MessageCapture cap;
    p->txtFirmaCity->clear();
    typeText(p->txtFirmaCity, QStringLiteral("Варна"));
    // Esc and close() each ask once; with no answers queued, both confirms are refused and the
    // window stays open with the typed city.
    QTest::keyClick(p->txtFirmaCity, Qt::Key_Escape);
    p->close();
    QCOMPARE(cap.shown.size(), 2);
    for (const ShownMessage &m : cap.shown) {
        QCOMPARE(m.kind, ShownMessage::Confirm);
        QCOMPARE(m.caption, QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(m.text, joinLines({QStringLiteral("Данните за фирмата не са записани!"),
                                    QStringLiteral("При затваряне те ще бъдат загубени."),
                                    QStringLiteral("Да затворя ли без запис?")}));
    }
    QVERIFY(p->isVisible());
    QCOMPARE(p->txtFirmaCity->text(), QStringLiteral("Варна"));
    // The queued yes answers the third confirm, so this close goes through without writing the
    // city.
    cap.answers = {true};
    p->close();
    QTRY_VERIFY(!Personal::instance());
    QCOMPARE(field(db, "UserCity"), kStored[6]);
    QCOMPARE(cap.shown.size(), 3);
}

// The company-data window shows the data's currency as a text, not a box: a
// word typed there would turn no amount into the other currency. Opening it
// leaves this copy's currency alone; a save keeps the currency stored.
void TestCompanyData::currencyIsShownNeverTyped()
{
    TestDb db;
    setRow(db, kStored);
    // Runs once for each stored currency code, pairing the code with the label expected in the
    // window.
    for (const auto &[code, shown, currency] :
         {std::tuple{"EUR", "евро (EUR)", Currency::Euro}, std::tuple{"BGN", "лева (BGN)", Currency::Leva}}) {
        db.exec(QStringLiteral("UPDATE KelmCfg SET Valuta=?"), {QString::fromLatin1(code)});
        // The in-memory currency is set to the other currency, so the check below shows that
        // opening the window does not copy the stored code into it.
        setDataCurrency(currency == Currency::Euro ? Currency::Leva : Currency::Euro);
        showPersonal();
        Personal *p = Personal::instance();
        QVERIFY(p);
        QCOMPARE(p->lblValuta->text(), QString::fromUtf8(shown));
        QCOMPARE(p->lblValuta->textInteractionFlags(), Qt::NoTextInteraction);
        QVERIFY(p->lblValuta->isVisible());
        // Only start-up, a restore and the conversion set this copy's currency.
        QVERIFY(dataCurrency() != currency);
        // Restores the matching currency before saving, so the save below runs with the in-memory
        // and stored currencies in agreement.
        setDataCurrency(currency);
        // No edit box may hold the currency code, since the currency is only shown in lblValuta.
        for (QLineEdit *e : p->findChildren<QLineEdit *>())
            QVERIFY2(!e->text().contains(QLatin1String(code)), qPrintable(e->objectName()));
        MessageCapture cap;
        p->txtFirmaCity->setText(QStringLiteral("Русе"));
        p->OKButton->click();
        QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
        // The save rewrites the company fields but leaves Valuta as it was stored.
        QCOMPARE(field(db, "Valuta"), QString::fromLatin1(code));
        QCOMPARE(field(db, "UserCity"), QStringLiteral("Русе"));
        QTRY_VERIFY(!Personal::instance());
    }
}

// QTEST_MAIN creates the QApplication that the widgets in these tests need.
QTEST_MAIN(TestCompanyData)
#include "test_companydata.moc"
