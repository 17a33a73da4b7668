// Archives and the year closing of an office whose data is on a server: the
// archive is the same file as Kelm.mdb's, so it goes from the server to a PC on
// Kelm.mdb and back; a restore replaces the server's data in one transaction
// under the writers' lock or not at all. On a real throwaway cluster.
#include "backends.h"
#include "boxwatch.h"
#include "pgcluster.h"
#include "seed.h"
#include "testdb.h"

#include "common/globals.h"
#include "dialogs/messages.h"
#include "platform/database.h"
#include "platform/lockwait.h"
#include "platform/pgarchive.h"
#include "platform/pgcopy.h"
#include "platform/pglink.h"
#include "platform/pgmigrate.h"
#include "platform/pgschema.h"
#include "platform/schemaupgrade.h"
#include "shell/archive.h"
#include "shell/companydata.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>

#include <sqlite3.h>

using namespace kelm;

namespace {

QString connStrFor(const QString &path)
{
    return QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=%1;").arg(path);
}

QVariant scalarIn(const QString &path, const QString &sql)
{
    Connection c;
    c.open(connStrFor(path));
    return c.scalar(sql);
}

void addTrip(TestDb &db, const QString &marsh)
{
    db.exec(QStringLiteral("INSERT INTO tabl (Data, kola, Marsh, Klient, km, ton, bruto) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {QDate(2026, 3, 2), QStringLiteral("CA1234AB"), marsh, QStringLiteral("Д'Арк ООД"), 120, 20.5, 1230.75});
}

// An office's data with what a copy must carry exactly: texts COPY escapes, a
// null, doubles with long fractions, a time, and a trip deleted after it was
// given its number (returned).
qint64 seedOffice(TestDb &db)
{
    seedWidestValues(db);
    db.exec(QStringLiteral("UPDATE Tarifi SET \"Trf_20-30\"=0.1, Trf_200=123456.789012345"));
    db.exec(QStringLiteral("INSERT INTO tabl (Data, kola, kod, Klient, Marsh, km, ton, Tarifa, plat, Fakt, TimeMod) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 0, ?)"),
            {QStringLiteral("2026-03-31"), QStringLiteral("СА 1234 ВХ"), QStringLiteral("001"),
             QStringLiteral("Д'Арк\t\"ООД\"\\N"), QStringLiteral("София\nПловдив\r"), 350, 24.5, 1.0 / 3,
             QStringLiteral("08:05:09")});
    db.exec(QStringLiteral("INSERT INTO tabl (Data, Klient) VALUES ('2026-04-01', NULL)"));
    db.exec(QStringLiteral("INSERT INTO tabl (Data, Marsh) VALUES ('2026-04-02', 'изтрит')"));
    const qint64 deleted = db.scalar(QStringLiteral("SELECT max(ID) FROM tabl")).toLongLong();
    db.exec(QStringLiteral("DELETE FROM tabl WHERE ID=?"), {deleted});
    db.exec(QStringLiteral("INSERT INTO Users (Ime, Password, Vid) VALUES ('Мария', '100%_чист', 'B')"));
    return deleted;
}

// The office moved onto a new server database, and the program folder's
// kelm.conf naming it: from now on the program works on the server.
DbConfig moveOntoServer(TestDb &db, QString *why)
{
    const DbConfig server = pgtest::newDatabase(false);
    const MigrationResult m = migrateToServer(db.dbPath(), server, {}, [](const QString &) {});
    *why = m.refusal;
    pgtest::writeConf(db.folder(), server);
    setProgramFolder(db.folder());
    return server;
}

// Everything the server holds, table by table in ID order, with its ID counters:
// equal before and after means nothing changed.
QByteArray serverFingerprint(PgLink &pg)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const SchemaTable &t : shippedSchema().tables) {
        const PgValue rows = pg.scalar(QStringLiteral("SELECT string_agg(r::text, '|' ORDER BY r.\"ID\") FROM %1 r")
                                           .arg(pgQuoted(t.name)));
        h.addData(t.name.toUtf8() + ':' + (rows.isNull ? QByteArray("<none>") : rows.text) + '\n');
        const PgValue seq = pg.scalar(QStringLiteral("SELECT pg_get_serial_sequence($1, 'ID')"), {pgQuoted(t.name)});
        const PgRow last = pg.query(QStringLiteral("SELECT last_value, is_called FROM %1").arg(QString::fromUtf8(seq.text)))
                               .value(0);
        h.addData(last.value(0).text + last.value(1).text + '\n');
    }
    h.addData(pg.scalar(QStringLiteral("SELECT \"Generation\" FROM \"KelmGeneration\"")).text);
    return h.result();
}

// The file's rows against the server's, every column, IDs included: "" when equal.
QString differences(const QString &file, PgLink &pg)
{
    try {
        SqliteSource source(file);
        source.beginRead();
        qint64 rows = 0;
        return compareWithFile(source, pg, shippedSchema(), &rows, [](const QString &) {});
    } catch (const FileRefused &r) {
        return r.why;
    }
}

// The tables of two database files whose rows differ, IDs included.
QStringList tablesDiffering(const QString &a, const QString &b)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(a).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray attach = "ATTACH '" + QFile::encodeName(b).replace('\'', "''") + "' AS other";
    QStringList differing;
    if (sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        differing << QStringLiteral("<no file %1>").arg(b);
    for (const SchemaTable &t : shippedSchema().tables) {
        const QByteArray sql = QStringLiteral("SELECT (SELECT count(*) FROM (SELECT * FROM main.\"%1\" EXCEPT "
                                              "SELECT * FROM other.\"%1\")) + (SELECT count(*) FROM (SELECT * FROM "
                                              "other.\"%1\" EXCEPT SELECT * FROM main.\"%1\"))")
                                   .arg(t.name)
                                   .toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW
            || sqlite3_column_int(st, 0) != 0)
            differing << t.name;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return differing;
}

qint64 nextServerTrip(PgLink &pg)
{
    return pg.scalar(QStringLiteral("INSERT INTO \"tabl\" (\"Marsh\") VALUES ('нов') RETURNING \"ID\"")).text.toLongLong();
}

// Answers the file dialog a command opens with path.
void answerFileDialog(const QString &path, std::function<void()> afterwards = {})
{
    QTimer::singleShot(0, [path, afterwards] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->selectFile(path);
        QMetaObject::invokeMethod(d, "accept");
        if (afterwards)
            afterwards();
    });
}

