// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainForm.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/StartPosition.h"
#include "platform/plain/Twips.h"
#include "platform/posix/DesktopSignals.h"
#include "platform/wayland/WaylandSession.h"
#include "platform/widgets/DesignFonts.h"
#include "platform/widgets/EventLoop.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/ReadWait.h"
#include "platform/widgets/Screen.h"
#include "platform/x11/ServerTime.h"
#include "settings/Conversions.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"
#include "textcmd/MailClipboard.h"
#include "textcmd/QuoteClipboard.h"
#include "textcmd/SignatureCopy.h"

namespace penmark::app {

namespace {
constexpr char kTrayTip[] = "Penmark Version 3.1";
constexpr int kClientWidth = 2475;  // twips

QAction* MenuEntry(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

void MenuSeparator(QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(QLatin1String(name));
}

// A stored name is shown as typed: '&' would otherwise mark a keyboard accelerator.
QString MenuCaption(const QString& storedName) {
    QString caption = storedName;
    return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// A tooltip shows its text as typed, markup included.
QString PlainTip(const QString& text) {
    return QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped());
}

// A command picked while the clipboard is being read (its owner may be slow) runs once the read has
// ended, so that two clipboard commands never interleave; "Exit Penmark" alone does not wait.
template <typename Run>
auto AfterRead(MainForm* main, Run run) {
    return [main, run] { platform::WhenNoRead(main, [main, run] { run(main); }); };
}

// Brings a window back from minimised and to the front.
void Restore(QWidget* window) {
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    window->show();
    window->raise();
    window->activateWindow();
}
}  // namespace

MainForm::MainForm() : Form(nullptr) {
    SetUpWindow();
    AddPalette();
    AddMenu();
    ConnectPalette();
    ConnectMenu();
    AddTips();
}

void MainForm::SetUpWindow() {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Penmark"));
    // A top-level window of its own, not a dialog: fixed border, close box, no minimize or
    // maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetClientSize(kClientWidth, 2085);
    setMouseTracking(true);
}

void MainForm::AddPalette() {
    // Five square buttons in a row, in the order the keyboard visits them.
    const struct {
        QPushButton* MainForm::*button;
        const char* name;
        QString caption;
        int left;
    } buttons[] = {
        {&MainForm::Command2, "Command2", QStringLiteral("1"), 0},
        {&MainForm::Command3, "Command3", QStringLiteral("2"), 320},
        {&MainForm::Command4, "Command4", QStringLiteral("3"), 640},
        {&MainForm::Command1, "Command1", QStringLiteral("設"), 960},
        {&MainForm::Command5, "Command5", QStringLiteral("引"), 1280},
    };
    QWidget* previous = nullptr;
    for (const auto& part : buttons) {
        QPushButton* button =
            Add<QPushButton>(this, part.name, {part.left, 0, 300, 300}, part.caption);
        this->*part.button = button;
        if (previous != nullptr) {
            setTabOrder(previous, button);
        }
        previous = button;
    }
    Command1->setFont(platform::GothicIdeographFont(9));
}

namespace {
// The tray menu, top to bottom; a row without an entry is a separator. A command of the command
// line names its entry in kCommands (Commands.h).
struct MenuRow {
    QAction* MainForm::*entry;
    const char* name;
    const char* caption;
    void (MainForm::*click)();
    // An entry that opens a window brings the open window back instead while one is open.
    bool opensWindow;
};
const MenuRow kMenu[] = {
    {&MainForm::menuSig1, "menuSig1", "Signature 1", &MainForm::menuSig1_Click, false},
    {&MainForm::menuSig2, "menuSig2", "Signature 2", &MainForm::menuSig2_Click, false},
    {&MainForm::menuSig3, "menuSig3", "Signature 3", &MainForm::menuSig3_Click, false},
    {nullptr, "menuLine", nullptr, nullptr, false},
    {&MainForm::menuRef, "menuRef", "Quotation (any simbol)", &MainForm::menuRef_Click, true},
    {&MainForm::menuRefDef, "menuRefDef", "Quotation (default)", &MainForm::menuRefDef_Click,
     false},
    {&MainForm::menuUnquote, "menuUnquote", "Unquote (default)", &MainForm::menuUnquote_Click,
     false},
    {&MainForm::menuWrap, "menuWrap", "Wrap for Mail", &MainForm::menuWrap_Click, false},
    {&MainForm::menuMailCheck, "menuMailCheck", "Mail Check (ISO-2022-JP)",
     &MainForm::menuMailCheck_Click, true},
    {nullptr, "manuline3", nullptr, nullptr, false},
    {&MainForm::menuTel, "menuTel", "Telephone Memo", &MainForm::menuTel_Click, true},
    {nullptr, "menuLine3", nullptr, nullptr, false},
    {&MainForm::menuCfg, "menuCfg", "Configuration", &MainForm::menuCfg_Click, true},
    {&MainForm::menuAbout, "menuAbout", "About Penmark", &MainForm::menuAbout_Click, true},
    {&MainForm::menuEnd, "menuEnd", "Exit Penmark", &MainForm::menuEnd_Click, false},
};
}  // namespace

void MainForm::AddMenu() {
    menuFile = new QMenu(QStringLiteral("File"), this);
    menuFile->setObjectName(QStringLiteral("menuFile"));
    for (const MenuRow& row : kMenu) {
        if (row.entry == nullptr) {
            MenuSeparator(menuFile, row.name);
        } else {
            this->*row.entry = MenuEntry(menuFile, row.name, QLatin1String(row.caption));
        }
    }
}

void MainForm::ConnectPalette() {
    for (const auto& [button, click] : {std::pair{Command1, &MainForm::Command1_Click},
                                        std::pair{Command2, &MainForm::Command2_Click},
                                        std::pair{Command3, &MainForm::Command3_Click},
                                        std::pair{Command4, &MainForm::Command4_Click},
                                        std::pair{Command5, &MainForm::Command5_Click}}) {
        connect(button, &QPushButton::clicked, this,
                AfterRead(this, [click = click](MainForm* main) { (main->*click)(); }));
    }
}

void MainForm::ConnectMenu() {
    for (const MenuRow& row : kMenu) {
        if (row.entry == nullptr) {
            continue;
        }
        QAction* entry = this->*row.entry;
        if (row.entry == &MainForm::menuEnd) {
            connect(entry, &QAction::triggered, this, row.click);  // a read under way ends too
            continue;
        }
        // A notifier panel draws the menu itself and lets the user pick an entry while a
        // window of the program is open; an entry that opens a window then brings that window
        // back instead.
        connect(entry, &QAction::triggered, this,
                AfterRead(this, [click = row.click, opensWindow = row.opensWindow](MainForm* main) {
                    if (!opensWindow || !main->RaiseModalWindow()) {
                        (main->*click)();
                    }
                }));
    }
}

void MainForm::AddTips() {
    // Where the desktop has no tray, the palette is the way in: its menu holds every command.
    setToolTip(PlainTip(QStringLiteral(
        "Right-click here, or press the Menu key or Shift+F10, for every command of Penmark.")));
    Command1->setToolTip(PlainTip(QStringLiteral("Configuration")));
    Command5->setToolTip(PlainTip(QStringLiteral("Quotation (any simbol)")));
}

MainForm::~MainForm() = default;

void MainForm::Form_Load() {
    const QString storedLeft =
        settings::GetSetting(settings::keys::App(), settings::keys::StartupSection(),
                             settings::keys::PositionXKey(), settings::keys::kPositionDefault);
    const QString storedTop =
        settings::GetSetting(settings::keys::App(), settings::keys::StartupSection(),
                             settings::keys::PositionYKey(), settings::keys::kPositionDefault);
    const StartCorner corner =
        BoundStartCorner(storedLeft, storedTop, platform::ScreenWidthTwips(),
                         platform::ScreenHeightTwips(), static_cast<float>(kClientWidth));
    SetLeft(corner.left);
    SetTop(corner.top);
    platform::WatchPlacement(*this);

    TrayIcon = platform::NOTIFYICONDATA{};
    TrayIcon.cbSize = sizeof(platform::NOTIFYICONDATA);
    TrayIcon.hWnd = hWnd();
    TrayIcon.uID = 1;
    TrayIcon.uFlags = platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP;
    TrayIcon.uCallbackMessage = platform::WM_MOUSEMOVE;
    TrayIcon.hIcon = hIcon();
    static_assert(sizeof kTrayTip <= sizeof TrayIcon.szTip, "the tooltip must fit with its NUL");
    std::memcpy(TrayIcon.szTip, kTrayTip, sizeof kTrayTip);
    platform::Shell_NotifyIconA(platform::NIM_ADD, &TrayIcon);
    platform::SetNotifyIconMenu(TrayIcon.hWnd, TrayIcon.uID, menuFile);

    setVisible(false);
    menuFile->menuAction()->setVisible(false);
    RefreshSignMenus();
}

void MainForm::Form_Unload() {
    SavePosition();
    platform::Shell_NotifyIconA(platform::NIM_DELETE, &TrayIcon);
}

void MainForm::SavePosition() {
    // On Wayland itself the window does not know where it stands; the stored position is kept.
    const std::optional<QPoint> at = platform::FramePositionOnScreen(*this);
    if (!at) {
        return;
    }
    const int tpp = TwipsPerPixel();
    // The save is not held to the deadline of closing down, whatever the size of the file.
    const platform::CloseDeadlinePause pause;
    // Both keys in one save: a kill at any moment leaves the old corner or the new one, never
    // a new left edge with the old top.
    settings::SaveSettings(settings::keys::App(),
                           {{settings::keys::StartupSection(), settings::keys::PositionXKey(),
                             settings::SingleText(platform::PixelsToTwips(at->x(), tpp))},
                            {settings::keys::StartupSection(), settings::keys::PositionYKey(),
                             settings::SingleText(platform::PixelsToTwips(at->y(), tpp))}});
}

void MainForm::RefreshSignMenus() {
    QAction* const entries[] = {menuSig1, menuSig2, menuSig3};
    QPushButton* const buttons[] = {Command2, Command3, Command4};
    for (int slot = 1; slot <= 3; ++slot) {
        const QString name = settings::GetDatasSetting(settings::keys::SignatureNameKey(slot),
                                                       settings::keys::SignatureNameDefault(slot));
        entries[slot - 1]->setText(MenuCaption(name));
        buttons[slot - 1]->setToolTip(PlainTip(QStringLiteral("Copy \u201C%1\u201D").arg(name)));
    }
}

void MainForm::mouseMoveEvent(QMouseEvent* event) {
    const int tpp = TwipsPerPixel();
    const QPoint at = event->position().toPoint();
    Form_MouseMove(static_cast<int>(event->buttons()), static_cast<int>(event->modifiers()),
                   platform::PixelsToTwips(at.x(), tpp), platform::PixelsToTwips(at.y(), tpp));
}

void MainForm::Form_MouseMove(int /*button*/, int /*shift*/, float x, float /*y*/) {
    const int n =
        platform::MouseMessageFromTwips(x, static_cast<float>(platform::TwipsPerPixelX()));
    if (n == static_cast<int>(platform::WM_LBUTTONDOWN)) {
        menuFile->menuAction()->setVisible(false);
        // A press on the icon while a window of the program is open brings that window back.
        RaiseModalWindow();
    } else if (n == static_cast<int>(platform::WM_RBUTTONDOWN)) {
        PopUpMenu();
    }
}

bool MainForm::RaiseModalWindow() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == this) {
        return false;
    }
    // A window manager may minimise the palette together with the window over it.
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    }
    Restore(modal);
    return true;
}

