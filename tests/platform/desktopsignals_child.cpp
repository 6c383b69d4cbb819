// SPDX-License-Identifier: GPL-3.0-or-later
// The program that tst_desktopsignals signals: installs the close handlers, prints "ready", and
// on a close signal prints "closing" and then either ends (argument "quits") or keeps the event
// loop busy for ten seconds (argument "hangs"), as a window waiting for the user would.

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstring>

#include "platform/DesktopSignals.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool hangs = argc > 1 && std::strcmp(argv[1], "hangs") == 0;
    if (!penmark::platform::OnDesktopClose(&app, [hangs] {
            std::puts("closing");
            std::fflush(stdout);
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
