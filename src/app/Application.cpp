// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSessionManager>

#include <functional>
#include <utility>

#include "app/MainForm.h"
#include "app/RunCommand.h"
#include "app/StoreFailureReport.h"
#include "platform/posix/DesktopSignals.h"
#include "platform/posix/SingleInstance.h"
#include "platform/widgets/DesignFonts.h"
#include "platform/widgets/DesktopClipboard.h"
#include "platform/widgets/OutcomeWatch.h"
#include "platform/widgets/ProgramIcon.h"
#include "platform/widgets/ReadWait.h"
#include "platform/x11/ServerTime.h"
#include "settings/SettingsStore.h"

namespace penmark::app {

namespace {
// Runs run for a later start that waits on reply. Once the display has answered (a command that
// the display would never see is not run, and the later start says why), a command after any
// clipboard read under way, and with the outcome told to the later start: a warning the command
// tells, or the window it opens, or else its end.
enum class Wait { None, ForRead };
void RunForLaterStart(MainForm* main, const platform::RequestReply& reply, Wait wait,
                      std::function<void()> run) {
    platform::WithCurrentServerTime(
        main,
        [main, reply, wait, run = std::move(run)] {
            if (!reply.Start()) {
                return;  // the later start gave up and said so: nothing is done behind it
            }
            const auto watched = [reply, run] {
                const platform::OutcomeWatch watch([reply](const QString& failure) {
                    if (failure.isEmpty()) {
                        reply.Done();
                    } else {
                        reply.Fail(failure);
                    }
                });
                run();
                reply.Done();
            };
            if (wait == Wait::ForRead) {
                platform::WhenNoRead(main, watched);
            } else {
                watched();
            }
        },
        [reply](const QString& why) { reply.Fail(why); });
}
}  // namespace

int Run(QApplication& application, platform::SingleInstance& instance, const Command* command) {
    // The program ends when the main window is unloaded, not when its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::InstallFontSubstitutions();
    QApplication::setWindowIcon(platform::ProgramIcon());
    // Ties the windows to the installed desktop entry (its icon and name in docks and task
    // switchers; the application id on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.penmark.Penmark"));
    // The name notifier panels show for the tray item, and the class of every window on X11
    // (the desktop entry's StartupWMClass).
    QCoreApplication::setApplicationName(QStringLiteral("Penmark"));
    settings::SetStoreFailureReporter(ReportStoreFailureInWindow);

    QPointer<MainForm> main = new MainForm();
    // A later start on the same desktop brings this copy forward, or has it run its command
    // once the handler that is running now has returned (a command may open a modal window).
    instance.Serve();
    const auto stopServing = qScopeGuard([&instance] { instance.StopServing(); });
    // No key press or click of this program's comes with these requests: they run once the
    // program knows the display's time, or the display may refuse the clipboard or the focus.
    // The later start waits until the request has been carried out, or says why not.
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, main,
                     [main, &instance] {
                         RunForLaterStart(main, instance.TakeReply(), Wait::None,
                                          [main] { main->BringToFront(); });
                     });
    QObject::connect(&instance, &platform::SingleInstance::commandRequested, main,
                     [main, &instance](const QByteArray& name) {
                         const platform::RequestReply reply = instance.TakeReply();
                         if (const Command* asked = FindCommand(name)) {
                             RunForLaterStart(main, reply, Wait::ForRead,
                                              [main, asked] { RunCommand(*main, *asked); });
                         } else {
                             reply.Fail(QStringLiteral("the running Penmark knows no command %1")
                                            .arg(QString::fromUtf8(name)));
                         }
                     });
    // A command that would open a window while another window of the program is open brings
    // the open one to the front and is refused, so that the later start says why.
    instance.SetCommandCheck([main](const QByteArray& name) {
        const Command* asked = FindCommand(name);
        QAction* entry = asked != nullptr ? MenuEntryOf(*main, *asked) : nullptr;
        return entry != nullptr ? main->WindowInTheWay(*entry) : QString();
    });
    QObject::connect(main, &platform::Form::unloaded, &application, &QCoreApplication::quit);
    // The desktop closing the program (log-off, shut-down, kill) unloads the main window, as
    // its close box does.
    // Nobody may be left to answer a message box then: failures to save are told without one.
    platform::OnDesktopClose(main, [main] {
        settings::SetStoreFailureReporter(ReportStoreFailureWhileClosing);
        if (!main.isNull()) {
            main->Unload();
        }
    });
    // A session manager asks before the session ends; the position is kept even if the
    // display goes away before the program is told to close.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, main,
                     [main](QSessionManager&) {
                         settings::SetStoreFailureReporter(ReportStoreFailureWhileClosing);
                         main->SavePosition();
                         settings::SetStoreFailureReporter(ReportStoreFailureInWindow);
                     });

    main->Load();
    main->show();
    if (command != nullptr) {
        platform::WithCurrentServerTime(main, [main, command] { RunCommand(*main, *command); });
    }
    const int status = QApplication::exec();
    // A quoted text the program serves itself would end with it: a clipboard manager, where
    // the desktop runs one, is given it first.
    platform::DesktopClipboardHandOver(platform::CloseTimeLeft(std::chrono::seconds(1)));
    delete main.data();
    FinishNotifications();
    return status;
}

}  // namespace penmark::app