QString MainForm::WindowInTheWay(const QAction& entry) {
    const auto row = std::find_if(std::begin(kMenu), std::end(kMenu), [&](const MenuRow& r) {
        return r.entry != nullptr && this->*r.entry == &entry;
    });
    QWidget* open = QApplication::activeModalWidget();
    if (row == std::end(kMenu) || !row->opensWindow || open == nullptr || open == this) {
        return QString();
    }
    const QString title = open->windowTitle();
    // No key press or click of this program's comes with the request: the display's time is
    // asked first, or the display may refuse the focus.
    platform::WithCurrentServerTime(this, [this] { RaiseModalWindow(); });
    return QStringLiteral(
               "\"%1\" did not open: the window \"%2\" of Penmark is open (brought to "
               "the front); close it first")
        .arg(entry.text().remove(u'&'), title);
}

void MainForm::BringToFront() {
    if (RaiseModalWindow()) {
        return;
    }
    Restore(this);
}

void MainForm::PopUpMenu() {
    PopUpMenuAt(QCursor::pos());
}

void MainForm::PopUpMenuAt(const QPoint& at) {
    // While a window of the program is open modally, the icon brings that window back to the
    // front instead of offering commands that it would block.
    if (RaiseModalWindow()) {
        return;
    }
    if (popupRunning_) {
        return;  // a press that was waiting behind the open menu
    }
    if (platform::ReadUnderWay()) {
        // A menu with a loop of its own would hold the read until it closed: this one has none,
        // and the entry picked runs once the read has ended.
        menuFile->popup(at);
        return;
    }
    popupRunning_ = true;
    // The menu takes the pointer and the keyboard while it is open, and the focus stays with the
    // window that had it, so that a signature copied from the menu is pasted where the user was
    // typing. (Raising the host window first suits a host that stays hidden; here the palette
    // stands on the screen, and raising it would take the focus away.)
    platform::DoEvents();
    menuFile->exec(at);
    popupRunning_ = false;
}

