// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the quotation engine: the input is a symbol and a text in UTF-16 (any
// code units: CR, LF, NUL, lone surrogates), quoted with a fixed symbol and with a symbol that
// changes at every ask. The result must be what a plain line-by-line reference gives, and the
// source must be asked once at the start and once after every line end.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzInput.h"
#include "textcmd/QuoteText.h"

namespace {

using penmark::textcmd::SymbolSource;

// Answers with the symbols in turn, and counts the asks.
class CountingSource final : public SymbolSource {
  public:
    explicit CountingSource(QStringList symbols) : symbols_(std::move(symbols)) {}
    QStringView Symbol() override {
        current_ = symbols_[asks_ % symbols_.size()];
        current_.detach();  // a fresh place for every answer
        ++asks_;
        return current_;
    }
    qsizetype asks() const { return asks_; }

  private:
    QStringList symbols_;
    QString current_;
    qsizetype asks_ = 0;
};

// The reference: every line, ended by CR, CR LF or the end of the text, gets the symbol of the
// ask made when it began; every line end becomes CR LF.
QString Reference(const QString& text, const QStringList& symbols, qsizetype& asks) {
    asks = 0;
    const auto ask = [&] { return symbols[asks++ % symbols.size()]; };
    QString symbol = ask();
    QString out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        out += symbol;
        qsizetype j = i;
        while (j < n && text[j] != u'\r') {
            ++j;
        }
        out += QStringView(text).sliced(i, j - i);
        if (j == n) {
            break;
        }
        out += QStringLiteral("\r\n");
        ++j;
        if (j < n && text[j] == u'\n') {
            ++j;
        }
        symbol = ask();
        i = j;
    }
    return out;
}

void Check(const QString& text, const QStringList& symbols) {
    CountingSource source(symbols);
    const QString quoted = penmark::textcmd::QuoteText(text, source);
    qsizetype asks = 0;
    if (quoted != Reference(text, symbols, asks) || source.asks() != asks) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    penmark::fuzz::Parts parts(data, size, 2);
    const QString symbol = parts.Take(data[0] % 16);
    const QString second = parts.Take(data[1] % 8);
    const QString text = parts.Rest();
    Check(text, {symbol});
    Check(text, {symbol, second, QString()});
    return 0;
}
