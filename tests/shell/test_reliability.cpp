// What a crash, a second copy of the program or a killed save leaves behind.
// The program runs as its own writer too: with "--save-trips" it saves trips
// through the trip save as a second copy of the program would.

#include "backends.h"
#include "common/globals.h"
#include "dialogs/diaseek.h"
#include "dialogs/messages.h"
#include "fleet/options.h"
#include "fleet/rowdlist.h"
#include "platform/database.h"
#include "platform/dataform.h"
#include "readingcopy.h"
#include "shell/companydata.h"
#include "shell/startup.h"
#include "testdb.h"
#include "trips/kurs.h"
#include "trips/tripsave.h"
#include "seed.h"
#include "typing.h"
#include "warehouse/sklad.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelm;

namespace {

// A new trip of the one driver of the list.
TripSaveContext newTrip()
{
    // The one drivers entry uses the same code-and-name text as the driver in tripEntry; every
    // other context field keeps its default.
    TripSaveContext c;
    c.drivers = {QStringLiteral("001,Иван Д'Арков")};
    return c;
}

// Only the car varies between calls, so each saved row can be told apart by its car (tag plus
// index). All other fields are the same fixed text for every trip, including apostrophes, a % and
// an _.
TripEntry tripEntry(const QString &car)
{
    TripEntry e;
    e.driver = QStringLiteral("001,Иван Д'Арков");
    e.car = car;
    e.route = QStringLiteral("София - Перник");
    e.client = QStringLiteral("Д'Арк ООД");
    e.goods = QStringLiteral("100%_чист пясък");
    e.date = QStringLiteral("05.03.2026");
    e.ton = QStringLiteral("12,5");
    e.km = QStringLiteral("40");
    e.tariff = QStringLiteral("0.125");
    e.invoice = QStringLiteral("0000000000");
    e.expense = QStringLiteral("12.50");
    return e;
}

// A second copy of the program: saves count trips, each on a connection of its
// own as the trip editor opens one, and reports the longest save in ms.
int saveTripsChild(const QString &folder, int count, const QString &tag)
{
    // Set before the loop opens any connection in this process.
    setProgramFolder(folder);
    qint64 longest = 0;
    int failed = 0;
    QString lastError;
    // Each timing covers opening the connection as well as saving, so the longest figure also
    // includes any wait on the other copy's write.
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        try {
            // Declared inside the try, so each trip gets a fresh Connection that goes out of scope
            // at the end of its iteration, whether the save succeeds, fails or throws.
            Connection conn;
            conn.open(gConnStr);
            const TripSaveResult r = saveTrip(conn, tripEntry(tag + QString::number(i)), newTrip());
            // Two kinds of failure are counted alike: a result with ok false and a thrown DbError.
            // lastError keeps only the most recent text.
            if (!r.ok) {
                ++failed;
                lastError = r.text;
            }
        } catch (const DbError &e) {
            ++failed;
            lastError = e.text();
        }
        // Taken after the try, so a failed or thrown save is still timed.
        longest = std::max(longest, t.elapsed());
    }
    // The parent splits this line on spaces and reads words 0 and 1. With no error, "longest 37
    // failed 0 " trims to exactly four words, which is the minimum the parent accepts.
    QTextStream(stdout) << "longest " << longest << " failed " << failed << " " << lastError << Qt::endl;
    // The parent requires exit code 0, so any single failed trip fails the test even if every save
    // was quick.
    return failed == 0 ? 0 : 1;
}

} // namespace

// QTest runs these slots in declaration order. Each one builds its own TestDb.
class TestReliability : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void journalOfAKilledWriterIsRolledBackAtStart();
    void twoCopiesSavingAtOnceNeverFailNorWaitLong();
    void aSaveWhoseCommitFailsIsStoredByItsRetry();
};

