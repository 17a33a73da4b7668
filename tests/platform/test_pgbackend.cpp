// The main database on a real server (a throwaway cluster): the same
// connection, recordsets, checked writes and transactions as on Kelm.mdb,
// values typed as SQLite gives them, one writer at a time, and the server's
// failures told in Bulgarian.
#include "pgcluster.h"
#include "testdb.h"

#include "common/globals.h"
#include "platform/connection.h"
#include "platform/backend.h"
#include "platform/bulkrows.h"
#include "platform/database.h"
#include "platform/dbconfig.h"
#include "platform/lockwait.h"
#include "platform/pgerrors.h"
#include "platform/pgfunctions.h"
#include "platform/pglink.h"
#include "platform/recordset.h"
#include "platform/schemaupgrade.h"

#include <QApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

#include <climits>

#include <sqlite3.h>

using namespace kelm;

class TestPgBackend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void readsAndWritesAsTheFileDoes();
    void rowsAreWrittenOnlyAsRead();
    void rollbackPutsTheRowsBack();
    void oneWriterAtATime();
    void theWaitPaintsTheWindows();
    void serverFailuresAreToldAsTheFilesAre();
    void lostConnectionIsToldAndNothingHalfWritten();
    void unreachableServerIsToldInBulgarian();
};

