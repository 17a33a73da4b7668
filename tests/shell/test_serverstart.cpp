// The start on a database server, through the program's own start (Main) and its
// forms: a kelm.conf that cannot be used, a server that does not answer, the
// password asked once and kept, and the server databases the start refuses or
// brings up to date.
#include "common/globals.h"
#include "dialogs/messages.h"
#include "pgcluster.h"
#include "platform/database.h"
#include "platform/dbconfig.h"
#include "platform/pglink.h"
#include "platform/pgschema.h"
#include "platform/pgschemaupgrade.h"
#include "shell/frmmain.h"
#include "shell/serverpassword.h"
#include "shell/startup.h"
#include "shell/userlogin.h"
#include "typing.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kelm;

namespace {

// A message a user sees at the start is Bulgarian only: none of the server's or
// libpq's own English words (they go to kelm-migrate's terminal).
void noServerWords(const QString &text)
{
    for (const char *w : {"ERROR", "FATAL", "connection", "Connection", "relation", "does not exist", "refused",
                          "failed", "database \"", "could not"})
        QVERIFY2(!text.contains(QLatin1String(w)), qPrintable(text));
}

QApplication &app()
{
    return *static_cast<QApplication *>(QCoreApplication::instance());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Answers the start's modal forms while Main runs: the server's password form
// with the next of `answers` (an empty optional answers "Отказ"), and the
// sign-in with "Изход", so that Main returns. Records what each form said.
class StartForms : public QObject {
public:
    explicit StartForms(QList<std::optional<QString>> answers) : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, &StartForms::look);
        m_timer.start(20);
    }
    QStringList prompts, refusals;
    int signIns = 0;

private:
    void look()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *form = qobject_cast<ServerPassword *>(w)) {
            prompts << form->lblPrompt->text();
            refusals << (form->lblRefusal->isVisible() ? form->lblRefusal->text() : QString());
            QVERIFY(form->txtPassword->echoMode() == QLineEdit::Password);
            if (m_answers.isEmpty() || !m_answers.first()) {
                if (!m_answers.isEmpty())
                    m_answers.removeFirst();
                form->cmdCancel->click();
                return;
            }
            typeText(form->txtPassword, *m_answers.takeFirst());
            form->cmdOK->click();
        } else if (auto *login = qobject_cast<UserLogin *>(w)) {
            ++signIns;
            login->cmdCancel->click();
        } else if (w && w->inherits("QMessageBox")) {
            // A database message of the sign-in, should one come: let Main go on.
            w->close();
        }
    }
    QTimer m_timer;
    QList<std::optional<QString>> m_answers;
};

// A port on this machine nobody listens on.
int closedPort()
{
    // Bound and closed again without listening: connections to it are refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

QString confText(const DbConfig &c)
{
    return QStringLiteral("[Database]\nBackend=postgresql\nHost=%1\nPort=%2\nName=%3\nUser=%4\nSslMode=%5\n")
        .arg(c.host)
        .arg(c.port)
        .arg(c.name, c.user, c.sslMode);
}

} // namespace

class TestServerStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void unusableConfIsToldAndNoFileOpened();
    void serverNotAnsweringIsToldNamingIt();
    void passwordAskedOnceAndKept();
    void refusedServerDatabases();
    void olderServerDatabaseBroughtUpToDate();
};

void TestServerStart::init()
{
    setServerPassword({});
    QCOMPARE(gMain, nullptr);
}

