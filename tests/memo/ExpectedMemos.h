// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Memos as the examples give them, written out code point by code point. In the comments SP is
// U+0020 and IS is U+3000; every line ends with CR LF and nothing follows the last one.

// 電話/訪問メモ
#define L_HEADING u"\u96FB\u8A71/\u8A2A\u554F\u30E1\u30E2\r\n"
#define L_EMPTY u"\r\n"
// Lines 4 to 10 of a memo whose fields are all empty:
//   SP SP 殿 / (empty) / 日の IS SP 頃 / (empty) / IS の / IS 様が / 連絡先（ SP SP ）
#define L_EMPTY_FIELDS \
    u"  \u6BBF\r\n" L_EMPTY u"\u65E5\u306E\u3000 \u9803\r\n" \
    L_EMPTY u"\u3000\u306E\r\n"                             \
    u"\u3000\u69D8\u304C\r\n"                               \
    u"\u9023\u7D61\u5148\uFF08  \uFF09\r\n"
// The phrases: 電話をしてこられました, 訪ねてこられました, 折り返し電話ください,
// また電話されるそうです, 後ほどまた伺うとのことです, 下記伝言を承りました
#define L_TEL u"\u96FB\u8A71\u3092\u3057\u3066\u3053\u3089\u308C\u307E\u3057\u305F\r\n"
#define L_VIST u"\u8A2A\u306D\u3066\u3053\u3089\u308C\u307E\u3057\u305F\r\n"
#define L_CALLBACK u"\u6298\u308A\u8FD4\u3057\u96FB\u8A71\u304F\u3060\u3055\u3044\r\n"
#define L_RETEL u"\u307E\u305F\u96FB\u8A71\u3055\u308C\u308B\u305D\u3046\u3067\u3059\r\n"
#define L_REVIST \
    u"\u5F8C\u307B\u3069\u307E\u305F\u4F3A\u3046\u3068\u306E\u3053\u3068\u3067\u3059\r\n"
#define L_MES u"\u4E0B\u8A18\u4F1D\u8A00\u3092\u627F\u308A\u307E\u3057\u305F\r\n"

// Lines 1 to 10 of the typical memo:
//   電話/訪問メモ / (empty) / (empty) / Sato SP SP 殿 / (empty) / 11-08-1998日の IS 15:18 SP 頃 /
//   (empty) / Acme IS の / Suzuki IS 様が / 連絡先（ SP 012-345-678 SP ）
#define L_TYPICAL_HEAD \
    L_HEADING L_EMPTY L_EMPTY u"Sato  \u6BBF\r\n" L_EMPTY                   \
    u"11-08-1998\u65E5\u306E\u300015:18 \u9803\r\n" L_EMPTY                 \
    u"Acme\u3000\u306E\r\n"                                                 \
    u"Suzuki\u3000\u69D8\u304C\r\n"                                         \
    u"\u9023\u7D61\u5148\uFF08 012-345-678 \uFF09\r\n"
// The typical memo's message: Urgent / (empty) / Yamada
#define L_TYPICAL_MESSAGE u"Urgent\r\n" L_EMPTY u"Yamada\r\n"

namespace expected {

// All seven boxes empty, no option selected: 20 lines, 67 characters.
inline QString AllEmpty() {
    return QString::fromUtf16(L_HEADING L_EMPTY L_EMPTY L_EMPTY_FIELDS           //  1-10
                                  L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY        // 11-15
                                      L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY);  // 16-20
}

// Sato, 11-08-1998, 15:18, Acme, Suzuki, 012-345-678, OptTel and OptCallBack, the message
// Urgent / (empty) / Yamada: 18 lines.
inline QString Typical() {
    return QString::fromUtf16(
        L_TYPICAL_HEAD L_EMPTY L_TEL L_EMPTY L_CALLBACK L_EMPTY L_TYPICAL_MESSAGE);
}

// The same with nothing selected in Frame1: lines 11 to 13 become five empty lines (20 lines).
inline QString TypicalNoFrame1() {
    return QString::fromUtf16(L_TYPICAL_HEAD L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_CALLBACK
                                  L_EMPTY L_TYPICAL_MESSAGE);
}

// The same with nothing selected in Frame2: lines 13 to 15 become five empty lines (20 lines).
inline QString TypicalNoFrame2() {
    return QString::fromUtf16(
        L_TYPICAL_HEAD L_EMPTY L_TEL L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_TYPICAL_MESSAGE);
}

// The window copied as it opens with nothing stored, loaded on 11-08-1998 at 15:18: 22 lines,
// lines 11 to 21 empty, line 22 the default signature.
inline QString FreshWindow() {
    return QString::fromUtf16(
        L_HEADING L_EMPTY L_EMPTY u"  \u6BBF\r\n" L_EMPTY
        u"11-08-1998\u65E5\u306E\u300015:18 \u9803\r\n" L_EMPTY u"\u3000\u306E\r\n"
        u"\u3000\u69D8\u304C\r\n"
        u"\u9023\u7D61\u5148\uFF08  \uFF09\r\n"                           // 10
        L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY                   // 11-16
            L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY                       // 17-21
                u"Please Type Your Penmark (Type 1)\r\n");                // 22
}

}  // namespace expected
