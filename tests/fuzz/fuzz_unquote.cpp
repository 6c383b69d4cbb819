// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for Unquote: the input is a symbol and a text in UTF-16 (any code units: CR,
// LF, NUL, lone surrogates). The result must be what a plain line-by-line reference gives, and
// quoting a text whose line ends are CR LF and unquoting it again must give the text back. The
// text as the desktop's bytes, given to the unquote stream in two pieces, must come out as the
// program's own text form of them does.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "DesktopStream.h"
#include "FuzzInput.h"
#include "textcmd/QuoteText.h"
#include "textcmd/Unquote.h"

namespace {

// The reference: a line starts at the text's start and after every line end (a CR, or a CR LF
// pair) outside a symbol taken off; the symbol comes off a line that begins with it, once.
QString Reference(const QString& text, const QString& symbol) {
    const QStringView view(text);
    const qsizetype n = text.size();
    QString out;
    qsizetype p = 0;
    while (true) {
        if (!symbol.isEmpty() && view.sliced(p).startsWith(symbol)) {
            p += symbol.size();
        }
        qsizetype end = p;
        while (end < n && text[end] != u'\r') {
            ++end;
        }
        out += view.sliced(p, end - p);
        if (end == n) {
            return out;
        }
        p = end + 1 < n && text[end + 1] == u'\n' ? end + 2 : end + 1;
        out += view.sliced(end, p - end);
    }
}

// Every line end of text as CR LF: a lone CR gets its LF.
QString CrLf(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) {
            out += QChar(u'\n');
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    penmark::fuzz::Parts parts(data, size, 1);
    const QString symbol = parts.Take(data[0] % 8);
    const QString text = parts.Rest();

    if (penmark::textcmd::Unquote(text, symbol) != Reference(text, symbol)) {
        std::abort();
    }
    const QString plain = CrLf(text);
    penmark::textcmd::FixedSymbolSource source(symbol);
    if (penmark::textcmd::Unquote(penmark::textcmd::QuoteText(plain, source), symbol) != plain) {
        std::abort();
    }
    if (penmark::textcmd::DesktopUnquoteStream::Suits(symbol)) {
        penmark::textcmd::DesktopUnquoteStream stream(symbol);
        penmark::fuzz::CheckDesktopStream(
            stream, text, size * 31 + data[size - 1],
            [&](const QString& t) { return penmark::textcmd::Unquote(t, symbol); });
    }
    return 0;
}
