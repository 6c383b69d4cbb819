// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/CommandLine.h"

namespace penmark::app {

class MainForm;

// Runs a command given on the command line as a pick of its tray menu entry: while a window
// of the program is open modally, a command that would open another window brings the open one
// to the front instead; the clipboard commands run.
void RunCommand(MainForm& main, Command command);

}  // namespace penmark::app
