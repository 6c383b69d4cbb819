// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/plain/LineEnds.h"

namespace penmark::platform {

QString FromDesktopLineEnds(const QString& text) {
    const qsizetype n = text.size();
    const QChar* in = text.constData();
    qsizetype bare = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] == u'\n' && (i == 0 || in[i - 1] != u'\r')) {
            ++bare;
        }
    }
    if (bare == 0) {
        return text;
    }
    QString out(n + bare, Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] == u'\n' && (i == 0 || in[i - 1] != u'\r')) {
            *o++ = u'\r';
        }
        *o++ = in[i];
    }
    return out;
}

QString ToDesktopLineEnds(const QString& text) {
    const qsizetype n = text.size();
    const QChar* in = text.constData();
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (in[i] == u'\r' && in[i + 1] == u'\n') {
            ++pairs;
        }
    }
    if (pairs == 0) {
        return text;
    }
    QString out(n - pairs, Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] == u'\r' && i + 1 < n && in[i + 1] == u'\n') {
            continue;  // the LF that follows is copied on the next round
        }
        *o++ = in[i];
    }
    return out;
}

}  // namespace penmark::platform