void TestReliability::journalOfAKilledWriterIsRolledBackAtStart()
{
    SQLITE_ONLY("the journal of Kelm.mdb left by a killed writer");
    TestDb db;
    // The recursive CTE yields i = 1..2000, so tabl gets 2000 rows with km equal to i. The largest
    // km is therefore 2000 before the killed writer runs.
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
                           "INSERT INTO tabl (Marsh, km) SELECT 'Маршрут ' || i, i FROM n"));
    // Closing the test's own connection leaves the forked child as the only one holding the file.
    db.conn().close();

    // A writer killed in the middle of a transaction that already changed the
    // file itself (a small cache spills the changed pages into it).
    const QByteArray path = QFile::encodeName(db.dbPath());
    // The child uses the sqlite3 API directly rather than Connection, so the transaction stays
    // open and uncommitted when the process dies.
    const pid_t pid = fork();
    if (pid == 0) {
        sqlite3 *h = nullptr;
        sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        // A five-page cache cannot hold 2000 changed rows, so changed pages are written into the
        // database file before any commit. The rollback journal then holds their originals. Each
        // km gets +1000000 and each Marsh gets a suffix, and Users is emptied, so any of these
        // surviving would show.
        sqlite3_exec(h, "PRAGMA cache_size=5; BEGIN IMMEDIATE; UPDATE tabl SET km=km+1000000, "
                        "Marsh=Marsh || ' (недовършен)'; DELETE FROM Users;",
                     nullptr, nullptr, nullptr);
        ::kill(::getpid(), SIGKILL);
        // Reached only if the kill does not take effect. _exit keeps the child from returning into
        // the test runner.
        _exit(1);
    }
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    // Confirms the child died by a signal and did not exit normally.
    QVERIFY(WIFSIGNALED(status));
    // The journal left behind is what the start-up code has to deal with.
    QVERIFY(QFile::exists(db.dbPath() + QStringLiteral("-journal")));

    // The start-up check and every connection open the database as it was.
    MessageCapture cap;
    // The check must pass without showing any message, even though the file on disk still carries
    // the half-written pages.
    QVERIFY(checkMainDatabase(gDbPath));
    QVERIFY(cap.shown.isEmpty());
    QString why;
    QVERIFY2(isKelmDatabase(gDbPath, &why), qPrintable(why));
    Connection conn;
    conn.open(gConnStr);
    QCOMPARE(conn.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // Every check expects the pre-crash state: 2000 rows and max(km) 2000 rather than 1002000, no
    // suffix, and Users back to one row. Together with the journal being gone, this shows the
    // transaction was rolled back.
    QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM tabl")).toInt(), 2000);
    QCOMPARE(conn.scalar(QStringLiteral("SELECT max(km) FROM tabl")).toInt(), 2000);
    QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM tabl WHERE Marsh LIKE '%недовършен%'")).toInt(), 0);
    QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM Users")).toInt(), 1);
    QVERIFY(!QFile::exists(db.dbPath() + QStringLiteral("-journal")));
}

void TestReliability::twoCopiesSavingAtOnceNeverFailNorWaitLong()
{
    // 3000 trips each in the full run; fewer by default to keep the suite quick.
    const int count = qEnvironmentVariableIntValue("KELM_WRITER_TRIPS") > 0
        ? qEnvironmentVariableIntValue("KELM_WRITER_TRIPS")
        : 300;
    // Only the two child processes write here, so the counts below come from their saves alone.
    TestDb db;
    db.conn().close();
    QProcess a, b;
    QElapsedTimer t;
    t.start();
    // Both copies are started before either is waited on, so their saves overlap. main sends each
    // run with "--save-trips" to saveTripsChild.
    for (auto [p, tag] : {std::pair{&a, "A"}, std::pair{&b, "B"}})
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--save-trips"), db.folder(), QString::number(count), QLatin1String(tag)});
    // Each copy gets up to 600000 ms, that is ten minutes.
    QVERIFY(a.waitForFinished(600000));
    QVERIFY(b.waitForFinished(600000));
    const QString outA = QString::fromUtf8(a.readAllStandardOutput()).trimmed();
    const QString outB = QString::fromUtf8(b.readAllStandardOutput()).trimmed();
    qInfo().noquote() << count << "trips each, both copies at once:" << t.elapsed() << "ms;" << outA << "|" << outB;
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    for (const QString &out : {outA, outB}) {
        const QStringList words = out.split(QLatin1Char(' '));
        QVERIFY2(words.size() >= 4 && words.at(0) == QLatin1String("longest"), qPrintable(out));
        // Across both copies, no single save may take 2000 ms or more.
        QVERIFY2(words.at(1).toInt() < 2000, qPrintable(out));
    }
    Connection conn;
    conn.open(gConnStr);
    // Each saved trip adds one tabl row and one Sklad row, so 300 trips per copy means 600 of each
    // in a fresh TestDb.
    QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM tabl")).toInt(), 2 * count);
    QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM Sklad")).toInt(), 2 * count);
}

