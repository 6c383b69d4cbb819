// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesignFonts.h"

#include <QStringList>

namespace penmark::platform {

// Names the font families of the design and gives each a list of substitutes in order of
// preference. InstallFontSubstitutions fills Qt's application-wide table, which Qt consults when a
// named family is not installed. GothicIdeographFont reads that table itself, so the substitutions
// have to be installed before it is called.
QString GothicFamily() {
    return QStringLiteral("ＭＳ ゴシック");
}

QString ProportionalGothicFamily() {
    return QStringLiteral("ＭＳ Ｐゴシック");
}

QString CenturyFamily() {
    return QStringLiteral("Century");
}

void InstallFontSubstitutions() {
    // The fixed-pitch gothic prefers the monospaced cut of the same family.
    QFont::insertSubstitutions(
        GothicFamily(), {QStringLiteral("Noto Sans Mono CJK JP"),
                         QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic"),
                         QStringLiteral("VL Gothic"), QStringLiteral("Droid Sans Fallback")});
    QFont::insertSubstitutions(
        ProportionalGothicFamily(),
        {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
         QStringLiteral("VL PGothic"), QStringLiteral("Droid Sans Fallback")});
    QFont::insertSubstitutions(
        CenturyFamily(), {QStringLiteral("C059"), QStringLiteral("Century Schoolbook L"),
                          QStringLiteral("TeX Gyre Schola"), QStringLiteral("Noto Serif"),
                          QStringLiteral("DejaVu Serif"), QStringLiteral("Liberation Serif")});
}

QFont DesignFont(const QString& family, double points) {
    QFont font(family);
    font.setPointSizeF(points);
    // The hint steers Qt towards another serif face when neither Century nor a substitute is
    // found.
    if (family == CenturyFamily()) {
        font.setStyleHint(QFont::Serif);
    }
    return font;
}

// Puts the proportional gothic's substitutes directly after the fixed-pitch family. Before the
// substitutions are installed that list is empty, and only the gothic itself is named.
QFont GothicIdeographFont(double points) {
    QFont font = DesignFont(GothicFamily(), points);
    // The fonts are tried in this order, each one's substitutes after all of them.
    font.setFamilies(QStringList{GothicFamily()} + QFont::substitutes(ProportionalGothicFamily()));
    return font;
}

}  // namespace penmark::platform
