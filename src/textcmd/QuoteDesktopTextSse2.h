// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop quotation engine's SSE2 kernels: runs of empty lines sixteen at a time, windows
// of 64 bytes at fixed places for a steady short symbol, and the next line end found a window
// of 64 bytes at a time. DesktopQuoteStream::Run (QuoteDesktopText.cpp) runs them where the
// compiler targets SSE2 and finishes each line (or, without SSE2, does all of it) a byte at a
// time; a build with -U__SSE2__ leaves them out.
//
// Each kernel moves i (the next byte of in) and o (the next byte of the result) on, and stops
// short of the part's end n, whose last bytes are left to the byte loop. lineEnd is Run's: it
// writes the line end before i and the next line's symbol, and may end the part early by
// moving n back to i.

#if defined(__SSE2__)

#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace penmark::textcmd::desktopquoting {

// The bytes the window loops look at and store at once.
constexpr std::size_t kWindow = 64;

inline __m128i Load(const char* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

inline void Store(char* to, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
}

// One bit for each of the sixteen bytes of block that equals c.
inline std::uint32_t Matches(__m128i block, __m128i c) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, c)));
}

// Sixteen empty lines in a row: one stored pattern (the symbol's emptyLines), for as long as the
// symbol stays the same. A symbol that changes within a run ends it at that line.
template <bool kSteady, typename Symbol, typename Ask, typename LineEnd>
inline void EmptyLineRuns(const char* in, std::size_t& i, const std::size_t& n, char*& o,
                          const Symbol& symbol, const Ask& ask, const LineEnd& lineEnd) {
    if (symbol.emptyLines.isEmpty()) {
        return;
    }
    const __m128i lf = _mm_set1_epi8('\n');
    while (i + 16 < n && Matches(Load(in + i), lf) == 0xFFFF) {
        int same = 16;
        QStringView answer;
        if constexpr (!kSteady) {
            for (same = 0; same < 16; ++same) {
                answer = ask();
                if (!symbol.Is(answer)) {
                    break;
                }
            }
        }
        const auto bytes = static_cast<std::size_t>(same) * (1 + symbol.Size());
        std::memcpy(o, symbol.emptyLines.constData(), bytes);
        o += bytes;
        i += static_cast<std::size_t>(same);
        if (same < 16) {
            ++i;
            lineEnd(answer);
            return;
        }
    }
}

// With one short symbol for every line, windows of 64 bytes go at fixed places in the text,
// each line end in them handled from the window's mask: the next window's loads never wait for
// where a line ended. A window with a CR, or that starts a run of empty lines, is left to the
// ways after this one; so is the end of the part.
template <typename Symbol>
inline void SteadyWindows(const char* in, std::size_t& i, std::size_t n, char*& o,
                          const Symbol& symbol) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const bool emptyRuns = !symbol.emptyLines.isEmpty();
    const std::size_t symbolSize = symbol.Size();
    while (symbolSize <= Symbol::kShort && i + 2 * kWindow <= n) {
        std::uint64_t lfBits = 0;
        std::uint64_t crBits = 0;
        for (std::size_t k = 0; k < kWindow; k += 16) {
            const __m128i block = Load(in + i + k);
            Store(o + k, block);
            lfBits |= std::uint64_t{Matches(block, lf)} << k;
            crBits |= std::uint64_t{Matches(block, cr)} << k;
        }
        if (crBits != 0 || (emptyRuns && (lfBits & 0xFFFF) == 0xFFFF)) {
            return;
        }
        for (; lfBits != 0; lfBits &= lfBits - 1) {
            // The symbol after the line end at p, and the window's rest after it again.
            const auto p = static_cast<std::size_t>(__builtin_ctzll(lfBits)) + 1;
            std::memcpy(o + p, symbol.shortBytes, Symbol::kShort);
            o += symbolSize;
            std::memcpy(o + p, in + i + p, kWindow);
        }
        o += kWindow;
        i += kWindow;
    }
}

// A window of 64 bytes from the line's start is stored whole and its first line end taken from
// one mask: most lines fit, so the branch on it is one the processor foresees. True with i at
// the line end; false where the part's last window begins.
inline bool WindowsToLineEnd(const char* in, std::size_t& i, std::size_t n, char*& o) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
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
        return true;
    }
    return false;
}

// The kernels in turn, up to the next line end: true with i at it; false where the byte loop
// goes on.
template <bool kSteady, typename Symbol, typename Ask, typename LineEnd>
inline bool ToLineEnd(const char* in, std::size_t& i, std::size_t& n, char*& o,
                      const Symbol& symbol, const Ask& ask, const LineEnd& lineEnd) {
    EmptyLineRuns<kSteady>(in, i, n, o, symbol, ask, lineEnd);
    if constexpr (kSteady) {
        SteadyWindows(in, i, n, o, symbol);
    }
    return WindowsToLineEnd(in, i, n, o);
}

}  // namespace penmark::textcmd::desktopquoting

#endif
