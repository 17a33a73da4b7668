/*
 * Settings dialog with two tabs. The first tab edits cars in the Config table through a DataForm
 * that does the adding, editing and deleting. The second edits six distance-band tariffs in the
 * first row of Tarifi, which only "Запиши" writes, inside a transaction. load must succeed before
 * exec, and showOptions keeps that order. The free check functions return a message text, empty
 * when the input is accepted. validateCar, tariffEdited and saveTariffs show those messages.
 * reject compares the boxes with the texts captured when they were filled (m_carShown,
 * m_tariffsShown) to warn before typed values are lost.
 */
#include "fleet/options.h"

#include "common/globals.h"
#include "common/textchecks.h"
#include "dialogs/diainf.h"
#include "dialogs/dialog.h"
#include "dialogs/messages.h"
#include "platform/boxlength.h"
#include "platform/dataform.h"
#include "platform/numbers.h"
#include "platform/placement.h"
#include "platform/version.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

namespace kelm {

namespace {
// Indices into m_txtFields1 and the car labels. The grid and the focus order place the boxes in a
// different order from this one.
enum { iKola = 0, iRazhod, iProcent, iTon };

// A car's norm, pay or load and a tariff are never below zero: every amount
// computed from a negative one would be wrong. Nothing for such a text, as for
// one that is no number or is beyond the bound.
std::optional<double> parseSetting(const QString &text, double bound)
{
    return parseAmount(text, bound);
}

// A refused setting's message, with a further line saying why when the text is
// a number all the same: below zero, or above the bound.
QString settingRefusal(const QStringList &lines, const QString &typed, double bound)
{
    const QString message = joinLines(lines);
    // A negative number gets its own extra line. For example "-3" gives the message, a CR and "not
    // below 0". For any other text, amountRefusal decides the extra line.
    if (const auto v = parseNumber(typed); v && *v < 0)
        return message + QLatin1Char('\r') + QStringLiteral("Числото не може да бъде по-малко от 0.");
    return amountRefusal(message, typed, bound);
}
} // namespace

QStringList tariffFields()
{
    // The six names pair by position with tariffLabels and with the m_text boxes. showTariffs and
    // saveTariffs rely on that order.
    return {QStringLiteral("Trf_20"),     QStringLiteral("Trf_20-30"),   QStringLiteral("Trf_30-50"),
            QStringLiteral("Trf_50-100"), QStringLiteral("Trf_100-200"), QStringLiteral("Trf_200")};
}

QStringList tariffLabels()
{
    return {QStringLiteral("До 20 км"),    QStringLiteral("20 - 30 км"),   QStringLiteral("30 - 50 км"),
            QStringLiteral("50 - 100 км"), QStringLiteral("100 - 200 км"), QStringLiteral("Над 200 км")};
}

QString checkTariffTyping(const QString &text)
{
    // An empty box is where a new value starts, not a mistake.
    if (text.isEmpty() || parseSetting(text, limits::kPrice))
        return QString();
    return settingRefusal({QStringLiteral("Въведения символ е невалиден!"), QStringLiteral("Моля, въведете друг.")},
                          text, limits::kPrice);
}

std::optional<int> firstBadTariff(const QStringList &texts)
{
    // Stops at the first failing index, so a save reports only one bad band even when several are
    // wrong.
    for (int i = 0; i < texts.size(); ++i)
        if (!parseSetting(texts.at(i), limits::kPrice))
            return i;
    return std::nullopt;
}

QString checkCarFields(const CarFields &f, bool kolaTaken)
{
    // The checks run in this order and stop at the first failure: blank, too long, number taken,
    // then norm, percent and tonnage. A car with a taken number and a bad norm is therefore told
    // only about the number.
    if (IsBlank(f.kola))
        return joinLines({QStringLiteral("Няма въведен номер на колата!"),
                          QStringLiteral("Моля, въведете номер на колата!")});
    if (CompareLen(f.kola, kCarLength) == 1)
        return joinLines({QStringLiteral("Номера на колата е по-дълъг от разрешения!"),
                          QStringLiteral("Моля, въведете до %1 символа за номер на колата!").arg(kCarLength)});
    if (kolaTaken)
        return joinLines({QStringLiteral("Вече има кола с този номер!"),
                          QStringLiteral("Моля, въведете друг номер на колата!")});
    if (!parseSetting(f.Razhod, limits::kLitres))
        return settingRefusal({QStringLiteral("Невалиден разход на 100км!"),
                               QStringLiteral("Моля, въведете число за разход на 100км!")},
                              f.Razhod, limits::kLitres);
    if (!parseSetting(f.Procent, limits::kPercent))
        return settingRefusal({QStringLiteral("Невалиден процент заплата!"),
                               QStringLiteral("Моля, въведете число за процент заплата!")},
                              f.Procent, limits::kPercent);
    if (!parseSetting(f.Ton, limits::kTons))
        return settingRefusal({QStringLiteral("Невалиден тонаж!"), QStringLiteral("Моля, въведете число за тонаж!")},
                              f.Ton, limits::kTons);
    return QString();
}

Options::Options(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Options"));
    setWindowTitle(screenCaption(QStringLiteral("Настройки")));
    setModal(true);

    m_tbsOptions = new QTabWidget(this);
    m_tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    // Page 0 holds the cars and page 1 the tariffs. selectTab and the Ctrl+Tab handling count on
    // exactly these two pages.
    for (int i = 0; i < 2; ++i) {
        m_picOptions[i] = new QWidget;
        m_picOptions[i]->setObjectName(QStringLiteral("picOptions_%1").arg(i));
    }

    // "Коли"
    const char *labels1[4] = {"Кола №", "Разход на 100км", "Процент заплата", "Тонаж"};
    QLabel *lbl1[4];
    for (int i = 0; i < 4; ++i) {
        m_txtFields1[i] = new QLineEdit(m_picOptions[0]);
        m_txtFields1[i]->setObjectName(QStringLiteral("txtFields1_%1").arg(i));
        m_txtFields1[i]->setFixedWidth(110);
        // No longer than a trip's car, which a longer number could never get.
        if (i == iKola)
            limitTyping(m_txtFields1[i], kCarLength);
        lbl1[i] = new QLabel(QString::fromUtf8(labels1[i]), m_picOptions[0]);
        lbl1[i]->setObjectName(QStringLiteral("lblLabels1_%1").arg(i));
        lbl1[i]->setBuddy(m_txtFields1[i]);
    }
    auto *carGrid = new QGridLayout;
    carGrid->addWidget(lbl1[iKola], 0, 0);
    carGrid->addWidget(m_txtFields1[iKola], 0, 1);
    carGrid->addWidget(lbl1[iRazhod], 0, 2);
    carGrid->addWidget(m_txtFields1[iRazhod], 0, 3);
    carGrid->addWidget(lbl1[iTon], 1, 0);
    carGrid->addWidget(m_txtFields1[iTon], 1, 1);
    carGrid->addWidget(lbl1[iProcent], 1, 2);
    carGrid->addWidget(m_txtFields1[iProcent], 1, 3);
    carGrid->setColumnMinimumWidth(2, 120);
    carGrid->setHorizontalSpacing(12);
    carGrid->setColumnStretch(4, 1);

    DataForm::Config cfg;
    cfg.statusText = QStringLiteral("Кола № ");
    cfg.addText = QStringLiteral("Добавяне");
    cfg.editText = QStringLiteral("Корекция");
    cfg.deletes = DataForm::Delete::TwoQuestions;
    cfg.errors = DataForm::Errors::InfoBox;
    cfg.firstLastBeep = false;
    cfg.fieldClick = DataForm::FieldClick::Nothing;
    cfg.hasClose = false;      // the form's own "Затвори" closes
    cfg.keyNavigation = false; // the page has no keys for moving between cars
    // Surrounding spaces are removed from the car number, and a number of only spaces is stored as
    // null.
    auto trimmed = [](const QString &t) {
        const QString s = trimSpaces(t);
        return s.isEmpty() ? QVariant() : QVariant(s);
    };
    // Listed in the order the boxes take the focus.
    m_form = new DataForm(m_picOptions[0], QStringLiteral("1"), m_conn, m_adoConfigRS,
                          {{m_txtFields1[iTon], QStringLiteral("Ton")},
                           {m_txtFields1[iProcent], QStringLiteral("Procent")},
                           {m_txtFields1[iRazhod], QStringLiteral("Razhod")},
                           {m_txtFields1[iKola], QStringLiteral("kola"), {}, trimmed}},
                          cfg);
    m_form->hooks.validate = [this] { return validateCar(); };
    // While the form is not browsing, the box texts at the time of the call are captured.
    // unsavedWork later compares against them. Back in browsing the capture is cleared, so nothing
    // counts as unsaved.
    m_form->hooks.setButtons = [this](bool browsing) {
        m_carShown = browsing ? QStringList() : carTexts();
    };
    auto *page0 = new QVBoxLayout(m_picOptions[0]);
    page0->addLayout(carGrid);
    page0->addStretch(1);
    page0->addWidget(m_form->buttonsPanel());
    page0->addWidget(m_form->statusPanel());
    // Focus runs Ton, Procent, Razhod, Kola, the order of the DataForm list, not the grid's
    // reading order.
    setTabOrder(m_txtFields1[iTon], m_txtFields1[iProcent]);
    setTabOrder(m_txtFields1[iProcent], m_txtFields1[iRazhod]);
    setTabOrder(m_txtFields1[iRazhod], m_txtFields1[iKola]);

    // "Тарифи"
    const QStringList labels2 = tariffLabels();
    auto *trfGrid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        m_text[i] = new QLineEdit(m_picOptions[1]);
        m_text[i]->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        m_text[i]->setFixedWidth(100);
        m_text[i]->setAlignment(Qt::AlignRight);
        auto *l = new QLabel(labels2.at(i), m_picOptions[1]);
        l->setObjectName(QStringLiteral("lblLabels2_%1").arg(i));
        l->setBuddy(m_text[i]);
        // Bands 0–2 take columns 0–1 and bands 3–5 take columns 2–3, on row i % 3. For example
        // band 4 ("100 - 200 км") lands on row 1, columns 2 and 3.
        const int col = i < 3 ? 0 : 2;
        trfGrid->addWidget(l, i % 3, col);
        trfGrid->addWidget(m_text[i], i % 3, col + 1);
        QLineEdit *box = m_text[i];
        // textEdited, unlike textChanged, is not emitted by setText, so showTariffs filling the
        // boxes triggers no check.
        connect(box, &QLineEdit::textEdited, this, [this, box] { tariffEdited(box); });
    }
    trfGrid->setHorizontalSpacing(12);
    trfGrid->setColumnMinimumWidth(2, 100);
    trfGrid->setColumnStretch(4, 1);
    m_cmdUpdate2 = new QPushButton(QStringLiteral("Запиши"), m_picOptions[1]);
    m_cmdUpdate2->setObjectName(QStringLiteral("cmdUpdate2"));
    // Without auto-default, Enter in a tariff box does not press "Запиши".
    m_cmdUpdate2->setAutoDefault(false);
    m_cmdUpdate2->setMinimumWidth(81);
    connect(m_cmdUpdate2, &QPushButton::clicked, this, [this] { saveTariffs(); });
    auto *page1 = new QVBoxLayout(m_picOptions[1]);
    page1->addLayout(trfGrid);
    page1->addStretch(1);
    auto *b2 = new QHBoxLayout;
    b2->addWidget(m_cmdUpdate2);
    b2->addStretch(1);
    page1->addLayout(b2);

