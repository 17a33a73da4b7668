#pragma once
// The small form that asks for the database server's password at start, when the
// server wants one and libpq finds none (~/.pgpass, PGPASSFILE). What is typed is
// hidden and kept in memory only.

#include <QByteArray>
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelm {

class ServerPassword : public QDialog {
    Q_OBJECT
public:
    // prompt names the role and the server; refusal (shown above it) says why the
    // last password was not taken, empty at the first ask.
    ServerPassword(const QString &prompt, const QString &refusal, QWidget *parent = nullptr);

    QLabel *lblRefusal;
    QLabel *lblPrompt;
    QLineEdit *txtPassword;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

    // The password typed, after OK.
    QByteArray password() const;
};

// Shows the form modally: true with the typed password after OK, false after
// "Отказ" (Esc, the close box). A ServerPasswordAsk for openServerDatabase.
bool askServerPassword(const QString &prompt, const QString &refusal, QByteArray *password);

} // namespace kelm
