/*
 * Shows the warehouse revision for the period set in the search dialog. load reads each article's
 * receipts and issues between the start and end dates. It stages them into TempSKlad with a row
 * number and passes each row's remaining quantity alongside. It then sets the totals, captions and
 * nine grid columns. Only one screen is kept, in s_instance. Asking for it again reloads the open
 * screen and brings it forward only if the reload succeeds. Print uses the total from the last
 * successful load.
 */
#include "warehouse/skladsk.h"

#include "common/currency.h"
#include "common/globals.h"
#include "dialogs/diainf.h"
#include "dialogs/diaseek.h"
#include "dialogs/progdialog.h"
#include "platform/bulkrows.h"
#include "platform/grid.h"
#include "platform/numbers.h"
#include "platform/singlewindow.h"
#include "platform/version.h"
#include "printing/report.h"
#include "scratch/scratchrows.h"
#include "warehouse/storereports.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace kelm {

namespace {
QPointer<SkladSK> s_instance;
}

SkladSK::SkladSK(QWidget *parent) : ScratchList(QStringLiteral("SkladSK"), QStringLiteral("TempSKlad"), 8, parent)
{
}

bool SkladSK::load()
{
    const DiaSeek &seek = DiaSeek::instance();
    const QDate start = seek.startDate();
    const QDate end = seek.endDate();
    setStatusText(QStringLiteral("Ревизия на склада"));
    QVector<RevisionRow> articles;
    try {
        // The progress bar has two steps and is set to the second once the database reading is
        // done, before staging.
        ProgressScope progress(QStringLiteral("Обработка на приходите и разходите в склада..."), 2);
        {
            Connection db;
            db.open(gConnStr);
            // These are the rows for the period from start to end; the connection exists only
            // inside this block.
            articles = revisionRows(db, start, end);
        }
        progress.step(2);
        QVector<QVector<QVariant>> staged;
        QVector<double> left; // a row is drawn "RazhPlus" by the number it shows as remaining
        staged.reserve(articles.size());
        for (const RevisionRow &a : articles) {
            // Each staged row is Red (counted from 1), the name, and then the article's texts in
            // order, filling the columns after Name.
            QVector<QVariant> values{int(staged.size()) + 1, a.name};
            for (const QString &t : a.texts())
                values << t;
            staged.append(values);
            left.append(a.shownQtyLeft());
        }
        // left holds one value per staged row, in the same order, and goes to restage with the
        // rows.
        restage(QStringLiteral("*"), [&](Connection &c) {
            appendRows(c, QStringLiteral("TempSKlad"),
                       {"Red", "Name", "Cena", "Prihod", "SumaP", "Razhod", "SumaR", "Ostatak", "SumaO"}, staged);
        }, left);
    } catch (const DbError &e) {
        // The screen keeps the revision it showed, whole.
        DiaInf::show(QStringLiteral("ГРЕШКА при зареждане!"), e.text());
        return false;
    }
    // The period, total and captions are stored only after staging succeeds, so a failed load
    // leaves the previous revision's values in place.
    m_start = start;
    m_end = end;
    // The total is summed from the article rows, not from the staged texts.
    m_total = revisionTotal(articles);
    setWindowTitle(screenCaption(QStringLiteral("Склад - Ревизия")));
    Text1->setText(QStringLiteral("Ревизия на склада към ") + formatDate(QDate::currentDate()));
    Label1->setText(QStringLiteral("Всичко: ") + moneyText(m_total));

    struct Col {
        const char *caption;
        int width;
        const char *style;
    };
    // Wide enough for a price of ten thousand and a value of ten million.
    const Col cols[] = {{"№", 450, ""},           {"Име", 3500, ""},  {"Ед.цена", 1350, ""},
                        {"Приход", 900, "Prihod"}, {nullptr, 0, ""},   {"Разход", 900, "Razhod"},
                        {nullptr, 0, ""},          {"Остатък", 900, ""}, {"Сума", 1750, ""}};
    // Nine entries cover grid columns 1 to 9. A null caption hides its column (the fifth and the
    // seventh), and every shown column from the third on is right-aligned.
    for (int i = 0; i < 9; ++i) {
        GridColumn c = GridEX1->Columns(i + 1);
        if (!cols[i].caption) {
            c.setVisible(false);
            continue;
        }
        c.setCaption(QString::fromUtf8(cols[i].caption)).setHeaderAlignment(1).setWidth(cols[i].width);
        if (i >= 2)
            c.setTextAlignment(2);
        // The receipt and issue columns get cell styles named Prihod and Razhod.
        if (*cols[i].style)
            c.setCellStyle(QLatin1String(cols[i].style));
    }
    // A long article name runs on over more lines rather than push the numbers
    // out of view.
    GridEX1->Columns(2).setWrap(true);
    return true;
}

void SkladSK::cmdPrint_Click()
{
    ReportData rows;
    if (readStagedRows(rows))
        printRevision(rows, m_total);
}

SkladSK *openSkladSK()
{
    // This is null while no revision screen is open.
    return s_instance;
}

void showSkladSK()
{
    // An open screen reloads for the current period. If the reload fails, the screen keeps its old
    // revision and is not brought forward.
    if (s_instance) {
        // A new period asked for: the open screen shows it rather than the old one.
        if (s_instance->load())
            bringForward(s_instance);
        return;
    }
    showSingleLoaded(s_instance);
}

} // namespace kelm
