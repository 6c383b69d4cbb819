// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/CharacterClasses.h"

#include <QChar>

#include <array>

#include <unicode/uchar.h>

// The widths come from the Unicode East Asian Width property as ICU's character database gives
// it; the brackets and marks from the general categories in Qt's. Both are read once into a table
// of the Basic Multilingual Plane, the rest of the code points are looked up when they come.

namespace penmark::textcmd::chars {

namespace {

bool IsSmallKana(char32_t c) {
    switch (c) {
        // hiragana
        case 0x3041:
        case 0x3043:
        case 0x3045:
        case 0x3047:
        case 0x3049:
        case 0x3063:
        case 0x3083:
        case 0x3085:
        case 0x3087:
        case 0x308E:
        case 0x3095:
        case 0x3096:
        // katakana
        case 0x30A1:
        case 0x30A3:
        case 0x30A5:
        case 0x30A7:
        case 0x30A9:
        case 0x30C3:
        case 0x30E3:
        case 0x30E5:
        case 0x30E7:
        case 0x30EE:
        case 0x30F5:
        case 0x30F6:
        // small kana of the supplement
        case 0x1B132:
        case 0x1B150:
        case 0x1B151:
        case 0x1B152:
        case 0x1B155:
        case 0x1B164:
        case 0x1B165:
        case 0x1B166:
        case 0x1B167:
            return true;
        default:
            // katakana for Ainu and the half-width small katakana
            return (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF67 && c <= 0xFF6F);
    }
}

bool IsNoStartMark(char32_t c) {
    switch (c) {
        case u'、':
        case u'。':
        case u'，':
        case u'．':
        case u',':
        case u'.':
        case 0xFF61:
        case 0xFF64:  // the half-width full stop and comma
        case u'!':
        case u'?':
        case u'！':
        case u'？':
        case 0xFE56:
        case 0xFE57:
        case u'ー':
        case 0xFF70:  // the prolonged sound mark, full and half width
        case u'・':
        case 0xFF65:  // the middle dot, full and half width
        case 0x309B:
        case 0x309C:
        case 0xFF9E:
        case 0xFF9F:  // the voiced and semi-voiced marks
            return true;
        default:
            return false;
    }
}

std::uint8_t Compute(char32_t c) {
    std::uint8_t classes = 0;
    const auto width = static_cast<UEastAsianWidth>(
        u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH));
    if (width == U_EA_WIDE || width == U_EA_FULLWIDTH) {
        classes |= kWide | kWordBreak;
    } else if (width == U_EA_HALFWIDTH && c >= 0xFF61) {
        classes |= kWordBreak;  // half-width katakana and hangul, not the narrow signs
    }
    switch (QChar::category(c)) {
        case QChar::Punctuation_Close:
        case QChar::Punctuation_FinalQuote:
            classes |= kNoStart;
            break;
        case QChar::Punctuation_Open:
        case QChar::Punctuation_InitialQuote:
            classes |= kNoEnd;
            break;
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            classes |= kExtending;
            break;
        default:
            break;
    }
    if (IsSmallKana(c) || IsNoStartMark(c)) {
        classes |= kNoStart;
    }
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
        (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0x200D) {
        classes |= kExtending;
    }
    if (c == 0x200D) {
        classes |= kJoiner;
    }
    if (c == u' ' || c == u'\t') {
        classes |= kSpace;
    }
    return classes;
}

struct Table {
    std::array<std::uint8_t, 0x10000> bmp;
    Table() {
        for (char32_t c = 0; c < 0x10000; ++c) {
            bmp[c] = (c >= 0xD800 && c < 0xE000) ? std::uint8_t{0} : Compute(c);
        }
    }
};

const Table& TheTable() {
    static const Table table;
    return table;
}

}  // namespace

const std::uint8_t* BmpClasses() {
    return TheTable().bmp.data();
}

std::uint8_t ClassBeyond(char32_t c) {
    return Compute(c);
}

qsizetype TextColumns(QStringView text) {
    const auto& bmp = TheTable().bmp;
    qsizetype columns = 0;
    for (qsizetype i = 0; i < text.size();) {
        const char16_t unit = text.utf16()[i];
        if (unit < 0xD800 || unit >= 0xE000) {
            columns += 1 + (bmp[unit] & kWide);
            ++i;
            continue;
        }
        qsizetype units = 1;
        columns += Columns(CodePointAt(text, i, units));
        i += units;
    }
    return columns;
}

}  // namespace penmark::textcmd::chars
