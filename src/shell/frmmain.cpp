/*
 * Builds and runs the main window: the menus, the toolbar and the four-panel status bar. Each menu
 * item and toolbar button is registered under a control name, and runCommand dispatches that name
 * first to the search commands, then to the screen table, then to the own-command list. Every
 * action carries a help topic that F1 looks up, falling back to its menu's topic. An
 * application-wide event filter records the order in which other windows were shown, so closing or
 * restoring closes them newest first and stops at the first one that refuses. The window geometry
 * and bar visibility are read from QSettings in twips at load and written back at close.
 */
#include "shell/frmmain.h"

#include "common/globals.h"
#include "dialogs/diainf.h"
#include "dialogs/messages.h"
#include "platform/placement.h"
#include "scratch/temptable.h"
#include "shell/application.h"
#include "shell/archive.h"
#include "shell/commands.h"
#include "shell/companydata.h"
#include "shell/euroconversion.h"
#include "shell/frmabout.h"
#include "shell/frmsplash.h"
#include "shell/helpwindow.h"
#include "shell/startup.h"
#include "shell/targets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace kelm {

namespace {

// Settings keep positions and sizes in twips, and 15 twips make one pixel here, so 6500 twips open
// as 433 pixels.
constexpr int kTwipsPerPixel = 15;
// The dynamic property holding each action's help topic; -1 means the action has no topic of its
// own.
const char *const kTopicProperty = "helpTopic";

// Panel 1 of the status bar: it takes the width the other panels leave. A text
// longer than that ends in "…" and is shown whole in the panel's tooltip; text()
// keeps the whole text.
class StatusPanel : public QLabel {
public:
    using QLabel::QLabel;
    // Text goes through here rather than setText, so that the tooltip is worked out again for the
    // new text.
    void setPanelText(const QString &text)
    {
        setText(text);
        updateTip();
    }

protected:
    // A new width can make the same text fit or stop fitting, so the tooltip is worked out again.
    void resizeEvent(QResizeEvent *e) override
    {
        QLabel::resizeEvent(e);
        updateTip();
    }
    // QFrame::paintEvent draws only the sunken frame, skipping QLabel's own text drawing. The text
    // is then drawn elided inside the contents rect, so a long message ends in … while text()
    // still holds all of it.
    void paintEvent(QPaintEvent *e) override
    {
        QFrame::paintEvent(e);
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        const QRect r = contentsRect();
        p.drawText(r, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }

private:
    bool fits() const { return fontMetrics().horizontalAdvance(text()) <= contentsRect().width(); }
    // The tooltip stays empty while the whole text fits, so it appears only when the panel shows
    // ….
    void updateTip() { setToolTip(fits() ? QString() : text()); }
};

// Panel 1 of the status bar for setStatusText().
void statusSink(const QString &text)
{
    // Status text sent before the main window exists, or after it is gone, is dropped.
    if (gMain)
        gMain->setPanelText(1, text);
}

// Commands without a search dialog that open a screen: panel 1 text, mode word,
// screen.
struct ScreenCommand {
    const char *control;
    // Each of this and the next three fields may be nullptr, which leaves that value as it was.
    const char *panelText;
    const char *seekMode;
    const char *skladMode;
    const char *target;
};

// runOwnCommand and screenCommandTarget search this table before the own-command list. mnuSklPrih
// and mnuSklRaz differ only in the gSkladMode letter, P or R, and in their target screen.
const ScreenCommand kScreenCommands[] = {
    {"mnuDataNew", "Въвеждане на нов курс", "NewKurs", nullptr, "Kurs"},
    {"mnuDataShof", "Корекция / нови данни за шофьор", nullptr, nullptr, "Driver"},
    {"mnuDataPList", "Въвеждане на данните от пътните листи", nullptr, nullptr, "RowdList"},
    {"mnuDataNewInside", nullptr, nullptr, nullptr, "InsideKurs"},
    {"mnuDataDAI", nullptr, nullptr, nullptr, "DAI"},
    {"mnuSpOption", "Разход на гориво за 100 км", nullptr, nullptr, "Options"},
    {"mnuSpAdmin", nullptr, nullptr, nullptr, "PassWord"},
    {"mnuSklPrih", nullptr, nullptr, "P", "Sklad"},
    {"mnuSklRaz", nullptr, nullptr, "R", "Sklad_R"},
};

QString settingText(QSettings &s, const char *key, const QString &def)
{
    // An absent key gives def. A present key is read as text, whatever type it was stored with.
    const QVariant v = s.value(QLatin1String(key));
    return v.isValid() ? v.toString() : def;
}

// A stored number in twips turned into pixels. A value that is not a finite
// number, and a size below one pixel, count as missing: the default stands.
int settingPixels(QSettings &s, const char *key, int defTwips, bool isSize)
{
    bool ok = false;
    // A stored width of "0" parses, but gives 0 pixels, which is below one, so the 6500-twip
    // default gives 433. A stored left of "-300" gives -20, because positions may be negative. A
    // value of "abc" fails to parse and takes the default.
    const float twips = settingText(s, key, QString()).trimmed().toFloat(&ok);
    double pixels = double(twips) / kTwipsPerPixel;
    if (!ok || !std::isfinite(pixels) || (isSize && pixels < 1))
        pixels = double(defTwips) / kTwipsPerPixel;
    // Far beyond any screen either way; the placement brings it onto one.
    return qRound(std::clamp(pixels, -1e6, 1e6));
}

bool settingBool(QSettings &s, const char *key)
{
    // A missing key counts as True. Only False, in any letter case, or 0 switches the bar off, so
    // an empty or unknown value leaves it shown.
    const QString v = settingText(s, key, QStringLiteral("True")).trimmed();
    return v.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0 && v != QLatin1String("0");
}

QString boolText(bool b)
{
    // These are the two words that settingBool reads back.
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

FrmMain::FrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(QIcon(programPicture(64)));
    // The bars are switched only through Служебна, whose check marks must agree.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Menus come before the toolbar and the status bar. All three must exist before load(),
    // because loadSettings and applyUserKind look up actions and bars by name.
    buildMenus();
    buildToolBar();
    buildStatusBar();
    // gMain is set before the sink is installed, so that the first status text reaches panel 1
    // instead of being dropped.
    gMain = this;
    setStatusSink(&statusSink);
    // Filters the whole application, not only this window, so that it sees the Show event of every
    // top-level window and F1 inside the menus.
    qApp->installEventFilter(this);
    // The title follows the company data wherever it is changed or reloaded, and a
    // restore first closes the screens that still hold the old database; one in
    // the middle of a record stops it.
    setCompanyChangedHandler([this] { setWindowTitle(mainWindowTitle()); });
    setBeforeRestoreHandler([this] { return unloadOtherWindows(); });
}

FrmMain::~FrmMain()
{
    qApp->removeEventFilter(this);
    // The global handlers are cleared only while this window is still the registered main window,
    // so the registrations of another main window are left in place.
    if (gMain == this) {
        gMain = nullptr;
        setStatusSink(nullptr);
        setCompanyChangedHandler(nullptr);
        setBeforeRestoreHandler(nullptr);
    }
}

// ---------------------------------------------------------------- menu tree

QMenu *FrmMain::addMenu(const QString &caption, const QString &control, int topic)
{
    QMenu *menu = menuBar()->addMenu(caption);
    menu->setObjectName(control);
    // The menu's own action carries the menu's help topic and goes into m_actions and m_order like
    // an item does. This lets F1 and applyUserKind reach a whole menu by its name.
    QAction *a = menu->menuAction();
    a->setObjectName(control);
    a->setProperty(kTopicProperty, topic);
    m_actions.insert(control, a);
    m_order.append(a);
    return menu;
}

QAction *FrmMain::addItem(QMenu *menu, const QString &caption, const QString &control,
                          const QString &shortcut, int topic)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(control);
    a->setProperty(kTopicProperty, topic);
    // An empty shortcut adds none.
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut));
    // Every item, checkable or not, runs through runCommand by its control name. The name is
    // captured by value, so it outlives this call.
    connect(a, &QAction::triggered, this, [this, a, control] {
        // Qt has already flipped a check mark; the bar toggles flip it themselves.
        if (a->isCheckable())
            a->setChecked(!a->isChecked());
        runCommand(control);
    });
    // A repeated control name would replace the earlier action in m_actions, while m_order keeps
    // both of them.
    m_actions.insert(control, a);
    m_order.append(a);
    return a;
}

