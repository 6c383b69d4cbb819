// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/Clipboard.h"

#include "platform/DesktopClipboard.h"

namespace penmark::clipboard {

void Clear() {
    platform::DesktopClipboardClear();
}

void SetText(const QString& text) {
    platform::DesktopClipboardSetText(text);
}

QString GetText() {
    return platform::DesktopClipboardText();
}

}  // namespace penmark::clipboard
