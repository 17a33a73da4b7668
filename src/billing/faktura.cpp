/*
 * Runs the invoicing dialog on top of an InvoiceSession. load picks the mode from gSeekMode, reads
 * the trips through readList, hands them to the session and mirrors them into the grid. Keys in
 * the grid go to the session: toggle on Space and cancelRow on Esc. The session keeps the ticks
 * and the running sum in cents, and each change is copied back into the grid's Fakt cell and the
 * sum label. cmdFakt_Click gets a number from DiaFakt, and cmdPrint_Click stages the ticked trips
 * in a scratch table, fills the report and records the print. Closing by the button, reject or the
 * close box goes through closeEvent and closeInvoice, which write through InvoiceSession::close
 * and may keep the screen open.
 */
#include "billing/faktura.h"

#include "billing/diafakt.h"
#include "billing/fakturareport.h"
#include "common/currency.h"
#include "common/globals.h"
#include "dialogs/diainf.h"
#include "dialogs/dialog.h"
#include "dialogs/diaseek.h"
#include "dialogs/diaseekall.h"
#include "dialogs/messages.h"
#include "dialogs/mousepointer.h"
#include "platform/grid.h"
#include "platform/listframe.h"
#include "platform/numbers.h"
#include "platform/placement.h"
#include "platform/version.h"
#include "printing/report.h"
#include "printing/reportdesigns.h"
#include "printing/reportframe.h"
#include "scratch/temptable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelm {

namespace {

// Columns of the grid, from 1.
enum { ColData = 1, ColMarsh, ColTovar, ColKola, ColKM, ColTon, ColTarifa, ColBruto, ColFakt, ColNomFakt };

// Kept in the order of gridRow's values and of the column enum, because ColFakt - 1 is used as the
// model index of "Fakt" in this list (9 - 1 = 8). The three must change together.
const QStringList kGridFields{"Data", "Marsh", "Tovar", "kola", "KM", "Ton", "Tarifa", "bruto", "Fakt", "NomFakt"};

QVariantList gridRow(const InvoiceTrip &t)
{
    return {t.data, t.marsh, t.tovar, t.kola, t.km, t.ton, t.tarifa, t.bruto, t.fakt, t.nomFakt};
}

} // namespace

// Builds the screen and wires the grid. The row formatter colours rows by their Fakt cell, key
// presses in the grid go to GridEX1_KeyDown, and each change of current row sets the baseline that
// Esc returns to.
Faktura::Faktura(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Faktura"));
    resize(940, 500);
    const ListFrame frame = buildListFrame(this);
    Text1 = frame.title;
    GridEX1 = frame.grid;

    Label1 = listLabel(this, QStringLiteral("Label1"), QStringLiteral("Сума за плащане:"));
    Label4 = listLabel(this, QStringLiteral("Label4"), currencyLabel(), true, 140);
    Label7 = listLabel(this, QStringLiteral("Label7"), QStringLiteral("Space"));
    Label8 = listLabel(this, QStringLiteral("Label8"), QStringLiteral("- Маркира плащане"), false);

    cmdFakt = listButton(this, QStringLiteral("cmdFakt"), QStringLiteral("Фактура №"), 90);
    cmdPrint = listButton(this, QStringLiteral("cmdPrint"), QStringLiteral("Печат"), 90);
    cmdClose = listButton(this, QStringLiteral("cmdClose"), QStringLiteral("Затвори"), 90);
    connect(cmdFakt, &QPushButton::clicked, this, &Faktura::cmdFakt_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &Faktura::cmdPrint_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);

    auto *sum = new QHBoxLayout;
    sum->addWidget(Label7);
    sum->addWidget(Label8);
    sum->addStretch(1);
    sum->addWidget(Label1);
    sum->addWidget(Label4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdFakt);
    buttons->addWidget(cmdPrint);
    buttons->addWidget(cmdClose);
    frame.layout->addLayout(sum);
    frame.layout->addLayout(buttons);

    // A ticked trip is drawn red.
    GridStyle &platen = GridEX1->addFormatStyle(QStringLiteral("Platen"));
    platen.backColor = vbColor(255);
    platen.foreColor = vbColor(0);
    // Reads the Fakt cell of the row being drawn, so a tick shows only after that cell is set and
    // the rows are refreshed, as GridEX1_KeyDown and cancelCurrentRow do.
    GridEX1->setFormatRow([](GridRowBuffer &b) {
        if (b.value(ColFakt).toBool())
            b.rowStyle = QStringLiteral("Platen");
    });
    GridEX1->setKeyDown([this](int &keyCode, int shift) { GridEX1_KeyDown(keyCode, shift); });
    // Entering a row saves its tick as the one Esc restores. A row outside the trips leaves
    // nothing to undo.
    connect(GridEX1, &Grid::currentRowChanged, this, [this](int row) { m_session.enterRow(row); });
}

