// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/DesktopClipboard.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <limits>
#include <new>
#include <utility>

#include "platform/plain/LineEnds.h"
#if defined(PENMARK_X_SELECTION)
#include "platform/x11/XSelection.h"
#endif
#if defined(PENMARK_WAYLAND_CLIPBOARD)
#include "platform/wayland/WaylandClipboard.h"
#endif

namespace penmark::platform {

namespace {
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

struct NoXSelection {
    template <typename... Any>
    ReadOutcome Read(Any&&...) {
        return {};
    }
    bool Own(const QByteArray&) { return false; }
    bool ToolkitOwns() { return false; }
    void Release() {}
    bool HandOver(std::chrono::milliseconds) { return false; }
};
#if defined(PENMARK_X_SELECTION)
XSelection* X() {
    return XSelection::Instance();
}
#else
NoXSelection* X() {
    return nullptr;
}
#endif

// In a Wayland session whose compositor offers data control, the program's own Wayland clipboard
// does every read and write, whether its windows are on Xwayland or on Wayland itself: the
// compositor takes no other write from a program without the focus.
#if defined(PENMARK_WAYLAND_CLIPBOARD)
WaylandClipboard* W() {
    return WaylandClipboard::Instance();
}
#else
NoXSelection* W() {
    return nullptr;
}
#endif

// The program's own X reader, unless the toolkit holds the clipboard: the toolkit's text is then
// in this process already, and asking for it over X would wait for this very thread. The server
// is asked: the toolkit may not have seen yet that another program took the clipboard from it,
// and would then read that program's text itself (and lose a trailing NUL on the way).
bool ReadsItself() {
    return W() != nullptr || (X() != nullptr && !X()->ToolkitOwns());
}

// On Wayland itself a compositor without data control may refuse the toolkit's write: it cancels
// the offer (GNOME's mutter does when the write carries the serial of a key's release, as the
// toolkit's does), or drops it without a word (weston, when another program has set the
// clipboard after the input event that the write carries). The toolkit would go on taking its
// own text for the clipboard's. So a write counts only once the compositor has announced the
// program's own offer as the clipboard's; otherwise the toolkit is told to let go of it (the
// compositor takes that no more than the write), so that a later read reads what the clipboard
// holds.
constexpr int kAnnouncementWait = 2000;  // ms

bool ToolkitSetText(const QString& text) {
    QClipboard* clipboard = Clipboard();
    clipboard->setText(text, QClipboard::Clipboard);
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return true;
    }
    bool announced = false;
    if (clipboard->ownsClipboard()) {
        QEventLoop wait;
        QObject::connect(clipboard, &QClipboard::dataChanged, &wait, [&] {
            announced = true;
            wait.quit();
        });
        QTimer::singleShot(kAnnouncementWait, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (announced && clipboard->ownsClipboard()) {
        return true;
    }
    if (clipboard->ownsClipboard()) {
        clipboard->clear(QClipboard::Clipboard);
    }
    return false;
}

QString TooLarge() {
    return QStringLiteral("The text on the clipboard is too large.");
}

// The whole text of a read into a collector.
DesktopText Collected(ReadOutcome outcome, TextCollector& collector) {
    DesktopText read{outcome.status, QByteArray(), std::move(outcome.failure)};
    if (read.status == ClipboardStatus::Text) {
        read.bytes = std::move(collector.bytes);
    }
    return read;
}
}  // namespace

void TextSink::Expect(std::size_t) {}

void TextCollector::Expect(std::size_t size) {
    if (bytes.isEmpty() &&
        size <= static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) {
        bytes.reserve(static_cast<qsizetype>(size));
    }
}

bool TextCollector::Take(const char* piece, std::size_t size) {
    bytes.append(piece, static_cast<qsizetype>(size));
    return true;
}

void DesktopClipboardClear() {
    if (auto* w = W()) {
        w->Release();
        return;
    }
    if (auto* x = X()) {
        // The toolkit empties only what it holds itself: asked to empty another program's
        // clipboard, it confuses its own idea of who holds it.
        x->Release();
        if (!Clipboard()->ownsClipboard()) {
            return;
        }
    }
    Clipboard()->clear(QClipboard::Clipboard);
}

bool DesktopClipboardSetText(const QString& text) {
    // On X11 through the program's own connection, as the quoted text goes: it takes the
    // clipboard at the server's time now. The toolkit would date its request with the last
    // event it saw, which is older than the emptying that comes just before, or than the
    // program's own last copy, and the server would refuse it.
    if (W() != nullptr || X() != nullptr) {
        // The line ends are made the desktop's (LF: both are Linux's own) in the UTF-8 bytes, in
        // place: half the bytes of the UTF-16 text for mail, and no second copy of it.
        QByteArray bytes = ToDesktopUtf8(text);
        if (auto* w = W()) {
            return w->Own(std::move(bytes));
        }
        if (X()->Own(bytes)) {
            return true;
        }
    }
    return ToolkitSetText(ForDesktop(text));
}

namespace {
// The program's text made of the desktop's bytes as they arrive: neither the bytes nor a text with
// the desktop's line ends is held whole.
class ProgramTextSink final : public TextSink {
  public:
    void Expect(std::size_t size) override {
        try {
            bytes_.Reserve(size);
        } catch (const std::bad_alloc&) {
            // the pieces will tell whether the text fits
        }
    }
    bool Take(const char* piece, std::size_t size) override {
        try {
            bytes_.Append(piece, size);
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
            bytes_.Drop();
            return false;
        }
        return true;
    }
    bool OutOfMemory() const { return outOfMemory_; }
    QString Take() { return bytes_.Take(); }