// A kelm.conf that cannot be used ends the start with its message, even where a
// good Kelm.mdb lies beside it: the office meant a server, and a PC that quietly
// worked on a file of its own would part from the others' data.
void TestServerStart::unusableConfIsToldAndNoFileOpened()
{
    QTemporaryDir dir;
    const QString mdb = dir.filePath(QStringLiteral("Kelm.mdb"));
    createDatabaseFromSchema(mdb);
    const QByteArray before = [&] {
        QFile f(mdb);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QList<QByteArray> confs = {
        "[Database]\nBackend=postgresql\nHots=10.0.0.5\n",       // a misspelt key
        "[Database]\nBackend=postgresql\nPassword=secret\n",     // no password in the file
        "[Database]\nBackend=mysql\n",                            // no such back end
        "[Database]\nBackend=postgresql\nPort=девет\n",          // no port
    };
    for (const QByteArray &conf : confs) {
        MessageCapture capture;
        writeFile(dir.filePath(QLatin1String(kDbConfigFileName)), conf);
        StartForms forms({});
        QCOMPARE(Main(app(), dir.path()), 1);
        QCOMPARE(forms.signIns, 0);
        QCOMPARE(forms.prompts.size(), 0);
        QCOMPARE(capture.shown.size(), 1);
        QVERIFY2(capture.lastText().contains(QDir::toNativeSeparators(dir.filePath(QLatin1String(kDbConfigFileName))))
                     || capture.lastText().contains(dir.filePath(QLatin1String(kDbConfigFileName))),
                 qPrintable(capture.lastText()));
        QVERIFY(capture.lastText().contains(QStringLiteral("Програмата ще бъде затворена.")));
        QCOMPARE(dbConfig().problem.isEmpty(), false);
        QCOMPARE(gMain, nullptr);
    }
    QFile f(mdb);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QVERIFY(!QFile::exists(mdb + QStringLiteral("-journal")));
    QVERIFY(!QFile::exists(mdb + QStringLiteral("-wal")));
}

// Nothing listens where kelm.conf points, or the server has no such database:
// a Bulgarian message naming the server, and the program ends.
void TestServerStart::serverNotAnsweringIsToldNamingIt()
{
    QTemporaryDir dir;
    DbConfig c;
    c.backend = DbBackend::PostgreSQL;
    c.host = QStringLiteral("127.0.0.1");
    c.port = closedPort();
    c.name = QStringLiteral("kelm");
    c.user = QStringLiteral("kelm_office");
    c.sslMode = QStringLiteral("disable");
    writeFile(dir.filePath(QLatin1String(kDbConfigFileName)), confText(c).toUtf8());
    {
        MessageCapture capture;
        StartForms forms({});
        QCOMPARE(Main(app(), dir.path()), 1);
        QCOMPARE(forms.signIns, 0);
        QCOMPARE(forms.prompts.size(), 0);
        QCOMPARE(capture.shown.size(), 1);
        QVERIFY2(capture.lastText().contains(c.serverName()), qPrintable(capture.lastText()));
        QVERIFY2(capture.lastText().contains(QStringLiteral("Няма връзка със сървъра")), qPrintable(capture.lastText()));
        noServerWords(capture.lastText());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Kelm.mdb"))));
    }

    PG_OR_SKIP();
    DbConfig missing = pgtest::newDatabase(false);
    missing.name = QStringLiteral("kelm_няма_такава");
    writeFile(dir.filePath(QLatin1String(kDbConfigFileName)), confText(missing).toUtf8());
    MessageCapture capture;
    StartForms forms({});
    QCOMPARE(Main(app(), dir.path()), 1);
    QCOMPARE(forms.signIns, 0);
    QCOMPARE(capture.shown.size(), 1);
    QVERIFY2(capture.lastText().contains(missing.serverName()), qPrintable(capture.lastText()));
    QVERIFY2(capture.lastText().contains(QStringLiteral("няма такава база данни")), qPrintable(capture.lastText()));
    noServerWords(capture.lastText());
}

// Over TCP the cluster wants a password and no ~/.pgpass holds it: the form asks,
// hides what is typed, tells a wrong one and asks again, and the right one is kept
// in memory for the connections that follow; "Отказ" ends the program quietly,
// and three wrong ones end it with a message.
void TestServerStart::passwordAskedOnceAndKept()
{
    PG_OR_SKIP();
    QVERIFY(!QFile::exists(pgtest::pgpassFile()));
    const DbConfig tcp = pgtest::overTcp(pgtest::newDatabase(true));
    QTemporaryDir dir;
    writeFile(dir.filePath(QLatin1String(kDbConfigFileName)), confText(tcp).toUtf8());
    const QString right = QString::fromUtf8(pgtest::password());

    {
        // "Отказ" at the first ask.
        MessageCapture capture;
        StartForms forms({std::nullopt});
        QCOMPARE(Main(app(), dir.path()), 1);
        QCOMPARE(forms.prompts.size(), 1);
        QVERIFY2(forms.prompts.first().contains(tcp.serverName()), qPrintable(forms.prompts.first()));
        QCOMPARE(forms.refusals.first(), QString());
        QCOMPARE(forms.signIns, 0);
        QCOMPARE(capture.shown.size(), 0);
        QVERIFY(serverPassword().isEmpty());
    }
    {
        // Three wrong ones.
        MessageCapture capture;
        StartForms forms({QStringLiteral("грешна"), QStringLiteral("x"), QStringLiteral("y")});
        QCOMPARE(Main(app(), dir.path()), 1);
        QCOMPARE(forms.prompts.size(), 3);
        QVERIFY2(forms.refusals.at(1).contains(QStringLiteral("не е приета")), qPrintable(forms.refusals.at(1)));
        QCOMPARE(capture.shown.size(), 1);
        QVERIFY2(capture.lastText().contains(tcp.serverName()), qPrintable(capture.lastText()));
        QCOMPARE(forms.signIns, 0);
        QVERIFY(serverPassword().isEmpty());
    }
    {
        // A wrong one, then the right one: on to the sign-in.
        MessageCapture capture;
        StartForms forms({QStringLiteral("грешна"), right});
        Main(app(), dir.path());
        QCOMPARE(forms.prompts.size(), 2);
        QCOMPARE(forms.refusals.first(), QString());
        QVERIFY(forms.refusals.at(1).contains(tcp.serverName()));
        QCOMPARE(forms.signIns, 1);
        QCOMPARE(serverPassword(), right.toUtf8());
    }
    {
        // Kept: the start is not asked again in this process.
        MessageCapture capture;
        StartForms forms({});
        QVERIFY(openMainDatabase());
        QCOMPARE(forms.prompts.size(), 0);
        QCOMPARE(capture.shown.size(), 0);
    }
    // Nothing of it was written anywhere: not into the program folder, not into a
    // password file.
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(!f.readAll().contains(right.toUtf8()), qPrintable(name));
    }
    QVERIFY(!QFile::exists(pgtest::pgpassFile()));
    setServerPassword({});
}

