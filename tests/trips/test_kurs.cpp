/*
 * Qt Test cases that drive the Kurs screen through its own widgets and check both what it shows
 * and what ends up in the tabl and Sklad tables. Each case builds its own TestDb and usually seeds
 * it with six tariff bands, two drivers and three trips. It then loads a Kurs, either in the
 * new-trip mode that init selects or in correction mode after seekTripsToCorrect, and works it
 * with clicks, typed text and focus moves. MessageCapture collects the message boxes and beeps, so
 * a case can assert their caption and text or answer a question in advance. Small helpers find
 * controls by object name, and mismatch compares every shown box with the current row read back
 * from the database.
 */
#include "boxwatch.h"
#include "common/globals.h"
#include "dialogs/diaseek.h"
#include "dialogs/messages.h"
#include "dialogs/mousepointer.h"
#include "platform/database.h"
#include "platform/dataform.h"
#include "platform/lockwait.h"
#include "shell/targets.h"
#include "currencyscope.h"
#include "otherwriter.h"
#include "testdb.h"
#include "trips/amounts.h"
#include "trips/kurs.h"
#include "layoutcheck.h"
#include "seed.h"
#include "typing.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace kelm;

// Qt Test runs each private slot as one case, in declaration order, and calls init before each of
// them.
class TestKurs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void newKursOpensAddingAndNeverStoresAnEmptyTrip();
    void newTripThroughTheControls();
    void failedSaveKeepsTheScreenAndWritesNothing();
    void saveBehindAnotherCopysWriteShowsTheWait();
    void checksStopTheSaveWithTheirMessage();
    void boxesTakeWhatTheirFieldsHold();
    void editKursCorrectsOneCarsTrips();
    void editKursWithoutTripsCannotSave();
    void correctionInNewKursTakesTheTripsOwnValues();
    void browsingShowsOnlyTheTripStoodOn();
    void kmProposesTheBandTariff();
    void keysReadAllTripsAndDeleteAsksTwice();
    void spaceEnterEnterAfterASaveDeletesNothing();
    void tripDeletedElsewhereIsReportedNotShown();
    void targetOpensTheScreenModally();
    void screenshots();
    void largestAmountsNeverOverlap();
    void correctionKeepsTheTariffAsHeld();
    void amountsInEuroOnTheScreenAndInTheMessage();

private:
    // Fills a fresh database with one row of tariff bands, two drivers and three trips, so that
    // pick lists, tariff proposals and the ordering by driver code have known contents.
    void seed(TestDb &db);
};

// Looks a control up by object name anywhere under the widget. When it is missing, qFatal ends the
// whole run at once, because every caller dereferences the result straight away.
template <typename T>
static T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}

// Boxes are found by the object name "txtFields(i)", so an index is only part of a name: 100 is
// the box that shows the driver's name, and 2 is the ten-digit invoice number box.
static QLineEdit *box(QWidget *w, int i)
{
    return child<QLineEdit>(w, QStringLiteral("txtFields(%1)").arg(i));
}

// Clicks a button the way a user could. QVERIFY2 returns from this helper only, so a hidden or
// disabled button records a failure and is not clicked, while the calling case carries on.
static void click(QWidget *w, const QString &name)
{
    auto *b = child<QAbstractButton>(w, name);
    QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(name));
    b->click();
}

// The window must be active before focus moves and key clicks take effect, because Qt delivers
// focus events only inside the active window. Several checks depend on the focus-out of a box,
// such as km proposing a tariff.
static void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Every case starts in the new-trip mode. Cases that open a correction change the mode through
// seekTripsToCorrect, and correctionKeepsTheTariffAsHeld sets it again itself midway.
void TestKurs::init()
{
    gSeekMode = QStringLiteral("NewKurs");
}

void TestKurs::seed(TestDb &db)
{
    // Tarifi holds a single row of bands. Clearing it first keeps that row the only one.
    db.exec("DELETE FROM Tarifi");
    // Column names containing a hyphen need double quotes in SQL. The bands run 0.3 up to 20 km,
    // 0.25 to 30, 0.125 to 50, 0.1 to 100, 0.09 to 200 and 0.08 beyond, and
    // kmProposesTheBandTariff checks where each boundary falls.
    db.exec("INSERT INTO Tarifi (Trf_20, \"Trf_20-30\", \"Trf_30-50\", \"Trf_50-100\", \"Trf_100-200\", Trf_200) "
            "VALUES (0.3, 0.25, 0.125, 0.1, 0.09, 0.08)");
    // Two drivers, A01 and B02. Their combo entries read "code,name", and A01 comes first in the
    // list.
    db.exec("INSERT INTO shof (kod, ime) VALUES ('A01', 'Иван Петров'), ('B02', 'Мария Колева')");
    // The first trip is invoiced (NomFakt, Fakt=1) and has 10 t × 30 km × 0.25 = 75 gross. Its
    // 2.25 deduction is 3% of that. The doubled quote stores a client name that contains an
    // apostrophe.
    db.exec("INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, neto, "
            "NomFakt, Fakt) VALUES ('2004-03-01', 'СА1111АА', 'A01', 'София', 'Д''Арк ООД', 'Пясък', 30, 10, "
            "0.25, 75, 2.25, 72.75, '0000000005', 1)");
    // The second trip has the same car with driver B02: 20 × 100 × 0.1 = 200 gross, 6 deducted,
    // 194 net.
    db.exec("INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, neto) "
            "VALUES ('2004-03-05', 'СА1111АА', 'B02', 'Перник', 'Клиент 2', 'Чакъл', 100, 20, 0.1, 200, 6, 194)");
    // The third trip has code ZZZ, which matches no driver in shof. It sorts last by driver code,
    // and its name box must stay empty.
    db.exec("INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, neto) "
            "VALUES ('2004-04-05', 'В2222ВВ', 'ZZZ', 'Видин', 'Клиент 3', 'Дърва', 1, 5, 0.3, 1.5, 0.05, 1.45)");
}

static void fillNewTrip(Kurs &k, const QString &car = QStringLiteral("СА1234ВС"))
{
    // Index 0 is driver A01, whose entry sorts first.
    k.Combo5->setCurrentIndex(0); // "A01,Иван Петров"
    retypeText(k.Combo1, car);
    retypeText(box(&k, 1), QStringLiteral("15.03.2004"));
    retypeText(box(&k, 12), QStringLiteral("12,5"));
    retypeText(box(&k, 4), QStringLiteral("40"));
    k.txtTarifa->setFocus(); // leaving km proposes the tariff of 31..50 km
    // The route is typed with spaces around it. newTripThroughTheControls expects it stored as
    // "Нова - Стара", without them.
    retypeText(k.Combo2, QStringLiteral(" Нова - Стара "));
    // This client already exists from seed and contains an apostrophe, which exercises quoting on
    // save and shows that a known value is not added to the list a second time.
    retypeText(k.Combo3, QStringLiteral("Д'Арк ООД"));
    retypeText(k.Combo4, QStringLiteral("Пясък"));
}

