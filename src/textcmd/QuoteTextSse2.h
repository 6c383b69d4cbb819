// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The quotation engine's SSE2 kernels: the line ends of a text counted sixteen characters at a
// time, and the quoting pass a window of 64 characters at a time. QuoteText.cpp runs them where
// the compiler targets SSE2 and finishes the text (or, without SSE2, does all of it) a character
// at a time; a build with -U__SSE2__ leaves them out.

#if defined(__SSE2__)

#include <QStringView>
#include <QtGlobal>

#include <cstdint>

#include <emmintrin.h>

#include "textcmd/QuoteTextParts.h"

namespace penmark::textcmd::quoting {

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

// Counts the line ends of in[0, n) in blocks into ends while whole blocks can be read; returns
// where the count is to go on a character at a time.
inline qsizetype CountLineEndsSse2(const char16_t* in, qsizetype n, LineEnds& ends) {
    qsizetype i = 0;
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
    return i;
}

// The quoting pass over in[0, n) in windows, from next on with o characters of output written,
// for as long as every load stays inside the text; output is QuoteText.cpp's Output, ask gives
// each line's symbol. Leaves o and next where the pass a character at a time goes on.
template <typename Output, typename Ask>
void QuoteLinesSse2(Output& output, const char16_t* in, qsizetype n, Ask& ask, qsizetype& o,
                    qsizetype& next) {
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
}

}  // namespace penmark::textcmd::quoting

#endif
