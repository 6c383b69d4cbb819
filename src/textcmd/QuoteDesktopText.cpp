// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/QuoteDesktopText.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "platform/plain/LineEnds.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "textcmd/QuoteDesktopTextSse2.h"

// One pass writes the result: windows of 64 bytes are stored whole and the first line end in them
// is found from a bit mask; a block of sixteen empty lines goes out as one stored pattern. Those
// kernels are in QuoteDesktopTextSse2.h; where SSE2 is missing (no x86-64 lacks it, but other
// processors do), the same happens a byte at a time. Each piece is quoted in parts for which the
// block already has room; the fast ways stop short of a part's end, whose last bytes go a byte at
// a time, so a piece of any size costs the same per byte.

namespace penmark::textcmd {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

// Room past the result's end for the whole-window stores that run ahead of it (two windows of
// 64 bytes).
constexpr std::size_t kSlack = 128;
// Near the limit, a piece is measured and quoted a part of this size at a time.
constexpr std::size_t kPart = std::size_t{1} << 20;
// A piece this large comes from a large text: its block starts at kFirstBlock bytes, more than
// any block the C allocator serves from its heap (32 MiB at most, as glibc's threshold rises).
constexpr std::size_t kLargePiece = std::size_t{64} << 10;
constexpr std::size_t kFirstBlock = std::size_t{64} << 20;
// The largest result a QByteArray holds, with the slack.
constexpr std::size_t kLargest =
    static_cast<std::size_t>(std::numeric_limits<qsizetype>::max() / 2) - kSlack;

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

// a * b + c, or kMax when it does not fit.
std::size_t MulAdd(std::size_t a, std::size_t b, std::size_t c) {
    if (b != 0 && a > (kMax - c) / b) {
        return kMax;
    }
    return a * b + c;
}

// The size of in[0, n) quoted on its own with a symbol of symbolSize bytes, first written in
// front of it or not: every byte but the LF of a CR LF pair, and the symbol after every line end
// that is not the last byte.
std::size_t QuotedSize(const char* in, std::size_t n, std::size_t symbolSize, bool first) {
    std::size_t ends = 0;
    std::size_t pairs = 0;
    for (std::size_t k = 0; k < n; ++k) {
        ends += in[k] == kLF || in[k] == kCR ? 1 : 0;
        pairs += in[k] == kCR && k + 1 < n && in[k + 1] == kLF ? 1 : 0;
    }
    const bool lastEnds = n > 0 && (in[n - 1] == kLF || in[n - 1] == kCR);
    const std::size_t symbols = (first ? 1 : 0) + (ends - pairs) - (lastEnds ? 1 : 0);
    return MulAdd(symbols, symbolSize, n - pairs);
}

constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
// What the allocator and the byte array put around a block, at most.
constexpr std::size_t kAround = 64;

// A large block's size rounded so that, with the allocator's and the byte array's few bytes
// around it, its mapping is whole huge pages: the system places such a mapping at a huge page's
// start, and moves it, when it grows, to another one, without splitting its huge pages.
std::size_t WholeHugePages(std::size_t capacity) {
    if (capacity < kHuge / 2 || capacity > kMax - 2 * kHuge) {
        return capacity;
    }
    return ((capacity + kAround + kHuge - 1) & ~(kHuge - 1)) - kAround;
}

}  // namespace

void DesktopQuoteStream::Symbol::Set(QStringView answer) {
    asked = answer;
    bytes = platform::ToDesktopLineEnds(answer.toString()).toUtf8();
    std::memset(shortBytes, 0, sizeof shortBytes);
    if (Size() <= kShort) {
        std::memcpy(shortBytes, bytes.constData(), Size());
    }
    emptyLines.clear();
    if (Size() <= 6) {
        for (int k = 0; k < 16; ++k) {
            emptyLines += kLF;
            emptyLines += bytes;
        }
    }
}

