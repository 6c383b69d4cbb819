// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

#include <cstdint>

// What the mail commands need to know about a character: how many columns it takes, where a line
// may break around it, and which characters belong to the one before them.
namespace penmark::textcmd::chars {

enum Class : std::uint8_t {
    kWide = 1,     // two columns: East Asian Width Wide or Fullwidth
    kNoStart = 2,  // no line starts with it: closing brackets and quotes, 、。，．!? and their
                   // other widths, ー, small kana, ・, the sound marks
    kNoEnd = 4,    // no line ends with it: opening brackets and quotes
    kExtending = 8,   // belongs to the character before it: combining marks, variation
                      // selectors, the joiner and the emoji skin tones
    kSpace = 16,      // a space or tab between words: a line may end after it, never before it
    kWordBreak = 32,  // a line may break between two of these and next to one: wide and
                      // half-width characters (Japanese, Chinese, Korean text); the rest are
                      // the letters, digits and signs of words and addresses, never cut
    kJoiner = 64,     // the zero width joiner: the character after it belongs to it
};

// The classes of every code point below U+10000 (a lone surrogate is a narrow character of a
// word), read once; and of a code point from U+10000 on, looked up when asked.
const std::uint8_t* BmpClasses();
std::uint8_t ClassBeyond(char32_t c);

inline std::uint8_t ClassOf(char32_t c) {
    return c < 0x10000 ? BmpClasses()[c] : ClassBeyond(c);
}

// Columns of a code point: two for Wide and Fullwidth, one for every other character.
inline int Columns(char32_t c) {
    return (ClassOf(c) & kWide) != 0 ? 2 : 1;
}

// The code point at i in text and how many UTF-16 units it takes (a lone surrogate is one).
inline char32_t CodePointAt(QStringView text, qsizetype i, qsizetype& units) {
    const char16_t c = text.utf16()[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
        const char16_t low = text.utf16()[i + 1];
        if (low >= 0xDC00 && low < 0xE000) {
            units = 2;
            return 0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
        }
    }
    units = 1;
    return c;
}

// The columns of a text.
qsizetype TextColumns(QStringView text);

}  // namespace penmark::textcmd::chars