// A database that holds nothing yet is told to be filled with kelm-migrate; one
// of another program, one altered, one a later version wrote, and one of an
// earlier generation this version has no steps for are refused, each untouched.
void TestServerStart::refusedServerDatabases()
{
    PG_OR_SKIP();
    QTemporaryDir dir;
    auto start = [&](const DbConfig &c) {
        writeFile(dir.filePath(QLatin1String(kDbConfigFileName)), confText(c).toUtf8());
        MessageCapture capture;
        StartForms forms({});
        const int rc = Main(app(), dir.path());
        [&] {
            QCOMPARE(rc, 1);
            QCOMPARE(forms.signIns, 0);
            QCOMPARE(capture.shown.size(), 1);
            QVERIFY2(capture.lastText().contains(c.serverName()), qPrintable(capture.lastText()));
        }();
        return capture.lastText();
    };
    const QString generationTable = pgQuoted(QLatin1String(kGenerationTable));

    const DbConfig empty = pgtest::newDatabase(false);
    QVERIFY2(start(empty).contains(QStringLiteral("kelm-migrate")), "empty");
    {
        PgLink db(empty, "test");
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace "
                                          "WHERE n.nspname='public'")).text,
                 QByteArray("0"));
    }

    const DbConfig foreign = pgtest::newDatabase(true);
    PgLink(foreign, "test").exec(QStringLiteral("CREATE TABLE \"Orders\" (\"ID\" bigint)"));
    QVERIFY(start(foreign).contains(QStringLiteral("не е база данни на програмата")));

    const DbConfig altered = pgtest::newDatabase(true);
    PgLink(altered, "test").exec(QStringLiteral("ALTER TABLE \"tabl\" ADD COLUMN \"Extra\" text"));
    QVERIFY(start(altered).contains(QStringLiteral("не е база данни на програмата")));

    const DbConfig newer = pgtest::newDatabase(true);
    PgLink(newer, "test").exec(QStringLiteral("UPDATE %1 SET \"Generation\"=$1").arg(generationTable),
                               {shippedSchema().generation + 1});
    QVERIFY(start(newer).contains(QStringLiteral("по-нова версия на програмата")));

    const DbConfig older = pgtest::newDatabase(true);
    PgLink(older, "test").exec(QStringLiteral("UPDATE %1 SET \"Generation\"=$1").arg(generationTable),
                               {shippedSchema().generation - 1});
    QVERIFY(start(older).contains(QStringLiteral("не може да обнови")));
    QCOMPARE(PgLink(older, "test").scalar(QStringLiteral("SELECT \"Generation\" FROM %1").arg(generationTable)).text.toInt(),
             shippedSchema().generation - 1);
}

