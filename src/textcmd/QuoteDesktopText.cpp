// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/QuoteDesktopText.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "platform/LineEnds.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// One counting pass sizes the result exactly for the first symbol, then one pass copies: windows
// of 64 bytes are stored whole and the first line end in them is found from a bit mask; a block of
// sixteen empty lines goes out as one stored pattern. Where SSE2 is missing (no x86-64 lacks it),
// the same happens a byte at a time.

namespace penmark::textcmd {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

// The bytes the copying pass looks at and stores at once.
constexpr std::size_t kWindow = 64;
// Room past the result's end for the whole-window stores that run ahead of it.
constexpr std::size_t kSlack = 128;
// Symbols up to this length go out with one fixed-size store.
constexpr std::size_t kShortSymbol = 16;

struct Counts {
    std::size_t lf = 0;
    std::size_t cr = 0;
    std::size_t crlf = 0;
};

#if defined(__SSE2__)
inline __m128i Load(const char* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}
inline void Store(char* to, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
}
inline std::size_t Sum(__m128i counters) {
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}
#endif

// Per-byte counters of the bytes equal to what, summed before they can overflow; pairs also
// counts the bytes equal to what that are followed by next (then looking at the byte after each
// block, for pairs across blocks). Four blocks a round, so that the loads overlap.
#if defined(__SSE2__)
template <bool kPairs>
void CountBlocks(const char* in, std::size_t n, std::size_t& i, char what, char next,
                 std::size_t& whats, std::size_t& nexts, std::size_t& pairs) {
    const __m128i first = _mm_set1_epi8(what);
    const __m128i second = _mm_set1_epi8(next);
    constexpr std::size_t kRound = 64;
    while (i + kRound + 1 <= n) {
        __m128i firsts = _mm_setzero_si128();
        __m128i seconds = _mm_setzero_si128();
        __m128i both = _mm_setzero_si128();
        const std::size_t rounds = std::min<std::size_t>((n - 1 - i) / kRound, 63);
        for (std::size_t r = 0; r < rounds; ++r, i += kRound) {
            for (std::size_t k = 0; k < kRound; k += 16) {
                const __m128i block = Load(in + i + k);
                const __m128i isFirst = _mm_cmpeq_epi8(block, first);
                firsts = _mm_sub_epi8(firsts, isFirst);
                if constexpr (kPairs) {
                    both = _mm_sub_epi8(
                        both, _mm_and_si128(isFirst, _mm_cmpeq_epi8(Load(in + i + k + 1), second)));
                } else {
                    seconds = _mm_sub_epi8(seconds, _mm_cmpeq_epi8(block, second));
                }
            }
        }
        whats += Sum(firsts);
        nexts += Sum(seconds);
        pairs += Sum(both);
    }
}
#endif

Counts Count(const char* in, std::size_t n) {
    Counts counts;
    std::size_t i = 0;
#if defined(__SSE2__)
    // LF and CR first; the CR LF pairs only in a text that has a CR at all, which on a desktop
    // whose lines end with LF is seldom.
    CountBlocks<false>(in, n, i, kCR, kLF, counts.cr, counts.lf, counts.crlf);
#endif
    for (std::size_t k = i; k < n; ++k) {
        counts.cr += in[k] == kCR ? 1 : 0;
        counts.lf += in[k] == kLF ? 1 : 0;
    }
    if (counts.cr == 0) {
        return counts;
    }
    i = 0;
#if defined(__SSE2__)
    std::size_t unused = 0;
    CountBlocks<true>(in, n, i, kCR, kLF, unused, unused, counts.crlf);
#endif
    for (; i + 1 < n; ++i) {
        counts.crlf += in[i] == kCR && in[i + 1] == kLF ? 1 : 0;
    }
    return counts;
}

// a * b + c, or false when it does not fit.
bool MulAdd(std::size_t a, std::size_t b, std::size_t c, std::size_t& result) {
    if (b != 0 && a > (std::numeric_limits<std::size_t>::max() - c) / b) {
        return false;
    }
    result = a * b + c;
    return true;
}

// The symbol as it goes out: its CR LF pairs written as LF, in UTF-8.
struct Symbol {
    QStringView asked;  // the source's answer it was made from
    QByteArray bytes;
    char shortBytes[kShortSymbol] = {};
    // Sixteen empty lines with the symbol of the line after each: (LF symbol) x 16.
    QByteArray emptyLines;