// Restores the normal pointer in case the screen ends with the hourglass, and last closes the
// connection that load opened.
Faktura::~Faktura()
{
    setNormalPointer();
    GridEX1->unbind();
    // The grid goes after the session: it tells this screen nothing more.
    disconnect(GridEX1, nullptr, this, nullptr);
    db.close();
}

// Resets the session and the number to the chosen mode before reading. The grid is filled only
// when trips came back.
bool Faktura::load()
{
    // The command's hourglass ends here: the user works on the list.
    NormalPointerOnExit normal;
    // Any mode word other than "EditFakt" opens a new invoice.
    const bool editing = gSeekMode == QLatin1String("EditFakt");
    m_session = InvoiceSession(editing ? InvoiceSession::EditFakt : InvoiceSession::FaktNew);
    flgNomFakt = false;
    sNomFakt = kNoInvoice;
    QVector<InvoiceTrip> trips;
    try {
        db.open(gConnStr);
        if (!editing) {
            cmdPrint->setEnabled(false); // printing waits for an invoice number
            const DiaSeekAll &s = DiaSeekAll::instance();
            m_criteria.client = s.Klient;
            m_criteria.carPrefix = s.Kola;
            m_criteria.goodsPrefix = s.Tovar;
            m_criteria.routePrefix = s.Marsh;
            m_criteria.start = s.startDate();
            m_criteria.end = s.endDate();
            setStatusText(QStringLiteral("Курсове за фактуриране..."));
            setWindowTitle(screenCaption(QStringLiteral("Курсове за ") + m_criteria.client));
            m_title = QStringLiteral("Курсове за ") + m_criteria.client + QStringLiteral(" от ")
                      + formatDate(m_criteria.start) + QStringLiteral(" до ") + formatDate(m_criteria.end);
            // Needs m_criteria set above, because readList uses them in FaktNew mode.
            trips = readList();
            // Leva data cannot give a lawful invoice for a trip of the euro's
            // days: the user hears so, and of the conversion, then goes on.
            if (needsEuroInvoiceNotice(dataCurrency(), trips))
                DiaInf::show(QStringLiteral("ВНИМАНИЕ!"), euroInvoiceNotice());
        } else {
            cmdFakt->setEnabled(false); // the number is the invoice's own
            // The number of the invoice being corrected goes into the session, which writes it
            // back on the trips kept at closing.
            sNomFakt = DiaSeek::instance().FakturaNom;
            m_session.setNumber(sNomFakt);
            const QString title = QStringLiteral("Курсове във фактурира № ") + sNomFakt;
            setStatusText(title);
            setWindowTitle(screenCaption(title));
            m_title = title;
            trips = readList();
        }
    } catch (const DbError &e) {
        // A failed open or read leaves the screen unshown, since showFaktura runs exec only on
        // true.
        DiaInf::show(QStringLiteral("ГРЕШКА при зареждане!"), e.text());
        return false;
    }
    Text1->setText(m_title);
    m_session.setTrips(trips);
    // An empty list still opens the screen with an unfilled grid. The session's bounds checks make
    // Space and Esc do nothing there.
    if (trips.isEmpty()) {
        DiaInf::show(QStringLiteral("ВНИМАНИЕ!"), editing ? QStringLiteral("В избраната фактура няма курсове!")
                                                          : QStringLiteral("Няма курсове за фактуриране!"));
        return true; // the screen opens with an empty list
    }
    fillGrid();
    return true;
}