namespace {

// A missing control stops the run with its name in the message, instead of a null pointer being
// dereferenced later.
template <typename T> T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}

void click(QWidget *w, const QString &name)
{
    child<QAbstractButton>(w, name)->click();
}

QLineEdit *tripBox(Kurs &k, int i)
{
    // The trip screen's boxes are found by the object names "txtFields(0)", "txtFields(1)" and so
    // on.
    return child<QLineEdit>(&k, QStringLiteral("txtFields(%1)").arg(i));
}

// The message of a save whose commit another program's read kept out.
bool toldLocked(const MessageCapture &mc)
{
    // Exactly one message must have been shown. A save that raised a question first, or two
    // errors, does not count as this case.
    return mc.shown.size() == 1
        && mc.lastText().contains(QStringLiteral("3218:Друг потребител записва в базата данни в момента. "
                                                 "Опитайте отново след малко."));
}

} // namespace

// Another program reads Kelm.mdb past the wait while a screen saves: the save
// writes and only its commit fails. The message says so, the typed values stay
// on the screen unsaved, and "Запис" pressed again once the reader is done
// stores them; what the screen then holds is what is stored, so the next save
// of the same row is no conflict.
void TestReliability::aSaveWhoseCommitFailsIsStoredByItsRetry()
{
    SQLITE_ONLY("a reader holding Kelm.mdb at commit");
    TestDb db;
    db.exec("DELETE FROM Tarifi");
    // Tarifi is reduced to this single row, so the tariff values the screens start from are known.
    db.exec("INSERT INTO Tarifi (Trf_20, \"Trf_20-30\", \"Trf_30-50\", \"Trf_50-100\", \"Trf_100-200\", Trf_200) "
            "VALUES (0.5, 0.4, 0.3, 0.2, 0.1, 0.08)");
    db.exec("INSERT INTO shof (kod, ime) VALUES ('A01', 'Иван Д''Арков')");
    // The stored row is consistent with its tariff: bruto 90 is 10 t × 30 km × 0.3.
    db.exec("INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, neto, NomFakt) "
            "VALUES ('2004-03-01', 'СА1111АА', 'A01', 'София', 'Д''Арк ООД', 'Пясък', 30, 10, 0.3, 90, 2.7, 87.3, "
            "'0000000000')");
    const QVariant trip = db.scalar("SELECT ID FROM tabl");
    const auto ton = [&] { return db.scalar("SELECT ton FROM tabl WHERE ID=?", {trip}).toInt(); };
    MessageCapture mc;

    // "Корекция на курс": Тон 10 -> 33.
    {
        // Selects this car's trips between the first and last of March 2004. The single seeded
        // row, dated 2004-03-01, falls in that range.
        seekTripsToCorrect(QStringLiteral("СА1111АА"), QStringLiteral("01.03.2004"), QStringLiteral("31.03.2004"));
        Kurs k;
        QVERIFY(k.load());
        k.show();
        click(&k, "cmdEdit");
        retypeText(tripBox(k, 12), QStringLiteral("33"));
        {
            // The reader exists only inside these braces. The first click runs while it is open,
            // and the retry below runs after it is gone.
            ReadingCopy reader(db.dbPath());
            click(&k, "cmdUpdate");
        }
        QVERIFY2(toldLocked(mc), qPrintable(mc.lastText()));
        QVERIFY(k.form()->isEditing());
        QCOMPARE(tripBox(k, 12)->text(), QStringLiteral("33"));
        // The commit failed, so the stored ton is still the old 10 while the screen keeps 33 in
        // edit mode.
        QCOMPARE(ton(), 10);
        mc.clear();
        click(&k, "cmdUpdate");
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        QVERIFY(k.form()->isBrowsing());
        QCOMPARE(ton(), 33);
        // The retry also recomputed bruto: 33 t × 30 km × 0.3 = 297.
        QCOMPARE(db.scalar("SELECT bruto FROM tabl WHERE ID=?", {trip}).toDouble(), 297.0);
        // The next correction by this copy alone is no conflict.
        click(&k, "cmdEdit");
        retypeText(tripBox(k, 12), QStringLiteral("34"));
        // No message appears and 34 is stored. This shows that after the retry the stored row
        // matches what the screen holds.
        click(&k, "cmdUpdate");
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        QCOMPARE(ton(), 34);
    }

    // "Нов курс": still adding, and the retry stores the trip once.
    {
        // With "NewKurs" as the seek mode, the loaded screen opens in adding mode. The next check
        // relies on this.
        gSeekMode = QStringLiteral("NewKurs");
        Kurs k;
        QVERIFY(k.load());
        k.show();
        QVERIFY(k.form()->isAdding());
        k.Combo5->setCurrentIndex(0);
        retypeText(k.Combo1, QStringLiteral("СА1234ВС"));
        retypeText(tripBox(k, 1), QStringLiteral("15.03.2004"));
        retypeText(tripBox(k, 12), QStringLiteral("12,5"));
        retypeText(tripBox(k, 4), QStringLiteral("40"));
        retypeText(k.txtTarifa, QStringLiteral("0,3"));
        retypeText(k.Combo2, QStringLiteral("София - Перник"));
        retypeText(k.Combo3, QStringLiteral("Д'Арк ООД"));
        retypeText(k.Combo4, QStringLiteral("100%_чист пясък"));
        // A stored trip adds one Sklad line. This count before the save lets the check below
        // require exactly one more.
        const int lines = db.count("Sklad");
        {
            ReadingCopy reader(db.dbPath());
            click(&k, "cmdUpdate");
        }
        QVERIFY2(toldLocked(mc), qPrintable(mc.lastText()));
        QVERIFY(k.form()->isAdding());
        QCOMPARE(k.Combo1->currentText(), QStringLiteral("СА1234ВС"));
        // After the failed commit only the seeded trip exists. After the retry the count is 2, and
        // exactly one row matches, so the trip was stored once.
        QCOMPARE(db.count("tabl"), 1);
        mc.clear();
        click(&k, "cmdUpdate");
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        QCOMPARE(db.count("tabl"), 2);
        // The typed "12,5" is stored as the number 12.5.
        QCOMPARE(db.scalar("SELECT count(*) FROM tabl WHERE kola='СА1234ВС' AND ton=12.5 AND km=40").toInt(), 1);
        QCOMPARE(db.count("Sklad"), lines + 1);
    }

    // Warehouse "Приход" of 7 pcs onto a stock of 69: the receipt line and its
    // stock step, once; the line is then corrected as any stored line.
    {
        // The seeded receipt line and the Nalich stock both start at 69. The checks below follow
        // Broi from there.
        db.exec("INSERT INTO Sklad (Data, DocVid, DocNom, Name, Kol, Edin, Suma, VidKol, Lipsa, Ostat) VALUES "
                "('2024-03-01', 'Фактура', '1', 'Филтър', 69, 2, 138, 'P', 0, 69)");
        db.exec("INSERT INTO Nalich (Name, Edin, Broi) VALUES ('Филтър', 2, 69)");
        const auto broi = [&] { return db.scalar("SELECT Broi FROM Nalich WHERE Name='Филтър'").toDouble(); };
        const auto receipts = [&] {
            return db.scalar("SELECT count(*) FROM Sklad WHERE Name='Филтър' AND VidKol='P'").toInt();
        };
        // "P" matches the VidKol of receipt lines, which the receipts lambda counts.
        gSkladMode = QStringLiteral("P");
        Sklad s;
        QVERIFY(s.load());
        s.show();
        mc.clear();
        s.form()->button(QStringLiteral("cmdAdd"))->click();
        s.Combo1->clearEditText();
        typeText(s.Combo1->lineEdit(), QStringLiteral("Фактура"));
        s.Combo2->clearEditText();
        typeText(s.Combo2->lineEdit(), QStringLiteral("Филтър"));
        for (auto [i, text] : {std::pair<int, QString>{0, QStringLiteral("2.3.2024")}, {4, QStringLiteral("7")},
                               {5, QStringLiteral("2,00")}}) {
            s.txtFields(i)->clear();
            typeText(s.txtFields(i), text);
        }
        {
            ReadingCopy reader(db.dbPath());
            s.form()->button(QStringLiteral("cmdUpdate"))->click();
        }
        QVERIFY2(toldLocked(mc), qPrintable(mc.lastText()));
        QVERIFY(s.form()->isAdding());
        QCOMPARE(s.txtFields(4)->text(), QStringLiteral("7"));
        // Neither the stock nor the line count moved when the commit was kept out.
        QCOMPARE(broi(), 69.0);
        QCOMPARE(receipts(), 1);
        mc.clear();
        s.form()->button(QStringLiteral("cmdUpdate"))->click();
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        // The retry stores the line and its step once: 69 + 7 = 76.
        QCOMPARE(broi(), 76.0);
        QCOMPARE(receipts(), 2);
        QCOMPARE(db.scalar("SELECT count(*) FROM Sklad WHERE Name='Филтър' AND Kol=7").toInt(), 1);
        s.form()->button(QStringLiteral("cmdEdit"))->click();
        s.txtFields(4)->clear();
        typeText(s.txtFields(4), QStringLiteral("8"));
        s.form()->button(QStringLiteral("cmdUpdate"))->click();
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        // Correcting the line from 7 to 8 gives 77, which is 69 + 8, not 76 + 8. The edit replaces
        // the line's earlier step instead of adding another.
        QCOMPARE(broi(), 77.0);
        QCOMPARE(receipts(), 2);
        // Its delete, kept out the same way, leaves the line listed and shown;
        // the retry deletes this line and no other.
        const QString position = s.form()->statusLabel()->text();
        // Two true answers are queued, one for each of the two questions the delete asks.
        mc.answers = {true, true};
        {
            ReadingCopy reader(db.dbPath());
            s.form()->button(QStringLiteral("cmdDelete"))->click();
        }
        // Only the code is checked here, not toldLocked. The two questions raise the shown count
        // above the one message toldLocked accepts.
        QVERIFY2(mc.lastText().contains(QStringLiteral("3218:")), qPrintable(mc.lastText()));
        QCOMPARE(receipts(), 2);
        // The record position and the field are unchanged, so the failed delete left the same line
        // on screen.
        QCOMPARE(s.form()->statusLabel()->text(), position);
        QCOMPARE(s.txtFields(4)->text(), QStringLiteral("8"));
        mc.clear();
        mc.answers = {true, true};
        s.form()->button(QStringLiteral("cmdDelete"))->click();
        QVERIFY2(mc.shown.size() == 2, qPrintable(mc.lastText())); // the two questions only
        // Only the seeded line remains, and Broi returns from 77 to 69 as the 8 is taken back.
        QCOMPARE(receipts(), 1);
        QCOMPARE(db.scalar("SELECT Kol FROM Sklad WHERE Name='Филтър'").toDouble(), 69.0);
        QCOMPARE(broi(), 69.0);
        mc.clear();
    }

    // "Тарифи": the message as every save's, and the retry stores the tariff.
    {
        Options o;
        QVERIFY(o.load());
        o.show();
        child<QTabWidget>(&o, "tbsOptions")->setCurrentIndex(1);
        // On tab 1, the box named Text1 is the one stored in Trf_20, as the queries below confirm.
        auto *trf20 = child<QLineEdit>(&o, "Text1");
        retypeText(trf20, QStringLiteral("0,55"));
        {
            ReadingCopy reader(db.dbPath());
            click(&o, "cmdUpdate2");
        }
        QVERIFY2(toldLocked(mc), qPrintable(mc.lastText()));
        // The tariff save uses the same 3218 text as the other screens, under this caption.
        QCOMPARE(mc.lastCaption(), QStringLiteral("ГРЕШКА при запис!"));
        QCOMPARE(trf20->text(), QStringLiteral("0,55"));
        QCOMPARE(db.scalar("SELECT Trf_20 FROM Tarifi").toDouble(), 0.5);
        mc.clear();
        click(&o, "cmdUpdate2");
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        QCOMPARE(db.scalar("SELECT Trf_20 FROM Tarifi").toDouble(), 0.55);
        retypeText(trf20, QStringLiteral("0,56"));
        // A second save right after the retry shows no message and stores 0.56.
        click(&o, "cmdUpdate2");
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        QCOMPARE(db.scalar("SELECT Trf_20 FROM Tarifi").toDouble(), 0.56);
    }

    // The company data.
    {
        // The company row is seeded through bound parameters, so the apostrophe in the name needs
        // no quoting.
        db.exec("UPDATE KelmCfg SET UserName=?, UserAdres=?, UserCity=?, UserTel=?, UserGSM=?",
                {QStringLiteral("Д'Арк ООД"), QStringLiteral("ул. Шипка 5"), QStringLiteral("София"),
                 QStringLiteral("02 111"), QStringLiteral("0888 111")});
        const auto name = [&] { return db.scalar("SELECT UserName FROM KelmCfg").toString(); };
        showPersonal();
        Personal *p = Personal::instance();
        QVERIFY(p);
        p->txtFirmaName->setText(QStringLiteral("Нова фирма"));
        {
            ReadingCopy reader(db.dbPath());
            p->OKButton->click();
        }
        QVERIFY2(toldLocked(mc), qPrintable(mc.lastText()));
        // A failed save keeps the same window open with the typed name, and the stored name stays
        // the old one.
        QCOMPARE(Personal::instance(), p);
        QCOMPARE(p->txtFirmaName->text(), QStringLiteral("Нова фирма"));
        QCOMPARE(name(), QStringLiteral("Д'Арк ООД"));
        mc.clear();
        p->OKButton->click();
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        QCOMPARE(name(), QStringLiteral("Нова фирма"));
        // After the successful save the instance goes away. QTRY_VERIFY keeps polling until it
        // does.
        QTRY_VERIFY(!Personal::instance());
    }

    // A waybill corrected with its legs held on the page; then a leg saved
    // while the sheet is only viewed, written at once with the sheet's totals.
    {
        db.exec("INSERT INTO Config (kola, Razhod, Procent, Ton) VALUES ('СА 1234 ВК', 30, 20, 24)");
        // The sheet and its one leg share the id '0000000001'. SumKM 100 equals that leg's KM.
        db.exec("INSERT INTO RowdList (ListID, Data, Kola, NameDriver, SumKM, SumRazhN, EndKM, ZarM, ZarN, CenaN, "
                "CenaM) VALUES ('0000000001', '2024-03-01', 'СА 1234 ВК', 'Иван Д''Арков', 100, 30, 0, 0, 0, 0, 0)");
        db.exec("INSERT INTO Marsh (MarshID, Marshrut, KM, Ton, Koef, RazhN) "
                "VALUES ('0000000001', 'А - Б', 100, 0, 0, 30)");
        const auto sheet = [&](const char *field) {
            return db.scalar(QStringLiteral("SELECT %1 FROM RowdList").arg(QLatin1String(field))).toDouble();
        };
        const auto legs = [&] {
            return db.scalar("SELECT group_concat(Marshrut || ' ' || KM, ', ') FROM Marsh").toString();
        };
        RowdList w;
        QVERIFY(w.load());
        w.show();
        mc.clear();
        w.cmdEditRowd->click();
        w.txtFields[8]->setText(QStringLiteral("70"));
        w.tbsOptions->setCurrentIndex(1);
        w.cmdEditMarsh->click();
        QAbstractItemModel *m = w.grdMarsh->model();
        // The leg's KM is edited in the grid model. Column 1 is the one the legs query reads as
        // KM.
        QVERIFY(m->setData(m->index(0, 1), QStringLiteral("150")));
        w.cmdUpdateMarsh->click();
        w.tbsOptions->setCurrentIndex(0);
        // Saving the leg while the sheet is being edited shows no message and, as the next check
        // shows, writes nothing yet.
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        {
            ReadingCopy reader(db.dbPath());
            w.cmdUpdateRowd->click();
        }
        QVERIFY2(toldLocked(mc), qPrintable(mc.lastText()));
        QVERIFY(w.sheetForm()->isEditing());
        QCOMPARE(w.txtFields[8]->text(), QStringLiteral("70"));
        QCOMPARE(sheet("ZarN"), 0.0);
        // After the failed commit both ZarN and the leg are unchanged. group_concat prints KM as
        // 100.0.
        QCOMPARE(legs(), QStringLiteral("А - Б 100.0"));
        mc.clear();
        w.cmdUpdateRowd->click();
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        QVERIFY(w.sheetForm()->isBrowsing());
        QCOMPARE(sheet("ZarN"), 70.0);
        // The retry writes the sheet and the held leg together. SumKM becomes the leg total, 150.
        QCOMPARE(sheet("SumKM"), 150.0);
        QCOMPARE(legs(), QStringLiteral("А - Б 150.0"));

        w.tbsOptions->setCurrentIndex(1);
        w.cmdAddMarsh->click();
        // The new leg's row is the current index after cmdAddMarsh. Its four columns are filled in
        // below.
        const int row = w.legs().currentIndex();
        QVERIFY(m->setData(m->index(row, 0), QStringLiteral("Б - В")));
        QVERIFY(m->setData(m->index(row, 1), QStringLiteral("50")));
        QVERIFY(m->setData(m->index(row, 2), QStringLiteral("0")));
        QVERIFY(m->setData(m->index(row, 3), QStringLiteral("0")));
        {
            ReadingCopy reader(db.dbPath());
            w.cmdUpdateMarsh->click();
        }
        // The sheet is now only being viewed, so the leg save writes at once and runs into the
        // reader.
        QVERIFY2(toldLocked(mc), qPrintable(mc.lastText()));
        QCOMPARE(legs(), QStringLiteral("А - Б 150.0"));
        QCOMPARE(sheet("SumKM"), 150.0);
        mc.clear();
        w.cmdUpdateMarsh->click();
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        QCOMPARE(legs(), QStringLiteral("А - Б 150.0, Б - В 50.0"));
        // The retry stores the new leg and updates the sheet's total: 150 + 50 = 200.
        QCOMPARE(sheet("SumKM"), 200.0);
        // The sheet as stored now is this screen's: corrected again, no conflict.
        w.tbsOptions->setCurrentIndex(0);
        w.cmdEditRowd->click();
        w.txtFields[8]->setText(QStringLiteral("80"));
        // A further correction with no message shows that the stored sheet matches this screen
        // after both retries.
        w.cmdUpdateRowd->click();
        QVERIFY2(mc.shown.isEmpty(), qPrintable(mc.lastText()));
        QCOMPARE(sheet("ZarN"), 80.0);
    }
}

int main(int argc, char **argv)
{
    // Four arguments after the flag are needed: the folder, the count and the tag. A count that
    // does not parse as a number becomes 0, so no trips are saved and the exit code is 0.
    if (argc >= 5 && qstrcmp(argv[1], "--save-trips") == 0) {
        // The writer copy needs no widgets, so it runs under QCoreApplication. The tests build
        // screens and so need the QApplication below.
        QCoreApplication app(argc, argv);
        return saveTripsChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt(),
                              QString::fromLocal8Bit(argv[4]));
    }
    QApplication app(argc, argv);
    TestReliability t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_reliability.moc"