void TestKurs::newKursOpensAddingAndNeverStoresAnEmptyTrip()
{
    // This database is left unseeded, so every pick list and both tables start empty.
    TestDb db;
    MessageCapture mc;
    {
        Kurs k;
        // load must remove the wait pointer that was left on before it, so the screen is ready for
        // typing.
        setWaitPointer(); // as the command leaves it
        QVERIFY(k.load());
        QVERIFY(!QApplication::overrideCursor()); // ready for typing
        QCOMPARE(k.windowTitle(), QStringLiteral("Тревалон 2.3 - Нов курс"));
        QVERIFY(k.form()->isAdding());
        QCOMPARE(child<QLabel>(&k, "lblStatus")->text(), QStringLiteral("Нов курс"));
        // A new trip starts with 0 km and the invoice number zero-padded to ten digits.
        QCOMPARE(box(&k, 4)->text(), QStringLiteral("0"));
        QCOMPARE(box(&k, 2)->text(), QStringLiteral("0000000000"));
        QCOMPARE(k.lblLabels(15)->text(), QStringLiteral("0 "));
        QVERIFY(!k.txtRazhod->isEnabled());
        // Four empty pick lists, each with its message.
        QCOMPARE(mc.shown.size(), 4);
        QCOMPARE(mc.shown.first().caption, QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(mc.shown.first().text, joinLines({"Списъка е празен", "Ще се създаде нов!"}));
        // While adding, cmdClose is hidden, and "Отказ" is the way out of the new-trip screen.
        QVERIFY(!child<QAbstractButton>(&k, "cmdClose")->isVisible());
        k.show();
        click(&k, "cmdCancel"); // "Отказ" closes the new-trip screen
        QVERIFY(!k.isVisible());
    }
    // The Kurs has already been destroyed when its block ended, so any write on cancel or on close
    // would show up in these counts.
    QCOMPARE(db.count("tabl"), 0);
    QCOMPARE(db.count("Sklad"), 0);
}

void TestKurs::newTripThroughTheControls()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    // Only the two seeded drivers are in the list.
    QCOMPARE(k.Combo5->count(), 2);
    QCOMPARE(k.Combo5->itemText(0), QStringLiteral("A01,Иван Петров"));
    QCOMPARE(k.Combo1->currentText(), QString()); // a list starts empty
    // The pick lists: each stored value once, alphabetically, no Null.
    QCOMPARE(k.Combo2->count(), 3);
    // The three seeded routes sort alphabetically (Видин, Перник, София), so the first and last
    // entries prove the ordering.
    QCOMPARE(k.Combo2->itemText(0), QStringLiteral("Видин"));
    QCOMPARE(k.Combo2->itemText(2), QStringLiteral("София"));
    // The three seeded trips use two cars, and each car appears once.
    QCOMPARE(k.Combo1->count(), 2);
    fillNewTrip(k);
    // Leaving the km box with 40 km proposes the 30 to 50 km band, 0.125, shown with three
    // decimals.
    QCOMPARE(k.txtTarifa->text(), QStringLiteral("0,125"));
    // The expense box opens once a car is given.
    k.Combo1->setFocus();
    k.Combo2->setFocus();
    QVERIFY(k.txtRazhod->isEnabled());
    // The expense is typed with a dot. Later cases expect the same text shown back unchanged.
    retypeText(k.txtRazhod, QStringLiteral("12.50"));
    const int carsBefore = k.Combo1->count();
    click(&k, "cmdUpdate");
    // A successful save shows no message, so any captured text is printed as the failure reason.
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    QVERIFY(k.form()->isBrowsing());

    // Three seeded trips plus the new one.
    QCOMPARE(db.count("tabl"), 4);
    const qint64 id = db.scalar("SELECT max(ID) FROM tabl").toLongLong();
    QCOMPARE(db.scalar("SELECT kola FROM tabl WHERE ID=?", {id}).toString(), QStringLiteral("СА1234ВС"));
    QCOMPARE(db.scalar("SELECT kod FROM tabl WHERE ID=?", {id}).toString(), QStringLiteral("A01"));
    QCOMPARE(db.scalar("SELECT Marsh FROM tabl WHERE ID=?", {id}).toString(), QStringLiteral("Нова - Стара"));
    QCOMPARE(db.scalar("SELECT bruto FROM tabl WHERE ID=?", {id}).toDouble(), 62.5);
    // 1.88 is 3% of 62.50 (1.875) rounded to two places.
    QCOMPARE(db.scalar("SELECT procent FROM tabl WHERE ID=?", {id}).toDouble(), 1.88);
    // The date typed as 15.03.2004 is stored in ISO form.
    QCOMPARE(db.scalar("SELECT Data FROM tabl WHERE ID=?", {id}).toString(), QStringLiteral("2004-03-15"));
    // The save also writes one Sklad line, holding the expense under the car number.
    QCOMPARE(db.count("Sklad"), 1);
    QCOMPARE(db.scalar("SELECT Suma FROM Sklad").toDouble(), 12.5);
    QCOMPARE(db.scalar("SELECT DocVid FROM Sklad").toString(), QStringLiteral("СА1234ВС"));

    // Every trip is read again, ordered by driver code, and the screen stands on
    // the trip just saved, numbered by its place in that order.
    QCOMPARE(k.trips().recordCount(), 4);
    // After the save the recordset is read again and stands on the new row, identified by the
    // largest ID.
    QCOMPARE(k.trips().value("ID").toLongLong(), id);
    QCOMPARE(k.trips().value("kod").toString(), QStringLiteral("A01"));
    QCOMPARE(box(&k, 1)->text(), QStringLiteral("15.03.2004"));
    QCOMPARE(k.lblLabels(15)->text(), QStringLiteral("62,50"));
    QCOMPARE(k.lblLabels(16)->text(), QStringLiteral("1,88"));
    // Net is gross minus deduction: 62.50 − 1.88 = 60.62, shown with a decimal comma.
    QCOMPARE(k.lblLabels(17)->text(), QStringLiteral("60,62"));
    // The currency unit label must lie wholly to the right of the gross amount, not over it.
    QVERIFY(k.lblLabels(2)->x() > k.lblLabels(15)->x() + k.lblLabels(15)->width());
    QCOMPARE(box(&k, 100)->text(), QStringLiteral("Иван Петров"));
    QVERIFY(box(&k, 100)->isVisible());
    QCOMPARE(child<QLabel>(&k, "lblStatus")->text(),
             QStringLiteral("Курс № %1").arg(k.trips().absolutePosition()));
    // The new trip belongs to A01, so it shares the first two places by driver code with the
    // seeded A01 trip.
    QVERIFY(k.trips().absolutePosition() <= 2); // two trips of A01 come first
    // New values joined their lists once; known ones did not.
    QCOMPARE(k.Combo1->count(), carsBefore + 1);
    // The new car is appended at the end of its list, not sorted in, and appears only once.
    QCOMPARE(k.Combo1->itemText(k.Combo1->count() - 1), QStringLiteral("СА1234ВС"));
    QCOMPARE(k.Combo3->findText(QStringLiteral("Д'Арк ООД")), k.Combo3->findText(QStringLiteral("Д'Арк ООД"), Qt::MatchExactly));
    // The client typed already came from seed, so the list keeps its three entries.
    QCOMPARE(k.Combo3->count(), 3);

    // "Добави" offers the previous trip's lists, tariff and expense.
    click(&k, "cmdAdd");
    // "Добави" copies car, tariff and expense from the trip stood on, but resets the date and km.
    QCOMPARE(k.Combo1->currentText(), QStringLiteral("СА1234ВС"));
    QCOMPARE(k.txtTarifa->text(), QStringLiteral("0,125"));
    QCOMPARE(k.txtRazhod->text(), QStringLiteral("12.50"));
    QCOMPARE(box(&k, 4)->text(), QStringLiteral("0"));
    QCOMPARE(box(&k, 1)->text(), QString());
    retypeText(box(&k, 1), QStringLiteral("16.03.2004"));
    retypeText(box(&k, 12), QStringLiteral("1"));
    retypeText(box(&k, 4), QStringLiteral("1"));
    // The tariff is typed with a dot this time and is accepted just like a comma.
    retypeText(k.txtTarifa, QStringLiteral("0.125"));
    click(&k, "cmdUpdate");
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    // 1 t × 1 km × 0.125 = 0.125, shown as 0,12, and its 3% rounds to 0,00.
    QCOMPARE(k.lblLabels(15)->text(), QStringLiteral("0,12"));
    QCOMPARE(k.lblLabels(16)->text(), QStringLiteral("0,00"));
    QCOMPARE(db.count("tabl"), 5);
    QCOMPARE(db.count("Sklad"), 2);
    QCOMPARE(k.trips().recordCount(), 5);
    QCOMPARE(k.trips().value("ID").toLongLong(), db.scalar("SELECT max(ID) FROM tabl").toLongLong());
    QCOMPARE(child<QLabel>(&k, "lblStatus")->text(),
             QStringLiteral("Курс № %1").arg(k.trips().absolutePosition()));

    // Five trips ordered by driver code; the status counts every one of them.
    click(&k, "cmdFirst");
    // The status number counts positions in the whole set of five, ordered by driver code, with
    // A01 first and ZZZ last.
    QCOMPARE(k.trips().recordCount(), 5);
    QCOMPARE(k.trips().value("kod").toString(), QStringLiteral("A01"));
    QCOMPARE(child<QLabel>(&k, "lblStatus")->text(), QStringLiteral("Курс № 1"));
    click(&k, "cmdLast");
    QCOMPARE(k.trips().value("kod").toString(), QStringLiteral("ZZZ"));
    QCOMPARE(child<QLabel>(&k, "lblStatus")->text(), QStringLiteral("Курс № 5"));
    // A code without a driver shows no name.
    QCOMPARE(box(&k, 100)->text(), QString());
    QCOMPARE(mc.beeps, 0);
    // Moving past the last trip beeps once and leaves the position at 5.
    click(&k, "cmdNext");
    QCOMPARE(mc.beeps, 1);
    QCOMPARE(k.trips().absolutePosition(), 5);
}

