// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>

#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "app/RunCommand.h"
#include "clipboard/Clipboard.h"
#include "platform/widgets/EventLoop.h"
#include "platform/widgets/Handles.h"
#include "support/ConfigHome.h"
#include "support/WindowChecks.h"

using namespace penmark;
using app::MainForm;

namespace {
// Drives the main window through its own widgets, its tray icon and the clipboard, and checks what
// reaches the screen, the settings store and the menu. Stored settings have to be put in place
// before Loaded(), because loading the form reads them; a later change shows up only after a
// refresh. Commands that open a menu or a modal window block in a nested event loop, so those
// tests queue a timer first, which looks at the window from inside that loop and closes it.
const QString kStartup = QStringLiteral("Startup");
const QString kDatas = QStringLiteral("Datas");

// Runs fn once the next nested event loop (a popup menu, a modal window) is running, and records
// which popup was open at that moment; closes it.
struct PopupWatch {
    // A QPointer, so it falls back to null if the popup is destroyed; the tests compare it with
    // menuFile, which lives as long as the form.
    QPointer<QWidget> seen;
    void Arm() {
        seen = nullptr;
        // The lambda keeps this, so the watch has to outlive the 50 ms. Arm() must come before the
        // call that opens the menu, since that call may not return while the menu is open.
        QTimer::singleShot(50, [this] {
            seen = QApplication::activePopupWidget();
            if (seen) {
                // Closing the popup ends its nested loop; without this the call that opened it
                // would stay blocked.
                seen->close();
            }
        });
    }
};
}  // namespace

// The slots run in the order they stand here. A slot ending in _data supplies the rows for the
// slot of the same name, and init() and cleanup() run around each row, so no row sees the settings
// or the form of another.
class TstMainForm : public QObject {
    Q_OBJECT

    ConfigHome home_;
    // Owned by this fixture and deleted in cleanup(), unless the form has been unloaded, which
    // destroys it; then the pointer has to be cleared first.
    MainForm* form_ = nullptr;

    // Creates and loads the form without showing it. The old pointer is simply overwritten, so a
    // second call within one test needs form_ to be given up beforehand.
    MainForm& Loaded() {
        form_ = new MainForm;
        form_->Load();
        return *form_;
    }

  private Q_SLOTS:
    void init() { home_.Clear(); }
    // Runs after a failed check too, and deleting a null pointer does nothing, so tests that never
    // loaded a form or gave it up need no special case.
    void cleanup() {
        delete form_;
        form_ = nullptr;
    }

