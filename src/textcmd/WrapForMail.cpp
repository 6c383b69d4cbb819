// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/WrapForMail.h"

#include <QVarLengthArray>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textcmd/CharacterClasses.h"
#include "textcmd/LineScan.h"
#include "textcmd/QuoteTextSse2.h"

// Most lines of a mail are short: a line of no more than width / 2 UTF-16 units cannot be wider
// than the width (no character takes more than two columns, and one of two units takes two at
// most), and one whose units all lie below U+1100 (the first wide character) takes one column a
// unit. Only the lines left over are measured character by character, and only those wider than
// the width are broken. The result is made with the first line that is broken; until then, and
// for a text with nothing to break, the text is given back as it is, without a copy.

namespace penmark::textcmd {

namespace {

using namespace chars;

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
constexpr char16_t kFirstWide = 0x1100;

// What a line's units are: all below kFirstWide (one column each), and whether any is a
// surrogate (a character beyond the plane).
struct Survey {
    bool narrow = true;
    bool beyond = false;
};

Survey SurveyUnits(const char16_t* p, qsizetype n) {
    qsizetype i = 0;
    Survey survey;
#if defined(__SSE2__)
    const __m128i narrowest = _mm_set1_epi16(static_cast<short>(kFirstWide - 1));
    const __m128i firstSurrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    const __m128i surrogates = _mm_set1_epi16(0x7FF);
    __m128i wide = _mm_setzero_si128();
    __m128i pair = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        wide = _mm_or_si128(wide, _mm_subs_epu16(units, narrowest));
        // Zero where the unit lies in D800..DFFF.
        pair = _mm_or_si128(
            pair, _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, firstSurrogate), surrogates),
                                  _mm_setzero_si128()));
    }
    survey.narrow = _mm_movemask_epi8(_mm_cmpeq_epi16(wide, _mm_setzero_si128())) == 0xFFFF;
    survey.beyond = _mm_movemask_epi8(pair) != 0;
#endif
    for (; i < n; ++i) {
        survey.narrow = survey.narrow && p[i] < kFirstWide;
        survey.beyond = survey.beyond || (p[i] >= 0xD800 && p[i] < 0xE000);
    }
    return survey;
}

// The columns of the units [from, to), all of the plane. Japanese text is mostly kana, kanji
// and the CJK signs, all of them wide: eight units at a time whose every unit lies below the first
// wide character or in one of those ranges are counted with a mask; the rest, and all of them
// where the table does not hold those ranges wide, one at a time from the table.
struct WideRange {
    char16_t first;
    char16_t last;
};
constexpr WideRange kWideRanges[] = {
    {0x3000, 0x303E}, {0x3041, 0x3096}, {0x3099, 0x30FF}, {0x4E00, 0x9FFF}};

#if defined(__SSE2__)
bool WideRangesHold() {
    static const bool hold = [] {
        const std::uint8_t* const bmp = BmpClasses();
        for (const WideRange& range : kWideRanges) {
            for (char32_t c = range.first; c <= range.last; ++c) {
                if ((bmp[c] & kWide) == 0) {
                    return false;
                }
            }
        }
        for (char32_t c = 0; c < kFirstWide; ++c) {
            if ((bmp[c] & kWide) != 0) {
                return false;
            }
        }
        return true;
    }();
    return hold;
}
#endif

qsizetype PlaneColumns(const char16_t* in, qsizetype from, qsizetype to) {
    const std::uint8_t* const bmp = BmpClasses();
    qsizetype columns = 0;
    qsizetype i = from;
#if defined(__SSE2__)
    if (WideRangesHold()) {
        const __m128i narrowest = _mm_set1_epi16(static_cast<short>(kFirstWide - 1));
        const __m128i zero = _mm_setzero_si128();
        __m128i starts[std::size(kWideRanges)];
        __m128i spans[std::size(kWideRanges)];
        for (std::size_t r = 0; r < std::size(kWideRanges); ++r) {
            starts[r] = _mm_set1_epi16(static_cast<short>(kWideRanges[r].first));
            spans[r] =
                _mm_set1_epi16(static_cast<short>(kWideRanges[r].last - kWideRanges[r].first));
        }
        for (; i + 8 <= to; i += 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            __m128i wide = zero;
            for (std::size_t r = 0; r < std::size(kWideRanges); ++r) {
                // All ones where the unit lies in the range.
                wide = _mm_or_si128(
                    wide, _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, starts[r]), spans[r]),
                                          zero));
            }
            const __m128i narrow = _mm_cmpeq_epi16(_mm_subs_epu16(units, narrowest), zero);
            const auto known = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(wide, narrow)));
            if (Q_LIKELY(known == 0xFFFFu)) {
                columns +=
                    8 + __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(wide))) / 2;
                continue;
            }
            for (qsizetype k = i; k < i + 8; ++k) {
                columns += 1 + (bmp[in[k]] & kWide);
            }
        }
    }
