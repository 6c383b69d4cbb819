// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <cstddef>

#include "platform/posix/MemoryAhead.h"
#include "textcmd/WrapForMail.h"

// The mail commands on the clipboard's text as the desktop holds it, UTF-8 with LF line ends, as
// it arrives piece by piece: the text is never held whole, nor turned into the program's UTF-16
// with CR LF and back, which for a large clipboard costs more than the work itself. The results
// are those of the program's own functions:
//
//   Unquote:  result == utf8(ToDesktopLineEnds(Unquote(FromDesktopLineEnds(utf16(d)), symbol)))
//   Wrap:     result == utf8(ToDesktopLineEnds(WrapForMail(FromDesktopLineEnds(utf16(d)), ...)))
//
// for every d that is valid UTF-8. So a line ends at LF, at CR LF and at a lone CR; a CR LF comes
// out as LF, a lone CR and an LF as they are, and a break made by the wrap is an LF. Bytes that
// are not UTF-8 are kept as they are and take no column, but in a line the wrap breaks, which it
// breaks as the program's own text (each of them U+FFFD, of one column); such a line is measured
// that way too, unless it surely fits: no more bytes than the width, or no more characters than
// half of it, where a continuation byte after no lead byte goes uncounted. A byte-order mark is a
// character like the others, first in the text too, as the quotation keeps it there (the
// program's own text form drops it).
//
// The symbols must hold no CR, no LF and no half of a surrogate pair (Suits tells): the
// program's functions take such a symbol off, or keep it, across a line end or half a character,
// which only the program's own text form shows.
namespace penmark::textcmd {

// The result of either command as it is written: one block that grows without being copied
// where the system allows it, in huge pages once it is large, asked for ahead of the writing.
class DesktopResult {
  public:
    // Room for more bytes beyond those written (and a few more for whole-block stores); false
    // when memory for them ran out.
    bool Room(std::size_t more);
    char* End() { return text_.data() + written_; }
    void Wrote(std::size_t count);
    void Put(const char* bytes, std::size_t count);
    std::size_t Size() const { return written_; }
    // The result; the block starts again empty.
    QByteArray Take();

    // Room left over after the written bytes for stores of this many bytes past them.
    static constexpr std::size_t kSlack = 32;

  private:
    QByteArray text_;
    std::size_t written_ = 0;
    std::size_t capacity_ = 0;
    bool huge_ = false;
    std::size_t nextAhead_ = 0;    // how far written before the pages ahead are asked for again
    platform::MemoryAhead ahead_;  // last, so that it stops before the block goes
};

// What either stream ends with.
struct DesktopMailResult {
    enum class Outcome {
        Changed,    // text holds the result
        Unchanged,  // nothing to take off or to break: the result would be the text itself
        TooLarge,   // memory for the result ran out
    };
    Outcome outcome = Outcome::Unchanged;
    QByteArray text;
};

// Unquote on the desktop's bytes as they arrive. One level of symbol comes off every line that
// begins with it, the bytes of a symbol cut by a piece's end included.
class DesktopUnquoteStream {
  public:
    explicit DesktopUnquoteStream(QStringView symbol);
    // Whether the stream gives Unquote's result for symbol (see above); the empty symbol suits
    // too (nothing comes off).
    static bool Suits(QStringView symbol);

    // False once memory ran out; later calls do nothing and return false.
    bool Add(const char* bytes, std::size_t size);
    DesktopMailResult Finish();

  private:
    void AddLines(const char* in, std::size_t n);

    QByteArray symbol_;
    DesktopResult result_;
    std::size_t held_ = 0;    // at a line start: the symbol's first bytes that came, not written
    bool lineStart_ = true;   // the next byte starts a line
    bool pendingCr_ = false;  // the last byte was a CR, not written: an LF may come with it
    bool failed_ = false;
    std::size_t taken_ = 0;  // symbols taken off
};

// WrapForMail on the desktop's bytes as they arrive. A line is looked at whole once its end has
// come; one that surely fits is copied as it is, and only the others are measured and, when too
// wide, broken where WrapForMail breaks them.
class DesktopWrapStream {
  public:
    DesktopWrapStream(int width, const QStringList& symbols);
    static bool Suits(const QStringList& symbols);

    bool Add(const char* bytes, std::size_t size);
    DesktopMailResult Finish();

  private:
    // Puts the line [line, line + size) (no line end) into the result, broken where it is too
    // wide; false when memory ran out.
    bool PutLine(const char* line, std::size_t size);
    // The same for a line that may be too wide: broken where WrapForMail breaks it, when it is.
    bool PutBroken(const char* line, std::size_t size);
    bool PutBrokenAsText(const char* line, std::size_t size);
    bool PutAsItCame(const char* line, std::size_t size);
    // The line made UTF-16 into line_, starts_ set and its columns added to columns; its length,
    // or -1 at a byte that is not UTF-8.
    qsizetype DecodeLine(const char* line, std::size_t size, std::size_t& columns);
    // Whether the line cannot be wider than the width: no more bytes than columns, or no more
    // characters than half of them.
    bool SurelyFits(const char* line, std::size_t size) const;

    int width_;
    QStringList symbols_;
    DesktopResult result_;
    QByteArray carry_;  // the start of a line whose end has not come yet
    QString line_;      // a line to break, as the program's text
    // Where the character of each of its units starts in the line's bytes, and the line's size.
    QVarLengthArray<std::size_t, 256> starts_;
    LinePieces pieces_;
    bool sawCr_ = false;
    bool changed_ = false;
    bool failed_ = false;
};

// The streams on a whole text, as one piece.
DesktopMailResult UnquoteDesktopText(const QByteArray& text, QStringView symbol);
DesktopMailResult WrapDesktopText(const QByteArray& text, int width, const QStringList& symbols);

}  // namespace penmark::textcmd
