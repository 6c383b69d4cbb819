// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/MailClipboard.h"

#include <QStringList>

#include <new>

#include "clipboard/Clipboard.h"
#include "platform/widgets/MessageBox.h"
#include "settings/Conversions.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"
#include "textcmd/MailDesktopText.h"
#include "textcmd/QuoteClipboard.h"
#include "textcmd/Unquote.h"
#include "textcmd/WrapForMail.h"

namespace penmark::textcmd {

namespace {

// What comes back is the setting's text, unchecked: the callers test it themselves, the symbol for
// being empty and the width through WrapWidthNumber.
QString Stored(const QString& key, const QString& fallback) {
    return settings::GetDatasSetting(key, fallback);
}

// The reason comes first and what became of the command on the line below it; icon is one MB_ICON
// flag, joined to MB_OK here.
void Tell(const QString& what, const QString& outcome, int icon) {
    platform::MessageBox(what + u'\n' + outcome, QStringLiteral("Penmark"), platform::MB_OK | icon);
}

QString TooLarge() {
    return QStringLiteral("The text is too large for Penmark to work on on this computer.");
}

// The clipboard's text, read once; nullopt when there is none to work on, the user told why.
std::optional<QString> ReadText(const QString& outcome) {
    clipboard::ProgramText read = clipboard::Read(LargestText());
    if (read.status == clipboard::ClipboardStatus::Ended) {
        return std::nullopt;  // the program is ending: nobody is left to tell
    }
    if (read.status == clipboard::ClipboardStatus::Failed) {
        Tell(read.failure, outcome, platform::MB_ICONWARNING);
        return std::nullopt;
    }
    // A read that succeeded with an empty text counts as no text, so a caller that gets a value
    // always has at least one character to work on.
    if (read.status == clipboard::ClipboardStatus::NoText || read.text.isEmpty()) {
        Tell(QStringLiteral("The clipboard holds no text."), outcome, platform::MB_ICONINFORMATION);
        return std::nullopt;
    }
    // A member of a local is not moved on its own: without std::move the optional would be built
    // as a second holder of the text.
    return std::move(read.text);
}

// Runs make on the clipboard's text and puts its result on the clipboard; unchanged says what
// it means when the result is the text itself.
template <typename Make>
void ChangeClipboard(const QString& outcome, const QString& unchanged, Make make) {
    // Every way out before Clear() leaves the clipboard untouched, which is what makes the
    // sentence in outcome true. The result is therefore complete, and known to differ from the
    // text, before anything is cleared.
    std::optional<QString> text = ReadText(outcome);
    if (!text) {
        return;
    }
    QString result;
    try {
        result = make(*text);
    } catch (const std::bad_alloc&) {
        Tell(TooLarge(), outcome, platform::MB_ICONWARNING);
        return;
    }
    if (result == *text) {
        Tell(unchanged, outcome, platform::MB_ICONINFORMATION);
        return;
    }
    *text = QString();  // not held while the result is handed over
    clipboard::Clear();
    clipboard::SetText(result);
}

// A mail stream fed the clipboard's bytes as they arrive.
template <typename Stream>
class StreamSink final : public clipboard::TextSink {
  public:
    // Only a reference is kept: the stream stays the caller's, must outlive the sink, and is
    // finished by the caller.
    explicit StreamSink(Stream& stream) : stream_(stream) {}
    bool Take(const char* bytes, std::size_t size) override {
        // One piece with bytes in it is enough for good; an empty piece does not count as text.
        came_ = came_ || size > 0;
        // Both streams go on answering false once an Add has failed, so a later piece cannot turn
        // a refusal back into success.
        refused_ = !stream_.Add(bytes, size);
        return !refused_;
    }
    bool Came() const { return came_; }
    bool Refused() const { return refused_; }

