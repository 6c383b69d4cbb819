// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

// What the windows need of the desktop: the screen in twips, letting waiting events run, ending
// the program, the program's icon and its design fonts.
namespace penmark::platform {

// Twips per pixel of the primary screen (whole numbers, see Twips.h).
int TwipsPerPixelX();
int TwipsPerPixelY();

// Size of the primary screen in twips.
float ScreenWidthTwips();
float ScreenHeightTwips();

// Lets the event loop handle every event that is already waiting, then returns.
void DoEvents();

// Ends the program at once: every event loop is left, no window is unloaded and no unload
// handler runs. The process then leaves main() normally, so the clipboard can still hand its
// last text to a clipboard manager.
void EndProgram();
bool EndProgramRequested();

// The program's icon (16, 32 and 48 pixel images).
QIcon ProgramIcon();

// Maps the design's font names onto fonts that a Linux desktop has, so that Japanese shows
// everywhere: "ＭＳ ゴシック" and "ＭＳ Ｐゴシック" to Noto Sans CJK JP, "Century" to a serif.
void InstallFontSubstitutions();
QFont DesignFont(const QString& family, double points);
QString GothicFamily();              // "ＭＳ ゴシック"
QString ProportionalGothicFamily();  // "ＭＳ Ｐゴシック"
QString CenturyFamily();             // "Century"

}  // namespace penmark::platform
