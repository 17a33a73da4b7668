// kelm.conf: which database a program folder names, read where the folder is set.
#include "common/globals.h"
#include "platform/connection.h"
#include "platform/dbconfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelm;

// Each slot sets the program folder and then reads dbConfig() back; the same folder is set again
// after every rewrite of kelm.conf, so each call to setProgramFolder is expected to read the file
// afresh.
class TestDbConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folderWithoutFileOrSqliteWorksOnKelmMdb();
    void serverNamedByTheFileIsFollowedByTheProgramFolder();
    void fileThatCannotBeUsedIsToldNeverTakenForKelmMdb();
    void connectionParametersCarryNoPassword();
};

namespace {

// Truncate matters because the same kelm.conf is rewritten, sometimes with shorter text, and
// leftovers of an earlier case would otherwise stay at its end.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A complete server section with every key the tests read back; the bad cases extend it (one
// appends a password line), and parseDbConfig reads it directly.
const QByteArray kOfficeFile = "[Database]\n"
                               "Backend=postgresql\n"
                               "Host=127.0.0.1\n"
                               "Port=5432\n"
                               "Name=kelm\n"
                               "User=kelm_office\n"
                               "SslMode=prefer\n";

} // namespace

void TestDbConfig::folderWithoutFileOrSqliteWorksOnKelmMdb()
{
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    // With no kelm.conf at all the folder means the file database: not a server, no problem, and
    // filePath stays empty.
    QVERIFY(!dbConfig().isServer());
    QVERIFY(dbConfig().problem.isEmpty());
    QVERIFY(dbConfig().filePath.isEmpty());

    // Windows line ends, a comment line and a Host key under a SQLite backend still give the file
    // database with no problem, while filePath now records the file that was found.
    writeFile(dir.filePath("kelm.conf"), "; one PC only\r\n[Database]\r\nBackend=SQLite\r\nHost=10.0.0.5\r\n");
    setProgramFolder(dir.path());
    QVERIFY(!dbConfig().isServer());
    QVERIFY2(dbConfig().problem.isEmpty(), qPrintable(dbConfig().problem));
    QCOMPARE(dbConfig().filePath, dir.filePath("kelm.conf"));

    // Other sections are not ours and are left alone; an empty [Database] is Kelm.mdb.
    writeFile(dir.filePath("kelm.conf"), "[Other]\nPassword=x\n[Database]\n");
    setProgramFolder(dir.path());
    QVERIFY(!dbConfig().isServer());
    QVERIFY2(dbConfig().problem.isEmpty(), qPrintable(dbConfig().problem));
}