    void design() {
        MainForm& main = Loaded();
        QCOMPARE(main.objectName(), QStringLiteral("main"));
        QCOMPARE(main.windowTitle(), QStringLiteral("Penmark"));
        QCOMPARE(main.size(), QSize(165, 139));  // 2475 x 2085 twips at 15 twips per pixel
        QVERIFY(HasFixedSingleBorder(main));
        struct Button {
            QPushButton* button;
            const char* name;
            const char* caption;
            int left;
        };
        // Listed from left to right. The numbers in the names do not follow the positions:
        // Command2 comes first with caption "1", and Command1 is the fourth.
        const Button buttons[] = {{main.Command2, "Command2", "1", 0},
                                  {main.Command3, "Command3", "2", 21},
                                  {main.Command4, "Command4", "3", 43},
                                  {main.Command1, "Command1", "設", 64},
                                  {main.Command5, "Command5", "引", 85}};
        for (const Button& b : buttons) {
            QCOMPARE(b.button->objectName(), QLatin1String(b.name));
            QCOMPARE(b.button->text(), QString::fromUtf8(b.caption));
            QCOMPARE(b.button->geometry().topLeft(), QPoint(b.left, 0));
            // Qt switches autoDefault on by itself for buttons inside a QDialog, so both flags are
            // checked; with either one set, Enter could press a palette button.
            QVERIFY(!b.button->isDefault());
            QVERIFY(!b.button->autoDefault());
        }
        QCOMPARE(main.Command2->geometry().size(), QSize(20, 20));
        QCOMPARE(main.Command1->font().family(), QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(main.Command1->font().pointSizeF(), 9.0);
        // Tab order 1, 2, 3, 設, 引.
        QCOMPARE(main.Command2->nextInFocusChain(), main.Command3);
        QCOMPARE(main.Command3->nextInFocusChain(), main.Command4);
        QCOMPARE(main.Command4->nextInFocusChain(), main.Command1);
        QCOMPARE(main.Command1->nextInFocusChain(), main.Command5);

        // Each entry becomes "name=caption", a separator "name=-", so that one comparison covers
        // order, names, captions and the places of the separators, letter by letter.
        QStringList entries;
        for (QAction* action : main.menuFile->actions()) {
            entries << action->objectName() + QLatin1Char('=') +
                           (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        QCOMPARE(
            entries,
            (QStringList{QStringLiteral("menuSig1=Signature Type 1"),
                         QStringLiteral("menuSig2=Signature Type 2"),
                         QStringLiteral("menuSig3=Signature Type 3"), QStringLiteral("menuLine=-"),
                         QStringLiteral("menuRef=Quotation (any simbol)"),
                         QStringLiteral("menuRefDef=Quotation (default)"),
                         QStringLiteral("menuUnquote=Unquote (default)"),
                         QStringLiteral("menuWrap=Wrap for Mail"),
                         QStringLiteral("menuMailCheck=Mail Check (ISO-2022-JP)"),
                         QStringLiteral("manuline3=-"), QStringLiteral("menuTel=Telephone Memo"),
                         QStringLiteral("menuLine3=-"), QStringLiteral("menuCfg=Configuration"),
                         QStringLiteral("menuAbout=About Penmark"),
                         QStringLiteral("menuEnd=Exit Penmark")}));
        QCOMPARE(main.menuFile->objectName(), QStringLiteral("menuFile"));
        QCOMPARE(main.menuFile->title(), QStringLiteral("File"));
    }

    void firstStart() {
        MainForm& main = Loaded();
        QCOMPARE(main.pos(), QPoint(0, 0));
        QVERIFY(!main.isVisible());
        // The menu exists from the start but its action is hidden; the user reaches it as a popup.
        QVERIFY(!main.menuFile->menuAction()->isVisible());
        const platform::NOTIFYICONDATA& r = main.TrayIcon;
        QCOMPARE(r.cbSize, 88u);
        QCOMPARE(r.hWnd, main.hWnd());
        QCOMPARE(r.uID, 1u);
        QCOMPARE(r.uFlags, 7u);
        // The same number that otherMessagesOpenNoMenu calls a mouse move: tray events arrive
        // through Form_MouseMove.
        QCOMPARE(r.uCallbackMessage, 512u);
        QCOMPARE(r.hIcon, platform::IconHandle(main.windowIcon()));
        QCOMPARE(QByteArray(r.szTip), QByteArray("Penmark Version 3.1"));
        // The record above is only what the form filled in; this looks up the icon really
        // registered for the window and id 1, and gives null when there is none.
        QSystemTrayIcon* icon = platform::NotifyIcon(main.hWnd(), 1);
        QVERIFY(icon != nullptr);
        QCOMPARE(icon->toolTip(), QStringLiteral("Penmark Version 3.1"));
        QVERIFY(!QFile::exists(home_.IniPath()));  // start-up writes nothing
    }

    void restoresStoredCorner_data() {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QPoint>("at");
        // The offscreen screen is 800 x 800 pixels: 12000 x 12000 twips, bounds 10000 and 11200.
        QTest::newRow("stored corner")
            << QStringLiteral("1365") << QStringLiteral("2025") << QPoint(91, 135);
        // Both bounds are inclusive. They leave 2000 twips of the screen to the right of the
        // corner and 800 below it; 10000 / 15 = 666.67 and 11200 / 15 = 746.67 round to pixels 667
        // and 747.
        QTest::newRow("at the bounds")
            << QStringLiteral("10000") << QStringLiteral("11200") << QPoint(667, 747);
        // Each coordinate is judged alone: the left falls back to 0 while 2025 / 15 = 135 is kept
        // for the top.
        QTest::newRow("left beyond its bound")
            << QStringLiteral("10001") << QStringLiteral("2025") << QPoint(0, 135);
        QTest::newRow("top beyond its bound")
            << QStringLiteral("1365") << QStringLiteral("11201") << QPoint(91, 0);
        // A left edge somewhat off the screen is kept: -300 / 15 = -20.
        QTest::newRow("negative left")
            << QStringLiteral("-300") << QStringLiteral("15") << QPoint(-20, 1);
        QTest::newRow("not numbers")
            << QStringLiteral("left") << QString(QLatin1String("")) << QPoint(0, 0);
    }
    void restoresStoredCorner() {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QPoint, at);
        // The corner is stored as text in twips, so the rows can hold values that are not numbers
        // at all.
        home_.Put(kStartup, QStringLiteral("Config_X1"), x);
        home_.Put(kStartup, QStringLiteral("Config_Y1"), y);
        QCOMPARE(Loaded().pos(), at);
    }

    void unloadStoresCornerAndRemovesIcon() {
        MainForm& main = Loaded();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Positions are set in twips: 1365 is pixel 91 and 2025 is pixel 135, the corner expected
        // after the restart.
        main.SetLeft(1365);
        main.SetTop(2025);
        // Taken before closing, because the window is gone by the time its icon is looked up.
        const auto window = main.hWnd();
        QSignalSpy unloaded(&main, &platform::Form::unloaded);
        main.close();  // the title bar's close box
        QCOMPARE(unloaded.count(), 1);
        QCOMPARE(home_.Stored(kStartup, QStringLiteral("Config_X1")), QStringLiteral("1365"));
        QCOMPARE(home_.Stored(kStartup, QStringLiteral("Config_Y1")), QStringLiteral("2025"));
        QVERIFY(platform::NotifyIcon(window, 1) == nullptr);
        // Has to happen before the event loop runs again, or cleanup() would delete the form a
        // second time.
        form_ = nullptr;  // unloading destroys the window
        // Lets the pending destruction of the old form happen before a new one is loaded.
        QTest::qWait(0);

        // The next start puts the window back there.
        QCOMPARE(Loaded().pos(), QPoint(91, 135));
    }

    // The palette buttons and the menu entries must lead to the same three slots; the command
    // column holds object names.
    void signatureCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("slot");
        QTest::newRow("palette 1") << QStringLiteral("Command2") << 1;
        QTest::newRow("palette 2") << QStringLiteral("Command3") << 2;
        QTest::newRow("palette 3") << QStringLiteral("Command4") << 3;
        QTest::newRow("menu entry 1") << QStringLiteral("menuSig1") << 1;
        QTest::newRow("menu entry 2") << QStringLiteral("menuSig2") << 2;
        QTest::newRow("menu entry 3") << QStringLiteral("menuSig3") << 3;
    }
    void signatureCommands() {
        QFETCH(QString, command);
        QFETCH(int, slot);
        for (int n = 1; n <= 3; ++n) {
            // arg() replaces both %1, so slot 2 holds "署名2", CR LF and "03-0000-0002". Every slot
            // differs, which exposes a wrong one, and the line break must survive the copying.
            home_.Put(kDatas, QStringLiteral("Penmark%1").arg(n),
                      QStringLiteral("署名%1\r\n03-0000-000%1").arg(n));
        }
        MainForm& main = Loaded();
        main.show();
        // A known text, so that a command that does nothing cannot pass on what the clipboard held
        // before.
        clipboard::SetText(QStringLiteral("before"));
        // The lookup matches type and name, so a menu entry's name finds no button and falls to
        // the action below.
        if (auto* button = main.findChild<QPushButton*>(command)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            main.findChild<QAction*>(command)->trigger();
        }
        QCOMPARE(clipboard::GetText(), QStringLiteral("署名%1\r\n03-0000-000%1").arg(slot));
    }

    // Every command of the command line has its entry in the tray menu, and runs it.
    void everyCommandHasItsMenuEntry() {
        MainForm& main = Loaded();
        // Walks the program's own table, so a command added there is checked without a change
        // here.
        for (const app::Command& command : app::kCommands) {
            QAction* entry = app::MenuEntryOf(main, command);
            QVERIFY2(entry != nullptr, command.name);
            QCOMPARE(entry->objectName(), QLatin1String(command.menuEntry));
            // Being a child of the form is not enough: the entry has to be in the menu the user
            // sees.
            QVERIFY(main.menuFile->actions().contains(entry));
            QVERIFY(!entry->isSeparator());
        }
    }
    void commandsRunTheirEntries_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("signature 1") << QByteArray("signature 1") << QStringLiteral("署名1");
        QTest::newRow("signature 2") << QByteArray("signature 2") << QStringLiteral("署名2");
        QTest::newRow("signature 3") << QByteArray("signature 3") << QStringLiteral("署名3");
        QTest::newRow("quote") << QByteArray("quote") << QStringLiteral("| 前\r\n| 後");
        QTest::newRow("unquote") << QByteArray("unquote") << QStringLiteral("前\r\n後");
        // The width of 8 counts columns, with 前 as two: "| " and three of them make 2 + 6 = 8. The
        // other two go to a new line that repeats the quotation mark, and the unquoted line stays
        // as it is.
        QTest::newRow("wrap") << QByteArray("wrap") << QStringLiteral("| 前前前\r\n| 前前\r\n後");
    }
    void commandsRunTheirEntries() {
        QFETCH(QByteArray, command);
        // This variable hides the namespace of the same name, yet clipboard:: below still works,
        // because a name before :: is looked up only among namespaces, types and templates.
        QFETCH(QString, clipboard);
        for (int n = 1; n <= 3; ++n) {
            home_.Put(kDatas, QStringLiteral("Penmark%1").arg(n), QStringLiteral("署名%1").arg(n));
        }
        home_.Put(kDatas, QStringLiteral("DSymbol"), QStringLiteral("| "));
        home_.Put(kDatas, QStringLiteral("WrapWidth"), QStringLiteral("8"));
        MainForm& main = Loaded();
        // Unquote and wrap need text that is already quoted with the stored symbol; the signature
        // commands replace whatever is there.
        clipboard::SetText(command == "unquote" ? QStringLiteral("| 前\r\n| 後")
                           : command == "wrap"  ? QStringLiteral("| 前前前前前\r\n後")
                                                : QStringLiteral("前\r\n後"));
        const app::Command* found = app::FindCommand(command);
        QVERIFY(found != nullptr);
        // Connected before the command runs. One trigger proves that the command goes through the
        // menu entry and not along a path of its own, and that it does so once.
        QSignalSpy triggered(app::MenuEntryOf(main, *found), &QAction::triggered);
        app::RunCommand(main, *found);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(clipboard::GetText(), clipboard);
    }

