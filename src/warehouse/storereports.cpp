/*
 * Builds and fills the three warehouse reports: the list of receipt or issue lines, the stock on
 * hand, and the revision of receipts, issues and remainders. Each design is declared in code from
 * a table of columns and common captions by declareStoreDesign, and each is reached through its
 * named Report::instance accessor. For the line list, storeLines reads the Sklad rows,
 * PrintStoreReport numbers them, writes them to TempSKladPR and hands the same rows to the report.
 * The stock list and the revision get ready rows and a total from their caller. Each print frames
 * the report from the table of designs, binds the detail boxes to fields, sets the subject and
 * total labels and shows it.
 */
#include "warehouse/storereports.h"

#include "common/currency.h"
#include "common/globals.h"
#include "dialogs/diainf.h"
#include "dialogs/diaseek.h"
#include "dialogs/diaseekall.h"
#include "dialogs/progdialog.h"
#include "platform/bulkrows.h"
#include "platform/database.h"
#include "platform/numbers.h"
#include "printing/report.h"
#include "printing/reportdesigns.h"
#include "printing/reportframe.h"
#include "warehouse/stocktexts.h"

#include <QList>

namespace kelm {

namespace {

using A = ReportAlign;

// Font family set on every detail text box that declareStoreDesign declares; the captions get no
// family here.
const QString kNarrowFace = QStringLiteral("DejaVu Sans Condensed");

// One column of a design. text is the n of the detail box Text<n>, which bindColumns reaches as
// 100 plus the column's position, so each design numbers its boxes from 100 without gaps. width is
// in the report's units, and an empty format leaves the box without a display format.
struct Col {
    int text;          // Text<n> of the detail band
    const char *label; // its caption's label in the page header
    const char *caption;
    int width;
    A align;
    const char *format;
};
// A caption over several neighbouring columns.
struct Group {
    const char *label;
    const char *caption;
    // Both indexes are inclusive, and label names the caption control so a print can rename it
    // with setLabel.
    int first, last; // indexes into the columns
};

// Height of the report header band and of each detail row; in a ruled design the vertical edges
// and the bottom line of a row are drawn to kDetailHeight.
constexpr int kHeaderHeight = 2000;
constexpr int kDetailHeight = 270;

// The frame of the three warehouse lists: company lines with the title and the
// subject, the column captions (some under a common caption), one line per row,
// the version footer and the total line. A ruled design draws the edges of its
// columns through the captions and the rows, and a line under each row.
void declareStoreDesign(Report &r, const QList<Col> &cols, const QList<Group> &groups, bool ruled = false)
{
    // The page settings and the width of the header lines come from the table of designs by the
    // report's name; the columns are laid out from x 0 by their own widths.
    const ReportDesignInfo &info = reportDesign(r.name());
    declareDesignPage(r, info);
    const int width = info.width;

    ReportSection &rh = addHeaderBand(r, info, kHeaderHeight);
    rh.addLabel(QStringLiteral("Label1"), 0, 1180, width, 400, QStringLiteral("Справка"), 14, true, A::Center);
    rh.addLabel(QStringLiteral("Label2"), 0, 1600, width, 320, QString(), 10, true, A::Center);

    // With common captions the page header gets a second caption row 280 high, so it is 700 high;
    // without any, groupRow is 0 and the header is 420.
    const int groupRow = groups.isEmpty() ? 0 : 280;
    ReportSection &ph = r.addSection(QStringLiteral("PageHeader"), 420 + groupRow);
    ReportSection &det = r.addSection(QStringLiteral("Detail"), kDetailHeight);
    ph.addLine(QStringLiteral("Line2"), 0, 20, width, 0);
    QVector<int> left;
    int x = 0;
    for (const Col &c : cols) {
        left << x;
        // After the push, the current column's index is left.size() - 1. Example for rptSklad with
        // groupRow 280: the Бр. under Приход is grouped and sits at y 330 in the lower row, while
        // № and Име sit at 190, across both rows.
        const bool grouped = std::any_of(groups.begin(), groups.end(), [&](const Group &g) {
            const int i = int(left.size()) - 1;
            return i >= g.first && i <= g.last;
        });
        // Captions without a common caption above them stand over both rows.
        ph.addLabel(QLatin1String(c.label), x, grouped ? 50 + groupRow : 50 + groupRow / 2, c.width, 300,
                    QString::fromUtf8(c.caption), 8, true, A::Center);
        det.addTextBox(QStringLiteral("Text%1").arg(c.text), x, 0, c.width, kDetailHeight, c.align,
                       QString::fromUtf8(c.format))
            .setFont(8)
            .setFontFamily(kNarrowFace);
        x += c.width;
    }
    // The closing right edge makes left one longer than cols, so left[g.last + 1] exists for every
    // group and the ruled loop draws the last column's right edge.
    left << x;
    // A common caption spans from its first column's left edge to its last column's right edge in
    // the top row, with a line under it at 40 + groupRow that sets it off from the column
    // captions.
    for (const Group &g : groups) {
        ph.addLabel(QLatin1String(g.label), left[g.first], 50, left[g.last + 1] - left[g.first], 260,
                    QString::fromUtf8(g.caption), 8, true, A::Center);
        ph.addLine(QStringLiteral("%1Line").arg(QLatin1String(g.label)), left[g.first], 40 + groupRow,
                   left[g.last + 1] - left[g.first], 0);
    }
    ph.addLine(QStringLiteral("Line3"), 0, 400 + groupRow, width, 0);
    // Each of the cols.size() + 1 edges gets one vertical line in the header, ending at Line3, and
    // one through the detail row.
    if (ruled) {
        for (int i = 0; i < left.size(); ++i) {
            // Inside a common caption the edge starts under it.
            const bool inGroup = std::any_of(groups.begin(), groups.end(),
                                             [&](const Group &g) { return i > g.first && i <= g.last; });
            // Only the inner edges of a group start under its line. In rptSkladPR, edges 5 and 6
            // start at 320 and run 360 down, and the others start at 20 and run 660 down.
            const int from = inGroup ? 40 + groupRow : 20;
            ph.addLine(QStringLiteral("LineH%1").arg(i), left[i], from, 0, 400 + groupRow - from);
            det.addLine(QStringLiteral("LineD%1").arg(i), left[i], 0, 0, kDetailHeight);
        }
        // A line along the bottom of each row closes the ruled cells.
        det.addLine(QStringLiteral("LineDBottom"), 0, kDetailHeight, width, 0);
    }

    addVersionFooterBand(r, info);

    // Label8 holds a placeholder caption, and each print replaces it with its total.
    ReportSection &rf = r.addSection(QStringLiteral("ReportFooter"), 520);
    rf.addLine(QStringLiteral("Line5"), 0, 40, width, 0).setLineWidth(20);
    rf.addLabel(QStringLiteral("Label8"), 0, 120, width, 300, QStringLiteral("Обща сума на разходите:"), 10, true,
                A::Right);
}

// The line list of receipts or issues. It is the only ruled design, and its common caption over
// price, count and sum is renamed to Приход or Разход when it prints.
void declareRptSkladPR(Report &r)
{
    declareStoreDesign(r,
                       {{100, "Label100", "№", 450, A::Right, ""},
                        {101, "Label101", "Документ", 1650, A::Left, ""},
                        {102, "Label102", "№ / дата", 2000, A::Left, ""},
                        {103, "Label103", "Име", 2390, A::Left, ""},
                        {104, "Label104", "Цена", 1010, A::Right, ""},
                        {105, "Label105", "Бр.", 1000, A::Right, ""},
                        {106, "Label106", "Сума", 1100, A::Right, ""}},
                       {{"Label107", "Разход", 4, 6}}, true);
}

void declareRptNalich(Report &r)
{
    // Stock on hand. Only here do the price and sum boxes carry a display format, to two decimals;
    // the other two designs leave the format empty.
    declareStoreDesign(r,
                       {{100, "Label100", "№", 600, A::Right, ""},
                        {101, "Label101", "Име", 4460, A::Left, ""},
                        {102, "Label103", "Количество", 1400, A::Right, ""},
                        {103, "Label10", "Ед.цена", 1400, A::Right, "###0.00"},
                        {104, "Label11", "Сума", 1800, A::Right, "###0.00"}},
                       {{"Label9", "Наличност", 2, 4}});
}

void declareRptSklad(Report &r)
{
    // Revision: a count and a sum under each of Приход, Разход and Остатък, in columns 2 to 7.
    declareStoreDesign(r,
                       {{100, "Label100", "№", 400, A::Right, ""},
                        {101, "Label101", "Име", 2120, A::Left, ""},
                        {102, "Label13", "Бр.", 880, A::Right, ""},
                        {103, "Label14", "Сума", 1500, A::Right, ""},
                        {104, "Label15", "Бр.", 880, A::Right, ""},
                        {105, "Label16", "Сума", 1500, A::Right, ""},
                        {106, "Label17", "Бр.", 880, A::Right, ""},
                        {107, "Label18", "Сума", 1500, A::Right, ""}},
                       {{"Label9", "Приход", 2, 3}, {"Label3", "Разход", 4, 5}, {"Label12", "Остатък", 6, 7}});
}

// Binds Text100, Text101 and so on, in that order, to the given field names, so fields must hold
// one name per column in the design's column order.
void bindColumns(Report &r, const QStringList &fields)
{
    ReportSection &det = r.section(QStringLiteral("Detail"));
    for (int i = 0; i < fields.size(); ++i)
        det.control(QStringLiteral("Text%1").arg(100 + i)).setDataField(fields[i]);
}

// Caption, page, company header and version footer from the table of designs.
void frame(Report &r, bool alt = false)
{
    // alt picks the design's alternate window caption; PrintStoreReport sets it for issues, so
    // both lists share rptSkladPR but keep their own captions.
    const ReportDesignInfo &info = reportDesign(r.name());
    r.setCaption(info.windowCaption(alt));
    applyDesignPage(r, info);
    fillCompanyHeader(r, info);
    fillVersionFooter(r, info);
}

void setLabel(Report &r, const char *section, const char *label, const QString &text)
{
    // The section and control names must match those declared in declareStoreDesign.
    r.section(QLatin1String(section)).control(QLatin1String(label)).setCaption(text);
}

QString today()
{
    return formatDate(QDate::currentDate());
}

} // namespace

Report &rptSkladPR() { return Report::instance(QStringLiteral("rptSkladPR"), &declareRptSkladPR); }
Report &rptNalich() { return Report::instance(QStringLiteral("rptNalich"), &declareRptNalich); }
Report &rptSklad() { return Report::instance(QStringLiteral("rptSklad"), &declareRptSklad); }

// VidKol 'P' selects receipts and 'R' issues. The document kind prefix narrows issues only, and
// for receipts kindPrefix is not used. Rows come by name in the BG collation, then by exact name
// and by ID, so the lines of one article keep the order in which they were entered.
QVector<StoreLine> storeLines(Connection &conn, bool receipts, const QDate &start, const QDate &end,
                              const QString &namePrefix, const QString &kindPrefix, double *total)
{
    QString sql = QStringLiteral("SELECT DocVid, DocNom, Data, Name, Kol, Edin, Suma FROM Sklad "
                                 "WHERE VidKol=? AND Name LIKE ? ESCAPE '\\' ");
    QVariantList params{receipts ? QStringLiteral("P") : QStringLiteral("R"), likePrefix(namePrefix)};
    if (!receipts) {
        sql += QStringLiteral("AND DocVid LIKE ? ESCAPE '\\' ");
        params << likePrefix(kindPrefix);
    }
    sql += QStringLiteral("AND Data BETWEEN ? AND ? ORDER BY Name COLLATE BG, Name, ID");
    params << start << end;
    QVector<StoreLine> lines;
    conn.forEachRow(sql, params, nullptr, [&](const QVector<QVariant> &v) {
        // A missing or invalid date leaves the text as the number followed by " / ".
        const QDate d = toDate(v[2]);
        // The document's date day first, without leading zeros: "ДОК / 5.3.2010".
        const QString date = d.isValid() ? QStringLiteral("%1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year())
                                         : QString();
        // The quantity becomes text with three decimals, and the price and sum with two; total
        // adds each raw Suma, not its two-decimal text, and a null total pointer skips the sum.
        lines.append({v[0].toString(), v[1].toString() + QStringLiteral(" / ") + date, v[3].toString(),
                      formatNumber(v[4].toDouble(), 3), formatNumber(v[5].toDouble(), 2),
                      formatNumber(v[6].toDouble(), 2)});
        if (total)
            *total += v[6].toDouble();
    });
    return lines;
}

// Receipts take their article prefix and period from DiaSeek. Issues take the article prefix from
// Marsh and the document kind prefix from Kola of DiaSeekAll.
void PrintStoreReport(bool receipts)
{
    QString namePrefix, kindPrefix;
    QDate start, end;
    if (receipts) {
        const DiaSeek &d = DiaSeek::instance();
        namePrefix = d.sNalich;
        start = d.startDate();
        end = d.endDate();
    } else {
        const DiaSeekAll &d = DiaSeekAll::instance();
        namePrefix = d.Marsh;
        kindPrefix = d.Kola;
        start = d.startDate();
        end = d.endDate();
    }
    const QString what = receipts ? QStringLiteral("приходите") : QStringLiteral("разходите");
    setStatusText(QStringLiteral("Справка за %1 в склада...").arg(what));
    runReportFill([&] {
        double total = 0;
        QVector<StoreLine> lines;
        {
            // The progress scope and the database connection live only in this block, so both are
            // gone before any message or report is shown.
            ProgressScope progress(QStringLiteral("Обработка на %1 в склада...").arg(what), 1);
            Connection db;
            db.open(gConnStr);
            lines = storeLines(db, receipts, start, end, namePrefix, kindPrefix, &total);
        }
        // With no lines the user gets a warning, and nothing is staged or shown, so TempSKladPR
        // keeps its earlier rows.
        if (lines.isEmpty()) {
            DiaInf::show(QStringLiteral("ВНИМАНИЕ!"), receipts ? QStringLiteral("Няма приходи в склада за периода!")
                                                               : QStringLiteral("Няма разходи в склада за периода!"));
            return;
        }
        // Red is the 1-based row number. The staged field order differs from the design's column
        // order, and bindColumns matches them by name.
        const QStringList fields{"Red", "DocVid", "NomData", "Name", "Broi", "Edin", "Suma"};
        QVector<QVector<QVariant>> staged;
        staged.reserve(lines.size());
        for (const StoreLine &l : lines)
            staged.append({int(staged.size()) + 1, l.docVid, l.nomData, l.name, l.broi, l.edin, l.suma});
        Connection temp;
        temp.open(gTempConnStr);
        // The clearing and the refill run in one transaction, so they are committed together.
        inTransaction(temp, [&] {
            temp.execute(QStringLiteral("DELETE FROM TempSKladPR"));
            appendRows(temp, QStringLiteral("TempSKladPR"), fields, staged);
        });
        temp.close();
        // The report prints the staged rows as they were written.
        const ReportData rows(fields, staged);

        Report &r = rptSkladPR();
        frame(r, !receipts);
        r.setDataSource(rows);
        setLabel(r, "ReportHeader", "Label2",
                 QStringLiteral("за %1 в склада от %2 до %3").arg(what, formatDate(start), formatDate(end)));
        setLabel(r, "PageHeader", "Label107", receipts ? QStringLiteral("Приход") : QStringLiteral("Разход"));
        // Edin goes to Text104 under Цена and Broi to Text105 under Бр., in the design's column
        // order.
        bindColumns(r, {"Red", "DocVid", "NomData", "Name", "Edin", "Broi", "Suma"});
        // The footer shows the raw total from storeLines to two decimals, with the unit that
        // withUnit adds.
        setLabel(r, "ReportFooter", "Label8",
                 QStringLiteral("Обща сума на %1: %2").arg(what, withUnit(formatNumber(total, 2), UnitGap::Blank)));
        r.show(reportDesign(r.name()).modal);
    });
}

// The stock list takes ready rows and a total from its caller. The total goes through
// currencyText, which rounds it to four decimals and prints it in general form rather than fixed
// to two.
void printStockList(const ReportData &rows, double total)
{
    runReportFill([&] {
        Report &r = rptNalich();
        frame(r);
        r.setDataSource(rows);
        setLabel(r, "ReportHeader", "Label2", QStringLiteral("за наличноста в склада към ") + today());
        bindColumns(r, {"Red", "Name", "Kol", "Cena", "Suma"});
        setLabel(r, "ReportFooter", "Label8", QStringLiteral("Обща сума ") + withUnit(currencyText(total), UnitGap::Blank));
        r.show(reportDesign(r.name()).modal);
    });
}

// Works like the stock list, but on rptSklad, and each row must carry the eight fields from Red to
// SumaO.
void printRevision(const ReportData &rows, double total)
{
    runReportFill([&] {
        Report &r = rptSklad();
        frame(r);
        r.setDataSource(rows);
        setLabel(r, "ReportHeader", "Label2", QStringLiteral("за приходите и разходите в склада към ") + today());
        bindColumns(r, {"Red", "Name", "Prihod", "SumaP", "Razhod", "SumaR", "Ostatak", "SumaO"});
        setLabel(r, "ReportFooter", "Label8", QStringLiteral("Обща сума ") + withUnit(currencyText(total), UnitGap::Blank));
        r.show(reportDesign(r.name()).modal);
    });
}

} // namespace kelm