void MainForm::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse) {
        PopUpMenuAt(event->globalPos());
    } else {
        PopUpMenuAtFocus();
    }
}

void MainForm::keyPressEvent(QKeyEvent* event) {
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (shiftF10) {
        event->accept();
        PopUpMenuAtFocus();
        return;
    }
    Form::keyPressEvent(event);
}

void MainForm::PopUpMenuAtFocus() {
    // From the keyboard the menu opens at the button that has the focus.
    const QWidget* at = focusWidget() != nullptr ? focusWidget() : this;
    PopUpMenuAt(at->mapToGlobal(QPoint(0, at->height())));
}

void MainForm::Command1_Click() {
    config_.ShowModal();
    RefreshSignMenus();
    config_.Unload();
}

void MainForm::WithClipboard(const std::function<void()>& command) {
    if (platform::ClipboardWritableNow()) {
        command();
        return;
    }
    // The OK press is the click in a window of the program that the desktop asks for; the
    // command runs while the box still has the focus.
    platform::MessageBox(
        QStringLiteral("This desktop lets a program change the clipboard only right after a "
                       "click or a key press in one of its own windows. Press OK to put "
                       "the text on the clipboard now."),
        QStringLiteral("Penmark"), platform::MB_OKCANCEL | platform::MB_ICONINFORMATION, command);
}

