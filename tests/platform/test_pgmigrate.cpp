// kelm-migrate: an office's Kelm.mdb moved onto an empty server database, checked
// row by row; a database that is not empty, or a value its column cannot take,
// refused before anything is written. On a real throwaway cluster.
#include "pgcluster.h"
#include "seed.h"
#include "testdb.h"

#include "platform/database.h"
#include "platform/pglink.h"
#include "platform/pgmigrate.h"
#include "platform/pgschema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace kelm;

class TestPgMigrate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seededDatabaseMovesWholeAndTheFileStaysAsItWas();
    void databaseThatIsNotEmptyIsRefused();
    void valuesTheServerCannotTakeAreListedAndNothingIsWritten();
    void serverReachedWithThePasswordOfPgpassOrToldWhyNot();
};

namespace {

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

struct Run {
    int code = -1;
    QString out, err;
};

Run runCommand(const QStringList &args)
{
    Run r;
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../kelm-migrate");
    if (!QFile::exists(tool)) {
        r.err = QStringLiteral("no command ") + tool;
        return r;
    }
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(tool, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QStringList serverTables(PgLink &db)
{
    QStringList out;
    for (const PgRow &r : db.query(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                                  "WHERE table_schema='public' ORDER BY 1")))
        out << QString::fromUtf8(r.value(0).text);
    return out;
}

QString text(const PgValue &v)
{
    return v.isNull ? QStringLiteral("<null>") : QString::fromUtf8(v.text);
}

} // namespace

void TestPgMigrate::seededDatabaseMovesWholeAndTheFileStaysAsItWas()
{
    PG_OR_SKIP();
    TestDb file(TestDb::KelmMdb);
    seedWidestValues(file);
    // Texts COPY must escape, a null, a tariff with a long fraction, a trip deleted
    // after it was given its number.
    file.exec(QStringLiteral("UPDATE Tarifi SET \"Trf_20-30\"=0.1, Trf_200=123456.789012345"));
    file.exec(QStringLiteral("INSERT INTO tabl (Data, kola, kod, Klient, Marsh, km, ton, Tarifa, plat, Fakt, TimeMod) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 0, ?)"),
              {QStringLiteral("2026-03-31"), QStringLiteral("СА 1234 ВХ"), QStringLiteral("001"),
               QStringLiteral("Д'Арк\t\"ООД\"\\N"), QStringLiteral("София\nПловдив\r"), 350, 24.5, 0.1,
               QStringLiteral("08:05:09")});
    file.exec(QStringLiteral("INSERT INTO tabl (Data, Klient) VALUES ('2026-04-01', NULL)"));
    const qint64 deletedId = file.scalar(QStringLiteral("SELECT max(ID) FROM tabl")).toLongLong();
    file.exec(QStringLiteral("DELETE FROM tabl WHERE ID=?"), {deletedId});
    file.exec(QStringLiteral("INSERT INTO Users (Ime, Password, Vid) VALUES ('Мария', '100%_чист', 'B')"));
    const QByteArray before = fileHash(file.dbPath());
    QVERIFY(!before.isEmpty());

    const DbConfig server = pgtest::newDatabase(false);
    pgtest::writeConf(file.folder(), server);
    const Run r = runCommand({file.folder()});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QStringLiteral("tabl")) && r.out.contains(QStringLiteral("Готово")), qPrintable(r.out));
    QCOMPARE(fileHash(file.dbPath()), before);

    PgLink pg(server, "test");
    for (const SchemaTable &t : shippedSchema().tables) {
        QCOMPARE(pg.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(pgQuoted(t.name))).text.toLongLong(),
                 qint64(file.count(t.name)));
    }
    QVERIFY(file.count(QStringLiteral("tabl")) > 1);
    const PgRow trip = pg.query(QStringLiteral("SELECT \"Klient\", \"Marsh\", \"Tarifa\", \"plat\", \"TimeMod\", "
                                               "\"Data\" FROM \"tabl\" WHERE \"km\"=350 AND \"ton\"=24.5"))
                           .value(0);
    QCOMPARE(text(trip.value(0)), QStringLiteral("Д'Арк\t\"ООД\"\\N"));
    QCOMPARE(text(trip.value(1)), QStringLiteral("София\nПловдив\r"));
    QCOMPARE(trip.value(2).text.toDouble(), 0.1);
    QCOMPARE(text(trip.value(3)), QStringLiteral("1"));
    QCOMPARE(text(trip.value(4)), QStringLiteral("08:05:09"));
    QCOMPARE(text(trip.value(5)), QStringLiteral("2026-03-31"));
    QCOMPARE(text(pg.scalar(QStringLiteral("SELECT \"Klient\" FROM \"tabl\" WHERE \"Data\"='2026-04-01'"))),
             QStringLiteral("<null>"));
    QCOMPARE(pg.scalar(QStringLiteral("SELECT \"Trf_200\" FROM \"Tarifi\"")).text.toDouble(), 123456.789012345);
    QCOMPARE(text(pg.scalar(QStringLiteral("SELECT \"Password\" FROM \"Users\" WHERE \"Ime\"=$1"),
                            {QStringLiteral("Мария")})),
             QStringLiteral("100%_чист"));
    // The same IDs; the next trip's number is past the one deleted in the file.
    QCOMPARE(pg.scalar(QStringLiteral("SELECT max(\"ID\") FROM \"Users\"")).text.toLongLong(),
             file.scalar(QStringLiteral("SELECT max(ID) FROM Users")).toLongLong());
    QCOMPARE(pg.scalar(QStringLiteral("INSERT INTO \"tabl\" (\"kod\") VALUES ('002') RETURNING \"ID\"")).text.toLongLong(),
             deletedId + 1);
    QCOMPARE(pg.scalar(QStringLiteral("SELECT \"Generation\" FROM \"KelmGeneration\"")).text.toInt(),
             shippedSchema().generation);

    // Once moved, a second run finds the database no longer empty.
    const Run again = runCommand({file.folder()});
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.contains(QStringLiteral("не е празна")), qPrintable(again.err));

    // A folder naming no server, and one without its Kelm.mdb, are told.
    QTemporaryDir alone;
    const Run noServer = runCommand({alone.path()});
    QCOMPARE(noServer.code, 1);
    QVERIFY2(noServer.err.contains(QStringLiteral("kelm.conf")), qPrintable(noServer.err));
    pgtest::writeConf(alone.path(), pgtest::newDatabase(false));
    const Run noFile = runCommand({alone.path()});
    QCOMPARE(noFile.code, 1);
    QVERIFY2(noFile.err.contains(QStringLiteral("Kelm.mdb")), qPrintable(noFile.err));
    QCOMPARE(runCommand({}).code, 2);
}