void TestKurs::failedSaveKeepsTheScreenAndWritesNothing()
{
    TestDb db;
    seed(db);
    // The database is made to refuse inserts into tabl, so the save fails at the database rather
    // than at the screen's own checks.
    db.refuseWrites("no_trips", "tabl", "INSERT");
    MessageCapture mc;
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    fillNewTrip(k, QStringLiteral("НОВА1"));
    const int cars = k.Combo1->count();
    // The failed save shows exactly one error message, and the screen stays in adding mode with
    // everything typed kept.
    click(&k, "cmdUpdate");
    QCOMPARE(mc.shown.size(), 1);
    QCOMPARE(mc.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
    QVERIFY2(mc.lastText().contains(QStringLiteral("Записът не отговаря на ограниченията")), qPrintable(mc.lastText()));
    QVERIFY(k.form()->isAdding());
    QVERIFY(child<QAbstractButton>(&k, "cmdUpdate")->isVisible());
    QCOMPARE(k.Combo1->currentText(), QStringLiteral("НОВА1"));
    QCOMPARE(box(&k, 12)->text(), QStringLiteral("12,5"));
    QCOMPARE(k.Combo1->count(), cars); // nothing learnt from a trip not written
    // Nothing was written: tabl still holds the three seeded trips, and Sklad is empty.
    QCOMPARE(db.count("tabl"), 3);
    QCOMPARE(db.count("Sklad"), 0);

    // The expense line failing instead: still nothing.
    db.allowWrites("no_trips", "tabl");
    // This time the trip insert is allowed, but the expense line is refused.
    db.refuseWrites("no_lines", "Sklad", "INSERT");
    click(&k, "cmdUpdate");
    QVERIFY(mc.lastText().contains(QStringLiteral("Записът не отговаря на ограниченията")));
    QVERIFY(k.form()->isAdding());
    // Even with the trip insert allowed, tabl is unchanged, so the trip row does not survive a
    // failed expense line. The two are written together or not at all.
    QCOMPARE(db.count("tabl"), 3);
    QCOMPARE(db.count("Sklad"), 0);

    // Once the database takes it, the same typed trip is saved exactly once.
    db.allowWrites("no_lines", "Sklad");
    mc.clear();
    // The same typed values are saved on the third click, and exactly once: tabl reaches 4, not
    // more.
    click(&k, "cmdUpdate");
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    QCOMPARE(db.count("tabl"), 4);
    QCOMPARE(db.count("Sklad"), 1);
    QCOMPARE(k.Combo1->count(), cars + 1);
}

// Another copy holds its write past the wait: the save shows that it waits (the
// wait pointer, the screen painted again) and then says in Bulgarian why
// nothing was written; nothing else runs inside the wait.
void TestKurs::saveBehindAnotherCopysWriteShowsTheWait()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    fillNewTrip(k);

    // The wait limit is shortened to 1.5 s, so the blocked save ends quickly and the elapsed time
    // can be bounded. The old value is restored at the end.
    const int limit = lockWaitLimit();
    setLockWaitLimit(1500);
    // OtherWriter holds a write on the same database until release is called.
    OtherWriter other(db);

    // Each paint of the screen notes whether the wait pointer is on.
    struct PaintWatch : QObject {
        // paints counts every Paint event seen; underWaitPointer counts those that arrived while
        // the wait cursor was the override cursor.
        int paints = 0, underWaitPointer = 0;
        std::function<void()> onPaint;
        // Returning false lets every paint go through. The filter only observes, and onPaint lets
        // a case act at a chosen paint.
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint) {
                ++paints;
                const QCursor *c = QApplication::overrideCursor();
                underWaitPointer += c && c->shape() == Qt::WaitCursor;
                if (onPaint)
                    onPaint();
            }
            return false;
        }
    } watch;
    // The filter is installed on every child widget, so paints of any control during the wait are
    // counted.
    for (QWidget *w : k.findChildren<QWidget *>())
        w->installEventFilter(&watch);
    // Work queued before the save (here reading the data) waits until it is over.
    bool queuedInsideTheWait = true;
    // Queued before the click, this runs only when the event loop next handles queued work. Inside
    // the wait it would still see the wait cursor and no message; after the save it sees neither.
    QTimer::singleShot(0, &k, [&] {
        queuedInsideTheWait = QApplication::overrideCursor() || mc.shown.isEmpty();
        db.count("tabl");
    });

    QElapsedTimer t;
    t.start();
    click(&k, "cmdUpdate");
    const qint64 waited = t.elapsed();
    // At least the 1.5 s limit must pass, and the save must give up well before 6 s.
    QVERIFY2(waited >= 1500 && waited < 6000, qPrintable(QString::number(waited)));
    QVERIFY2(watch.paints > 5, qPrintable(QString::number(watch.paints)));
    // Every paint during the save happened under the wait pointer, and after it the pointer is
    // gone.
    QVERIFY(watch.underWaitPointer == watch.paints);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(mc.shown.size(), 1);
    QCOMPARE(mc.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
    QVERIFY2(mc.lastText().contains(QStringLiteral("3218:Друг потребител записва в базата данни в момента. "
                                                   "Опитайте отново след малко.")),
             qPrintable(mc.lastText()));
    // Lets the queued call run now, after the save, so its result can be checked.
    QCoreApplication::processEvents();
    QVERIFY(!queuedInsideTheWait);
    QVERIFY(k.form()->isAdding());
    QCOMPARE(k.Combo1->currentText(), QStringLiteral("СА1234ВС"));
    QCOMPARE(db.count("tabl"), 3);
    QCOMPARE(db.count("Sklad"), 0);

    // The other copy is done while the next try waits: the trip is saved, and
    // the wait pointer goes with the save.
    mc.clear();
    // The counter restarts so the release fires on the third paint of this second save.
    watch.paints = 0;
    // The other writer is released from inside the wait, so this save succeeds while still
    // waiting.
    watch.onPaint = [&] {
        if (watch.paints == 3)
            other.release();
    };
    click(&k, "cmdUpdate");
    QVERIFY(watch.paints >= 3);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    QCOMPARE(db.count("tabl"), 4);
    QCOMPARE(db.count("Sklad"), 1);
    // Restores the limit read at the start so later cases keep the normal wait.
    setLockWaitLimit(limit);
}

