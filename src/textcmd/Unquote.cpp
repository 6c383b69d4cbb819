// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/Unquote.h"

#include <cstring>

namespace penmark::textcmd {

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

}  // namespace

QString Unquote(const QString& text, QStringView symbol) {
    const qsizetype n = text.size();
    const qsizetype s = symbol.size();
    if (s == 0 || n < s) {
        return text;
    }
    const char16_t* const in = QStringView(text).utf16();
    const char16_t* const sym = symbol.utf16();
    const std::size_t symbolBytes = static_cast<std::size_t>(s) * sizeof(char16_t);
    const QStringView view(text);

    // The text is copied across in the runs between the symbols taken off; the copy starts with
    // the first symbol found, so a text with none comes back shared, without a copy.
    QString result;
    char16_t* out = nullptr;
    qsizetype written = 0;
    qsizetype copied = 0;  // the text before this is in the result or was taken off

    qsizetype start = 0;  // the first character of the line
    while (true) {
        qsizetype scanFrom = start;
        if (n - start >= s && in[start] == sym[0] &&
            std::memcmp(in + start, sym, symbolBytes) == 0) {
            if (out == nullptr) {
                result = QString(n - s, Qt::Uninitialized);
                out = reinterpret_cast<char16_t*>(result.data());
            }
            const qsizetype run = start - copied;
            std::memcpy(out + written, in + copied,
                        static_cast<std::size_t>(run) * sizeof(char16_t));
            written += run;
            copied = start + s;
            scanFrom = copied;
        }
        const qsizetype cr = view.indexOf(QChar(kCR), scanFrom);
        if (cr < 0) {
            break;
        }
        start = cr + 1;
        if (start < n && in[start] == kLF) {
            ++start;
        }
        if (start >= n) {
            break;
        }
    }
    if (out == nullptr) {
        return text;
    }
    const qsizetype rest = n - copied;
    std::memcpy(out + written, in + copied, static_cast<std::size_t>(rest) * sizeof(char16_t));
    written += rest;
    result.truncate(written);
    if (n - s - written > written / 8) {
        result.squeeze();
    }
    return result;
}

}  // namespace penmark::textcmd