#endif
    for (; i < to; ++i) {
        columns += 1 + (bmp[in[i]] & kWide);
    }
    return columns;
}

#if defined(__SSE2__)
// One bit for each of the sixteen units from from that lies from the first wide character on.
unsigned WideUnits16(const char16_t* from) {
    const __m128i narrowest = _mm_set1_epi16(static_cast<short>(kFirstWide - 1));
    const __m128i zero = _mm_setzero_si128();
    const auto narrowUnits = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(
        _mm_cmpeq_epi16(_mm_subs_epu16(quoting::Load8(from), narrowest), zero),
        _mm_cmpeq_epi16(_mm_subs_epu16(quoting::Load8(from + 8), narrowest), zero))));
    return narrowUnits ^ 0xFFFFu;
}
#endif

// Whether a line may break between a character of classes before and one of classes after.
bool BreakAllowed(std::uint8_t before, std::uint8_t after) {
    if ((after & (kExtending | kSpace | kNoStart)) != 0 || (before & (kJoiner | kNoEnd)) != 0) {
        return false;
    }
    if ((before & kSpace) != 0) {
        return true;
    }
    return ((before | after) & kWordBreak) != 0;
}

// Breaks for a line with characters beyond the plane: one pass over the line, character by
// character, noting the last place it may break and breaking there when a character would go
// past the width.
QVarLengthArray<qsizetype, 8> BreaksAnyPlane(QStringView line, qsizetype run,
                                             qsizetype prefixColumns, int width) {
    QVarLengthArray<qsizetype, 8> breaks;
    qsizetype pieceStart = run;         // the first character of the piece after its symbols
    qsizetype columns = prefixColumns;  // the piece's columns so far, its spaces included
    qsizetype candidate = -1;           // the last place in the piece where it may break
    qsizetype columnsAtCandidate = 0;
    std::uint8_t before = 0;
    const std::uint8_t* const bmp = BmpClasses();
    const char16_t* const in = line.utf16();
    const qsizetype n = line.size();
    for (qsizetype i = run; i < n;) {
        const qsizetype at = i;
        const char16_t unit = in[i++];
        std::uint8_t classes;
        if (Q_LIKELY(unit < 0xD800 || unit >= 0xE000)) {
            classes = bmp[unit];
        } else if (unit < 0xDC00 && i < n && in[i] >= 0xDC00 && in[i] < 0xE000) {
            classes = ClassBeyond(0x10000 + ((char32_t{unit} - 0xD800) << 10) +
                                  (char32_t{in[i]} - 0xDC00));
            ++i;
        } else {
            classes = bmp[unit];
        }
        if (at > pieceStart && BreakAllowed(before, classes)) {
            candidate = at;
            columnsAtCandidate = columns;
        }
        const qsizetype w = 1 + (classes & kWide);
        if ((classes & kSpace) == 0 && columns + w > width && candidate > pieceStart) {
            breaks.append(candidate);
            columns = prefixColumns + (columns - columnsAtCandidate);
            pieceStart = candidate;
            candidate = -1;
        }
        columns += w;
        before = classes;
    }
    return breaks;
}

