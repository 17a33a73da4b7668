/*
 * Loads the single company row of KelmCfg into the program's firm globals and the data currency,
 * and provides the non-modal "Инициализация" dialog that edits it. readCompanyRow opens its own
 * connection and reads the row with the lowest ID. LoadCompanyData and Personal::Form_Load both
 * normalize that row and set the globals. The dialog keeps the row as it was read (m_read) and the
 * normalized values it showed (m_shown). OK validates the boxes, writes them in a transaction only
 * while the row is unchanged, then updates the globals and calls the company-changed handler.
 * reject compares the typed values with m_shown before edits are lost.
 */
#include "shell/companydata.h"

#include "common/currency.h"
#include "common/globals.h"
#include "common/textchecks.h"
#include "dialogs/diainf.h"
#include "dialogs/dialog.h"
#include "dialogs/messages.h"
#include "dialogs/mousepointer.h"
#include "platform/database.h"
#include "platform/singlewindow.h"
#include "platform/version.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelm {

namespace {


// Set by setCompanyChangedHandler and called after a successful save; while it is empty,
// notifyCompanyChanged does nothing.
std::function<void()> s_companyChanged;
// Tracks the one dialog built by showPersonal; it becomes null once the dialog is deleted
// (WA_DeleteOnClose), so instance() then returns null.
QPointer<Personal> s_personal;

// Shown when KelmCfg has no row; the caller then returns false.
void showMissingRow()
{
    msgBox(QStringLiteral("Липсват данни!") + QLatin1Char('\r') + QStringLiteral("Излизам от програмата!"),
           QStringLiteral("ВНИМАНИЕ!"), BoxIcon::Exclamation);
}

// Used for the optional fields only: after trimSpaces, a field left empty becomes a single space
// rather than an empty string.
QString optional(const QString &s)
{
    const QString t = trimSpaces(s);
    return t.isEmpty() ? QStringLiteral(" ") : t;
}

// Maps the KelmCfg columns to the struct; UserGSM goes to gsm, which the dialog shows in
// txtFirmaFax under the label "GSM:".
CompanyData fromRow(const Recordset &rs)
{
    auto f = [&](const char *field) { return rs.value(QLatin1String(field)).toString(); };
    CompanyData d;
    d.name = f("UserName");
    d.address = f("UserAdres");
    d.mol = f("UserMOL");
    d.bulstat = f("UserBULSTAT");
    d.taxNo = f("UserDanN");
    d.email = f("UserEmail");
    d.city = f("UserCity");
    d.country = f("UserCountry");
    d.tel = f("UserTel");
    d.gsm = f("UserGSM");
    d.url = f("UserURL");
    return d;
}

// Copies every field into the firm globals the rest of the program reads; the callers here always
// pass normalized data.
void setGlobals(const CompanyData &d)
{
    gFirmName = d.name;
    gFirmAddress = d.address;
    gFirmTel = d.tel;
    gFirmGSM = d.gsm;
    gFirmCity = d.city;
    gFirmMOL = d.mol;
    gFirmBulstat = d.bulstat;
    gFirmTaxNo = d.taxNo;
    gFirmEmail = d.email;
    gFirmCountry = d.country;
    gFirmURL = d.url;
}

// The currency a company row names; a row of a database before the column knew
// only leva.
Currency storedCurrency(const Recordset &rs)
{
    // An unknown or empty code also gives leva, since currencyFromCode's empty result falls back
    // to Currency::Leva.
    return currencyFromCode(rs.value(QStringLiteral("Valuta")).toString()).value_or(Currency::Leva);
}

// Reads the one company row and the currency of the data; false when the table
// has none. Throws DbError.
bool readCompanyRow(CompanyData *d, RowAsRead *read, Currency *currency)
{
    Connection conn;
    conn.open(gConnStr);
    Recordset rs;
    // With more than one row, ORDER BY ID makes the lowest ID the one used.
    rs.open(conn, QStringLiteral("SELECT * FROM KelmCfg ORDER BY ID"));
    if (rs.recordCount() == 0)
        return false;
    rs.moveFirst();
    *d = fromRow(rs);
    *currency = storedCurrency(rs);
    // Only Form_Load asks for the row as read, keeping it for the write-conflict check on save;
    // LoadCompanyData passes null.
    if (read)
        *read = rs.rowAsRead();
    rs.close();
    conn.close();
    return true;
}

} // namespace

void setCompanyChangedHandler(std::function<void()> handler)
{
    s_companyChanged = std::move(handler);
}