    void Set(QStringView answer) {
        asked = answer;
        bytes = platform::ToDesktopLineEnds(answer.toString()).toUtf8();
        std::memset(shortBytes, 0, sizeof shortBytes);
        if (static_cast<std::size_t>(bytes.size()) <= kShortSymbol) {
            std::memcpy(shortBytes, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
        emptyLines.clear();
        if (bytes.size() <= 6) {
            for (int k = 0; k < 16; ++k) {
                emptyLines += kLF;
                emptyLines += bytes;
            }
        }
    }
    bool Is(QStringView answer) const {
        return answer.data() == asked.data() && answer.size() == asked.size();
    }
    std::size_t Size() const { return static_cast<std::size_t>(bytes.size()); }

    char* Put(char* to) const {
        if (Size() <= kShortSymbol) {
            std::memcpy(to, shortBytes, kShortSymbol);
        } else {
            std::memcpy(to, bytes.constData(), Size());
        }
        return to + Size();
    }
};

// Large results are written into memory the system has not given yet; asking for it in huge
// pages where the system offers them on request takes one fault for 2 MiB instead of 512.
void PreferHugePages([[maybe_unused]] char* data, [[maybe_unused]] std::size_t size) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (size < 4 * kHuge) {
        return;
    }
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin) {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#endif
}

class Output {
  public:
    // False when size bytes (and the slack) are more than limit or cannot be had.
    bool Allocate(std::size_t size, std::size_t limit) {
        if (size > limit ||
            size > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max()) - kSlack) {
            return false;
        }
        try {
            // Exactly this size: growing to it would round the block up.
            const auto bytes = static_cast<qsizetype>(size + kSlack);
            if (text_.isNull()) {
                text_ = QByteArray(bytes, Qt::Uninitialized);
            } else {
                text_.reserve(bytes);
                text_.resize(bytes);
            }
        } catch (const std::bad_alloc&) {
            text_ = QByteArray();
            return false;
        }
        capacity_ = size;
        PreferHugePages(text_.data(), size);
        return true;
    }
    // Makes sure that room bytes fit from o on; o moves with the text when it does.
    bool Reserve(char*& o, std::size_t room, std::size_t limit) {
        const auto at = static_cast<std::size_t>(o - text_.data());
        if (room <= capacity_ - at) {
            return true;
        }
        std::size_t size = 0;
        if (!MulAdd(1, at, room, size) || !Allocate(size, limit)) {
            wanted_ = size;
            return false;
        }
        o = text_.data() + at;
        return true;
    }
    char* Begin() { return text_.data(); }
    QByteArray Finish(char* o) {
        text_.resize(o - text_.data());
        return std::move(text_);
    }
    std::size_t Wanted() const { return wanted_; }