namespace {

// A program folder whose kelm.conf puts the main database on a server
// database of its own; the program's connection string then names it as it
// names Kelm.mdb.
struct ServerFolder {
    QTemporaryDir dir;
    DbConfig config;
    explicit ServerFolder(const DbConfig &c) : config(c)
    {
        pgtest::writeConf(dir.path(), config);
        setProgramFolder(dir.path());
    }
    ~ServerFolder() { setServerPassword({}); }
    void open(Connection &conn) const { conn.open(gConnStr); }
};

const char *kTripColumns = "SELECT \"ID\", \"Data\", kola, kod, \"Klient\", \"Tovar\", km, ton, \"Tarifa\", neto, plat, "
                           "\"NomFakt\", \"TimeMod\" FROM tabl";

// Adds the trips every comparison starts from, through a recordset.
void addTrips(Connection &conn)
{
    Recordset rs;
    rs.open(conn, QString::fromLatin1(kTripColumns) + QStringLiteral(" ORDER BY \"ID\""));
    rs.addNew();
    rs.setValue(QStringLiteral("Data"), QDate(2026, 3, 5));
    rs.setValue(QStringLiteral("kola"), QStringLiteral("СА 1234 ВР"));
    rs.setValue(QStringLiteral("Klient"), QStringLiteral("Д'Арк ООД"));
    rs.setValue(QStringLiteral("Tovar"), QStringLiteral("100%_чист"));
    rs.setValue(QStringLiteral("km"), 5000000000LL);
    rs.setValue(QStringLiteral("ton"), 0.1 + 0.2);
    rs.setValue(QStringLiteral("Tarifa"), 1e-7);
    rs.setValue(QStringLiteral("plat"), true);
    rs.setValue(QStringLiteral("TimeMod"), QTime(8, 30, 15));
    rs.update();
    rs.addNew();
    rs.setValue(QStringLiteral("Data"), QDate(2026, 3, 6));
    rs.setValue(QStringLiteral("kola"), QString());
    rs.setValue(QStringLiteral("Klient"), QString(""));
    rs.setValue(QStringLiteral("km"), 12);
    rs.setValue(QStringLiteral("plat"), false);
    rs.update();
}

// Every value of a recordset with its type, for a comparison of two engines.
QStringList typedRows(Recordset &rs)
{
    QStringList out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QStringList row;
        for (const QString &f : rs.fieldNames()) {
            if (f.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                continue;
            const QVariant v = rs.value(f);
            row << QStringLiteral("%1=%2(%3)")
                       .arg(f, v.isNull() ? QStringLiteral("null") : v.toString(), QString::fromLatin1(v.typeName()));
        }
        out << row.join(QLatin1Char(' '));
    }
    return out;
}

// What forEachRow and scalar give, with types.
QStringList typedListing(Connection &conn)
{
    QStringList out;
    conn.forEachRow(QString::fromLatin1(kTripColumns) + QStringLiteral(" ORDER BY \"ID\""), {}, nullptr,
                    [&out](const QVector<QVariant> &row) {
                        QStringList r;
                        for (int i = 1; i < row.size(); ++i)
                            r << QStringLiteral("%1(%2)").arg(row.at(i).toString(),
                                                              QString::fromLatin1(row.at(i).typeName()));
                        out << r.join(QLatin1Char(' '));
                    });
    for (const char *sql : {"SELECT count(*) FROM tabl", "SELECT sum(km) FROM tabl", "SELECT max(ton) FROM tabl",
                            "SELECT max(\"Klient\") FROM tabl", "SELECT neto FROM tabl WHERE km=12",
                            "SELECT 1 FROM tabl WHERE km=-1"}) {
        const QVariant v = conn.scalar(QString::fromLatin1(sql));
        out << QStringLiteral("%1 → %2(%3) valid=%4 null=%5")
                   .arg(QString::fromLatin1(sql), v.toString(), QString::fromLatin1(v.typeName()))
                   .arg(v.isValid())
                   .arg(v.isNull());
    }
    return out;
}

// What the big listings (reports, bulk copies) read: names, declared types,
// and each value as held, with its kind.
QStringList rawListing(Connection &conn)
{
    QStringList out;
    forEachStatementRow(
        conn,
        QStringLiteral("SELECT Data, kola, Klient, km, ton, Tarifa, neto, plat, TimeMod, km * 2 AS twice, "
                       "ton + 1 AS more FROM tabl ORDER BY ID"),
        {},
        [&out](const QStringList &names, const QStringList &types) {
            out << names.join(QLatin1Char(',')) << types.join(QLatin1Char(','));
        },
        [&out](const BackendStatement &st) {
            QStringList r;
            for (int i = 0; i < st.columnCount(); ++i) {
                const auto kind = st.rawType(i);
                QString v;
                switch (kind) {
                case BackendStatement::Raw::Null: v = QStringLiteral("null"); break;
                case BackendStatement::Raw::Integer: v = QString::number(st.rawInt64(i)); break;
                case BackendStatement::Raw::Real: v = QString::number(st.rawDouble(i), 'g', 17); break;
                default: v = QString::fromUtf8(st.rawBytes(i)); break;
                }
                r << QStringLiteral("%1:%2").arg(int(kind)).arg(v);
            }
            out << r.join(QLatin1Char(' '));
        });
    forEachRawRow(conn, QStringLiteral("SELECT Klient, km, ton FROM tabl ORDER BY ID"), {}, [&out](const RawRow &row) {
        out << QStringLiteral("%1 %2 %3").arg(row.text(0)).arg(row.value(1).toLongLong()).arg(row.number(2), 0, 'g', 17);
    });
    return out;
}

qint64 tripId(Connection &conn, const QString &client)
{
    return conn.scalar(QStringLiteral("SELECT \"ID\" FROM tabl WHERE \"Klient\"=?"), {client}).toLongLong();
}

} // namespace

void TestPgBackend::cleanup()
{
    setLockWaitLimit(10000);
    setServerPassword({});
}

