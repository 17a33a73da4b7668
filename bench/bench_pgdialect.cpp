// The cost of putting one of the program's statements as the server takes it
// (toServerSql), the first time a statement text is met: the server engine
// keeps the result per text, so this is paid once per text and connection.
//   build/bench/bench_pgdialect [rounds]      (20000 when not given)
#include "platform/pgdialect.h"
#include "platform/sqldialect.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

using namespace kelm;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi reads the first argument as the round count.
    const int rounds = argc > 1 ? atoi(argv[1]) : 20000;
    // The statements span the shapes the program sends: BETWEEN filters, LIKE with ESCAPE and
    // COALESCE, correlated subqueries with TOTAL and COLLATE BG, DISTINCT with collation, the
    // index walk from distinctValuesByIndexSql, and a guarded UPDATE.
    const QStringList statements{
        QStringLiteral("SELECT * FROM tabl WHERE kola=? AND Data BETWEEN ? AND ? ORDER BY Data"),
        QStringLiteral("SELECT ID,Data,Marsh,Tovar,kola,KM,Ton,Tarifa,bruto,Fakt,NomFakt FROM tabl WHERE "
                       "(COALESCE(Fakt,0)=0 OR NomFakt=?) AND Klient=? AND Tovar LIKE ? ESCAPE '\\' AND "
                       "Marsh LIKE ? ESCAPE '\\' AND kola LIKE ? ESCAPE '\\' AND Data BETWEEN ? AND ? ORDER BY Data, ID"),
        QStringLiteral("SELECT n.Name, m.qp, m.vp, m.qr, m.vr, "
                       " (SELECT p.Edin FROM Sklad p WHERE p.Name=n.Name AND p.VidKol='P' AND p.Data BETWEEN ? AND ? "
                       "  ORDER BY p.Data, p.ID LIMIT 1) AS Cena, "
                       " (SELECT COUNT(*) FROM Sklad p WHERE p.Name=n.Name AND p.VidKol='P' AND p.Data BETWEEN ? AND ?) AS np "
                       "FROM (SELECT DISTINCT Name FROM Sklad WHERE Name IS NOT NULL) n "
                       "LEFT JOIN (SELECT Name, "
                       "  TOTAL(CASE WHEN VidKol='P' THEN Kol END) AS qp, TOTAL(CASE WHEN VidKol='P' THEN Suma END) AS vp, "
                       "  TOTAL(CASE WHEN VidKol='R' THEN Kol END) AS qr, TOTAL(CASE WHEN VidKol='R' THEN Suma END) AS vr "
                       "  FROM Sklad WHERE Data BETWEEN ? AND ? GROUP BY Name) m ON m.Name=n.Name "
                       "ORDER BY n.Name COLLATE BG, n.Name"),
        QStringLiteral("SELECT DISTINCT kod,ime FROM shof ORDER BY kod COLLATE BG, ime COLLATE BG"),
        distinctValuesByIndexSql(QStringLiteral("tabl"), QStringLiteral("Marsh")),
        QStringLiteral("UPDATE tabl SET Fakt=1, NomFakt=?, DateMod=?, TimeMod=? WHERE ID=? AND "
                       "(COALESCE(Fakt,0)=0 OR NomFakt=?)"),
    };
    std::printf("%-60s %12s\n", "statement", "µs each");
    for (const QString &sql : statements) {
        // Called once before the timer starts, so the timed rounds measure only the conversion
        // itself.
        toServerSql(sql); // the schema's names read once
        QElapsedTimer t;
        t.start();
        // sink sums the lengths of the results so every one is used; lengths are never negative,
        // so the printed figure is exactly us.
        int sink = 0;
        for (int i = 0; i < rounds; ++i)
            sink += int(toServerSql(sql).size());
        // Microseconds per call: nanoseconds over 1000 over rounds. 20000 rounds taking 400 ms
        // give 4e8/1000/20000 = 20 µs.
        const double us = double(t.nsecsElapsed()) / 1000.0 / rounds;
        // Each statement is labelled by its first 60 characters to keep the columns aligned.
        std::printf("%-60s %12.1f\n", qPrintable(sql.left(60)), us + (sink < 0 ? 1 : 0));
    }
    return 0;
}
