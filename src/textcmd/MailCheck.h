// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// Which characters of a text a mail sent as ISO-2022-JP cannot carry, and what they can become.
namespace penmark::textcmd {

// A character the mail cannot carry, with the marks that belong to it (a half-width kana with
// its sound mark, an emoji with its variation selector or skin tone and the characters its
// joiners join).
struct MailFinding {
    qsizetype position = 0;  // in the text, in UTF-16 units from 0
    qsizetype length = 0;    // in UTF-16 units
    qsizetype line = 0;      // from 1; lines end as QuoteText ends them (CR, CR LF)
    qsizetype column = 0;    // in characters (code points) from 1
    QString text;            // the characters
    QString replacement;     // what they can become; empty when nothing can stand in for them
};

struct MailCheckResult {
    // The first findings in the order of the text, at most the limit asked for.
    std::vector<MailFinding> findings;
    qsizetype total = 0;        // all findings, listed or not
    qsizetype replaceable = 0;  // the findings that have a replacement, listed or not
};

// The findings most a check lists unless asked otherwise.
constexpr qsizetype kMailListDefault = 10000;

// Every character of text that ISO-2022-JP cannot carry, in the order of the text.
MailCheckResult MailCheck(const QString& text, qsizetype listLimit = kMailListDefault);

// The text with every finding that has a replacement replaced by it; the others are left.
// MailCheck of the result lists exactly the findings without a replacement.
QString ReplaceForMail(const QString& text);

// Whether an ISO-2022-JP mail carries the code point: ASCII, JIS X 0201 Roman, or a character of
// JIS X 0208's own rows (1 to 8 and 16 to 84), as ICU's converters write them.
//
// Decided from ICU's ISO-2022-JP encoder (the one Qt's QStringEncoder("ISO-2022-JP") uses) and
// from its EUC-JP encoder in JIS's own mapping (ibm-954): ICU's ISO-2022-JP maps JIS X 0208 as
// Microsoft's code page does (U+FF5E for the wave dash 1-33, and row 13 of NEC's circled numbers
// and signs, which JIS X 0208 leaves empty), while mail programs that follow JIS map 1-33 to
// U+301C. A character either mapping puts into JIS X 0208's rows is carried; the row 13 that only
// the Microsoft mapping fills is not, since a receiver that follows JIS cannot read it.
bool FitsIso2022Jp(char32_t c);

// What characters (a finding's text) can become in such a mail: a circled character in
// parentheses (① → (1)), a character from the small table of signs that another form of carries
// (¢ → ￠), else its compatibility form (NFKC: ㈱ → (株), ｱ → ア, ｶﾞ → ガ, Ⅰ → I, ㍻ → 平成).
// Empty when that form is the character itself or the mail cannot carry it either (emoji, 髙).
QString MailReplacement(QStringView characters);

}  // namespace penmark::textcmd
