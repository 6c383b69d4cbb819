// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QApplication;

namespace penmark::app {

// Starts the program on an application object: loads the main window, shows it with its palette,
// and runs the event loop until the main window is unloaded or the program is ended.
int Run(QApplication& application);

}  // namespace penmark::app