void notifyCompanyChanged()
{
    if (s_companyChanged)
        s_companyChanged();
}

// The five required fields are only trimmed, so they may end up empty and are then caught by
// companyDataProblem; the optional ones go through optional().
CompanyData normalizedCompanyData(const CompanyData &d)
{
    CompanyData n;
    n.name = trimSpaces(d.name);
    n.address = trimSpaces(d.address);
    n.city = trimSpaces(d.city);
    n.tel = trimSpaces(d.tel);
    n.gsm = trimSpaces(d.gsm);
    n.mol = optional(d.mol);
    n.bulstat = optional(d.bulstat);
    n.taxNo = optional(d.taxNo);
    n.email = optional(d.email);
    n.country = optional(d.country);
    n.url = optional(d.url);
    return n;
}

// Returns the first missing required field as two lines (what is missing, then a request), or an
// empty list. The fields are checked in this order: name, address, city, tel, gsm; the gsm message
// speaks of the fax number.
QStringList companyDataProblem(const CompanyData &d)
{
    if (IsBlank(d.name))
        return {QStringLiteral("Името на фирмата не е въведено!"), QStringLiteral("Моля, въведете името на фирмата!")};
    if (IsBlank(d.address))
        return {QStringLiteral("Адреса на фирмата не е въведен!"), QStringLiteral("Моля, въведете адреса на фирмата!")};
    if (IsBlank(d.city))
        return {QStringLiteral("Населеното място на фирмата не е въведено!"),
                QStringLiteral("Моля, въведете населеното място на фирмата!")};
    if (IsBlank(d.tel))
        return {QStringLiteral("Телефона на фирмата не е въведен!"), QStringLiteral("Моля, въведете телефона на фирмата!")};
    if (IsBlank(d.gsm))
        return {QStringLiteral("Номера на факса на фирмата не е въведен!"),
                QStringLiteral("Моля, въведете номера на факса на фирмата!")};
    return {};
}

// Unlike Form_Load, this also sets the data currency from the row. A missing row or a DbError is
// shown to the user and gives false, leaving the globals unchanged.
bool LoadCompanyData()
{
    WaitCursor wait;
    CompanyData d;
    Currency currency = Currency::Leva;
    try {
        if (!readCompanyRow(&d, nullptr, &currency)) {
            showMissingRow();
            return false;
        }
    } catch (const DbError &e) {
        msgBox(e.text(), QStringLiteral("ВНИМАНИЕ!"), true);
        return false;
    }
    setGlobals(normalizedCompanyData(d));
    setDataCurrency(currency);
    return true;
}

QString currencyCaption(Currency c)
{
    // The currency's word followed by its code in parentheses.
    return currencyWord(c) + QStringLiteral(" (") + currencyCode(c) + QLatin1Char(')');
}

// ---------------------------------------------------------------------------

Personal *Personal::instance()
{
    return s_personal.data();
}

