// SPDX-License-Identifier: GPL-3.0-or-later
// The program that tst_desktopsignals signals: installs the close handlers, prints "ready", and
// on a close signal prints "closing" and then either ends (argument "quits") or keeps the event
// loop busy for ten seconds (argument "hangs"), as a window waiting for the user would. With
// "slowsave" it first takes a second and a half under a CloseDeadlinePause, as the close-time
// save of a large file on a slow disk would, then ends; with "slowsave-hangs" it then hangs.

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstring>

#include "platform/posix/DesktopSignals.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "";
    const bool hangs = std::strcmp(mode, "hangs") == 0 || std::strcmp(mode, "slowsave-hangs") == 0;
    const bool slowSave = std::strncmp(mode, "slowsave", 8) == 0;
    if (!penmark::platform::OnDesktopClose(&app, [hangs, slowSave] {
            std::puts("closing");
            std::fflush(stdout);
            if (slowSave) {
                const penmark::platform::CloseDeadlinePause pause;
                QThread::msleep(1500);
            }
            if (hangs) {
                QThread::sleep(10);
            }
            QCoreApplication::quit();
        })) {
        return 2;
    }
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
