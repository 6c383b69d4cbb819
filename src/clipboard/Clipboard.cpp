// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/Clipboard.h"

#include <utility>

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

ProgramText Read() {
    return platform::DesktopClipboardReadText();
}

bool HoldsDesktopBytes() {
    return platform::DesktopClipboardHoldsBytes();
}

DesktopText ReadDesktopText(std::size_t limit) {
    return platform::DesktopClipboardRead(limit);
}

ReadOutcome ReadDesktopText(std::size_t limit, TextSink& sink) {
    return platform::DesktopClipboardRead(limit, sink);
}

void SetDesktopText(QByteArray text) {
    platform::DesktopClipboardSetDesktopText(std::move(text));
}

}  // namespace penmark::clipboard
