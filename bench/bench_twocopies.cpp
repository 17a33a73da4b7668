// Two copies of the program saving trips at once, as two dispatchers do: each a
// process of its own with its own connection, saving trips through the trip save
// ("Запиши": checks, the trip and its expense line in one transaction, under the
// writers' lock) as fast as it can for a number of seconds. First one copy alone,
// then two together. No save may fail; afterwards the trips add up to the saves
// the copies counted and every trip has exactly its one expense line.
//
// Run by hand, on a throwaway cluster (never an office's server):
//   eval "$(scripts/pg-cluster.sh start)"; export PGHOST PGPORT PGUSER
//   build-rel/bench/bench_twocopies [seconds]      (5 when not given)
//   scripts/pg-cluster.sh stop "$PGCLUSTER"
// Without PGHOST/PGPORT the copies share a Kelm.mdb instead.
#include "benchserver.h"
#include "benchsupport.h"
#include "common/globals.h"
#include "dialogs/messages.h"
#include "platform/database.h"
#include "trips/tripsave.h"
#include "warehouse/stock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace kelm;

namespace {

// The trip copy tag saves as its n-th: its own car, the number as its expense.
TripEntry tripOf(const QString &tag, int n)
{
    TripEntry e;
    e.driver = QStringLiteral("001,Иван Д'Арков");
    e.car = QStringLiteral("%1-%2").arg(tag).arg(n);
    e.route = QStringLiteral("София - Перник");
    e.client = QStringLiteral("Д'Арк ООД");
    e.goods = QStringLiteral("100%_чист");
    e.date = QStringLiteral("05.03.2026");
    e.ton = QStringLiteral("12,5");
    e.km = QStringLiteral("40");
    e.tariff = QStringLiteral("0,125");
    e.invoice = QStringLiteral("0000000000");
    e.expense = QString::number(n % 1000);
    return e;
}

// The child: saves for the given seconds on one connection, as a copy of the
// program keeps one; prints "saved N failed F" and the first failure's text.
int saver(const QString &folder, const QString &tag, double seconds)
{
    setProgramFolder(folder);
    MessageCapture quiet;
    TripSaveContext ctx;
    ctx.drivers = {QStringLiteral("001,Иван Д'Арков")};
    Connection conn;
    conn.open(gConnStr);
    int saved = 0, failed = 0;
    QString firstFailure;
    QElapsedTimer t;
    t.start();
    while (t.nsecsElapsed() / 1e9 < seconds) {
        const TripSaveResult r = saveTrip(conn, tripOf(tag, saved + failed + 1), ctx);
        if (r.ok) {
            ++saved;
        } else {
            if (!failed)
                firstFailure = r.text;
            ++failed;
        }
    }
    std::printf("saved %d failed %d %.3f\n", saved, failed, t.nsecsElapsed() / 1e9);
    if (failed)
        std::printf("first failure: %s\n", qPrintable(firstFailure));
    return 0;
}

struct Copy {
    int saved = 0, failed = 0;
    double seconds = 0;
    QString failure;
};

// Starts one copy per tag at once and waits for them all.
QList<Copy> runCopies(const QString &folder, const QStringList &tags, double seconds)
{
    QList<std::shared_ptr<QProcess>> procs;
    for (const QString &tag : tags) {
        auto p = std::make_shared<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--save"), folder, tag, QString::number(seconds)});
        procs << p;
    }
    QList<Copy> out;
    for (const auto &p : procs) {
        p->waitForFinished(-1);
        Copy c;
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'));
        const QStringList f = lines.value(0).split(QLatin1Char(' '));
        if (p->exitCode() != 0 || f.value(0) != QLatin1String("saved")) {
            c.failed = -1;
            c.failure = lines.join(QLatin1Char('\n'));
        } else {
            c.saved = f.value(1).toInt();
            c.failed = f.value(3).toInt();
            c.seconds = f.value(4).toDouble();
            c.failure = lines.value(1);
        }
        out << c;
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--save")
        return saver(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                     QByteArray(argv[4]).toDouble());
    const double seconds = argc > 1 ? QByteArray(argv[1]).toDouble() : 5.0;

    QTemporaryDir dir;
    setProgramFolder(dir.path());
    createDatabaseFromSchema(gDbPath);
    bool failed = false;
    const std::unique_ptr<bench::ServerDatabase> server = bench::moveOntoServer(dir.path(), &failed);
    if (failed)
        return 1;
    if (!server) {
        std::printf("on the file %s\n", qPrintable(gDbPath));
    }

    bool good = true;
    int total = 0;
    const auto report = [&](const char *what, const QList<Copy> &copies) {
        double rate = 0;
        for (int i = 0; i < copies.size(); ++i) {
            const Copy &c = copies.at(i);
            if (c.failed != 0) {
                good = false;
                std::printf("%s, copy %d: %d saves failed: %s\n", what, i + 1, c.failed, qPrintable(c.failure));
            }
            total += c.saved;
            const double r = c.seconds > 0 ? c.saved / c.seconds : 0;
            rate += r;
            std::printf("%s, copy %d: %d saves in %.2f s, %.0f a second\n", what, i + 1, c.saved, c.seconds, r);
        }
        std::printf("%s: %.0f saves a second in all\n", what, rate);
    };
    report("one copy alone", runCopies(dir.path(), {QStringLiteral("A")}, seconds));
    report("two copies at once", runCopies(dir.path(), {QStringLiteral("B"), QStringLiteral("C")}, seconds));

    // The saves add up, and each trip has exactly its expense line.
    Connection conn;
    conn.open(gConnStr);
    const int trips = conn.scalar(QStringLiteral("SELECT count(*) FROM tabl")).toInt();
    const int lines = conn.scalar(QStringLiteral("SELECT count(*) FROM Sklad WHERE Name=?"), {kTripExpenseArticle}).toInt();
    const int without = conn.scalar(QStringLiteral("SELECT count(*) FROM tabl t WHERE (SELECT count(*) FROM Sklad s "
                                                   "WHERE s.DocVid=t.kola AND s.Name=?) <> 1"),
                                    {kTripExpenseArticle})
                            .toInt();
    std::printf("trips %d (saves counted %d), expense lines %d, trips without exactly one line %d\n", trips, total,
                lines, without);
    if (trips != total || lines != total || without != 0)
        good = false;
    std::printf(good ? "no failed save, every trip with its expense line\n" : "FAILED\n");
    return good ? 0 : 1;
}