void TestDbConfig::serverNamedByTheFileIsFollowedByTheProgramFolder()
{
    QTemporaryDir office, alone;
    writeFile(office.filePath("kelm.conf"), kOfficeFile);
    // The trailing slash checks that a folder path ending in "/" still finds kelm.conf beside it.
    setProgramFolder(office.path() + QStringLiteral("/"));
    const DbConfig &c = dbConfig();
    QVERIFY2(c.problem.isEmpty(), qPrintable(c.problem));
    QVERIFY(c.isServer());
    QCOMPARE(c.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(c.port, 5432);
    QCOMPARE(c.name, QStringLiteral("kelm"));
    QCOMPARE(c.user, QStringLiteral("kelm_office"));
    QCOMPARE(c.sslMode, QStringLiteral("prefer"));
    QCOMPARE(c.serverName(), QStringLiteral("база kelm на 127.0.0.1:5432"));

    // Another program folder without the file: Kelm.mdb again.
    setProgramFolder(alone.path());
    QVERIFY(!dbConfig().isServer());

    // Written by hand: a byte-order mark, comments, keys in any case, quoted
    // values, blanks around "=", Cyrillic names; missing keys take their defaults.
    writeFile(alone.filePath("kelm.conf"), "\xEF\xBB\xBF# офис\n[database]\n  backend = PostgreSQL \n"
                                           "NAME=\"Тревалон 2\"\nuser=диспечер\n");
    setProgramFolder(alone.path());
    QVERIFY2(dbConfig().problem.isEmpty(), qPrintable(dbConfig().problem));
    QVERIFY(dbConfig().isServer());
    QCOMPARE(dbConfig().name, QStringLiteral("Тревалон 2"));
    QCOMPARE(dbConfig().user, QStringLiteral("диспечер"));
    // Keys left out take defaults: Host stays empty, Port becomes 5432 and SslMode "prefer".
    QVERIFY(dbConfig().host.isEmpty());
    QCOMPARE(dbConfig().port, 5432);
    QCOMPARE(dbConfig().sslMode, QStringLiteral("prefer"));
}

void TestDbConfig::fileThatCannotBeUsedIsToldNeverTakenForKelmMdb()
{
    // Every bad text must yield a problem that names the offending word and the file's full path.
    // The cases are a password under either key, an unknown backend, a non-numeric or out-of-range
    // port, an unknown SslMode, a misspelt key, an empty Name, an unclosed section header, a line
    // without "=", and bytes that are not UTF-8.
    const struct {
        QByteArray text;
        const char *said; // a word the message must carry
    } bad[] = {
        {kOfficeFile + "Password=tajna\n", "парола"},
        {"[Database]\nBackend=postgresql\nPWD=tajna\n", "парола"},
        {"[Database]\nBackend=mysql\n", "mysql"},
        {"[Database]\nBackend=postgresql\nPort=54x2\n", "54x2"},
        {"[Database]\nBackend=postgresql\nPort=70000\n", "70000"},
        {"[Database]\nBackend=postgresql\nSslMode=always\n", "always"},
        {"[Database]\nBackend=postgresql\nHots=10.0.0.5\n", "Hots"},
        {"[Database]\nBackend=postgresql\nName=\n", "Name"},
        {"[Database\nBackend=postgresql\n", "[Database"},
        {"[Database]\nBackend postgresql\n", "Backend postgresql"},
        {"[Database]\nBackend=postgresql\nUser=\xC0\xE1\n", "UTF-8"},
    };
    QTemporaryDir dir;
    // Setting the folder after each write makes each bad text be read on its own.
    for (const auto &b : bad) {
        writeFile(dir.filePath("kelm.conf"), b.text);
        setProgramFolder(dir.path());
        const QString problem = dbConfig().problem;
        QVERIFY2(!problem.isEmpty(), b.text.constData());
        QVERIFY2(problem.contains(QString::fromUtf8(b.said)), qPrintable(problem));
        QVERIFY2(problem.contains(dir.filePath("kelm.conf")), qPrintable(problem));
    }

    // Nor does the data layer open the folder's Kelm.mdb beside such a file; a
    // copy of it elsewhere is still a file like any other.
    createDatabaseFromSchema(gDbPath);
    Connection conn;
    try {
        conn.open(gConnStr);
        QFAIL("Kelm.mdb opened beside a kelm.conf that cannot be used");
    } catch (const DbError &e) {
        QVERIFY2(e.description().contains(dir.filePath("kelm.conf")), qPrintable(e.text()));
    }
    QTemporaryDir elsewhere;
    QVERIFY(QFile::copy(gDbPath, elsewhere.filePath("Kelm.mdb")));
    conn.open(QString(gConnStr).replace(gDbPath, elsewhere.filePath("Kelm.mdb")));
    QVERIFY(conn.isOpen());
}

void TestDbConfig::connectionParametersCarryNoPassword()
{
    // The text is parsed as given, so no folder or file is needed for this test.
    DbConfig c = parseDbConfig(kOfficeFile, QStringLiteral("/x/kelm.conf"));
    QVERIFY(c.problem.isEmpty());
    c.user = QStringLiteral("диспечер");
    const auto params = pgConnectionParameters(c, "kelm-migrate");
    QMap<QByteArray, QByteArray> m;
    // A key is checked for duplicates before it goes into the map, because QMap::insert would keep
    // only the last of two equal keys.
    for (const auto &p : params) {
        QVERIFY2(!m.contains(p.first), p.first.constData());
        m.insert(p.first, p.second);
    }
    QCOMPARE(m.value("host"), QByteArray("127.0.0.1"));
    QCOMPARE(m.value("port"), QByteArray("5432"));
    QCOMPARE(m.value("dbname"), QByteArray("kelm"));
    // The user is replaced after parsing so that a Cyrillic name is seen reaching the parameters
    // as UTF-8 bytes.
    QCOMPARE(m.value("user"), QStringLiteral("диспечер").toUtf8());
    QCOMPARE(m.value("sslmode"), QByteArray("prefer"));
    QCOMPARE(m.value("application_name"), QByteArray("kelm-migrate"));
    QVERIFY(!m.contains("password"));
    // Only the presence of connect_timeout is checked, not its value.
    QVERIFY(m.contains("connect_timeout"));

    // No host or user named: libpq's own defaults, not an empty value.
    const DbConfig local = parseDbConfig("[Database]\nBackend=postgresql\n", QStringLiteral("/x/kelm.conf"));
    for (const auto &p : pgConnectionParameters(local, "t"))
        QVERIFY2(p.first != "host" && p.first != "user", p.first.constData());
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(TestDbConfig)
#include "test_dbconfig.moc"
