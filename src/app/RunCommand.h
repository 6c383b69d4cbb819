// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Commands.h"

class QAction;

namespace penmark::app {

class MainForm;

// The tray menu entry a command triggers (its row's menuEntry); nullptr when the menu has none.
QAction* MenuEntryOf(const MainForm& main, const Command& command);

// Runs a command given on the command line as a pick of its tray menu entry: while a window
// of the program is open modally, a command that would open another window brings the open one
// to the front instead; the clipboard commands run.
void RunCommand(MainForm& main, const Command& command);

}  // namespace penmark::app
