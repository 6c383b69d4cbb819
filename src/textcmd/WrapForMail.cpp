// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/WrapForMail.h"

#include <QtGlobal>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textcmd/CharacterClasses.h"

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

// The bits of every unit ORed together; below kFirstWide only when every unit is.
char16_t AllUnits(const char16_t* p, qsizetype n) {
    qsizetype i = 0;
    char16_t all = 0;
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    }
    acc = _mm_or_si128(acc, _mm_srli_si128(acc, 8));
    acc = _mm_or_si128(acc, _mm_srli_si128(acc, 4));
    acc = _mm_or_si128(acc, _mm_srli_si128(acc, 2));
    all = static_cast<char16_t>(_mm_cvtsi128_si32(acc) & 0xFFFF);
#endif
    for (; i < n; ++i) {
        all = static_cast<char16_t>(all | p[i]);
    }
    return all;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// The columns of line without its trailing spaces and tabs.
qsizetype VisibleColumns(QStringView line) {
    qsizetype end = line.size();
    while (end > 0 && IsBlank(line.utf16()[end - 1])) {
        --end;
    }
    const QStringView shown = line.first(end);
    if (AllUnits(shown.utf16(), shown.size()) < kFirstWide) {
        return shown.size();
    }
    return TextColumns(shown);
}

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

// Appends line, whose first run units are its quotation symbols, broken into pieces of at most
// width columns where the rules allow it.
void BreakLine(QStringView line, qsizetype run, int width, QString& out) {
    const QStringView prefix = line.first(run);
    const qsizetype prefixColumns = TextColumns(prefix);
    qsizetype emitted = 0;              // the start of the piece being filled, for the output
    qsizetype pieceStart = run;         // the first character of the piece after its symbols
    qsizetype columns = prefixColumns;  // the piece's columns so far, its spaces included
    qsizetype candidate = -1;           // the last place in the piece where it may break
    qsizetype columnsAtCandidate = 0;
    std::uint8_t before = 0;
    for (qsizetype i = run; i < line.size();) {
        qsizetype units = 1;
        const char32_t c = CodePointAt(line, i, units);
        const std::uint8_t classes = ClassOf(c);
        if (i > pieceStart && BreakAllowed(before, classes)) {
            candidate = i;
            columnsAtCandidate = columns;
        }
        const int w = (classes & kWide) != 0 ? 2 : 1;
        if ((classes & kSpace) == 0 && columns + w > width && candidate > pieceStart) {
            out.append(line.sliced(emitted, candidate - emitted));
            out.append(QLatin1String("\r\n"));
            out.append(prefix);
            columns = prefixColumns + (columns - columnsAtCandidate);
            emitted = candidate;
            pieceStart = candidate;
            candidate = -1;
        }
        columns += w;
        before = classes;
        i += units;
    }
    out.append(line.sliced(emitted));
}

}  // namespace

qsizetype QuotationRun(QStringView line, const QStringList& symbols) {
    qsizetype run = 0;
    while (true) {
        qsizetype longest = 0;
        for (const QString& symbol : symbols) {
            if (symbol.size() > longest && line.sliced(run).startsWith(symbol)) {
                longest = symbol.size();
            }
        }
        if (longest == 0) {
            return run;
        }
        run += longest;
    }
}

QString WrapForMail(const QString& text, int width, const QStringList& symbols) {
    width = std::max(width, 1);
    const QStringView view(text);
    const qsizetype n = text.size();
    const char16_t* const in = QStringView(text).utf16();
    QString out;
    bool changed = false;
    qsizetype copied = 0;  // the text before this is in out
    qsizetype start = 0;
    while (start < n) {
        const qsizetype cr = view.indexOf(QChar(kCR), start);
        const qsizetype end = cr < 0 ? n : cr;
        const qsizetype length = end - start;
        if (length * 2 > width) {
            const QStringView line = view.sliced(start, length);
            if (VisibleColumns(line) > width) {
                if (!changed) {
                    out.reserve(n + n / 16 + 64);
                    changed = true;
                }
                out.append(view.sliced(copied, start - copied));
                BreakLine(line, QuotationRun(line, symbols), width, out);
                copied = end;
            }
        }
        if (cr < 0) {
            break;
        }
        start = cr + 1;
        if (start < n && in[start] == kLF) {
            ++start;
        }
    }
    if (!changed) {
        return text;
    }
    out.append(view.sliced(copied));
    return out;
}

}  // namespace penmark::textcmd
