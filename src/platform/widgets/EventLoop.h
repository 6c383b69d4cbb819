// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Letting waiting events run, and ending the program.
namespace penmark::platform {

// Lets the event loop handle every event that is already waiting, then returns.
void DoEvents();

// Ends the program at once: every event loop is left, no window is unloaded and no unload
// handler runs. The process then leaves main() normally, so the clipboard can still hand its
// last text to a clipboard manager.
void EndProgram();
bool EndProgramRequested();

}  // namespace penmark::platform
