/*
 * Holds the rules for saving and deleting a sheet (RowdList row, keyed by ListID) together with
 * its legs (Marsh rows, keyed by MarshID). Moving, deleting and replacing legs run inside
 * inTransaction, and the recordset write comes last. Legs are also read back, stamped with a norm,
 * checked for value limits and summed into the sheet's SumKM and SumRazhN.
 */
#include "fleet/rowdlistrules.h"

#include "platform/numbers.h"

namespace kelm {

// Text longer than kSheetNumberLength after trimming gives nullopt, blank text gives an empty
// string, and anything else goes through padNumber10.
std::optional<QString> padSheetNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() > kSheetNumberLength)
        return std::nullopt;
    if (t.isEmpty())
        return QString();
    return padNumber10(t);
}

bool sheetNumberTaken(Connection &conn, const QString &number, const QVariant &exceptId)
{
    // An invalid or null exceptId means no row is excluded, so a new sheet is checked against
    // every row. An existing sheet is checked against all rows but its own ID.
    if (exceptId.isValid() && !exceptId.isNull())
        return conn.scalar(QStringLiteral("SELECT count(*) FROM RowdList WHERE ListID=? AND ID<>?"),
                           {number, exceptId})
                   .toInt()
            > 0;
    return conn.scalar(QStringLiteral("SELECT count(*) FROM RowdList WHERE ListID=?"), {number}).toInt() > 0;
}

void moveLegs(Connection &conn, const QString &from, const QString &to)
{
    // Equal numbers are skipped, so the UPDATE never runs as a no-op.
    if (from == to)
        return;
    conn.execute(QStringLiteral("UPDATE Marsh SET MarshID=? WHERE MarshID=?"), {to, from});
}

int deleteOrphanLegs(Connection &conn, const QString &number)
{
    // Legs are removed only while no sheet carries the number, and the number of rows deleted is
    // returned.
    return conn.execute(QStringLiteral("DELETE FROM Marsh WHERE MarshID=? AND NOT EXISTS "
                                       "(SELECT 1 FROM RowdList WHERE ListID=?)"),
                        {number, number});
}

void deleteSheetWithLegs(Connection &conn, Recordset &rs)
{
    const QString number = rs.value(QStringLiteral("ListID")).toString();
    inTransaction(conn, [&] {
        conn.execute(QStringLiteral("DELETE FROM Marsh WHERE MarshID=?"), {number});
        // Last, so a refused delete leaves the recordset as it was.
        rs.deleteRecord();
    });
}

void carryLegsOnSave(Connection &conn, const QString &number, const QVariant &exceptId,
                     const QStringList &legsNumbers)
{
    // The duplicate check runs before any leg moves, so a clash throws with nothing changed yet.
    if (sheetNumberTaken(conn, number, exceptId))
        throw DbError(ErrDuplicateSheet, QStringLiteral("Съществува пътен лист с номер %1.").arg(number));
    for (const QString &from : legsNumbers)
        if (!from.isEmpty())
            moveLegs(conn, from, number);
}

void saveSheetWithLegs(Connection &conn, Recordset &rs, const QString &legsNumber)
{
    const QString number = rs.value(QStringLiteral("ListID")).toString();
    const bool isNew = rs.editMode() == Recordset::EditAdd;
    // A row being added has no ID yet, so an empty QVariant makes sheetNumberTaken check against
    // every sheet.
    const QVariant id = isNew ? QVariant() : rs.value(QStringLiteral("ID"));
    inTransaction(conn, [&] {
        carryLegsOnSave(conn, number, id, {legsNumber});
        // Last, so a refused save leaves the recordset's row pending as it was.
        rs.update();
    });
}

namespace {
bool blank(const QVariant &v)
{
    // Whitespace-only text counts as blank, just like invalid or null values.
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}

// A leg's value as a number: stored numbers as they are, typed text as read.
std::optional<double> numberIn(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toDouble();
    default:
        return blank(v) ? std::nullopt : parseNumber(v.toString().trimmed());
    }
}
} // namespace

bool isEmptyLeg(const WaybillLeg &leg)
{
    // A leg counts as empty only when both route and km are blank; tonnage or koef alone do not
    // keep it.
    return blank(leg.route) && blank(leg.km);
}

QVector<WaybillLeg> storedLegs(Connection &conn, const QString &number)
{
    QVector<WaybillLeg> legs;
    // The header callback ignores column names, and the ORDER BY ID keeps legs in the order they
    // were inserted.
    conn.forEachRow(QStringLiteral("SELECT Marshrut, KM, Ton, Koef, RazhN FROM Marsh WHERE MarshID=? ORDER BY ID"),
                    {number}, [](const QStringList &) {},
                    [&](const QVector<QVariant> &r) { legs.push_back({r[0], r[1], r[2], r[3], r[4]}); });
    return legs;
}

