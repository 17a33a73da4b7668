/*
 * Builds the modal users dialog and checks a user before it is saved. Three line edits for name,
 * password and kind are bound through a DataForm to the Ime, Password and Vid columns of Users.
 * The form's validate hook runs checkUserFields on the box texts, then focuses the box that
 * failed. showPassWord builds the dialog, calls load to open the connection and the records, and
 * runs exec only when load succeeds.
 */
#include "shell/password.h"

#include "common/globals.h"
#include "dialogs/diainf.h"
#include "dialogs/messages.h"
#include "platform/boxlength.h"
#include "platform/dataform.h"
#include "platform/placement.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kelm {

namespace {
// Index into m_txtFields and the value written to *field. The label loop and the DataForm bindings
// use the same order, so reordering them changes which box takes the focus after an error.
enum { iName = 0, iPassword, iKind };
}

QString checkUserFields(const QString &name, const QString &password, const QString &kind,
                        const QString &signedInKind, int *field)
{
    // Every early return goes through fail. It records the failing box only when field is
    // non-null, then joins the two message lines.
    auto fail = [field](int box, const char *first, const char *second) {
        if (field)
            *field = box;
        return joinLines({QString::fromUtf8(first), QString::fromUtf8(second)});
    };
    // The messages state the 50-character limit literally, so changing either constant stops the
    // build until the texts are updated.
    static_assert(kUserNameLength == 50 && kPasswordLength == 50, "the messages name the most");
    switch (userNameFault(name)) {
    case CredentialFault::Blank:
        return fail(iName, "Няма въведено име на потребителя!", "Моля, въведете име на потребителя!");
    case CredentialFault::Hidden:
        return fail(iName, "Името на потребителя съдържа нов ред или скрит знак!", "Моля, въведете името отново!");
    case CredentialFault::TooLong:
        return fail(iName, "Името на потребителя е по-дълго от 50 знака!", "Моля, въведете по-кратко име!");
    case CredentialFault::None:
        break;
    }
    switch (passwordFault(password)) {
    case CredentialFault::Blank:
        return fail(iPassword, "Няма въведена парола на потребителя!", "Моля, въведете парола на потребителя!");
    case CredentialFault::Hidden:
        return fail(iPassword, "Паролата съдържа нов ред или скрит знак!", "Моля, въведете паролата отново!");
    case CredentialFault::TooLong:
        return fail(iPassword, "Паролата е по-дълга от 50 знака!", "Моля, въведете по-кратка парола!");
    case CredentialFault::None:
        break;
    }
    // The kind is checked in its stored form, the same conversion asKind applies when writing, so
    // the checked value is the saved value.
    const QString stored = userKindAsStored(kind);
    if (stored.isEmpty())
        return fail(iKind, "Няма въведен вид достъп!", "Моля, въведете една буква за вид достъп!");
    // This is checked on the stored form as well as limited while typing, because the stored form
    // is what gets written.
    if (stored.size() > kUserKindLength)
        return fail(iKind, "Вид достъп е повече от една буква!", "Моля, въведете една буква за вид достъп!");
    if (!isUserKind(stored))
        return fail(iKind, "Вид достъп не е буква!", "Моля, въведете една буква за вид достъп!");
    // Only a signed-in kind equal to exactly "A" may save the kind "A". An empty or any other
    // signed-in kind is refused.
    if (stored == QLatin1String("A") && signedInKind != QLatin1String("A"))
        return fail(iKind, "Само администратор дава вид достъп A!",
                    "Моля, въведете друг вид достъп на потребителя!");
    // An empty result means every box passed, which is how validate reads it.
    return QString();
}

