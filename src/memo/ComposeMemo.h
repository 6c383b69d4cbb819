// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

// The telephone memo as text: the fields of the memo window and the options chosen in its two
// groups go in, the memo that the window puts on the clipboard comes out. All texts here use the
// program's CR LF line breaks.
namespace penmark::memo {

// The seven text boxes of the memo window, each exactly as it stands (not trimmed, possibly
// empty).
struct MemoFields {
    QString TxtTO;    // whom the memo is for
    QString TxtDay;   // date of the call, MM-DD-YYYY when the window opens
    QString TxtTime;  // time of the call, HH:MM when the window opens
    QString TxtSec;   // the caller's company or department
    QString TxtName;  // the caller's name
    QString TxtTel;   // the caller's telephone number or other contact
    QString TxtMes;   // the message, possibly several lines
};

// Which option buttons are selected. Frame1: how the caller came in; Frame2: what is to follow.
// Within a group the first selected option in this order counts.
struct MemoSelections {
    bool OptTel = false;       // Frame1: "電話をしてこられました"
    bool OptVist = false;      // Frame1: "訪ねてこられました"
    bool OptCallBack = false;  // Frame2: "折り返し電話ください"
    bool OptReTel = false;     // Frame2: "また電話されるそうです"
    bool OptReVist = false;    // Frame2: "後ほどまた伺うとのことです"
    bool OptMes = false;       // Frame2: "下記伝言を承りました"
};

// The memo text, always ending with CR LF. A group without a selection leaves three empty lines
// where its phrase would stand.
QString ComposeMemo(const MemoFields& fields, const MemoSelections& selections);

// The date of a moment as ten characters MM-DD-YYYY (November 8, 1998 is "11-08-1998").
QString MemoDate(const QDateTime& moment);
// The time of a moment as five characters HH:MM on the 24-hour clock (3:18 p.m. is "15:18").
QString MemoTime(const QDateTime& moment);

}  // namespace penmark::memo