// EditFakt reads by the invoice number in sNomFakt and FaktNew by m_criteria, so both must be set
// before the call, as load and closeInvoice do.
QVector<InvoiceTrip> Faktura::readList()
{
    return m_session.mode() == InvoiceSession::EditFakt ? readInvoiceTrips(db, sNomFakt)
                                                         : readUninvoicedTrips(db, m_criteria);
}

// Rebuilds the whole grid from the session's trips, so it serves both after load and after the
// session rereads the list at closing.
void Faktura::fillGrid()
{
    QVector<QVariantList> rows;
    rows.reserve(m_session.count());
    for (const InvoiceTrip &t : m_session.trips())
        rows << gridRow(t);
    GridEX1->setRows(kGridFields, rows);

    // The design's widths, with the date and the numbers widened so that the
    // bold face of this grid never cuts them.
    setListColumns(GridEX1, {{"Дата", 1400, "", 0, false},
                             {"Маршрут", 2600, "", 0, false},
                             {"Товар", 2050, "", 0, false},
                             {"Кола", 1300, "", 1, false},
                             {"Км", 750, "###0", 2, false},
                             {"Тонаж", 1050, "###0.000", 2, false},
                             {"Тар.", 850, kTariffFormat, 2, false},
                             {"Сума", 1350, "###0.00", 2, false},
                             {"Факт.", 650, "", 1, true}});
    // NomFakt travels in each row but stays hidden. The nine visible columns above follow the enum
    // order.
    GridEX1->Columns(ColNomFakt).setVisible(false);
    GridEX1->setAllowEdit(false);
    GridEX1->setAllowDelete(false);
    // Sets the Esc baseline for the row the grid starts on, as the currentRowChanged handler does
    // for later moves.
    m_session.enterRow(GridEX1->currentRow());
}

// In EditFakt the title already carries the invoice's number. In FaktNew the number is appended
// only once DiaFakt has handed one back.
void Faktura::showTitle()
{
    if (m_session.mode() == InvoiceSession::FaktNew && flgNomFakt)
        Text1->setText(m_title + QStringLiteral(" за фактура №") + sNomFakt);
    else
        Text1->setText(m_title);
}

// Runs Form_Activate when the screen becomes active again after another of the program's own
// windows. m_awayInProgram starts true, so the first activation counts as such a return. Leaving
// for another program stores false, because QApplication::activeWindow is then null, so coming
// back from there does nothing.
void Faktura::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() != QEvent::ActivationChange)
        return;
    if (!isActiveWindow()) {
        // Left for another window of the program (a dialog, the printout) or
        // for another program; only coming back from our own counts.
        m_awayInProgram = QApplication::activeWindow() != nullptr;
        return;
    }
    if (m_awayInProgram) {
        m_awayInProgram = false;
        Form_Activate();
    }
}

void Faktura::Form_Activate()
{
    GridEX1->SetFocus();
    GridEX1->sendKey(40);
}

// Every key in the grid ends by rewriting the sum label and refreshing the rows, not only Space
// and Esc. Space flips the current trip in the session and copies the new tick into model column
// ColFakt - 1, which is 8 because the model counts from 0.
void Faktura::GridEX1_KeyDown(int &keyCode, int shift)
{
    Q_UNUSED(shift);
    if (keyCode == 32) {
        const int row = GridEX1->currentRow();
        if (m_session.toggle(row))
            GridEX1->gridModel()->setValue(row, ColFakt - 1, m_session.trips().at(row).fakt);
        keyCode = 0; // the grid does nothing more with Space
    } else if (keyCode == 27) {
        cancelCurrentRow();
        keyCode = 0; // and the screen stays open
    }
    Label4->setText(invoiceSumText(m_session.sumCents()));
    GridEX1->RefreshRows();
}

