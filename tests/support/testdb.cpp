/*
 * Gives each test its own program folder in a temporary directory. It also gives a main database:
 * a SQLite file made from the schema, or a fresh database on the test cluster named by a
 * kelm.conf. Every query helper goes through one lazily opened Connection on gConnStr.
 * makeGenerationZero closes that connection and rewrites the SQLite file through a separate Qt
 * connection. refuseWrites and allowWrites manage refusing triggers, on the server through a link
 * of their own. The destructor closes the connection before the temporary directory is removed.
 */
#include "testdb.h"

#include "backends.h"
#include "common/globals.h"
#include "pgcluster.h"
#include "platform/database.h"
#include "platform/dbconfig.h"
#include "platform/pglink.h"
#include "platform/pgschema.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

TestDb::TestDb(Where where)
{
    if (!m_dir.isValid())
        qFatal("no temporary folder");
    // KelmMdb always takes the SQLite path below, even in the server run.
    if (where == RunsBackEnd && testbackend::onServer()) {
        // The server run without a server would pass by testing nothing.
        QString why;
        if (!pgtest::available(&why))
            qFatal("KELM_TEST_BACKEND=postgresql, but %s", qPrintable(why));
        m_server = true;
        // The kelm.conf is written before the program folder is set, and dbConfig() is checked
        // afterwards, so a config that was not picked up stops the run instead of silently testing
        // SQLite.
        pgtest::writeConf(m_dir.path(), pgtest::newDatabase(true));
        kelm::setProgramFolder(m_dir.path());
        if (!kelm::dbConfig().isServer())
            qFatal("the test's kelm.conf was not taken: %s", qPrintable(kelm::dbConfig().problem));
        return;
    }
    // The folder is set first because createDatabaseFromSchema receives gDbPath as it stands after
    // that call.
    kelm::setProgramFolder(m_dir.path());
    kelm::createDatabaseFromSchema(kelm::gDbPath);
}

TestDb::~TestDb()
{
    // m_conn is declared after m_dir, so members are destroyed in reverse order: this connection
    // goes before the folder is removed.
    if (m_conn)
        m_conn->close();
}

QString TestDb::folder() const { return m_dir.path(); }
// The name is fixed and does not depend on the run, so in the server run this path exists in name
// only.
QString TestDb::dbPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("Kelm.mdb")); }
bool TestDb::onServer() const { return m_server; }

kelm::Connection &TestDb::conn()
{
    // Opened on first use, on whatever gConnStr holds at that moment.
    if (!m_conn) {
        m_conn = std::make_unique<kelm::Connection>();
        m_conn->open(kelm::gConnStr);
    }
    return *m_conn;
}