void TestPgBackend::readsAndWritesAsTheFileDoes()
{
    PG_OR_SKIP();
    // The same operations on Kelm.mdb and on the server read back the same
    // values of the same types: the screens and rules cannot tell them apart.
    TestDb file(TestDb::KelmMdb);
    Connection &local = file.conn();
    addTrips(local);

    ServerFolder server(pgtest::newDatabase(true));
    QVERIFY(mainDatabaseConfig().isServer());
    Connection conn;
    server.open(conn);
    QVERIFY(conn.isOpen());
    QVERIFY(!conn.db().isValid());
    addTrips(conn);

    Recordset a, b;
    a.open(local, QString::fromLatin1(kTripColumns) + QStringLiteral(" ORDER BY \"ID\""));
    b.open(conn, QString::fromLatin1(kTripColumns) + QStringLiteral(" ORDER BY \"ID\""));
    QCOMPARE(b.recordCount(), 2);
    QCOMPARE(typedRows(b), typedRows(a));
    // The session as the engine sets it up.
    QCOMPARE(conn.scalar(QStringLiteral("SELECT current_setting('application_name') || ' ' || "
                                        "current_setting('DateStyle') || ' ' || "
                                        "current_setting('idle_in_transaction_session_timeout') || ' ' || "
                                        "current_setting('client_encoding')")),
             QVariant(QStringLiteral("trevalon ISO, YMD 1min UTF8")));
    QCOMPARE(b.value(0, QStringLiteral("Klient")), QVariant(QStringLiteral("Д'Арк ООД")));
    QCOMPARE(b.value(0, QStringLiteral("ton")).toDouble(), 0.1 + 0.2);
    QCOMPARE(b.value(0, QStringLiteral("Tarifa")).toDouble(), 1e-7);
    QCOMPARE(b.value(0, QStringLiteral("km")).toLongLong(), 5000000000LL);
    QCOMPARE(b.value(0, QStringLiteral("plat")), QVariant(true));
    QCOMPARE(b.value(0, QStringLiteral("TimeMod")), QVariant(QTime(8, 30, 15)));
    QVERIFY(b.value(1, QStringLiteral("neto")).isNull());
    QCOMPARE(typedListing(conn), typedListing(local));
    QCOMPARE(rawListing(conn), rawListing(local));
    // A pick list reads along the same indexes as on the file (else a whole
    // table is grouped each time a screen opens), and lists the same values.
    QVERIFY(conn.hasPlainIndexOn(QStringLiteral("tabl"), QStringLiteral("Klient")));
    QVERIFY(conn.hasPlainIndexOn(QStringLiteral("TABL"), QStringLiteral("\"klient\"")));
    for (const char *column : {"Klient", "Marsh", "kola", "Tovar", "NomFakt", "ton", "Tarifa"})
        QCOMPARE(conn.hasPlainIndexOn(QStringLiteral("tabl"), QString::fromLatin1(column)),
                 local.hasPlainIndexOn(QStringLiteral("tabl"), QString::fromLatin1(column)));
    for (const char *column : {"Klient", "Marsh", "kola", "Tovar"})
        QCOMPARE(distinctValues(conn, QStringLiteral("tabl"), QString::fromLatin1(column)),
                 distinctValues(local, QStringLiteral("tabl"), QString::fromLatin1(column)));
    QVERIFY(!conn.hasPlainIndexOn(QStringLiteral("tabl"), QStringLiteral("ton")));

    // Bound values: a quote and the wildcards are the client's and the goods'
    // own letters.
    QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM tabl WHERE \"Klient\"=? AND \"Tovar\"=?"),
                         {QStringLiteral("Д'Арк ООД"), QStringLiteral("100%_чист")})
                 .toInt(),
             1);
    QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM tabl WHERE \"Data\"=?"), {QDate(2026, 3, 5)}).toInt(), 1);

    // Edit, delete and read again: the same on both.
    for (Recordset *rs : {&a, &b}) {
        rs->moveFirst();
        rs->setValue(QStringLiteral("Tovar"), QStringLiteral("Д'Арк 100%_"));
        rs->setValue(QStringLiteral("Tarifa"), 0.1 + 0.7);
        rs->setValue(QStringLiteral("Data"), QDate(2027, 12, 31));
        rs->setValue(QStringLiteral("plat"), false);
        rs->update();
        rs->moveLast();
        rs->setValue(QStringLiteral("Klient"), QVariant());
        rs->update();
        rs->setValue(QStringLiteral("Klient"), QStringLiteral(""));
        rs->update();
        rs->deleteRecord();
        rs->requery();
    }
    QCOMPARE(b.recordCount(), 1);
    QCOMPARE(typedRows(b), typedRows(a));
    QCOMPARE(b.value(0, QStringLiteral("Tovar")), QVariant(QStringLiteral("Д'Арк 100%_")));
    QCOMPARE(b.value(0, QStringLiteral("Tarifa")).toDouble(), 0.1 + 0.7);

    // The screens' own SQL (names as they write them, the Bulgarian order)
    // reads and writes the same rows on both.
    const QString screenSql = QStringLiteral("SELECT * FROM tabl WHERE Klient=? OR Klient IS NULL ORDER BY Data, ID");
    Recordset c, d;
    c.open(local, screenSql, {QStringLiteral("Д'Арк ООД")});
    d.open(conn, screenSql, {QStringLiteral("Д'Арк ООД")});
    QCOMPARE(d.recordCount(), 1);
    QCOMPARE(typedRows(d), typedRows(c));
    for (Recordset *rs : {&c, &d}) {
        rs->moveFirst();
        rs->setValue(QStringLiteral("Marsh"), QStringLiteral("София – Русе"));
        rs->update();
        rs->requery();
    }
    QCOMPARE(typedRows(d), typedRows(c));

    // Another file opened as a main database (a copy checked or brought up to
    // date) is still that file.
    const QString copy = server.dir.filePath(QStringLiteral("копие.mdb"));
    QFile::copy(file.dbPath(), copy);
    {
        Connection other;
        other.open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Jet OLEDB:Database Password=;")
                       .arg(copy));
        QVERIFY(other.db().isValid());
        QCOMPARE(other.scalar(QStringLiteral("PRAGMA user_version")).toInt(), kSchemaGeneration);
    }

    // The last insert's key, and a table's own types.
    QCOMPARE(conn.execute(QStringLiteral("INSERT INTO \"Firms\" (\"SrName\") VALUES (?)"), {QStringLiteral("Д'Арк")}), 1);
    const qint64 id = conn.lastInsertId();
    QVERIFY(id > 0);
    QCOMPARE(conn.scalar(QStringLiteral("SELECT \"SrName\" FROM \"Firms\" WHERE \"ID\"=?"), {id}),
             QVariant(QStringLiteral("Д'Арк")));
    QCOMPARE(conn.columnTypes(QStringLiteral("tabl")).value(QStringLiteral("data")), QStringLiteral("DATE"));
    QCOMPARE(conn.columnTypes(QStringLiteral("tabl")), local.columnTypes(QStringLiteral("tabl")));
}

