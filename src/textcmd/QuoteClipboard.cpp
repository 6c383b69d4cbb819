// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/QuoteClipboard.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <optional>
#include <utility>

#include <unistd.h>

#include "clipboard/Clipboard.h"
#include "platform/widgets/MessageBox.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"
#include "textcmd/QuoteDesktopText.h"

namespace penmark::textcmd {

namespace {

void Tell(const QString& what) {
    platform::MessageBox(
        what + QStringLiteral("\nNothing was quoted, and the clipboard was not changed."),
        QStringLiteral("Penmark"), platform::MB_OK | platform::MB_ICONWARNING);
}

QString TooLargeResult(std::size_t bytes) {
    const double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
    return QStringLiteral(
               "The quoted text would take %1 MB, more than Penmark can make on this "
               "computer.")
        .arg(megabytes, 0, 'f', 0);
}

// Quotes the clipboard's text as it arrives, piece by piece, so that the text is never held:
// the stream is made with the first bytes, so that a clipboard without text never asks the source.
class QuotingSink final : public clipboard::TextSink {
  public:
    QuotingSink(SymbolSource& source, std::size_t limit) : source_(source), limit_(limit) {}

    bool Take(const char* bytes, std::size_t size) override {
        if (!stream_) {
            stream_.emplace(source_, limit_);
        }
        refused_ = !stream_->Add(bytes, size);
        return !refused_;
    }
    // Whether bytes came.
    bool Started() const { return stream_.has_value(); }
    // Whether the result would have been too large.
    bool Refused() const { return refused_; }
    DesktopQuote Finish() { return stream_->Finish(); }
    // Lets go of what was quoted so far.
    void Drop() { stream_.reset(); }

  private:
    SymbolSource& source_;
    std::size_t limit_;
    std::optional<DesktopQuoteStream> stream_;
    bool refused_ = false;
};

// The clipboard's bytes quoted as they are (see QuoteDesktopText).
void QuoteDesktopBytes(SymbolSource& source, std::size_t limit) {
    QuotingSink quoting(source, limit);
    const clipboard::ReadOutcome read = clipboard::ReadDesktopText(limit, quoting);
    if (read.status == clipboard::ClipboardStatus::Ended) {
        return;  // the program is ending: nobody is left to tell, and the clipboard stays
    }
    if (quoting.Refused()) {
        Tell(TooLargeResult(quoting.Finish().size));
        return;
    }
    if (read.status == clipboard::ClipboardStatus::Failed) {
        quoting.Drop();  // not held while the message is shown
        Tell(read.failure);
        return;
    }
    if (read.status == clipboard::ClipboardStatus::NoText || !quoting.Started()) {
        return;  // nothing to quote: a picture, or nothing at all, stays as it is
    }
    DesktopQuote quote = quoting.Finish();
    if (quote.outcome == DesktopQuote::Outcome::TooLarge) {
        Tell(TooLargeResult(quote.size));
        return;
    }
    clipboard::Clear();
    clipboard::SetDesktopText(std::move(quote.text));
}

// The clipboard's text in the program's form, quoted with QuoteText.
void QuoteProgramText(SymbolSource& source, std::size_t limit) {
    clipboard::ProgramText read = clipboard::Read();
    if (read.status == clipboard::ClipboardStatus::Ended) {
        return;
    }
    if (read.status == clipboard::ClipboardStatus::Failed) {
        Tell(read.failure);
        return;
    }
    if (read.status == clipboard::ClipboardStatus::NoText || read.text.isEmpty()) {
        return;
    }
    QString quoted;
    try {
        quoted = QuoteText(read.text, source,
                           static_cast<qsizetype>(
                               std::min<std::size_t>(limit, std::numeric_limits<qsizetype>::max()) /
                               sizeof(char16_t)));
    } catch (const std::bad_alloc&) {
        Tell(TooLargeResult(std::numeric_limits<std::size_t>::max()));
        return;
    }
    read.text =
        QString();  // the clipboard's copy is no longer needed while the result is handed over
    clipboard::Clear();
    clipboard::SetText(quoted);
}

}  // namespace

std::size_t LargestText() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return std::numeric_limits<std::size_t>::max() / 4;
    }
    return static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(pageSize);
}

void QuoteClipboard(SymbolSource& source) {
    QuoteClipboard(source, LargestText());
}

void QuoteClipboard(SymbolSource& source, std::size_t limit) {
    if (clipboard::HoldsDesktopBytes()) {
        QuoteDesktopBytes(source, limit);
    } else {
        QuoteProgramText(source, limit);
    }
}

QStringView DefaultSymbolSource::Symbol() {
    // Asked once per line: the reading is kept apart, so that the later asks cost a return.
    if (Q_UNLIKELY(!read_)) {
        Read();
    }
    return symbol_;
}

Q_NEVER_INLINE void DefaultSymbolSource::Read() {
    symbol_ =
        settings::GetDatasSetting(settings::keys::DSymbolKey(), settings::keys::SymbolDefault());
    read_ = true;
}

void QuoteClipboardWithDefaultSymbol() {
    DefaultSymbolSource stored;
    QuoteClipboard(stored);
}

}  // namespace penmark::textcmd