  private:
    QByteArray text_;
    std::size_t capacity_ = 0;
    std::size_t wanted_ = 0;
};

DesktopQuote TooLarge(std::size_t size) {
    DesktopQuote quote;
    quote.outcome = DesktopQuote::Outcome::TooLarge;
    quote.size = size;
    return quote;
}

// kSteady: every answer of ask is the first one.
template <bool kSteady, typename Ask>
DesktopQuote Quote(const QByteArray& text, Ask ask, std::size_t limit) {
    const QStringView firstAnswer = ask();
    DesktopQuote quote;
    const auto n = static_cast<std::size_t>(text.size());
    if (n == 0) {
        return quote;
    }
    const char* const in = text.constData();
    Symbol symbol;
    symbol.Set(firstAnswer);

    const Counts counts = Count(in, n);
    const std::size_t ends = counts.lf + counts.cr - counts.crlf;
    const bool lastLineOpen = in[n - 1] != kLF && in[n - 1] != kCR;
    std::size_t size = 0;
    if (!MulAdd(ends + (lastLineOpen ? 1 : 0), symbol.Size(), n - counts.crlf, size)) {
        return TooLarge(std::numeric_limits<std::size_t>::max());
    }
    Output output;
    if (!output.Allocate(size, limit)) {
        return TooLarge(size);
    }
    char* o = symbol.Put(output.Begin());
    std::size_t i = 0;
    std::size_t endsDone = 0;

    // The line end at i, then the symbol of the line after it when one follows.
    const auto lineEnd = [&](QStringView answer) {
        *o++ = kLF;
        ++endsDone;
        if (!symbol.Is(answer)) {
            symbol.Set(answer);
            // The rest can take at most its own bytes and this symbol for every line left.
            std::size_t room = 0;
            if (!MulAdd(ends - endsDone + 1, symbol.Size(), n - i, room) ||
                !output.Reserve(o, room, limit)) {
                return false;
            }
        }
        if (i < n) {
            o = symbol.Put(o);
        }
        return true;
    };

#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(kCR);
    const __m128i lf = _mm_set1_epi8(kLF);
#endif
    for (;;) {
        bool found = false;
#if defined(__SSE2__)
        // Sixteen empty lines in a row: one stored pattern, as long as the symbol stays the same.
        if (!symbol.emptyLines.isEmpty()) {
            while (i + 16 < n && _mm_movemask_epi8(_mm_cmpeq_epi8(Load(in + i), lf)) == 0xFFFF) {
                int same = 0;
                QStringView answer;
                while (same < 16) {
                    answer = ask();
                    if (!symbol.Is(answer)) {
                        break;
                    }
                    ++same;
                }
                const auto bytes = static_cast<std::size_t>(same) * (1 + symbol.Size());
                std::memcpy(o, symbol.emptyLines.constData(), bytes);
                o += bytes;
                i += static_cast<std::size_t>(same);
                endsDone += static_cast<std::size_t>(same);
                if (same < 16) {
                    ++i;
                    if (!lineEnd(answer)) {
                        return TooLarge(output.Wanted());
                    }
                    break;
                }
            }
        }
        // With one short symbol for every line, windows of 64 bytes go at fixed places in the
        // text, each line end in them handled from the window's mask: the next window's loads
        // never wait for where a line ended. A window with a CR, or that starts a run of empty
        // lines, is left to the ways below; so is the end of the text.
        if constexpr (kSteady) {
            const bool emptyRuns = !symbol.emptyLines.isEmpty();
            const std::size_t symbolSize = symbol.Size();
            while (symbolSize <= kShortSymbol && i + 2 * kWindow <= n) {
                std::uint64_t lfBits = 0;
                std::uint64_t crBits = 0;
                for (std::size_t k = 0; k < kWindow; k += 16) {
                    const __m128i block = Load(in + i + k);
                    Store(o + k, block);
                    lfBits |= std::uint64_t{static_cast<std::uint32_t>(
                                  _mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)))}
                              << k;
                    crBits |= std::uint64_t{static_cast<std::uint32_t>(
                                  _mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)))}
                              << k;
                }
                if (crBits != 0 || (emptyRuns && (lfBits & 0xFFFF) == 0xFFFF)) {
                    break;
                }
                for (; lfBits != 0; lfBits &= lfBits - 1, ++endsDone) {
                    // The symbol after the line end at p, and the window's rest after it again.
                    const auto p = static_cast<std::size_t>(__builtin_ctzll(lfBits)) + 1;
                    std::memcpy(o + p, symbol.shortBytes, kShortSymbol);
                    o += symbolSize;
                    std::memcpy(o + p, in + i + p, kWindow);
                }
                o += kWindow;
                i += kWindow;
            }
        }
        // A window of 64 bytes from the line's start is stored whole and its first line end
        // taken from one mask: most lines fit, so the branch on it is one the processor foresees.
        while (i + kWindow <= n) {
            std::uint64_t bits = 0;
            for (std::size_t k = 0; k < kWindow; k += 16) {
                const __m128i block = Load(in + i + k);
                Store(o + k, block);
                const auto lineEnds = static_cast<std::uint32_t>(_mm_movemask_epi8(
                    _mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr))));
                bits |= std::uint64_t{lineEnds} << k;
            }
            if (bits == 0) {
                o += kWindow;
                i += kWindow;
                continue;
            }
            const auto at = static_cast<std::size_t>(__builtin_ctzll(bits));
            o += at;
            i += at;
            found = true;
            break;
        }
#endif
        if (!found) {
            while (i < n && in[i] != kLF && in[i] != kCR) {
                *o++ = in[i++];
            }
            if (i == n) {
                break;
            }
        }
        i += in[i] == kCR && i + 1 < n && in[i + 1] == kLF ? 2 : 1;
        if (!lineEnd(ask())) {
            return TooLarge(output.Wanted());
        }
        if (i == n) {
            break;
        }
    }
    quote.text = output.Finish(o);
    quote.size = static_cast<std::size_t>(quote.text.size());
    return quote;
}

}  // namespace

DesktopQuote QuoteDesktopText(const QByteArray& text, SymbolSource& source, std::size_t limit) {
    if (source.Steady()) {
        // Every later answer would be the first one again: asking is left out.
        const QStringView symbol = source.Symbol();
        return Quote<true>(
            text, [symbol] { return symbol; }, limit);
    }
    return Quote<false>(
        text, [&source] { return source.Symbol(); }, limit);
}

}  // namespace penmark::textcmd
