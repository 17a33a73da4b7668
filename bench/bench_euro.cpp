// Timings of the conversion of a company's data from leva into euro on a large
// database, beside the time SQLite itself takes for the same copy and the same
// UPDATEs on the same file.
// Run by hand: build-rel/bench/bench_euro [trips]   (100000 trips when not given)
#include "benchsupport.h"
#include "common/currency.h"
#include "common/globals.h"
#include "dialogs/messages.h"
#include "platform/database.h"
#include "shell/euroconversion.h"
#include "trips/tripineuro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace kelm;
using bench::statusKb;

// A company's years in leva: the trips of bench_trips (60 cars over four years,
// every seventh trip at 1 km) at an agreed tariff, a band's tariff or one of four
// decimals, each with its expense line; an international trip for every hundred
// trips; a waybill with fuel and oil prices for every twenty; 50 articles, each
// with 20 receipts and 20 issues.
static void fill(Connection &conn, int trips)
{
    conn.beginTrans();
    conn.execute("UPDATE KelmCfg SET Valuta='BGN'");
    conn.execute("UPDATE Tarifi SET Trf_20=0.3, \"Trf_20-30\"=0.25, \"Trf_30-50\"=0.125, \"Trf_50-100\"=0.1, "
                 "\"Trf_100-200\"=0.09, Trf_200=0.08");
    conn.execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i+1<?), "
        "t(i, km, ton, tariff) AS (SELECT i, CASE WHEN i%7=0 THEN 1 ELSE 10+(i*37)%400 END, 5+i%20, "
        "CASE i%3 WHEN 0 THEN 0.125 WHEN 1 THEN 0.09 ELSE 0.0875+(i%50)/10000.0 END FROM n) "
        "INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, neto, plat, "
        "Fakt, NomFakt, Doc) "
        "SELECT date('2022-01-01', '+'||(i%1460)||' days'), 'СА'||(1000+i%60)||'ВС', printf('D%02d', i%40), "
        "'Маршрут '||(i%300), 'Клиент '||(i%500), 'Товар '||(i%80), km, ton, tariff, round(ton*km*tariff, 2), "
        "round(round(ton*km*tariff, 2)*0.03, 2), round(ton*km*tariff, 2)-round(round(ton*km*tariff, 2)*0.03, 2), "
        "0, 0, '0000000000', 0 FROM t",
        {trips});
    conn.execute("INSERT INTO Sklad (Data, DocVid, DocNom, Name, Kol, Edin, Suma, VidKol, Lipsa, Ostat) "
                 "SELECT Data, kola, '0000000000', 'Разходи за курс', 1, (ID%90)+0.5, (ID%90)+0.5, 'R', 1, 0 "
                 "FROM tabl");
    conn.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i+1<?) "
                 "INSERT INTO ExternalKurs (KursID, Data, TotalP, TotalR) "
                 "SELECT printf('%010d', i+1), date('2022-01-01', '+'||(i%1460)||' days'), 1000+i*7.31, 200+i*1.17 "
                 "FROM n",
                 {std::max(1, trips / 100)});
    conn.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i+1<?) "
                 "INSERT INTO RowdList (ListID, Data, Kola, ZarN, ZarM, CenaN, CenaM) "
                 "SELECT printf('%010d', i+1), date('2022-01-01', '+'||(i%1460)||' days'), 'СА'||(1000+i%60)||'ВС', "
                 "250, 4, 2.3+(i%40)/100.0, 11.5+(i%9)/10.0 FROM n",
                 {std::max(1, trips / 20)});
    // Per article: receipts of 10 at rising prices, each followed by an issue of 7.
    conn.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i+1<2000) "
                 "INSERT INTO Sklad (Data, DocVid, DocNom, Name, Kol, Edin, Suma, VidKol, Lipsa, Ostat, DateMod) "
                 "SELECT date('2022-01-01', '+'||(i/50)||' days'), CASE WHEN i%2=0 THEN 'Фактура' ELSE 'СА1000ВС' END, "
                 "i, 'Артикул '||(i%50), CASE WHEN i%2=0 THEN 10 ELSE 7 END, 3.15+(i/100)/10.0, 0, "
                 "CASE WHEN i%2=0 THEN 'P' ELSE 'R' END, 0, CASE WHEN i%2=0 THEN 10 ELSE 0 END, '2022-01-01' FROM n");
    conn.execute("UPDATE Sklad SET Suma=Kol*Edin WHERE DateMod IS NOT NULL");
    conn.execute("INSERT INTO Nalich (Name, Edin, Broi) SELECT Name, max(Edin), sum(CASE VidKol WHEN 'P' THEN Kol "
                 "ELSE -Kol END) FROM Sklad WHERE DateMod IS NOT NULL GROUP BY Name");
    conn.commitTrans();
}

