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

#include "platform/posix/MemoryAhead.h"
#include "textcmd/CharacterClasses.h"
#include "textcmd/LineScan.h"
#include "textcmd/QuoteTextSse2.h"

// Most lines of a mail are short: a line of no more than width / 2 UTF-16 units cannot be wider
// than the width (no character takes more than two columns, and one of two units takes two at
// most), and one whose units all lie below U+1100 (the first wide character) takes one column a
// unit. Only the lines left over are measured character by character, and only those wider than
// the width are broken. The result is made with the first line that is broken; until then, and
// for a text with nothing to break, the text is given back as it is, without a copy. From the
// first break on the line search stores the text into the result as it reads it, a block at a
// time, and a line that breaks is written again from its first break: the text is read and
// written once, as the quotation does it, and the result is one block sized once.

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
        // Per lane, the wide units counted, summed up before a lane's low byte can overflow.
        __m128i wideUnits = zero;
        int rounds = 0;
        const auto sum = [&] {
            const __m128i bytes = _mm_sad_epu8(wideUnits, zero);
            columns += _mm_cvtsi128_si32(bytes) + _mm_extract_epi16(bytes, 4);
            wideUnits = zero;
            rounds = 0;
        };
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
                columns += 8;
                wideUnits = _mm_sub_epi16(wideUnits, wide);
                if (++rounds == 255) {
                    sum();
                }
                continue;
            }
            for (qsizetype k = i; k < i + 8; ++k) {
                columns += 1 + (bmp[in[k]] & kWide);
            }
        }
        sum();
    }
#endif
    for (; i < to; ++i) {
        columns += 1 + (bmp[in[i]] & kWide);
    }
    return columns;
}

// The places where a line breaks: offsets in the line, in order.
using Breaks = QVarLengthArray<qsizetype, 8>;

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

// The breaks of a line with characters beyond the plane, added to breaks: one pass over the line,
// character by character, noting the last place it may break and breaking there when a character
// would go past the width.
void BreaksAnyPlane(QStringView line, qsizetype run, qsizetype prefixColumns, int width,
                    Breaks& breaks) {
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
}

// The breaks of a line of characters of the plane, added to breaks: each piece is measured up to
// the first character that would go past the width (narrow: by counting units; else column by
// column), and the break is the last place before it where the line may break, or, for a word
// longer than the room, the first one after it. The same places as BreaksAnyPlane finds, looking
// only at the characters around each break.
void BreaksInPlane(QStringView line, qsizetype run, qsizetype prefixColumns, int width, bool narrow,
                   Breaks& breaks) {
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
            return;
        }
        qsizetype at = over;
        while (at > pieceStart && !allowedAt(at)) {
            --at;
        }
        if (at == pieceStart) {
            for (at = over + 1; at < n && !allowedAt(at); ++at) {
            }
            if (at >= n) {
                return;
            }
        }
        breaks.append(at);
        pieceStart = at;
    }
}

// The result, in one block of plain units that grows by half when it must. Its length is kept
// by whoever writes it; stores may go past that length into the room kept after it.
class Output {
  public:
    // Room after the end of what is written that stores may use: two blocks of the line search
    // and the pieces' short copies.
    static constexpr qsizetype kSlack = 96;