// The steps for an earlier generation run in one transaction with the new
// generation recorded; a step that fails leaves the database as it was.
void TestServerStart::olderServerDatabaseBroughtUpToDate()
{
    PG_OR_SKIP();
    const QString generationTable = pgQuoted(QLatin1String(kGenerationTable));
    const int current = shippedSchema().generation;
    const DbConfig c = pgtest::newDatabase(true);
    PgLink db(c, "test");
    db.exec(QStringLiteral("UPDATE %1 SET \"Generation\"=$1").arg(generationTable), {current - 2});
    auto generation = [&] { return db.scalar(QStringLiteral("SELECT \"Generation\" FROM %1").arg(generationTable)).text.toInt(); };
    auto firm = [&] { return QString::fromUtf8(db.scalar(QStringLiteral("SELECT \"UserName\" FROM \"KelmCfg\"")).text); };
    const QString firmBefore = firm();

    const ServerUpgradeStep first{current - 2, {QStringLiteral("UPDATE \"KelmCfg\" SET \"UserName\"='Д''Арк ООД'")}};
    // A missing step: nothing runs.
    QVERIFY(upgradeServerSchema(db, c, current - 2, current, {first}).contains(c.serverName()));
    QCOMPARE(firm(), firmBefore);
    QCOMPARE(generation(), current - 2);
    // A step that fails after another ran: nothing stays.
    const ServerUpgradeStep broken{current - 1, {QStringLiteral("ALTER TABLE \"няма\" ADD COLUMN x text")}};
    const QString told = upgradeServerSchema(db, c, current - 2, current, {first, broken});
    QVERIFY2(told.contains(c.serverName()), qPrintable(told));
    noServerWords(told);
    QCOMPARE(firm(), firmBefore);
    QCOMPARE(generation(), current - 2);
    // The whole chain: both steps and the generation.
    const ServerUpgradeStep second{current - 1, {QStringLiteral("UPDATE \"KelmCfg\" SET \"UserCity\"='Русе'")}};
    QCOMPARE(upgradeServerSchema(db, c, current - 2, current, {second, first}), QString());
    QCOMPARE(firm(), QStringLiteral("Д'Арк ООД"));
    QCOMPARE(QString::fromUtf8(db.scalar(QStringLiteral("SELECT \"UserCity\" FROM \"KelmCfg\"")).text), QStringLiteral("Русе"));
    QCOMPARE(generation(), current);
    // The start then takes it as this version's.
    QTemporaryDir dir;
    writeFile(dir.filePath(QLatin1String(kDbConfigFileName)), confText(c).toUtf8());
    setProgramFolder(dir.path());
    MessageCapture capture;
    QVERIFY(openMainDatabase());
    QCOMPARE(capture.shown.size(), 0);
}

QTEST_MAIN(TestServerStart)
#include "test_serverstart.moc"