void TestDb::makeGenerationZero()
{
    if (m_server)
        qFatal("makeGenerationZero: a Kelm.mdb of earlier versions; the test must be SQLITE_ONLY");
    // Closed and reset so that the next conn() opens afresh on the rewritten table.
    if (m_conn)
        m_conn->close();
    m_conn.reset();
    // The company table exactly as the schema of every earlier version made it.
    static const char *const earlier[] = {
        "CREATE TABLE KelmCfg_old AS SELECT ID, UserName, UserAdres, UserMOL, UserBULSTAT, UserDanN, UserEmail, "
        "UserCity, UserCountry, UserTel, UserGSM, UserURL FROM KelmCfg",
        "DROP TABLE KelmCfg",
        "CREATE TABLE KelmCfg (\n"
        "    ID INTEGER PRIMARY KEY AUTOINCREMENT,\n"
        "    UserName TEXT,                        -- company name\n"
        "    UserAdres TEXT,\n"
        "    UserMOL TEXT,                         -- accountable manager\n"
        "    UserBULSTAT TEXT,                     -- registration number\n"
        "    UserDanN TEXT,                        -- tax number\n"
        "    UserEmail TEXT,\n"
        "    UserCity TEXT,\n"
        "    UserCountry TEXT,\n"
        "    UserTel TEXT,\n"
        "    UserGSM TEXT,                         -- printed after \"fax\" in report headers\n"
        "    UserURL TEXT\n"
        ")",
        "INSERT INTO KelmCfg SELECT * FROM KelmCfg_old",
        "DROP TABLE KelmCfg_old",
        "PRAGMA user_version = 0",
    };
    const QString name = QStringLiteral("generation-zero");
    {
        // A uniquely named QSQLITE connection, scoped to the block so its handle is gone before
        // removeDatabase, which Qt requires.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(kelm::gDbPath);
        if (!db.open())
            qFatal("cannot open the test database");
        // Each statement runs in order and any failure is fatal. The copy back with SELECT *
        // relies on KelmCfg_old and the new table having the same 12 columns in the same order.
        for (const char *sql : earlier) {
            QSqlQuery q(db);
            if (!q.exec(QString::fromUtf8(sql)))
                qFatal("%s", qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TestDb::exec(const QString &sql, const QVariantList &params)
{
    conn().execute(sql, params);
}

QVariant TestDb::scalar(const QString &sql, const QVariantList &params)
{
    return conn().scalar(sql, params);
}

QString TestDb::row(const QString &sql, const QVariantList &params)
{
    // value(0) yields an empty string when the query returns no row.
    return rows(sql, params).value(0);
}

QStringList TestDb::rows(const QString &sql, const QVariantList &params)
{
    QStringList out;
    conn().forEachRow(sql, params, {}, [&](const QVector<QVariant> &values) {
        QStringList shown;
        for (const QVariant &v : values) {
            // Formatting with 'g' and 17 digits prints 10.0 as "10" and 42.5 as "42.5", giving the
            // same text on either engine.
            if (v.isNull())
                shown << QStringLiteral("NULL");
            else if (v.typeId() == QMetaType::Bool)
                shown << QString::number(int(v.toBool()));
            else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                shown << QString::number(v.toDouble(), 'g', 17);
            else
                shown << v.toString();
        }
        out << shown.join(QLatin1Char('|'));
    });
    return out;
}

int TestDb::count(const QString &table)
{
    // The table name is concatenated, not bound, so it must be a plain name.
    return conn().scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}

void TestDb::refuseWrites(const QString &name, const QString &table, const QString &event, const QString &when)
{
    if (!m_server) {
        // For example, name t, event INSERT, table Sklad and when NEW."VidKol"='R' give "CREATE
        // TRIGGER t BEFORE INSERT ON Sklad WHEN NEW."VidKol"='R' BEGIN …".
        exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                 .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when));
        return;
    }
    QString serverEvent = event;
    // "UPDATE OF " is 10 characters, so mid(10) is the column name, which PostgreSQL needs quoted.
    if (event.startsWith(QLatin1String("UPDATE OF "), Qt::CaseInsensitive))
        serverEvent = QStringLiteral("UPDATE OF ") + kelm::pgQuoted(event.mid(10).trimmed());
    // A separate link, so the trigger is created beside the program's connection rather than
    // through it.
    kelm::PgLink db(kelm::mainDatabaseConfig(), "kelm-tests", kelm::serverPassword());
    db.exec(QStringLiteral("CREATE FUNCTION %1_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                           "$f$ BEGIN RAISE EXCEPTION USING ERRCODE = 'check_violation', MESSAGE = 'refused'; END $f$")
                .arg(name));
    // Both %1 markers take name, so the trigger calls the name_refuse function created just above.
    // PostgreSQL needs the WHEN condition in parentheses.
    db.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 EXECUTE FUNCTION %1_refuse()")
                .arg(name, serverEvent, kelm::pgQuoted(table),
                     when.isEmpty() ? QString() : QStringLiteral("WHEN (") + when + QLatin1Char(')')));
}

void TestDb::allowWrites(const QString &name, const QString &table)
{
    if (!m_server) {
        exec(QStringLiteral("DROP TRIGGER ") + name);
        return;
    }
    kelm::PgLink db(kelm::mainDatabaseConfig(), "kelm-tests", kelm::serverPassword());
    // The trigger is dropped before its function because the trigger depends on it.
    db.exec(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, kelm::pgQuoted(table)));
    db.exec(QStringLiteral("DROP FUNCTION %1_refuse()").arg(name));
}