QAction *FrmMain::addSeparator(QMenu *menu, const QString &control)
{
    QAction *a = menu->addSeparator();
    a->setObjectName(control);
    // A separator has topic -1, so F1 on it falls back to its menu's topic.
    a->setProperty(kTopicProperty, -1);
    m_actions.insert(control, a);
    m_order.append(a);
    return a;
}

void FrmMain::buildMenus()
{
    // Menus carry topics 100 to 105 and items their own numbers. An item with -1, such as
    // Международни курсове, shows its menu's topic on F1, which is 101 for Данни.
    QMenu *m = addMenu(QStringLiteral("Справки"), QStringLiteral("mnuSpr"), 100);
    addItem(m, QStringLiteral("Курсове на кола"), QStringLiteral("mnuSprKola"), {}, 5);
    addItem(m, QStringLiteral("Всички курсове"), QStringLiteral("mnuSprPer"), {}, 6);
    addSeparator(m, QStringLiteral("mnuBar001"));
    addItem(m, QStringLiteral("Курсове на клиент"), QStringLiteral("mnuSprKlient"), {}, 7);
    addItem(m, QStringLiteral("Курсове от шофьор"), QStringLiteral("mnuSprShof"), {}, 8);
    addSeparator(m, QStringLiteral("mnuBar002"));
    addItem(m, QStringLiteral("Клиент за факруриране"), QStringLiteral("mnuSprKlientSakr"), {}, 9);
    addSeparator(m, QStringLiteral("mnuBar003"));
    addItem(m, QStringLiteral("Баланс на колите"), QStringLiteral("mnuSprBalanc"), {}, 10);
    addItem(m, QStringLiteral("Разход нафта"), QStringLiteral("mnuSprPreRazh"), {}, 11);
    addSeparator(m, QStringLiteral("mnuBar006"));
    addItem(m, QStringLiteral("Пътни листи"), QStringLiteral("mnuSprRowdList"), {}, 12);
    addSeparator(m, QStringLiteral("mnuBar005"));
    addItem(m, QStringLiteral("Изход"), QStringLiteral("mnuFileExit"), QStringLiteral("Ctrl+Z"), -1);

    m = addMenu(QStringLiteral("Данни"), QStringLiteral("mnuData"), 101);
    addItem(m, QStringLiteral("Нов курс"), QStringLiteral("mnuDataNew"), QStringLiteral("Ctrl+N"), 13);
    addItem(m, QStringLiteral("Шофьори"), QStringLiteral("mnuDataShof"), QStringLiteral("Ctrl+D"), 14);
    addItem(m, QStringLiteral("Пътни листи"), QStringLiteral("mnuDataPList"), QStringLiteral("Ctrl+L"), 15);
    addItem(m, QStringLiteral("Фактуриране"), QStringLiteral("mnuDataFakt"), QStringLiteral("Ctrl+F"), 16);
    addSeparator(m, QStringLiteral("mnuDataBar3"));
    addItem(m, QStringLiteral("Международни курсове"), QStringLiteral("mnuDataNewInside"), {}, -1);
    addSeparator(m, QStringLiteral("mnuDataBar1"));
    addItem(m, QStringLiteral("Корекция на курс"), QStringLiteral("mnuDataKyrc"), {}, 17);
    addItem(m, QStringLiteral("Корекция КМ"), QStringLiteral("mnuDataKorКм"), {}, 18);
    addItem(m, QStringLiteral("Корекция плащане"), QStringLiteral("mnuDataKorPl"), {}, 36);
    addItem(m, QStringLiteral("Корекция фактури"), QStringLiteral("mnuDataEditFakt"), {}, 19);
    addSeparator(m, QStringLiteral("mnuDataBar0"));
    addItem(m, QStringLiteral("Заплати"), QStringLiteral("mnuSlgZapl"), {}, 20);
    addSeparator(m, QStringLiteral("mnuDataBar2"));
    addItem(m, QStringLiteral("ДАИ"), QStringLiteral("mnuDataDAI"), {}, -1);

    m = addMenu(QStringLiteral("Дискети"), QStringLiteral("mnuDisk"), 102);
    addItem(m, QStringLiteral("Записване"), QStringLiteral("mnuDiskZap"), QStringLiteral("Ctrl+S"), 21);
    addItem(m, QStringLiteral("Зареждане"), QStringLiteral("mnuDiskZar"), QStringLiteral("Ctrl+O"), 22);
    addSeparator(m, QStringLiteral("mnuDiskBar1"));
    addItem(m, QStringLiteral("Нова година"), QStringLiteral("mnuNewPer"), {}, 23);

    m = addMenu(QStringLiteral("Служебна"), QStringLiteral("mnuView"), 103);
    // Both bar items start checked; loadSettings then sets them from the stored visibility.
    QAction *a = addItem(m, QStringLiteral("Бутони"), QStringLiteral("mnuViewToolbar"), {}, 24);
    a->setCheckable(true);
    a->setChecked(true);
    a = addItem(m, QStringLiteral("Статус поле"), QStringLiteral("mnuViewStatusBar"), {}, 25);
    a->setCheckable(true);
    a->setChecked(true);
    addSeparator(m, QStringLiteral("mnuSpBar0"));
    addItem(m, QStringLiteral("Настройки"), QStringLiteral("mnuSpOption"), {}, 26);
    addItem(m, QStringLiteral("Преминаване към евро"), QStringLiteral("mnuSpEuro"), {}, -1);
    addSeparator(m, QStringLiteral("mnuSpBar1"));
    addItem(m, QStringLiteral("Пароли"), QStringLiteral("mnuSpAdmin"), {}, -1);

    m = addMenu(QStringLiteral("Склад"), QStringLiteral("mnuSklad"), 104);
    addItem(m, QStringLiteral("Приход"), QStringLiteral("mnuSklPrih"), {}, 27);
    addItem(m, QStringLiteral("Разход"), QStringLiteral("mnuSklRaz"), {}, 28);
    addSeparator(m, QStringLiteral("mnuSepBar0"));
    addItem(m, QStringLiteral("Справка приходи"), QStringLiteral("mnuSprPrihod"), {}, 29);
    addItem(m, QStringLiteral("Справка разходи"), QStringLiteral("mnuSprRazhod"), {}, 30);
    addItem(m, QStringLiteral("Справка баланс"), QStringLiteral("mnuSprBalans"), {}, -1);
    addSeparator(m, QStringLiteral("mnuSepBar1"));
    addItem(m, QStringLiteral("Наличност"), QStringLiteral("mnuNal"), {}, 31);
    addSeparator(m, QStringLiteral("mnuSepBar2"));
    addItem(m, QStringLiteral("Ревизия"), QStringLiteral("mnuPrihPer"), {}, 32);

    m = addMenu(QStringLiteral("Помощ"), QStringLiteral("mnuHelp"), 105);
    addItem(m, QStringLiteral("Съдържание"), QStringLiteral("mnuHelpContents"), {}, 33);
    addSeparator(m, QStringLiteral("mnuHelpBar1"));
    addItem(m, QStringLiteral("Инициализация"), QStringLiteral("mnuHelpPerson"), {}, -1);
    addSeparator(m, QStringLiteral("mnuHelpBar0"));
    addItem(m, QStringLiteral("Интернет-страница"), QStringLiteral("mnuHelpWeb"), {}, -1);
    addSeparator(m, QStringLiteral("mnuHelpBar2"));
    addItem(m, QStringLiteral("За програмата..."), QStringLiteral("mnuHelpAbout"), {}, 35);
}