    void storedNamesBecomeCaptions() {
        home_.Put(kDatas, QStringLiteral("Sign1Menu"), QStringLiteral("会社"));
        home_.Put(kDatas, QStringLiteral("Sign2Menu"), QString(QLatin1String("")));
        MainForm& main = Loaded();
        QCOMPARE(main.menuSig1->text(), QStringLiteral("会社"));
        QCOMPARE(main.menuSig2->text(), QString());
        QCOMPARE(main.menuSig3->text(), QStringLiteral("Signature Type 3"));
        // Written after loading, to show that captions are not read from the store each time they
        // are shown.
        home_.Put(kDatas, QStringLiteral("Sign3Menu"), QStringLiteral("Tom & Jerry"));
        QCOMPARE(main.menuSig3->text(),
                 QStringLiteral("Signature Type 3"));  // not before a refresh
        main.RefreshSignMenus();
        // Qt takes a single '&' in a caption as the mark of a shortcut letter, so it has to be
        // doubled to be seen.
        QCOMPARE(main.menuSig3->text(), QStringLiteral("Tom && Jerry"));  // shown with its '&'
    }

    // The names are set inside rich text, so markup in a stored name must be escaped to appear as
    // typed. RefreshSignMenus() renews these tooltips along with the captions.
    void paletteTooltipsNameTheStoredSignatures() {
        home_.Put(kDatas, QStringLiteral("Sign1Menu"), QStringLiteral("会社 <b>"));
        MainForm& main = Loaded();
        QCOMPARE(main.Command2->toolTip(),
                 QStringLiteral("<qt>Copy \u201C会社 &lt;b&gt;\u201D</qt>"));
        QCOMPARE(main.Command4->toolTip(),
                 QStringLiteral("<qt>Copy \u201CSignature Type 3\u201D</qt>"));
        QCOMPARE(main.Command1->toolTip(), QStringLiteral("<qt>Configuration</qt>"));
        QCOMPARE(main.Command5->toolTip(), QStringLiteral("<qt>Quotation (any simbol)</qt>"));
        home_.Put(kDatas, QStringLiteral("Sign3Menu"), QStringLiteral("Home"));
        main.RefreshSignMenus();
        QCOMPARE(main.Command4->toolTip(), QStringLiteral("<qt>Copy \u201CHome\u201D</qt>"));
    }

