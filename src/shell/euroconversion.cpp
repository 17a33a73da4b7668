/*
 * Converts the stored leva amounts of Kelm.mdb into euro in one write transaction, and runs the
 * menu command around that conversion. convertToEuro opens a connection and checks the stored
 * currency. It then opens a second connection for the archive, begins the transaction, checks
 * again and writes the leva copy through the second connection. After that it runs the per-table
 * converters, marks KelmCfg last and commits. Each converter reads every row of its table into
 * parameter rows and writes them back with one executeRows call. mnuSpEuro checks the user's
 * rights, the currency, the user's answer and the open screens before it converts, and reloads the
 * company data afterwards.
 */
#include "shell/euroconversion.h"

#include "common/currency.h"
#include "common/euro.h"
#include "common/globals.h"
#include "dialogs/diainf.h"
#include "dialogs/dialog.h"
#include "dialogs/mousepointer.h"
#include "platform/bulkrows.h"
#include "platform/database.h"
#include "platform/numbers.h"
#include "shell/archive.h"
#include "shell/companydata.h"
#include "trips/tripineuro.h"
#include "warehouse/stockineuro.h"

#include <QFile>
#include <QFileInfo>

namespace kelm {

namespace {

// A value kept as it is when empty, else converted.
QVariant converted(const RawRow &r, int col, double (*rule)(double))
{
    // A NULL column is handed back as NULL without going through the rule, so an empty band or
    // price stays empty after the update.
    return r.isNull(col) ? QVariant() : QVariant(rule(r.number(col)));
}

// Columns 0 to 5 are the six band tariffs, converted per unit. Column 6 is the ID, appended after
// them so that each parameter row fills the six SET placeholders and then WHERE ID=?.
void convertTariffs(Connection &conn)
{
    QVector<QVector<QVariant>> rows;
    // The whole table is read first and written afterwards, so no UPDATE runs while rows are still
    // being read.
    forEachRawRow(conn,
                  QStringLiteral("SELECT Trf_20, \"Trf_20-30\", \"Trf_30-50\", \"Trf_50-100\", \"Trf_100-200\", "
                                 "Trf_200, ID FROM Tarifi"),
                  {}, [&](const RawRow &r) {
                      QVector<QVariant> row;
                      for (int c = 0; c < 6; ++c)
                          row << converted(r, c, euroPerUnit);
                      rows << (row << r.value(6));
                  });
    executeRows(conn,
                QStringLiteral("UPDATE Tarifi SET Trf_20=?, \"Trf_20-30\"=?, \"Trf_30-50\"=?, \"Trf_50-100\"=?, "
                               "\"Trf_100-200\"=?, Trf_200=? WHERE ID=?"),
                rows);
}

// Answers the largest difference of a trip's gross from the legal conversion, in cents.
qint64 convertTrips(Connection &conn, int *count)
{
    // Starts at 0, so the answer is never below 0: with differences of 2, 5 and 3 cents it is 5.
    qint64 largest = 0;
    QVector<QVector<QVariant>> rows;
    forEachRawRow(conn, QStringLiteral("SELECT ID, ton, km, Tarifa, bruto FROM tabl"), {}, [&](const RawRow &r) {
        // The tariff, gross, percentage and net amount are all worked out again from the tons,
        // kilometres, tariff and old gross. A NULL tariff is written back as NULL, but the three
        // amounts are always written.
        const TripInEuro t = tripInEuro(r.number(1), r.number(2), r.number(3), r.number(4));
        largest = std::max(largest, t.grossDifferenceCents);
        rows.append({r.isNull(3) ? QVariant() : QVariant(t.tariff), t.amounts.bruto, t.amounts.procent,
                     t.amounts.neto, r.value(0)});
    });
    *count = int(rows.size());
    executeRows(conn, QStringLiteral("UPDATE tabl SET Tarifa=?, bruto=?, procent=?, neto=? WHERE ID=?"), rows);
    return largest;
}

void convertInternationalTrips(Connection &conn)
{
    QVector<QVector<QVariant>> rows;
    forEachRawRow(conn, QStringLiteral("SELECT TotalP, TotalR, ID FROM ExternalKurs"), {}, [&](const RawRow &r) {
        // Trip totals are amounts, so euroAmount rounds them to the cent instead of keeping six
        // decimals as the per-unit prices do.
        rows.append({converted(r, 0, euroAmount), converted(r, 1, euroAmount), r.value(2)});
    });
    executeRows(conn, QStringLiteral("UPDATE ExternalKurs SET TotalP=?, TotalR=? WHERE ID=?"), rows);
}

void convertWaybills(Connection &conn)
{
    QVector<QVector<QVariant>> rows;
    forEachRawRow(conn, QStringLiteral("SELECT CenaN, CenaM, ID FROM RowdList"), {}, [&](const RawRow &r) {
        // Fuel and oil prices are per unit and keep six decimals.
        rows.append({converted(r, 0, euroPerUnit), converted(r, 1, euroPerUnit), r.value(2)});
    });
    executeRows(conn, QStringLiteral("UPDATE RowdList SET CenaN=?, CenaM=? WHERE ID=?"), rows);
}

} // namespace

QString alreadyInEuroText()
{
    return QStringLiteral("Данните вече са в евро.\rПреминаването към евро се прави само веднъж.");
}

QString euroConversionQuestion()
{
    // %1 is the rate, %2 the archive's file name without its folder, and %3 the leva unit word.
    // The question itself follows after a blank line.
    return QStringLiteral("Всички суми в данните ще бъдат превърнати от лева в евро по курс %1 %3 за 1 евро:\r"
                          "тарифите и единичните цени до 6 знака след десетичната запетая, сумите на курсовете "
                          "ще бъдат изчислени отново по новите тарифи, а останалите суми ще бъдат закръглени "
                          "до цент.\r"
                          "Преди това данните в лева ще бъдат записани в архив „%2“ в папката на програмата, "
                          "който може да бъде зареден със Зареждане.\r"
                          "След това програмата ще работи в евро.")
               .arg(levaPerEuroText(), QFileInfo(levaCopyPath()).fileName(), currencyUnit(Currency::Leva))
        + QStringLiteral("\r\r") + QStringLiteral("Да продължа ли?");
}

QString euroConversionDoneText(const EuroConversionResult &r)
{
    // The difference is kept in whole cents and shown in euro with two decimals: 7 cents is shown
    // as 0.07 followed by the euro unit word.
    return QStringLiteral("Данните са превърнати в евро.\r"
                          "Данните в лева са запазени в архива „%1“.\r"
                          "Най-голямата разлика между новата бруто сума на курс и превърнатата по закона бруто "
                          "сума в лева е %2 %3.")
        .arg(r.archive, formatNumber(double(r.largestDifferenceCents) / 100.0, 2), currencyUnit(Currency::Euro));
}

EuroConversionResult convertToEuro(const std::function<void(EuroStep)> &observe)
{
    EuroConversionResult r;
    // The observer is optional. Each call comes after its step is done and before the next step
    // begins.
    auto reached = [&observe](EuroStep s) {
        if (observe)
            observe(s);
    };
    removeLeftScratchFiles();
    QString copy; // the leva copy, once written and until the conversion is committed
    try {
        // This connection carries the write transaction. The check just below runs before any lock
        // is taken, so that data already in euro is refused without opening the reader.
        Connection conn;
        conn.open(gConnStr);
        if (storedCurrency(conn) == Currency::Euro) {
            r.alreadyEuro = true;
            r.message = alreadyInEuroText();
            return r;
        }
        // The copying connection is opened before the lock: opening looks at the
        // file itself, and a file closed by this process would let go of the lock.
        Connection reader;
        reader.open(gConnStr);
        // Every table is converted inside this one transaction, and nothing below becomes visible
        // to other copies before the commit.
        conn.beginTrans();
        // Another copy may have converted it meanwhile.
        if (storedCurrency(conn) == Currency::Euro) {
            conn.rollbackTrans();
            r.alreadyEuro = true;
            r.message = alreadyInEuroText();
            return r;
        }
        reached(EuroStep::Locked);
        r.archive = levaCopyPath();
        try {
            // The reader sees the committed leva data, which nobody can change
            // until this transaction ends.
            writeNewCopy(reader, r.archive);
            reader.close();
        } catch (const DbError &e) {
            r.message = QStringLiteral("Архивът с данните в лева „%1“ не е записан; данните не са променени.\r%2")
                            .arg(r.archive, e.text());
            // Returning here leaves conn to close with its transaction open, and closing rolls it
            // back. copy is still empty, so the message names the archive rather than saying the
            // conversion failed.
            return r;
        }
        // copy is set only once the archive exists, so the failure handler removes only a file
        // this call has written.
        copy = r.archive;
        reached(EuroStep::Archived);
        convertTariffs(conn);
        reached(EuroStep::Tariffs);
        // The trip count and the largest difference come back in the result for
        // euroConversionDoneText.
        r.largestDifferenceCents = convertTrips(conn, &r.trips);
        reached(EuroStep::Trips);
        convertInternationalTrips(conn);
        reached(EuroStep::InternationalTrips);
        convertWaybills(conn);
        reached(EuroStep::Waybills);
        convertWarehouseToEuro(conn);
        reached(EuroStep::Warehouse);
        // Last: until this is committed the data is leva as a whole.
        conn.execute(QStringLiteral("UPDATE KelmCfg SET Valuta=?"), {currencyCode(Currency::Euro)});
        reached(EuroStep::Marked);
        conn.commitTrans();
    } catch (const DbError &e) {
        // Rolled back as its connection closed: the data is in leva, and the copy
        // of it holds nothing Kelm.mdb lacks.
        r.message = QStringLiteral("Данните не са превърнати в евро.\r%1").arg(e.text());
        if (!copy.isEmpty())
            QFile::remove(copy);
        return r;
    }
    // This copy's currency changes only after the commit has succeeded. On any failure above it
    // stays leva, which matches the leva data left in place. From now on this copy's writes are
    // compared with the EUR that the data holds.
    setDataCurrency(Currency::Euro);
    reached(EuroStep::Committed);
    r.ok = true;
    return r;
}

void mnuSpEuro(QWidget *parent)
{
    Q_UNUSED(parent);
    // Refused before anything is read or asked.
    if (!mayReplaceData()) {
        DiaInf::show(QStringLiteral("ВНИМАНИЕ!"),
                     QStringLiteral("Преминаването към евро е разрешено само на администратора и на "
                                    "потребителите с пълен достъп.\rДанните не са променени."));
        return;
    }
    {
        // A short-lived connection in its own scope, closed before the question is shown.
        // convertToEuro checks the currency again under its lock.
        Connection conn;
        conn.open(gConnStr);
        if (storedCurrency(conn) == Currency::Euro) {
            DiaInf::show(QStringLiteral("ВНИМАНИЕ!"), alreadyInEuroText());
            return;
        }
    }
    // Every amount of the company changes: one Enter must not do it.
    if (!Dialog::ask(QString(), euroConversionQuestion(), Dialog::Default::Cancel))
        return;
    // An open screen holds leva figures that its next save would write.
    if (!closeScreensBeforeReplace()) {
        DiaInf::show(QStringLiteral("ВНИМАНИЕ!"),
                     QStringLiteral("Данните не са превърнати: един от отворените прозорци е по средата на запис.\r"
                                    "Запишете записа или се откажете от него и опитайте отново."));
        return;
    }
    EuroConversionResult r;
    {
        // The wait cursor lasts only as long as the conversion, so the messages below show with
        // the normal cursor.
        WaitCursor wait;
        r = convertToEuro();
    }
    if (!r.ok) {
        // A second conversion is shown as a warning, and any other failure as an error.
        DiaInf::show(r.alreadyEuro ? QStringLiteral("ВНИМАНИЕ!") : QStringLiteral("ГРЕШКА!"), r.message);
        return;
    }
    // The company row is read again, so that dataCurrency and the company globals follow the
    // committed data. On false the message has already been shown, and the title is not updated.
    if (LoadCompanyData())
        notifyCompanyChanged();
    DiaInf::show(QStringLiteral("Преминаване към евро"), euroConversionDoneText(r));
}

} // namespace kelm
