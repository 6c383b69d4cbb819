// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// Typing into the windows' text boxes through an input method (ibus, fcitx5 and the like).
//
// What the user sees is what the program takes. A composition the user cancels is gone for
// good: some input-method plugins keep a cancelled composition and commit it again when the
// focus moves (Qt 6.4's ibus plugin does), so a box that sees its composition disappear without
// being committed tells the input method to drop it. A command that reads the boxes commits the
// composition still open in the focused box first, exactly as the box shows it, so that a click
// on a button and a command started any other way read the same text.
namespace penmark::platform {

// Looks after one text box (a one-line or a multi-line one): the rules above, and the text
// cursor that the input method places its candidate list by, given in the screen's device
// pixels where Qt's ibus plugin needs them (see TextInputGeometry.h). Guarding a box twice
// changes nothing.
void GuardTextInput(QWidget* box);

// The composition a guarded box shows now: empty when none is open or the box is not guarded.
QString ShownComposition(const QWidget* box);

// Commits the composition open in the focused box, as shown, before a command reads the boxes.
// Nothing happens when no guarded box has the focus or no composition is open.
void CommitComposition();

// Lays out a one-line box's text so that a composition's underline shows inside the box at the
// box's height: the line sits against the bottom of the box's contents with the margin that
// centres its ink, and where even that does not fit, the box's font is made smaller, in steps of
// a quarter point, until it does (down to 5 points). Returns the point size the box then has.
double FitOneLineBox(QLineEdit* box);

}  // namespace penmark::platform
