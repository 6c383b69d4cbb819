// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/QuoteText.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// QuoteText runs over texts of a hundred megabytes and more, so it is built like a copy: a single
// pass moves the text across in blocks of sixteen characters. A block without a CR is stored
// whole; in a block with CRs, each line end is found from the block's bit mask and the characters
// before it go out with one more block store; a block that is eight empty lines goes out as eight
// line ends and nothing else. Lines are never collected, searched for or appended one by one. The
// output is allocated once, sized from the line ends of the text's first 32 Ki characters (exactly,
// for a shorter text); a text with more line ends further on makes it grow, to what the part done
// so far predicts for the rest. Where SSE2 is missing (no x86-64 lacks it), the same happens a
// character at a time.

namespace penmark::textcmd {

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

struct LineEnds {
    qsizetype count = 0;    // CRs
    qsizetype loneCRs = 0;  // CRs without an LF right after them
};

#if defined(__SSE2__)
inline __m128i Load8(const char16_t* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

inline void Store8(char16_t* to, __m128i characters) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), characters);
}

inline void Store16(char16_t* to, const char16_t* from) {
    Store8(to, Load8(from));
    Store8(to + 8, Load8(from + 8));
}

// One bit for each of the eight characters that equals c.
inline unsigned Matches8(const char16_t* from, __m128i c) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(Load8(from), c), _mm_setzero_si128())));
}

inline unsigned Matches16(const char16_t* from, __m128i c) {
    return Matches8(from, c) | (Matches8(from + 8, c) << 8);
}

// The characters that the quoting pass looks at and stores for each line at once. Most lines of
// mail and of Japanese text fit, so a line usually costs one mask and one line end, with no
// branch on where in a block its end falls.
constexpr int kWindowBlocks = 4;
constexpr qsizetype kWindow = 16 * kWindowBlocks;

// One bit for each of the characters that equals c in the window less its first block.
inline std::uint64_t Matches(const char16_t* from, __m128i c) {
    std::uint64_t bits = 0;
    for (int k = 0; k < kWindowBlocks - 1; ++k) {
        bits |= std::uint64_t{Matches16(from + 16 * k, c)} << (16 * k);
    }
    return bits;
}

inline void StoreWindow(char16_t* to, const char16_t* from) {
    for (int k = 0; k < kWindowBlocks; ++k) {
        Store16(to + 16 * k, from + 16 * k);
    }
}
#endif

LineEnds CountLineEnds(const char16_t* in, qsizetype n) {
    LineEnds ends;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Per lane 16-bit counters of CRs and of CR LF pairs, for two blocks of eight at a time,
    // summed up before they can overflow. Each block also looks at the character after it.
    const __m128i cr = _mm_set1_epi16(static_cast<short>(kCR));
    const __m128i lf = _mm_set1_epi16(static_cast<short>(kLF));
    const __m128i ones = _mm_set1_epi16(1);
    constexpr qsizetype kRound = 16 * 2048;
    while (i + 17 <= n) {
        const qsizetype roundEnd = qMin(i + kRound, n - 16);
        __m128i crs0 = _mm_setzero_si128();
        __m128i crs1 = _mm_setzero_si128();
        __m128i pairs0 = _mm_setzero_si128();
        __m128i pairs1 = _mm_setzero_si128();
        for (; i < roundEnd; i += 16) {
            const __m128i cr0 = _mm_cmpeq_epi16(Load8(in + i), cr);
            const __m128i cr1 = _mm_cmpeq_epi16(Load8(in + i + 8), cr);
            const __m128i lf0 = _mm_cmpeq_epi16(Load8(in + i + 1), lf);
            const __m128i lf1 = _mm_cmpeq_epi16(Load8(in + i + 9), lf);
            crs0 = _mm_sub_epi16(crs0, cr0);
            crs1 = _mm_sub_epi16(crs1, cr1);
            pairs0 = _mm_sub_epi16(pairs0, _mm_and_si128(cr0, lf0));
            pairs1 = _mm_sub_epi16(pairs1, _mm_and_si128(cr1, lf1));
        }
        alignas(16) int sums[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums),
                        _mm_madd_epi16(_mm_add_epi16(crs0, crs1), ones));
        _mm_store_si128(reinterpret_cast<__m128i*>(sums + 4),
                        _mm_madd_epi16(_mm_add_epi16(pairs0, pairs1), ones));
        ends.count += qsizetype{sums[0]} + sums[1] + sums[2] + sums[3];
        ends.loneCRs -= qsizetype{sums[4]} + sums[5] + sums[6] + sums[7];
    }
    ends.loneCRs += ends.count;
