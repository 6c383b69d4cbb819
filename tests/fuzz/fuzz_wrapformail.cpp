// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for WrapForMail: the input is a width, up to two symbols and a text in UTF-16
// (any code units: CR, LF, NUL, lone surrogates, marks, joiners). The text must come out as its
// lines wrapped one by one, each alone; in each line the pieces join back to it, every piece
// after the first begins with the line's symbols, every break is at a place the rules allow, a
// piece wider than the width has no place where it could have broken within the width, and a
// piece could not have gone on to the next place it may break without going past the width.
// The text as the desktop's bytes, given to the wrap's stream in two pieces, must come out as
// the program's own text form of them does.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DesktopStream.h"
#include "FuzzInput.h"
#include "textcmd/CharacterClasses.h"
#include "textcmd/WrapForMail.h"

namespace {

using penmark::fuzz::Fail;
using namespace penmark::textcmd;
using namespace penmark::textcmd::chars;

// The rules written out again: never before a mark, a space or a character no line starts with,
// never after a joiner or an opening bracket; after a space, and next to wide or half-width text.
bool Allowed(std::uint8_t before, std::uint8_t after) {
    if ((after & (kExtending | kSpace | kNoStart)) != 0 || (before & (kJoiner | kNoEnd)) != 0) {
        return false;
    }
    return (before & kSpace) != 0 || ((before | after) & kWordBreak) != 0;
}

struct Character {
    qsizetype at;  // in the line, in units
    std::uint8_t classes;
};

// The characters of a line after its symbols (a symbol that ends in half a surrogate pair leaves
// the other half alone), and where each one starts.
std::vector<Character> Characters(QStringView line, qsizetype run) {
    std::vector<Character> characters;
    const QStringView body = line.sliced(run);
    for (qsizetype i = 0; i < body.size();) {
        qsizetype units = 1;
        const char32_t c = CodePointAt(body, i, units);
        characters.push_back({run + i, ClassOf(c)});
        i += units;
    }
    return characters;
}

// The columns of line's characters [from, to), trailing spaces left out.
qsizetype Shown(const std::vector<Character>& characters, size_t from, size_t to) {
    while (to > from && (characters[to - 1].classes & kSpace) != 0) {
        --to;
    }
    qsizetype columns = 0;
    for (size_t k = from; k < to; ++k) {
        columns += 1 + (characters[k].classes & kWide);
    }
    return columns;
}

void CheckLine(const QString& line, int width, const QStringList& symbols) {
    const QString wrapped = WrapForMail(line, width, symbols);
    const QStringList pieces = wrapped.split(QStringLiteral("\r\n"));
    const qsizetype run = QuotationRun(line, symbols);
    const QStringView prefix = QStringView(line).first(run);
    const std::vector<Character> characters = Characters(line, run);
    // The character each piece starts with (after the symbols).
    std::vector<size_t> starts{0};
    QString joined = pieces[0];
    qsizetype at = pieces[0].size();
    for (qsizetype k = 1; k < pieces.size(); ++k) {
        Fail(!pieces[k].startsWith(prefix) || pieces[k].size() == run);
        joined += QStringView(pieces[k]).sliced(run);
        size_t c = starts.back();
        while (c < characters.size() && characters[c].at < at) {
            ++c;
        }
        // A break falls between two characters, where the rules allow it.
        Fail(c >= characters.size() || characters[c].at != at || c == 0);
        Fail(!Allowed(characters[c - 1].classes, characters[c].classes));
        starts.push_back(c);
        at += pieces[k].size() - run;
    }
    Fail(joined != line);
    starts.push_back(characters.size());

    const qsizetype prefixColumns = TextColumns(prefix);
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        const size_t from = starts[k];
        const size_t to = starts[k + 1];
        const bool tooWide = prefixColumns + Shown(characters, from, to) > width;
        // No place inside a piece too wide where it could have broken within the width. shown:
        // the columns of the piece's characters before c, trailing spaces left out.
        qsizetype columns = 0;
        qsizetype shown = 0;
        for (size_t c = from + 1; tooWide && c < to; ++c) {
            columns += 1 + (characters[c - 1].classes & kWide);
            if ((characters[c - 1].classes & kSpace) == 0) {
                shown = columns;
            }
            Fail(Allowed(characters[c - 1].classes, characters[c].classes) &&
                 prefixColumns + shown <= width);
        }
        // A piece within the width that is followed by another could not have gone on to the
        // next place it may break, or to the line's end, within the width.
        if (!tooWide && k + 2 < starts.size()) {
            size_t next = to + 1;
            while (next < characters.size() &&
                   !Allowed(characters[next - 1].classes, characters[next].classes)) {
                ++next;
            }
            Fail(prefixColumns + Shown(characters, from, next) <= width);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    // Widths from 1 to 128: on either side of where the line search changes its way.
    const int width = 1 + data[0] % 128;
    penmark::fuzz::Parts parts(data, size, 3);
    QStringList symbols;
    symbols << parts.Take(data[1] % 4);
    symbols << parts.Take(data[2] % 4);
    const QString text = parts.Rest();

    // The text is wrapped as its lines are, each alone.
    QString expected;
    qsizetype start = 0;
    while (true) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r') {
            ++end;
        }
        const QString line = text.sliced(start, end - start);
        CheckLine(line, width, symbols);
        expected += WrapForMail(line, width, symbols);
        if (end == text.size()) {
            break;
        }
        start = end + 1 < text.size() && text[end + 1] == u'\n' ? end + 2 : end + 1;
        expected += text.sliced(end, start - end);
    }
    Fail(WrapForMail(text, width, symbols) != expected);

    // The same text as the desktop's bytes, in two pieces.
    if (DesktopWrapStream::Suits(symbols)) {
        DesktopWrapStream stream(width, symbols);
        penmark::fuzz::CheckDesktopStream(
            stream, text, size * 31 + data[size - 1],
            [&](const QString& t) { return WrapForMail(t, width, symbols); });
    }
    return 0;
}
