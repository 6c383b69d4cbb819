// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <utility>

// Quoting: a quotation symbol in front of every line of a text.
namespace penmark::textcmd {

// Where the quotation symbol comes from. QuoteText asks once when it starts and again after
// every line end, so that each line begins with the symbol as the source gives it at that moment.
// A text of a million lines means a million asks: answering should cost no more than handing
// back a view of a string the source already holds.
class SymbolSource {
  public:
    virtual ~SymbolSource() = default;

    // The symbol for the line that begins now. The characters viewed must stay valid and
    // unchanged until the source is asked again or destroyed. An answer that views the same
    // characters as the previous one (the same place and length) is the same symbol again: a
    // source whose symbol changes answers with a view of other characters.
    virtual QStringView Symbol() = 0;

    // True when every answer after the first is bound to be the first one again (the same view),
    // so that a quotation may ask once and keep the answer.
    virtual bool Steady() const { return false; }
};

// Always the same symbol.
class FixedSymbolSource final : public SymbolSource {
  public:
    explicit FixedSymbolSource(QString symbol) : symbol_(std::move(symbol)) {}
    QStringView Symbol() override { return symbol_; }
    bool Steady() const override { return true; }

  private:
    QString symbol_;
};

// Calls a function at every ask and answers with what it returns. The answer is held until the
// next ask, so a symbol that has changed is always viewed at another place than the one before.
class FunctionSymbolSource final : public SymbolSource {
  public:
    explicit FunctionSymbolSource(std::function<QString()> symbol) : symbol_(std::move(symbol)) {}
    QStringView Symbol() override {
        current_ = symbol_();
        return current_;
    }

  private:
    std::function<QString()> symbol_;
    QString current_;
};

// The text with the source's symbol put in front of every line, and every line end written as
// CR LF.
//
// A line ends at a CR. A CR LF pair is one line end; a lone CR is a line end too, and the
// character after it starts the next line. An LF that does not follow a CR is ordinary text.
// A final line without a line end is quoted as well and gets no line end added; a text that ends
// with a line end gets no quoted empty line after it. The symbol is copied as it is: a CR or LF
// inside it ends no line. Nothing of the text is dropped, and the empty text gives the empty text.
//
// The source is asked once at the start (for the empty text too) and once after every line end.
// Apart from asking the source, nothing is touched.
QString QuoteText(const QString& text, SymbolSource& source);
// The same, throwing std::bad_alloc instead of making a result of more than limit characters (as
// far as the first 32 Ki characters of a longer text predict it, or the part done so far shows).
QString QuoteText(const QString& text, SymbolSource& source, qsizetype limit);

}  // namespace penmark::textcmd