#endif
    for (; i < n; ++i) {
        if (in[i] == kCR) {
            ++ends.count;
            if (i + 1 == n || in[i + 1] != kLF) {
                ++ends.loneCRs;
            }
        }
    }
    return ends;
}

// Multiplication and addition that stop at the largest size instead of overflowing; allocating
// that size then fails the way every too-large allocation does.
qsizetype SaturatingProduct(qsizetype a, qsizetype b) {
    if (a != 0 && b > std::numeric_limits<qsizetype>::max() / a) {
        return std::numeric_limits<qsizetype>::max();
    }
    return a * b;
}

qsizetype SaturatingSum(qsizetype a, qsizetype b) {
    return b > 0 && a > std::numeric_limits<qsizetype>::max() - b
               ? std::numeric_limits<qsizetype>::max()
               : a + b;
}

char16_t* Characters(QString& text) {
    return reinterpret_cast<char16_t*>(text.data());
}

// Copies a symbol: a few fixed-size moves for the usual short ones.
inline void CopySymbol(char16_t* to, const char16_t* from, qsizetype count) {
    if (count >= 8) {
        if (count <= 16) {
            std::memcpy(to, from, 16);
            std::memcpy(to + count - 8, from + count - 8, 16);
        } else {
            std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(char16_t));
        }
    } else if (count >= 4) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 4, from + count - 4, 8);
    } else if (count >= 2) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 2, from + count - 2, 4);
    } else if (count == 1) {
        to[0] = from[0];
    }
}

// A line end together with the symbol of the next line, "CR LF symbol", is kept ready as eight
// characters for as long as the source keeps answering with the same view, so that it goes out
// with one store. Symbols of up to six characters fit.
constexpr qsizetype kPackedSymbol = 6;

// Room that one block of sixteen characters can need when every line end in it gets a packed
// symbol, including what its stores put past the end of what they write.
constexpr qsizetype kBlockRoom = 16 * (2 + kPackedSymbol) + 32;

// The first characters of a text, whose line ends are counted to size the output.
constexpr qsizetype kSample = 32 * 1024;

// The output, and everything that changes only when the source's answer changes.
//
// Whole blocks are stored ahead of a line end, to be written over by what follows, so the room
// left is checked before every block and every run of blocks; when a text turns out to have more
// line ends further on than its first characters promised, the output grows, to what the part
// done so far predicts for the rest. At the end it is cut to its length when the slack is more
// than a little.
struct Output {
    const char16_t* in;
    qsizetype n;
    qsizetype limit;  // the most characters the output may take
    QString text;
    char16_t* out;
    qsizetype capacity;
    QStringView last;  // the source's previous answer
    // When last fits the packed form: where it is and its length, else -1 for the length.
    const char16_t* packedSymbol = nullptr;
    qsizetype packedSymbolLength = -1;
    qsizetype packedLength = 0;
    char16_t packed[8] = {};  // CR, LF, last

    Output(const char16_t* characters, qsizetype length, qsizetype size, qsizetype most)
        : in(characters),
          n(length),
          limit(most),
          text(Allowed(size, most), Qt::Uninitialized),
          out(Characters(text)),
          capacity(size) {}

    // size, when it is no more than most characters; else there is no room to be had.
    static qsizetype Allowed(qsizetype size, qsizetype most) {
        if (size > most) {
            throw std::bad_alloc();
        }
        return size;
    }

    // Makes room for at least room characters at o, the text being copied up to next.
    void Reserve(qsizetype o, qsizetype next, qsizetype room) {
        if (Q_UNLIKELY(capacity - o < room)) {
            Grow(o, next, room);
        }
    }

