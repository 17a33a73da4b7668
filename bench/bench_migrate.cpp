// kelm-migrate's move of a large Kelm.mdb onto a server, beside the floor libpq
// itself sets for the same rows: a bare COPY of every row and a bare read of them
// back ordered by ID, with no check and no comparison.
// Run by hand on a throwaway cluster (never an office's server):
//   eval "$(scripts/pg-cluster.sh start)"; export PGHOST PGPORT PGUSER
//   build-rel/bench/bench_migrate [trips]      (100000 when not given)
//   scripts/pg-cluster.sh stop "$PGCLUSTER"
#include "benchsupport.h"
#include "platform/database.h"
#include "platform/dbconfig.h"
#include "platform/pglink.h"
#include "platform/pgmigrate.h"
#include "platform/pgschema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <sqlite3.h>

using namespace kelm;

namespace {

// Trips as bench_trips makes them, and as many warehouse lines.
void fill(const QString &path, int trips)
{
    createDatabaseFromSchema(path);
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // The whole fill is one script that sqlite3_exec runs statement by statement, with BEGIN and
    // COMMIT making both INSERTs a single transaction. arg replaces only the lowest-numbered
    // markers, the two %1, with the trip count; the other percent signs such as i%7 carry higher
    // numbers and stay as SQL. Sklad therefore gets exactly as many lines as tabl has trips. For
    // i=1: km=10+37=47, ton=6, bruto=6*47*0.125=35.25, procent=round(1.0575, 2)=1.06, neto=34.19;
    // plat alternates 1 and 0.
    const QByteArray sql = QStringLiteral(
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i+1<%1), "
        "t(i, km, ton) AS (SELECT i, CASE WHEN i%7=0 THEN 1 ELSE 10+(i*37)%400 END, 5+i%20 FROM n) "
        "INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, neto, plat, "
        "Fakt, NomFakt, Doc, DateMod, TimeMod) "
        "SELECT date('2004-01-01', '+'||(i%1460)||' days'), 'СА'||(1000+i%60)||'ВС', printf('D%02d', i%40), "
        "'Маршрут '||(i%300), 'Клиент '||(i%500), 'Товар '||(i%80), km, ton, 0.125, round(ton*km*0.125, 2), "
        "round(round(ton*km*0.125, 2)*0.03, 2), round(ton*km*0.125, 2)-round(round(ton*km*0.125, 2)*0.03, 2), "
        "i%2, 0, '0000000000', 0, date('2004-01-01', '+'||(i%1460)||' days'), '12:00:00' FROM t;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i+1<%1) "
        "INSERT INTO Sklad (Data, DocVid, DocNom, Name, Kol, Edin, Suma, VidKol, Lipsa, Ostat) "
        "SELECT date('2004-01-01', '+'||(i%1460)||' days'), 'СА'||(1000+i%60)||'ВС', '0000000000', "
        "'Дизел', 100, 1.37, 137, 'R', 0, 0 FROM n;"
        "COMMIT;")
                               .arg(trips)
                               .toUtf8();
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Connection settings for the throwaway cluster, taken from the same variables main checks first.
// The name picks the database: "postgres" for the admin link that creates and drops databases,
// otherwise one of the bench databases.
DbConfig onServer(const QString &name)
{
    DbConfig c;
    c.backend = DbBackend::PostgreSQL;
    c.host = qEnvironmentVariable("PGHOST");
    c.port = qEnvironmentVariableIntValue("PGPORT");
    c.user = qEnvironmentVariable("PGUSER");
    c.sslMode = QStringLiteral("disable");
    c.name = name;
    return c;
}

// The floor: every row of the file's two large tables copied by a bare COPY
// (values as SQLite's text of them) and read back ordered by ID.
double rawCopyAndRead(const QString &path, PgLink &pg)
{
    // The timer starts before the file is opened, so opening, creating the server tables, copying
    // and reading back all count toward the floor.
    QElapsedTimer t;
    t.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Everything runs in one transaction that ends in ROLLBACK, so the tables and rows made here
    // vanish and the raw database is left empty for its DROP.
    pg.exec(QStringLiteral("BEGIN"));
    for (const QString &s : serverTableStatements(shippedSchema()))
        pg.exec(s);
    // Only the two tables fill writes; the others are created by the statements above but stay
    // empty.
    for (const char *table : {"tabl", "Sklad"}) {
        const SchemaTable *st = shippedSchema().table(QString::fromLatin1(table));
        QStringList cols;
        for (const SchemaColumn &c : st->columns)
            cols << pgQuoted(c.name);
        // The COPY column list follows the schema's column order, while each row is written in the
        // order SELECT * returns the file's columns; both come from shippedSchema, so the two
        // orders are taken to agree.
        pg.copyIn(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(pgQuoted(st->name), cols.join(QLatin1Char(','))));
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(st->name).toUtf8().constData(), -1,
                           &q, nullptr);
        QByteArray buf;
        int n = 0;
        // Rows go out in COPY's text format: a tab between fields, a newline after each row, \N
        // for NULL, and every other value as SQLite's text of it.
        while (sqlite3_step(q) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(q); ++i) {
                if (i)
                    buf += '\t';
                if (sqlite3_column_type(q, i) == SQLITE_NULL)
                    buf += "\\N";
                else
                    buf += reinterpret_cast<const char *>(sqlite3_column_text(q, i));
            }
            buf += '\n';
            // Sent in blocks of 2000 rows so the buffer stays small; at 100000 rows that is 50
            // sends, and the send after the loop carries the remainder, empty when the count
            // divides evenly.
            if (++n % 2000 == 0) {
                pg.copyData(buf);
                buf.clear();
            }
        }
        sqlite3_finalize(q);
        pg.copyData(buf);
        pg.copyEnd();
        // The read back runs after copyEnd, in ID order with the same columns; its rows are
        // fetched only to be timed.
        pg.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"ID\"").arg(cols.join(QLatin1Char(',')), pgQuoted(st->name)));
    }
    pg.exec(QStringLiteral("ROLLBACK"));
    sqlite3_close(db);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int trips = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    // Exit code 2 tells a missing cluster apart from a refused migration, which exits with 1.
    if (qEnvironmentVariable("PGHOST").isEmpty() || qEnvironmentVariableIntValue("PGPORT") == 0) {
        std::fprintf(stderr, "start a throwaway cluster first: eval \"$(scripts/pg-cluster.sh start)\"; "
                             "export PGHOST PGPORT PGUSER\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kelm.mdb"));
    fill(path, trips);

    PgLink admin(onServer(QStringLiteral("postgres")), "bench");
    // The process id in the name keeps two runs on one cluster from meeting in the same database.
    const QString name = QStringLiteral("kelm_bench_%1").arg(QCoreApplication::applicationPid());
    admin.exec(QStringLiteral("CREATE DATABASE %1").arg(name));

    QElapsedTimer t;
    QList<QPair<QString, double>> phases;
    t.start();
    // Lines that do not start with a space open a new phase, labelled by their first 24 characters
    // and stamped with the time since the migration started; indented lines add nothing.
    const auto progress = [&](const QString &line) {
        if (!line.startsWith(QLatin1Char(' ')))
            phases.append({line.left(24), t.nsecsElapsed() / 1e6});
    };
    const MigrationResult r = migrateToServer(path, onServer(name), {}, progress);
    const double total = t.nsecsElapsed() / 1e6;
    if (!r.done) {
        std::fprintf(stderr, "%s\n", r.refusal.toLocal8Bit().constData());
        return 1;
    }
    const QString rawName = name + QStringLiteral("_raw");
    admin.exec(QStringLiteral("CREATE DATABASE %1").arg(rawName));
    double raw;
    {
        PgLink rawLink(onServer(rawName), "bench");
        raw = rawCopyAndRead(path, rawLink);
    }
    admin.exec(QStringLiteral("DROP DATABASE %1").arg(name));
    admin.exec(QStringLiteral("DROP DATABASE %1").arg(rawName));

    std::printf("kelm-migrate of %d trips and %d warehouse lines (%lld rows): %.0f ms, libpq alone %.0f ms (%.2fx)\n",
                trips, trips, static_cast<long long>(r.rows), total, raw, raw > 0 ? total / raw : 0.0);
    for (int i = 0; i < phases.size(); ++i) {
        // Each phase lasts until the next one began, the last until the total. With phases stamped
        // 0 and 1200 ms and a total of 5000 ms, they print 1200 and 3800 ms.
        const double end = i + 1 < phases.size() ? phases[i + 1].second : total;
        std::printf("  %-26s %7.0f ms\n", phases[i].first.toLocal8Bit().constData(), end - phases[i].second);
    }
    // VmHWM is the peak of the whole process, so it covers the fill, the migration and the raw run
    // together.
    std::printf("peak memory: %ld kB\n", bench::statusKb("VmHWM:"));
    return 0;
}
