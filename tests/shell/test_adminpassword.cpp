// The administrator's password outside the program: the rule, the bound update
// that touches nothing else, and the command kelm-passwd as an installation and
// an office run it (the password from the variable, no terminal).
#include "common/globals.h"
#include "pgcluster.h"
#include "platform/database.h"
#include "platform/pglink.h"
#include "shell/adminpassword.h"
#include "shell/userlogin.h"
#include "testdb.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace kelm;

class TestAdminPassword : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changesOnlyTheAdministratorsPassword();
    void commandInTheProgramFolder();
    void blankOrNonTextPasswordIsRefused();
    void commandFollowsKelmConf();
};

namespace {

QString usersDump(TestDb &db)
{
    Recordset rs;
    rs.open(db.conn(), QStringLiteral("SELECT ID, Ime, Password, Vid FROM Users ORDER BY ID"));
    QStringList rows;
    for (; !rs.eof(); rs.moveNext())
        rows << QStringList{rs.value(QStringLiteral("ID")).toString(), rs.value(QStringLiteral("Ime")).toString(),
                            rs.value(QStringLiteral("Password")).toString(), rs.value(QStringLiteral("Vid")).toString()}
                    .join(QLatin1Char('|'));
    return rows.join(QLatin1Char('\n'));
}

} // namespace

void TestAdminPassword::changesOnlyTheAdministratorsPassword()
{
    QVERIFY(adminPasswordRefusal(QStringLiteral("Д'Арк 100%_чист")).isEmpty());
    QVERIFY(!adminPasswordRefusal(QString()).isEmpty());
    QVERIFY(!adminPasswordRefusal(QStringLiteral("ред\nдруг")).isEmpty());
    QVERIFY(!adminPasswordRefusal(QString(51, QLatin1Char('x'))).isEmpty());
    QVERIFY(adminPasswordRefusal(QString(50, QLatin1Char('x'))).isEmpty());

    // The file's own function (the server's is the command's, below).
    TestDb db(TestDb::KelmMdb);
    db.exec(QStringLiteral("INSERT INTO Users (Ime, Password, Vid) VALUES ('admin', 'admin', 'B'), "
                           "('Мария', 'admin', 'A')"));
    const QString before = usersDump(db);
    const QString quirky = QStringLiteral("Д'Арк 100%_чист'); DROP TABLE Users; --");
    QVERIFY(setAdminPassword(db.dbPath(), QStringLiteral("admin"), quirky));
    // Only the shipped administrator's password changed: not the user of kind B
    // with the same name, not the other administrator, no other column.
    QString expected = before;
    expected.replace(QStringLiteral("1|admin|admin|A"), QStringLiteral("1|admin|") + quirky + QStringLiteral("|A"));
    QCOMPARE(usersDump(db), expected);
    QCOMPARE(CheckUser(quirky, QStringLiteral("admin")), QStringLiteral("A"));
    QCOMPARE(CheckUser(QStringLiteral("admin"), QStringLiteral("admin")), QStringLiteral("B"));

    // A name that is no administrator changes nothing; a missing database is no new file.
    QVERIFY(!setAdminPassword(db.dbPath(), QStringLiteral("Иван"), QStringLiteral("x")));
    QCOMPARE(usersDump(db), expected);
    const QString missing = db.folder() + QStringLiteral("/няма/Kelm.mdb");
    QVERIFY_THROWS_EXCEPTION(DbError, setAdminPassword(missing, QStringLiteral("admin"), QStringLiteral("x")));
    QVERIFY(!QFile::exists(missing));
}

void TestAdminPassword::commandInTheProgramFolder()
{
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../kelm-passwd");
    QVERIFY2(QFile::exists(built), qPrintable(built));
    TestDb db;
    // The command works on the Kelm.mdb beside it, as in the program folder.
    const QString tool = db.folder() + QStringLiteral("/kelm-passwd");
    QVERIFY(QFile::copy(built, tool));
    const QString adminPw = QStringLiteral("SELECT Password FROM Users WHERE Ime='admin'");

    auto run = [&](const QStringList &args, const QString *password) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QLatin1String(kAdminPasswordVariable));
        if (password)
            env.insert(QLatin1String(kAdminPasswordVariable), *password);
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice()); // no terminal
        p.start(tool, args);
        if (!p.waitForFinished(30000))
            return std::make_pair(-1, QString());
        return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError()));
    };

    // An installation without a terminal or the variable keeps "admin" and warns.
    auto r = run({QStringLiteral("--install")}, nullptr);
    QCOMPARE(r.first, 0);
    QVERIFY2(r.second.contains(QStringLiteral("остава „admin“")), qPrintable(r.second));
    QCOMPARE(db.scalar(adminPw).toString(), QStringLiteral("admin"));

    // Later, without a terminal, the variable is needed: a clear refusal otherwise.
    r = run({}, nullptr);
    QCOMPARE(r.first, 2);
    QVERIFY2(r.second.contains(QLatin1String(kAdminPasswordVariable)), qPrintable(r.second));

    const QString pw = QStringLiteral("Пар'ола 1%");
    r = run({}, &pw);
    QCOMPARE(r.first, 0);
    QCOMPARE(db.scalar(adminPw).toString(), pw);

    // An empty password is refused and changes nothing; so is an unknown user.
    const QString empty;
    r = run({}, &empty);
    QCOMPARE(r.first, 1);
    QCOMPARE(db.scalar(adminPw).toString(), pw);
    r = run({QStringLiteral("Иван")}, &pw);
    QCOMPARE(r.first, 1);
    QVERIFY2(r.second.contains(QStringLiteral("няма администратор")), qPrintable(r.second));
}

