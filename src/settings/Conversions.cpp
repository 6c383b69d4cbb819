// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace penmark::settings {

namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Reads a decimal number from ASCII text with std::from_chars, which does not depend on the C
// locale (the program runs with the user's locale, where the decimal separator may be a comma).
// The text has already been checked to be a number; a leading '+' is not part of it.
// Returns nullopt when the value does not fit in a double.
std::optional<double> ParseAsciiNumber(const std::string& ascii) {
    double value = 0.0;
    const char* const first = ascii.data();
    const char* const last = first + ascii.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc() && ptr == last) {
        return value;
    }
    return std::nullopt;
}

// Whether a decimal number that std::from_chars reports as out of range is too small (rather than
// too large) for a double: its first significant digit lies to the right of the decimal point
// after the exponent has been applied.
bool IsTooSmall(const std::string& ascii) {
    bool seenPoint = false;
    bool seenSignificant = false;
    long long digitsBeforePoint = 0;
    long long zerosAfterPoint = 0;
    std::size_t i = 0;
    if (i < ascii.size() && ascii[i] == '-') {
        ++i;
    }
    for (; i < ascii.size() && ascii[i] != 'e' && ascii[i] != 'E'; ++i) {
        const char c = ascii[i];
        if (c == '.') {
            seenPoint = true;
        } else if (!seenSignificant && c == '0') {
            if (seenPoint) {
                ++zerosAfterPoint;
            }
        } else {
            seenSignificant = true;
            if (!seenPoint) {
                ++digitsBeforePoint;
            }
        }
    }
    // Decimal position of the first significant digit: 1 for "1", 0 for "0.1", -1 for "0.01".
    const long long pointShift = digitsBeforePoint > 0 ? digitsBeforePoint : -zerosAfterPoint;
    long long exponent = 0;
    if (i < ascii.size()) {
        ++i;  // 'e' or 'E'
        bool negative = false;
        if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) {
            negative = ascii[i] == '-';
            ++i;
        }
        constexpr long long kCap = 1'000'000'000'000LL;
        for (; i < ascii.size(); ++i) {
            exponent = std::min(kCap, exponent * 10 + (ascii[i] - '0'));
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    return pointShift + exponent <= 0;
}

// A decimal number read from text[i, end): [sign] (digits [. [digits]] | . digits) and, when
// withExponent is set, [(e|E) [sign] digits]. It reads as far as the number goes.
struct ScannedDecimal {
    std::string ascii;   // the number for ParseAsciiNumber; a '+' before the mantissa left out
    qsizetype next = 0;  // where the number ends in the text
    bool valid = false;  // the mantissa has a digit, and so has an exponent that was begun
};

ScannedDecimal ScanDecimal(QStringView text, qsizetype i, qsizetype end, bool withExponent) {
    ScannedDecimal number;
    const auto sign = [&](bool keepPlus) {
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            if (text[i] == u'-' || keepPlus) {
                number.ascii += static_cast<char>(text[i].unicode());
            }
            ++i;
        }
    };
    const auto digits = [&] {
        bool any = false;
        while (i < end && IsDigit(text[i])) {
            number.ascii += static_cast<char>(text[i].unicode());
            any = true;
            ++i;
        }
        return any;
    };
    sign(false);
    bool mantissaDigit = digits();
    if (i < end && text[i] == u'.') {
        number.ascii += '.';
        ++i;
        mantissaDigit = digits() || mantissaDigit;
    }
    number.valid = mantissaDigit;
    if (mantissaDigit && withExponent && i < end && (text[i] == u'e' || text[i] == u'E')) {
        number.ascii += 'e';
        ++i;
        sign(true);
        number.valid = digits();
    }
    number.next = i;
    return number;
}

}  // namespace

double LeadingNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i])) {
        ++i;
    }
    const ScannedDecimal number = ScanDecimal(text, i, n, false);
    if (!number.valid) {
        return 0.0;
    }
    const std::string& ascii = number.ascii;
    if (const auto value = ParseAsciiNumber(ascii)) {
        return *value + 0.0;  // + 0.0 turns -0 into 0
    }
    // Without an exponent only a huge number of digits can leave the range of a double.
    if (IsTooSmall(ascii)) {
        return 0.0;
    }
    const double infinity = std::numeric_limits<double>::infinity();
    return ascii.front() == '-' ? -infinity : infinity;
}

int TelSignSlot(QStringView text) {
    const double number = LeadingNumber(text);
    for (int slot = 1; slot <= 3; ++slot) {
        if (number == static_cast<double>(slot)) {
            return slot;
        }
    }
    return 0;
}

std::optional<double> PositionNumber(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }

    const ScannedDecimal number = ScanDecimal(text, begin, end, true);
    if (!number.valid || number.next != end) {
        return std::nullopt;
    }
    const std::string& ascii = number.ascii;
    if (const auto value = ParseAsciiNumber(ascii)) {
        if (!std::isfinite(*value)) {
            return std::nullopt;
        }
        return *value + 0.0;  // + 0.0 turns -0 into 0
    }
    if (IsTooSmall(ascii)) {
        return 0.0;
    }
    return std::nullopt;
}

QString SingleText(float value) {
    if (value == 0.0f) {
        return QStringLiteral("0");  // also for -0
    }
    char buffer[128];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) {
        return QString();  // cannot happen: the buffer holds the longest fixed form of a float
    }
    return QString::fromLatin1(buffer, ptr - buffer);
}

std::optional<int> WrapWidthNumber(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    if (begin == end || end - begin > 4) {
        return std::nullopt;
    }
    int value = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c - u'0');
    }
    if (value < 1 || value > kWrapWidthMost) {
        return std::nullopt;
    }
    return value;
}

}  // namespace penmark::settings