PassWord::PassWord(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PassWord"));
    setWindowTitle(QStringLiteral("Пароли"));
    setModal(true);

    auto *frame = new QGroupBox(QStringLiteral("Потребители "), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *grid = new QGridLayout(frame);
    const char *labels[3] = {"Име:", "Парола:", "Вид достъп:"};
    for (int i = 0; i < 3; ++i) {
        auto *lbl = new QLabel(QString::fromUtf8(labels[i]), frame);
        lbl->setObjectName(QStringLiteral("lblLabels_%1").arg(i));
        m_txtFields[i] = new QLineEdit(frame);
        m_txtFields[i]->setObjectName(QStringLiteral("txtFields_%1").arg(i));
        lbl->setBuddy(m_txtFields[i]);
        grid->addWidget(lbl, i, 0);
        grid->addWidget(m_txtFields[i], i, 1);
    }
    m_txtFields[iName]->setMinimumWidth(200);
    limitTyping(m_txtFields[iName], kUserNameLength);
    limitTyping(m_txtFields[iPassword], kPasswordLength);
    limitTyping(m_txtFields[iKind], kUserKindLength);
    m_txtFields[iKind]->setMaximumWidth(40);
    grid->setColumnStretch(1, 1);

    DataForm::Config cfg;
    cfg.statusText = QStringLiteral(" Потребител №:");
    cfg.addText = QStringLiteral(" Нов потребител");
    cfg.editText = QStringLiteral(" Корекция на потребител");
    // A user goes only after both questions: with the focus on "Изтрий" one key
    // would remove a user who then cannot sign in.
    cfg.deletes = DataForm::Delete::TwoQuestions;
    cfg.errors = DataForm::Errors::MessageBox;
    cfg.firstLastBeep = true;
    cfg.fieldClick = DataForm::FieldClick::StartsEditing;
    // Name and password are stored exactly as typed: the sign-in compares whole
    // texts.
    auto asTyped = [](const QString &t) { return QVariant(t.isNull() ? QStringLiteral("") : t); };
    // The kind goes through userKindAsStored on write, matching what checkUserFields tested.
    auto asKind = [](const QString &t) { return QVariant(userKindAsStored(t)); };
    m_form = new DataForm(this, QString(), m_conn, m_adoPrimaryRS,
                          {{m_txtFields[iName], QStringLiteral("Ime"), {}, asTyped},
                           {m_txtFields[iPassword], QStringLiteral("Password"), {}, asTyped},
                           {m_txtFields[iKind], QStringLiteral("Vid"), {}, asKind}},
                          cfg);
    // The form gets false back from this hook whenever a box fails, after the message has been
    // shown and the box focused.
    m_form->hooks.validate = [this] { return validate(); };

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(frame);
    lay->addWidget(m_form->buttonsPanel());
    lay->addWidget(m_form->statusPanel());
    // The dialog takes the size of its contents and cannot be resized.
    lay->setSizeConstraint(QLayout::SetFixedSize);
}

PassWord::~PassWord() = default;

bool PassWord::validate()
{
    // This is overwritten by checkUserFields only on failure, and it is read only then.
    int field = iName;
    const QString msg = checkUserFields(m_txtFields[iName]->text(), m_txtFields[iPassword]->text(),
                                        m_txtFields[iKind]->text(), gUserVid, &field);
    if (msg.isEmpty())
        return true;
    DiaInf::show(QStringLiteral("ГРЕШКА при запис!"), msg);
    // The box the message is about, ready to be typed over.
    m_txtFields[field]->setFocus();
    m_txtFields[field]->selectAll();
    return false;
}

bool PassWord::load()
{
    // A DbError from opening is reported through the form as a load error and load returns false,
    // so showPassWord returns without showing the dialog.
    try {
        m_conn.open(gConnStr);
    } catch (const DbError &e) {
        m_form->reportError(DataForm::CmdLoad, e);
        return false;
    }
    // Administrators are neither shown nor editable here.
    return m_form->open(QStringLiteral("SELECT * FROM Users WHERE Vid<>'A' ORDER BY Vid"));
}

void showPassWord()
{
    // The dialog lives on the stack with openingWindow as parent. exec blocks until it closes, and
    // the dialog is destroyed on return.
    PassWord w(openingWindow());
    if (!w.load())
        return;
    w.exec();
}

} // namespace kelm