void FrmMain::buildToolBar()
{
    tbToolBar = new QToolBar(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    // The toolbar can be neither moved nor floated, so only the Служебна item hides or shows it.
    tbToolBar->setMovable(false);
    tbToolBar->setFloatable(false);
    tbToolBar->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, tbToolBar);

    struct Button {
        const char *key;
        const char *tip;
        const char *control;
        QStyle::StandardPixmap icon;
    };
    // An entry with a null key becomes a separator, and its icon is not used. Each other key
    // becomes the action's object name and maps to the control it runs.
    const Button buttons[] = {
        {"Kola", "Справка за кола", "mnuSprKola", QStyle::SP_FileDialogContentsView},
        {"Per", "Справка за период", "mnuSprPer", QStyle::SP_FileDialogDetailedView},
        {"SprList", "Справка пътни листи", "mnuSprRowdList", QStyle::SP_FileDialogListView},
        {nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {"Kl", "Справка за клиент", "mnuSprKlientSakr", QStyle::SP_FileDialogInfoView},
        {"SprSh", "Справка за шофьор", "mnuSprShof", QStyle::SP_DirHomeIcon},
        {nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {"NewKurs", "Нов курс", "mnuDataNew", QStyle::SP_FileIcon},
        {"NewShof", "Шофьор - нов/корекция ", "mnuDataShof", QStyle::SP_DirOpenIcon},
        {"NewL", "Пътен лист - нов/корекция ", "mnuDataPList", QStyle::SP_FileDialogNewFolder},
        {"NewF", "Фактура - нова/корекция ", "mnuDataFakt", QStyle::SP_DialogApplyButton},
        {nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {"KM", "Корекция КМ", "mnuDataKorКм", QStyle::SP_BrowserReload},
        {"PL", "Корекция плащане", "mnuDataKorPl", QStyle::SP_DialogYesButton},
        {nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {"Save", "Запис на дискета", "mnuDiskZap", QStyle::SP_DialogSaveButton},
        {"Open", "Зареждане от дискета", "mnuDiskZar", QStyle::SP_DialogOpenButton},
    };
    for (const Button &b : buttons) {
        if (!b.key) {
            tbToolBar->addSeparator();
            continue;
        }
        const QString key = QString::fromUtf8(b.key);
        QAction *a = tbToolBar->addAction(style()->standardIcon(b.icon), QString::fromUtf8(b.tip));
        a->setObjectName(key);
        a->setToolTip(QString::fromUtf8(b.tip));
        // Buttons are not put into m_actions. A button runs the same command as its menu item
        // through buttonClick and runCommand, so both pass through the same error guard.
        // applyUserKind finds the Open button by its object name.
        m_buttons.insert(key, QString::fromUtf8(b.control));
        connect(a, &QAction::triggered, this, [this, key] { buttonClick(key); });
    }
}

void FrmMain::buildStatusBar()
{
    sbStatusBar = new QStatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    sbStatusBar->setSizeGripEnabled(true);
    setStatusBar(sbStatusBar);
    // Panel 1 holds messages, and panel 2 holds the weekday once the window is activated. Panels 3
    // and 4 hold the date and the time written by updateClock.
    const char *texts[] = {"Готов за работа", "F1-Помощ", "", ""};
    for (int i = 0; i < 4; ++i) {
        auto *l = i == 0 ? new StatusPanel(QString::fromUtf8(texts[i]), sbStatusBar)
                         : new QLabel(QString::fromUtf8(texts[i]), sbStatusBar);
        l->setObjectName(QStringLiteral("sbPanel%1").arg(i + 1));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setContentsMargins(4, 0, 4, 0);
        if (i == 0) {
            l->setMinimumWidth(20);
            // Stretch 1 lets panel 1 take whatever width the fixed permanent panels leave.
            sbStatusBar->addWidget(l, 1);
        } else {
            l->setAlignment(Qt::AlignCenter);
            // Wide enough for the longest weekday, a whole date and the time, with
            // room to spare inside the sunken frame, and no wider: panel 1 takes the rest.
            const char *widest[] = {"", "Четвъртък", "00.00.0000", "00:00"};
            const int text = l->fontMetrics().horizontalAdvance(QString::fromUtf8(widest[i]));
            // The minimum width is the text width, plus the frame on both sides, plus 16 pixels of
            // slack.
            l->setMinimumWidth(text + 2 * l->frameWidth() + 16);
            sbStatusBar->addPermanentWidget(l);
        }
        m_panels[i] = l;
    }
    m_clock = new QTimer(this);
    // The timer ticks every second. The call below fills in the date and time at once, rather than
    // a second later.
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &FrmMain::updateClock);
    m_clock->start();
    updateClock();
}

void FrmMain::updateClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    // These are panels 3 and 4 in 1-based numbering. The weekday in panel 2 is set on activation,
    // not here.
    m_panels[2]->setText(now.date().toString(QStringLiteral("dd.MM.yyyy")));
    m_panels[3]->setText(now.time().toString(QStringLiteral("HH:mm")));
}

// ---------------------------------------------------------------- access

QString FrmMain::panelText(int panel) const
{
    // Panel numbers run from 1 to 4; any other number gives an empty string.
    return panel >= 1 && panel <= 4 ? m_panels[panel - 1]->text() : QString();
}

void FrmMain::setPanelText(int panel, const QString &text)
{
    if (panel < 1 || panel > 4)
        return;
    // m_panels[0] is always the StatusPanel created in buildStatusBar, so the cast holds.
    if (panel == 1)
        static_cast<StatusPanel *>(m_panels[0])->setPanelText(text);
    else
        m_panels[panel - 1]->setText(text);
    // A status text written in the middle of a long command shows at once.
    if (panel == 1 && isVisible())
        m_panels[0]->repaint();
}

QAction *FrmMain::menuAction(const QString &controlName) const
{
    // Gives nullptr for a name that was never registered.
    return m_actions.value(controlName, nullptr);
}

QList<QAction *> FrmMain::menuActions() const
{
    return m_order;
}

int FrmMain::helpTopic(const QString &controlName) const
{
    QAction *a = menuAction(controlName);
    // Gives -1 both for an unknown name and for an action registered without a topic.
    return a ? a->property(kTopicProperty).toInt() : -1;
}

QString FrmMain::weekdayName(const QDate &date)
{
    static const char *const names[] = {"Понеделник", "Вторник", "Сряда", "Четвъртък",
                                        "Петък", "Събота", "Неделя"};
    // QDate numbers Monday as 1 through Sunday as 7. An invalid date gives 0, and with it an empty
    // name.
    const int d = date.dayOfWeek();
    return d >= 1 && d <= 7 ? QString::fromUtf8(names[d - 1]) : QString();
}

// ---------------------------------------------------------------- load, activate, unload

bool FrmMain::load()
{
    // Settings come first, so the window has its size and bars before anything else. A missing
    // company row stops the start with false, and the menus are adjusted for the user only once
    // the row was found.
    loadSettings();
    if (!LoadCompanyData())
        return false;
    applyUserKind();
    return true;
}

void FrmMain::loadSettings()
{
    QSettings s(QStringLiteral("Kelm"), QStringLiteral("Kelm"));
    s.beginGroup(QStringLiteral("Settings"));
    // With the defaults, 1000 twips for left and top give 67 pixels, and 6500 twips for width and
    // height give 433.
    const QRect stored(settingPixels(s, "MainLeft", 1000, false), settingPixels(s, "MainTop", 1000, false),
                       settingPixels(s, "MainWidth", 6500, true), settingPixels(s, "MainHeight", 6500, true));
    // Settings written on another screen (a larger one, or one beside this) open
    // the window wholly on a screen here, no larger than it. The window
    // manager's frame is not known before the window shows: it is taken to be a
    // title bar and a thin border.
    QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                   frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    // Before the first show, geometry and frameGeometry are the same, so every margin is zero. In
    // that case a frame of one title bar plus 4 pixels on each side is assumed.
    if (frame.isNull()) {
        const int border = 4;
        frame = QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + border, border,
                         border);
    }
    // The second argument is a default position of 1000 twips each way, turned into pixels.
    const QRect place = placeOnScreen(stored, QPoint(1000, 1000) / kTwipsPerPixel, frame);
    move(place.topLeft());
    resize(place.size());
    tbToolBar->setVisible(settingBool(s, "MainToolBar"));
    sbStatusBar->setVisible(settingBool(s, "MainStatBar"));
    // isHidden is used rather than isVisible because no child is visible before the window is
    // shown, while a bar that was not hidden explicitly will show along with it.
    menuAction(QStringLiteral("mnuViewToolbar"))->setChecked(!tbToolBar->isHidden());
    menuAction(QStringLiteral("mnuViewStatusBar"))->setChecked(!sbStatusBar->isHidden());
}

void FrmMain::saveSettings()
{
    QSettings s(QStringLiteral("Kelm"), QStringLiteral("Kelm"));
    s.beginGroup(QStringLiteral("Settings"));
    // Stored as text in twips: 433 pixels is written as 6495, and reading that back gives 6495 /
    // 15 = 433 again.
    s.setValue(QStringLiteral("MainLeft"), QString::number(x() * kTwipsPerPixel));
    s.setValue(QStringLiteral("MainTop"), QString::number(y() * kTwipsPerPixel));
    s.setValue(QStringLiteral("MainWidth"), QString::number(width() * kTwipsPerPixel));
    s.setValue(QStringLiteral("MainHeight"), QString::number(height() * kTwipsPerPixel));
    s.setValue(QStringLiteral("MainToolBar"), boolText(!tbToolBar->isHidden()));
    s.setValue(QStringLiteral("MainStatBar"), boolText(!sbStatusBar->isHidden()));
    s.sync();
}

void FrmMain::applyUserKind()
{
    // Only users of kind A or B get the full menus.
    const bool full = gUserVid == QLatin1String("A") || gUserVid == QLatin1String("B");
    // Replacing the data and closing the year go with the service commands: a
    // hidden item's shortcut is off as well, and the toolbar's open button goes
    // with its item (the commands themselves refuse other users too).
    for (const char *c : {"mnuView", "mnuBar003", "mnuSprBalanc", "mnuSprPreRazh", "mnuHelpPerson",
                          "mnuDiskZar", "mnuDiskBar1", "mnuNewPer"}) {
        // Each name in the list is registered in buildMenus, so the lookup never gives nullptr.
        menuAction(QString::fromLatin1(c))->setVisible(full);
        menuAction(QString::fromLatin1(c))->setEnabled(full);
    }
    // The button is found by its object name Open, set in buildToolBar, because it has no entry in
    // m_actions.
    if (QAction *open = tbToolBar->findChild<QAction *>(QStringLiteral("Open"), Qt::FindDirectChildrenOnly)) {
        open->setVisible(full);
        open->setEnabled(full);
    }
}

void FrmMain::formActivate()
{
    // The weekday in panel 2 is refreshed at each activation, so a window left open past midnight
    // shows the new day when it is activated again.
    setPanelText(2, weekdayName(QDate::currentDate()));
    // The help file lives in the program folder. The help paths below set this path themselves
    // when it is still empty.
    m_helpFile = programFolder() + QStringLiteral("/Kelm.hlp");
    // The check marks are set again from the bars' actual state each time the window is activated.
    menuAction(QStringLiteral("mnuViewToolbar"))->setChecked(!tbToolBar->isHidden());
    menuAction(QStringLiteral("mnuViewStatusBar"))->setChecked(!sbStatusBar->isHidden());
}

bool FrmMain::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        formActivate();
    return QMainWindow::event(e);
}

