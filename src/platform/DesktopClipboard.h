// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The desktop's clipboard, in the program's own text form (CR LF line ends).
namespace penmark::platform {

void DesktopClipboardClear();
// Puts text on the clipboard as plain text, its CR LF pairs written as the desktop's line ends.
void DesktopClipboardSetText(const QString& text);
// The clipboard's plain text with the desktop's line ends read as CR LF; the empty text when the
// clipboard holds no text (nothing at all, or only a picture).
QString DesktopClipboardText();

}  // namespace penmark::platform
