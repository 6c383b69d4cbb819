// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/CommandLine.h"

class QApplication;

namespace penmark::platform {
class SingleInstance;
}

namespace penmark::app {

// Starts the program on an application object, as the one copy that holds instance's claim:
// loads the main window, shows it with its palette, runs command (if not nullptr) once it stands,
// and runs the event loop until the main window is unloaded or the program is ended. Later copies
// bring it to the front or have it run their commands.
int Run(QApplication& application, platform::SingleInstance& instance, const Command* command);

}  // namespace penmark::app
