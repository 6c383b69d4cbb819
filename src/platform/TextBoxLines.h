// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// The program's texts break lines with CR LF; Qt's text boxes hold LF (and, inside a document,
// U+2029 for Enter and U+2028 for Shift+Enter). These two functions are the only place where one
// form becomes the other, for every window that shows stored or composed text in a box.
namespace penmark::platform {

// Into a box: every CR LF, every lone CR and every lone LF becomes one LF (a hand-edited file
// may hold lone ones). Every other character is kept.
QString ToBoxText(QStringView text);

// Out of a box: every CR LF, lone CR, lone LF, U+2028 and U+2029 becomes one CR LF. Every other
// character is kept, no-break space and U+3000 included.
QString FromBoxText(QStringView text);

}  // namespace penmark::platform
