/*
 * Keeps the international trip notes of ExternalKurs on a non-modal screen: a DataForm binds one
 * line edit per note field (named by noteField) and runs the add, correct, delete and move
 * commands, while InsideKurs adds its hooks. validate copies the pick lists into their boxes,
 * checks the note with checkNote, pads the number and refuses a number already taken; writeExtra
 * appends the sender and receiver firms on the same connection. setButtons swaps the bound boxes
 * for editable lists while adding or correcting, highlights the required widgets and refills the
 * lists. The event filter checks the number when its box is left and opens the firm picker on a
 * right click on a firm frame. The constructor builds everything but reads nothing: load() must
 * run before the screen is shown, and showInsideKurs does both through s_instance.
 */
#include "trips/insidekurs.h"

#include "common/currency.h"
#include "common/globals.h"
#include "common/textchecks.h"
#include "dialogs/fillcombo.h"
#include "dialogs/messages.h"
#include "platform/boxlength.h"
#include "platform/dataform.h"
#include "platform/fittexts.h"
#include "platform/placement.h"
#include "platform/singlewindow.h"
#include "trips/insidekursrules.h"
#include "trips/sendresive.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace kelm {

namespace {

// The one open screen; QPointer turns null once the dialog is destroyed, so instance() then
// returns nullptr.
QPointer<InsideKurs> s_instance;

// The error of the database when it cancelled a move.
constexpr int ErrMoveCancelled = -2147217842;

// The group box gets no layout here; each caller gives it its own.
QGroupBox *frame(const QString &name, const QString &caption, QWidget *parent)
{
    auto *f = new QGroupBox(caption, parent);
    f->setObjectName(name);
    return f;
}

} // namespace

// Null when no screen is open, or after the last one was deleted.
InsideKurs *InsideKurs::instance()
{
    return s_instance.data();
}