void TestKurs::checksStopTheSaveWithTheirMessage()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    // With nothing typed, the driver check comes first.
    click(&k, "cmdUpdate");
    QCOMPARE(mc.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
    QCOMPARE(mc.lastText(), joinLines({"Няма име на шофьора!", "Моля, изберете името на шофьора!"}));
    fillNewTrip(k);
    // Month 13 makes the date invalid. This check uses the caption "Информация" rather than the
    // save-error caption.
    retypeText(box(&k, 1), QStringLiteral("15.13.2004"));
    click(&k, "cmdUpdate");
    // After the message, the date box holds focus with its whole text selected, ready to be
    // retyped.
    QCOMPARE(mc.lastCaption(), QStringLiteral("Информация"));
    QCOMPARE(mc.lastText(), joinLines({"Неверен формат на датата!", "Проверете въведената дата и опитайте отново."}));
    QCOMPARE(QApplication::focusWidget(), box(&k, 1));
    QCOMPARE(box(&k, 1)->selectedText(), QStringLiteral("15.13.2004"));
    retypeText(box(&k, 1), QStringLiteral("15.03.2004"));
    // Tonnage that is no number: named, focused and selected, nothing written.
    retypeText(box(&k, 12), QStringLiteral("12т"));
    // Focus leaves the tonnage box before the save, so the check itself must bring focus back to
    // it.
    k.Combo2->setFocus();
    click(&k, "cmdUpdate");
    QCOMPARE(mc.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
    QCOMPARE(mc.lastText(), joinLines({"Грешен тонаж!", "Моля, въведете тонажа на курса с число, не по-малко от 0!"}));
    QCOMPARE(QApplication::focusWidget(), box(&k, 12));
    QCOMPARE(box(&k, 12)->selectedText(), QStringLiteral("12т"));
    // Past its bound: the bound named.
    retypeText(box(&k, 12), QStringLiteral("1000,5"));
    // A value above the 1000 t bound gets the same two lines plus a third that names the bound.
    click(&k, "cmdUpdate");
    QCOMPARE(mc.lastText(), joinLines({"Грешен тонаж!", "Моля, въведете тонажа на курса с число, не по-малко от 0!",
                                       "Числото не може да бъде по-голямо от 1000."}));
    // Each number within its bound, their product past an amount of money.
    retypeText(box(&k, 12), QStringLiteral("1000"));
    // Each value is within its own bound, but 1000 × 100000 × 10000000 = 10^15 exceeds the
    // 10000000 limit on a trip's amount.
    retypeText(box(&k, 4), QStringLiteral("100000"));
    retypeText(k.txtTarifa, QStringLiteral("10000000"));
    click(&k, "cmdUpdate");
    QCOMPARE(mc.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
    QCOMPARE(mc.lastText(), joinLines({"Прекалено голяма сума на курса!",
                                       "Сумата на курса (тонаж x км x тарифа) не може да бъде по-голяма от 10000000 лв."}));
    // This check puts focus on the tariff box.
    QCOMPARE(QApplication::focusWidget(), k.txtTarifa);
    QCOMPARE(db.count("tabl"), 3);
    // Valid km and tonnage are restored, and focus passes through the tariff box, so only the
    // driver checks below can stop the save.
    retypeText(box(&k, 4), QStringLiteral("40"));
    k.txtTarifa->setFocus();
    retypeText(box(&k, 12), QStringLiteral("12,5"));
    // An entry typed without a code: the driver-code check.
    k.Combo5->setEditText(QStringLiteral("Иван Петров"));
    // A typed name without the "code," prefix fails the driver-code check.
    click(&k, "cmdUpdate");
    QCOMPARE(mc.lastText(), joinLines({"Грешно име на шофьор!", "Моля, изберете име от списъка!"}));
    // A driver of no entry of the list (a code longer than a code, and nobody's).
    k.Combo5->clearEditText();
    // The four-character code and the name match no entry in shof, so the driver lookup fails
    // instead.
    typeText(k.Combo5->lineEdit(), QStringLiteral("XYZW,Няма го"));
    click(&k, "cmdUpdate");
    QCOMPARE(mc.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
    QCOMPARE(mc.lastText(), joinLines({"Няма такъв шофьор!", "Моля, изберете шофьора от списъка „Шофьор“!"}));
    QVERIFY(QApplication::focusWidget() == k.Combo5 || QApplication::focusWidget() == k.Combo5->lineEdit());
    QCOMPARE(db.count("tabl"), 3);
    // Index 1 is driver B02, the one the saved trip must carry.
    k.Combo5->setCurrentIndex(1);
    k.Combo1->setFocus();
    k.Combo2->setFocus(); // leaving the car list opens the expense box
    // Text that is no number is refused as an expense, and nothing is written to either table.
    retypeText(k.txtRazhod, QStringLiteral("дванайсет"));
    click(&k, "cmdUpdate");
    QCOMPARE(mc.lastText(), joinLines({"Грешен разход за курса!", "Моля, въведете разхода за курса с число, не по-малко от 0!"}));
    QCOMPARE(db.count("tabl"), 3);
    QCOMPARE(db.count("Sklad"), 0);
    // An empty expense is accepted, and the trip saves.
    retypeText(k.txtRazhod, QStringLiteral(""));
    click(&k, "cmdUpdate");
    QCOMPARE(db.count("tabl"), 4);
    QCOMPARE(db.scalar("SELECT kod FROM tabl ORDER BY ID DESC").toString(), QStringLiteral("B02"));
    // On the saved trip, the name box names its driver.
    QCOMPARE(k.trips().value("ID").toLongLong(), db.scalar("SELECT max(ID) FROM tabl").toLongLong());
    QCOMPARE(box(&k, 100)->text(), QStringLiteral("Мария Колева"));
}

void TestKurs::boxesTakeWhatTheirFieldsHold()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    {
        Kurs k;
        QVERIFY(k.load());
        showActive(&k);
        fillNewTrip(k);
        // One character past each field's length: the box keeps what the field holds.
        const QString car = QStringLiteral("СА 1234 ВНАК");
        // Each text is 25 characters; kept is what the field holds, and one more letter is typed
        // after it.
        const QString route = QString(25, QChar(u'М')), client = QString(25, QChar(u'К')),
                      goods = QString(25, QChar(u'Т'));
        // The car text is 12 characters, the route, client and goods texts 25 each.
        const QPair<QComboBox *, QString> lists[] = {
            {k.Combo1, car}, {k.Combo2, route}, {k.Combo3, client}, {k.Combo4, goods}};
        for (const auto &[list, kept] : lists) {
            list->clearEditText();
            // The thirteenth or twenty-sixth character is dropped while typing, so currentText
            // equals kept.
            typeText(list->lineEdit(), kept + QStringLiteral("Я"));
            QCOMPARE(list->currentText(), kept);
        }
        // The invoice box holds 10 digits, and the eleventh is dropped.
        retypeText(box(&k, 2), QStringLiteral("12345678901"));
        QCOMPARE(box(&k, 2)->text(), QStringLiteral("1234567890"));
        click(&k, "cmdUpdate");
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        // Exactly one row holds all four texts at their full field lengths, so nothing was cut
        // further on save.
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE kola=? AND Marsh=? AND Klient=? AND Tovar=?",
                           {car, route, client, goods})
                     .toInt(),
                 1);
        lookAt(k.grab(), "kurs-longest.png");
    }
    // A route stored elsewhere longer than the field is shown whole for a
    // correction, and the save names it rather than cutting it unseen.
    const QString stored = QString(30, QChar(u'Р'));
    // Places a 30-character route on the first seeded trip, longer than the 25 the box accepts.
    db.exec("UPDATE tabl SET Marsh=? WHERE Data='2004-03-01'", {stored});
    // Opens a correction of this car for that one day only.
    seekTripsToCorrect(QStringLiteral("СА1111АА"), QStringLiteral("01.03.2004"), QStringLiteral("01.03.2004"));
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    // While browsing, the route box shows the stored text in full, all 30 characters.
    QCOMPARE(box(&k, 7)->text(), stored);
    click(&k, "cmdEdit");
    // The route list in correction mode also shows all 30 characters.
    QCOMPARE(k.Combo2->currentText(), stored);
    click(&k, "cmdUpdate");
    QCOMPARE(mc.lastText(), joinLines({"Маршрута е по-дълъг от разрешения!", "Моля, въведете до 25 символа за маршрут!"}));
    // The refused save leaves the stored route untouched.
    QCOMPARE(db.scalar("SELECT Marsh FROM tabl WHERE Data='2004-03-01'").toString(), stored);
}

