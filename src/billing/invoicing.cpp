/*
 * Holds the invoicing rules apart from the screen: money as whole stotinki, VAT and footer text,
 * reading trips, checking invoice numbers, and InvoiceSession. setTrips loads trips into the
 * session and resets the ticks by mode, while toggle, enterRow and cancelRow change the ticks and
 * keep m_sum in cents. printRows and recordPrint fix the set a print carried. close writes the
 * session back to table tabl in one transaction, each update conditioned on the trip still being
 * free or, in EditFakt, still on the invoice as read, and it reports what blocked the write.
 * forgetTaken or readAgain then bring the session in line with the database.
 */
#include "billing/invoicing.h"

#include "platform/database.h"
#include "platform/numbers.h"

#include <QHash>

#include <cmath>

namespace kelm {

// The number meaning no invoice. It is written on freed trips, bound to kFreeTrip's parameter, and
// refused as an entered number.
const QString kNoInvoice = QStringLiteral("0000000000");

// Rounds half away from zero through llround: 0.125 gives 12.5 and so 13, and -0.125 gives -13.
// NaN and infinities give 0 instead of an unspecified llround result.
qint64 toCents(double amount)
{
    if (!std::isfinite(amount))
        return 0;
    return std::llround(amount * 100.0);
}

// Formats the absolute value with a comma and two decimals, then puts the sign back: -1205 gives
// -12,05 and 5 gives 0,05.
QString centsText(qint64 cents)
{
    const bool negative = cents < 0;
    const quint64 a = negative ? quint64(-cents) : quint64(cents);
    QString s = QString::number(a / 100) + QLatin1Char(',')
                + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + s : s;
}

QString invoiceSumText(qint64 cents)
{
    return centsText(cents) + QStringLiteral("лв.");
}

// VAT is a fifth of the net, computed as (2 × net + 5) / 10 in integers. Net 1234 gives 2468, then
// 2473 / 10 = 247 (246.8 rounded); net 1237 gives 247 (247.4). A negative net mirrors this, so
// -1234 gives -247.
InvoiceTotals invoiceTotals(qint64 netCents)
{
    InvoiceTotals t;
    t.net = netCents;
    // A fifth of a whole number of stotinki is never an exact half: plain
    // rounding to the nearest stotinka, away from zero on the negative side.
    const qint64 twice = netCents * 2;
    t.vat = twice >= 0 ? (twice + 5) / 10 : -((-twice + 5) / 10);
    t.total = t.net + t.vat;
    return t;
}

// The labels are padded to one width so that the colons line up in the footer.
QStringList invoiceFooterLines(const InvoiceTotals &t)
{
    const QString unit = QStringLiteral(" лв.");
    return {QStringLiteral("Сума без ДДС: ") + centsText(t.net) + unit,
            QStringLiteral("         ДДС: ") + centsText(t.vat) + unit,
            QStringLiteral("      Всичко: ") + centsText(t.total) + unit};
}

// ---------------------------------------------------------------------------

namespace {

// The column order here is the index order readTrips reads. The trailing space lets a WHERE clause
// follow.
const QString kTripFields = QStringLiteral("SELECT ID,Data,Marsh,Tovar,kola,KM,Ton,Tarifa,bruto,Fakt,NomFakt FROM tabl ");

// A trip on no invoice, with kNoInvoice bound to its one parameter: the list of a
// new invoice offers such trips and its closing numbers only trips still such, by
// this one test. A trip whose invoice mark was taken off keeps its old number
// beside Fakt 0 and is free; a trip left ticked without a number (by a program
// stopped while its invoicing screen was open) is on no invoice either.
const QString kFreeTrip = QStringLiteral("(COALESCE(Fakt,0)=0 OR NomFakt=?)");

// Maps each row by position, from 0 (ID) to 10 (NomFakt), so any change to kTripFields needs the
// same change here. Null columns come out as QVariant defaults, such as 0 or false.
QVector<InvoiceTrip> readTrips(Connection &db, const QString &sql, const QVariantList &params)
{
    QVector<InvoiceTrip> out;
    db.forEachRow(sql, params, nullptr, [&out](const QVector<QVariant> &v) {
        InvoiceTrip t;
        t.id = v.at(0).toLongLong();
        t.data = v.at(1).toDate();
        t.marsh = v.at(2).toString();
        t.tovar = v.at(3).toString();
        t.kola = v.at(4).toString();
        t.km = v.at(5).toInt();
        t.ton = v.at(6).toDouble();
        t.tarifa = v.at(7).toDouble();
        t.bruto = v.at(8).toDouble();
        t.fakt = v.at(9).toBool();
        t.nomFakt = v.at(10).toString();
        out.push_back(t);
    });
    return out;
}

} // namespace

// Parameters follow the placeholders in order: kNoInvoice first for kFreeTrip, then the client,
// then the goods, route and car prefixes, then the date range with both ends included by BETWEEN.
// Ordering by Data and then ID keeps trips of the same day in a fixed order.
QVector<InvoiceTrip> readUninvoicedTrips(Connection &db, const InvoiceCriteria &c)
{
    // Every free trip is listed unticked, so that it can be invoiced or set free.
    return readTrips(db,
                     kTripFields + QStringLiteral("WHERE ") + kFreeTrip
                         + QStringLiteral(" AND Klient=? "
                                          "AND Tovar LIKE ? ESCAPE '\\' AND Marsh LIKE ? ESCAPE '\\' "
                                          "AND kola LIKE ? ESCAPE '\\' AND Data BETWEEN ? AND ? ORDER BY Data, ID"),
                     {kNoInvoice, c.client, likePrefix(c.goodsPrefix), likePrefix(c.routePrefix),
                      likePrefix(c.carPrefix), c.start, c.end});
}

QVector<InvoiceTrip> readInvoiceTrips(Connection &db, const QString &nomFakt)
{
    // All zeros is no invoice: it would be every trip not yet invoiced.
    if (nomFakt == kNoInvoice)
        return {};
    // Every trip carrying the number is read, including those whose Fakt is off; setTrips keeps
    // their stored ticks.
    return readTrips(db, kTripFields + QStringLiteral("WHERE NomFakt=? ORDER BY ID"), {nomFakt});
}

// Returns an empty string for any entry invoiceEntryRefusal refuses; otherwise returns the trimmed
// entry passed through padNumber10.
QString invoiceNumberOf(const QString &entry)
{
    if (!invoiceEntryRefusal(entry).isEmpty())
        return QString();
    return padNumber10(entry.trimmed());
}

// Checks in order for blank, too long, and a number that pads to kNoInvoice. The first failure
// returns its message, with lines split by a carriage return, and an empty string means accepted.
// Length counts after trimming, so surrounding spaces never make an entry too long.
QString invoiceEntryRefusal(const QString &entry)
{
    const QString t = entry.trimmed();
    if (t.isEmpty())
        return QStringLiteral("Въведете номер на фактурата!");
    if (t.size() > kInvoiceNumberLength)
        return QStringLiteral("Номерът на фактурата е до 10 знака!") + QLatin1Char('\r')
               + QStringLiteral("Моля, сменете номера и опитайте отново.");
    if (padNumber10(t) == kNoInvoice)
        return QStringLiteral("Номер 0 не е номер на фактура!") + QLatin1Char('\r')
               + QStringLiteral("Моля, сменете номера и опитайте отново.");
    return QString();
}

QString invoiceNumberUsedMessage()
{
    return QStringLiteral("Имате издадена фактура под този номер!") + QLatin1Char('\r')
           + QStringLiteral("Моля, сменете номера и опитайте отново.");
}

// ---------------------------------------------------------------------------

InvoiceSession::InvoiceSession(Mode mode) : m_mode(mode) {}

// Starts fresh session state for a new list: no change, no print and nothing pending.
void InvoiceSession::setTrips(const QVector<InvoiceTrip> &trips)
{
    m_trips = trips;
    m_changed = false;
    m_printedIds.clear();
    m_printedNumber.clear();
    m_pendingRow = -1;
    // An issued invoice comes with its trips ticked as stored (a trip whose mark
    // "Корекция на курс" took off keeps the number but is off the invoice, and
    // stays so unless ticked here); a new one with none.
    for (auto &t : m_trips)
        t.fakt = m_mode == EditFakt && t.fakt;
    recount();
}

// Sums the ticked trips in cents, rounding each trip by toCents on its own, so the total matches
// the per-line amounts printRows produces.
void InvoiceSession::recount()
{
    m_sum = 0;
    for (const auto &t : m_trips)
        if (t.fakt)
            m_sum += toCents(t.bruto);
}

// Out-of-range rows are refused with false. The sum moves by the trip's own rounded cents instead
// of a recount: ticking 12.50 adds 1250, and unticking takes the same 1250 off.
bool InvoiceSession::toggle(int row)
{
    if (row < 0 || row >= m_trips.size())
        return false;
    InvoiceTrip &t = m_trips[row];
    t.fakt = !t.fakt;
    m_changed = true;
    m_sum += t.fakt ? toCents(t.bruto) : -toCents(t.bruto);
    return true;
}

// Saves the row's tick and the changed flag as they stand when the row is entered, and Esc
// restores both. A row outside the list leaves nothing to undo.
void InvoiceSession::enterRow(int row)
{
    m_pendingRow = (row >= 0 && row < m_trips.size()) ? row : -1;
    if (m_pendingRow < 0)
        return;
    m_pendingFakt = m_trips.at(row).fakt;
    m_pendingChanged = m_changed;
}

// Restoring m_changed means that undoing the only Space returns the session to unchanged, so
// closing then writes nothing. Returns false when the tick already equals the saved one.
bool InvoiceSession::cancelRow()
{
    if (m_pendingRow < 0 || m_trips.at(m_pendingRow).fakt == m_pendingFakt)
        return false;
    m_trips[m_pendingRow].fakt = m_pendingFakt;
    m_changed = m_pendingChanged;
    recount();
    return true;
}

// Counts trips whose tick disagrees with the last print, either way. Example: printed A and B, now
// ticked A and C; B and C disagree, giving 2.
int InvoiceSession::ticksOffPrint() const
{
    if (!printed())
        return 0;
    int off = 0;
    for (const auto &t : m_trips)
        if (t.fakt != m_printedIds.contains(t.id))
            ++off;
    return off;
}

// An empty string means close without asking. A question arises only after some Space: after a
// print, when ticks differ from it; without a print in FaktNew, when ticks would be taken back; in
// EditFakt without a print, never.
QString InvoiceSession::closingQuestion() const
{
    if (!m_changed)
        return QString(); // the trips are as they were read
    QStringList lines;
    if (printed()) {
        const int off = ticksOffPrint();
        if (off == 0)
            return QString();
        lines << QStringLiteral("Курсове с отметка, различна от отпечатаната фактура: ") + QString::number(off)
              << QStringLiteral("При затваряне фактурата остава, както е отпечатана.")
              << QStringLiteral("Да затворя ли без нов печат?");
    } else if (m_mode == FaktNew) {
        const auto ticked = tickedRows().size();
        if (ticked == 0)
            return QString();
        lines << (m_hasNumber ? QStringLiteral("Фактура № ") + m_number + QStringLiteral(" не е отпечатана.")
                              : QStringLiteral("Фактурата не е отпечатана."))
              << QStringLiteral("Курсове с отметка: ") + QString::number(ticked)
              << QStringLiteral("При затваряне отметките се махат.")
              << QStringLiteral("Да затворя ли без печат?");
    } else {
        return QString(); // a correction never printed writes its ticks as they are
    }
    return lines.join(QLatin1Char('\r'));
}

QVector<int> InvoiceSession::tickedRows() const
{
    QVector<int> rows;
    for (int i = 0; i < m_trips.size(); ++i)
        if (m_trips.at(i).fakt)
            rows << i;
    return rows;
}

void InvoiceSession::setNumber(const QString &number)
{
    m_number = number;
    m_hasNumber = true;
}

void InvoiceSession::clearNumber()
{
    m_number = kNoInvoice;
    m_hasNumber = false;
}

// Replaces the print set, keeps the number the print carried, and resets m_sum to the cents of the
// printed trips.
void InvoiceSession::recordPrint(const QVector<int> &rows)
{
    if (rows.isEmpty())
        return; // nothing printed: the last print, if any, still stands
    m_printedIds.clear();
    qint64 sum = 0;
    for (int r : rows) {
        m_printedIds.insert(m_trips.at(r).id);
        sum += toCents(m_trips.at(r).bruto);
    }
    m_printedNumber = m_number;
    m_sum = sum;
    // What is printed is no longer pending: Esc keeps it.
    enterRow(m_pendingRow);
}

QVector<InvoiceSession::PrintRow> InvoiceSession::printRows(const QVector<int> &rows) const
{
    QVector<PrintRow> out;
    out.reserve(rows.size());
    int red = 0;
    for (int r : rows) {
        const InvoiceTrip &t = m_trips.at(r);
        PrintRow p;
        p.red = ++red;
        p.data = t.data;
        p.marsh = t.marsh;
        p.vidTovar = t.tovar;
        p.kolaId = t.kola;
        p.km = formatNumber(t.km, 0);
        p.ton = formatNumber(t.ton, 3);
        p.tarifa = printedTariff(t.tarifa);
        p.suma = centsText(toCents(t.bruto));
        out << p;
    }
    return out;
}

InvoiceSession::CloseResult InvoiceSession::close(Connection &db, const QDate &today, const QTime &now)
{
    CloseResult r;
    if (!m_changed)
        return r; // no Space was pressed: the trips are as they were read

    // Any trip that fails its condition adds its ID to r.taken, and then the whole transaction is
    // rolled back, so the database gets all of the invoice or none of it. A DbError from any step
    // becomes WriteFailed with its text; other exceptions go on after the rollback.
    try {
        db.beginTrans();
        try {
            // A printed new invoice is refused when its number already appears on any trip. The
            // count runs inside the transaction, before any update.
            if (m_mode == FaktNew && printed()) {
                const QVariant used =
                    db.scalar(QStringLiteral("SELECT count(*) FROM tabl WHERE NomFakt=?"), {m_printedNumber});
                if (used.toLongLong() > 0) {
                    db.rollbackTrans();
                    r.outcome = NumberTaken;
                    r.number = m_printedNumber;
                    return r;
                }
                for (const InvoiceTrip &t : m_trips) {
                    if (!m_printedIds.contains(t.id))
                        continue;
                    // Each printed trip is written only while it is still free. An update that
                    // does not touch exactly one row means another copy took the trip.
                    const int n = db.execute(QStringLiteral("UPDATE tabl SET Fakt=1, NomFakt=?, DateMod=?, TimeMod=? "
                                                            "WHERE ID=? AND ")
                                                 + kFreeTrip,
                                             {m_printedNumber, today, now, t.id, kNoInvoice});
                    if (n == 1)
                        ++r.rows;
                    else
                        r.taken << t.id;
                }
            } else if (m_mode == FaktNew) {
                // Nothing printed: the ticked trips stay free and show that they
                // were handled. A trip another copy has taken meanwhile is left to it.
                for (const InvoiceTrip &t : m_trips) {
                    if (!t.fakt)
                        continue;
                    // r.rows counts the updates so the result can say Written. A trip that is no
                    // longer free just matches nothing here.
                    r.rows += db.execute(QStringLiteral("UPDATE tabl SET Fakt=0, NomFakt=?, DateMod=?, TimeMod=? "
                                                        "WHERE ID=? AND ")
                                             + kFreeTrip,
                                         {kNoInvoice, today, now, t.id, kNoInvoice});
                }
            } else {
                for (const InvoiceTrip &t : m_trips) {
                    // A correction keeps what was printed when there is a print, and otherwise the
                    // ticks. Kept trips get the invoice's number; the others get kNoInvoice with
                    // Fakt 0. Matching on NomFakt as read detects whether the trip changed invoice
                    // meanwhile.
                    const bool keep = printed() ? m_printedIds.contains(t.id) : t.fakt;
                    const int n = db.execute(QStringLiteral("UPDATE tabl SET Fakt=?, NomFakt=?, DateMod=?, TimeMod=? "
                                                            "WHERE ID=? AND NomFakt=?"),
                                             {keep, keep ? m_number : kNoInvoice, today, now, t.id, t.nomFakt});
                    if (n == 1)
                        ++r.rows;
                    else
                        r.taken << t.id;
                }
            }
            if (!r.taken.isEmpty()) {
                db.rollbackTrans();
                r.outcome = TripsTaken;
                // rows is zeroed because the rolled-back updates wrote nothing.
                r.rows = 0;
                return r;
            }
            db.commitTrans();
        } catch (...) {
            if (db.inTransaction())
                db.rollbackTrans();
            throw;
        }
    } catch (const DbError &e) {
        r = CloseResult();
        r.outcome = WriteFailed;
        r.error = e.text();
        return r;
    }
    // In FaktNew without a print, updates that all matched nothing still count as nothing written.
    r.outcome = r.rows > 0 ? Written : NothingWritten;
    return r;
}

// Both cases drop the print, so the next close cannot write the old set. NumberTaken keeps the
// trips and ticks; TripsTaken removes the taken IDs and recounts the sum.
void InvoiceSession::forgetTaken(const CloseResult &r)
{
    if (r.outcome == NumberTaken) {
        clearNumber();
        m_printedIds.clear();
        m_printedNumber.clear();
        return;
    }
    if (r.outcome != TripsTaken)
        return;
    const QSet<qint64> taken(r.taken.begin(), r.taken.end());
    QVector<InvoiceTrip> kept;
    for (const auto &t : m_trips)
        if (!taken.contains(t.id))
            kept << t;
    m_trips = kept;
    m_printedIds.clear();
    m_printedNumber.clear();
    m_pendingRow = -1;
    recount();
}

// Carries ticks over by ID onto a fresh list, and new trips get the mode's default tick. Returns
// how many old trips are missing from the new list: old A, B, C and new A, C, D give 1. m_changed
// stays as it was, so a later close still writes.
int InvoiceSession::readAgain(const QVector<InvoiceTrip> &trips)
{
    QHash<qint64, bool> ticks;
    for (const auto &t : m_trips)
        ticks.insert(t.id, t.fakt);
    int stayed = 0;
    m_trips = trips;
    for (auto &t : m_trips) {
        const auto tick = ticks.constFind(t.id);
        if (tick != ticks.constEnd())
            ++stayed;
        t.fakt = tick != ticks.constEnd() ? *tick : m_mode == EditFakt && t.fakt;
    }
    m_printedIds.clear();
    m_printedNumber.clear();
    m_pendingRow = -1;
    recount();
    return int(ticks.size()) - stayed;
}

// Empties and fills TempPlaten in one transaction on the scratch connection. A failed fill is
// rolled back before the error goes on to the caller.
void stageInvoiceRows(Connection &temp, const QVector<InvoiceSession::PrintRow> &rows)
{
    temp.beginTrans();
    try {
        temp.execute(QStringLiteral("DELETE FROM TempPlaten"));
        for (const auto &p : rows)
            temp.execute(QStringLiteral("INSERT INTO TempPlaten (Red, Data, Marsh, VidTovar, KolaID, KM, Ton, Tarifa, "
                                        "Suma) VALUES (?,?,?,?,?,?,?,?,?)"),
                         {p.red, p.data, p.marsh, p.vidTovar, p.kolaId, p.km, p.ton, p.tarifa, p.suma});
        temp.commitTrans();
    } catch (...) {
        if (temp.inTransaction())
            temp.rollbackTrans();
        throw;
    }
}

} // namespace kelm
