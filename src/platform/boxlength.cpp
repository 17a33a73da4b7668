#include "platform/boxlength.h"

#include "platform/prompts.h"
#include "platform/visibletext.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace kelm {

namespace {

// The length a box's field holds, kept as the box's validator: a change of the
// user's that would make the text longer is refused whole, so the box keeps
// what it held. A box's own length limit would cut a longer insertion to fit
// instead, and a pasted "2026/001245" would become "2026/00124", a number nobody
// chose. Typing one more character into a full box just stops, as it always
// has; a longer insertion (pasted, dropped, put in by the middle button or an
// input method) is told with a message once the event is over.
//
// The same validator keeps hidden characters (visibletext.h) out of every change
// of the user's: they are left out without a word, as nobody sees them, so a
// pasted spreadsheet cell comes without its line feed.
//
// The validator watches the box's events (and those of its list, which hands
// keys and its context menu straight to the box) to tell typing from pasting:
// a key with text is typing, unless it is the paste shortcut.
class FieldLength : public QValidator {
public:
    FieldLength(QLineEdit *box, int length) : QValidator(box), m_box(box), m_length(length)
    {
        box->installEventFilter(this);
    }

    void setLength(int length) { m_length = length; }
    void watch(QObject *o) { o->installEventFilter(this); }

    State validate(QString &input, int &pos) const override
    {
        // A text the program put into the box (no change of the user's to undo
        // yet) is taken whole, however long: the save's check names it then. The
        // user may edit it within that length.
        if (!m_box->isUndoAvailable()) {
            m_whole = int(input.size());
            return Acceptable;
        }
        input = withoutHiddenCharacters(input, &pos);
        const int room = std::max(m_length, m_whole);
        if (input.size() <= room)
            return Acceptable;
        if (!m_typing)
            tell(room, int(input.size()));
        return Invalid;
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(e);
            m_typing = !key->text().isEmpty() && !key->matches(QKeySequence::Paste);
            break;
        }
        case QEvent::InputMethod:
            m_typing = static_cast<QInputMethodEvent *>(e)->commitString().size() <= 1;
            break;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            m_typing = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    void tell(int room, int wanted) const
    {
        if (m_telling)
            return;
        m_telling = true;
        QPointer<FieldLength> self(const_cast<FieldLength *>(this));
        afterMessages(m_box, [self, room, wanted] {
            if (!self)
                return;
            self->m_telling = false;
            promptInform(QStringLiteral("ВНИМАНИЕ!"),
                         QStringLiteral("Текстът не се побира в полето и не е поставен!\r"
                                        "Полето побира до %1 символа, а с него биха станали %2.")
                             .arg(room)
                             .arg(wanted));
        });
    }

    QLineEdit *m_box;
    int m_length;
    mutable int m_whole = 0;
    mutable bool m_telling = false;
    bool m_typing = false;
};

FieldLength *fieldLength(QLineEdit *box, int length)
{
    auto *v = dynamic_cast<FieldLength *>(const_cast<QValidator *>(box->validator()));
    if (v) {
        v->setLength(length);
        return v;
    }
    v = new FieldLength(box, length);
    box->setValidator(v);
    return v;
}

// Gives every text box shown without a validator of its own the rule of hidden
// characters, as it is first polished: record screens, grid cells and search
// dialogs alike.
class VisibleTextRule : public QObject {
public:
    explicit VisibleTextRule(QObject *parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("kelmVisibleTextRule"));
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Polish)
            if (auto *box = qobject_cast<QLineEdit *>(o); box && !box->validator())
                fieldLength(box, std::numeric_limits<int>::max());
        return false;
    }
};

void installRuleOnApplication()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && !app->findChild<QObject *>(QStringLiteral("kelmVisibleTextRule"), Qt::FindDirectChildrenOnly))
        app->installEventFilter(new VisibleTextRule(app));
}

} // namespace

void takeVisibleTextOnly()
{
    if (QCoreApplication::instance())
        installRuleOnApplication();
    else
        qAddPreRoutine(installRuleOnApplication);
}

void limitTyping(QLineEdit *box, int length)
{
    fieldLength(box, length);
}

void limitTyping(QComboBox *box, int length)
{
    if (QLineEdit *edit = box->lineEdit())
        fieldLength(edit, length)->watch(box);
}

void setWholeText(QLineEdit *box, const QString &text)
{
    box->setText(text);
}

void setWholeText(QComboBox *box, const QString &text)
{
    if (QLineEdit *edit = box->lineEdit())
        setWholeText(edit, text);
    else
        box->setEditText(text);
}

} // namespace kelm