  private:
    ProgramTextFromDesktop bytes_;
    bool outOfMemory_ = false;
};
}  // namespace

ProgramText DesktopClipboardReadText() {
    return DesktopClipboardReadText(std::numeric_limits<std::size_t>::max());
}

ProgramText DesktopClipboardReadText(std::size_t limit) {
    ProgramText read;
    if (ReadsItself()) {
        ProgramTextSink sink;
        ReadOutcome outcome = DesktopClipboardRead(limit, sink);
        read.status = outcome.status;
        read.failure = std::move(outcome.failure);
        if (sink.OutOfMemory()) {
            read.status = ClipboardStatus::Failed;
            read.failure = TooLarge();
        } else if (read.status == ClipboardStatus::Text) {
            read.text = sink.Take();
        }
        return read;
    }
    const QMimeData* data = Clipboard()->mimeData(QClipboard::Clipboard);
    if (data == nullptr || !data->hasText()) {
        return read;
    }
    QString text = data->text();
    // A UTF-16 unit is at most three bytes of UTF-8: only a text near the limit is measured.
    const auto units = static_cast<std::size_t>(text.size());
    if (units > limit ||
        (units > limit / 3 && static_cast<std::size_t>(text.toUtf8().size()) > limit)) {
        read.status = ClipboardStatus::Failed;
        read.failure = TooLarge();
        return read;
    }
    read.status = ClipboardStatus::Text;
    read.text = FromDesktop(text);
    return read;
}

QString DesktopClipboardText() {
    return DesktopClipboardReadText().text;
}

bool DesktopClipboardHoldsBytes() {
    return W() != nullptr || X() != nullptr;
}

DesktopText DesktopClipboardRead(std::size_t limit) {
    TextCollector collector;
    return Collected(DesktopClipboardRead(limit, collector), collector);
}

ReadOutcome DesktopClipboardRead(std::size_t limit, TextSink& sink) {
    if (auto* w = W()) {
        return w->Read(limit, sink);
    }
    if (ReadsItself()) {
        return X()->Read(limit, sink);
    }
    // The toolkit's text is in this process already, whole.
    const QMimeData* data = Clipboard()->mimeData(QClipboard::Clipboard);
    if (data == nullptr || !data->hasText()) {
        return {};
    }
    const QByteArray bytes = data->text().toUtf8();
    const auto size = static_cast<std::size_t>(bytes.size());
    if (size > limit) {
        return {ClipboardStatus::Failed, TooLarge()};
    }
    sink.Expect(size);
    if (size > 0 && !sink.Take(bytes.constData(), size)) {
        return {ClipboardStatus::Failed, QString()};
    }
    return {ClipboardStatus::Text, QString()};
}

bool DesktopClipboardSetDesktopText(QByteArray text) {
    if (auto* w = W()) {
        return w->Own(std::move(text));
    }
    if (auto* x = X()) {
        if (x->Own(text)) {
            return true;
        }
    }
    return ToolkitSetText(QString::fromUtf8(text));
}

bool DesktopClipboardHandOver(std::chrono::milliseconds within) {
    auto* x = X();
    return x != nullptr && x->HandOver(within);
}

}  // namespace penmark::platform
