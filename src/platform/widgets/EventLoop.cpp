// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/EventLoop.h"

#include <QCoreApplication>

namespace penmark::platform {

namespace {
// EndProgram sets this flag before asking the event loops to exit, so EndProgramRequested still
// answers true after they have returned.
bool endRequested = false;
}  // namespace

void DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void EndProgram() {
    endRequested = true;
    QCoreApplication::exit(0);
}

bool EndProgramRequested() {
    return endRequested;
}

}  // namespace penmark::platform
