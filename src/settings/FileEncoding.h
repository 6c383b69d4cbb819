// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The settings file is UTF-8. A file in another encoding (Shift_JIS, as a Windows editor saves
// it) is read as well as it can be, and counts as damaged, so that it is kept aside before it
// is written again.
namespace penmark::settings::ini {

struct ReadableData {
    enum class Encoding {
        Utf8,      // the file was valid UTF-8; data is the file itself
        ShiftJis,  // the file was valid Shift_JIS; data is its text in UTF-8
        Invalid    // neither; data is the file, its invalid sequences read as U+FFFD
    };
    Encoding encoding = Encoding::Utf8;
    // data without the UTF-8 byte order mark the file began with (as some editors write it);
    // the file is read as UTF-8 all the same, and written again without it, as QSettings
    // writes it.
    bool byteOrderMark = false;
    QByteArray data;
    qsizetype firstInvalid = -1;  // offset of the first byte that is not UTF-8, or -1
};

// What a look at data as UTF-8 finds. Overlong forms, surrogates and code points above
// U+10FFFF are not well-formed.
struct Utf8Scan {
    qsizetype firstInvalid = -1;  // offset of the first byte that is not UTF-8, or -1
    qsizetype invalid = 0;        // places where bytes form no well-formed sequence
    qsizetype multibyte = 0;      // well-formed sequences of two bytes or more
};
Utf8Scan ScanUtf8(QByteArrayView data);

// The file's data in a form the INI reader can take. A UTF-8 byte order mark at the start is
// left out. A file that is not UTF-8 is read as
// Shift_JIS when all of it is valid Shift_JIS and it has fewer well-formed UTF-8 sequences than
// places that are not UTF-8.
ReadableData Readable(const QByteArray& file);

// Whether this build can read Shift_JIS (the Qt library was built with ICU).
bool CanReadShiftJis();

}  // namespace penmark::settings::ini
