/*
 * Builds a modal form that asks for the server's password and hands back what was typed as UTF-8
 * bytes. askServerPassword creates the form on the stack, runs it with exec, and reads the
 * password only when the form was accepted.
 */
#include "shell/serverpassword.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kelm {

ServerPassword::ServerPassword(const QString &prompt, const QString &refusal, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ServerPassword"));
    setWindowTitle(QStringLiteral("Парола за сървъра"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    lblRefusal = new QLabel(refusal, this);
    lblRefusal->setObjectName(QStringLiteral("lblRefusal"));
    lblRefusal->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblRefusal->setWordWrap(true);
    // The refusal line is hidden while empty, so at the first ask only the prompt shows above the
    // box.
    lblRefusal->setVisible(!refusal.isEmpty());

    lblPrompt = new QLabel(prompt, this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);

    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setToolTip(QStringLiteral("Въведи паролата за сървъра"));
    lblPrompt->setBuddy(txtPassword);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Отказ"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setToolTip(QStringLiteral("Програмата ще бъде затворена"));
    // With auto-default off, Enter still presses OK even while Отказ has the focus.
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblRefusal);
    layout->addWidget(lblPrompt);
    layout->addWidget(txtPassword);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(360);
    txtPassword->setFocus();
    // The size is settled first so that rect() gives the final size when the form is centred on
    // the primary screen below.
    adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

QByteArray ServerPassword::password() const
{
    return txtPassword->text().toUtf8();
}

bool askServerPassword(const QString &prompt, const QString &refusal, QByteArray *password)
{
    ServerPassword form(prompt, refusal);
    // Отказ, Esc and the close box all end in reject, so any of them returns false and leaves
    // *password as it was.
    if (form.exec() != QDialog::Accepted)
        return false;
    *password = form.password();
    return true;
}

} // namespace kelm
