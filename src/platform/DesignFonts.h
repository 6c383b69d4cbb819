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
QString GothicFamily();              // "ＭＳ ゴシック"
QString ProportionalGothicFamily();  // "ＭＳ Ｐゴシック"
QString CenturyFamily();             // "Century"

}  // namespace penmark::platform
