// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstddef>

#include "platform/posix/MemoryAhead.h"
#include "textcmd/QuoteText.h"

// Quoting the clipboard's text as the desktop holds it: UTF-8 with LF line ends. The program's own
// text form is UTF-16 with CR LF; converting a large clipboard to it, quoting, and converting back
// costs three copies and twice the memory, so the quotation commands quote the desktop's bytes in
// one pass instead, with the same result:
//
//   QuoteDesktopText(d) == utf8(ToDesktopLineEnds(QuoteText(FromDesktopLineEnds(utf16(d)))))
//
// for every d that is valid UTF-8. A line ends at LF, at CR LF, and at a CR that no LF follows;
// every line end comes out as LF. Each line gets the source's symbol with its CR LF pairs written
// as LF. A final line without a line end is quoted and gets none; the empty text gives the empty
// text. Bytes that are not valid UTF-8 are copied as they are.
//
// Memory: the result is written once, into one block that grows without being copied where the
// system allows it (a large block is a mapping of its own, which grows and shrinks by remapping),
// and only the pages written to are ever touched. When a piece may not fit, the block grows to
// hold the most the piece can give (each byte, and a symbol after each) and at least to twice its
// size, rounded up to whole huge pages, but never beyond the limit and 128 bytes; a first piece
// of 64 KiB or more starts it at 64 MiB, so that it is such a mapping from the start. Finish gives
// back what is left over. So while quoting, the memory taken beyond the result so far is the page
// being written (2 MiB where huge pages are given), and the address space reserved beyond it at
// most the result so far, twice the most the piece being quoted can give, and 2 MiB (64 MiB
// while the first block lasts); after Finish, nothing.
namespace penmark::textcmd {

struct DesktopQuote {
    enum class Outcome {
        Done,      // text holds the result
        TooLarge,  // the result would be larger than the limit, or memory for it ran out
    };
    Outcome outcome = Outcome::Done;
    QByteArray text;
    // The result's size in bytes; for TooLarge, as far as it was known when the quoting stopped.
    std::size_t size = 0;
};

// Quotes a text that arrives in pieces; the result is the same as QuoteDesktopText of the pieces
// joined (a CR at the end of one piece and an LF at the start of the next are one line end). The
// source is asked as QuoteText asks it: once here, and once after every line end (a steady source
// only here). A line end at the end of a piece is written at once, the next line's symbol only
// when the line's first byte arrives.
//
// The result is never larger than limit bytes: once it would be (as the pieces so far and the
// symbol of the moment show), or memory for it runs out, the quotation stops and gives TooLarge.
class DesktopQuoteStream {
  public:
    DesktopQuoteStream(SymbolSource& source, std::size_t limit);
    DesktopQuoteStream(const DesktopQuoteStream&) = delete;
    DesktopQuoteStream& operator=(const DesktopQuoteStream&) = delete;
    ~DesktopQuoteStream();

    // Quotes the next piece. False once the result would be larger than limit or memory ran
    // out; later calls do nothing and return false.
    bool Add(const char* bytes, std::size_t size);
    // The result of everything added (outcome TooLarge after a failed Add). Once: the stream is
    // empty afterwards.
    DesktopQuote Finish();

  private:
    // The symbol as it goes out: the source's answer with its CR LF pairs written as LF, in UTF-8.
    struct Symbol {
        static constexpr std::size_t kShort = 16;
        QStringView asked;  // the answer it was made from
        QByteArray bytes;
        char shortBytes[kShort] = {};  // the bytes, padded, for one fixed-size store
        // Sixteen empty lines with the symbol of the line after each, for short symbols.
        QByteArray emptyLines;

        void Set(QStringView answer);
        bool Is(QStringView answer) const {
            return answer.data() == asked.data() && answer.size() == asked.size();
        }
        std::size_t Size() const { return static_cast<std::size_t>(bytes.size()); }
        char* Put(char* to) const;
    };

    template <bool kSteady>
    bool AddPiece(const char* in, std::size_t n);
    // Makes room for quoting in[i, n) or a first part of it, and gives that part's end; 0 and
    // failed_ set when the result would be too large or memory ran out.
    std::size_t Plan(const char* in, std::size_t i, std::size_t n);
    // Quotes in[i, end), moving i on; stops early where the symbol grows beyond what was planned.
    template <bool kSteady>
    void Run(const char* in, std::size_t& i, std::size_t end);
    bool Grow(std::size_t wanted);
    bool Fail(std::size_t wanted);

    SymbolSource& source_;
    std::size_t limit_;
    bool steady_;
    Symbol symbol_;
    std::size_t plannedSymbol_ = 0;  // the largest symbol the room made by Plan holds
    QByteArray text_;                // the result so far in its first written_ bytes
    std::size_t written_ = 0;
    std::size_t capacity_ = 0;  // the bytes text_ holds, the slack for whole-window stores included
    bool symbolPending_ = true;  // the next byte starts a line whose symbol is not written yet
    bool afterCR_ = false;    // the last byte was a CR: an LF first in the next piece goes with it
    bool hugePages_ = false;  // the result is large: its block is asked for in huge pages
    bool failed_ = false;
    std::size_t wanted_ = 0;
    // A large result's pages asked for ahead of the writing; last, so that it stops first.
    platform::MemoryAhead ahead_;
};

// The whole text as one piece: DesktopQuoteStream's Add(text) and Finish().
DesktopQuote QuoteDesktopText(const QByteArray& text, SymbolSource& source, std::size_t limit);

}  // namespace penmark::textcmd