// Does nothing when there is no current row, or when the tick already equals the one saved on
// entering the row.
void Faktura::cancelCurrentRow()
{
    const int row = GridEX1->currentRow();
    if (row < 0 || !m_session.cancelRow())
        return;
    GridEX1->gridModel()->setValue(row, ColFakt - 1, m_session.trips().at(row).fakt);
    Label4->setText(invoiceSumText(m_session.sumCents()));
    GridEX1->RefreshRows();
}

void Faktura::keyPressEvent(QKeyEvent *e)
{
    // Plain Esc is handled here and accepted, so it is not passed on to QDialog. Every other key
    // goes on to QDialog.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        cancelCurrentRow();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The old number is dropped and printing is disabled before DiaFakt opens, so a cancelled dialog
// leaves no number and printing stays off until a new one comes back.
void Faktura::cmdFakt_Click()
{
    flgNomFakt = false;
    sNomFakt = kNoInvoice;
    m_session.clearNumber();
    cmdPrint->setEnabled(false);
    {
        // The dialog is given sNomFakt and flgNomFakt and is destroyed at the end of the block,
        // before the two are read below.
        DiaFakt dlg(sNomFakt, flgNomFakt, this);
        if (dlg.load())
            dlg.exec();
    }
    // Only a number the dialog confirmed reaches the session and enables printing. Otherwise
    // sNomFakt goes back to kNoInvoice, whatever the dialog left in it.
    if (flgNomFakt) {
        m_session.setNumber(sNomFakt);
        cmdPrint->setEnabled(true);
    } else {
        sNomFakt = kNoInvoice;
    }
    showTitle();
}

// Prints the ticked rows in row order. The session records the print only when the report fill
// succeeded, and only then does that print set replace the earlier one.
void Faktura::cmdPrint_Click()
{
    const QVector<int> rows = m_session.tickedRows();
    if (rows.isEmpty()) {
        DiaInf::show(QStringLiteral("ВНИМАНИЕ!"), QStringLiteral("Няма курсове за фактуриране!"));
        return;
    }
    const QVector<InvoiceSession::PrintRow> staged = m_session.printRows(rows);
    // The staged rows and the net sum are taken before the fill runs, so the lines and the totals
    // come from the same ticks. Example: bruto 12.50 and 7.25 give 1250 + 725 = 1975 cents net,
    // then VAT 395 and total 2370.
    qint64 sum = 0;
    for (int r : rows)
        sum += toCents(m_session.trips().at(r).bruto);
    const bool editing = m_session.mode() == InvoiceSession::EditFakt;
    const QString subject = editing
                                ? QStringLiteral("за курсовете по издадена фактура №") + sNomFakt
                                : QStringLiteral("за курсовете на ") + m_criteria.client
                                      + QStringLiteral(" по издадена фактура №") + sNomFakt;
    // Only a new invoice shows a period line; a corrected one names just its number in the
    // subject.
    const QString period = editing ? QString() : reportPeriodLine(m_criteria.start, m_criteria.end);
    // The lambda does the fill. A false result leaves the session as before, so nothing counts as
    // printed.
    const bool filled = runReportFill([&] {
        Connection temp;
        temp.open(gTempConnStr);
        // The scratch table is created on the first print that finds it missing, then emptied and
        // filled by stageInvoiceRows.
        if (!temp.hasTable(QStringLiteral("TempPlaten")))
            createTempTableIn(temp, QStringLiteral("TempPlaten"));
        stageInvoiceRows(temp, staged);
        const ReportData data =
            ReportData::fromQuery(temp, QStringLiteral("SELECT * FROM TempPlaten ORDER BY Red"));
        temp.close();
        fillRptFaktura(data, subject, period, invoiceTotals(sum));
    });
    if (!filled)
        return;
    // From here closing writes the printed trips under the number the print carried, even if ticks
    // change later. The label shows the printed sum.
    m_session.recordPrint(rows);
    Label4->setText(invoiceSumText(m_session.sumCents()));
    Report &r = rptFaktura();
    r.show(reportDesign(r.name()).modal);
}

// Returns true when the screen may close, meaning nothing needed writing or the write committed.
// Each failure shows its message and returns false with the session trimmed so the user can act
// again: a taken number is dropped together with the print, and taken trips leave the list.
bool Faktura::closeInvoice()
{
    // Closing keeps the trips of the last print, or without one (in "FaktNew")
    // takes every tick back. When that is not what the screen shows, the user
    // chooses: back to the screen (the default), or closing as said.
    const QString question = m_session.closingQuestion();
    if (!question.isEmpty() && !Dialog::ask(QStringLiteral("ВНИМАНИЕ!"), question, Dialog::Default::Cancel))
        return false;
    // The time is cut to whole seconds before it is written as TimeMod.
    const QDateTime now = QDateTime::currentDateTime();
    const InvoiceSession::CloseResult r = m_session.close(db, now.date(), QTime(now.time().hour(),
                                                                                  now.time().minute(),
                                                                                  now.time().second()));
    switch (r.outcome) {
    case InvoiceSession::NothingWritten:
    case InvoiceSession::Written:
        return true;
    case InvoiceSession::WriteFailed:
        DiaInf::show(QStringLiteral("ГРЕШКА при запис!"), r.error);
        return false;
    case InvoiceSession::NumberTaken:
        DiaInf::show(QStringLiteral("ВНИМАНИЕ!"),
                     joinLines({QStringLiteral("Имате издадена фактура под номер ") + r.number + QLatin1Char('!'),
                                QStringLiteral("Изберете нов номер и отпечатайте фактурата отново.")}));
        // The ticks stay; only the number and the print are forgotten, so a new number and a new
        // print are needed before closing writes an invoice.
        m_session.forgetTaken(r);
        flgNomFakt = false;
        sNomFakt = kNoInvoice;
        cmdPrint->setEnabled(false);
        showTitle();
        return false;
    case InvoiceSession::TripsTaken: {
        const bool editing = m_session.mode() == InvoiceSession::EditFakt;
        // The list is read again: the other copy may have taken more trips than
        // the ticked ones, and none of them is to be offered any more.
        int left = int(r.taken.size());
        try {
            left = std::max(left, m_session.readAgain(readList()));
        } catch (const DbError &) {
            m_session.forgetTaken(r);
        }
        const QString count = QString::number(left);
        DiaInf::show(QStringLiteral("ВНИМАНИЕ!"),
                     joinLines({editing ? QStringLiteral("Междувременно са променени курсове: ") + count
                                        : QStringLiteral("Междувременно са фактурирани курсове: ") + count,
                                QStringLiteral("Те са махнати от списъка."),
                                editing ? QStringLiteral("Проверете фактурата и затворете отново.")
                                        : QStringLiteral("Отпечатайте фактурата отново.")}));
        // A list left empty unbinds the grid instead of filling it with no rows.
        if (m_session.count() > 0)
            fillGrid();
        else
            GridEX1->unbind();
        Label4->setText(invoiceSumText(m_session.sumCents()));
        return false;
    }
    }
    return true;
}

void Faktura::closeEvent(QCloseEvent *e)
{
    // Once a write has succeeded, m_closed lets any later close pass straight through, so the
    // invoice is written only once. A refused write ignores the event and keeps the screen open.
    if (m_closed) {
        e->accept();
        return;
    }
    if (!closeInvoice()) {
        e->ignore();
        return;
    }
    m_closed = true;
    e->accept();
    setNormalPointer();
    // done ends the exec loop run by showFaktura.
    done(QDialog::Rejected);
}

void Faktura::reject()
{
    // Whatever rejects the screen ends through the closing step too.
    if (m_closed)
        QDialog::reject();
    else
        close();
}

// The screen lives on the stack for one modal run. After a failed load it is destroyed without
// being shown.
void showFaktura()
{
    Faktura w(openingWindow());
    if (w.load())
        w.exec();
}

} // namespace kelm