    Q_NEVER_INLINE void Grow(qsizetype o, qsizetype next, qsizetype room) {
        const double perCharacter =
            next > 0 ? static_cast<double>(o) / static_cast<double>(next) : 1;
        const double rest = static_cast<double>(n - next) * qMax(1.0, perCharacter) * 1.02;
        qsizetype size = SaturatingSum(o, room);
        if (rest < static_cast<double>(std::numeric_limits<qsizetype>::max() / 2)) {
            size = qMax(size, SaturatingSum(size, static_cast<qsizetype>(rest)));
        }
        size = qMax(size, SaturatingSum(capacity, capacity / 8));
        // What is written so far and one character for each one left is the least the result
        // takes; the output never grows far beyond the limit.
        Allowed(SaturatingSum(o, n - next), limit);
        size = qMax(SaturatingSum(o, room), qMin(size, SaturatingSum(limit, 2 * kBlockRoom)));
        text.reserve(size);
        text.resize(size);
        out = Characters(text);
        capacity = size;
    }

    // Writes CR LF at o, then symbol when symbolFollows; returns the position after them.
    Q_NEVER_INLINE qsizetype PutLineEnd(qsizetype o, qsizetype next, QStringView symbol,
                                        bool symbolFollows) {
        Reserve(o, next, SaturatingSum(2 + symbol.size(), SaturatingSum(n - next, kBlockRoom)));
        out[o] = kCR;
        out[o + 1] = kLF;
        o += 2;
        if (symbolFollows) {
            CopySymbol(out + o, symbol.utf16(), symbol.size());
            o += symbol.size();
        }
        Remember(symbol);
        return o;
    }

    void Remember(QStringView symbol) {
        if (symbol.data() == last.data() && symbol.size() == last.size()) {
            return;
        }
        last = symbol;
        packedSymbol = symbol.utf16();
        packedSymbolLength = symbol.size() <= kPackedSymbol ? symbol.size() : -1;
        if (packedSymbolLength >= 0) {
            packed[0] = kCR;
            packed[1] = kLF;
            for (qsizetype k = 0; k < symbol.size(); ++k) {
                packed[2 + k] = symbol.utf16()[k];
            }
            packedLength = 2 + symbol.size();
        }
    }

    QString Finish(qsizetype length) {
        text.resize(length);
        if (capacity - length > length / 64 + 64) {
            text.squeeze();
        }
        return std::move(text);
    }
};

// The output's size for a text whose first sample characters have these line ends.
qsizetype PlannedSize(const char16_t* in, qsizetype n, qsizetype symbolLength) {
    const qsizetype sample = qMin(n, kSample);
    const LineEnds ends = CountLineEnds(in, sample);
    if (sample == n) {
        const bool lastLineOpen =
            in[n - 1] != kCR && !(in[n - 1] == kLF && n >= 2 && in[n - 2] == kCR);
        const qsizetype lines = ends.count + (lastLineOpen ? 1 : 0);
        return SaturatingSum(n + ends.loneCRs, SaturatingProduct(lines, symbolLength));
    }
    const double added = static_cast<double>(SaturatingSum(
                             ends.loneCRs, SaturatingProduct(ends.count + 1, symbolLength))) /
                         static_cast<double>(sample) * static_cast<double>(n);
    const double limit = static_cast<double>(std::numeric_limits<qsizetype>::max() / 2);
    return SaturatingSum(n + n / 256 + kBlockRoom, static_cast<qsizetype>(qMin(added, limit)));
}

// Line ends in a block of sixteen characters that is a run of empty lines: a CR LF pair at every
// second place, starting at the block's first character.
constexpr unsigned kEmptyLinesFromFirst = 0x5555u;

