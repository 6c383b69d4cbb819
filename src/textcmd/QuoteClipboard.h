// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>

#include "textcmd/QuoteText.h"

// The two quotation commands work on the clipboard: its text is read once, quoted, and put back
// in place of everything the clipboard held.
namespace penmark::textcmd {

// Reads the clipboard's text, quotes it with symbols from source, then clears the clipboard and
// puts the result on it. The clipboard is left alone until the whole result is built. Where the
// program reads the clipboard itself (X11), the text is quoted piece by piece as it arrives and
// the source is first asked once its first bytes have come; elsewhere, after the whole text has
// been read. A clipboard without text (nothing, a picture, an empty text) is left as it is. When
// the clipboard cannot be read (its owner does not answer or ends on the way) or the result would
// be too large to make, the user is told in one message and the clipboard is left as it is. When
// the program is asked to end while the read waits, the command ends at once, with no message.
void QuoteClipboard(SymbolSource& source);
// The same, allowing a text and a result of at most limit bytes (as UTF-8); QuoteClipboard(source)
// allows half of the computer's memory.
void QuoteClipboard(SymbolSource& source, std::size_t limit);

// The largest text, read or made, that a command on the clipboard's text is allowed to hold: half
// of the computer's memory, so that a result that cannot be had is refused rather than taking the
// machine down.
std::size_t LargestText();

// The stored default symbol, "DSymbol" in "Datas" (">>" when none is stored). The first ask reads
// the store; later asks answer from that reading, so quoting a text of a million lines reads the
// settings file once. Nothing in the program can change the store while a text is being quoted.
// Make a new source for every run: each one sees the store as it is when it is first asked.
class DefaultSymbolSource final : public SymbolSource {
  public:
    QStringView Symbol() override;
    bool Steady() const override { return true; }

  private:
    void Read();

    QString symbol_;
    bool read_ = false;
};

// The command "Quotation (default)": the clipboard quoted with the stored default symbol.
void QuoteClipboardWithDefaultSymbol();

}  // namespace penmark::textcmd
