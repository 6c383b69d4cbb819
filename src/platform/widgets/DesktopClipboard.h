// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>

// The desktop's clipboard, in the program's own text form (CR LF line ends), and as the bytes the
// desktop holds (UTF-8 with the desktop's line ends) for the commands that work on large texts.
// The commands use it through clipboard/Clipboard.h, which states the contract: DesktopClipboardX
// below is clipboard::X there, and what is said of it there is not said again here.
namespace penmark::platform {

// What a read of the clipboard found.
enum class ClipboardStatus {
    Text,    // a text, possibly empty
    NoText,  // nothing, or nothing that is text (a picture)
    Failed,  // the program holding the clipboard did not hand its text over, or it is too large
    Ended,   // the program is ending: the read gave up at once, and there is nothing to tell
};

struct DesktopText {
    ClipboardStatus status = ClipboardStatus::NoText;
    QByteArray bytes;  // UTF-8 with the desktop's line ends, as the desktop holds it
    QString failure;   // for Failed: what happened, as a sentence for the user
};

// Takes a text read from the clipboard piece by piece, as it arrives, so that a large text need
// not be held whole.
class TextSink {
  public:
    virtual ~TextSink() = default;
    // The size of the whole text, when the clipboard's owner tells it before the first piece. A
    // hint: the pieces may add up to less, or to more.
    virtual void Expect(std::size_t size);
    // The next piece (UTF-8 with the desktop's line ends), never empty. False stops the read.
    virtual bool Take(const char* bytes, std::size_t size) = 0;
};

// A sink that keeps the whole text.
class TextCollector final : public TextSink {
  public:
    void Expect(std::size_t size) override;
    bool Take(const char* bytes, std::size_t size) override;
    QByteArray bytes;
};

// What a read into a sink found.
struct ReadOutcome {
    ClipboardStatus status = ClipboardStatus::NoText;  // Text: the whole text went to the sink
    // For Failed: what happened, as a sentence for the user; empty when the sink stopped the read.
    QString failure;
};

struct ProgramText {
    ClipboardStatus status = ClipboardStatus::NoText;
    QString text;     // with CR LF line ends
    QString failure;  // for Failed: what happened, as a sentence for the user
};

// Clear at once (clipboard::Clear defers it to the end of the event loop's turn).
void DesktopClipboardClear();
// SetText: the text's CR LF pairs written as the desktop's line ends; false when the desktop
// refused it (the user is told by clipboard::SetText).
bool DesktopClipboardSetText(const QString& text);
// GetText and Read: the desktop's line ends read as CR LF.
QString DesktopClipboardText();
ProgramText DesktopClipboardReadText();
ProgramText DesktopClipboardReadText(std::size_t limit);

// HoldsDesktopBytes: true where the program itself reads and serves the clipboard as bytes
// (X11), so that a command working on the bytes saves two conversions of the whole text.
bool DesktopClipboardHoldsBytes();
// ReadDesktopText, whole or into a sink as the clipboard's owner sends it. After a read that did
// not end as Text, what the sink took is not the clipboard's text.
DesktopText DesktopClipboardRead(std::size_t limit);
ReadOutcome DesktopClipboardRead(std::size_t limit, TextSink& sink);
// SetDesktopText: readers get these bytes as they are; false when the desktop refused them.
bool DesktopClipboardSetDesktopText(QByteArray text);

// Before the program ends: hands a text the program itself serves (X11) to the desktop's
// clipboard manager, waiting at most within for it to be taken, so the text stays on the
// clipboard after the program is gone. True when a manager took it. Where the toolkit holds the
// clipboard, the toolkit does this itself when it ends.
bool DesktopClipboardHandOver(std::chrono::milliseconds within);

}  // namespace penmark::platform
