// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/MailDesktopText.h"

#include <QStringDecoder>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/plain/LineEnds.h"
#include "textcmd/CharacterClasses.h"
#include "textcmd/WrapForMail.h"

namespace penmark::textcmd {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

// A piece this large comes from a large text: the result's first block is then one the allocator
// maps on its own (more than glibc ever serves from its heap), which grows by remapping.
constexpr std::size_t kLargePiece = std::size_t{64} << 10;
constexpr std::size_t kFirstBlock = std::size_t{64} << 20;
constexpr std::size_t kHugeFrom = std::size_t{4} << 20;
// A large result's pages are asked for ahead of the writing, once a step further on.
constexpr std::size_t kAheadStep = std::size_t{1} << 20;
constexpr std::size_t kLargest =
    static_cast<std::size_t>(std::numeric_limits<qsizetype>::max() / 2);

// The first byte at or after from in in[0, n) that is a or b, n when none. kCopy: the bytes
// before it copied to out, which may get up to fifteen bytes more.
template <bool kCopy>
std::size_t FindIn(const char* in, std::size_t from, std::size_t n, char a, char b, char* out) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (kCopy) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (i - from)), bytes);
        }
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second)));
        if (mask != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
#endif
    for (; i < n; ++i) {
        if (in[i] == a || in[i] == b) {
            return i;
        }
        if (kCopy) {
            out[i - from] = in[i];
        }
    }
    return n;
}

// The first CR or LF at or after from in in[0, n), n when none.
std::size_t FindEnd(const char* in, std::size_t from, std::size_t n) {
    return FindIn<false>(in, from, n, kCR, kLF, nullptr);
}

// Quoted empty lines, the symbol and LF again and again, as many as sixteen bytes hold: a block
// that starts with them gives their LFs.
struct EmptyLines {
    bool usable = false;
    std::size_t lines = 0;  // in a block
    std::size_t bytes = 0;  // of a block
#if defined(__SSE2__)
    __m128i pattern = _mm_setzero_si128();

    explicit EmptyLines(const QByteArray& symbol) {
        const auto line = static_cast<std::size_t>(symbol.size()) + 1;
        if (symbol.isEmpty() || line > 8) {
            return;  // fewer than two lines a block: the ordinary way is as fast
        }
        usable = true;
        lines = 16 / line;
        bytes = lines * line;
        char block[16] = {};
        for (std::size_t k = 0; k < lines; ++k) {
            std::memcpy(block + k * line, symbol.constData(), line - 1);
            block[k * line + line - 1] = kLF;
        }
        pattern = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    }

    // Whether the sixteen bytes at in start with such lines.
    bool At(const char* in) const {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, pattern)));
        const unsigned wanted = (1u << bytes) - 1;
        return (mask & wanted) == wanted;
    }

    // Writes the block's line ends at out (sixteen bytes are written).
    static void Put(char* out) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_set1_epi8(kLF));
    }
#else
    explicit EmptyLines(const QByteArray&) {}
    bool At(const char*) const {
        return false;
    }
    static void Put(char*) {}
#endif
};

