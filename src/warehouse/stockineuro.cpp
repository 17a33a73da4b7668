#include "warehouse/stockineuro.h"

#include "common/euro.h"
#include "platform/bulkrows.h"
#include "platform/database.h"
#include "platform/numbers.h"
#include "warehouse/stock.h"

#include <QSet>

namespace kelm {

void convertWarehouseToEuro(Connection &conn)
{
    QVector<QVector<QVariant>> lines;
    QSet<QString> issued; // the articles whose issues are priced again from their lots
    QHash<qint64, double> kolOf;
    forEachRawRow(conn,
                  QStringLiteral("SELECT ID, VidKol, DocVid, Name, Kol, Edin, Lipsa, DateMod FROM Sklad"), {},
                  [&](const RawRow &r) {
                      if (r.isNull(5))
                          return; // no price, nothing to convert
                      const qint64 id = r.value(0).toLongLong();
                      const QString vidKol = r.text(1);
                      const QString name = r.text(3);
                      const double kol = r.number(4);
                      const double edin = r.number(5);
                      const bool hasDateMod = !r.isNull(7);
                      double price = 0, suma = 0;
                      if (isRepairArticle(name) || name.trimmed() == kTripExpenseArticle) {
                          // Typed as amounts: the legal conversion.
                          price = euroAmount(edin);
                          suma = kol * price;
                      } else if (touchesStock(vidKol, r.text(2), name, r.number(6) != 0, hasDateMod)) {
                          price = euroPerUnit(edin);
                          suma = kol * price;
                          if (vidKol != kReceiptKind) {
                              issued.insert(name);
                              kolOf.insert(id, kol);
                          }
                      } else {
                          price = euroPerUnit(edin);
                          suma = hasDateMod ? kol * price : Round(kol * price, 2);
                      }
                      lines.append({price, suma, id});
                  });
    executeRows(conn, QStringLiteral("UPDATE Sklad SET Edin=?, Suma=? WHERE ID=?"), lines);

    // The receipts hold euro prices now: each issue takes what its lots give. An
    // issue the lots no longer cover (a ledger broken before this program kept it)
    // keeps its own price converted.
    QVector<QVector<QVariant>> issues;
    for (const QString &name : issued) {
        const QHash<qint64, double> prices = issuePricesFromLots(conn, name);
        for (auto it = prices.cbegin(); it != prices.cend(); ++it)
            issues.append({it.value(), kolOf.value(it.key()) * it.value(), it.key()});
    }
    executeRows(conn, QStringLiteral("UPDATE Sklad SET Edin=?, Suma=? WHERE ID=?"), issues);

    QVector<QVector<QVariant>> stock;
    forEachRawRow(conn, QStringLiteral("SELECT ID, Edin FROM Nalich WHERE Edin IS NOT NULL"), {},
                  [&](const RawRow &r) { stock.append({euroPerUnit(r.number(1)), r.value(0)}); });
    executeRows(conn, QStringLiteral("UPDATE Nalich SET Edin=? WHERE ID=?"), stock);
}

} // namespace kelm