void MainForm::Command2_Click() {
    WithClipboard([] { textcmd::CopySignature(1); });
}

void MainForm::Command3_Click() {
    WithClipboard([] { textcmd::CopySignature(2); });
}

void MainForm::Command4_Click() {
    WithClipboard([] { textcmd::CopySignature(3); });
}

void MainForm::Command5_Click() {
    ref_.ShowModal();
    ref_.Unload();
}

void MainForm::menuSig1_Click() {
    Command2_Click();
}

void MainForm::menuSig2_Click() {
    Command3_Click();
}

void MainForm::menuSig3_Click() {
    Command4_Click();
}

void MainForm::menuRef_Click() {
    Command5_Click();
}

void MainForm::menuRefDef_Click() {
    WithClipboard([] { textcmd::QuoteClipboardWithDefaultSymbol(); });
}

void MainForm::menuUnquote_Click() {
    WithClipboard([] { textcmd::UnquoteClipboardWithDefaultSymbol(); });
}

void MainForm::menuWrap_Click() {
    WithClipboard([] { textcmd::WrapClipboardForMail(); });
}

void MainForm::menuMailCheck_Click() {
    // The clipboard is read before the window opens; its "Replace" writes the clipboard after a
    // click in the window, which every desktop takes as the user's own.
    const std::optional<QString> text = textcmd::ClipboardTextToCheck();
    if (!text) {
        return;
    }
    mailCheck_.Load().Check(*text);
    mailCheck_.ShowModal();
    mailCheck_.Unload();
}

void MainForm::menuTel_Click() {
    phon_.ShowModal();
    phon_.Unload();
}

void MainForm::menuCfg_Click() {
    Command1_Click();
}

void MainForm::menuAbout_Click() {
    about_.ShowModal();
}

void MainForm::menuEnd_Click() {
    platform::EndProgram();
}

}  // namespace penmark::app
