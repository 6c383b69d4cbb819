// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/plain/TextBoxLines.h"

namespace penmark::platform {

namespace {
bool IsBreak(QChar c, bool blockBreaks) {
    return c == u'\r' || c == u'\n' || (blockBreaks && c == QChar::ParagraphSeparator);
}

// text with each line break (CR LF counting once; with blockBreaks, U+2029 as well) replaced
// by lineEnd; the characters between breaks are copied a run at a time.
QString ReplaceBreaks(QStringView text, bool blockBreaks, QStringView lineEnd) {
    QString out;
    out.reserve(text.size() + (lineEnd.size() > 1 ? text.size() / 8 : 0));
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        while (j < n && !IsBreak(text[j], blockBreaks)) {
            ++j;
        }
        out.append(text.sliced(i, j - i));
        if (j == n) {
            break;
        }
        if (text[j] == u'\r' && j + 1 < n && text[j + 1] == u'\n') {
            ++j;
        }
        out.append(lineEnd);
        i = j + 1;
    }
    return out;
}
}  // namespace

QString ToBoxText(QStringView text) {
    return ReplaceBreaks(text, false, u"\n");
}

QString FromBoxText(QStringView text) {
    return ReplaceBreaks(text, false, u"\r\n");
}

QString FromDocumentText(QStringView raw) {
    return ReplaceBreaks(raw, true, u"\r\n");
}

}  // namespace penmark::platform
