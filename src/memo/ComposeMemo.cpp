// SPDX-License-Identifier: GPL-3.0-or-later
#include "memo/ComposeMemo.h"

#include <QDate>
#include <QTime>

namespace penmark::memo {

namespace {

// Builds the memo by appending the fields and fixed phrases from top to bottom, and turns a moment
// into the date and time texts. The fields go in unchecked, so an empty one leaves its fixed words
// standing alone.
const QString kCrLf = QStringLiteral("\r\n");

// The phrase of the first selected option of Frame1, or the empty text.
QString Frame1Phrase(const MemoSelections& s) {
    if (s.OptTel) {
        return QStringLiteral("電話をしてこられました");
    }
    if (s.OptVist) {
        return QStringLiteral("訪ねてこられました");
    }
    return QString();
}

QString Frame2Phrase(const MemoSelections& s) {
    if (s.OptCallBack) {
        return QStringLiteral("折り返し電話ください");
    }
    if (s.OptReTel) {
        return QStringLiteral("また電話されるそうです");
    }
    if (s.OptReVist) {
        return QStringLiteral("後ほどまた伺うとのことです");
    }
    if (s.OptMes) {
        return QStringLiteral("下記伝言を承りました");
    }
    return QString();
}

QString TwoDigits(int value) {
    // The width of 2 is a minimum: 8 becomes "08", while a longer number is not cut.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString ComposeMemo(const MemoFields& f, const MemoSelections& s) {
    // \u3000 is the ideographic space, \uFF08 and \uFF09 the fullwidth parentheses; every other
    // blank below is U+0020.
    QString memo;
    memo += QStringLiteral("電話/訪問メモ") + kCrLf + kCrLf + kCrLf;
    memo += f.TxtTO + QStringLiteral("  殿") + kCrLf + kCrLf;
    memo +=
        f.TxtDay + QStringLiteral("日の\u3000") + f.TxtTime + QStringLiteral(" 頃") + kCrLf + kCrLf;
    memo += f.TxtSec + QStringLiteral("\u3000の") + kCrLf;
    memo += f.TxtName + QStringLiteral("\u3000様が") + kCrLf;
    memo += QStringLiteral("連絡先\uFF08 ") + f.TxtTel + QStringLiteral(" \uFF09") + kCrLf + kCrLf;

    const QString first = Frame1Phrase(s);
    // A missing phrase becomes two CR LFs. With the two appended next that makes four empty lines:
    // three in place of the phrase, and the one that follows a phrase too.
    memo += first.isEmpty() ? kCrLf + kCrLf : first;
    memo += kCrLf + kCrLf;

    const QString second = Frame2Phrase(s);
    memo += second.isEmpty() ? kCrLf + kCrLf : second;

    memo += kCrLf + kCrLf + f.TxtMes + kCrLf;
    return memo;
}

QString MemoDate(const QDateTime& moment) {
    const QDate date = moment.date();
    // Plain %1 ignores the locale, so the digits and their order are the same on every system.
    return TwoDigits(date.month()) + QLatin1Char('-') + TwoDigits(date.day()) + QLatin1Char('-') +
           QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString MemoTime(const QDateTime& moment) {
    const QTime time = moment.time();
    // Seconds are dropped, not rounded: 15:18:59 gives "15:18".
    return TwoDigits(time.hour()) + QLatin1Char(':') + TwoDigits(time.minute());
}

}  // namespace penmark::memo