  private:
    Stream& stream_;
    bool came_ = false;
    bool refused_ = false;
};

// ChangeClipboard on the desktop's bytes, worked on by stream as they arrive.
template <typename Stream>
void ChangeDesktopBytes(const QString& outcome, const QString& unchanged, Stream& stream) {
    StreamSink<Stream> sink(stream);
    const clipboard::ReadOutcome read = clipboard::ReadDesktopText(LargestText(), sink);
    if (read.status == clipboard::ClipboardStatus::Ended) {
        return;  // the program is ending: nobody is left to tell
    }
    // Asked before the read's other statuses, so that a text the stream had no room for is told as
    // too large, whatever the read made of being stopped.
    if (sink.Refused()) {
        // Called for what it lets go, not for its result: the bytes gathered so far are given up
        // before the message waits for the user.
        stream.Finish();
        Tell(TooLarge(), outcome, platform::MB_ICONWARNING);
        return;
    }
    if (read.status == clipboard::ClipboardStatus::Failed) {
        stream.Finish();  // not held while the message is shown
        Tell(read.failure, outcome, platform::MB_ICONWARNING);
        return;
    }
    if (read.status == clipboard::ClipboardStatus::NoText || !sink.Came()) {
        Tell(QStringLiteral("The clipboard holds no text."), outcome, platform::MB_ICONINFORMATION);
        return;
    }
    // Must follow the last piece, since the streams hold back what a next piece could still
    // change. With the symbol ">>", a text ending in a line of just ">" has that byte held until
    // here, where it is written out as ordinary text. Wrapping holds back a last line that has no
    // line end. This late writing needs room too, so TooLarge can still come up although no piece
    // was refused.
    DesktopMailResult result = stream.Finish();
    switch (result.outcome) {
        case DesktopMailResult::Outcome::TooLarge:
            Tell(TooLarge(), outcome, platform::MB_ICONWARNING);
            return;
        case DesktopMailResult::Outcome::Unchanged:
            Tell(unchanged, outcome, platform::MB_ICONINFORMATION);
            return;
        case DesktopMailResult::Outcome::Changed:
            break;
    }
    clipboard::Clear();
    clipboard::SetDesktopText(std::move(result.text));
}

}  // namespace

void UnquoteClipboardWithDefaultSymbol() {
    const QString outcome =
        QStringLiteral("Nothing was unquoted, and the clipboard was not changed.");
    const QString symbol = Stored(settings::keys::DSymbolKey(), settings::keys::SymbolDefault());
    // Every line begins with an empty symbol, so the sentence in unchanged would make no sense for
    // it.
    if (symbol.isEmpty()) {
        Tell(QStringLiteral("The default quotation symbol is empty: there is nothing to take off."),
             outcome, platform::MB_ICONINFORMATION);
        return;
    }
    const QString unchanged = QStringLiteral(
                                  "No line of the clipboard's text begins with the quotation "
                                  "symbol \u201C%1\u201D.")
                                  .arg(symbol);
    // The bytes are worked on only where that gives the same result as the decoded text. A symbol
    // with a line end, half a surrogate pair or U+FFFD goes the other way: an invalid byte becomes
    // U+FFFD when decoded and would match there, but not as a byte.
    if (clipboard::HoldsDesktopBytes() && DesktopUnquoteStream::Suits(symbol)) {
        DesktopUnquoteStream stream(symbol);
        ChangeDesktopBytes(outcome, unchanged, stream);
        return;
    }
    ChangeClipboard(outcome, unchanged,
                    [&symbol](const QString& text) { return Unquote(text, symbol); });
}

std::optional<int> StoredWrapWidth(QString& problem) {
    // The default goes in as text, so it passes the same check as a stored width.
    const QString stored =
        Stored(settings::keys::WrapWidthKey(), QString::number(settings::keys::kWrapWidthDefault));
    const std::optional<int> width = settings::WrapWidthNumber(stored);
    // problem is written only here; with a valid width the caller's string stays as it was.
    if (!width) {
        problem = QStringLiteral(
                      "The width for mail in the settings file (%1 in [%2]) is \u201C%3\u201D, not "
                      "a whole number of columns from 1 to %4.")
                      .arg(settings::keys::WrapWidthKey(), settings::keys::DatasSection(), stored)
                      .arg(settings::kWrapWidthMost);
    }
    return width;
}

void WrapClipboardForMail() {
    const QString outcome =
        QStringLiteral("Nothing was wrapped, and the clipboard was not changed.");
    QString problem;
    // Settled before the clipboard is read, so a bad setting is the one thing the user hears
    // about.
    const std::optional<int> width = StoredWrapWidth(problem);
    if (!width) {
        Tell(problem, outcome, platform::MB_ICONWARNING);
        return;
    }
    // Both fall back to the same default: with neither stored, the list holds that symbol twice.
    const QStringList symbols{
        Stored(settings::keys::DSymbolKey(), settings::keys::SymbolDefault()),
        Stored(settings::keys::ADSymbolKey(), settings::keys::SymbolDefault())};
    const QString unchanged =
        QStringLiteral("No line of the clipboard's text is wider than %1 columns.").arg(*width);
    // Unlike for unquoting, U+FFFD in a symbol is no obstacle: a wide line with invalid bytes is
    // decoded to text before its symbols are looked for.
    if (clipboard::HoldsDesktopBytes() && DesktopWrapStream::Suits(symbols)) {
        DesktopWrapStream stream(*width, symbols);
        ChangeDesktopBytes(outcome, unchanged, stream);
        return;
    }
    ChangeClipboard(outcome, unchanged,
                    [&](const QString& text) { return WrapForMail(text, *width, symbols); });
}

// Unlike ReadText, this gives no message for a clipboard without text: the empty string is an
// answer the caller has to tell apart from nullopt.
std::optional<QString> ClipboardTextToCheck() {
    clipboard::ProgramText read = clipboard::Read(LargestText());
    if (read.status == clipboard::ClipboardStatus::Ended) {
        return std::nullopt;  // the program is ending: nobody is left to tell
    }
    if (read.status == clipboard::ClipboardStatus::Failed) {
        Tell(read.failure, QStringLiteral("Nothing was checked."), platform::MB_ICONWARNING);
        return std::nullopt;
    }
    return read.status == clipboard::ClipboardStatus::Text ? std::move(read.text) : QString();
}

}  // namespace penmark::textcmd