// Builds the widgets and the DataForm but opens no data; load() must follow, and until then the
// form's connection and recordset stay closed.
InsideKurs::InsideKurs(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InsideKurs"));
    setWindowTitle(QStringLiteral("Международни курсове"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    // Non-modal, so the other windows stay usable while a note is open.
    setModal(false);

    // One line edit per note field, indexed by the bx constants; this order is also the tab order
    // and the order of the texts checkNote receives.
    for (int i = 0; i < NoteBoxCount; ++i) {
        m_txtFields[i] = new QLineEdit(this);
        m_txtFields[i]->setObjectName(QStringLiteral("txtFields_%1").arg(i));
    }
    // Typing into the number box stops at KursNumberLength characters.
    limitTyping(m_txtFields[bxKursID], KursNumberLength);
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        // Editable with NoInsert: a typed value becomes the list's text but is never added as an
        // entry.
        c->setInsertPolicy(QComboBox::NoInsert);
        // At least as wide as the box it stands for; wider for a longer entry
        // once the list is filled (fitListToEntries).
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Six characters at least, so an empty list is not narrower than a short value.
        c->setMinimumContentsLength(6);
        return c;
    };
    // The three lists share the cells of the driver, tractor and trailer boxes; ShowCombos decides
    // which of each pair is seen.
    m_ComboNameShof = combo("ComboNameShof");
    m_ComboTruckV = combo("ComboTruckV");
    m_ComboTruckR = combo("ComboTruckR");

    // The buddy lets the caption's mnemonic move the focus to its box; every caption is owned by
    // the dialog.
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    // Numbers read from the right, as in the sums' frame.
    for (int i : {bxTovarTon, bxTotalFuel, bxTotalKM, bxTotalP, bxTotalR})
        m_txtFields[i]->setAlignment(Qt::AlignRight);
    // The number and date boxes keep fixed widths; the text boxes stretch with columns 1 and 3.
    m_txtFields[bxKursID]->setFixedWidth(110);
    m_txtFields[bxData]->setFixedWidth(100);
    for (int i : {bxTovarTon, bxTotalFuel, bxTotalKM})
        m_txtFields[i]->setFixedWidth(100);

    // General data; the lists stand in the driver's, tractor's and trailer's
    // places and only one of each pair is shown.
    auto *Frame1 = frame(QStringLiteral("Frame1"), QStringLiteral("Общи данни за курса"), this);
    auto *g1 = new QGridLayout(Frame1);
    g1->addWidget(label(QStringLiteral("Номер"), m_txtFields[bxKursID]), 0, 0);
    g1->addWidget(m_txtFields[bxKursID], 0, 1, Qt::AlignLeft);
    g1->addWidget(label(QStringLiteral("Дата"), m_txtFields[bxData]), 0, 2, Qt::AlignRight);
    g1->addWidget(m_txtFields[bxData], 0, 3, Qt::AlignLeft);
    g1->addWidget(label(QStringLiteral("Шофьор"), m_txtFields[bxDriverName]), 1, 0);
    g1->addWidget(m_txtFields[bxDriverName], 1, 1, 1, 3);
    // Same cell and span as the driver box above it, so list and box take the same place when one
    // replaces the other.
    g1->addWidget(m_ComboNameShof, 1, 1, 1, 3);
    g1->addWidget(label(QStringLiteral("Влекач:"), m_txtFields[bxTruckV]), 2, 0);
    g1->addWidget(m_txtFields[bxTruckV], 2, 1);
    g1->addWidget(m_ComboTruckV, 2, 1);
    g1->addWidget(label(QStringLiteral("Ремарке:"), m_txtFields[bxTruckR]), 2, 2, Qt::AlignRight);
    g1->addWidget(m_txtFields[bxTruckR], 2, 3);
    g1->addWidget(m_ComboTruckR, 2, 3);
    g1->addWidget(label(QStringLiteral("Товар"), m_txtFields[bxTovarName]), 3, 0);
    g1->addWidget(m_txtFields[bxTovarName], 3, 1, 1, 3);
    g1->addWidget(label(QStringLiteral("Тонаж"), m_txtFields[bxTovarTon]), 4, 0);
    g1->addWidget(m_txtFields[bxTovarTon], 4, 1, Qt::AlignLeft);
    g1->addWidget(label(QStringLiteral("Total  Fuel"), m_txtFields[bxTotalFuel]), 5, 0);
    g1->addWidget(m_txtFields[bxTotalFuel], 5, 1, Qt::AlignLeft);
    g1->addWidget(label(QStringLiteral("Total     KM"), m_txtFields[bxTotalKM]), 5, 2, Qt::AlignRight);
    g1->addWidget(m_txtFields[bxTotalKM], 5, 3, Qt::AlignLeft);
    g1->setColumnStretch(1, 1);
    g1->setColumnStretch(3, 1);
    // Row 6 is empty and takes the spare height, keeping rows 0 to 5 together at the top.
    g1->setRowStretch(6, 1);

    // The firm frames: the boxes sit on an inner panel, so that the frame's own
    // margin and caption stay free for the right click that picks a firm.
    auto firmFrame = [&](const QString &name, const QString &caption, const QString &panelName, int first,
                         QWidget **panelOut) {
        // The four boxes from first on are name, address, city and country; bxSendName and
        // bxResivName must each start such a run of four, as typedFirm also assumes.
        auto *f = frame(name, caption, this);
        auto *panel = new QWidget(f);
        panel->setObjectName(panelName);
        auto *g = new QGridLayout(panel);
        g->setContentsMargins(0, 0, 0, 0);
        g->addWidget(label(QStringLiteral("Фирма:"), m_txtFields[first]), 0, 0);
        g->addWidget(m_txtFields[first], 0, 1, 1, 3);
        g->addWidget(label(QStringLiteral("Адрес:"), m_txtFields[first + 1]), 1, 0);
        g->addWidget(m_txtFields[first + 1], 1, 1, 1, 3);
        g->addWidget(label(QStringLiteral("Град"), m_txtFields[first + 2]), 2, 0);
        g->addWidget(m_txtFields[first + 2], 2, 1);
        g->addWidget(label(QStringLiteral("Държ."), m_txtFields[first + 3]), 2, 2);
        g->addWidget(m_txtFields[first + 3], 2, 3);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
        auto *fl = new QVBoxLayout(f);
        // These margins leave a strip of the frame outside the panel, where a right click reaches
        // the frame itself.
        fl->setContentsMargins(12, 10, 12, 10);
        fl->addWidget(panel);
        // The frame shows that it answers a click; the panel does not.
        f->setCursor(Qt::PointingHandCursor);
        panel->setCursor(Qt::ArrowCursor);
        // The frame is filtered for the right click that starts pickFirm, the panel so that its
        // mouse presses can be swallowed.
        f->installEventFilter(this);
        panel->installEventFilter(this);
        *panelOut = panel;
        return f;
    };
    m_Frame2 = firmFrame(QStringLiteral("Frame2"), QStringLiteral("Изпращач"), QStringLiteral("Picture1"),
                         bxSendName, &m_Picture1);
    m_Frame3 = firmFrame(QStringLiteral("Frame3"), QStringLiteral("Получател"), QStringLiteral("Picture2"),
                         bxResivName, &m_Picture2);

    // City and country sit at indices city and city + 1.
    auto placeFrame = [&](const QString &name, const QString &caption, int city) {
        auto *f = frame(name, caption, this);
        auto *g = new QGridLayout(f);
        g->addWidget(label(QStringLiteral("Град"), m_txtFields[city]), 0, 0);
        g->addWidget(m_txtFields[city], 0, 1);
        g->addWidget(label(QStringLiteral("Държ."), m_txtFields[city + 1]), 1, 0);
        g->addWidget(m_txtFields[city + 1], 1, 1);
        return f;
    };
    auto *Frame4 = placeFrame(QStringLiteral("Frame4"), QStringLiteral("Товарен пункт"), bxSendCityP);
    auto *Frame5 = placeFrame(QStringLiteral("Frame5"), QStringLiteral("Разтоварен пункт"), bxResivCityP);

    auto *Frame6 = frame(QStringLiteral("Frame6"), QStringLiteral("Общи суми от курса"), this);
    auto *g6 = new QGridLayout(Frame6);
    g6->addWidget(label(QStringLiteral("Приход:"), m_txtFields[bxTotalP]), 0, 0);
    g6->addWidget(m_txtFields[bxTotalP], 0, 1);
    // The unit is read once, when the screen is built.
    g6->addWidget(new QLabel(currencyUnit(), this), 0, 2);
    g6->addWidget(label(QStringLiteral("Общ разход:"), m_txtFields[bxTotalR]), 1, 0);
    g6->addWidget(m_txtFields[bxTotalR], 1, 1);
    g6->addWidget(new QLabel(currencyUnit(), this), 1, 2);
    m_txtFields[bxTotalP]->setFixedWidth(110);
    m_txtFields[bxTotalR]->setFixedWidth(110);

    DataForm::Config cfg;
    cfg.statusText = QStringLiteral("Запис: ");
    cfg.addText = QStringLiteral("Нов запис");
    cfg.editText = QStringLiteral("Корекция запис");
    cfg.deletes = DataForm::Delete::Own;
    cfg.errors = DataForm::Errors::Own;
    cfg.firstLastBeep = false;
    cfg.fieldClick = DataForm::FieldClick::Nothing;
    cfg.hasRefresh = false;
    cfg.hasClose = true;
    cfg.keyNavigation = false;
    QList<DataFormBox> boxes;
    for (int i = 0; i < NoteBoxCount; ++i) {
        // Each box is bound to the field that noteField names for its index.
        DataFormBox b{m_txtFields[i], noteField(i)};
        // The five numeric boxes; these and the date keep the form's own conversion by column
        // type.
        const bool number = i == bxTovarTon || i == bxTotalFuel || i == bxTotalKM || i == bxTotalP
            || i == bxTotalR;
        // Texts are stored without leading and trailing blanks; the date and
        // the numbers are converted by their columns' types.
        if (!number && i != bxData)
            b.parse = [](const QString &t) {
                const QString s = trimSpaces(t);
                // A text of blanks only is stored as NULL, not as an empty string.
                return s.isEmpty() ? QVariant() : QVariant(s);
            };
        boxes.append(b);
    }
    // The connection is handed over unopened; load() opens it before the form's query runs.
    m_form = new DataForm(this, QStringLiteral("Razh"), m_conn, m_adoRazhRS, boxes, cfg);
    m_form->button("cmdAdd")->setText(QStringLiteral("&Добави"));
    m_form->button("cmdEdit")->setText(QStringLiteral("&Поправи"));
    m_form->button("cmdUpdate")->setText(QStringLiteral("&Запиши"));
    m_form->button("cmdCancel")->setText(QStringLiteral("&Отказ"));
    m_form->button("cmdDelete")->setText(QStringLiteral("&Изтрий"));
    m_form->button("cmdClose")->setText(QStringLiteral("Затвори"));
    // The move buttons record their name on pressed, which comes before clicked runs the move, so
    // reportError knows which move failed.
    for (const char *mv : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"}) {
        const QString name = QLatin1String(mv);
        connect(m_form->button(name), &QAbstractButton::pressed, this, [this, name] { m_lastMove = name; });
    }

    m_form->hooks.validate = [this] { return validate(); };
    m_form->hooks.writeExtra = [this](Connection &c) { writeFirms(c); };
    // Browsing shows the bound boxes; adding or correcting shows the lists, highlights the
    // required widgets and fills the lists again from the database.
    m_form->hooks.setButtons = [this](bool browsing) {
        ShowCombos(browsing);
        HighlightRequired(!browsing);
        // The lists are filled afresh for each add and correction.
        if (!browsing)
            fillLists();
    };
    // The answer of msgAsk decides whether the delete goes ahead.
    m_form->hooks.confirmDelete = [] {
        return msgAsk(joinLines({QStringLiteral("Изтривате информацията за ЧМР!"), QString(),
                                   QStringLiteral("Потвърдете изтриването на ЧМР!")}),
                        warningTitle());
    };
    // The command goes on as an int; reportError turns it back into DataForm::Command.
    m_form->hooks.reportError = [this](DataForm::Command cmd, const DbError &e) {
        reportError(int(cmd), e.number(), e.text());
    };

    // The number box is watched for leaving it; see eventFilter.
    m_txtFields[bxKursID]->installEventFilter(this);

    auto *top = new QHBoxLayout;
    top->addWidget(Frame1, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(m_Frame2);
    right->addWidget(m_Frame3);
    top->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Frame4, 1);
    bottom->addWidget(Frame5, 1);
    bottom->addWidget(Frame6, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(bottom);
    // The form's buttons and status line go under the frames.
    lay->addWidget(m_form->buttonsPanel());
    lay->addWidget(m_form->statusPanel());
    resize(860, 470);

    // The boxes in their order (each list after the box it stands for), then
    // the buttons.
    QList<QWidget *> chain;
    // Each list follows right after the box it covers, so Tab reaches whichever of the pair is
    // shown.
    for (int i = 0; i < NoteBoxCount; ++i) {
        chain << m_txtFields[i];
        if (i == bxDriverName) chain << m_ComboNameShof;
        if (i == bxTruckV) chain << m_ComboTruckV;
        if (i == bxTruckR) chain << m_ComboTruckR;
    }
    for (const char *b : {"cmdAdd", "cmdEdit", "cmdUpdate", "cmdDelete", "cmdCancel", "cmdClose", "cmdFirst",
                          "cmdPrevious", "cmdNext", "cmdLast"})
        chain << m_form->button(QLatin1String(b));
    // Each widget is chained to the next, in the order built above.
    for (int i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain.at(i), chain.at(i + 1));

    // The boxes keep the lists' height, so that the rows do not jump.
    for (int i : {bxDriverName, bxTruckV, bxTruckR})
        m_txtFields[i]->setMinimumHeight(m_ComboNameShof->sizeHint().height());
    // The screen starts browsing: boxes shown, lists hidden, nothing highlighted.
    ShowCombos(true);
    HighlightRequired(false);
}

InsideKurs::~InsideKurs() = default;

// False once the failure was reported, and showInsideKurs then deletes the screen; otherwise every
// note is listed in KursID order.
bool InsideKurs::load()
{
    try {
        m_conn.open(gConnStr);
    } catch (const DbError &e) {
        m_form->reportError(DataForm::CmdLoad, e);
        return false;
    }
    return m_form->open(QStringLiteral("SELECT * FROM ExternalKurs ORDER BY KursID"));
}

// True shows the three bound boxes, false the lists in their places; of each pair only one is
// visible.
void InsideKurs::ShowCombos(bool browse)
{
    m_txtFields[bxDriverName]->setVisible(browse);
    m_txtFields[bxTruckV]->setVisible(browse);
    m_txtFields[bxTruckR]->setVisible(browse);
    m_ComboNameShof->setVisible(!browse);
    m_ComboTruckV->setVisible(!browse);
    m_ComboTruckR->setVisible(!browse);
}

void InsideKurs::HighlightRequired(bool on)
{
    // The lists, not the boxes they cover, are highlighted, since only the lists are shown while
    // adding or correcting.
    QWidget *required[] = {m_txtFields[bxKursID], m_txtFields[bxData], m_ComboNameShof, m_ComboTruckV,
                           m_ComboTruckR};
    for (QWidget *w : required) {
        if (on) {
            QPalette p = w->palette();
            // The required widgets get a highlighted palette; turning it off gives back the
            // default palette.
            p.setColor(QPalette::Base, QColor(255, 255, 128));
            p.setColor(QPalette::Text, QColor(0, 0, 192));
            w->setPalette(p);
        } else {
            w->setPalette(QPalette());
        }
    }
}

// Each list is filled from the distinct non-empty values of its column, sorted with the BG
// collation; the trailers come from ExternalKurs itself, so only trailers of earlier notes are
// offered.
void InsideKurs::fillLists()
{
    struct List {
        QComboBox *combo;
        QLineEdit *box;
        const char *sql;
        const char *field;
    };
    const List lists[] = {
        {m_ComboNameShof, m_txtFields[bxDriverName],
         "SELECT DISTINCT ime FROM shof WHERE COALESCE(ime,'')<>'' ORDER BY ime COLLATE BG", "ime"},
        {m_ComboTruckV, m_txtFields[bxTruckV],
         "SELECT DISTINCT Kola FROM Config WHERE COALESCE(Kola,'')<>'' ORDER BY Kola COLLATE BG", "Kola"},
        {m_ComboTruckR, m_txtFields[bxTruckR],
         "SELECT DISTINCT TruckR FROM ExternalKurs WHERE COALESCE(TruckR,'')<>'' ORDER BY TruckR COLLATE BG",
         "TruckR"},
    };
    for (const auto &l : lists) {
        l.combo->clear();
        FillCombo(l.combo, QString::fromUtf8(l.sql), QString::fromLatin1(l.field));
        // The list starts with the note's own value (empty for a new note).
        l.combo->setCurrentIndex(-1);
        l.combo->setEditText(l.box->text());
        // The list widens for its longest entry.
        fitListToEntries(l.combo);
    }
}

// Null while adding or off any row; otherwise the ID of the note being corrected, passed to
// kursNumberTaken with the number so that the note's own row can be told apart from others.
QVariant InsideKurs::currentId() const
{
    if (m_form->isAdding() || m_adoRazhRS.bof() || m_adoRazhRS.eof())
        return QVariant();
    return m_adoRazhRS.value(QStringLiteral("ID"));
}

void InsideKurs::txtNumber_LostFocus()
{
    // Checks only while adding or correcting, and never inside a check already running: the
    // message boxes and setFocus below move the focus again.
    if (m_form->isBrowsing() || m_checkingNumber)
        return;
    QLineEdit *box0 = m_txtFields[bxKursID];
    const QString s = trimSpaces(box0->text());
    if (s.isEmpty())
        return;
    // The guard holds for the rest of the check and is undone on every return.
    QScopedValueRollback<bool> guard(m_checkingNumber, true);
    // A number that is too long is left as typed, unpadded, and the focus goes back to it.
    if (kursNumberTooLong(s)) {
        msgBox(numberTooLongMessage(), warningTitle(), true);
        box0->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString padded = padKursNumber(s);
    bool taken = false;
    try {
        taken = kursNumberTaken(m_conn, padded, currentId());
    } catch (const DbError &e) {
        // A database error is shown and the number counts as free; the padded text still goes into
        // the box.
        msgBox(e.text(), errorTitle(), true);
    }
    // The box shows the padded number even when it is taken, so the message is about the number as
    // it will be stored.
    box0->setText(padded);
    if (taken) {
        msgBox(duplicateNumberMessage(), errorTitle(), true);
        box0->setFocus(Qt::OtherFocusReason);
    }
}

// The checks run in order: lists into boxes, checkNote on all the texts, padding, then uniqueness;
// the first to fail shows its message and returns false.
bool InsideKurs::validate()
{
    // What the lists show is what is saved.
    m_txtFields[bxDriverName]->setText(m_ComboNameShof->currentText());
    m_txtFields[bxTruckV]->setText(m_ComboTruckV->currentText());
    m_txtFields[bxTruckR]->setText(m_ComboTruckR->currentText());

    QStringList texts;
    // The texts go in bx index order, the order checkNote reads them by.
    for (auto *b : m_txtFields)
        texts << b->text();
    const NoteCheck check = checkNote(texts);
    if (!check.ok()) {
        msgBox(check.message, warningTitle(), true);
        return false;
    }
    // The number is padded here too: a save can come without the box being left.
    QLineEdit *box0 = m_txtFields[bxKursID];
    const QString padded = padKursNumber(box0->text());
    box0->setText(padded);
    try {
        if (kursNumberTaken(m_conn, padded, currentId())) {
            msgBox(duplicateNumberMessage(), errorTitle(), true);
            // The guard keeps the move of the focus from starting the lost-focus check a second
            // time, which would show the same message twice.
            QScopedValueRollback<bool> guard(m_checkingNumber, true);
            box0->setFocus(Qt::OtherFocusReason);
            return false;
        }
    } catch (const DbError &e) {
        // A failed lookup is reported as a failed save.
        m_form->reportError(DataForm::CmdUpdate, e);
        return false;
    }
    return true;
}

// The four boxes from firstBox on, as typed, without trimming.
FirmTexts InsideKurs::typedFirm(int firstBox) const
{
    return {m_txtFields[firstBox]->text(), m_txtFields[firstBox + 1]->text(), m_txtFields[firstBox + 2]->text(),
            m_txtFields[firstBox + 3]->text()};
}

// Called by the form as writeExtra with the save's connection; each firm is appended only when
// appendFirmIfNew finds it new.
void InsideKurs::writeFirms(Connection &conn)
{
    appendFirmIfNew(conn, typedFirm(bxSendName));
    appendFirmIfNew(conn, typedFirm(bxResivName));
}

// A headline for the command, an empty line, then the database's own text.
void InsideKurs::reportError(int cmd, int number, const QString &text)
{
    QString line;
    switch (DataForm::Command(cmd)) {
    case DataForm::CmdLoad: line = QStringLiteral("ГРЕШКА при зареждане на ЧМР!"); break;
    case DataForm::CmdAdd: line = QStringLiteral("ГРЕШКА при добавяне на ЧМР!"); break;
    case DataForm::CmdEdit: line = QStringLiteral("ГРЕШКА при корекцията на ЧМР!"); break;
    case DataForm::CmdUpdate: line = QStringLiteral("ГРЕШКА при записа на ЧМР!"); break;
    case DataForm::CmdDelete: line = QStringLiteral("ГРЕШКА при изтриването на ЧМР!"); break;
    case DataForm::CmdCancel:
    case DataForm::CmdRefresh: return; // cancel ignores its errors; there is no refresh
    // The move button pressed last picks the headline; "cmdNext", or no move recorded yet, falls
    // through to the last two cases.
    case DataForm::CmdMove:
        if (m_lastMove == QLatin1String("cmdFirst"))
            line = QStringLiteral("ГРЕШКА при преместване на първия запис!");
        else if (m_lastMove == QLatin1String("cmdLast"))
            line = QStringLiteral("ГРЕШКА при преместване на последния запис!");
        else if (m_lastMove == QLatin1String("cmdPrevious"))
            line = QStringLiteral("ГРЕШКА при преместване на предходния запис!");
        else if (number == ErrMoveCancelled) {
            // A cancelled move gets a fixed second line instead of the database's text.
            msgBox(joinLines({QStringLiteral("ГРЕШКА при преместване на следващия запис!"), QString(),
                              QStringLiteral("Не мога да преместя записа.")}),
                   errorTitle(), true);
            return;
        } else
            line = QStringLiteral("ГРЕШКА при преместване на следващия!");
        break;
    }
    msgBox(joinLines({line, QString(), text}), errorTitle(), true);
}

// side is "Send" or "Resiv"; while browsing with no current note nothing happens.
void InsideKurs::pickFirm(const QString &side)
{
    // A firm goes into the note on screen: while browsing the pick starts its
    // correction, so that the firm can be saved or dropped like any change.
    if (m_form->isBrowsing()) {
        if (m_adoRazhRS.bof() || m_adoRazhRS.eof())
            return;
    }
    PickSide = side;
    // Empty when the picker was closed without a choice.
    const std::optional<FirmTexts> firm = SendResive::pick(this);
    if (firm) {
        // The sSr fields keep the last firm chosen.
        sSrName = firm->name;
        sSrAdres = firm->adres;
        sSrCity = firm->city;
        sSrCountry = firm->country;
        if (m_form->isBrowsing())
            m_form->cmdEdit();
        // Any other side gives -1, and no boxes are filled.
        const int first = PickSide == QLatin1String("Send") ? bxSendName
            : PickSide == QLatin1String("Resiv")            ? bxResivName
                                                            : -1;
        if (first >= 0 && !m_form->isBrowsing()) {
            m_txtFields[first]->setText(sSrName);
            m_txtFields[first + 1]->setText(sSrAdres);
            m_txtFields[first + 2]->setText(sSrCity);
            m_txtFields[first + 3]->setText(sSrCountry);
        }
    }
    // A picker closed without a choice leaves the block as it was.
    PickSide.clear();
}

// Three kinds of watched objects: the number box for leaving it, the firm frames for the right
// click, and the inner panels for clicks to swallow.
bool InsideKurs::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == m_txtFields[bxKursID] && event->type() == QEvent::FocusOut) {
        // Leaving the box, not the window: a message box or another window
        // taking the focus is no reason to check.
        // Nor is going to "Отказ" (the number is dropped) or "Запиши" (the save
        // checks the number itself): the message would come twice or block the
        // cancel.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // At FocusOut this is already the widget taking the focus.
        QWidget *next = QApplication::focusWidget();
        const bool toCommand = next
            && (next == m_form->button(QStringLiteral("cmdCancel"))
                || next == m_form->button(QStringLiteral("cmdUpdate")));
        // A focus taken by another window or a popup does not count as leaving the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !toCommand)
            txtNumber_LostFocus();
        // False lets the box handle its own FocusOut as usual.
        return false;
    }
    if (obj == m_Frame2 || obj == m_Frame3) {
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            pickFirm(obj == m_Frame2 ? QStringLiteral("Send") : QStringLiteral("Resiv"));
            // The right click is used up here; every other event on a frame goes on.
            return true;
        }
        return false;
    }
    if (obj == m_Picture1 || obj == m_Picture2) {
        // The inner panel keeps its clicks from reaching the frame.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Presses, releases and double clicks on a panel stop there and never reach the frame,
            // so only the frame's free margin and caption start a pick.
            return true;
        default:
            return false;
        }
    }
    return QDialog::eventFilter(obj, event);
}

void InsideKurs::keyPressEvent(QKeyEvent *e)
{
    // The screen has no keys of its own: Esc would hide it past "Затвори",
    // in the middle of a note being added.
    if (e->key() == Qt::Key_Escape) {
        // Esc is taken and does nothing; every other key goes to QDialog.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void showInsideKurs()
{
    // A screen that fails to load is deleted and nullptr returned; otherwise the focus starts on
    // "Добави".
    showSingle(s_instance, [] {
        auto *w = new InsideKurs(openingWindow());
        if (!w->load()) {
            delete w;
            return static_cast<InsideKurs *>(nullptr);
        }
        w->form()->button(QStringLiteral("cmdAdd"))->setFocus();
        return w;
    });
}

} // namespace kelm