// The quoting pass, asking for every line's symbol through ask. It is built once for
// FixedSymbolSource, whose ask the compiler can see through, and once for every other source.
template <typename Ask>
QString Quote(const QString& text, Ask ask, qsizetype limit) {
    const QStringView first = ask();
    const qsizetype n = text.size();
    if (n == 0) {
        return QString();
    }
    const char16_t* const in = reinterpret_cast<const char16_t*>(text.constData());

    Output output(in, n, PlannedSize(in, n, first.size()), limit);
    output.Reserve(0, 0, SaturatingSum(first.size(), kBlockRoom));
    CopySymbol(output.out, first.utf16(), first.size());
    qsizetype o = first.size();  // characters written
    output.Remember(first);
    qsizetype next = 0;  // the first character of the text not yet copied

#if defined(__SSE2__)
    // Blocks of sixteen characters at i while the text goes on for more than 32 characters past
    // i, so that every load stays inside the text. next is i, or i + 1 when the LF of a CR LF
    // pair opens the block.
    //
    // What the loop reads of the output at every line is held in locals: the block stores may
    // write anywhere as far as the compiler knows, and would otherwise make it read them afresh
    // after each one. They are read again whenever the output has grown or taken a new symbol.
    const __m128i cr = _mm_set1_epi16(static_cast<short>(kCR));
    const __m128i lf = _mm_set1_epi16(static_cast<short>(kLF));
    char16_t* out = output.out;
    qsizetype capacity = output.capacity;
    __m128i packed = Load8(output.packed);
    const char16_t* packedSymbol = output.packedSymbol;
    qsizetype packedSymbolLength = output.packedSymbolLength;
    qsizetype packedLength = output.packedLength;
    const auto reread = [&] {
        out = output.out;
        capacity = output.capacity;
        packed = Load8(output.packed);
        packedSymbol = output.packedSymbol;
        packedSymbolLength = output.packedSymbolLength;
        packedLength = output.packedLength;
    };
    // Puts out a line end and the symbol of the line after it, next being the character that
    // line starts with.
    const auto lineEnd = [&](qsizetype at) {
        const QStringView symbol = ask();
        if (Q_LIKELY(symbol.utf16() == packedSymbol && symbol.size() == packedSymbolLength)) {
            Store8(out + at, packed);
            return at + packedLength;
        }
        at = output.PutLineEnd(at, next, symbol, true);
        reread();
        return at;
    };
    // A line at a time: the window of kWindow characters from next is stored whole and its CRs
    // found from one bit mask; the first CR ends the line, and what was stored past it is written
    // over by the line end and the next line. A line longer than the window goes across a window
    // at a time. Loads stay inside the text, and every line end found here is followed by at
    // least one more character, so the next line's symbol always goes out.
    const qsizetype linesEnd = n - kWindow - 1;
    while (next < linesEnd) {
        if (Q_UNLIKELY(capacity - o < kBlockRoom)) {
            output.Grow(o, next, kBlockRoom);
            reread();
        }
        const char16_t* const from = in + next;
        const unsigned firstCRs = Matches16(from, cr);
        if (Q_UNLIKELY(firstCRs == kEmptyLinesFromFirst) &&
            (Matches16(from + 1, lf) & kEmptyLinesFromFirst) == kEmptyLinesFromFirst) {
            // Eight empty lines: each is a line end and the next line's symbol, nothing to copy.
            for (int k = 0; k < 8; ++k) {
                next += 2;
                o = lineEnd(o);
            }
            continue;
        }
        const std::uint64_t crs = firstCRs | (Matches(from + 16, cr) << 16);
        StoreWindow(out + o, from);
        if (crs == 0) {
            o += kWindow;
            next += kWindow;
            continue;
        }
        const auto at = static_cast<qsizetype>(__builtin_ctzll(crs));
        o += at;
        next += at + 1;
        next += in[next] == kLF ? 1 : 0;
        o = lineEnd(o);
    }
#endif

    // The last characters one by one.
    output.Reserve(o, next, n - next);
    while (next < n) {
        const char16_t c = in[next++];
        if (c != kCR) {
            output.out[o++] = c;
            continue;
        }
        if (next < n && in[next] == kLF) {
            ++next;
        }
        o = output.PutLineEnd(o, next, ask(), next < n);
    }
    return output.Finish(o);
}

}  // namespace

QString QuoteText(const QString& text, SymbolSource& source) {
    return QuoteText(text, source, std::numeric_limits<qsizetype>::max());
}

QString QuoteText(const QString& text, SymbolSource& source, qsizetype limit) {
    // The source is still asked after every line end; for a fixed symbol the ask is a read of the
    // symbol it holds instead of a call through the class's table.
    if (auto* const fixed = dynamic_cast<FixedSymbolSource*>(&source)) {
        return Quote(
            text, [fixed] { return fixed->Symbol(); }, limit);
    }
    return Quote(
        text, [&source] { return source.Symbol(); }, limit);
}

}  // namespace penmark::textcmd
