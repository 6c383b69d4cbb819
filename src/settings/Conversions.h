// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Conversions between the stored texts and the numbers the readers use.
namespace penmark::settings {

// The leading decimal number of a text: optional ASCII blanks (space, tab), an optional sign,
// digits with an optional fractional part. "2.0" gives 2, "12abc" 12, "" and "abc" 0. U+3000 is
// not a blank.
double LeadingNumber(QStringView text);

// The signature slot that a stored TelSign selects: 1, 2 or 3 when the leading number equals
// that value exactly ("2.0" is 2), otherwise 0 (no signature).
int TelSignSlot(QStringView text);

// The stored text of the wrap width: a whole number of columns from 1 to kWrapWidthMost in ASCII
// digits, with ASCII blanks around it allowed ("72", " 72 "); anything else ("", "7.5", "0",
// "７２", "72 columns") gives nullopt.
constexpr int kWrapWidthMost = 9999;
std::optional<int> WrapWidthNumber(QStringView text);

// The stored text of a window position taken as a decimal number of twips. A text that does not
// read as a finite decimal number (empty, letters, "inf", "nan") gives nullopt.
std::optional<double> PositionNumber(QStringView text);

// The decimal text of a single-precision value, as positions are stored: the shortest fixed-point
// form that reads back as the same float; a whole number has no decimal point (1365 -> "1365",
// 1365.5 -> "1365.5", -300 -> "-300").
QString SingleText(float value);

}  // namespace penmark::settings