void FrmMain::closeEvent(QCloseEvent *e)
{
    // A second close after a successful unload is accepted without closing the other windows or
    // saving the settings again.
    if (m_unloaded) {
        e->accept();
        return;
    }
    // The other windows close first, so that none of them still holds the scratch
    // database (client statement, car balance, revision) when it is removed; it
    // lives only as long as the main window. A screen in the middle of a record
    // refuses, as its own close does: then the program goes on as it was, with
    // that screen in front, rather than dropping the record or running on
    // without a main window.
    if (!unloadOtherWindows()) {
        e->ignore();
        return;
    }
    // Set before the scratch database is released and the settings are saved, so a close that
    // comes in again is accepted at once.
    m_unloaded = true;
    releaseScratchDatabase();
    // The position and size of a minimized window are not written, so the stored geometry stays
    // that of the last normal window.
    if (!isMinimized())
        saveSettings();
    e->accept();
    // Emitted only after the scratch database is gone and the event has been accepted.
    emit unloaded();
}

bool FrmMain::unloadOtherWindows()
{
    QList<QWidget *> order;
    // Windows recorded by the event filter are taken newest first. A window deleted since is null
    // through its QPointer and is skipped.
    for (int i = m_shown.size() - 1; i >= 0; --i) {
        QWidget *w = m_shown.at(i).data();
        if (w && w != this && w->isVisible() && !order.contains(w))
            order.append(w);
    }
    // Windows shown before this window existed count as the oldest.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible() && !order.contains(w) && w->windowType() != Qt::Popup
            && w->windowType() != Qt::ToolTip)
            order.append(w);
    }
    for (QWidget *w : order) {
        QPointer<QWidget> guard(w);
        // The QPointer is tested again after close, because closing can delete the window. Only a
        // window that refused to close and is still visible stops the loop.
        if (guard && !guard->close() && guard && guard->isVisible()) {
            // The user sees which screen holds unwritten work.
            guard->raise();
            guard->activateWindow();
            // Windows already closed in this pass stay closed, and the rest stay open.
            return false;
        }
    }
    return true;
}

