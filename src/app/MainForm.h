// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "config/AboutForm.h"
#include "config/ConfigForm.h"
#include "memo/PhonForm.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/Module1.h"
#include "textcmd/MailCheckForm.h"
#include "textcmd/RefForm.h"

class QAction;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPushButton;

namespace penmark::app {

// The program's host window: it owns the tray icon, the popup menu the icon opens and the
// palette of five buttons, and runs every command.
class MainForm : public platform::Form {
    Q_OBJECT

  public:
    MainForm();
    ~MainForm() override;

    // Sets the captions of the three signature entries from the store.
    void RefreshSignMenus();
    // Stores the window's position (the first half of unloading), e.g. when the session is
    // about to end.
    void SavePosition();

    // Brings the palette to the front, or the window that is open modally over it.
    void BringToFront();
    // When entry opens a window and another window of the program is open, brings that one
    // to the front and says in one line why entry's window does not open; else empty.
    QString WindowInTheWay(const QAction& entry);

    // The tray notification, or a real mouse move over the window; x and y in twips.
    void Form_MouseMove(int button, int shift, float x, float y);

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void menuSig1_Click();
    void menuSig2_Click();
    void menuSig3_Click();
    void menuRef_Click();
    void menuRefDef_Click();
    void menuUnquote_Click();
    void menuWrap_Click();
    void menuMailCheck_Click();
    void menuTel_Click();
    void menuCfg_Click();
    void menuAbout_Click();
    void menuEnd_Click();

    QMenu* menuFile;
    QAction* menuSig1;
    QAction* menuSig2;
    QAction* menuSig3;
    QAction* menuRef;
    QAction* menuRefDef;
    QAction* menuUnquote;
    QAction* menuWrap;
    QAction* menuMailCheck;
    QAction* menuTel;
    QAction* menuCfg;
    QAction* menuAbout;
    QAction* menuEnd;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command5;

    platform::NOTIFYICONDATA TrayIcon{};

  protected:
    void Form_Load() override;
    void Form_Unload() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A right click on the palette, the Menu key or Shift+F10 opens the tray menu: where the
    // desktop shows no tray icon, every command is still at hand.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The constructor's steps.
    void SetUpWindow();
    void AddPalette();
    void AddMenu();
    void ConnectPalette();
    void ConnectMenu();
    void AddTips();

    void PopUpMenu();
    void PopUpMenuAt(const QPoint& at);
    void PopUpMenuAtFocus();
    bool RaiseModalWindow();
    // Runs command, which writes the clipboard. On Wayland itself without the keyboard focus it
    // first asks for the click the desktop wants, and runs command on the OK press, while the
    // message box still has the focus; nothing when the user cancels.
    void WithClipboard(const std::function<void()>& command);

    bool popupRunning_ = false;
    platform::FormSlot<config::ConfigForm> config_{this};
    platform::FormSlot<config::AboutForm> about_{this};
    platform::FormSlot<memo::PhonForm> phon_{this};
    platform::FormSlot<textcmd::RefForm> ref_{this};
    platform::FormSlot<textcmd::MailCheckForm> mailCheck_{this};
};

}  // namespace penmark::app
