// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

// Breaking long lines for a mail, at a width counted in columns.
namespace penmark::textcmd {

// The text with every line wider than width columns broken into pieces of at most width
// columns, each new piece after a CR LF. Lines are those of QuoteText (a CR, a CR LF pair); the
// text's own line ends are kept, short lines are never joined, and no character is changed,
// dropped or added apart from the breaks and the symbols of quoted lines.
//
// Columns: a character of East Asian Width Wide or Fullwidth takes two, every other character
// one. Trailing spaces and tabs of a piece take none: they stay at the end of the piece, past
// the width if they must.
//
// A quoted line, one that begins with a run of the symbols (each of them any number of times, in
// any order), keeps that run at the start of every piece, and the width includes it.
//
// Where a line may break: between two characters of Japanese (and other wide or half-width)
// text, after a space or tab, and between such text and a word. Never inside a word (a run of
// other characters without spaces: Latin words, numbers, addresses), so a word wider than the
// width stands alone on its piece, past the width. Never before a closing bracket or quote,
// 、。，．!? and their other widths, ー, a small kana, ・ or a sound mark, and never after an
// opening bracket or quote: the character moves down to the next piece with the one before it
// (or the opening bracket with the one after it). Never before a combining mark, a variation
// selector or the character after a joiner. A piece is as long as these rules allow.
//
// width is at least 1; a smaller one is taken as 1.
QString WrapForMail(const QString& text, int width, const QStringList& symbols);

// The places where WrapForMail breaks one line (a line without its line end): offsets in the
// line in UTF-16 units, in order, each the start of a piece after the first; run is the length
// of the line's symbols, which open every such piece. False, and no places, when the line is not
// too wide. For callers that write the pieces themselves.
struct LinePieces {
    QVarLengthArray<qsizetype, 8> at;
    qsizetype run = 0;
};
bool BreakLine(QStringView line, int width, const QStringList& symbols, LinePieces& pieces);

// The leading run of symbols at the start of line: its length in UTF-16 units (0 when the line
// does not begin with one of them). Empty symbols are passed over; where two symbols match, the
// longer one is taken.
qsizetype QuotationRun(QStringView line, const QStringList& symbols);

}  // namespace penmark::textcmd
