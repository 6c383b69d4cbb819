// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/Clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <utility>

#include "platform/widgets/MessageBox.h"

namespace penmark::clipboard {

namespace {
bool Told(bool taken) {
    if (!taken) {
        platform::MessageBox(QStringLiteral("The desktop did not take the text onto the "
                                            "clipboard, so it cannot be pasted."),
                             QStringLiteral("Penmark"), platform::MB_OK | platform::MB_ICONWARNING);
    }
    return taken;
}

// A Clear waits for the end of the event loop's turn: a SetText in the same command replaces the
// text in one change of the clipboard's owner, with no moment of an empty clipboard between,
// which clipboard managers answer by putting their last text back.
bool clearPending = false;
bool clearScheduled = false;

void FinishClear() {
    if (clearPending) {
        clearPending = false;
        platform::DesktopClipboardClear();
    }
}

// What a read, or the program's end, sees is the clipboard after the Clear.
void ScheduleClear() {
    if (clearScheduled) {
        return;
    }
    clearScheduled = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            clearScheduled = false;
            FinishClear();
        },
        Qt::QueuedConnection);
    static const bool connected = [] {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         &FinishClear);
        // A text that another program (or the toolkit) put on the clipboard meanwhile is newer
        // than the Clear, and stays.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
            QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                             [] { clearPending = false; });
        }
        return true;
    }();
    static_cast<void>(connected);
}
}  // namespace

void Clear() {
    clearPending = true;
    if (QCoreApplication::instance() == nullptr) {
        FinishClear();
        return;
    }
    ScheduleClear();
}

bool SetText(const QString& text) {
    clearPending = false;  // the new text replaces everything the clipboard held
    return Told(platform::DesktopClipboardSetText(text));
}

QString GetText() {
    FinishClear();
    return platform::DesktopClipboardText();
}

ProgramText Read() {
    FinishClear();
    return platform::DesktopClipboardReadText();
}

ProgramText Read(std::size_t limit) {
    FinishClear();
    return platform::DesktopClipboardReadText(limit);
}

bool HoldsDesktopBytes() {
    return platform::DesktopClipboardHoldsBytes();
}

DesktopText ReadDesktopText(std::size_t limit) {
    FinishClear();
    return platform::DesktopClipboardRead(limit);
}

ReadOutcome ReadDesktopText(std::size_t limit, TextSink& sink) {
    FinishClear();
    return platform::DesktopClipboardRead(limit, sink);
}

bool SetDesktopText(QByteArray text) {
    clearPending = false;
    return Told(platform::DesktopClipboardSetDesktopText(std::move(text)));
}

}  // namespace penmark::clipboard