void TestPgMigrate::databaseThatIsNotEmptyIsRefused()
{
    PG_OR_SKIP();
    TestDb file(TestDb::KelmMdb);
    addDriver(file, QStringLiteral("001"), QStringLiteral("Иван Петров"), QStringLiteral("7501011234"),
              QStringLiteral("123456789"));
    QStringList said;
    const auto progress = [&](const QString &line) { said << line; };

    // A database already holding the program's tables: nothing added to them.
    const DbConfig used = pgtest::newDatabase(true);
    MigrationResult r = migrateToServer(file.dbPath(), used, {}, progress);
    QVERIFY(!r.done);
    QVERIFY2(r.refusal.contains(QStringLiteral("public.shof")), qPrintable(r.refusal));
    PgLink pg(used, "test");
    QCOMPARE(pg.scalar(QStringLiteral("SELECT count(*) FROM \"shof\"")).text, QByteArray("0"));

    // A database holding anything else is not the program's to fill either.
    const DbConfig other = pgtest::newDatabase(false);
    PgLink otherLink(other, "test");
    otherLink.exec(QStringLiteral("CREATE TABLE \"Бележки\" (x text)"));
    r = migrateToServer(file.dbPath(), other, {}, progress);
    QVERIFY(!r.done);
    QVERIFY2(r.refusal.contains(QStringLiteral("Бележки")), qPrintable(r.refusal));
    QCOMPARE(serverTables(otherLink), QStringList{QStringLiteral("Бележки")});
}