void TestPgBackend::rowsAreWrittenOnlyAsRead()
{
    PG_OR_SKIP();
    ServerFolder server(pgtest::newDatabase(true));
    Connection one, two;
    server.open(one);
    server.open(two);
    addTrips(one);

    // Inside a save, a recordset is read (by pages) and a statement the server
    // cannot take fails alone, as on the file: the save goes on and is written.
    two.beginTrans();
    {
        Recordset inside;
        inside.open(two, QString::fromLatin1(kTripColumns) + QStringLiteral(" ORDER BY \"ID\""));
        QCOMPARE(inside.recordCount(), 2);
        QVERIFY_THROWS_EXCEPTION(DbError, two.execute(QStringLiteral("SELECT no_such_column FROM tabl")));
        inside.moveFirst();
        inside.setValue(QStringLiteral("kod"), QStringLiteral("007"));
        inside.update();
    }
    two.commitTrans();
    QCOMPARE(one.scalar(QStringLiteral("SELECT count(*) FROM tabl WHERE kod='007'")).toInt(), 1);

    const QString sql = QString::fromLatin1(kTripColumns) + QStringLiteral(" ORDER BY \"ID\"");
    Recordset mine, theirs;
    mine.open(one, sql);
    theirs.open(two, sql);

    // The signature the engine computes from what it read is the one the
    // server computes for the row (or no write of a row as read would pass).
    const RowAsRead row = mine.rowAsRead(0);
    QCOMPARE(one.scalar(QStringLiteral("SELECT %1 FROM tabl WHERE \"ID\"=?").arg(one.signatureSql(row.columns)),
                        {row.key})
                 .toLongLong(),
             row.signature);
    QCOMPARE(textRowSignature({QByteArray("a"), QByteArray()}), textRowSignature({QByteArray("a"), QByteArray()}));
    QVERIFY(textRowSignature({QByteArray(""), QByteArray()}) != textRowSignature({QByteArray(), QByteArray("")}));

    // The other copy changes the first trip: this copy's change is refused,
    // and the row shows what is stored now.
    theirs.moveFirst();
    theirs.setValue(QStringLiteral("km"), 77);
    theirs.update();
    mine.moveFirst();
    mine.setValue(QStringLiteral("Tovar"), QStringLiteral("въглища"));
    try {
        mine.update();
        QFAIL("a change over another copy's was written");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrWriteConflict));
    }
    QCOMPARE(mine.value(0, QStringLiteral("km")).toInt(), 77);
    QCOMPARE(mine.value(0, QStringLiteral("Tovar")), QVariant(QStringLiteral("100%_чист")));
    // Read again, the row may be changed.
    mine.setValue(QStringLiteral("Tovar"), QStringLiteral("въглища"));
    mine.update();
    QCOMPARE(two.scalar(QStringLiteral("SELECT \"Tovar\" FROM tabl WHERE km=77")), QVariant(QStringLiteral("въглища")));

    // The other copy deletes the second: this copy's change says so.
    theirs.moveLast();
    theirs.deleteRecord();
    mine.moveLast();
    mine.setValue(QStringLiteral("km"), 13);
    try {
        mine.update();
        QFAIL("a change of a deleted row was written");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrRowDeleted));
    }
    QCOMPARE(one.scalar(QStringLiteral("SELECT count(*) FROM tabl")).toInt(), 1);
}