    m_tbsOptions->addTab(m_picOptions[0], QStringLiteral("Коли"));
    m_tbsOptions->addTab(m_picOptions[1], QStringLiteral("Тарифи"));
    m_tbsOptions->setTabToolTip(0, QStringLiteral("Задаване параметри на колите"));
    m_tbsOptions->setTabToolTip(1, QStringLiteral("Задаване на цени за км"));
    connect(m_tbsOptions, &QTabWidget::currentChanged, this, &Options::selectTab);

    m_cmdCancel = new QPushButton(QStringLiteral("Затвори"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setAutoDefault(false);
    m_cmdCancel->setMinimumWidth(81);
    connect(m_cmdCancel, &QPushButton::clicked, this, &Options::reject);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_tbsOptions);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_cmdCancel);
    lay->addLayout(bottom);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // Starts with only the cars page enabled.
    selectTab(0);
    // Installed on the whole application so that Tab reaches the filter before the focused box
    // handles it. eventFilter passes over every widget outside this dialog.
    qApp->installEventFilter(this);
}

Options::~Options()
{
    // The application object may already be gone when the dialog is destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool Options::load()
{
    try {
        // Any failure here, in reading the cars or in reading the tariffs returns false, and
        // showOptions then never shows the dialog.
        m_conn.open(gConnStr);
    } catch (const DbError &e) {
        m_form->reportError(DataForm::CmdLoad, e);
        return false;
    }
    // The key is read along so that a car number can be tested against the others.
    if (!m_form->open(QStringLiteral("SELECT ID,kola,Razhod,Procent,Ton FROM Config ORDER BY kola")))
        return false;
    try {
        m_adoTarifaRS.open(m_conn, QStringLiteral("SELECT * FROM Tarifi"));
    } catch (const DbError &e) {
        m_form->reportError(DataForm::CmdLoad, e);
        return false;
    }
    showTariffs();
    // With no tariff row the dialog still opens: cars stay editable, while the tariff boxes and
    // "Запиши" are disabled.
    if (!m_hasTariffs)
        DiaInf::show(QStringLiteral("ВНИМАНИЕ!"),
                     joinLines({QStringLiteral("В базата данни няма ред с тарифите!"),
                                QStringLiteral("Тарифите не могат да бъдат показани и записани.")}));
    m_tbsOptions->setCurrentIndex(0);
    return true;
}

void Options::showTariffs()
{
    // Only the first row of Tarifi is shown and written; any further rows are left alone.
    m_hasTariffs = !m_adoTarifaRS.isEmpty();
    if (m_hasTariffs)
        m_adoTarifaRS.moveFirst();
    const QStringList fields = tariffFields();
    for (int i = 0; i < 6; ++i) {
        QVariant v;
        if (m_hasTariffs)
            v = m_adoTarifaRS.value(fields.at(i));
        // As held (0,1255 stays 0,1255), so saving another band changes no tariff.
        m_text[i]->setText(v.isNull() || !v.isValid() ? QString() : formatExact(v.toDouble(), 3));
        m_text[i]->setEnabled(m_hasTariffs);
    }
    m_cmdUpdate2->setEnabled(m_hasTariffs);
    // The texts as shown become the baseline unsavedWork compares against.
    m_tariffsShown = tariffTexts();
}

void Options::selectTab(int index)
{
    // Only the current page is enabled, so focus and keys never reach the boxes of the hidden
    // page.
    for (int i = 0; i < 2; ++i)
        m_picOptions[i]->setEnabled(i == index);
    // When called from currentChanged the index already matches, so the tab is not set again.
    if (m_tbsOptions->currentIndex() != index)
        m_tbsOptions->setCurrentIndex(index);
}

QStringList Options::carTexts() const
{
    QStringList texts;
    // The order is kola, Razhod, Procent, Ton, so two captures compare box by box.
    for (auto *t : m_txtFields1)
        texts << t->text();
    return texts;
}

QStringList Options::tariffTexts() const
{
    QStringList texts;
    for (auto *t : m_text)
        texts << t->text();
    return texts;
}

QStringList Options::unsavedWork() const
{
    QStringList lost;
    // A car counts as unsaved only while the form is adding or editing and some box differs from
    // the capture taken then.
    if (!m_form->isBrowsing() && carTexts() != m_carShown)
        lost << (m_form->isAdding() ? QStringLiteral("Новата кола не е записана!")
                                    : QStringLiteral("Колата не е записана!"));
    const QStringList tariffs = tariffTexts();
    for (int i = 0; i < tariffs.size() && i < m_tariffsShown.size(); ++i) {
        // "0,5" typed over "0,500" changes nothing.
        const auto now = parseNumber(tariffs.at(i));
        const auto was = parseNumber(m_tariffsShown.at(i));
        // Two different texts that are not both numbers count as a change, for example "abc"
        // against an empty box.
        if (tariffs.at(i) != m_tariffsShown.at(i) && !(now && was && *now == *was)) {
            lost << QStringLiteral("Тарифите не са записани!");
            // One line is added for the tariffs however many bands changed.
            break;
        }
    }
    return lost;
}

void Options::reject()
{
    // Every way out (Затвори, Esc, the close box, the main window closing) comes
    // here. Typed values are written only by "Запиши": when some would be lost,
    // the user decides, Enter keeping the screen.
    const QStringList lost = unsavedWork();
    if (!lost.isEmpty()
        && !Dialog::ask(QStringLiteral("ВНИМАНИЕ!"),
                        joinLines(lost + QStringList{QStringLiteral("При затваряне те ще бъдат загубени."),
                                                     QStringLiteral("Да затворя ли без запис?")}),
                        Dialog::Default::Cancel))
        return;
    // The form's own cancel runs first, so an add or edit in progress is abandoned rather than
    // left open when the dialog closes.
    if (!m_form->isBrowsing())
        m_form->cmdCancel();
    QDialog::reject();
}

bool Options::eventFilter(QObject *obj, QEvent *event)
{
    // The filter sees events for every object in the application. Returning false for anything
    // outside this dialog leaves those events untouched.
    if (!obj->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(obj);
    if (w != this && !isAncestorOf(w))
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            // Only Ctrl and Shift count; Alt is ignored.
            const auto mods = ke->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
            const int n = m_tbsOptions->count();
            const int cur = m_tbsOptions->currentIndex();
            // Ctrl+Tab moves to the next tab and wraps: with n = 2 and cur = 1, (1 + 1) % 2 gives
            // 0. Ctrl+Shift with either Tab or Backtab moves back: cur = 0 gives (0 + 2 - 1) % 2 =
            // 1.
            if (mods == Qt::ControlModifier && ke->key() == Qt::Key_Tab) {
                selectTab((cur + 1) % n);
                // Returning true consumes the key, so the focused box does not also move focus.
                return true;
            }
            if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
                selectTab((cur + n - 1) % n);
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // The selection is made on release, after the press has already placed the cursor, so the
        // click does not undo it. Returning false still lets the box handle the release.
        for (auto *t : m_text)
            if (t == w)
                t->selectAll();
    }
    return false;
}

void Options::tariffEdited(QLineEdit *box)
{
    // The message only informs; the typed text stays in the box.
    const QString msg = checkTariffTyping(box->text());
    if (!msg.isEmpty())
        DiaInf::show(QStringLiteral("ГРЕШКА при въвеждане!"), msg);
}

bool Options::validateCar()
{
    CarFields f;
    f.kola = m_txtFields1[iKola]->text();
    f.Razhod = m_txtFields1[iRazhod]->text();
    f.Procent = m_txtFields1[iProcent]->text();
    f.Ton = m_txtFields1[iTon]->text();
    bool taken = false;
    // A blank number skips the query; checkCarFields reports the blank itself.
    if (!IsBlank(f.kola)) {
        try {
            QVariant id;
            // When adding there is no current row, so -1 stands for the ID and no row is excluded.
            // When editing, the car's own ID is excluded, so keeping its own number is not taken
            // as a duplicate. The trimmed number is compared, so " AB12" matches a stored "AB12".
            if (!m_form->isAdding() && !m_adoConfigRS.bof() && !m_adoConfigRS.eof())
                id = m_adoConfigRS.value(QStringLiteral("ID"));
            taken = m_conn.scalar(QStringLiteral("SELECT count(*) FROM Config WHERE kola=? AND ID<>?"),
                                  {trimSpaces(f.kola), id.isNull() ? QVariant(-1) : id})
                        .toInt()
                > 0;
        } catch (const DbError &e) {
            // A database error during the duplicate check ends validation as failed, reported like
            // an update error.
            m_form->reportError(DataForm::CmdUpdate, e);
            return false;
        }
    }
    const QString msg = checkCarFields(f, taken);
    if (!msg.isEmpty()) {
        DiaInf::show(QStringLiteral("ГРЕШКА при запис!"), msg);
        return false;
    }
    return true;
}

bool Options::saveTariffs()
{
    // With no tariff row there is nothing to write.
    if (!m_hasTariffs)
        return false;
    QStringList texts;
    for (auto *t : m_text)
        texts << t->text();
    if (const auto bad = firstBadTariff(texts)) {
        DiaInf::show(QStringLiteral("ГРЕШКА при запис!"),
                     settingRefusal({QStringLiteral("Невалидна тарифа \"%1\"!").arg(tariffLabels().at(*bad)),
                                     QStringLiteral("Моля, въведете число.")},
                                    texts.at(*bad), limits::kPrice));
        return false;
    }
    const QStringList fields = tariffFields();
    try {
        m_conn.beginTrans();
        try {
            for (int i = 0; i < 6; ++i)
                m_adoTarifaRS.setValue(fields.at(i), *parseSetting(texts.at(i), limits::kPrice));
            m_adoTarifaRS.setValue(QStringLiteral("DateMod"), QDate::currentDate());
            m_adoTarifaRS.setValue(QStringLiteral("TimeMod"), QTime::currentTime());
            m_adoTarifaRS.update();
            // The inner catch rolls back on any exception and rethrows it. Only DbError is handled
            // below; anything else propagates out of saveTariffs.
            m_conn.commitTrans();
        } catch (...) {
            m_conn.rollbackTrans();
            throw;
        }
    } catch (const DbError &e) {
        // Another user wrote the tariffs meanwhile: nothing of these is written,
        // and the boxes show the tariffs as stored now.
        if (isRefusedWrite(e)) {
            try {
                // A failure to re-read is swallowed, so the message reports the original refused
                // write.
                showTariffs();
            } catch (const DbError &) {
            }
        }
        m_form->reportError(DataForm::CmdUpdate, e);
        return false;
    }
    // The saved texts, as typed, become the new baseline, so closing right after a save asks
    // nothing about tariffs.
    m_tariffsShown = texts;
    return true;
}

void showOptions()
{
    // Parented to openingWindow() and run modally; a failed load returns without showing the
    // dialog.
    Options w(openingWindow());
    if (!w.load())
        return;
    w.exec();
}

} // namespace kelm
