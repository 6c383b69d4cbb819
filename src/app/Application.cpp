// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>

#include "app/MainForm.h"
#include "platform/DesktopSignals.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "platform/Toolkit.h"
#include "settings/SettingsStore.h"

namespace penmark::app {

namespace {
void ReportStoreFailure(const StoreFailure& failure) {
    const int icon = failure.kind == StoreFailure::Kind::WriteFailed ? platform::MB_ICONERROR
                                                                     : platform::MB_ICONWARNING;
    platform::MessageBox(DescribeStoreFailure(failure), QStringLiteral("Penmark"),
                         platform::MB_OK | icon);
}
}  // namespace

int Run(QApplication& application) {
    // The program ends when the main window is unloaded, not when its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::InstallFontSubstitutions();
    QApplication::setWindowIcon(platform::ProgramIcon());
    // Ties the windows to the installed desktop entry (its icon and name in docks and task
    // switchers; the application id on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.penmark.Penmark"));
    SetStoreFailureReporter(ReportStoreFailure);

    // A second start in the same session brings the running copy forward and ends.
    platform::SingleInstance instance(platform::SingleInstance::DefaultName());
    if (!instance.Claim()) {
        return 0;
    }

    QPointer<MainForm> main = new MainForm();
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, main,
                     [main] { main->BringToFront(); });
    QObject::connect(main, &platform::Form::unloaded, &application, &QCoreApplication::quit);
    // The desktop closing the program (log-off, shut-down, kill) unloads the main window, as
    // its close box does.
    platform::OnDesktopClose(main, [main] {
        if (!main.isNull()) {
            main->Unload();
        }
    });
    // A session manager asks before the session ends; the position is kept even if the
    // display goes away before the program is told to close.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, main,
                     [main](QSessionManager&) { main->SavePosition(); });

    main->Load();
    main->show();
    const int status = QApplication::exec();
    delete main.data();
    return status;
}

}  // namespace penmark::app