void TestKurs::editKursCorrectsOneCarsTrips()
{
    TestDb db;
    seed(db);
    // The last day counts.
    seekTripsToCorrect(QStringLiteral("СА1111АА"), QStringLiteral("01.03.2004"), QStringLiteral("05.03.2004"));
    // The dates run from 01.03.2004 to 05.03.2004, and the trip dated 05.03 is included, which
    // gives two records.
    MessageCapture mc;
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    QCOMPARE(k.windowTitle(), QStringLiteral("Тревалон 2.3 - Корекция курс"));
    // Only the two trips of this car fall in the range. The B-car trip of April is excluded.
    QCOMPARE(k.trips().recordCount(), 2);
    QVERIFY(k.form()->isBrowsing());
    // In correction mode, adding is disabled, the car list is hidden, and the date box stays
    // locked.
    QVERIFY(!child<QAbstractButton>(&k, "cmdAdd")->isEnabled());
    QVERIFY(!k.Combo1->isVisible());
    QVERIFY(!box(&k, 1)->isEnabled());
    QVERIFY(box(&k, 6)->isVisible());
    QCOMPARE(box(&k, 6)->text(), QStringLiteral("СА1111АА"));
    // The tariff 0.25 shows with three decimals.
    QCOMPARE(k.txtTarifa->text(), QStringLiteral("0,250")); // bound in this mode
    QCOMPARE(box(&k, 2)->text(), QStringLiteral("0000000005"));
    // Check1 mirrors the Fakt flag, which is 1 on this invoiced trip.
    QVERIFY(k.Check1->isChecked());

    // The next trip is B02's. Its driver name and its 200 gross show once it is reached.
    click(&k, "cmdNext");
    QCOMPARE(box(&k, 100)->text(), QStringLiteral("Мария Колева"));
    QCOMPARE(k.lblLabels(15)->text(), QStringLiteral("200,00"));
    click(&k, "cmdPrevious");
    click(&k, "cmdEdit");
    QCOMPARE(child<QLabel>(&k, "lblStatus")->text(), QStringLiteral("Корекция"));
    QVERIFY(k.Combo1->isVisible());
    QCOMPARE(k.Combo1->currentText(), QStringLiteral("СА1111АА"));
    QCOMPARE(k.Combo2->currentText(), QStringLiteral("София"));
    // In a correction the driver list shows the bare code, not "code,name".
    QCOMPARE(k.Combo5->currentText(), QStringLiteral("A01"));
    QVERIFY(box(&k, 12)->isEnabled());
    QVERIFY(!k.txtRazhod->isEnabled());
    // The gross label shows "0 " while correcting, until the save recomputes it.
    QCOMPARE(k.lblLabels(15)->text(), QStringLiteral("0 "));
    retypeText(k.Combo2, QStringLiteral("София - Бургас"));
    retypeText(box(&k, 4), QStringLiteral("250"));
    k.Combo2->setFocus(); // leaving km proposes the tariff above 200 km
    QCOMPARE(k.txtTarifa->text(), QStringLiteral("0,080"));
    k.Combo5->setCurrentIndex(1); // another driver is not taken by a correction
    click(&k, "cmdUpdate");
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));

    const QVariant id = db.scalar("SELECT ID FROM tabl WHERE Data='2004-03-01'");
    QCOMPARE(db.scalar("SELECT Marsh FROM tabl WHERE ID=?", {id}).toString(), QStringLiteral("София - Бургас"));
    QCOMPARE(db.scalar("SELECT km FROM tabl WHERE ID=?", {id}).toInt(), 250);
    // The driver chosen during the correction was ignored, and the trip keeps A01.
    QCOMPARE(db.scalar("SELECT kod FROM tabl WHERE ID=?", {id}).toString(), QStringLiteral("A01"));
    QCOMPARE(db.scalar("SELECT bruto FROM tabl WHERE ID=?", {id}).toDouble(), 200.0); // 10 x 250 x 0.08
    // The invoice number and Fakt flag survive a correction.
    QCOMPARE(db.scalar("SELECT NomFakt FROM tabl WHERE ID=?", {id}).toString(), QStringLiteral("0000000005"));
    QCOMPARE(db.scalar("SELECT Fakt FROM tabl WHERE ID=?", {id}).toInt(), 1);
    QCOMPARE(db.count("tabl"), 3);
    // The correction writes one Sklad line for the car with a zero sum.
    QCOMPARE(db.count("Sklad"), 1);
    QCOMPARE(db.scalar("SELECT Suma FROM Sklad").toDouble(), 0.0);
    QCOMPARE(db.scalar("SELECT DocVid FROM Sklad").toString(), QStringLiteral("СА1111АА"));

    // Back to browsing on the corrected trip, locked, lists hidden.
    QVERIFY(k.form()->isBrowsing());
    QCOMPARE(k.trips().value("ID"), id);
    QVERIFY(!k.Combo1->isVisible());
    QVERIFY(!box(&k, 12)->isEnabled());
    QCOMPARE(k.lblLabels(15)->text(), QStringLiteral("200,00"));
    // The new route was appended as the last entry of its list.
    QCOMPARE(k.Combo2->findText(QStringLiteral("София - Бургас")), k.Combo2->count() - 1);

    // "Отказ" of a correction returns to browsing, fields locked.
    click(&k, "cmdNext");
    click(&k, "cmdEdit");
    retypeText(k.Combo2, QStringLiteral("Другаде"));
    // Cancelling a correction keeps the screen open and returns to browsing without writing the
    // typed route.
    click(&k, "cmdCancel");
    QVERIFY(k.isVisible());
    QVERIFY(k.form()->isBrowsing());
    QVERIFY(!k.Combo2->isVisible());
    QCOMPARE(db.scalar("SELECT Marsh FROM tabl WHERE kod='B02'").toString(), QStringLiteral("Перник"));
    QCOMPARE(db.count("Sklad"), 1);
}

void TestKurs::editKursWithoutTripsCannotSave()
{
    TestDb db;
    seed(db);
    // A range in 2005 holds no trip of this car.
    seekTripsToCorrect(QStringLiteral("СА1111АА"), QStringLiteral("01.01.2005"), QStringLiteral("31.12.2005"));
    MessageCapture mc;
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    // With nothing to correct, the screen opens in adding mode, with the date box locked and the
    // driver list hidden.
    QVERIFY(k.form()->isAdding());
    QVERIFY(!box(&k, 1)->isEnabled());
    QVERIFY(!k.Combo5->isVisible());
    click(&k, "cmdUpdate");
    QCOMPARE(mc.lastText(), joinLines({"Няма име на шофьора!", "Моля, изберете името на шофьора!"}));
    click(&k, "cmdCancel");
    // Cancelling returns to browsing, and the screen stays open.
    QVERIFY(k.form()->isBrowsing());
    QCOMPARE(db.count("tabl"), 3);
}

void TestKurs::correctionInNewKursTakesTheTripsOwnValues()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    fillNewTrip(k);
    k.Combo1->setFocus();
    k.Combo2->setFocus();
    retypeText(k.txtRazhod, QStringLiteral("30"));
    click(&k, "cmdUpdate");
    QCOMPARE(db.count("Sklad"), 1);
    // To the trip of another car, and correct only its tonnage.
    click(&k, "cmdFirst");
    // The first trip by driver code is the seeded A01 trip of car СА1111АА, not the new A01 trip.
    QCOMPARE(k.trips().value("kola").toString(), QStringLiteral("СА1111АА"));
    const QVariant id = k.trips().value("ID");
    click(&k, "cmdEdit");
    QCOMPARE(k.Combo1->currentText(), QStringLiteral("СА1111АА"));
    QCOMPARE(k.txtTarifa->text(), QStringLiteral("0,250")); // its own tariff, not the last trip's
    QCOMPARE(k.txtRazhod->text(), QString()); // no expense booked twice
    // Only the tonnage changes; everything else must be stored as it stood on that trip.
    retypeText(box(&k, 12), QStringLiteral("20"));
    click(&k, "cmdUpdate");
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    QCOMPARE(db.scalar("SELECT kola FROM tabl WHERE ID=?", {id}).toString(), QStringLiteral("СА1111АА"));
    QCOMPARE(db.scalar("SELECT Marsh FROM tabl WHERE ID=?", {id}).toString(), QStringLiteral("София"));
    QCOMPARE(db.scalar("SELECT ton FROM tabl WHERE ID=?", {id}).toDouble(), 20.0);
    QCOMPARE(db.scalar("SELECT NomFakt FROM tabl WHERE ID=?", {id}).toString(), QStringLiteral("0000000005"));
    // The correction adds a second Sklad line, with a zero sum.
    QCOMPARE(db.count("Sklad"), 2);
    QCOMPARE(db.scalar("SELECT Suma FROM Sklad ORDER BY ID DESC").toDouble(), 0.0);
    QCOMPARE(k.trips().value("ID"), id);
    QCOMPARE(k.lblLabels(15)->text(), QStringLiteral("150,00")); // 20 x 30 x 0.25

    // The next new trip can go on with the corrected trip's driver.
    QCOMPARE(k.Combo5->currentText(), QStringLiteral("A01,Иван Петров"));
    // Only the date and tonnage are changed before saving, so the driver and the other values come
    // from the entry left in place.
    click(&k, "cmdAdd");
    retypeText(box(&k, 1), QStringLiteral("20.03.2004"));
    retypeText(box(&k, 12), QStringLiteral("3"));
    click(&k, "cmdUpdate");
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    QCOMPARE(db.scalar("SELECT kod FROM tabl ORDER BY ID DESC").toString(), QStringLiteral("A01"));
}