// Breaks for a line of characters of the plane: each piece is measured up to the first character
// that would go past the width (narrow: by counting units; else column by column), and the break
// is the last place before it where the line may break, or, for a word longer than the room, the
// first one after it. The same places as BreaksAnyPlane finds, looking only at the characters
// around each break.
QVarLengthArray<qsizetype, 8> BreaksInPlane(QStringView line, qsizetype run,
                                            qsizetype prefixColumns, int width, bool narrow) {
    QVarLengthArray<qsizetype, 8> breaks;
    const std::uint8_t* const bmp = BmpClasses();
    const char16_t* const in = line.utf16();
    const qsizetype n = line.size();
    const auto allowedAt = [&](qsizetype at) { return BreakAllowed(bmp[in[at - 1]], bmp[in[at]]); };
    const qsizetype room = std::max<qsizetype>(0, width - prefixColumns);
    qsizetype pieceStart = run;
    while (true) {
        // The first character that would go past the width; spaces never do.
        qsizetype over = pieceStart;
        if (narrow) {
            over = std::min(n, pieceStart + room);
        } else {
            // The first room / 2 units fit whatever they are.
            const qsizetype sure = std::min(n, pieceStart + room / 2);
            qsizetype columns = prefixColumns + PlaneColumns(in, over, sure);
            over = std::max(over, sure);
            for (; over < n; ++over) {
                const qsizetype w = 1 + (bmp[in[over]] & kWide);
                if (columns + w > width) {
                    break;
                }
                columns += w;
            }
        }
        while (over < n && (bmp[in[over]] & kSpace) != 0) {
            ++over;
        }
        if (over >= n) {
            return breaks;
        }
        qsizetype at = over;
        while (at > pieceStart && !allowedAt(at)) {
            --at;
        }
        if (at == pieceStart) {
            for (at = over + 1; at < n && !allowedAt(at); ++at) {
            }
            if (at >= n) {
                return breaks;
            }
        }
        breaks.append(at);
        pieceStart = at;
    }
}

// The result, written with plain copies into a block that grows by half when it must.
class Output {
    static constexpr qsizetype kSlack = 8;

  public:
    explicit Output(qsizetype size) : text_(size, Qt::Uninitialized), data_(Data()) {}
    void Put(const char16_t* from, qsizetype count) {
        if (Q_UNLIKELY(size_ + count + kSlack > text_.size())) {
            text_.resize(std::max(size_ + count, text_.size() + text_.size() / 2));
            data_ = Data();
        }
        if (count <= kSlack) {
            // The symbols and the pieces' line ends: a fixed copy the compiler makes inline,
            // reading no more than the text holds.
            for (qsizetype k = 0; k < count; ++k) {
                data_[size_ + k] = from[k];
            }
        } else {
            std::memcpy(data_ + size_, from, static_cast<std::size_t>(count) * sizeof(char16_t));
        }
        size_ += count;
    }
    void Put(QStringView part) { Put(part.utf16(), part.size()); }
    QString Finish() {
        const qsizetype slack = text_.size() - size_;
        text_.truncate(size_);
        if (slack > size_ / 8 + 64) {
            text_.squeeze();
        }
        return std::move(text_);
    }

  private:
    char16_t* Data() { return reinterpret_cast<char16_t*>(text_.data()); }
    QString text_;
    char16_t* data_;
    qsizetype size_ = 0;
};

// The places where line breaks, whose first run units are its quotation symbols.
QVarLengthArray<qsizetype, 8> LineBreaks(QStringView line, qsizetype run, int width,
                                         Survey survey) {
    const qsizetype prefixColumns = run == 0 ? 0 : TextColumns(line.first(run));
    return survey.beyond ? BreaksAnyPlane(line, run, prefixColumns, width)
                         : BreaksInPlane(line, run, prefixColumns, width, survey.narrow);
}

}  // namespace

qsizetype QuotationRun(QStringView line, const QStringList& symbols) {
    qsizetype run = 0;
    while (run < line.size()) {
        qsizetype longest = 0;
        for (const QString& symbol : symbols) {
            if (symbol.size() > longest && symbol.front() == line[run] &&
                line.sliced(run).startsWith(symbol)) {
                longest = symbol.size();
            }
        }
        if (longest == 0) {
            break;
        }
        run += longest;
    }
    return run;
}