void TestPgBackend::rollbackPutsTheRowsBack()
{
    PG_OR_SKIP();
    // A save given up puts the recordset's rows back exactly as the same save
    // given up on Kelm.mdb does (what was typed stays, to be saved again).
    auto save = [](Connection &conn, Recordset &rs) {
        conn.beginTrans();
        rs.moveFirst();
        rs.setValue(QStringLiteral("km"), 1);
        rs.update();
        rs.moveLast();
        rs.deleteRecord();
        rs.addNew();
        rs.setValue(QStringLiteral("Klient"), QStringLiteral("нов"));
        rs.update();
        conn.rollbackTrans();
    };
    TestDb file(TestDb::KelmMdb);
    addTrips(file.conn());
    Recordset local;
    local.open(file.conn(), QString::fromLatin1(kTripColumns) + QStringLiteral(" ORDER BY \"ID\""));
    save(file.conn(), local);

    ServerFolder server(pgtest::newDatabase(true));
    Connection conn;
    server.open(conn);
    addTrips(conn);
    Recordset rs;
    rs.open(conn, QString::fromLatin1(kTripColumns) + QStringLiteral(" ORDER BY \"ID\""));
    const QStringList before = typedRows(rs);
    save(conn, rs);
    QCOMPARE(typedRows(rs), typedRows(local));
    QCOMPARE(rs.recordCount(), local.recordCount());

    Connection other;
    server.open(other);
    QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM tabl")).toInt(), 2);
    QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM tabl WHERE km=1 OR \"Klient\"='нов'")).toInt(), 0);
    // The rows as read are still the server's: read again they are as before,
    // and they may be written.
    rs.requery();
    QCOMPARE(typedRows(rs), before);
    rs.moveFirst();
    rs.setValue(QStringLiteral("km"), 2);
    rs.update();
    QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM tabl WHERE km=2")).toInt(), 1);
}