static double number(const QString &text)
{
    return QString(text).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

// The first box or label of the screen that shows something other than the trip
// it stands on (read back from the database), or an empty text.
static QString mismatch(Kurs &k, TestDb &db, const QString &expense)
{
    // A position before the first or after the last row has no current trip to compare, and this
    // counts as a mismatch.
    if (k.trips().bof() || k.trips().eof())
        return QStringLiteral("no current trip");
    const QVariant id = k.trips().value("ID");
    // Reads one column of the current trip straight from the database, bypassing the recordset the
    // screen uses.
    auto field = [&](const char *f) { return db.scalar(QStringLiteral("SELECT %1 FROM tabl WHERE ID=?").arg(f), {id}); };
    QStringList wrong;
    // A hidden control counts as wrong even if its text would match.
    auto text = [&](const char *what, QWidget *w, const QString &shown, const QString &held) {
        if (!w->isVisible())
            wrong << QStringLiteral("%1 hidden").arg(what);
        else if (shown != held)
            wrong << QStringLiteral("%1 shows '%2', the trip holds '%3'").arg(what, shown, held);
    };
    // Numbers are compared after converting commas, within 1e-9. A hidden control always counts as
    // wrong.
    auto num = [&](const char *what, QWidget *w, const QString &shown, double held) {
        if (!w->isVisible() || std::abs(number(shown) - held) > 1e-9)
            wrong << QStringLiteral("%1 shows '%2', the trip holds %3").arg(what, shown).arg(held);
    };
    // The date is stored in ISO form and compared against the dd.MM.yyyy text of the box.
    const QDate date = QDate::fromString(field("Data").toString(), Qt::ISODate);
    text("Дата", box(&k, 1), box(&k, 1)->text(), date.toString(QStringLiteral("dd.MM.yyyy")));
    num("Тон", box(&k, 12), box(&k, 12)->text(), field("ton").toDouble());
    num("Км", box(&k, 4), box(&k, 4)->text(), field("km").toDouble());
    num("Тарифа", k.txtTarifa, k.txtTarifa->text(), field("Tarifa").toDouble());
    text("№ кола", k.Combo1, k.Combo1->currentText(), field("kola").toString());
    text("Маршрут", k.Combo2, k.Combo2->currentText(), field("Marsh").toString());
    text("Клиент", k.Combo3, k.Combo3->currentText(), field("Klient").toString());
    text("Товар", k.Combo4, k.Combo4->currentText(), field("Tovar").toString());
    // A code without a row in shof gives an empty name, which matches the empty box expected for
    // such a trip.
    const QString name = db.scalar("SELECT ime FROM shof WHERE kod=?", {field("kod")}).toString();
    text("Шофьор", box(&k, 100), box(&k, 100)->text(), name);
    text("Факт.№", box(&k, 2), box(&k, 2)->text(), field("NomFakt").toString());
    // Check1 must match Fakt and chkFields must match plat.
    if (k.Check1->isChecked() != field("Fakt").toBool() || k.chkFields->isChecked() != field("plat").toBool())
        wrong << QStringLiteral("Фактур./Платен");
    num("Бруто", k.lblLabels(15), k.lblLabels(15)->text(), field("bruto").toDouble());
    num("Процент", k.lblLabels(16), k.lblLabels(16)->text(), field("procent").toDouble());
    num("Нето", k.lblLabels(17), k.lblLabels(17)->text(), field("neto").toDouble());
    text("Разход", k.txtRazhod, k.txtRazhod->text(), expense);
    // The number is the trip's place among all trips ordered by driver code (the
    // codes in this test are all different).
    const int place = db.scalar("SELECT count(*) FROM tabl WHERE kod < ?", {field("kod")}).toInt() + 1;
    // place is the number of trips with a smaller code, plus one. With the codes A01, B02, M05 and
    // ZZZ this is exact.
    const QString status = child<QLabel>(&k, "lblStatus")->text();
    if (status != QStringLiteral("Курс № %1").arg(place))
        wrong << QStringLiteral("status '%1', the trip is № %2").arg(status).arg(place);
    // Joins every difference found, so an empty result means the screen matches the trip.
    return wrong.join(QStringLiteral("; "));
}

void TestKurs::browsingShowsOnlyTheTripStoodOn()
{
    TestDb db;
    seed(db);
    // A third driver, M05, makes every driver code in the set distinct, which the place formula in
    // mismatch needs.
    db.exec("INSERT INTO shof (kod, ime) VALUES ('M05', 'Петър Стоянов')");
    MessageCapture mc;
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    fillNewTrip(k);
    // The new trip goes to M05, placing it third by driver code, between B02 and ZZZ.
    k.Combo5->setCurrentIndex(k.Combo5->findText(QStringLiteral("M05,Петър Стоянов")));
    k.Combo1->setFocus();
    k.Combo2->setFocus();
    retypeText(k.txtRazhod, QStringLiteral("12.50"));
    click(&k, "cmdUpdate");
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    const QVariant saved = db.scalar("SELECT max(ID) FROM tabl");

    // After the save the screen stands on the trip just saved, and shows only it.
    QCOMPARE(k.trips().value("ID").toLongLong(), saved.toLongLong());
    // The expense typed for this trip is expected back as "12.50".
    QString wrong = mismatch(k, db, QStringLiteral("12.50"));
    QVERIFY2(wrong.isEmpty(), qPrintable("after the save: " + wrong));
    lookAt(k.grab(), "kurs-after-save.png");

    // Every move, by button and by key, shows the trip reached and nothing of the
    // one left; the expense typed for the saved trip comes back with it.
    const struct {
        // Each move has a name used in the failure text. The moves run in order, so each starts
        // where the previous one ended.
        const char *how;
        std::function<void()> move;
    } moves[] = {
        {"first", [&] { click(&k, "cmdFirst"); }},
        {"next", [&] { click(&k, "cmdNext"); }},
        {"last", [&] { click(&k, "cmdLast"); }},
        {"previous", [&] { click(&k, "cmdPrevious"); }},
        {"Up", [&] { QTest::keyClick(box(&k, 12), Qt::Key_Up); }},
        {"Down", [&] { QTest::keyClick(box(&k, 12), Qt::Key_Down); }},
        {"Home", [&] { QTest::keyClick(box(&k, 12), Qt::Key_Home); }},
        {"End", [&] { QTest::keyClick(box(&k, 12), Qt::Key_End); }},
        {"PgUp", [&] { QTest::keyClick(box(&k, 12), Qt::Key_PageUp); }},
    };
    // The set collects distinct trip IDs, proving that the moves visit all four trips.
    QSet<qlonglong> reached;
    for (const auto &m : moves) {
        m.move();
        const QVariant id = k.trips().value("ID");
        reached.insert(id.toLongLong());
        // Only the saved trip shows the expense that was typed. Every other trip expects an empty
        // expense box.
        wrong = mismatch(k, db, id == saved ? QStringLiteral("12.50") : QString());
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("after %1: %2").arg(m.how, wrong)));
        // A screenshot is taken the first time a second distinct trip, other than the saved one,
        // is reached.
        if (reached.size() == 2 && id != saved)
            lookAt(k.grab(), "kurs-after-move.png");
    }
    QCOMPARE(reached.size(), 4); // every trip was reached
    QCOMPARE(mc.shown.size(), 0);

    // "Добави" offers the values of the trip stood on: here the one before the saved.
    click(&k, "cmdFirst");
    click(&k, "cmdNext");
    // First then next lands on the second trip by code: the seeded A01 trip is first and B02's is
    // second.
    const QVariant id = k.trips().value("ID");
    click(&k, "cmdAdd");
    QCOMPARE(k.Combo1->currentText(), db.scalar("SELECT kola FROM tabl WHERE ID=?", {id}).toString());
    QCOMPARE(k.Combo2->currentText(), db.scalar("SELECT Marsh FROM tabl WHERE ID=?", {id}).toString());
    QCOMPARE(k.Combo5->currentText(), QStringLiteral("B02,Мария Колева"));
    QCOMPARE(number(k.txtTarifa->text()), db.scalar("SELECT Tarifa FROM tabl WHERE ID=?", {id}).toDouble());
    QCOMPARE(k.txtRazhod->text(), QString());
    // "Добави" takes the car, route, driver and tariff of the trip stood on, but neither its
    // expense nor its date.
    QCOMPARE(box(&k, 1)->text(), QString());
}

void TestKurs::kmProposesTheBandTariff()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    // Pairs of km typed and tariff expected. 20 stays in the lowest band, 20,5 moves to the next,
    // 50 and 200 stay in the lower band, and negative km gets the lowest band.
    const QList<QPair<QString, QString>> cases{{"0", "0,300"},   {"20", "0,300"},  {"20,5", "0,250"},
                                               {"50", "0,125"},  {"200", "0,090"}, {"201", "0,080"},
                                               {"-3", "0,300"}};
    for (const auto &c : cases) {
        // The tariff is set to 9 first, so a proposal is visible as a change.
        retypeText(k.txtTarifa, QStringLiteral("9"));
        retypeText(box(&k, 4), c.first);
        k.txtTarifa->setFocus();
        QCOMPARE(k.txtTarifa->text(), c.second);
    }
    retypeText(k.txtTarifa, QStringLiteral("9"));
    // Text that is no number proposes nothing, and the tariff stays at 9.
    retypeText(box(&k, 4), QStringLiteral("abc")); // no number: the tariff stays
    k.txtTarifa->setFocus();
    QCOMPARE(k.txtTarifa->text(), QStringLiteral("9"));
    k.close();

    // A band tariff of four decimals is proposed as it is, not rounded.
    db.exec("UPDATE Tarifi SET Trf_200=0.1255");
    // A second screen is loaded after the change, so it reads the updated band.
    Kurs k2;
    QVERIFY(k2.load());
    showActive(&k2);
    retypeText(box(&k2, 4), QStringLiteral("300"));
    k2.txtTarifa->setFocus();
    // 300 km falls in the band above 200, and its four decimals are kept.
    QCOMPARE(k2.txtTarifa->text(), QStringLiteral("0,1255"));
}

