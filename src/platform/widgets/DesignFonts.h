// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

// The design's fonts: their names, and fonts that a Linux desktop has in their place.
namespace penmark::platform {

// Maps the design's font names onto fonts that a Linux desktop has, so that Japanese shows
// everywhere: "ＭＳ ゴシック" and "ＭＳ Ｐゴシック" to Noto Sans CJK JP, "Century" to a serif.
void InstallFontSubstitutions();
QFont DesignFont(const QString& family, double points);
// "ＭＳ ゴシック" for a caption of ideographs alone, such as the palette's "設". A family's
// fixed-pitch and proportional cuts draw ideographs alike (full width, the same glyphs; they
// differ in half-width characters and in kana), so where the design's font itself is missing,
// each of the gothic's substitutes is preceded by its proportional cut, the face every window
// already uses, instead of a second face of the same font file: on a desktop with Noto Sans CJK
// that second face alone costs some 2.5 MB of resident memory for one character. The font's
// family stays "ＭＳ ゴシック".
QFont GothicIdeographFont(double points);
QString GothicFamily();              // "ＭＳ ゴシック"
QString ProportionalGothicFamily();  // "ＭＳ Ｐゴシック"
QString CenturyFamily();             // "Century"

}  // namespace penmark::platform
