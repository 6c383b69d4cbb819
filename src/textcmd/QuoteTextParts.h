// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// What the quotation engine's portable path (QuoteText.cpp) and its SSE2 kernels
// (QuoteTextSse2.h) share.
namespace penmark::textcmd::quoting {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

struct LineEnds {
    qsizetype count = 0;    // CRs
    qsizetype loneCRs = 0;  // CRs without an LF right after them
};

// A line end together with the symbol of the next line, "CR LF symbol", is kept ready as eight
// characters for as long as the source keeps answering with the same view, so that it goes out
// with one store. Symbols of up to six characters fit.
constexpr qsizetype kPackedSymbol = 6;

// Room that one block of sixteen characters can need when every line end in it gets a packed
// symbol, including what its stores put past the end of what they write.
constexpr qsizetype kBlockRoom = 16 * (2 + kPackedSymbol) + 32;

// Line ends in a block of sixteen characters that is a run of empty lines: a CR LF pair at every
// second place, starting at the block's first character.
constexpr unsigned kEmptyLinesFromFirst = 0x5555u;

}  // namespace penmark::textcmd::quoting