void applyNorm(QVector<WaybillLeg> &legs, double norm)
{
    // Empty legs keep their razhN untouched, so rows that will not be saved get no fuel value.
    for (WaybillLeg &leg : legs)
        if (!isEmptyLeg(leg))
            leg.razhN = RazhN(QVariant(norm), leg.ton, leg.km, leg.koef);
}

SheetTotals legTotals(const QVector<WaybillLeg> &legs)
{
    QVector<QPair<double, double>> kmAndFuel;
    for (const WaybillLeg &leg : legs)
        if (!isEmptyLeg(leg))
            kmAndFuel.push_back({numberIn(leg.km).value_or(0.0), numberIn(leg.razhN).value_or(0.0)});
    return totalsOf(kmAndFuel);
}

QVariant totalKmValue(const SheetTotals &t)
{
    // With no legs the total is an empty QVariant rather than 0. totalFuelValue follows the same
    // rule.
    return t.hasLegs ? QVariant(double(t.km)) : QVariant();
}

QVariant totalFuelValue(const SheetTotals &t)
{
    return t.hasLegs ? QVariant(t.razhN) : QVariant();
}

DbError legsChangedError()
{
    return DbError(ErrWriteConflict, QStringLiteral("Маршрутите на пътния лист са променени от друг потребител. "
                                                    "Показани са така, както са записани сега."));
}

void replaceSheetLegs(Connection &conn, const QString &number, const QStringList &replaced,
                      const QVector<WaybillLeg> &legs, const LegsAsRead &read, bool writeTotals)
{
    inTransaction(conn, [&] {
        // An empty read.number means no legs were read, for example on a new sheet, so the
        // conflict check is skipped.
        if (!read.number.isEmpty()) {
            // Each leg read goes only while it is as read; a leg still under the
            // number afterwards was added by another user.
            try {
                for (const RowAsRead &leg : read.legs)
                    deleteRowAsRead(conn, leg);
            } catch (const DbError &e) {
                if (isRefusedWrite(e))
                    throw legsChangedError();
                throw;
            }
            // Any row still left under the number was not among those read, so the whole replace
            // is refused.
            if (conn.execute(QStringLiteral("DELETE FROM Marsh WHERE MarshID=?"), {read.number}) > 0)
                throw legsChangedError();
        }
        for (const QString &n : replaced)
            if (!n.isEmpty() && n != read.number)
                conn.execute(QStringLiteral("DELETE FROM Marsh WHERE MarshID=?"), {n});
        for (const WaybillLeg &leg : legs)
            if (!isEmptyLeg(leg))
                conn.execute(QStringLiteral("INSERT INTO Marsh (MarshID, Marshrut, KM, Ton, Koef, RazhN) "
                                            "VALUES (?, ?, ?, ?, ?, ?)"),
                             {number, leg.route, leg.km, leg.ton, leg.koef, leg.razhN});
        if (writeTotals) {
            const SheetTotals t = legTotals(legs);
            conn.execute(QStringLiteral("UPDATE RowdList SET SumKM=?, SumRazhN=? WHERE ListID=?"),
                         {totalKmValue(t), totalFuelValue(t), number});
        }
    });
}

LegRefusal legValuesRefusal(const QVariant &km, const QVariant &ton, const QVariant &koef)
{
    // Km only fails when it reads as a number: below 0, or refused by kmAsInt16. Blank or
    // unreadable km passes. For example, -5 sets fits to false and returns code 1.
    if (const auto k = numberIn(km)) {
        bool fits = *k >= 0;
        if (fits) {
            try {
                kmAsInt16(*k);
            } catch (const DbError &) {
                fits = false;
            }
        }
        if (!fits)
            return {{QStringLiteral("Грешни километри на маршрута: %1!").arg(formatGeneral(*k)),
                     QStringLiteral("Моля, въведете километрите с число от 0 до %1.").arg(boundText(kLegKmLimit))},
                    1};
    }
    // The checks run in the order km, ton, koef, so a leg with both bad km and bad ton reports
    // only code 1.
    if (const auto t = numberIn(ton); t && *t < 0)
        return {{QStringLiteral("Грешен тонаж на маршрута!"),
                 QStringLiteral("Моля, въведете тонажа с число, не по-малко от 0.")},
                2};
    if (const auto f = numberIn(koef); f && *f < 0)
        return {{QStringLiteral("Грешен коефициент на маршрута!"),
                 QStringLiteral("Моля, въведете коефициента с число, не по-малко от 0.")},
                3};
    // No refusal gives a default-built LegRefusal.
    return {};
}

} // namespace kelm