    // The palette offers the tray menu itself: a right click, the Menu key, Shift+F10.
    void paletteOpensTheMenu_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("right click") << "mouse";
        QTest::newRow("Menu key") << "menu";
        QTest::newRow("Shift+F10") << "shift+f10";
    }
    void paletteOpensTheMenu() {
        QFETCH(QString, how);
        MainForm& main = Loaded();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Command2->setFocus();
        PopupWatch watch;
        watch.Arm();
        if (how == QLatin1String("mouse")) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(80, 100),
                                    main.mapToGlobal(QPoint(80, 100)));
            QApplication::sendEvent(&main, &event);
        } else if (how == QLatin1String("menu")) {
            // Sent to the focused button and not to the form, as a key press would be, so the menu
            // must also open for an event that starts at a child.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                    main.Command2->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(main.Command2, &event);
        } else {
            QTest::keyClick(main.Command2, Qt::Key_F10, Qt::ShiftModifier);
        }
        // Works whether the menu blocks the call above or opens without blocking; in the second
        // case the timer fires during this wait.
        QTRY_VERIFY(!watch.seen.isNull());
        QCOMPARE(watch.seen.data(), static_cast<QWidget*>(main.menuFile));
    }

    void rightPressOnIconPopsUpMenu() {
        MainForm& main = Loaded();
        main.show();
        PopupWatch watch;
        watch.Arm();
        // Starts at the icon's own signal, so the way from the icon to the form's handler is
        // covered as well.
        Q_EMIT platform::NotifyIcon(main.hWnd(), 1)->activated(QSystemTrayIcon::Context);
        QTRY_VERIFY(!watch.seen.isNull());
        QCOMPARE(watch.seen.data(), static_cast<QWidget*>(main.menuFile));
    }

    void otherMessagesOpenNoMenu_data() {
        QTest::addColumn<int>("message");
        QTest::newRow("mouse move") << 512;
        QTest::newRow("left press") << 513;
        QTest::newRow("left release") << 514;
        QTest::newRow("double-click") << 515;
        QTest::newRow("right release") << 517;
        QTest::newRow("middle press") << 519;
        // The form is 2475 twips wide, and 2475 / 15 = 165, so a real pointer movement over it
        // stays far below the 516 of a right press.
        QTest::newRow("widest real move") << 165;
    }
    void otherMessagesOpenNoMenu() {
        QFETCH(int, message);
        MainForm& main = Loaded();
        main.show();
        PopupWatch watch;
        watch.Arm();
        // The handler gets its x in twips, and the message number travels in it as pixels: 513
        // arrives as 7695, and the right press as 516 * 15 = 7740.
        main.Form_MouseMove(0, 0, static_cast<float>(message * 15), 0);
        // Longer than the watch's 50 ms, so an empty result means that no popup was open when it
        // looked.
        QTest::qWait(100);
        QVERIFY(watch.seen.isNull());
        // The same path with the right-press number does open it, so the check can fail.
        watch.Arm();
        main.Form_MouseMove(0, 0, 516.0f * 15, 0);
        // Checked without waiting: the handler comes back only after the watch has closed the
        // menu.
        QVERIFY(!watch.seen.isNull());
    }

    void iconRaisesAnOpenModalWindowInstead() {
        MainForm& main = Loaded();
        main.show();
        platform::FormSlot<platform::Form> slot(&main);
        PopupWatch watch;
        QPointer<QWidget> modalSeen;
        // Fires inside the loop of ShowModal() below. The watch looks 50 ms after the right press,
        // and the window is unloaded only after 150 ms, so it is still open at that moment.
        QTimer::singleShot(0, [&] {
            watch.Arm();
            main.Form_MouseMove(0, 0, 516.0f * 15, 0);
            modalSeen = QApplication::activeModalWidget();
            QTimer::singleShot(150, [&] { slot.Unload(); });
        });
        slot.ShowModal();
        QVERIFY(watch.seen.isNull());
        // A QPointer turns null on destruction, so this also relies on the unloaded window still
        // existing here; its destruction comes later.
        QVERIFY(!modalSeen.isNull());
        QVERIFY(modalSeen.data() != &main);
    }

    void commandsOpenTheirWindows_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::newRow("設") << QStringLiteral("Command1") << QStringLiteral("Config");
        QTest::newRow("Configuration") << QStringLiteral("menuCfg") << QStringLiteral("Config");
        QTest::newRow("引") << QStringLiteral("Command5") << QStringLiteral("Ref");
        QTest::newRow("Quotation (any simbol)")
            << QStringLiteral("menuRef") << QStringLiteral("Ref");
        QTest::newRow("Telephone Memo") << QStringLiteral("menuTel") << QStringLiteral("phon");
        QTest::newRow("About Penmark") << QStringLiteral("menuAbout") << QStringLiteral("About");
        QTest::newRow("Mail Check (ISO-2022-JP)")
            << QStringLiteral("menuMailCheck") << QStringLiteral("MailCheck");
    }
    void commandsOpenTheirWindows() {
        QFETCH(QString, command);
        QFETCH(QString, window);
        MainForm& main = Loaded();
        main.show();
        QString opened;
        bool modal = false;
        // Queued before the command, because the click or trigger returns only once the modal
        // window has closed. If no window opens, opened stays empty and the comparison below
        // fails.
        QTimer::singleShot(0, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            if (shown != nullptr) {
                opened = shown->objectName();
                modal = shown->isModal() && shown->isVisible();
                // The store changes while the window is open; the menu follows once it is gone.
                home_.Put(kDatas, QStringLiteral("Sign1Menu"), QStringLiteral("新しい名前"));
                shown->close();  // the close box
            }
        });
        if (auto* button = main.findChild<QPushButton*>(command)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            main.findChild<QAction*>(command)->trigger();
        }
        QCOMPARE(opened, window);
        QVERIFY(modal);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QTRY_VERIFY(main.findChild<QWidget*>(window) == nullptr);  // unloaded, then destroyed
        // The stored name was changed in every row, but only closing the configuration window
        // makes the form read the names again.
        const bool refreshes = window == QLatin1String("Config");
        QCOMPARE(main.menuSig1->text(),
                 refreshes ? QStringLiteral("新しい名前") : QStringLiteral("Signature Type 1"));
    }

    void defaultQuotationQuotesTheClipboard() {
        home_.Put(kDatas, QStringLiteral("DSymbol"), QStringLiteral("| "));
        MainForm& main = Loaded();
        clipboard::Clear();
        clipboard::SetText(QStringLiteral("ab\r\ncd\r\n"));
        main.menuRefDef->trigger();
        // Each line gets the symbol, and the final CR LF does not start another quoted line.
        QCOMPARE(clipboard::GetText(), QStringLiteral("| ab\r\n| cd\r\n"));
    }

    // Last: it leaves the program's event loops for good.
    void exitEndsWithoutUnloading() {
        // Differs from the position set below, so a corner saved on the way out would show as
        // "1500".
        home_.Put(kStartup, QStringLiteral("Config_X1"), QStringLiteral("300"));
        MainForm& main = Loaded();
        main.show();
        main.SetLeft(1500);
        QSignalSpy unloaded(&main, &platform::Form::unloaded);
        main.menuEnd->trigger();
        QVERIFY(platform::EndProgramRequested());
        // Exit skips unloading altogether, and with it the two things unloading does: storing the
        // corner and removing the tray icon. Hence the old 300 and the icon still present.
        QCOMPARE(unloaded.count(), 0);
        QCOMPARE(home_.Stored(kStartup, QStringLiteral("Config_X1")), QStringLiteral("300"));
        QVERIFY(platform::NotifyIcon(main.hWnd(), 1) != nullptr);
    }
};

// Creates the QApplication that widgets need. New tests belong above the exit test, since event
// loops no longer run after it.
QTEST_MAIN(TstMainForm)
#include "tst_mainform.moc"
