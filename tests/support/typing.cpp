/*
 * Sends text as one key click per character; retypeText sets a combo's edit text, or empties a
 * line edit and types.
 */
#include "typing.h"
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void retypeText(QWidget *w, const QString &text)
{
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        c->setEditText(text);
        return;
    }
    auto *le = qobject_cast<QLineEdit *>(w);
    le->setFocus();
    // Selecting everything before del empties the box, so the typed text replaces it.
    le->selectAll();
    le->del();
    typeText(le, text);
}