    explicit Output(qsizetype size) : text_(size + kSlack, Qt::Uninitialized), data_(Data()) {
        Advise();
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Makes room for count units from at on, and the slack after them.
    void Reserve(qsizetype at, qsizetype count) {
        if (Q_UNLIKELY(at + count + kSlack > bound_)) {
            Further(at + count);
        }
    }
    char16_t* At(qsizetype at) { return data_ + at; }
    qsizetype Capacity() const { return text_.size(); }

    QString Finish(qsizetype size) {
        ahead_.Stop();
        const qsizetype slack = text_.size() - size;
        text_.truncate(size);
        if (slack > size / 8 + 64) {
            text_.squeeze();
        }
        return std::move(text_);
    }

  private:
    // A large result's pages are asked for a step at a time ahead of the writing, in huge pages.
    static constexpr qsizetype kAheadFrom = qsizetype{4} << 20;
    static constexpr qsizetype kStep = qsizetype{1} << 20;

    Q_NEVER_INLINE void Further(qsizetype least) {
        if (least + kSlack > text_.size()) {
            ahead_.Stop();  // the block may move
            text_.resize(std::max(least, text_.size() + text_.size() / 2) + kSlack);
            data_ = Data();
            Advise();
        }
        if (text_.size() >= kAheadFrom) {
            ahead_.Ahead(reinterpret_cast<char*>(data_),
                         static_cast<std::size_t>(least) * sizeof(char16_t),
                         static_cast<std::size_t>(text_.size()) * sizeof(char16_t));
            bound_ = std::min(text_.size(), least + kStep);
        } else {
            bound_ = text_.size();
        }
    }
    void Advise() {
        platform::PreferHugePages(reinterpret_cast<char*>(data_),
                                  static_cast<std::size_t>(text_.size()) * sizeof(char16_t));
        bound_ =
            text_.size() >= kAheadFrom ? std::min<qsizetype>(text_.size(), kSlack) : text_.size();
    }
    char16_t* Data() { return reinterpret_cast<char16_t*>(text_.data()); }
    QString text_;
    char16_t* data_;
    qsizetype bound_ = 0;  // where Reserve looks further: the end, or the next step of the pages
    platform::MemoryAhead ahead_;
};

// Copies count units; the short copies of symbols inline. Loose: eight units at a time, reading
// and writing up to seven units more, where the text goes on and the result has room.
template <bool kLoose = false>
inline void CopyUnits(char16_t* to, const char16_t* from, qsizetype count) {
#if defined(__SSE2__)
    if (kLoose) {
        for (qsizetype k = 0; k < count; k += 8) {
            quoting::Store8(to + k, quoting::Load8(from + k));
        }
        return;
    }
#endif
    if (count <= 4) {
        for (qsizetype k = 0; k < count; ++k) {
            to[k] = from[k];
        }
        return;
    }
    std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(char16_t));
}

// The places where a line breaks (offsets in the line, in order), with the length of its
// quotation symbols, whose copy opens every piece after the first.
struct LineBreaks {
    Breaks at;
    qsizetype run = 0;
};

// What stays the same over the text: the width and the symbols.
class Wrapper {
  public:
    Wrapper(const char16_t* in, int width, const QStringList& symbols)
        : in_(in), width_(width), shortest_(width / 2), symbols_(symbols) {
        for (const QString& symbol : symbols) {
            if (!symbol.isEmpty() && !starts_.contains(symbol.front().unicode())) {
                starts_.append(symbol.front().unicode());
            }
        }
    }

    // A line of no more units than this is never wider than the width.
    qsizetype Shortest() const { return shortest_; }

    // The breaks of the line [start, end), none (and false) when it is not too wide; narrow when
    // its units are known to lie below the first wide character.
    bool Find(qsizetype start, qsizetype end, bool narrow, LineBreaks& breaks) const {
        breaks.at.clear();
        if (end - start <= shortest_) {
            return false;
        }
        if (narrow) {
            // One column a unit, the symbols' too: too wide when a character other than a space
            // lies past the width.
            qsizetype over = start + width_;
            while (over < end && (in_[over] == u' ' || in_[over] == u'\t')) {
                ++over;
            }
            if (over >= end) {
                return false;
            }
        }
        const QStringView line(in_ + start, end - start);
        breaks.run = starts_.contains(in_[start]) ? QuotationRun(line, symbols_) : 0;
        const qsizetype prefixColumns = breaks.run == 0 ? 0 : TextColumns(line.first(breaks.run));
        const Survey survey = narrow ? Survey{} : SurveyUnits(line.utf16(), line.size());
        if (survey.beyond) {
            BreaksAnyPlane(line, breaks.run, prefixColumns, width_, breaks.at);
        } else {
            BreaksInPlane(line, breaks.run, prefixColumns, width_, survey.narrow, breaks.at);
        }
        return !breaks.at.isEmpty();
    }

    // Writes the line [start, end) from its first break on at to, where the unit at that break
    // goes when nothing is added (what comes before it is written already); returns where the
    // unit after the line goes. Loose: its copies may read and write up to seven units more.
    template <bool kLoose>
    char16_t* Put(char16_t* to, qsizetype start, qsizetype end, const LineBreaks& breaks) const {
        const char16_t* const line = in_ + start;
        const qsizetype count = breaks.at.size();
        for (qsizetype k = 0; k < count; ++k) {
            to[0] = kCR;
            to[1] = kLF;
            CopyUnits<kLoose>(to + 2, line, breaks.run);
            to += 2 + breaks.run;
            const qsizetype from = breaks.at[k];
            const qsizetype until = k + 1 < count ? breaks.at[k + 1] : end - start;
            CopyUnits<kLoose>(to, line + from, until - from);
            to += until - from;
        }
        return to;
    }

