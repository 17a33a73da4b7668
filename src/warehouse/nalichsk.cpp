/*
 * Shows the stock on hand for the article chosen in the search dialog. load reads the stock rows,
 * numbers them into the scratch table TempNal, totals their value and sets up the grid columns.
 * The print command reads the staged rows back and prints them with that total. showNalichSK opens
 * the screen as a modal dialog only after load succeeds.
 */
#include "warehouse/nalichsk.h"

#include "common/currency.h"
#include "common/globals.h"
#include "dialogs/diainf.h"
#include "dialogs/diaseek.h"
#include "dialogs/mousepointer.h"
#include "platform/bulkrows.h"
#include "platform/grid.h"
#include "platform/numbers.h"
#include "platform/placement.h"
#include "platform/version.h"
#include "printing/report.h"
#include "scratch/scratchrows.h"
#include "warehouse/stocktexts.h"
#include "warehouse/storereports.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace kelm {

NalichSK::NalichSK(QWidget *parent) : ScratchList(QStringLiteral("NalichSK"), QStringLiteral("TempNal"), 4, parent)
{
}

bool NalichSK::load()
{
    setStatusText(QStringLiteral("Наличност в склада"));
    setWindowTitle(screenCaption(QStringLiteral("Склад - Наличност")));
    Text1->setText(QStringLiteral("Складова наличност към ") + formatDate(QDate::currentDate()));
    // Reset first, so an empty result keeps the total at 0, and that 0 is what print then passes
    // on.
    m_total = 0;
    try {
        QVector<StockRow> stock;
        {
            Connection db;
            db.open(gConnStr);
            // The rows are those matching DiaSeek's sNalich; the connection exists only inside
            // this block.
            stock = stockRows(db, DiaSeek::instance().sNalich);
        }
        QVector<QVector<QVariant>> staged;
        staged.reserve(stock.size());
        for (const StockRow &r : stock)
            staged.append({int(staged.size()) + 1, r.name, r.price, r.count, r.value()});
        restage(QStringLiteral("Red,Name,Kol,Cena,Suma"), [&](Connection &c) {
            appendRows(c, QStringLiteral("TempNal"), {"Red", "Name", "Cena", "Kol", "Suma"}, staged);
        });
        // Finding nothing is not a failure: load still sets up the grid and returns true.
        if (stock.isEmpty()) {
            DiaInf::show(QStringLiteral("Информация"),
                         QStringLiteral("В склада няма артикул с това име!\rМоля, изберете друго."));
        } else {
            m_total = stockTotal(stock);
            Label1->setText(QStringLiteral("Всичко: ") + moneyText(m_total));
        }
    } catch (const DbError &e) {
        // A database error returns before the grid is set up, and showNalichSK then never opens
        // the screen.
        DiaInf::show(QStringLiteral("ГРЕШКА при зареждане!"), e.text());
        return false;
    }
    struct Col {
        const char *caption;
        int width;
        const char *format;
    };
    const Col cols[] = {{"№", 500, ""}, {"Име", 4000, ""}, {"Брой", 750, ""}, {"Ед.цена", 900, "###0.00"},
                        {"Сума", 1000, "###0.00"}};
    // Grid columns count from 1, so cols[i] sets column i + 1. A non-empty format also
    // right-aligns its column (alignment 2), which here covers the price and the amount.
    for (int i = 0; i < 5; ++i) {
        GridColumn c = GridEX1->Columns(i + 1);
        c.setCaption(QString::fromUtf8(cols[i].caption)).setHeaderAlignment(1).setWidth(cols[i].width);
        if (*cols[i].format)
            c.setFormat(QLatin1String(cols[i].format)).setTextAlignment(2);
    }
    // The count column has no format but is right-aligned like the money columns.
    GridEX1->Columns(3).setTextAlignment(2);
    // A long article name runs on over more lines rather than push the numbers
    // out of view.
    GridEX1->Columns(2).setWrap(true);
    return true;
}

void NalichSK::cmdPrint_Click()
{
    ReportData rows;
    // Prints only when the staged rows can be read back, with the total that load computed rather
    // than one summed from those rows.
    if (readStagedRows(rows))
        printStockList(rows, m_total);
}

void showNalichSK()
{
    NalichSK w(openingWindow());
    // A failed load has already shown its message, so the screen is never opened.
    if (!w.load())
        return;
    setNormalPointer();
    w.exec();
}

} // namespace kelm
