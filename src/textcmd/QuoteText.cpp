// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/QuoteText.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "textcmd/QuoteTextParts.h"
#include "textcmd/QuoteTextSse2.h"

// QuoteText runs over texts of a hundred megabytes and more, so it is built like a copy: a single
// pass moves the text across in blocks of sixteen characters. A block without a CR is stored
// whole; in a block with CRs, each line end is found from the block's bit mask and the characters
// before it go out with one more block store; a block that is eight empty lines goes out as eight
// line ends and nothing else. Lines are never collected, searched for or appended one by one. The
// output is allocated once, sized from the line ends of the text's first 32 Ki characters (exactly,
// for a shorter text); a text with more line ends further on makes it grow, to what the part done
// so far predicts for the rest. The block kernels are in QuoteTextSse2.h; where SSE2 is missing
// (no x86-64 lacks it, but other processors do), the same happens a character at a time.

namespace penmark::textcmd {

namespace {

using namespace quoting;

LineEnds CountLineEnds(const char16_t* in, qsizetype n) {
    LineEnds ends;
    qsizetype i = 0;
#if defined(__SSE2__)
    i = CountLineEndsSse2(in, n, ends);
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
    QuoteLinesSse2(output, in, n, ask, o, next);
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