    // The units the breaks add to a line.
    static qsizetype Added(const LineBreaks& breaks) { return breaks.at.size() * (2 + breaks.run); }

  private:
    const char16_t* in_;
    int width_;
    qsizetype shortest_;
    const QStringList& symbols_;
    QVarLengthArray<char16_t, 4> starts_;  // the symbols' first characters
};

// The result as it is made: nothing until the first line that breaks; from there on the text
// before copied is in out, delta units further on than in the text.
struct Result {
    std::optional<Output> out;
    qsizetype copied = 0;
    qsizetype delta = 0;
};

// Writes the line [start, end) with its breaks into the result, and before it the text from
// from on that is not there yet; returns where the unit after the line goes. Loose: the text
// goes on for at least eight units after the line.
template <bool kLoose>
char16_t* PutLine(const Wrapper& wrapper, const char16_t* in, qsizetype n, Result& result,
                  qsizetype start, qsizetype end, const LineBreaks& breaks, qsizetype from) {
    if (!result.out) {
        result.out.emplace(n + n / 16 + 64);
    }
    Output& out = *result.out;
    const qsizetype breakAt = start + breaks.at[0];
    const qsizetype added = Wrapper::Added(breaks);
    const qsizetype first = std::min(from, start);
    out.Reserve(first + result.delta, end - first + added);
    if (from < breakAt) {
        CopyUnits(out.At(from + result.delta), in + from, breakAt - from);
    }
    char16_t* const to = wrapper.Put<kLoose>(out.At(breakAt + result.delta), start, end, breaks);
    result.delta += added;
    result.copied = end;
    return to;
}

#if defined(__SSE2__)
// Where the line search in blocks is: the block it goes on with, the start of the line that
// reaches into it, and whether that line has a unit from the first wide character on so far.
struct BlockPlace {
    qsizetype i = 0;
    qsizetype start = 0;
    bool wide = false;
};

// The line [start, end) that ends in the block before block end: broken and written when it is
// too wide, the rest of the block after it stored again after it (stored: the blocks are stored
// into the result, so that the line up to its first break is there already). Whether it broke.
template <int kUnits>
Q_NEVER_INLINE bool BreakInBlock(const Wrapper& wrapper, const char16_t* in, qsizetype n,
                                 Result& result, qsizetype start, qsizetype end, bool narrow) {
    LineBreaks breaks;
    if (!wrapper.Find(start, end, narrow, breaks)) {
        return false;
    }
    const qsizetype from = result.out ? start + breaks.at[0] : 0;
    char16_t* const to = PutLine<true>(wrapper, in, n, result, start, end, breaks, from);
    // The rest of the block after the line, and as much again: the blocks stop a block short of
    // the text's end, and the result keeps room for it.
    for (int k = 0; k < kUnits; k += 8) {
        quoting::Store8(to + k, quoting::Load8(in + end + k));
    }
    return true;
}