// A password of white space never signs in, and bytes that are not text become
// marks nobody can type: the command refuses both and stores nothing.
void TestAdminPassword::blankOrNonTextPasswordIsRefused()
{
    TestDb db;
    const QString tool = db.folder() + QStringLiteral("/kelm-passwd");
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../kelm-passwd"), tool));
    const QString tabNbsp = QStringLiteral("\t\u00a0 \u2003");
    // Characters that draw as nothing are blank too: the Hangul filler, the blank braille pattern.
    const QString drawnAsNothing = QStringLiteral("\u3164"), braille = QStringLiteral("\u2800\u2800");
    for (const QByteArray &bytes : {QByteArray("   "), QByteArray("\xff\xfe"), tabNbsp.toUtf8(), drawnAsNothing.toUtf8(),
                                    braille.toUtf8()}) {
        // The variable as raw bytes: the child inherits this process's own.
        qputenv(kAdminPasswordVariable, bytes);
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(tool, {});
        QVERIFY(p.waitForFinished(30000));
        qunsetenv(kAdminPasswordVariable);
        const QString said = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() != 0, bytes.toHex().constData());
        QVERIFY2(said.contains(QStringLiteral("Паролата")), qPrintable(said));
        QCOMPARE(db.scalar(QStringLiteral("SELECT Password FROM Users WHERE Ime='admin'")).toString(),
                 QStringLiteral("admin"));
        // What is typed on the terminal goes through the same rule.
        QString typed;
        QVERIFY(!adminPasswordRefusal(bytes, &typed).isEmpty());
        QVERIFY(typed.isEmpty());
    }
}

// kelm-passwd works on the database its folder's kelm.conf names, as the program
// does: a file that cannot be used is told and no Kelm.mdb beside it is touched;
// on the server the password comes from the password file (PGPASSFILE), and
// without it and without a terminal nothing is changed.
void TestAdminPassword::commandFollowsKelmConf()
{
    QTemporaryDir dir;
    const QString tool = dir.filePath(QStringLiteral("kelm-passwd"));
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../kelm-passwd"), tool));
    const QString mdb = dir.filePath(QStringLiteral("Kelm.mdb"));
    createDatabaseFromSchema(mdb);
    auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes(mdb);
    const QString conf = dir.filePath(QLatin1String(kDbConfigFileName));
    auto writeConf = [&](const QByteArray &text) {
        QFile f(conf);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    const QString pw = QStringLiteral("Нова'Парола 1%");
    auto run = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kAdminPasswordVariable), pw);
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice()); // no terminal
        p.start(tool, {});
        if (!p.waitForFinished(30000))
            return std::make_pair(-1, QString());
        return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError()));
    };

    writeConf("[Database]\nBackend=postgresql\nHots=10.0.0.5\n");
    auto r = run();
    QCOMPARE(r.first, 1);
    QVERIFY2(r.second.contains(conf), qPrintable(r.second));
    QCOMPARE(bytes(mdb), before);

    PG_OR_SKIP();
    const DbConfig server = pgtest::overTcp(pgtest::newDatabase(true));
    pgtest::writeConf(dir.path(), server);
    QVERIFY(!QFile::exists(pgtest::pgpassFile()));
    auto adminPassword = [&] {
        PgLink db(server, "test", pgtest::password());
        return QString::fromUtf8(db.scalar(QStringLiteral("SELECT \"Password\" FROM \"Users\" WHERE \"Ime\"='admin'")).text);
    };
    const QString shipped = adminPassword();
    r = run();
    QCOMPARE(r.first, 1);
    QVERIFY2(r.second.contains(server.serverName()), qPrintable(r.second));
    QVERIFY2(r.second.contains(QStringLiteral("парола")), qPrintable(r.second));
    QCOMPARE(adminPassword(), shipped);

    {
        QFile f(pgtest::pgpassFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QStringLiteral("127.0.0.1:%1:%2:%3:").arg(server.port).arg(server.name, server.user).toUtf8()
                + pgtest::password() + "\n");
    }
    r = run();
    QFile::remove(pgtest::pgpassFile());
    QVERIFY2(r.first == 0, qPrintable(r.second));
    QCOMPARE(adminPassword(), pw);
    QCOMPARE(bytes(mdb), before);
}

QTEST_MAIN(TestAdminPassword)
#include "test_adminpassword.moc"
