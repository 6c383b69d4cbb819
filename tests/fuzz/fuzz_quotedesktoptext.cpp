// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the quotation of the desktop's bytes: the input chooses a symbol and how
// the text is cut into pieces, and is the text itself (any bytes: CR, LF, NUL, broken UTF-8).
// Fed to the stream in those pieces, the result must be what a plain line-by-line reference
// gives, the source must be asked once at the start and once after every line end, and with a
// steady symbol the limit must hold to the byte.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/plain/LineEnds.h"
#include "textcmd/QuoteDesktopText.h"

namespace {

using penmark::textcmd::DesktopQuote;
using penmark::textcmd::DesktopQuoteStream;
using penmark::textcmd::SymbolSource;

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// Answers with the symbols in turn, each at a fresh place, and counts the asks.
class CountingSource final : public SymbolSource {
  public:
    CountingSource(QStringList symbols, bool steady)
        : symbols_(std::move(symbols)), steady_(steady) {}
    QStringView Symbol() override {
        current_ = symbols_[asks_ % symbols_.size()];
        current_.detach();
        ++asks_;
        return current_;
    }
    bool Steady() const override { return steady_; }
    qsizetype asks() const { return asks_; }

  private:
    QStringList symbols_;
    bool steady_;
    QString current_;
    qsizetype asks_ = 0;
};

// The reference: every line, ended by LF, CR LF, CR or the end of the text, gets the symbol of
// the ask made when it began (its CR LF pairs as LF, in UTF-8); every line end becomes LF.
QByteArray Reference(const QByteArray& text, const QStringList& symbols, qsizetype& asks) {
    asks = 0;
    const auto ask = [&] {
        return penmark::platform::ToDesktopLineEnds(symbols[asks++ % symbols.size()]).toUtf8();
    };
    QByteArray symbol = ask();
    QByteArray out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        out += symbol;
        qsizetype j = i;
        while (j < n && text[j] != '\r' && text[j] != '\n') {
            ++j;
        }
        out += text.mid(i, j - i);
        if (j == n) {
            break;
        }
        out += '\n';
        j += text[j] == '\r' && j + 1 < n && text[j + 1] == '\n' ? 2 : 1;
        symbol = ask();
        i = j;
    }
    return out;
}

DesktopQuote InPieces(const QByteArray& text, const std::vector<std::size_t>& sizes,
                      SymbolSource& source, std::size_t limit) {
    DesktopQuoteStream stream(source, limit);
    std::size_t at = 0;
    for (const std::size_t size : sizes) {
        stream.Add(text.constData() + at, size);
        at += size;
    }
    return stream.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static const QStringList kSymbols{QStringLiteral(">>"), QString(), QStringLiteral("＞ "),
                                      QStringLiteral("\r\n>"),
                                      QStringLiteral("> > > > > > > > > > > > ")};
    const QStringList steadySymbol{kSymbols[data[0] % kSymbols.size()]};
    const QStringList changing{kSymbols[data[0] % kSymbols.size()],
                               kSymbols[(data[0] / 8) % kSymbols.size()], QString()};
    const QByteArray text(reinterpret_cast<const char*>(data + 2),
                          static_cast<qsizetype>(size - 2));

    // Piece sizes from a small generator seeded by the input: empty pieces, single bytes, and
    // pieces long enough for the windows.
    std::vector<std::size_t> sizes;
    std::uint32_t state = data[1] * 2654435761u + 1;
    for (std::size_t left = static_cast<std::size_t>(text.size()); left > 0;) {
        state = state * 1103515245u + 12345u;
        const std::size_t kind = (state >> 16) % 4;
        const std::size_t piece = kind == 0 ? 0 : kind == 1 ? 1 : (state >> 20) % 200;
        sizes.push_back(piece < left ? piece : left);
        left -= sizes.back();
    }
    sizes.push_back(0);

    for (const QStringList& symbols : {steadySymbol, changing}) {
        qsizetype asks = 0;
        const QByteArray expected = Reference(text, symbols, asks);
        CountingSource source(symbols, symbols.size() == 1);
        const DesktopQuote quote = InPieces(text, sizes, source, kNoLimit);
        const qsizetype wantAsks = symbols.size() == 1 ? 1 : asks;
        if (quote.outcome != DesktopQuote::Outcome::Done || quote.text != expected ||
            source.asks() != wantAsks) {
            std::abort();
        }
    }
    CountingSource whole(steadySymbol, true);
    const std::size_t expectedSize = penmark::textcmd::QuoteDesktopText(text, whole, kNoLimit).size;
    CountingSource atLimit(steadySymbol, true);
    if (InPieces(text, sizes, atLimit, expectedSize).outcome != DesktopQuote::Outcome::Done) {
        std::abort();
    }
    if (expectedSize > 0) {
        CountingSource overLimit(steadySymbol, true);
        const DesktopQuote refused = InPieces(text, sizes, overLimit, expectedSize - 1);
        if (refused.outcome != DesktopQuote::Outcome::TooLarge || !refused.text.isEmpty() ||
            refused.size < expectedSize) {
            std::abort();
        }
    }
    return 0;
}