void TestKurs::keysReadAllTripsAndDeleteAsksTwice()
{
    TestDb db;
    seed(db);
    // One Sklad line is seeded so that the delete below can show that expense lines are kept.
    db.exec("INSERT INTO Sklad (DocVid, Name, Kol) VALUES ('СА1111АА', 'Разходи за курс', 1)");
    MessageCapture mc;
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    // Adding: the keys move nothing and Esc does not close.
    QTest::keyClick(box(&k, 12), Qt::Key_Escape);
    // While adding, Esc does not close the screen.
    QVERIFY(k.isVisible());
    QCOMPARE(k.trips().recordCount(), 4); // every trip, and the one being added
    fillNewTrip(k);
    click(&k, "cmdUpdate");
    // After the save the count is still 4, because the trip being added was already counted
    // before.
    QCOMPARE(k.trips().recordCount(), 4);
    // End and Home move to the last and first trip, and Down moves one forward.
    QTest::keyClick(box(&k, 12), Qt::Key_End);
    QCOMPARE(k.trips().absolutePosition(), 4);
    QTest::keyClick(box(&k, 12), Qt::Key_Home);
    QCOMPARE(k.trips().recordCount(), 4);
    QCOMPARE(k.trips().absolutePosition(), 1);
    QCOMPARE(box(&k, 100)->text(), QStringLiteral("Иван Петров"));
    QTest::keyClick(box(&k, 12), Qt::Key_Down);
    QCOMPARE(k.trips().absolutePosition(), 2);

    // Delete: declined at the second question, nothing goes.
    mc.answers = {true, false};
    // Both questions are shown, and the second answered "no" keeps the trip.
    click(&k, "cmdDelete");
    QCOMPARE(mc.shown.size(), 2);
    QCOMPARE(mc.shown.at(0).text, QStringLiteral("Наистна ли искате да изтриете записа?"));
    QCOMPARE(mc.shown.at(1).text, QStringLiteral("Ще загубите данните окончателно"));
    QCOMPARE(db.count("tabl"), 4);
    const QVariant gone = k.trips().value("ID");
    // Two "yes" answers delete the trip stood on.
    mc.answers = {true, true};
    click(&k, "cmdDelete");
    QCOMPARE(db.count("tabl"), 3);
    QVERIFY(db.scalar("SELECT count(*) FROM tabl WHERE ID=?", {gone}).toInt() == 0);
    QCOMPARE(db.count("Sklad"), 2); // the expense lines stay
    // After deleting the second trip, the status shows position 2 again.
    QCOMPARE(child<QLabel>(&k, "lblStatus")->text(), QStringLiteral("Курс № 2"));
    // Esc closes while browsing.
    QTest::keyClick(box(&k, 12), Qt::Key_Escape);
    QVERIFY(!k.isVisible());
}

// The keys a user may type on after "Запиши" never delete the trip just saved.
void TestKurs::spaceEnterEnterAfterASaveDeletesNothing()
{
    TestDb db;
    seed(db);
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    {
        MessageCapture mc;
        fillNewTrip(k);
        // A real mouse click leaves focus on a button, unlike click, which calls the button
        // directly.
        QTest::mouseClick(child<QAbstractButton>(&k, "cmdUpdate"), Qt::LeftButton);
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    }
    QVERIFY(k.form()->isBrowsing());
    QCOMPARE(db.count("tabl"), 4);
    const QVariant saved = db.scalar("SELECT max(ID) FROM tabl");
    // After a save, focus rests on "Добави", so the Space below lands on that button.
    QCOMPARE(k.focusWidget(), child<QAbstractButton>(&k, "cmdAdd"));
    // Space, Enter, Enter: a question that comes takes the Enters.
    BoxWatch boxes({BoxWatch::Press::Enter, BoxWatch::Press::Enter});
    // BoxWatch answers up to two message boxes with Enter, so a question these keys raise cannot
    // block the test.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Return})
        QTest::keyClick(k.focusWidget(), key);
    // No trip disappeared, including the one just saved.
    QCOMPARE(db.count("tabl"), 4);
    QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE ID=?", {saved}).toInt(), 1);
}

void TestKurs::tripDeletedElsewhereIsReportedNotShown()
{
    TestDb db;
    seed(db);
    // Adds 400 trips with code M01 and km 1 to 400, giving a set large enough that the last one
    // has to be reached by a real move.
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<400) "
            "INSERT INTO tabl (Data, kola, kod, km) SELECT '2004-05-01', 'С'||i, 'M01', i FROM n");
    MessageCapture mc;
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    fillNewTrip(k);
    click(&k, "cmdUpdate");
    // 3 seeded trips plus 400 plus the new one make 404.
    QCOMPARE(k.trips().recordCount(), 404);
    click(&k, "cmdFirst");
    QCOMPARE(child<QLabel>(&k, "lblStatus")->text(), QStringLiteral("Курс № 1"));
    // Another copy of the program deletes the last trip by driver code.
    Connection other;
    // A second connection, outside the screen, deletes ZZZ's trip, which is last by driver code.
    other.open(gConnStr);
    other.execute("DELETE FROM tabl WHERE kod='ZZZ'");
    // The move to the vanished trip fails with an error whose text starts with "3167:".
    click(&k, "cmdLast");
    QCOMPARE(mc.lastCaption(), QStringLiteral("ГРЕШКА при преместване!"));
    QVERIFY2(mc.lastText().startsWith(QStringLiteral("3167:")), qPrintable(mc.lastText()));
    // The failed move leaves the screen on trip 1, showing its values.
    QCOMPARE(child<QLabel>(&k, "lblStatus")->text(), QStringLiteral("Курс № 1"));
    QCOMPARE(box(&k, 1)->text(), QStringLiteral("01.03.2004"));
    // The next try reaches the trip now last.
    click(&k, "cmdLast");
    // The second try reaches the new last trip, number 403, an M01 trip with 400 km.
    QCOMPARE(child<QLabel>(&k, "lblStatus")->text(), QStringLiteral("Курс № 403"));
    QCOMPARE(k.trips().value("kod").toString(), QStringLiteral("M01"));
    QCOMPARE(box(&k, 4)->text(), QStringLiteral("400"));
}

void TestKurs::targetOpensTheScreenModally()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    QString seen;
    // The timer polls every 10 ms, because runTarget does not return until the modal screen is
    // closed.
    QTimer closer;
    closer.setInterval(10);
    // Records the name and title of the first modal widget, then stops polling and cancels out of
    // that widget.
    connect(&closer, &QTimer::timeout, [&seen, &closer] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            seen = w->objectName() + "|" + w->windowTitle();
            closer.stop();
            // Adding: "Отказ" is the way out of the new-trip screen.
            w->findChild<QAbstractButton *>(QStringLiteral("cmdCancel"))->click();
        }
    });
    closer.start();
    // runTarget opens the screen by its name "Kurs" and must report success.
    QVERIFY(runTarget(QStringLiteral("Kurs")));
    QCOMPARE(seen, QStringLiteral("Kurs|Тревалон 2.3 - Нов курс"));
    // Cancelling the new-trip screen wrote nothing.
    QCOMPARE(db.count("tabl"), 3);
}

void TestKurs::screenshots()
{
    TestDb db;
    seed(db);
    MessageCapture mc;
    {
        Kurs k;
        QVERIFY(k.load());
        showActive(&k);
        fillNewTrip(k);
        // Screenshots of the adding and browsing states, passed to lookAt under file names.
        lookAt(k.grab(), "kurs-adding.png");
        click(&k, "cmdUpdate");
        lookAt(k.grab(), "kurs-browsing.png");
    }
    // The new-trip screen is destroyed before the correction screen is created for the March trips
    // of this car.
    seekTripsToCorrect(QStringLiteral("СА1111АА"), QStringLiteral("01.03.2004"), QStringLiteral("31.03.2004"));
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    lookAt(k.grab(), "kurs-edit.png");
    click(&k, "cmdEdit");
    lookAt(k.grab(), "kurs-edit-correcting.png");
}