bool serverLockFree(const DbConfig &server)
{
    PgLink other(server, "other-copy");
    other.exec(QStringLiteral("BEGIN"));
    const bool free = other.scalar(QStringLiteral("SELECT pg_try_advisory_xact_lock($1)"), {qint64(kServerWriteLockKey)}).text
        == "t";
    other.exec(QStringLiteral("ROLLBACK"));
    return free;
}

} // namespace

class TestArchiveServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void anArchiveWrittenOnTheServerIsRestoredOnKelmMdb();
    void anArchiveWrittenOnKelmMdbIsRestoredOnTheServer();
    void aRefusedOrFailedRestoreLeavesTheServerAsItWas();
    void aRestoreHoldsTheWritersLock();
    void theYearIsClosedOnTheServer();
    void aTripSavedDuringTheYearClosingIsNeverLost();
    void aWaitInVainForAnotherCopyChangesNothing();
};

void TestArchiveServer::init()
{
    // Each test makes its own PCs on Kelm.mdb and offices on the cluster; the
    // run on SQLite runs them all.
    SQLITE_ONLY("makes its own Kelm.mdb files beside its server databases");
    gUserVid = QStringLiteral("A");
}

void TestArchiveServer::cleanup()
{
    setBeforeRestoreHandler(nullptr);
    setCompanyChangedHandler(nullptr);
    setMainDatabaseConfig(DbConfig());
    setLockWaitLimit(10000);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestArchiveServer::anArchiveWrittenOnTheServerIsRestoredOnKelmMdb()
{
    PG_OR_SKIP();
    TestDb office;
    seedOffice(office);
    QString why;
    const DbConfig server = moveOntoServer(office, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(mainDatabaseConfig().isServer());
    PgLink pg(server, "test");
    // A trip the server numbered and that was deleted again: the archive must
    // not let Kelm.mdb give its number again either.
    const qint64 givenOnServer = nextServerTrip(pg);
    pg.exec(QStringLiteral("DELETE FROM \"tabl\" WHERE \"ID\" = $1"), {givenOnServer});
    // What the server holds is not what the folder's Kelm.mdb holds: the archive
    // comes from the server.
    pg.exec(QStringLiteral("UPDATE \"tabl\" SET \"Marsh\" = 'само на сървъра' WHERE \"km\" = 350"));

    // Записване through the menu's own command and its file dialog.
    const QString archive = office.folder() + QStringLiteral("/от-сървъра.abd");
    {
        MessageCapture cap;
        answerFileDialog(archive);
        mnuDiskZap(nullptr);
        QVERIFY2(cap.shown.isEmpty(), qPrintable(cap.lastText()));
    }
    QString whyNot;
    QVERIFY2(isWholeKelmDatabase(archive, &whyNot), qPrintable(whyNot));
    QCOMPARE(storedGeneration(archive), kSchemaGeneration);
    QCOMPARE(differences(archive, pg), QString());
    QCOMPARE(scalarIn(archive, QStringLiteral("SELECT Marsh FROM tabl WHERE km=350")).toString(),
             QStringLiteral("само на сървъра"));
    QCOMPARE(scalarIn(archive, QStringLiteral("SELECT Klient FROM tabl WHERE km=350")).toString(),
             QStringLiteral("Д'Арк\t\"ООД\"\\N"));
    QCOMPARE(scalarIn(archive, QStringLiteral("SELECT Tarifa FROM tabl WHERE km=350")).toDouble(), 1.0 / 3);
    QCOMPARE(scalarIn(archive, QStringLiteral("SELECT typeof(Data) || typeof(km) || typeof(ton) || typeof(plat) "
                                              "|| typeof(TimeMod) FROM tabl WHERE km=350"))
                 .toString(),
             QStringLiteral("textintegerrealintegertext"));
    QCOMPARE(scalarIn(archive, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name='tabl'")).toLongLong(),
             givenOnServer);
    // Nothing left beside it.
    QCOMPARE(QDir(office.folder()).entryList({QStringLiteral("от-сървъра.abd*")}, QDir::Files).size(), 1);

    // Restored on a PC that works on Kelm.mdb.
    TestDb pc;
    QVERIFY(!mainDatabaseConfig().isServer());
    const ArchiveResult r = archiveRestoreFrom(archive);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(differences(pc.dbPath(), pg), QString());
    addTrip(pc, QStringLiteral("след зареждането"));
    QCOMPARE(pc.scalar(QStringLiteral("SELECT max(ID) FROM tabl")).toLongLong(), givenOnServer + 1);
}

void TestArchiveServer::anArchiveWrittenOnKelmMdbIsRestoredOnTheServer()
{
    PG_OR_SKIP();
    // The archive of a PC on Kelm.mdb.
    TestDb pc;
    const qint64 deleted = seedOffice(pc);
    pc.exec(QStringLiteral("UPDATE KelmCfg SET UserName=?"), {QStringLiteral("Архивна фирма")});
    const QString archive = pc.folder() + QStringLiteral("/от-компютъра.abd");
    QVERIFY(!mainDatabaseConfig().isServer());
    const ArchiveResult saved = archiveSaveTo(archive);
    QVERIFY2(saved.ok, qPrintable(saved.message));

    // An office on the server with data of its own.
    TestDb office;
    addTrip(office, QStringLiteral("заменен"));
    office.exec(QStringLiteral("INSERT INTO Firms DEFAULT VALUES"));
    QString why;
    const DbConfig server = moveOntoServer(office, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    PgLink pg(server, "test");

    // Зареждане through the menu: the file dialog, the screens closed, the
    // question answered yes.
    int closed = 0;
    setBeforeRestoreHandler([&] { return ++closed > 0; });
    QVERIFY(LoadCompanyData());
    QVERIFY(gFirmName != QStringLiteral("Архивна фирма"));
    QString titleName;
    setCompanyChangedHandler([&] { titleName = gFirmName; });
    std::optional<BoxWatch> boxes;
    answerFileDialog(archive, [&boxes] { boxes.emplace(QList<BoxWatch::Press>{BoxWatch::Press::Accept}); });
    mnuDiskZar(nullptr);
    QVERIFY(boxes);
    QCOMPARE(boxes->seen.size(), 1);
    QVERIFY2(boxes->seen.at(0).second.startsWith(QStringLiteral("Данните на фирмата ще бъдат заменени")),
             qPrintable(boxes->seen.at(0).second));
    QCOMPARE(closed, 1);
    QCOMPARE(differences(archive, pg), QString());
    // The company data is read again, from the server.
    QCOMPARE(gFirmName, QStringLiteral("Архивна фирма"));
    QCOMPARE(titleName, QStringLiteral("Архивна фирма"));
    QCOMPARE(pg.scalar(QStringLiteral("SELECT count(*) FROM \"tabl\" WHERE \"Marsh\" = 'заменен'")).text,
             QByteArray("0"));
    QCOMPARE(pg.scalar(QStringLiteral("SELECT \"Generation\" FROM \"KelmGeneration\"")).text.toInt(),
             shippedSchema().generation);
    // The number given on the PC to a trip deleted since is not given again.
    QCOMPARE(nextServerTrip(pg), deleted + 1);

    // Restored again over a server that had given numbers past the archive's:
    // those are not given again either.
    pg.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('\"Firms\"', 'ID'), 500)"));
    const ArchiveResult again = archiveRestoreFrom(archive);
    QVERIFY2(again.ok, qPrintable(again.message));
    QCOMPARE(differences(archive, pg), QString());
    QCOMPARE(pg.scalar(QStringLiteral("INSERT INTO \"Firms\" DEFAULT VALUES RETURNING \"ID\"")).text.toLongLong(),
             qint64(501));
    QVERIFY(nextServerTrip(pg) > deleted + 1);
}

void TestArchiveServer::aRefusedOrFailedRestoreLeavesTheServerAsItWas()
{
    PG_OR_SKIP();
    TestDb office;
    seedOffice(office);
    QString why;
    const DbConfig server = moveOntoServer(office, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    PgLink pg(server, "test");
    const QByteArray before = serverFingerprint(pg);

    // A good archive to spoil, written on a PC.
    TestDb pc;
    addTrip(pc, QStringLiteral("от архива"));
    // Numbers the PC gave past all the server gave: a restore that fails must
    // not have moved the server's counters to them either.
    pc.exec(QStringLiteral("UPDATE sqlite_sequence SET seq=900 WHERE name='tabl'"));
    const QString good = pc.folder() + QStringLiteral("/добър.abd");
    QVERIFY(archiveSaveTo(good).ok);
    auto spoiled = [&](const QString &name, const QString &sql) {
        const QString path = pc.folder() + QLatin1Char('/') + name;
        QFile::copy(good, path);
        Connection c;
        c.open(connStrFor(path));
        c.execute(sql);
        c.close();
        return path;
    };
    const QString noAdmin = spoiled(QStringLiteral("без-администратор.abd"), QStringLiteral("DELETE FROM Users"));
    const QString badDate = spoiled(QStringLiteral("лоша-дата.abd"),
                                    QStringLiteral("UPDATE tabl SET Data='31.03.2026'"));
    const QString foreign = spoiled(QStringLiteral("чужд.abd"), QStringLiteral("CREATE TABLE Бележки (x TEXT)"));
    const QString notADatabase = pc.folder() + QStringLiteral("/текст.abd");
    {
        QFile f(notADatabase);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Това не е архив.\n");
    }
    setProgramFolder(office.folder());
    QVERIFY(mainDatabaseConfig().isServer());

    const QList<QPair<QString, QString>> refused = {
        {notADatabase, QStringLiteral("не е архив с данни на програмата")},
        {foreign, QStringLiteral("не е архив с данни на програмата")},
        {noAdmin, QStringLiteral("не съдържа администратор")},
        {badDate, QStringLiteral("Data: „31.03.2026“ – не е дата")},
    };
    // The handler outlives the loop: the restores after it call it too.
    int closed = 0;
    setBeforeRestoreHandler([&closed] { return ++closed > 0; });
    for (const auto &[path, said] : refused) {
        const ArchiveResult r = archiveRestoreFrom(path, [] { return true; });
        QVERIFY2(!r.ok, qPrintable(path));
        QVERIFY2(r.message.contains(said), qPrintable(r.message));
        QVERIFY2(r.message.contains(path), qPrintable(r.message));
        QCOMPARE(serverFingerprint(pg), before);
    }

    // The user's no.
    const ArchiveResult no = archiveRestoreFrom(good, [] { return false; });
    QVERIFY(!no.ok);
    QVERIFY(no.message.isEmpty());
    QCOMPARE(serverFingerprint(pg), before);

    // A failure half-way through the copy, after the rows were removed: rolled back.
    {
        PgLink link(server, "test");
        bool failed = false;
        try {
            replaceServerData(link, server, good, good, [](const QString &line) {
                if (line.contains(QStringLiteral("tabl")))
                    throw DbError(ErrSql, QStringLiteral("прекъснато"));
            });
        } catch (const DbError &e) {
            failed = e.description() == QStringLiteral("прекъснато");
        }
        QVERIFY(failed);
        QCOMPARE(serverFingerprint(pg), before);
        // The link is usable again and holds no lock.
        QCOMPARE(link.scalar(QStringLiteral("SELECT 1")).text, QByteArray("1"));
        QVERIFY(serverLockFree(server));
    }

    // The server refuses the restore's first write (its database turned
    // read-only for new sessions): the user is told in Bulgarian, naming the
    // server, with none of the server's own English sentence or statement.
    const QString database = pgQuoted(server.name);
    pg.exec(QStringLiteral("ALTER DATABASE %1 SET default_transaction_read_only = on").arg(database));
    {
        setBeforeRestoreHandler([] { return true; });
        const ArchiveResult r = archiveRestoreFrom(good, [] { return true; });
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(server.serverName()), qPrintable(r.message));
        for (const char *w : {"ERROR", "read-only", "transaction", "DELETE", "cannot"})
            QVERIFY2(!r.message.contains(QLatin1String(w)), qPrintable(r.message));
        QCOMPARE(serverFingerprint(pg), before);
    }
    pg.exec(QStringLiteral("ALTER DATABASE %1 RESET default_transaction_read_only").arg(database));

    // A server database that is not this program's of this generation is not
    // filled either.
    pg.exec(QStringLiteral("UPDATE \"KelmGeneration\" SET \"Generation\" = $1"), {shippedSchema().generation + 1});
    const QByteArray newer = serverFingerprint(pg);
    const ArchiveResult r = archiveRestoreFrom(good, [] { return true; });
    QVERIFY(!r.ok);
    QCOMPARE(serverFingerprint(pg), newer);
}

void TestArchiveServer::aRestoreHoldsTheWritersLock()
{
    PG_OR_SKIP();
    TestDb office;
    seedOffice(office);
    QString why;
    const DbConfig server = moveOntoServer(office, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    TestDb pc;
    addTrip(pc, QStringLiteral("от архива"));
    const QString archive = pc.folder() + QStringLiteral("/а.abd");
    QVERIFY(archiveSaveTo(archive).ok);

    PgLink pg(server, "test");
    const QByteArray tripsBefore = pg.scalar(QStringLiteral("SELECT count(*) FROM \"tabl\"")).text;
    QVERIFY(serverLockFree(server));
    int heard = 0, refusedMeanwhile = 0;
    QList<QByteArray> seenMeanwhile;
    PgLink link(server, "kelm");
    replaceServerData(link, server, archive, archive, [&](const QString &) {
        ++heard;
        if (!serverLockFree(server))
            ++refusedMeanwhile;
        // Another copy keeps reading the data as it was until the commit.
        seenMeanwhile << pg.scalar(QStringLiteral("SELECT count(*) FROM \"tabl\"")).text;
    });
    QVERIFY(heard >= shippedSchema().tables.size());
    QCOMPARE(refusedMeanwhile, heard);
    QCOMPARE(seenMeanwhile, QList<QByteArray>(heard, tripsBefore));
    QVERIFY(serverLockFree(server));
    QCOMPARE(pg.scalar(QStringLiteral("SELECT count(*) FROM \"tabl\"")).text, QByteArray("1"));
}

void TestArchiveServer::theYearIsClosedOnTheServer()
{
    PG_OR_SKIP();
    TestDb office;
    seedOffice(office);
    QString why;
    const DbConfig server = moveOntoServer(office, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    PgLink pg(server, "test");
    const QByteArray trips = pg.scalar(QStringLiteral("SELECT count(*) FROM \"tabl\"")).text;
    QVERIFY(trips.toInt() > 1);
    const QByteArray drivers = pg.scalar(QStringLiteral("SELECT count(*) FROM \"shof\"")).text;
    const QByteArray users = pg.scalar(QStringLiteral("SELECT count(*) FROM \"Users\"")).text;

    // The copy cannot be written (its name leads nowhere): no trip is deleted.
    const QString copy = office.folder() + QLatin1Char('/') + QString::number(QDate::currentDate().year())
        + QStringLiteral(".arh");
    QVERIFY(QFile::link(office.folder() + QStringLiteral("/няма/папка/x"), copy));
    {
        MessageCapture cap;
        cap.answers = {true};
        mnuNewPer(nullptr);
        QCOMPARE(cap.shown.size(), 2);
        QVERIFY2(cap.shown.at(1).text.contains(QStringLiteral("курсовете не са изтрити")), qPrintable(cap.lastText()));
        QCOMPARE(pg.scalar(QStringLiteral("SELECT count(*) FROM \"tabl\"")).text, trips);
        QVERIFY(serverLockFree(server));
    }
    QVERIFY(QFile::remove(copy));

    // Нова година through the menu: asked, answered yes, told it went well.
    const QString archiveOfTheYear = office.folder() + QStringLiteral("/година.abd");
    QVERIFY(archiveSaveTo(archiveOfTheYear).ok);
    {
        MessageCapture cap;
        cap.answers = {true};
        mnuNewPer(nullptr);
        QCOMPARE(cap.shown.size(), 2);
        QCOMPARE(cap.shown.at(0).text, QStringLiteral("Данните ще бъдат изтрити!\r\rДа продължа ли?"));
        QCOMPARE(cap.shown.at(1).text, QStringLiteral("Операцията завърши успешно"));
    }
    // The copy holds the year, as it was on the server; the server keeps
    // everything but the trips.
    QString whyNot;
    QVERIFY2(isWholeKelmDatabase(copy, &whyNot), qPrintable(whyNot));
    QCOMPARE(scalarIn(copy, QStringLiteral("SELECT count(*) FROM tabl")).toByteArray(), trips);
    QCOMPARE(tablesDiffering(copy, archiveOfTheYear), QStringList());
    QCOMPARE(pg.scalar(QStringLiteral("SELECT count(*) FROM \"tabl\"")).text, QByteArray("0"));
    QCOMPARE(pg.scalar(QStringLiteral("SELECT count(*) FROM \"shof\"")).text, drivers);
    QCOMPARE(pg.scalar(QStringLiteral("SELECT count(*) FROM \"Users\"")).text, users);
    QVERIFY(serverLockFree(server));

    // The next closing keeps the first copy and writes its own.
    const qint64 id = nextServerTrip(pg);
    QVERIFY(id > trips.toLongLong());
    const ArchiveResult r = closeYear(QDate::currentDate());
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(r.path, QString(copy).replace(QStringLiteral(".arh"), QStringLiteral("-2.arh")));
    QCOMPARE(scalarIn(r.path, QStringLiteral("SELECT ID FROM tabl")).toLongLong(), id);
    QCOMPARE(scalarIn(copy, QStringLiteral("SELECT count(*) FROM tabl")).toByteArray(), trips);

    // The other kept copy (the leva data before the euro) is written from the
    // server as well, never in place of one already there.
    Connection notUsed;
    const QString leva = levaCopyPath();
    writeNewCopy(notUsed, leva);
    QCOMPARE(differences(leva, pg), QString());
    bool refused = false;
    try {
        writeNewCopy(notUsed, leva);
    } catch (const DbError &) {
        refused = true;
    }
    QVERIFY(refused);
}

// Another copy of the program saves trips without pause, each under the
// writers' lock, while the year is closed: every trip whose save was committed
// is afterwards in the year's copy or still on the server, never lost between
// the copy and the delete.
void TestArchiveServer::aTripSavedDuringTheYearClosingIsNeverLost()
{
    PG_OR_SKIP();
    TestDb office;
    seedOffice(office);
    QString why;
    const DbConfig server = moveOntoServer(office, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    PgLink pg(server, "test");
    // A year big enough that its copy takes a while.
    pg.exec(QStringLiteral("INSERT INTO \"tabl\" (\"Data\", \"Marsh\", \"Klient\", \"km\", \"ton\") "
                           "SELECT DATE '2026-01-01' + (g % 365), 'Курс ' || g, 'Клиент ' || (g % 50), g, 1.5 "
                           "FROM generate_series(1, 20000) g"));

    std::atomic<bool> stop{false};
    std::atomic<int> saved{0};
    QList<qint64> committed;
    QString writerFailure; // read once the writer has ended
    std::atomic<bool> writerFailed{false};
    std::thread writer([&] {
        try {
            PgLink other(server, "other-copy");
            other.exec(QStringLiteral("SET lock_timeout = '30s'"));
            while (!stop) {
                other.exec(QStringLiteral("BEGIN"));
                other.exec(QStringLiteral("SELECT pg_advisory_xact_lock($1)"), {qint64(kServerWriteLockKey)});
                const qint64 id = other.scalar(QStringLiteral("INSERT INTO \"tabl\" (\"Marsh\") VALUES ('от другия') "
                                                              "RETURNING \"ID\""))
                                      .text.toLongLong();
                other.exec(QStringLiteral("COMMIT"));
                committed << id;
                ++saved;
            }
        } catch (const PgError &e) {
            writerFailure = e.message();
            writerFailed = true;
        }
    });
    while (saved < 20 && !writerFailed)
        QThread::msleep(1);
    const ArchiveResult r = closeYear(QDate(2026, 12, 31));
    const int savedDuring = saved;
    while (saved < savedDuring + 20 && !writerFailed)
        QThread::msleep(1);
    stop = true;
    writer.join();
    QVERIFY2(writerFailure.isEmpty(), qPrintable(writerFailure));
    QVERIFY2(r.ok, qPrintable(r.message));

    QSet<qint64> kept;
    {
        Connection c;
        c.open(connStrFor(r.path));
        c.forEachRow(QStringLiteral("SELECT ID FROM tabl"), {}, nullptr,
                     [&kept](const QVector<QVariant> &row) { kept.insert(row.at(0).toLongLong()); });
    }
    QVERIFY(kept.size() > 20000);
    for (const PgRow &row : pg.query(QStringLiteral("SELECT \"ID\" FROM \"tabl\"")))
        QVERIFY2(!kept.contains(row.value(0).text.toLongLong()), "a trip both in the copy and in the new year");
    for (const PgRow &row : pg.query(QStringLiteral("SELECT \"ID\" FROM \"tabl\"")))
        kept.insert(row.value(0).text.toLongLong());
    int lost = 0;
    for (qint64 id : committed)
        lost += kept.contains(id) ? 0 : 1;
    QCOMPARE(lost, 0);
    QVERIFY(committed.size() >= 40);
}

// Another copy holds the writers' lock past the wait: the year closing and the
// restore end with the lock's own sentence, and nothing changed.
void TestArchiveServer::aWaitInVainForAnotherCopyChangesNothing()
{
    PG_OR_SKIP();
    TestDb pc;
    addTrip(pc, QStringLiteral("от архива"));
    const QString archive = pc.folder() + QStringLiteral("/а.abd");
    QVERIFY(archiveSaveTo(archive).ok);
    TestDb office;
    seedOffice(office);
    QString why;
    const DbConfig server = moveOntoServer(office, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    PgLink pg(server, "test");
    const QByteArray before = serverFingerprint(pg);
    setLockWaitLimit(300);

    PgLink other(server, "other-copy");
    other.exec(QStringLiteral("BEGIN"));
    other.exec(QStringLiteral("SELECT pg_advisory_xact_lock($1)"), {qint64(kServerWriteLockKey)});
    const QString waited = QStringLiteral("3218:Друг потребител записва в базата данни в момента. Опитайте отново след малко.");
    {
        MessageCapture cap;
        cap.answers = {true};
        mnuNewPer(nullptr);
        QCOMPARE(cap.lastCaption(), QStringLiteral("ГРЕШКА!"));
        QVERIFY2(cap.lastText().startsWith(QStringLiteral("Курсовете не са изтрити.")) && cap.lastText().contains(waited),
                 qPrintable(cap.lastText()));
        QCOMPARE(QDir(office.folder()).entryList({QStringLiteral("*.arh*")}, QDir::Files), QStringList());
    }
    {
        MessageCapture cap;
        cap.answers = {true};
        answerFileDialog(archive);
        mnuDiskZar(nullptr);
        QCOMPARE(cap.lastCaption(), QStringLiteral("ВНИМАНИЕ!"));
        QVERIFY2(cap.lastText().startsWith(QStringLiteral("Архивът „%1“ не може да бъде зареден.\r").arg(archive))
                     && cap.lastText().contains(waited),
                 qPrintable(cap.lastText()));
    }
    QCOMPARE(serverFingerprint(pg), before);
    other.exec(QStringLiteral("ROLLBACK"));
    // Once the other copy let go, both go through.
    const ArchiveResult r = closeYear(QDate::currentDate());
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY2(archiveRestoreFrom(archive).ok, "restore");
    QCOMPARE(differences(archive, pg), QString());
}

QTEST_MAIN(TestArchiveServer)
#include "test_archiveserver.moc"