void TestPgMigrate::valuesTheServerCannotTakeAreListedAndNothingIsWritten()
{
    PG_OR_SKIP();
    TestDb file(TestDb::KelmMdb);
    file.exec(QStringLiteral("INSERT INTO tabl (Data, Klient, km, plat) VALUES ('2026-03-01', 'Д''Арк ООД', 100, 0)"));
    const qint64 good = file.scalar(QStringLiteral("SELECT max(ID) FROM tabl")).toLongLong();
    // What SQLite stores and the server's columns refuse: a date of another
    // shape, a day that does not exist, kilometres as words, a tick of 2, tons as
    // an empty text, a time past midnight, a name of bytes that are no text.
    file.exec(QStringLiteral("INSERT INTO tabl (Data, km) VALUES ('31.03.2026', 5)"));
    const qint64 badDate = file.scalar(QStringLiteral("SELECT max(ID) FROM tabl")).toLongLong();
    file.exec(QStringLiteral("INSERT INTO tabl (Data, km, plat, ton, TimeMod) VALUES ('2026-02-30', 'сто', 2, '', '24:00:00')"));
    const qint64 badMany = file.scalar(QStringLiteral("SELECT max(ID) FROM tabl")).toLongLong();
    file.exec(QStringLiteral("INSERT INTO shof (kod, ime) VALUES ('002', CAST(X'C0E1' AS TEXT))"));
    const qint64 badName = file.scalar(QStringLiteral("SELECT max(ID) FROM shof")).toLongLong();
    const QByteArray before = fileHash(file.dbPath());

    const DbConfig server = pgtest::newDatabase(false);
    QStringList said;
    const MigrationResult r = migrateToServer(file.dbPath(), server, {}, [&](const QString &l) { said << l; });
    QVERIFY(!r.done);
    QStringList listed;
    for (const ValueOffender &o : r.offenders)
        listed << QStringLiteral("%1/%2/%3/%4").arg(o.table).arg(o.id).arg(o.column, o.value);
    const QStringList expected{
        QStringLiteral("tabl/%1/Data/„31.03.2026“").arg(badDate),
        QStringLiteral("tabl/%1/Data/„2026-02-30“").arg(badMany),
        QStringLiteral("tabl/%1/km/„сто“").arg(badMany),
        QStringLiteral("tabl/%1/ton/„“").arg(badMany),
        QStringLiteral("tabl/%1/plat/2").arg(badMany),
        QStringLiteral("tabl/%1/TimeMod/„24:00:00“").arg(badMany),
        QStringLiteral("shof/%1/ime/„%2“").arg(badName).arg(QString::fromUtf8("\xC0\xE1")),
    };
    QCOMPARE(listed.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
    QVERIFY(!listed.join(QLatin1Char(' ')).contains(QStringLiteral("tabl/%1/").arg(good)));
    QVERIFY2(r.refusal.contains(QStringLiteral("нищо не е записано")), qPrintable(r.refusal));
    QVERIFY2(r.offenders.first().text().contains(QStringLiteral("не е дата")), qPrintable(r.offenders.first().text()));

    PgLink pg(server, "test");
    QCOMPARE(serverTables(pg), QStringList());
    QCOMPARE(fileHash(file.dbPath()), before);

    // The command lists each of them too, and writes nothing.
    pgtest::writeConf(file.folder(), server);
    const Run run = runCommand({file.folder()});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(QStringLiteral("tabl, ID %1, Data: „31.03.2026“").arg(badDate)), qPrintable(run.err));
    QCOMPARE(serverTables(pg), QStringList());
}

void TestPgMigrate::serverReachedWithThePasswordOfPgpassOrToldWhyNot()
{
    PG_OR_SKIP();
    TestDb file(TestDb::KelmMdb);
    addDriver(file, QStringLiteral("001"), QStringLiteral("Иван Петров"), QStringLiteral("7501011234"),
              QStringLiteral("123456789"));
    const DbConfig local = pgtest::newDatabase(false);
    const DbConfig server = pgtest::overTcp(local);
    pgtest::writeConf(file.folder(), server);
    QFile::remove(pgtest::pgpassFile());

    // Over the network the server asks a password; with no terminal to ask it on
    // and none in the password file, nothing is written and the server is named.
    Run r = runCommand({file.folder()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("иска парола")) && r.err.contains(server.serverName()), qPrintable(r.err));

    // A wrong one is told as well.
    {
        QFile pass(pgtest::pgpassFile());
        QVERIFY(pass.open(QIODevice::WriteOnly));
        pass.write("127.0.0.1:*:*:postgres:wrong\n");
        pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    r = runCommand({file.folder()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Сървърът на базата данни (%1) не прие потребителя или паролата.")
                                .arg(server.serverName())),
             qPrintable(r.err));
    // The administrator's terminal also has the server's own words.
    QVERIFY2(r.err.contains(QStringLiteral("password authentication failed")), qPrintable(r.err));

    // A server that does not answer, named in the message.
    DbConfig nobody = server;
    nobody.port = 1;
    pgtest::writeConf(file.folder(), nobody);
    r = runCommand({file.folder()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("база %1 на 127.0.0.1:1").arg(server.name)), qPrintable(r.err));

    // The user's password file, as for every libpq client, and the move is made.
    {
        QFile pass(pgtest::pgpassFile());
        QVERIFY(pass.open(QIODevice::WriteOnly | QIODevice::Truncate));
        pass.write("127.0.0.1:*:*:postgres:" + pgtest::password() + "\n");
    }
    pgtest::writeConf(file.folder(), server);
    r = runCommand({file.folder()});
    QFile::remove(pgtest::pgpassFile());
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    PgLink check(local, "test");
    QCOMPARE(QString::fromUtf8(check.scalar(QStringLiteral("SELECT \"ime\" FROM \"shof\"")).text),
             QStringLiteral("Иван Петров"));
}

QTEST_GUILESS_MAIN(TestPgMigrate)
#include "test_pgmigrate.moc"