void TestKurs::largestAmountsNeverOverlap()
{
    TestDb db;
    seed(db);
    // The largest trip an amount label shows, and the longest texts the boxes hold.
    db.exec("INSERT INTO shof (kod, ime) VALUES ('C03', ?)", {QString(50, QChar(u'Ш'))});
    // The new trip carries the largest amounts and 50-character texts, and is dated inside the
    // March range used below.
    db.exec("INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, neto) "
            "VALUES ('2004-03-02', 'СА1111АА', 'C03', ?, ?, ?, 99999, 999, 9999.999, 9999999.99, 299999.99, "
            "9699999.99)",
            {QString(50, QChar(u'М')), QString(50, QChar(u'К')), QString(50, QChar(u'Т'))});
    MessageCapture mc;
    {
        // "Нов курс" with a trip of 12 500,00 лв.
        Kurs k;
        QVERIFY(k.load());
        showActive(&k);
        fillNewTrip(k);
        // 25 t × 500 km × 1 = 12500.00 gross, and 3% of that is 375.00.
        retypeText(box(&k, 12), QStringLiteral("25"));
        retypeText(box(&k, 4), QStringLiteral("500"));
        retypeText(k.txtTarifa, QStringLiteral("1"));
        click(&k, "cmdUpdate");
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        QCOMPARE(k.lblLabels(15)->text(), QStringLiteral("12500,00"));
        QCOMPARE(k.lblLabels(16)->text(), QStringLiteral("375,00"));
        // checkNoOverlap runs in each state of the screen, because labels and amounts change width
        // between them.
        checkNoOverlap(&k);
        lookAt(k.grab(), "kurs-12500.png");
    }
    // The correction covers every March trip of this car, including the largest one.
    seekTripsToCorrect(QStringLiteral("СА1111АА"), QStringLiteral("01.03.2004"), QStringLiteral("31.03.2004"));
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    // The first check runs before any move, with the amount labels still empty.
    checkNoOverlap(&k); // before the first move: empty amounts
    click(&k, "cmdNext");
    // cmdNext reaches the largest trip, whose gross and net have seven digits before the comma.
    QCOMPARE(k.lblLabels(15)->text(), QStringLiteral("9999999,99"));
    QCOMPARE(k.lblLabels(17)->text(), QStringLiteral("9699999,99"));
    checkNoOverlap(&k);
    lookAt(k.grab(), "kurs-largest.png");
    click(&k, "cmdEdit");
    checkNoOverlap(&k);
    click(&k, "cmdCancel");
    k.close();

    // The same in a larger font: the rows and the amounts' columns grow with it.
    const QFont normal = QApplication::font();
    // The application font is enlarged by 1.4, so the layout must grow its rows and columns.
    QFont big = normal;
    big.setPointSizeF(normal.pointSizeF() * 1.4);
    QApplication::setFont(big);
    {
        Kurs large;
        QVERIFY(large.load());
        showActive(&large);
        click(&large, "cmdNext");
        QCOMPARE(large.lblLabels(15)->text(), QStringLiteral("9999999,99"));
        checkNoOverlap(&large);
        lookAt(large.grab(), "kurs-bigfont.png");
    }
    // Restores the original font so later cases lay out as usual.
    QApplication::setFont(normal);
}

void TestKurs::correctionKeepsTheTariffAsHeld()
{
    TestDb db;
    seed(db);
    // Gives the second seeded trip a four-decimal tariff and amounts consistent with 10 t × 100 km
    // × 0.1255 = 125.5.
    db.exec("UPDATE tabl SET Tarifa=0.1255, km=100, ton=10, bruto=125.5, procent=3.77, neto=121.73 "
            "WHERE Data='2004-03-05'");
    // This query reads the tariff of the second seeded trip, checked after each save.
    const QString tariff = QStringLiteral("SELECT Tarifa FROM tabl WHERE Data='2004-03-05'");
    seekTripsToCorrect(QStringLiteral("СА1111АА"), QStringLiteral("01.03.2004"), QStringLiteral("05.03.2004"));
    MessageCapture mc;
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    // The second trip by date is the one with the 0.1255 tariff.
    click(&k, "cmdNext");
    // Shown as held, not rounded to three decimals.
    QCOMPARE(k.txtTarifa->text(), QStringLiteral("0,1255"));
    // A correction that leaves the tariff alone stores it unchanged.
    click(&k, "cmdEdit");
    retypeText(k.Combo3, QStringLiteral("Клиент 3"));
    click(&k, "cmdUpdate");
    QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
    // Changing only the client stores the tariff with all four decimals.
    QCOMPARE(db.scalar(tariff).toDouble(), 0.1255);
    // The stored gross equals what tripAmounts computes from 10 t, 100 km and 0.1255.
    QCOMPARE(db.scalar("SELECT bruto FROM tabl WHERE Data='2004-03-05'").toDouble(),
             tripAmounts(10, 100, 0.1255).bruto);
    // Locking the boxes after the save proposes no band tariff in their place, so
    // a second correction stores the trip's own tariff again.
    QCOMPARE(k.txtTarifa->text(), QStringLiteral("0,1255"));
    click(&k, "cmdEdit");
    click(&k, "cmdUpdate");
    QCOMPARE(db.scalar(tariff).toDouble(), 0.1255);
    // A typed tariff is stored as typed.
    click(&k, "cmdEdit");
    // A typed five-decimal tariff is stored exactly as typed.
    retypeText(k.txtTarifa, QStringLiteral("0,12345"));
    click(&k, "cmdUpdate");
    QCOMPARE(db.scalar(tariff).toDouble(), 0.12345);
    // The first trip's tariff of 0,25 shows with the usual three decimals.
    click(&k, "cmdPrevious");
    QCOMPARE(k.txtTarifa->text(), QStringLiteral("0,250"));

    // "Поправи" in "Нов курс" fills the unbound box with the trip's own tariff, as held.
    gSeekMode = QStringLiteral("NewKurs");
    // A new-trip screen is opened while the correction screen k still exists.
    Kurs n;
    QVERIFY(n.load());
    showActive(&n);
    fillNewTrip(n);
    click(&n, "cmdUpdate");
    // The trip current after a requery takes the tariff read again.
    db.exec("UPDATE tabl SET Tarifa=0.1255");
    // The requery picks up the tariff changed outside the screen, and the edit shows that tariff.
    n.RequeryData();
    click(&n, "cmdEdit");
    QCOMPARE(n.txtTarifa->text(), QStringLiteral("0,1255"));
}

// QTEST_MAIN builds main around TestKurs. The slot defined after it still runs, last, because it
// is declared last in the class.
QTEST_MAIN(TestKurs)
void TestKurs::amountsInEuroOnTheScreenAndInTheMessage()
{
    // A trip screen opened on euro data writes "€" after each amount and in the
    // message of an amount past its bound; one opened on leva data "лв.".
    TestDb db;
    seed(db);
    MessageCapture mc;
    {
        // This screen is built and destroyed before the euro scope begins, so it shows the leva
        // unit.
        Kurs leva;
        QVERIFY(leva.load());
        QCOMPARE(leva.lblLabels(2)->text(), QStringLiteral("лв."));
    }
    // From here to the end of the case the data is in euro, so every later screen is loaded under
    // that currency.
    const DataCurrencyScope euro(Currency::Euro);
    Kurs k;
    QVERIFY(k.load());
    showActive(&k);
    // Labels 2, 9 and 14, and label 20 found by its name, each show the euro sign.
    for (int i : {2, 9, 14})
        QCOMPARE(k.lblLabels(i)->text(), QStringLiteral("€"));
    QCOMPARE(child<QLabel>(&k, QStringLiteral("lblLabels(20)"))->text(), QStringLiteral("€"));
    fillNewTrip(k);
    retypeText(box(&k, 12), QStringLiteral("1000"));
    retypeText(box(&k, 4), QStringLiteral("100000"));
    retypeText(k.txtTarifa, QStringLiteral("10000000"));
    click(&k, "cmdUpdate");
    // The bound message places a no-break space between the number and the euro sign.
    QCOMPARE(mc.lastText(), joinLines({"Прекалено голяма сума на курса!",
                                       "Сумата на курса (тонаж x км x тарифа) не може да бъде по-голяма от 10000000"
                                       "\u00A0€"}));
    QCOMPARE(db.count("tabl"), 3);
    // Valid values replace the oversized ones, so the next save succeeds.
    retypeText(box(&k, 12), QStringLiteral("12,5"));
    retypeText(box(&k, 4), QStringLiteral("40"));
    retypeText(k.txtTarifa, QStringLiteral("0,125"));
    click(&k, "cmdUpdate");
    QVERIFY(k.form()->isBrowsing());
    // 12.5 × 40 × 0.125 gives the same 62,50 as in leva, and only the unit changes.
    QCOMPARE(k.lblLabels(15)->text(), QStringLiteral("62,50"));
    // The unit follows its amount.
    QVERIFY(k.lblLabels(2)->x() > k.lblLabels(15)->x() + k.lblLabels(15)->width());
}

#include "test_kurs.moc"
