// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// The program's texts break lines with CR LF; Qt's text boxes hold LF, and a multi-line box's
// document separates its blocks (the lines typed with Enter) with U+2029. These functions are
// the only place where one form becomes the other, for every window that shows stored or
// composed text in a box.
namespace penmark::platform {

// Into a box: every CR LF, every lone CR and every lone LF becomes one LF (a hand-edited file
// may hold lone ones). Every other character is kept.
QString ToBoxText(QStringView text);

// Out of a one-line box: every CR LF, lone CR and lone LF becomes one CR LF. Every other
// character is kept: no-break space, U+3000, and a U+2028 or U+2029 that came with a paste (no
// key types them into such a box).
QString FromBoxText(QStringView text);

// Out of a multi-line box's document, in its raw form: each U+2029 between two blocks becomes
// CR LF, as FromBoxText does with LF. A U+2028 is a character of its block (the boxes type a
// new block for Shift+Enter, TextBoxes.h) and is kept.
QString FromDocumentText(QStringView raw);

}  // namespace penmark::platform
