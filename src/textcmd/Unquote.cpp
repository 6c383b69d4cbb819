// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/Unquote.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/posix/MemoryAhead.h"
#include "textcmd/LineScan.h"

// The text is searched for the symbol's first character, not for line ends: a mail of short lines
// or of empty ones has many line ends and few symbols. Each place found is taken off when a line
// starts there and the whole symbol follows. A line starts at the text's start and after a CR or a
// CR LF, unless that CR is part of a symbol taken off (its characters end no line). From the
// first symbol taken off on, the search copies what it passes, eight units at a time, into a
// result with room for a block beyond its end. Quoted empty lines, the symbol and CR LF again and
// again, go sixteen units at a time: a block that is such lines gives their line ends.

namespace penmark::textcmd {

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
// The result is made with room for two block stores beyond its end.
constexpr qsizetype kSlack = 16;
// From this many units on, the result's pages are asked for ahead of the writing, a step ahead.
constexpr qsizetype kAheadFrom = qsizetype{4} << 20;
constexpr qsizetype kAheadStep = qsizetype{1} << 20;

bool SameUnits(const char16_t* a, const char16_t* b, qsizetype count) {
    for (qsizetype k = 0; k < count; ++k) {
        if (a[k] != b[k]) {
            return false;
        }
    }
    return true;
}

// Whether a line starts at p (a unit of the text): at the text's start, or after a CR or a CR LF
// that is not part of a symbol taken off (those end before symbolEnd). The LF of a CR LF pair
// belongs to the line end, so no line starts there: a symbol that begins with LF is never taken
// off the line end before it.
bool LineStart(const char16_t* in, qsizetype p, qsizetype symbolEnd) {
    return p == 0 || (in[p - 1] == kCR && in[p] != kLF && p - 1 >= symbolEnd) ||
           (in[p - 1] == kLF && p >= 2 && in[p - 2] == kCR && p - 2 >= symbolEnd);
}

// The first unit at or after from that equals c (n when none), with in[from, that unit) copied to
// out; up to seven units beyond them may be written.
qsizetype FindCopying(const char16_t* in, qsizetype from, qsizetype n, char16_t c, char16_t* out) {
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (i - from)), units);
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted));
        if (mask != 0) {
            return i + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
        }
    }
#endif
    for (; i < n; ++i) {
        if (in[i] == c) {
            return i;
        }
        out[i - from] = in[i];
    }
    return n;
}

// Lines that are the symbol alone: (symbol CR LF) as many times as sixteen units hold.
struct EmptyLines {
    bool usable = false;
    int lines = 0;  // in a block
    int units = 0;  // of a block
#if defined(__SSE2__)
    __m128i first = _mm_setzero_si128();
    __m128i second = _mm_setzero_si128();
    __m128i ends = _mm_setzero_si128();  // CR LF eight times

    explicit EmptyLines(QStringView symbol) {
        const qsizetype line = symbol.size() + 2;
        if (line > 16 || symbol.contains(QChar(kCR)) || symbol.contains(QChar(kLF))) {
            return;
        }
        usable = true;
        lines = static_cast<int>(16 / line);
        units = static_cast<int>(lines * line);
        char16_t block[16] = {};
        char16_t crlf[8];
        for (int k = 0; k < lines; ++k) {
            std::memcpy(block + k * line, symbol.utf16(),
                        static_cast<std::size_t>(symbol.size()) * sizeof(char16_t));
            block[k * line + symbol.size()] = kCR;
            block[k * line + symbol.size() + 1] = kLF;
        }
        for (int k = 0; k < 8; k += 2) {
            crlf[k] = kCR;
            crlf[k + 1] = kLF;
        }
        first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8));
        ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(crlf));
    }

    // Whether the block at in (sixteen units readable) starts with such lines.
    bool At(const char16_t* in) const {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, second))));
        const unsigned wanted = (1u << units) - 1;
        return (mask & wanted) == wanted;
    }

    // Writes the block's line ends at out (two stores of CR LF four times).
    void Put(char16_t* out) const {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), ends);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), ends);
    }
#else
    explicit EmptyLines(QStringView) {}
    bool At(const char16_t*) const {
        return false;
    }
    void Put(char16_t*) const {}
#endif
};

}  // namespace

QString Unquote(const QString& text, QStringView symbol) {
    const qsizetype n = text.size();
    const qsizetype s = symbol.size();
    if (s == 0 || n < s) {
        return text;
    }
    const char16_t* const in = QStringView(text).utf16();
    const char16_t* const sym = symbol.utf16();
    const EmptyLines empty(symbol);

    // A text with no symbol to take off comes back shared, without a copy.
    // Until the first symbol is taken off, the text is only searched.
    qsizetype p = scan::Find(in, 0, n, sym[0]);
    for (; p + s <= n; p = scan::Find(in, p + 1, n, sym[0])) {
        if (LineStart(in, p, 0) && SameUnits(in + p, sym, s)) {
            break;
        }
    }
    if (p + s > n) {
        return text;
    }
    QString result(n - s + kSlack, Qt::Uninitialized);
    char16_t* const out = reinterpret_cast<char16_t*>(result.data());
    // A large result's pages are asked for in huge pages, a step at a time ahead of the writing.
    const auto bytes = static_cast<std::size_t>(result.size()) * sizeof(char16_t);
    platform::PreferHugePages(reinterpret_cast<char*>(out), bytes);
    platform::MemoryAhead ahead;
    qsizetype nextAhead = result.size() >= kAheadFrom ? 0 : result.size() + 1;
    std::memcpy(out, in, static_cast<std::size_t>(p) * sizeof(char16_t));
    qsizetype written = p;
    // From here on the text is searched and copied in the same pass: everything before next is
    // in the result or was taken off.
    qsizetype symbolEnd = 0;  // the end of the last symbol taken off
    qsizetype next = p;
    while (true) {
        if (Q_UNLIKELY(written >= nextAhead)) {
            ahead.Ahead(reinterpret_cast<char*>(out),
                        static_cast<std::size_t>(written) * sizeof(char16_t), bytes);
            nextAhead = written + kAheadStep;
        }
        // p starts a line with the symbol.
        if (empty.usable && p + 16 <= n && empty.At(in + p)) {
            do {
                empty.Put(out + written);
                written += 2 * empty.lines;
                p += empty.units;
            } while (p + 16 <= n && empty.At(in + p));
            symbolEnd = p - 2;
            next = p;  // a line starts at p: it is looked at again
        } else {
            next = p + s;
            symbolEnd = next;
        }
        while (true) {
            p = FindCopying(in, next, n, sym[0], out + written);
            written += p - next;
            next = p;
            if (p + s > n) {
                break;
            }
            if (LineStart(in, p, symbolEnd) && SameUnits(in + p, sym, s)) {
                break;
            }
            out[written++] = in[p];
            next = p + 1;
        }
        if (p + s > n) {
            break;
        }
    }
    // The last units, fewer than the symbol's, where FindCopying stopped.
    const qsizetype rest = n - next;
    std::memcpy(out + written, in + next, static_cast<std::size_t>(rest) * sizeof(char16_t));
    written += rest;
    ahead.Stop();
    result.truncate(written);
    if (n - s + kSlack - written > written / 8) {
        result.squeeze();
    }
    return result;
}

}  // namespace penmark::textcmd
