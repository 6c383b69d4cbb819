// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstddef>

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

// Asks the source as QuoteText does, once at the start and once after every line end; a steady
// source only once.
// Nothing is allocated beyond the result, which is no larger than limit bytes.
DesktopQuote QuoteDesktopText(const QByteArray& text, SymbolSource& source, std::size_t limit);

}  // namespace penmark::textcmd