void TestPgBackend::oneWriterAtATime()
{
    PG_OR_SKIP();
    setLockWaitLimit(400);
    ServerFolder server(pgtest::newDatabase(true));
    Connection one, two;
    server.open(one);
    server.open(two);
    addTrips(one);

    one.beginTrans();
    one.execute(QStringLiteral("UPDATE tabl SET km=km+1"));
    // The other copy waits the program's wait, then is told as on a file.
    try {
        two.beginTrans();
        QFAIL("two writers at once");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrLocked));
        QCOMPARE(e.description(), lockedError().description());
    }
    QVERIFY(!two.inTransaction());
    // Reading never waits, and sees what was committed.
    QCOMPARE(two.scalar(QStringLiteral("SELECT sum(km) FROM tabl")).toLongLong(), 5000000012LL);
    one.commitTrans();

    // Once the writer is done, the other copy writes.
    two.beginTrans();
    QCOMPARE(two.execute(QStringLiteral("UPDATE tabl SET km=km+1")), 2);
    two.commitTrans();
    QCOMPARE(one.scalar(QStringLiteral("SELECT sum(km) FROM tabl")).toLongLong(), 5000000016LL);
}

void TestPgBackend::theWaitPaintsTheWindows()
{
    PG_OR_SKIP();
    setLockWaitLimit(1000);
    ServerFolder server(pgtest::newDatabase(true));
    Connection conn;
    server.open(conn);
    // Another program holds the writers' lock.
    PgLink other(server.config, "kelm-tests");
    other.exec(QStringLiteral("BEGIN"));
    other.exec(QStringLiteral("SELECT pg_advisory_xact_lock($1)"), {kServerWriteLockKey});

    QWidget window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    struct PaintWatch : QObject {
        int paints = 0, underWaitPointer = 0;
        std::function<void()> onPaint;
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
    window.installEventFilter(&watch);
    QCoreApplication::processEvents();
    watch.paints = 0;

    // Past the wait: told, the windows painted meanwhile under the wait pointer.
    try {
        conn.beginTrans();
        QFAIL("the lock held by another was had");
    } catch (const DbError &e) {
        QCOMPARE(e.text(), lockedError().text());
    }
    QVERIFY2(watch.paints > 5, qPrintable(QString::number(watch.paints)));
    QCOMPARE(watch.underWaitPointer, watch.paints);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The wait given up left nothing behind on the server: no statement of
    // this copy still waits for the lock.
    QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid=l.pid "
                                         "WHERE l.locktype='advisory' AND NOT l.granted "
                                         "AND a.application_name='trevalon'"))
                 .text,
             QByteArray("0"));

    // The other is done during the next wait: the lock is had.
    watch.paints = 0;
    watch.onPaint = [&] {
        if (watch.paints == 3)
            other.exec(QStringLiteral("COMMIT"));
    };
    conn.beginTrans();
    QVERIFY(watch.paints >= 3);
    QVERIFY(conn.inTransaction());
    conn.execute(QStringLiteral("INSERT INTO \"Firms\" (\"SrName\") VALUES ('след чакане')"));
    conn.commitTrans();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(other.scalar(QStringLiteral("SELECT count(*) FROM \"Firms\"")).text, QByteArray("1"));
}