char* DesktopQuoteStream::Symbol::Put(char* to) const {
    if (Size() <= kShort) {
        std::memcpy(to, shortBytes, kShort);
    } else {
        std::memcpy(to, bytes.constData(), Size());
    }
    return to + Size();
}

DesktopQuoteStream::DesktopQuoteStream(SymbolSource& source, std::size_t limit)
    : source_(source), limit_(std::min(limit, kLargest)), steady_(source.Steady()) {
    symbol_.Set(source_.Symbol());
}

bool DesktopQuoteStream::Add(const char* bytes, std::size_t size) {
    if (failed_) {
        return false;
    }
    return steady_ ? AddPiece<true>(bytes, size) : AddPiece<false>(bytes, size);
}

DesktopQuoteStream::~DesktopQuoteStream() = default;

DesktopQuote DesktopQuoteStream::Finish() {
    ahead_.Stop();
    DesktopQuote quote;
    if (failed_) {
        quote.outcome = DesktopQuote::Outcome::TooLarge;
        quote.size = wanted_;
        return quote;
    }
    if (written_ > 0) {
        text_.resize(static_cast<qsizetype>(written_));
        try {
            text_.squeeze();  // the room never written goes back
        } catch (const std::bad_alloc&) {
            // Giving memory back did not work out: the result keeps its room.
        }
    }
    quote.text = std::move(text_);
    quote.size = written_;
    text_ = QByteArray();
    written_ = 0;
    capacity_ = 0;
    hugePages_ = false;
    return quote;
}

template <bool kSteady>
bool DesktopQuoteStream::AddPiece(const char* in, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        if (afterCR_) {
            afterCR_ = false;
            if (in[i] == kLF) {
                ++i;  // the CR before it ended the line
                continue;
            }
        }
        const std::size_t end = Plan(in, i, n);
        if (end == 0) {
            return false;
        }
        Run<kSteady>(in, i, end);
    }
    return true;
}

std::size_t DesktopQuoteStream::Plan(const char* in, std::size_t i, std::size_t n) {
    const std::size_t symbolSize = symbol_.Size();
    plannedSymbol_ = symbolSize;
    const std::size_t room = capacity_ >= written_ + kSlack ? capacity_ - written_ - kSlack : 0;
    const std::size_t doubled = capacity_ > kMax / 2 ? kMax : 2 * capacity_;
    const std::size_t largest = limit_ + kSlack;
    // The most the rest of the piece can give: each byte, and a symbol after each.
    const std::size_t most = MulAdd(n - i, 1 + symbolSize, symbolPending_ ? symbolSize : 0);
    // Huge pages once the result is bound to be 2 MiB or more, from before those bytes go there.
    if (!hugePages_ && written_ + (n - i) >= kHuge) {
        hugePages_ = true;
        platform::PreferHugePages(text_.data(), capacity_);
    }
    if (hugePages_) {
        ahead_.Ahead(text_.data(), written_, capacity_);
    }
    if (most <= room) {
        return n;
    }
    // A text that comes in large pieces is large: its first block is one the allocator maps on
    // its own, never one carved from what its heap holds free, which could only grow by copying.
    const std::size_t first = capacity_ == 0 && n >= kLargePiece ? kFirstBlock : 0;
    if (most <= limit_ - written_ &&
        Grow(std::min(std::max({written_ + most + kSlack, doubled, first}), largest))) {
        return n;
    }
    // Near the limit, or short of memory: the next part measured with the symbol of the moment.
    const std::size_t part = std::min(n - i, kPart);
    const std::size_t exact = QuotedSize(in + i, part, symbolSize, symbolPending_);
    if (exact > limit_ - written_) {
        return Fail(written_ + std::min(exact, kMax - written_));
    }
    const std::size_t needed = written_ + exact + kSlack;
    if (exact <= room || Grow(std::min(std::max(needed, doubled), largest)) || Grow(needed)) {
        return i + part;
    }
    return Fail(needed - kSlack);
}

