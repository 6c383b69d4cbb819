// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Finding characters in a text of a hundred megabytes, line after line: short lines (a mail's
// empty ones) are looked at a unit at a time, long stretches sixteen units at a time. Inline, so
// that a text of a hundred million empty lines costs no call per line.
namespace penmark::textcmd::scan {

// The first unit at or after from in in[0, n) that equals c; n when there is none.
inline qsizetype Find(const char16_t* in, qsizetype from, qsizetype n, char16_t c) {
    qsizetype i = from;
    const qsizetype head = qMin(n, from + 8);
    for (; i < head; ++i) {
        if (in[i] == c) {
            return i;
        }
    }
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
        const int mask = _mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpeq_epi16(a, wanted), _mm_cmpeq_epi16(b, wanted)));
        if (mask != 0) {
            return i + __builtin_ctz(static_cast<unsigned>(mask));
        }
    }
#endif
    for (; i < n; ++i) {
        if (in[i] == c) {
            return i;
        }
    }
    return n;
}

}  // namespace penmark::textcmd::scan