void TestPgBackend::serverFailuresAreToldAsTheFilesAre()
{
    PG_OR_SKIP();
    ServerFolder server(pgtest::newDatabase(true));
    Connection conn;
    server.open(conn);
    TestDb file(TestDb::KelmMdb);
    Connection &local = file.conn();
    setProgramFolder(server.dir.path());

    // A broken constraint: the file's sentence, not the server's English.
    auto failure = [](Connection &c, const QString &sql) {
        try {
            c.execute(sql);
        } catch (const DbError &e) {
            return e;
        }
        return DbError(0, QString());
    };
    for (Connection *c : {&conn, &local})
        c->execute(QStringLiteral("INSERT INTO shof (kod, ime) VALUES ('007', 'Д''Арк')"));
    const QString twice = QStringLiteral("INSERT INTO shof (kod, ime) VALUES ('007', 'втори')");
    const DbError onServer = failure(conn, twice);
    QCOMPARE(onServer.text(), failure(local, twice).text());
    QCOMPARE(onServer.number(), int(ErrSql));

    // A save a failed statement spoilt is never taken for written.
    conn.beginTrans();
    conn.execute(QStringLiteral("INSERT INTO shof (kod, ime) VALUES ('008', 'трети')"));
    QCOMPARE(failure(conn, twice).number(), int(ErrSql));
    try {
        conn.commitTrans();
        QFAIL("a spoilt save was reported written");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrSql));
    }
    QVERIFY(!conn.inTransaction());
    QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM shof WHERE kod='008'")).toInt(), 0);

    // A table changed under a statement this copy prepared before (a newer
    // program's schema step) is read as it is now.
    QCOMPARE(conn.scalar(QStringLiteral("SELECT * FROM shof WHERE kod='007'")).toInt() > 0, true);
    PgLink admin(server.config, "kelm-tests");
    admin.exec(QStringLiteral("ALTER TABLE shof ADD COLUMN \"Extra\" text"));
    QCOMPARE(conn.scalar(QStringLiteral("SELECT * FROM shof WHERE kod='007'")).toInt() > 0, true);

    // Each state the server answers with, told as the program tells it.
    const DbConfig &cfg = server.config;
    for (const char *state : {"55P03", "57014", "40001", "40P01"})
        QCOMPARE(pgError(state, false, cfg).text(), lockedError().text());
    for (const char *state : {"08006", "08001", "57P01", "57P02", "57P03", "28P01", "28000", "3D000"}) {
        const DbError e = pgError(state, false, cfg);
        QCOMPARE(e.number(), int(ErrServer));
        QVERIFY2(e.description().contains(cfg.serverName()), state);
    }
    QCOMPARE(pgError(QByteArray(), true, cfg).number(), int(ErrServer));
    QCOMPARE(pgError("23503", false, cfg).text(), onServer.text());
    QCOMPARE(pgError("22P02", false, cfg).text(), sqliteError(SQLITE_MISMATCH).text());
    // Whatever else the server says, no English reaches the user.
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
    for (const char *state : {"42601", "42P01", "XX000", "25P02", "22001", "53100", "42501"}) {
        const DbError e = pgError(state, false, cfg);
        QVERIFY2(!QString(e.description()).remove(cfg.serverName()).contains(english),
                 qPrintable(e.description()));
    }
}