// The line search, a block of kUnits at a time from the line ends' mask together with the mask
// of units from the first wide character on: the lines that end in a block and start in it are
// shorter than the block, so where no line of that length can be too wide only the line that
// reaches into the block from before is looked at. Stored: each block is stored into the result
// as it is searched, delta units further on than in the text, so that the text is read and
// written once as the quotation does it; else it stops after the first line that breaks (before
// that, nothing is written). Leaves place where the search goes on.
template <int kUnits, bool kStored>
void WrapBlocks(const Wrapper& wrapper, const char16_t* in, qsizetype n, int width, Result& result,
                BlockPlace& place) {
    static_assert(2 * kUnits <= Output::kSlack);
    const qsizetype shortest = wrapper.Shortest();
    const qsizetype lastBlock = n - 2 * kUnits;
    const __m128i cr = _mm_set1_epi16(static_cast<short>(kCR));
    const __m128i narrowest = _mm_set1_epi16(static_cast<short>(kFirstWide - 1));
    const __m128i zero = _mm_setzero_si128();
    qsizetype i = place.i;
    qsizetype start = place.start;
    bool wide = place.wide;
    char16_t* data = nullptr;
    qsizetype delta = 0;
    qsizetype capacity = 0;
    const auto reread = [&] {
        if (kStored) {
            data = result.out->At(0);
            delta = result.delta;
            capacity = result.out->Capacity();
        }
    };
    reread();
    for (; i <= lastBlock; i += kUnits) {
        if (kStored && Q_UNLIKELY(i + delta + kUnits + Output::kSlack > capacity)) {
            result.out->Reserve(i + delta, kUnits);
            reread();
        }
        std::uint64_t crs = 0;
        std::uint64_t wides = 0;
        for (int k = 0; k < kUnits; k += 16) {
            const __m128i a = quoting::Load8(in + i + k);
            const __m128i b = quoting::Load8(in + i + k + 8);
            if (kStored) {
                quoting::Store8(data + i + delta + k, a);
                quoting::Store8(data + i + delta + k + 8, b);
            }
            crs |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(
                       _mm_packs_epi16(_mm_cmpeq_epi16(a, cr), _mm_cmpeq_epi16(b, cr))))}
                   << k;
            const auto narrowUnits = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_packs_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(a, narrowest), zero),
                                _mm_cmpeq_epi16(_mm_subs_epu16(b, narrowest), zero))));
            wides |= std::uint64_t{narrowUnits ^ 0xFFFFu} << k;
        }
        if (crs == 0) {
            wide = wide || wides != 0;
            continue;
        }
        const int first = __builtin_ctzll(crs);
        const qsizetype end = i + first;
        bool broke = false;
        if (end - start > shortest) {
            // A narrow line no longer than the width is passed over here, without a call.
            const bool narrow = !wide && (wides & ((std::uint64_t{1} << first) - 1)) == 0;
            if (!narrow || end - start > width) {
                broke = BreakInBlock<kUnits>(wrapper, in, n, result, start, end, narrow);
                if (broke) {
                    reread();
                }
            }
        }
        const int last = 63 - __builtin_clzll(crs);
        const qsizetype lastEnd = i + last;
        start = in[lastEnd + 1] == kLF ? lastEnd + 2 : lastEnd + 1;
        wide = (wides >> (last + 1)) != 0;
        if (!kStored && broke) {
            i += kUnits;
            break;
        }
    }
    place = {i, start, wide};
}
#endif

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

bool BreakLine(QStringView line, int width, const QStringList& symbols, LinePieces& pieces) {
    const Wrapper wrapper(line.utf16(), std::max(width, 1), symbols);
    LineBreaks breaks;
    pieces.at.clear();
    pieces.run = 0;
    if (!wrapper.Find(0, line.size(), false, breaks)) {
        return false;
    }
    pieces.at.append(breaks.at.constData(), breaks.at.size());
    pieces.run = breaks.run;
    return true;
}

QString WrapForMail(const QString& text, int width, const QStringList& symbols) {
    width = std::max(width, 1);
    const qsizetype n = text.size();
    const char16_t* const in = reinterpret_cast<const char16_t*>(text.constData());
    const Wrapper wrapper(in, width, symbols);
    Result result;

    qsizetype start = 0;
#if defined(__SSE2__)
    // Blocks of 32 units where the width allows it: most lines of mail and of Japanese text end
    // one, so the branch on whether a block ends a line goes mostly the same way. Until the first
    // line that breaks nothing is written, so that a text with nothing to break is given back as
    // it is; from there on the blocks are stored as they are searched.
    const auto blocks = [&](auto unitsTag) {
        constexpr int kUnits = decltype(unitsTag)::value;
        BlockPlace place;
        WrapBlocks<kUnits, false>(wrapper, in, n, width, result, place);
        if (result.out) {
            WrapBlocks<kUnits, true>(wrapper, in, n, width, result, place);
            // The text before the line the search stopped in, and before the block it stopped
            // at, is in the result; what the blocks stored after that is written again.
            result.copied = std::min(place.start, place.i);
        }
        start = place.start;
    };
    if (wrapper.Shortest() >= 32) {
        blocks(std::integral_constant<int, 32>{});
    } else if (wrapper.Shortest() >= 16) {
        blocks(std::integral_constant<int, 16>{});
    }
#endif
    // The lines left, or all of them: one line end at a time.
    LineBreaks breaks;
    while (start < n) {
        const qsizetype end = scan::Find(in, start, n, kCR);
        if (wrapper.Find(start, end, false, breaks)) {
            PutLine<false>(wrapper, in, n, result, start, end, breaks, result.copied);
        }
        if (end == n) {
            break;
        }
        start = end + 1 < n && in[end + 1] == kLF ? end + 2 : end + 1;
    }
    if (!result.out) {
        return text;
    }
    Output& out = *result.out;
    out.Reserve(result.copied + result.delta, n - result.copied);
    CopyUnits(out.At(result.copied + result.delta), in + result.copied, n - result.copied);
    return out.Finish(n + result.delta);
}

}  // namespace penmark::textcmd