Personal::Personal(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Personal"));
    setWindowTitle(QStringLiteral(" Инициализация"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // Deleted on close, which clears s_personal, so each opening builds and loads a fresh dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    Frame1 = new QGroupBox(QStringLiteral("Данни за фирмата "), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *grid = new QGridLayout(Frame1);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    // Every box is created in Frame1; the required ones get a yellow base with dark blue text.
    auto box = [this](const char *name, bool required) {
        auto *e = new QLineEdit(Frame1);
        e->setObjectName(QLatin1String(name));
        if (required) {
            // The boxes that must be filled stand out in pale yellow.
            QPalette p = e->palette();
            p.setColor(QPalette::Base, QColor(255, 255, 128));
            p.setColor(QPalette::Text, QColor(0, 0, 128));
            e->setPalette(p);
        }
        return e;
    };
    txtFirmaName = box("txtFirmaName", true);
    txtFirmaAdres = box("txtFirmaAdres", true);
    txtFirmaCity = box("txtFirmaCity", true);
    txtFirmaCountry = box("txtFirmaCountry", false);
    txtFirmaDanN = box("txtFirmaDanN", false);
    txtFirmaBULSTAT = box("txtFirmaBULSTAT", false);
    txtFirmaMOL = box("txtFirmaMOL", false);
    txtFirmaEmail = box("txtFirmaEmail", false);
    txtFirmaTel = box("txtFirmaTel", true);
    txtFirmaFax = box("txtFirmaFax", true);
    txtFirmaURL = box("txtFirmaURL", false);

    // Right-aligned labels whose buddy is the box they name, so a label's mnemonic moves focus to
    // that box.
    auto label = [this](const char *text, QLineEdit *buddy) {
        auto *l = new QLabel(QString::fromUtf8(text), Frame1);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // Rows: name; address; city, country; tax no, BULSTAT; manager; e-mail;
    // telephone, GSM; URL. One-box rows span the width of the two-box rows.
    auto wide = [&](int row, const char *text, QLineEdit *e) {
        grid->addWidget(label(text, e), row, 0);
        grid->addWidget(e, row, 1, 1, 3);
    };
    auto pair = [&](int row, const char *t1, QLineEdit *e1, const char *t2, QLineEdit *e2) {
        grid->addWidget(label(t1, e1), row, 0);
        grid->addWidget(e1, row, 1);
        grid->addWidget(label(t2, e2), row, 2);
        grid->addWidget(e2, row, 3);
    };
    wide(0, "Име:", txtFirmaName);
    wide(1, "Адрес:", txtFirmaAdres);
    pair(2, "Град:", txtFirmaCity, "Държава:", txtFirmaCountry);
    pair(3, "Дан.№:", txtFirmaDanN, "БУЛСТАТ:", txtFirmaBULSTAT);
    wide(4, "МОЛ:", txtFirmaMOL);
    wide(5, "E-mail:", txtFirmaEmail);
    pair(6, "Телефон:", txtFirmaTel, "GSM:", txtFirmaFax);
    wide(7, "URL:", txtFirmaURL);
    // The currency is the data's, changed only by the conversion command: shown,
    // never typed (a new word here would not convert a single amount).
    lblValuta = new QLabel(Frame1);
    lblValuta->setObjectName(QStringLiteral("lblValuta"));
    lblValuta->setTextInteractionFlags(Qt::NoTextInteraction);
    auto *valutaCaption = new QLabel(QStringLiteral("Валута:"), Frame1);
    valutaCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(valutaCaption, 8, 0);
    grid->addWidget(lblValuta, 8, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(1, 150);
    grid->setColumnMinimumWidth(3, 150);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Отказ"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(cmdCancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Frame1);
    main->addLayout(buttons);
    // The dialog keeps the size its layout asks for, matching the fixed-size window hint.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // The tab order starts at OK and does not follow the grid: country comes after e-mail, and the
    // GSM box (txtFirmaFax) comes before telephone.
    const QList<QWidget *> order = {OKButton,       txtFirmaName,  txtFirmaAdres,  txtFirmaDanN,
                                    txtFirmaBULSTAT, txtFirmaMOL,   txtFirmaEmail,  txtFirmaCountry,
                                    txtFirmaCity,    txtFirmaFax,   txtFirmaTel,    txtFirmaURL,
                                    cmdCancel};
    // Chains each neighbouring pair in the list, so Tab runs through them in list order.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    connect(OKButton, &QPushButton::clicked, this, &Personal::OKButton_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &Personal::cmdCancel_Click);
    OKButton->setFocus();
}

Personal::~Personal() = default;

// Fills the boxes from the stored row and sets the globals. On a missing row or a DbError it shows
// a message and returns false, and showPersonal then deletes the dialog. m_shown becomes the
// normalized values, so closing right after loading asks nothing.
bool Personal::Form_Load()
{
    WaitCursor wait;
    CompanyData d;
    Currency currency = Currency::Leva;
    try {
        if (!readCompanyRow(&d, &m_read, &currency)) {
            showMissingRow();
            return false;
        }
    } catch (const DbError &e) {
        DiaInf::show(QStringLiteral("ВНИМАНИЕ!"), e.text());
        return false;
    }
    const CompanyData n = normalizedCompanyData(d);
    setGlobals(n);
    // Shown as stored, but this copy's currency is left as start-up, a restore or
    // the conversion set it: screens open in this copy hold figures of that
    // currency, and the check of every save compares the two.
    lblValuta->setText(currencyCaption(currency));
    m_shown = n;
    txtFirmaName->setText(n.name);
    txtFirmaAdres->setText(n.address);
    txtFirmaMOL->setText(n.mol);
    txtFirmaBULSTAT->setText(n.bulstat);
    txtFirmaDanN->setText(n.taxNo);
    txtFirmaEmail->setText(n.email);
    txtFirmaCity->setText(n.city);
    txtFirmaCountry->setText(n.country);
    txtFirmaTel->setText(n.tel);
    txtFirmaFax->setText(n.gsm);
    txtFirmaURL->setText(n.url);
    return true;
}

CompanyData Personal::typed() const
{
    CompanyData d;
    d.name = txtFirmaName->text();
    d.address = txtFirmaAdres->text();
    d.mol = txtFirmaMOL->text();
    d.bulstat = txtFirmaBULSTAT->text();
    d.taxNo = txtFirmaDanN->text();
    d.email = txtFirmaEmail->text();
    d.city = txtFirmaCity->text();
    d.country = txtFirmaCountry->text();
    d.tel = txtFirmaTel->text();
    d.gsm = txtFirmaFax->text();
    d.url = txtFirmaURL->text();
    return d;
}

void Personal::OKButton_Click()
{
    const CompanyData d = typed();
    // The raw typed text is checked before normalizing, so a required box holding only what
    // IsBlank ignores is reported as missing.
    const QStringList problem = companyDataProblem(d);
    if (!problem.isEmpty()) {
        msgBox(problem.join(QStringLiteral("\r\n\r\n")), QStringLiteral("   ВНИМАНИЕ!"), true);
        return;
    }
    const CompanyData n = normalizedCompanyData(d);
    try {
        WaitCursor wait;
        Connection conn;
        conn.open(gConnStr);
        // Writes inside a transaction so that no partial update is left when updateRowAsRead
        // throws.
        conn.beginTrans();
        try {
            // Only while the row is as this screen read it: another user's
            // change meanwhile is not written over.
            updateRowAsRead(
                conn, m_read,
                {QStringLiteral("UserName"), QStringLiteral("UserAdres"), QStringLiteral("UserCity"),
                 QStringLiteral("UserCountry"), QStringLiteral("UserDanN"), QStringLiteral("UserBULSTAT"),
                 QStringLiteral("UserMOL"), QStringLiteral("UserEmail"), QStringLiteral("UserTel"),
                 QStringLiteral("UserGSM"), QStringLiteral("UserURL")},
                {n.name, n.address, n.city, n.country, n.taxNo, n.bulstat, n.mol, n.email, n.tel, n.gsm, n.url});
            conn.commitTrans();
        } catch (...) {
            // Any exception rolls back and is rethrown: a DbError reaches the outer handler, and
            // any other exception propagates out of the slot.
            conn.rollbackTrans();
            throw;
        }
        conn.close();
    } catch (const DbError &e) {
        // Changed by another user: the boxes show the company's data as stored now.
        if (e.number() == ErrWriteConflict)
            Form_Load();
        DiaInf::show(QStringLiteral("ГРЕШКА при запис!"), e.text());
        return;
    }
    // Reached only after the commit; m_shown equals what was typed, so the close below goes
    // through reject without asking.
    setGlobals(n);
    m_shown = n;
    notifyCompanyChanged();
    // QDialog's close event calls reject(), which finds no unsaved change and closes;
    // WA_DeleteOnClose then deletes the dialog.
    close();
}

void Personal::cmdCancel_Click()
{
    // Makes reject skip the unsaved-data question for this close only; the flag is cleared again
    // right after.
    m_dropTyped = true;
    close();
    m_dropTyped = false;
}

void Personal::reject()
{
    // Esc, the close box and the main window closing come here. What was typed
    // is written only by "OK"; when some would be lost, the user decides, Enter
    // keeping the window. "Отказ" is the user's own choice to drop it.
    const auto fields = [](const CompanyData &d) {
        return QStringList{d.name, d.address, d.mol, d.bulstat, d.taxNo, d.email,
                           d.city, d.country, d.tel, d.gsm, d.url};
    };
    // Typed and shown values are compared after normalizing, field by field, so a difference that
    // normalizing removes is not counted as a loss. Because the default answer is Cancel, Enter
    // keeps the window; returning here leaves the dialog open.
    if (!m_dropTyped && fields(normalizedCompanyData(typed())) != fields(m_shown)
        && !Dialog::ask(QStringLiteral("ВНИМАНИЕ!"),
                        joinLines({QStringLiteral("Данните за фирмата не са записани!"),
                                   QStringLiteral("При затваряне те ще бъдат загубени."),
                                   QStringLiteral("Да затворя ли без запис?")}),
                        Dialog::Default::Cancel))
        return;
    QDialog::reject();
}

void showPersonal(QWidget *parent)
{
    // The factory builds the dialog and loads the row; when loading fails it deletes the dialog
    // and returns null, so no dialog is shown.
    showSingle(s_personal, [parent] {
        auto *w = new Personal(parent);
        if (!w->Form_Load()) {
            delete w;
            return static_cast<Personal *>(nullptr);
        }
        // Focus is set again after loading, so the dialog opens on OK with the tab order starting
        // there.
        w->OKButton->setFocus();
        return w;
    });
}

} // namespace kelm
