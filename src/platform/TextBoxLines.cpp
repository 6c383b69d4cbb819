// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextBoxLines.h"

namespace penmark::platform {

namespace {
// Calls onBreak for each line break of text (CR LF counting once; with blockBreaks, U+2029 as
// well) and onOther for every other character.
template <class Break, class Other>
void ForEachBreak(QStringView text, bool blockBreaks, Break onBreak, Other onOther) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < n && text[i + 1] == u'\n') {
                ++i;
            }
            onBreak();
        } else if (c == u'\n' || (blockBreaks && c == QChar::ParagraphSeparator)) {
            onBreak();
        } else {
            onOther(c);
        }
    }
}

QString ToCrLf(QStringView text, bool blockBreaks) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    ForEachBreak(
        text, blockBreaks, [&out] { out += QLatin1String("\r\n"); }, [&out](QChar c) { out += c; });
    return out;
}
}  // namespace

QString ToBoxText(QStringView text) {
    QString out;
    out.reserve(text.size());
    ForEachBreak(
        text, false, [&out] { out += u'\n'; }, [&out](QChar c) { out += c; });
    return out;
}

QString FromBoxText(QStringView text) {
    return ToCrLf(text, false);
}

QString FromDocumentText(QStringView raw) {
    return ToCrLf(raw, true);
}

}  // namespace penmark::platform