QString WrapForMail(const QString& text, int width, const QStringList& symbols) {
    width = std::max(width, 1);
    const QStringView view(text);
    const qsizetype n = text.size();
    const char16_t* const in = view.utf16();
    const qsizetype shortest = width / 2;  // a line of more units may be too wide
    std::optional<Output> out;             // made with the first line that breaks
    qsizetype copied = 0;                  // the text before this is in out

    // The line [start, end), breaking it when it is too wide; narrow when it is known to have
    // only units below the first wide character.
    QVarLengthArray<char16_t, 4> symbolStarts;  // the symbols' first characters
    for (const QString& symbol : symbols) {
        if (!symbol.isEmpty() && !symbolStarts.contains(symbol.front().unicode())) {
            symbolStarts.append(symbol.front().unicode());
        }
    }
    const auto take = [&](qsizetype start, qsizetype end, bool narrow) {
        if (end - start <= shortest) {
            return;
        }
        if (narrow) {
            // One column a unit, the symbols' too: too wide when a character other than a space
            // lies past the width.
            qsizetype over = start + width;
            while (over < end && (in[over] == u' ' || in[over] == u'\t')) {
                ++over;
            }
            if (over >= end) {
                return;
            }
        }
        const QStringView line = view.sliced(start, end - start);
        const qsizetype run = symbolStarts.contains(in[start]) ? QuotationRun(line, symbols) : 0;
        const auto breaks = LineBreaks(line, run, width,
                                       narrow ? Survey{} : SurveyUnits(line.utf16(), line.size()));
        if (breaks.isEmpty()) {
            return;
        }
        if (!out) {
            out.emplace(n + n / 16 + 64);
        }
        out->Put(in + copied, start - copied);
        qsizetype emitted = 0;
        for (qsizetype at : breaks) {
            out->Put(line.sliced(emitted, at - emitted));
            out->Put(u"\r\n", 2);
            out->Put(line.first(run));
            emitted = at;
        }
        out->Put(line.sliced(emitted));
        copied = end;
    };
    // The start of the line after the CR at cr.
    const auto after = [&](qsizetype cr) {
        return cr + 1 < n && in[cr + 1] == kLF ? cr + 2 : cr + 1;
    };

    qsizetype start = 0;
#if defined(__SSE2__)
    // A block of 16 or 32 units at a time, from the line ends' mask: the lines that end in a
    // block and start in it are shorter than the block, so where no line of that length can be
    // too wide only the line that reaches into the block from before is looked at. The longer
    // block, where the width allows it, takes most lines of mail and of Japanese text with one
    // line end a block, and the branch on whether a block has one goes mostly the same way.
    const auto blocks = [&](auto unitsTag) {
        constexpr int kUnits = decltype(unitsTag)::value;
        const __m128i cr = _mm_set1_epi16(static_cast<short>(kCR));
        bool wide = false;  // the line so far has a unit from the first wide character on
        for (qsizetype i = 0; i + kUnits <= n; i += kUnits) {
            std::uint64_t crs = 0;
            std::uint64_t wides = 0;
            for (int k = 0; k < kUnits; k += 16) {
                crs |= std::uint64_t{quoting::Matches16(in + i + k, cr)} << k;
                wides |= std::uint64_t{WideUnits16(in + i + k)} << k;
            }
            if (crs == 0) {
                wide = wide || wides != 0;
                continue;
            }
            const int first = __builtin_ctzll(crs);
            const qsizetype length = i + first - start;
            if (length > shortest) {
                // A narrow line no longer than the width is passed over here, without a call.
                const bool narrow = !(wide || (wides & ((std::uint64_t{1} << first) - 1)) != 0);
                if (!narrow || length > width) {
                    take(start, i + first, narrow);
                }
            }
            const int last = 63 - __builtin_clzll(crs);
            start = after(i + last);
            wide = (wides >> (last + 1)) != 0;
        }
    };
    if (shortest >= 32) {
        blocks(std::integral_constant<int, 32>{});
    } else if (shortest >= 16) {
        blocks(std::integral_constant<int, 16>{});
    }
#endif
    while (start < n) {
        const qsizetype end = scan::Find(in, start, n, kCR);
        take(start, end, false);
        if (end == n) {
            break;
        }
        start = after(end);
    }
    if (!out) {
        return text;
    }
    out->Put(in + copied, n - copied);
    return out->Finish();
}

}  // namespace penmark::textcmd