bool DesktopQuoteStream::Grow(std::size_t wanted) {
    if (wanted <= capacity_) {
        return true;
    }
    const std::size_t rounded = WholeHugePages(wanted);
    const std::size_t capacity = rounded <= limit_ + kSlack ? rounded : wanted;
    ahead_.Stop();  // the block may move
    try {
        // The written bytes as the text's size, so that they are kept whichever way it grows.
        text_.resize(static_cast<qsizetype>(written_));
        text_.reserve(static_cast<qsizetype>(capacity));
    } catch (const std::bad_alloc&) {
        return false;
    }
    capacity_ = static_cast<std::size_t>(text_.capacity());
    if (hugePages_) {
        platform::PreferHugePages(text_.data(), capacity_);
        ahead_.Ahead(text_.data(), written_, capacity_);
    }
    return true;
}

bool DesktopQuoteStream::Fail(std::size_t wanted) {
    ahead_.Stop();
    failed_ = true;
    wanted_ = wanted;
    text_ = QByteArray();
    written_ = 0;
    capacity_ = 0;
    return false;
}

namespace {
// Copies in[i, n) up to its next line end; false when the part ends first.
inline bool CopyToLineEnd(const char* in, std::size_t& i, std::size_t n, char*& o) {
    while (i < n && in[i] != kLF && in[i] != kCR) {
        *o++ = in[i++];
    }
    return i < n;
}

// Moves i past the line end at i (a CR LF pair is one); afterCR tells whether it was a CR last
// in the part, which an LF first in what comes next belongs to.
inline void PassLineEnd(const char* in, std::size_t& i, std::size_t n, bool& afterCR) {
    if (in[i] == kCR && i + 1 < n && in[i + 1] == kLF) {
        i += 2;
    } else {
        afterCR = in[i] == kCR && i + 1 == n;
        ++i;
    }
}
}  // namespace

template <bool kSteady>
void DesktopQuoteStream::Run(const char* in, std::size_t& i, std::size_t n) {
    Symbol& symbol = symbol_;
    char* o = text_.data() + written_;
    if (symbolPending_) {
        o = symbol.Put(o);
        symbolPending_ = false;
    }
    // The symbol for the line after a line end: the source's answer, or the one it always gives.
    const auto ask = [&]() -> QStringView {
        if constexpr (kSteady) {
            return symbol.asked;
        } else {
            return source_.Symbol();
        }
    };
    // The line end before i, then the symbol of the line after it once that line has a byte here.
    // A symbol larger than the room was made for ends the part here.
    const auto lineEnd = [&](QStringView answer) {
        *o++ = kLF;
        if constexpr (!kSteady) {
            if (!symbol.Is(answer)) {
                symbol.Set(answer);
                if (symbol.Size() > plannedSymbol_) {
                    n = i;
                }
            }
        }
        if (i < n) {
            o = symbol.Put(o);
        } else {
            symbolPending_ = true;
        }
    };
    // A line at a time: its bytes up to its line end, the line end, the next line's symbol.
    for (;;) {
        bool found = false;
#if defined(__SSE2__)
        found = desktopquoting::ToLineEnd<kSteady>(in, i, n, o, symbol, ask, lineEnd);
#endif
        if (!found && !CopyToLineEnd(in, i, n, o)) {
            break;
        }
        PassLineEnd(in, i, n, afterCR_);
        lineEnd(ask());
        if (i == n) {
            break;
        }
    }
    written_ = static_cast<std::size_t>(o - text_.data());
}

DesktopQuote QuoteDesktopText(const QByteArray& text, SymbolSource& source, std::size_t limit) {
    DesktopQuoteStream stream(source, limit);
    stream.Add(text.constData(), static_cast<std::size_t>(text.size()));
    return stream.Finish();
}

}  // namespace penmark::textcmd