// The same copy and UPDATEs through SQLite's C interface: VACUUM INTO, then in one
// transaction every trip, international trip, waybill and warehouse line written
// with its new values (the values themselves worked out beforehand, untimed).
static void rawSqlite(const QString &db, const QString &copy, double *copyMs, double *updateMs)
{
    sqlite3 *h = nullptr;
    sqlite3_open_v2(QFile::encodeName(db).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(h, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    struct Trip {
        sqlite3_int64 id;
        TripInEuro t;
    };
    QVector<Trip> trips;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, "SELECT ID, ton, km, Tarifa, bruto FROM tabl", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        trips.append({sqlite3_column_int64(st, 0),
                      tripInEuro(sqlite3_column_double(st, 1), sqlite3_column_double(st, 2),
                                 sqlite3_column_double(st, 3), sqlite3_column_double(st, 4))});
    sqlite3_finalize(st);
    QElapsedTimer t;
    t.start();
    const QByteArray vacuum = "VACUUM INTO '" + QFile::encodeName(copy) + "'";
    sqlite3_exec(h, vacuum.constData(), nullptr, nullptr, nullptr);
    *copyMs = t.nsecsElapsed() / 1e6;
    t.restart();
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(h, "UPDATE tabl SET Tarifa=?, bruto=?, procent=?, neto=? WHERE ID=?", -1, &st, nullptr);
    for (const Trip &x : trips) {
        sqlite3_bind_double(st, 1, x.t.tariff);
        sqlite3_bind_double(st, 2, x.t.amounts.bruto);
        sqlite3_bind_double(st, 3, x.t.amounts.procent);
        sqlite3_bind_double(st, 4, x.t.amounts.neto);
        sqlite3_bind_int64(st, 5, x.id);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // The other tables in one statement each: what their rows cost SQLite.
    sqlite3_exec(h, "UPDATE ExternalKurs SET TotalP=round(TotalP/1.95583, 2), TotalR=round(TotalR/1.95583, 2)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(h, "UPDATE RowdList SET CenaN=round(CenaN/1.95583, 6), CenaM=round(CenaM/1.95583, 6)", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(h, "UPDATE Sklad SET Edin=round(Edin/1.95583, 6), Suma=Kol*round(Edin/1.95583, 6)", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(h, "UPDATE Nalich SET Edin=round(Edin/1.95583, 6)", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "UPDATE KelmCfg SET Valuta='EUR'", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    *updateMs = t.nsecsElapsed() / 1e6;
    sqlite3_close(h);
}

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--fill") == 0) {
        QCoreApplication app(argc, argv);
        setProgramFolder(QString::fromLocal8Bit(argv[2]));
        createDatabaseFromSchema(gDbPath);
        Connection conn;
        conn.open(gConnStr);
        fill(conn, QString::fromLocal8Bit(argv[3]).toInt());
        return 0;
    }
    QTemporaryDir dir;
    // The program's settings of this run stay in its own folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    QCoreApplication app(argc, argv);
    const int trips = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QString folder = dir.path() + QStringLiteral("/program");
    const QString rawFolder = dir.path() + QStringLiteral("/raw");
    QDir().mkpath(folder);
    QDir().mkpath(rawFolder);
    if (!bench::fillInChild(folder, {QString::number(trips)}))
        return 1;
    QFile::copy(folder + QStringLiteral("/Kelm.mdb"), rawFolder + QStringLiteral("/Kelm.mdb"));
    setProgramFolder(folder);
    MessageCapture quiet;
    const double fileMb = QFileInfo(gDbPath).size() / 1048576.0;

    const long rssBefore = statusKb("VmRSS:");
    QElapsedTimer total, step;
    QVector<QPair<EuroStep, double>> steps;
    total.start();
    step.start();
    const EuroConversionResult r = convertToEuro([&](EuroStep s) {
        steps.append({s, step.nsecsElapsed() / 1e6});
        step.restart();
    });
    const double ms = total.nsecsElapsed() / 1e6;
    const long peak = statusKb("VmHWM:");
    if (!r.ok) {
        std::printf("conversion failed: %s\n", qPrintable(r.message));
        return 1;
    }
    double rawCopy = 0, rawUpdate = 0;
    rawSqlite(rawFolder + QStringLiteral("/Kelm.mdb"), rawFolder + QStringLiteral("/copy.arh"), &rawCopy, &rawUpdate);

    static const char *const names[] = {"lock taken",     "leva copy written", "tariffs",     "trips",
                                        "international",  "waybills",          "warehouse",   "marked EUR",
                                        "committed"};
    std::printf("Conversion of %d trips (file %.1f MB): %.0f ms (limit 5000 ms)\n", r.trips, fileMb, ms);
    for (const auto &[s, t] : steps)
        std::printf("  %-18s %8.1f ms\n", names[int(s)], t);
    std::printf("Raw SQLite on the same file: VACUUM INTO %.0f ms, the UPDATEs in one transaction %.0f ms\n", rawCopy,
                rawUpdate);
    std::printf("Memory: VmRSS %.1f MB before, VmHWM %.1f MB peak of the process (limit 100 MB)\n", rssBefore / 1024.0,
                peak / 1024.0);
    std::printf("Largest move of a trip's gross from the legal conversion: %lld cents\n",
                (long long)r.largestDifferenceCents);
    return 0;
}