// The characters of in[0, size) as far as UTF-8 tells without decoding: its bytes that are not
// continuation bytes (10xxxxxx).
std::size_t CountCharacters(const char* in, std::size_t size) {
    std::size_t count = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    // As signed bytes the continuation bytes are -128 to -65, the others above; a compare gives
    // -1 for each of the others, counted per byte lane and summed across the lanes every 255
    // blocks, before a lane can overflow.
    const __m128i continuation = _mm_set1_epi8(-65);
    const auto sum = [&count](__m128i lanes) {
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    };
    __m128i lanes = _mm_setzero_si128();
    for (std::size_t block = 0; k + 16 <= size; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
        lanes = _mm_sub_epi8(lanes, _mm_cmpgt_epi8(bytes, continuation));
        if (++block == 255) {
            sum(lanes);
            lanes = _mm_setzero_si128();
            block = 0;
        }
    }
    sum(lanes);
#endif
    for (; k < size; ++k) {
        count += (static_cast<unsigned char>(in[k]) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

bool HoldsLineEnd(QStringView text) {
    return text.contains(QChar(u'\r')) || text.contains(QChar(u'\n'));
}

// Whether every unit of text belongs to a whole character: no surrogate without its other half.
// A half has no UTF-8; the program's functions still match it against half a pair in the text.
bool WholeCharacters(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return false;
        }
    }
    return true;
}

// Whether the streams give the program's functions' result with symbol.
bool SuitsTheBytes(QStringView symbol) {
    return !HoldsLineEnd(symbol) && WholeCharacters(symbol);
}

// The code point of the UTF-8 sequence at in[i, n) and its length; 0 for a byte that starts no
// valid sequence (length 1).
char32_t Decode(const unsigned char* in, std::size_t i, std::size_t n, std::size_t& length) {
    const unsigned char b = in[i];
    length = 1;
    std::size_t more = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b < 0x80) {
        return b;
    }
    if (b >= 0xC2 && b < 0xE0) {
        more = 1;
        c = b & 0x1F;
        least = 0x80;
    } else if (b >= 0xE0 && b < 0xF0) {
        more = 2;
        c = b & 0x0F;
        least = 0x800;
    } else if (b >= 0xF0 && b < 0xF5) {
        more = 3;
        c = b & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (i + more >= n) {
        return 0;  // cut short by the line's end
    }
    for (std::size_t k = 1; k <= more; ++k) {
        if ((in[i + k] & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (in[i + k] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        return 0;
    }
    length = more + 1;
    return c;
}

// Writes the UTF-16 units in[from, to) at out as UTF-8 and gives the end; a pair of surrogates
// is one character (the decoder makes no lone one).
char* PutUtf8(char* out, const char16_t* in, qsizetype from, qsizetype to) {
    auto* o = reinterpret_cast<unsigned char*>(out);
    for (qsizetype k = from; k < to; ++k) {
        const char32_t c = in[k];
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (c >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c < 0xDC00 && k + 1 < to && in[k + 1] >= 0xDC00 &&
                   in[k + 1] < 0xE000) {
            const char32_t full = 0x10000 + ((c - 0xD800) << 10) + (char32_t{in[k + 1]} - 0xDC00);
            ++k;
            *o++ = static_cast<unsigned char>(0xF0 | (full >> 18));
            *o++ = static_cast<unsigned char>(0x80 | ((full >> 12) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | ((full >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (full & 0x3F));
        } else {
            *o++ = static_cast<unsigned char>(0xE0 | (c >> 12));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        }
    }
    return reinterpret_cast<char*>(o);
}

}  // namespace

bool DesktopResult::Room(std::size_t more) {
    if (written_ + more + kSlack <= capacity_) {
        return true;
    }
    if (more > kLargest - written_ - kSlack) {
        return false;
    }
    const std::size_t first = capacity_ == 0 && more >= kLargePiece ? kFirstBlock : 0;
    const std::size_t wanted =
        std::min(std::max({written_ + more + kSlack, capacity_ + capacity_ / 2, first}), kLargest);
    ahead_.Stop();
    try {
        text_.resize(static_cast<qsizetype>(wanted));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The byte array may have taken more than was asked for: the advice below covers all of it,
    // since advice for a part of a mapping splits it, and the system then cannot grow it in
    // place but copies it.
    capacity_ = static_cast<std::size_t>(text_.capacity());
    text_.resize(text_.capacity());
    if (capacity_ >= kHugeFrom) {
        huge_ = true;
        platform::PreferHugePages(text_.data(), capacity_);
        nextAhead_ = written_;
    }
    return true;
}

void DesktopResult::Put(const char* bytes, std::size_t count) {
    if (count > 0) {
        std::memcpy(text_.data() + written_, bytes, count);
    }
    Wrote(count);
}

void DesktopResult::Wrote(std::size_t count) {
    written_ += count;
    if (huge_ && written_ >= nextAhead_) {
        ahead_.Ahead(text_.data(), written_, capacity_);
        nextAhead_ = written_ + kAheadStep;
    }
}

QByteArray DesktopResult::Take() {
    ahead_.Stop();
    text_.resize(static_cast<qsizetype>(written_));
    try {
        text_.squeeze();  // the room never written goes back
    } catch (const std::bad_alloc&) {
        // Giving memory back did not work out: the result keeps its room.
    }
    QByteArray text = std::move(text_);
    text_ = QByteArray();
    written_ = 0;
    capacity_ = 0;
    huge_ = false;
    nextAhead_ = 0;
    return text;
}

DesktopUnquoteStream::DesktopUnquoteStream(QStringView symbol) : symbol_(symbol.toUtf8()) {}

bool DesktopUnquoteStream::Suits(QStringView symbol) {
    return SuitsTheBytes(symbol) && !symbol.contains(QChar(QChar::ReplacementCharacter));
}

bool DesktopUnquoteStream::Add(const char* bytes, std::size_t size) {
    if (failed_) {
        return false;
    }
    // Nothing grows: every byte gives at most itself, with the symbol's bytes and the CR held
    // back from the piece before.
    if (!result_.Room(size + held_ + 1)) {
        failed_ = true;
        return false;
    }
    AddLines(bytes, size);
    return true;
}

void DesktopUnquoteStream::AddLines(const char* in, std::size_t n) {
    const char* const sym = symbol_.constData();
    const auto s = static_cast<std::size_t>(symbol_.size());
    char* out = result_.End();
    char* const first = out;
    std::size_t i = 0;
    if (pendingCr_ && n > 0) {
        pendingCr_ = false;
        if (in[0] == kLF) {
            *out++ = kLF;  // a CR LF comes out as LF
            i = 1;
        } else {
            *out++ = kCR;  // a lone CR stays
        }
    }
    // The text is searched for the symbol's first byte and for CR, not for line starts: a mail
    // of short lines or of empty ones has many line starts and few symbols. A line starts after
    // an LF, which needs nothing done, and after a CR, which does: a CR LF becomes LF.
    const EmptyLines empty(symbol_);
    const char wanted = s > 0 ? sym[0] : kCR;
    std::size_t examined = n;  // a line start found not to begin with the symbol
    while (i < n) {
        if (lineStart_) {
            if (empty.usable && held_ == 0 && i + 16 <= n && empty.At(in + i)) {
                do {
                    EmptyLines::Put(out);
                    out += empty.lines;
                    i += empty.bytes;
                    taken_ += empty.lines;
                } while (i + 16 <= n && empty.At(in + i));
                continue;  // a line starts at i
            }
            lineStart_ = false;
            if (s == 0) {
                // nothing to take off
            } else if (held_ == 0 && i + s <= n) {
                if (std::memcmp(in + i, sym, s) == 0) {
                    i += s;
                    ++taken_;
                } else {
                    examined = i;
                }
            } else {
                // The symbol goes on from the piece before, or past this one's end.
                std::size_t k = held_;
                while (k < s && i < n && in[i] == sym[k]) {
                    ++k;
                    ++i;
                }
                if (k == s) {
                    held_ = 0;
                    ++taken_;
                } else if (i == n) {
                    held_ = k;  // the rest may come with the next piece
                    lineStart_ = true;
                    break;
                } else {
                    std::memcpy(out, sym, k);  // the line only began like the symbol
                    out += k;
                    held_ = 0;
                    examined = k == 0 ? i : examined;
                }
            }
        }
        const std::size_t at = FindIn<true>(in, i, n, wanted, kCR, out);
        out += at - i;
        if (at == n) {
            i = n;
            break;
        }
        if (in[at] == kCR) {
            lineStart_ = true;
            if (at + 1 == n) {
                pendingCr_ = true;
                i = n;
            } else if (in[at + 1] == kLF) {
                *out++ = kLF;  // a CR LF comes out as LF
                i = at + 2;
            } else {
                *out++ = kCR;
                i = at + 1;
            }
            continue;
        }
        // The symbol's first byte: a line may start there.
        if (at != examined && at > 0 && in[at - 1] == kLF) {
            lineStart_ = true;
            i = at;
            continue;
        }
        *out++ = in[at];
        i = at + 1;
    }
    // After an LF last in the piece, a line starts with the next piece.
    if (!lineStart_ && n > 0 && in[n - 1] == kLF) {
        lineStart_ = true;
    }
    result_.Wrote(static_cast<std::size_t>(out - first));
}

DesktopMailResult DesktopUnquoteStream::Finish() {
    DesktopMailResult done;
    if (failed_) {
        done.outcome = DesktopMailResult::Outcome::TooLarge;
        result_.Take();
        return done;
    }
    // A last line that began like the symbol but ended before its end, and a last CR.
    if (held_ > 0 || pendingCr_) {
        if (!result_.Room(held_ + 1)) {
            done.outcome = DesktopMailResult::Outcome::TooLarge;
            result_.Take();
            return done;
        }
        result_.Put(symbol_.constData(), held_);
        if (pendingCr_) {
            result_.Put("\r", 1);
        }
        held_ = 0;
        pendingCr_ = false;
    }
    QByteArray text = result_.Take();
    if (taken_ > 0) {
        done.outcome = DesktopMailResult::Outcome::Changed;
        done.text = std::move(text);
    }
    return done;
}

DesktopWrapStream::DesktopWrapStream(int width, const QStringList& symbols)
    : width_(std::max(width, 1)), symbols_(symbols) {}

bool DesktopWrapStream::Suits(const QStringList& symbols) {
    return std::none_of(symbols.begin(), symbols.end(),
                        [](const QString& symbol) { return !SuitsTheBytes(symbol); });
}

bool DesktopWrapStream::SurelyFits(const char* line, std::size_t size) const {
    const auto width = static_cast<std::size_t>(width_);
    // A character takes as many bytes as columns at least, and no more than two columns.
    return size <= width || 2 * CountCharacters(line, size) <= width;
}

bool DesktopWrapStream::PutLine(const char* line, std::size_t size) {
    return SurelyFits(line, size) ? PutAsItCame(line, size) : PutBroken(line, size);
}

bool DesktopWrapStream::PutBroken(const char* line, std::size_t size) {
    // The line as the program's text, in a buffer kept from line to line, with where each unit's
    // character starts in the bytes.
    line_.resize(static_cast<qsizetype>(size));
    starts_.resize(static_cast<qsizetype>(size) + 1);
    std::size_t columns = 0;
    const qsizetype units = DecodeLine(line, size, columns);
    if (units < 0) {
        return PutBrokenAsText(line, size);
    }
    line_.truncate(units);
    if (columns <= static_cast<std::size_t>(width_) ||
        !BreakLine(line_, width_, symbols_, pieces_)) {
        return PutAsItCame(line, size);
    }
    // The pieces' bytes as they came, each after the first on a line of its own after an LF and
    // the line's symbols.
    const std::size_t symbols = starts_[pieces_.run];
    const std::size_t count = static_cast<std::size_t>(pieces_.at.size());
    if (!result_.Room(size + count * (1 + symbols))) {
        return false;
    }
    result_.Put(line, starts_[pieces_.at[0]]);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t from = starts_[pieces_.at[static_cast<qsizetype>(k)]];
        const std::size_t to =
            k + 1 < count ? starts_[pieces_.at[static_cast<qsizetype>(k + 1)]] : size;
        result_.Put("\n", 1);
        result_.Put(line, symbols);
        result_.Put(line + from, to - from);
    }
    changed_ = true;
    return true;
}

qsizetype DesktopWrapStream::DecodeLine(const char* line, std::size_t size, std::size_t& columns) {
    const auto* in = reinterpret_cast<const unsigned char*>(line);
    char16_t* const out = reinterpret_cast<char16_t*>(line_.data());
    std::size_t* const starts = starts_.data();
    const std::uint8_t* const bmp = chars::BmpClasses();
    qsizetype u = 0;
    for (std::size_t k = 0; k < size;) {
        starts[u] = k;
        if (in[k] < 0x80) {
            out[u++] = in[k++];
            ++columns;
            continue;
        }
        std::size_t length = 1;
        const char32_t c = Decode(in, k, size, length);
        if (c == 0) {
            return -1;
        }
        if (c < 0x10000) {
            out[u++] = static_cast<char16_t>(c);
            columns += (bmp[c] & chars::kWide) != 0 ? 2 : 1;
        } else {
            columns += (chars::ClassBeyond(c) & chars::kWide) != 0 ? 2 : 1;
            out[u++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            starts[u] = k;
            out[u++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        k += length;
    }
    starts[u] = size;
    return u;
}

bool DesktopWrapStream::PutAsItCame(const char* line, std::size_t size) {
    // Not wider than the width after all (its trailing spaces take none).
    if (!result_.Room(size)) {
        return false;
    }
    result_.Put(line, size);
    return true;
}

bool DesktopWrapStream::PutBrokenAsText(const char* line, std::size_t size) {
    // Bytes that are not UTF-8: the program's text of the line, each of them U+FFFD as
    // QString::fromUtf8 makes them (but a byte-order mark first in the line kept), broken and
    // written as UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    line_ = decoder.decode(QByteArrayView(line, static_cast<qsizetype>(size)));
    if (!BreakLine(line_, width_, symbols_, pieces_)) {
        return PutAsItCame(line, size);
    }
    const qsizetype n = line_.size();
    const auto added = static_cast<std::size_t>(pieces_.at.size()) *
                       (1 + 3 * static_cast<std::size_t>(pieces_.run));
    if (!result_.Room(3 * static_cast<std::size_t>(n) + added)) {
        return false;
    }
    const char16_t* const in = reinterpret_cast<const char16_t*>(line_.constData());
    char* out = result_.End();
    char* const first = out;
    out = PutUtf8(out, in, 0, pieces_.at[0]);
    for (qsizetype k = 0; k < pieces_.at.size(); ++k) {
        *out++ = kLF;
        out = PutUtf8(out, in, 0, pieces_.run);
        out = PutUtf8(out, in, pieces_.at[k], k + 1 < pieces_.at.size() ? pieces_.at[k + 1] : n);
    }
    result_.Wrote(static_cast<std::size_t>(out - first));
    changed_ = true;
    return true;
}

bool DesktopWrapStream::Add(const char* in, std::size_t n) {
    if (failed_) {
        return false;
    }
    try {
        std::size_t i = 0;
        if (!carry_.isEmpty()) {
            const std::size_t end = FindEnd(in, 0, n);
            carry_.append(in, static_cast<qsizetype>(end));
            if (end == n) {
                return true;
            }
            if (!PutLine(carry_.constData(), static_cast<std::size_t>(carry_.size()))) {
                failed_ = true;
                return false;
            }
            carry_.clear();
            i = end;
        }
        // The lines that fit are copied a run at a time; a line [start, end) that is too wide
        // ends the run before it, and is put broken.
        std::size_t run = i;
        const auto width = static_cast<std::size_t>(width_);
        const auto breakIfWide = [&](std::size_t start, std::size_t end) {
            if (end - start <= width || SurelyFits(in + start, end - start)) {
                return true;
            }
            if (!result_.Room(start - run)) {
                return false;
            }
            result_.Put(in + run, start - run);
            if (!PutBroken(in + start, end - start)) {
                return false;
            }
            run = end;
            return true;
        };
#if defined(__SSE2__)
        // Sixteen bytes at a time: the lines between the first and the last line end of a
        // block are shorter than the block, so for a width of sixteen or more only the line that
        // reaches into the block from before is looked at.
        if (width >= 16) {
            const __m128i cr = _mm_set1_epi8(kCR);
            const __m128i lf = _mm_set1_epi8(kLF);
            std::size_t start = i;  // of the line the block reaches into
            for (; i + 16 <= n; i += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
                const __m128i crs = _mm_cmpeq_epi8(bytes, cr);
                const auto mask = static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_or_si128(crs, _mm_cmpeq_epi8(bytes, lf))));
                if (mask == 0) {
                    continue;
                }
                sawCr_ = sawCr_ || _mm_movemask_epi8(crs) != 0;
                if (!breakIfWide(start, i + static_cast<std::size_t>(__builtin_ctz(mask)))) {
                    failed_ = true;
                    return false;
                }
                start = i + 32 - static_cast<std::size_t>(__builtin_clz(mask));
            }
            i = start;
        }
#endif
        while (i < n) {
            const std::size_t end = FindEnd(in, i, n);
            if (end == n) {
                break;
            }
            sawCr_ = sawCr_ || in[end] == kCR;
            if (!breakIfWide(i, end)) {
                failed_ = true;
                return false;
            }
            i = end + 1;
        }
        const std::size_t rest = std::min(i, n);
        if (!result_.Room(rest - run)) {
            failed_ = true;
            return false;
        }
        result_.Put(in + run, rest - run);
        if (rest < n) {
            carry_ = QByteArray(in + rest, static_cast<qsizetype>(n - rest));
        }
    } catch (const std::bad_alloc&) {
        failed_ = true;
        return false;
    }
    return true;
}

DesktopMailResult DesktopWrapStream::Finish() {
    DesktopMailResult done;
    try {
        if (!failed_ && !carry_.isEmpty() &&
            !PutLine(carry_.constData(), static_cast<std::size_t>(carry_.size()))) {
            failed_ = true;
        }
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
    carry_ = QByteArray();
    QByteArray text = result_.Take();
    if (failed_) {
        done.outcome = DesktopMailResult::Outcome::TooLarge;
        return done;
    }
    if (changed_) {
        if (sawCr_) {
            platform::ToDesktopLineEndBytes(text);
        }
        done.outcome = DesktopMailResult::Outcome::Changed;
        done.text = std::move(text);
    }
    return done;
}

DesktopMailResult UnquoteDesktopText(const QByteArray& text, QStringView symbol) {
    DesktopUnquoteStream stream(symbol);
    stream.Add(text.constData(), static_cast<std::size_t>(text.size()));
    return stream.Finish();
}

DesktopMailResult WrapDesktopText(const QByteArray& text, int width, const QStringList& symbols) {
    DesktopWrapStream stream(width, symbols);
    stream.Add(text.constData(), static_cast<std::size_t>(text.size()));
    return stream.Finish();
}

}  // namespace penmark::textcmd