void TestPgBackend::lostConnectionIsToldAndNothingHalfWritten()
{
    PG_OR_SKIP();
    ServerFolder server(pgtest::newDatabase(true));
    Connection conn;
    server.open(conn);
    addTrips(conn);
    Recordset rs;
    rs.open(conn, QString::fromLatin1(kTripColumns) + QStringLiteral(" ORDER BY \"ID\""));
    const QStringList stored = typedRows(rs);

    conn.beginTrans();
    rs.moveFirst();
    rs.setValue(QStringLiteral("km"), 1);
    rs.update();
    conn.execute(QStringLiteral("INSERT INTO \"Firms\" (\"SrName\") VALUES ('половин')"));
    // The session is ended under the save, as when the server stops.
    PgLink admin(server.config, "kelm-tests");
    QCOMPARE(admin
                 .query(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                       "WHERE datname=$1 AND application_name='trevalon' AND pid<>pg_backend_pid()"),
                        {server.config.name})
                 .size(),
             1);
    try {
        rs.moveLast();
        rs.setValue(QStringLiteral("km"), 2);
        rs.update();
        conn.commitTrans();
        QFAIL("a save on a lost connection succeeded");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrServer));
        QVERIFY2(e.description().contains(server.config.serverName()), qPrintable(e.description()));
        conn.rollbackTrans();
    }
    QVERIFY(!conn.inTransaction());
    // The screen shows the rows as they were before the save (what was typed
    // still there, to be saved again), the server holds nothing of the save,
    // and the next statement finds the server again.
    QCOMPARE(rs.value(0, QStringLiteral("km")).toInt(), 1);
    QCOMPARE(rs.value(1, QStringLiteral("km")).toInt(), 2);
    QCOMPARE(admin.scalar(QStringLiteral("SELECT count(*) FROM \"Firms\" WHERE \"SrName\"='половин'")).text,
             QByteArray("0"));
    QCOMPARE(admin.scalar(QStringLiteral("SELECT count(*) FROM tabl WHERE km IN (1, 2)")).text, QByteArray("0"));
    QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM tabl")).toInt(), 2);
    // A session the server ended between saves (as a restart overnight does)
    // is made again before the next statement, which is not lost.
    const QString endIt = QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname=$1 "
                                         "AND application_name='trevalon' AND pid<>pg_backend_pid()");
    QCOMPARE(admin.query(endIt, {server.config.name}).size(), 1);
    for (int i = 0; i < 200 && admin.query(endIt, {server.config.name}).size() > 0; ++i)
        QTest::qSleep(5);
    QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM tabl")).toInt(), 2);
    conn.beginTrans();
    rs.moveFirst();
    rs.setValue(QStringLiteral("km"), 3);
    rs.update();
    conn.commitTrans();
    QCOMPARE(admin.scalar(QStringLiteral("SELECT count(*) FROM tabl WHERE km=3")).text, QByteArray("1"));
    rs.requery();
    QStringList now = stored;
    now[0].replace(QStringLiteral("km=5000000000(qlonglong)"), QStringLiteral("km=3(int)"));
    // (the second row's change, still on the screen, went with the next save)
    now[1].replace(QStringLiteral("km=12(int)"), QStringLiteral("km=2(int)"));
    QCOMPARE(typedRows(rs), now);
}

void TestPgBackend::unreachableServerIsToldInBulgarian()
{
    PG_OR_SKIP();
    const DbConfig existing = pgtest::newDatabase(true);
    auto refusal = [](const DbConfig &config) {
        ServerFolder server(config);
        Connection conn;
        try {
            server.open(conn);
        } catch (const DbError &e) {
            return e;
        }
        return DbError(0, QString());
    };

    DbConfig missing = existing;
    missing.name = QStringLiteral("kelm_no_such_database");
    const DbError noDatabase = refusal(missing);
    QCOMPARE(noDatabase.number(), int(ErrServer));
    QVERIFY2(noDatabase.description().contains(missing.serverName()), qPrintable(noDatabase.description()));
    QVERIFY(noDatabase.description().contains(QStringLiteral("няма такава база")));

    // Over the network the server asks a password: a wrong one typed at start.
    QFile::remove(pgtest::pgpassFile());
    const DbConfig tcp = pgtest::overTcp(existing);
    setServerPassword("не-е-тази");
    const DbError wrong = refusal(tcp);
    QCOMPARE(wrong.number(), int(ErrServer));
    QVERIFY2(wrong.description().contains(tcp.serverName()), qPrintable(wrong.description()));
    QVERIFY2(wrong.description().contains(QStringLiteral("паролата")), qPrintable(wrong.description()));
    setServerPassword(pgtest::password());
    {
        ServerFolder right(tcp);
        setServerPassword(pgtest::password());
        Connection conn;
        right.open(conn);
        QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM \"Users\"")).toInt() >= 0, true);
    }

    // No server on the port: told, naming it, in Bulgarian.
    DbConfig stopped = tcp;
    stopped.port = 1;
    const DbError none = refusal(stopped);
    QCOMPARE(none.number(), int(ErrServer));
    QVERIFY2(none.description().contains(stopped.serverName()), qPrintable(none.description()));
    QVERIFY(none.description().contains(QStringLiteral("Няма връзка със сървъра")));
}

QTEST_MAIN(TestPgBackend)
#include "test_pgbackend.moc"
