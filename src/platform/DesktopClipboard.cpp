// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/LineEnds.h"

namespace penmark::platform {

namespace {
// Carries plain text between the desktop's clipboard and the program, turning line ends on the
// way: ForDesktop going out, FromDesktop coming in. The build selects one pair of these: on
// Windows both hand the text through unchanged, elsewhere they call the LineEnds converters.
QClipboard* Clipboard() {
    return QGuiApplication::clipboard();
}

// Linux programs end lines with LF; elsewhere the desktop's convention is the program's own.
#if defined(Q_OS_WIN)
QString ForDesktop(const QString& text) {
    return text;
}
QString FromDesktop(const QString& text) {
    return text;
}
#else
QString ForDesktop(const QString& text) {
    return ToDesktopLineEnds(text);
}
QString FromDesktop(const QString& text) {
    return FromDesktopLineEnds(text);
}
#endif
}  // namespace

void DesktopClipboardClear() {
    Clipboard()->clear(QClipboard::Clipboard);
}

void DesktopClipboardSetText(const QString& text) {
    Clipboard()->setText(ForDesktop(text), QClipboard::Clipboard);
}

QString DesktopClipboardText() {
    const QMimeData* data = Clipboard()->mimeData(QClipboard::Clipboard);
    // The null test has to stay first, since hasText is called through the same pointer.
    if (data == nullptr || !data->hasText()) {
        return QString();
    }
    return FromDesktop(data->text());
}

}  // namespace penmark::platform
