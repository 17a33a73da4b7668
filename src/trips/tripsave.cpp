/*
 * Turns the text of a trip form into a checked trip row and writes it to the database. checkTrip
 * runs its checks in a fixed order and returns only the first failure, as a caption, a two-line
 * message and the box to focus; on success it returns a TripRow whose amounts come from
 * tripAmounts of the parsed ton, km and tariff. saveTrip calls checkTrip, then inserts or updates
 * the trip and writes its expense line inside one transaction, so both are stored or neither is. A
 * DbError becomes a failed result instead of leaving saveTrip. The smaller helpers parse or refuse
 * a single field for callers that check one box on its own.
 */
#include "trips/tripsave.h"

#include "common/textchecks.h"
#include "dialogs/messages.h"
#include "platform/database.h"
#include "platform/numbers.h"
#include "warehouse/stock.h"

#include <cmath>
#include <limits>

namespace kelm {

namespace {

// Caption used by most refusals and by database errors; the date check passes an empty caption
// instead.
const QString kSaveCaption = QStringLiteral("ГРЕШКА при запис!");

// Builds the result of one failed check, joining the two message parts into one text; focus
// defaults to no box and the caption to the save caption.
TripSaveResult fail(TripCheck check, const QString &first, const QString &second,
                    TripBox focus = TripBox::None, const QString &caption = kSaveCaption)
{
    TripSaveResult r;
    r.check = check;
    r.caption = caption;
    r.text = joinLines({first, second});
    r.focus = focus;
    return r;
}

const QString kTonFirst = QStringLiteral("Грешен тонаж!");
const QString kTonSecond = QStringLiteral("Моля, въведете тонажа на курса с число, не по-малко от 0!");
const QString kKmFirst = QStringLiteral("Грешни километри!");
const QString kKmSecond =
    QStringLiteral("Моля, въведете километрите на курса с цяло число, не по-малко от 0!");
const QString kTariffFirst = QStringLiteral("Грешна тарифа!");
const QString kTariffSecond = QStringLiteral("Моля, въведете тарифата на курса с число, не по-малко от 0!");

// The columns a save writes, in the order of its values.
const QStringList kTripColumns{QStringLiteral("Data"),    QStringLiteral("kola"),    QStringLiteral("kod"),
                               QStringLiteral("Marsh"),   QStringLiteral("Klient"),  QStringLiteral("Tovar"),
                               QStringLiteral("km"),      QStringLiteral("ton"),     QStringLiteral("Tarifa"),
                               QStringLiteral("bruto"),   QStringLiteral("procent"), QStringLiteral("neto"),
                               QStringLiteral("plat"),    QStringLiteral("Fakt"),    QStringLiteral("NomFakt"),
                               QStringLiteral("Doc")};

} // namespace

// Spaces are trimmed before parsing, so padded input is read the same as bare input; an empty
// optional means parseAmount refused the text under the given bound.
std::optional<double> amountOf(const QString &text, double bound)
{
    return parseAmount(trimSpaces(text), bound);
}

std::optional<int> kmOf(const QString &text)
{
    // A whole number is required on top of the bound: "120" yields 120, while "120.5" parses but
    // fails the floor test and yields nothing.
    const auto x = amountOf(text, limits::kKm);
    // km is a whole number in the table: a fraction would be cut off there while
    // the amounts were computed from it.
    if (!x || *x != std::floor(*x))
        return std::nullopt;
    // The value is already whole here, so the conversion drops no fraction.
    return int(*x);
}

QString kmRefusal(const QString &text)
{
    // An empty string means the km text is accepted; otherwise it is the same message checkTrip
    // shows, plus a bound line built from the trimmed text and kKm.
    return kmOf(text) ? QString() : withBoundLine(joinLines({kKmFirst, kKmSecond}), trimSpaces(text), limits::kKm);
}

QString tariffRefusal(const QString &text)
{
    // Same shape as kmRefusal, but fractions pass: any text accepted under the price bound is
    // fine.
    return amountOf(text, limits::kPrice)
        ? QString()
        : withBoundLine(joinLines({kTariffFirst, kTariffSecond}), trimSpaces(text), limits::kPrice);
}

QString tripAmountRefusal(double ton, double km, double tariff)
{
    // Checks the gross the save would store, so this refusal agrees with the one checkTrip
    // applies.
    return tripAmountRefusal(tripAmounts(ton, km, tariff).bruto);
}

QString tripAmountRefusal(double bruto)
{
    // A gross equal to the bound still passes; only a larger one is refused.
    if (bruto <= limits::kMoney)
        return QString();
    return joinLines({QStringLiteral("Прекалено голяма сума на курса!"),
                      QStringLiteral("Сумата на курса (тонаж x км x тарифа) не може да бъде по-голяма от %1 лв.")
                          .arg(boundText(limits::kMoney))});
}

void writeExpenseLine(Connection &conn, const TripRow &row)
{
    // Called on every save, so each trip gets an expense line with quantity 1.0 and the row's
    // expense, even when that expense is 0.
    insertLine(conn, noStockIssue(row.data, row.kola, QStringLiteral("0000000000"), kTripExpenseArticle, 1.0,
                                  row.expense));
}

QString driverCodeOf(const QString &entry)
{
    // The code is the trimmed text before the first comma: "12, Name" gives "12", and an entry
    // with no comma gives an empty code, which checkTrip refuses as a wrong driver name.
    const QString t = trimSpaces(entry);
    const int comma = t.indexOf(QLatin1Char(','));
    if (comma < 0)
        return QString();
    return trimSpaces(t.left(comma));
}

TripSaveResult checkTrip(const TripEntry &e, const TripSaveContext &ctx)
{
    // The list texts are what the trip takes; the boxes they cover hold them trimmed.
    const QString car = trimSpaces(e.car);
    const QString route = trimSpaces(e.route);
    const QString client = trimSpaces(e.client);
    const QString goods = trimSpaces(e.goods);

    // Blank checks come first and in form order, so a form with several gaps reports only the
    // earliest one.
    if (IsBlank(e.driver))
        return fail(CheckDriverBlank, QStringLiteral("Няма име на шофьора!"),
                    QStringLiteral("Моля, изберете името на шофьора!"));
    if (IsBlank(car))
        return fail(CheckCarBlank, QStringLiteral("Няма номер на кола!"),
                    QStringLiteral("Моля, въведете номера на колата!"));
    if (IsBlank(e.date))
        return fail(CheckDateBlank, QStringLiteral("Няма въведена дата!"),
                    QStringLiteral("Моля, въведете датата на курса!"));
    if (IsBlank(e.ton))
        return fail(CheckTonBlank, QStringLiteral("Няма въведен тонаж!"),
                    QStringLiteral("Моля, въведете тонажа на курса"));
    if (IsBlank(e.km))
        return fail(CheckKmBlank, QStringLiteral("Няма въведени километри!"),
                    QStringLiteral("Моля, въведете километрите на курса"));
    if (IsBlank(e.tariff))
        return fail(CheckTariffBlank, QStringLiteral("Няма въведена тарифа!"),
                    QStringLiteral("Моля, въведете тарифата на курса"));
    if (IsBlank(route))
        return fail(CheckRouteBlank, QStringLiteral("Няма въведен маршрут!"),
                    QStringLiteral("Моля, изберете маршрута на курса"));
    if (IsBlank(client))
        return fail(CheckClientBlank, QStringLiteral("Няма въведен клиент!"),
                    QStringLiteral("Моля, изберете клиента на курса!"));
    if (IsBlank(goods))
        return fail(CheckGoodsBlank, QStringLiteral("Няма въведен товар!"),
                    QStringLiteral("Моля, изберете товара на курса!"));
    if (IsBlank(e.invoice))
        return fail(CheckInvoiceBlank, QStringLiteral("Няма въведена фактура!"),
                    QStringLiteral("Моля, въведете номер на фактурата!"));
    // The invoice must be exactly kInvoiceNumberLength long, whereas the later length checks
    // refuse only longer text (CompareLen returning 1).
    if (CompareLen(e.invoice, kInvoiceNumberLength) != 0)
        return fail(CheckInvoiceLength, QStringLiteral("Грешен номер на фактура!"),
                    QStringLiteral("Моля, въведете 10 цифри за номер на фактурата!"));

    // A new trip takes the driver picked in the list; a correction keeps its own.
    const QString kod = ctx.adding ? driverCodeOf(e.driver) : ctx.tripKod;
    // For a correction this tests the code stored with the trip, so a trip saved with a blank code
    // cannot be corrected.
    if (IsBlank(kod))
        return fail(CheckDriverCode, QStringLiteral("Грешно име на шофьор!"),
                    QStringLiteral("Моля, изберете име от списъка!"));
    if (CompareLen(car, kCarLength) == 1)
        return fail(CheckCarLength, QStringLiteral("Номера на колата е по-дълъг от разрешения!"),
                    QStringLiteral("Моля, въведете до 12 символа за номер на колата!"));
    if (CompareLen(goods, kGoodsLength) == 1)
        return fail(CheckGoodsLength, QStringLiteral("Вида на товара е по-дълъг от разрешения!"),
                    QStringLiteral("Моля, въведете до 25 символа за вида на товара!"));
    if (CompareLen(client, kClientLength) == 1)
        return fail(CheckClientLength, QStringLiteral("Името на клиента е по-дълъго от разрешеното!"),
                    QStringLiteral("Моля, въведете до 25 символа за име на клиента!"));
    if (CompareLen(route, kRouteLength) == 1)
        return fail(CheckRouteLength, QStringLiteral("Маршрута е по-дълъг от разрешения!"),
                    QStringLiteral("Моля, въведете до 25 символа за маршрут!"));
    // A trip of a driver nobody has belongs to no statement or pay list.
    if (ctx.adding && !ctx.drivers.contains(trimSpaces(e.driver)))
        return fail(CheckDriverUnknown, QStringLiteral("Няма такъв шофьор!"),
                    QStringLiteral("Моля, изберете шофьора от списъка „Шофьор“!"), TripBox::Driver);

    // Passes an empty caption, so this is the only refusal without the save caption.
    if (IsBadDate(e.date))
        return fail(CheckDate, QStringLiteral("Неверен формат на датата!"),
                    QStringLiteral("Проверете въведената дата и опитайте отново."), TripBox::Date,
                    QString());

    // The amounts are computed from these, so text that is no number must not
    // reach the table (it would be stored as text, or as a wrong amount).
    const auto ton = amountOf(e.ton, limits::kTons);
    if (!ton)
        return fail(CheckTonNumber, kTonFirst, withBoundLine(kTonSecond, trimSpaces(e.ton), limits::kTons),
                    TripBox::Ton);
    // The whole-number test of kmOf applies here, so a fractional km is refused as not a number.
    const auto km = kmOf(e.km);
    if (!km)
        return fail(CheckKmNumber, kKmFirst, withBoundLine(kKmSecond, trimSpaces(e.km), limits::kKm), TripBox::Km);
    const auto tariff = amountOf(e.tariff, limits::kPrice);
    if (!tariff)
        return fail(CheckTariffNumber, kTariffFirst,
                    withBoundLine(kTariffSecond, trimSpaces(e.tariff), limits::kPrice), TripBox::Tariff);
    // A blank expense is allowed and stored as 0; any text given must parse under the money bound.
    double expense = 0;
    if (!IsBlank(e.expense)) {
        const auto x = amountOf(e.expense, limits::kMoney);
        if (!x)
            return fail(CheckExpenseNumber, QStringLiteral("Грешен разход за курса!"),
                        withBoundLine(QStringLiteral("Моля, въведете разхода за курса с число, не по-малко от 0!"),
                                      trimSpaces(e.expense), limits::kMoney),
                        TripBox::Expense);
        expense = *x;
    }
    // Each number within its bound can still multiply past an amount of money.
    if (const QString why = tripAmountRefusal(*ton, *km, *tariff); !why.isEmpty()) {
        // Built directly because the refusal text is already joined; focus goes to the tariff box.
        TripSaveResult r;
        r.check = CheckAmountBound;
        r.caption = kSaveCaption;
        r.text = why;
        r.focus = TripBox::Tariff;
        return r;
    }

    // Every check has passed from here on, so the optionals are read without further tests.
    TripSaveResult r;
    r.ok = true;
    TripRow &row = r.row;
    // 0 marks a row not yet in the table; saveTrip replaces it with the inserted key.
    row.id = ctx.adding ? 0 : ctx.trip.key;
    // Parses the trimmed date text that IsBadDate accepted above.
    row.data = *parseDate(trimSpaces(e.date));
    row.kola = car;
    row.kod = kod;
    row.marsh = route;
    row.klient = client;
    row.tovar = goods;
    row.km = *km;
    row.ton = *ton;
    row.tarifa = *tariff;
    // Amounts are recomputed from the parsed values, never taken from the form.
    row.amounts = tripAmounts(row.ton, row.km, row.tarifa);
    row.plat = e.paid;
    // A new trip is never invoiced; a correction keeps the invoice shown on it, so
    // correcting a route does not take an invoiced trip off its invoice.
    row.fakt = ctx.adding ? false : e.invoiced;
    // A new trip gets the all-zero placeholder number whatever the invoice box held, even though
    // the box still had to pass the ten-character check above.
    row.nomFakt = ctx.adding ? QStringLiteral("0000000000") : trimSpaces(e.invoice);
    row.expense = expense;
    return r;
}

TripSaveResult saveTrip(Connection &conn, const TripEntry &e, const TripSaveContext &ctx)
{
    // The database is touched only when every check passed.
    TripSaveResult r = checkTrip(e, ctx);
    if (!r.ok)
        return r;
    TripRow &row = r.row;
    // The values follow kTripColumns one to one; the trailing false goes to Doc.
    const QVariantList values{row.data, row.kola, row.kod, row.marsh, row.klient, row.tovar,
                              row.km, row.ton, row.tarifa, row.amounts.bruto, row.amounts.procent,
                              row.amounts.neto, row.plat, row.fakt, row.nomFakt, false};
    RowAsRead trip = ctx.trip;
    try {
        conn.beginTrans();
        try {
            if (ctx.adding) {
                // The placeholders are "?" followed by ", ?" repeated size minus one times, so the
                // 16 columns get 16 placeholders for the 16 values.
                conn.execute(QStringLiteral("INSERT INTO tabl (%1) VALUES (?%2)")
                                 .arg(kTripColumns.join(QStringLiteral(", ")),
                                      QStringLiteral(", ?").repeated(int(kTripColumns.size()) - 1)),
                             values);
                // The new key is stored in the row before the expense line is written, inside the
                // same transaction.
                row.id = conn.lastInsertId();
            } else {
                // Only while the trip is as the editor read it: another user's
                // change is never mixed into this one.
                updateRowAsRead(conn, trip, kTripColumns, values);
            }
            // Written after the trip, so if this fails the trip is rolled back with it.
            writeExpenseLine(conn, row);
            conn.commitTrans();
        } catch (...) {
            if (conn.inTransaction())
                conn.rollbackTrans();
            throw;
        }
    } catch (const DbError &err) {
        // On a database error the result reports failure with the error text and no check; r.row
        // keeps the checked values.
        r.ok = false;
        r.check = CheckNone;
        r.caption = kSaveCaption;
        r.text = err.text();
        r.focus = TripBox::None;
    }
    return r;
}

bool appendIfMissing(QStringList &entries, const QString &text)
{
    // Both sides are compared trimmed, so " Sofia" and "Sofia " count as one entry; the trimmed
    // text is what gets appended, and the return value tells whether the list grew.
    const QString t = trimSpaces(text);
    for (const QString &entry : entries)
        if (trimSpaces(entry) == t)
            return false;
    entries << t;
    return true;
}

} // namespace kelm
