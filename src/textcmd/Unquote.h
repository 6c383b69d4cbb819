// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// Taking one level of quotation back off a text.
namespace penmark::textcmd {

// The text with symbol taken off the start of every line that begins with it, once; other lines
// are left as they are.
//
// Lines are those of QuoteText: a line ends at a CR, a CR LF pair is one line end, a lone CR is one
// too, and an LF that does not follow a CR is ordinary text. A final line without a line end is
// unquoted like the others. The line ends are kept as they are. The symbol is taken off as a whole
// and its characters end no line, so a symbol that holds a CR comes off as QuoteText put it on:
// Unquote(QuoteText(t, symbol), symbol) == t for every t whose line ends are CR LF. With the empty
// symbol there is nothing to take off, and the text comes back as it is.
QString Unquote(const QString& text, QStringView symbol);

}  // namespace penmark::textcmd