bool FrmMain::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Show && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->isWindow() && w != this && w->windowType() != Qt::Popup
            && w->windowType() != Qt::ToolTip) {
            // A window shown again moves to the end, and entries of deleted windows are dropped.
            // m_shown therefore holds each live window once, in the order it was last shown.
            m_shown.removeAll(QPointer<QWidget>(w));
            m_shown.removeAll(QPointer<QWidget>());
            m_shown.append(w);
        }
    } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F1) {
        auto *menu = qobject_cast<QMenu *>(watched);
        // F1 is taken only inside menus of this window's menu bar; other menus handle it as usual.
        if (menu && m_order.contains(menu->menuAction())) {
            showHelpFor(menu->activeAction(), menu);
            // Returning true swallows the key, so that no other handler shows help as well.
            return true;
        }
        // When the menu bar itself has a title highlighted, that title's own topic is shown.
        if (watched == menuBar() && menuBar()->activeAction()) {
            showHelpFor(menuBar()->activeAction(), nullptr);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void FrmMain::showHelpFor(QAction *action, QMenu *menu)
{
    int topic = action ? action->property(kTopicProperty).toInt() : -1;
    // An item without a topic of its own gets its menu's.
    if (topic < 0 && menu)
        topic = menu->menuAction()->property(kTopicProperty).toInt();
    // Every open popup is closed first, so that the help window does not open behind a menu that
    // is still showing.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    if (m_helpFile.isEmpty())
        m_helpFile = programFolder() + QStringLiteral("/Kelm.hlp");
    // An action with no topic and no menu to fall back on opens topic 0. F1 on ДАИ in Данни opens
    // 101, and plain F1 on the main window opens 0.
    HelpWindow::showTopic(m_helpFile, topic < 0 ? 0 : topic);
}

void FrmMain::keyPressEvent(QKeyEvent *e)
{
    // Only F1 without modifiers is taken here; with a modifier the key goes on to QMainWindow.
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        showHelpFor(nullptr, nullptr);
        return;
    }
    QMainWindow::keyPressEvent(e);
}

// ---------------------------------------------------------------- commands

void FrmMain::buttonClick(const QString &key)
{
    // Keys come from buildToolBar. An unknown key maps to an empty control and does nothing.
    const QString control = m_buttons.value(key);
    if (!control.isEmpty())
        runCommand(control);
}

void FrmMain::runCommand(const QString &controlName)
{
    QAction *a = menuAction(controlName);
    // The error caption uses the menu item's text, or the control name when no item carries that
    // name.
    const QString caption = QStringLiteral("ГРЕШКА - ") + (a ? a->text() : controlName);
    runGuarded(caption, [this, &controlName] {
        // Commands with a search dialog are tried first. Only when none of them takes the name do
        // the screen table and the own-command list run.
        if (runSearchCommand(controlName))
            return;
        runOwnCommand(controlName);
    });
}

void FrmMain::runOwnCommand(const QString &control)
{
    for (const ScreenCommand &c : kScreenCommands) {
        if (control != QString::fromUtf8(c.control))
            continue;
        // The panel text and the modes are set before the screen opens, so the screen can read
        // gSeekMode and gSkladMode while it loads. For example, mnuSklRaz sets gSkladMode to R and
        // then opens Sklad_R.
        if (c.panelText)
            setStatusText(QString::fromUtf8(c.panelText));
        if (c.seekMode)
            gSeekMode = QString::fromUtf8(c.seekMode);
        if (c.skladMode)
            gSkladMode = QString::fromUtf8(c.skladMode);
        runTarget(QString::fromUtf8(c.target));
        return;
    }
    // A name found in neither table does nothing.
    for (const OwnCommand &c : ownCommands())
        if (control == QLatin1String(c.control)) {
            c.run(this);
            return;
        }
    // mnuSprBalans (Справка баланс) has no command.
}

const std::vector<FrmMain::OwnCommand> &FrmMain::ownCommands()
{
    // Built once, on first use. Each entry pairs a control name with what it runs on the given
    // window.
    static const std::vector<OwnCommand> all = {
        {"mnuDiskZap", [](FrmMain *w) { mnuDiskZap(w); }},
        {"mnuDiskZar", [](FrmMain *w) { mnuDiskZar(w); }},
        {"mnuNewPer", [](FrmMain *w) { mnuNewPer(w); }},
        {"mnuSpEuro", [](FrmMain *w) { mnuSpEuro(w); }},
        {"mnuHelpPerson", [](FrmMain *w) { showPersonal(w); }},
        {"mnuHelpAbout", [](FrmMain *w) { FrmAbout::showAbout(w); }},
        {"mnuHelpContents",
         [](FrmMain *w) {
             if (w->m_helpFile.isEmpty())
                 w->m_helpFile = programFolder() + QStringLiteral("/Kelm.hlp");
             HelpWindow::showContents(w->m_helpFile);
         }},
        {"mnuHelpWeb",
         [](FrmMain *w) {
             // Reported as a failed command is, also when it is known only later.
             const QString caption = QStringLiteral("ГРЕШКА - ") + w->menuAction(QStringLiteral("mnuHelpWeb"))->text();
             // The caption is captured by value, because the callback may run after this command
             // has returned.
             openMakerWebPage([caption](const QString &why) { DiaInf::show(caption, why); });
         }},
        {"mnuViewToolbar", [](FrmMain *w) { w->toggleBar(w->menuAction(QStringLiteral("mnuViewToolbar")), w->tbToolBar); }},
        {"mnuViewStatusBar",
         [](FrmMain *w) { w->toggleBar(w->menuAction(QStringLiteral("mnuViewStatusBar")), w->sbStatusBar); }},
        {"mnuFileExit", [](FrmMain *w) { w->close(); }},
    };
    return all;
}

QString FrmMain::screenCommandTarget(const QString &control)
{
    // Gives the screen table's target for a control, or an empty string when the control is not a
    // screen command.
    for (const ScreenCommand &c : kScreenCommands)
        if (control == QString::fromUtf8(c.control))
            return QString::fromUtf8(c.target);
    return QString();
}

bool FrmMain::isOwnCommand(const QString &control)
{
    // Uses the same name match as runOwnCommand, so this answers true exactly for the names that
    // runOwnCommand would run from the own-command list.
    for (const OwnCommand &c : ownCommands())
        if (control == QLatin1String(c.control))
            return true;
    return false;
}

void FrmMain::toggleBar(QAction *item, QWidget *bar)
{
    // The check mark leads and the bar follows it. Together with addItem undoing Qt's own flip,
    // each click flips the mark exactly once.
    item->setChecked(!item->isChecked());
    bar->setVisible(item->isChecked());
}

} // namespace kelm
