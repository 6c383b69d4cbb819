// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/DesignFonts.h"

#include <QStringList>

namespace penmark::platform {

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
    if (family == CenturyFamily()) {
        font.setStyleHint(QFont::Serif);
    }
    return font;
}

QFont GothicIdeographFont(double points) {
    // The proportional cut of each fixed-pitch substitute that has one: the same family's
    // design, whose ideographs are the same glyphs.
    static const struct {
        const char* fixedPitch;
        const char* proportional;
    } cuts[] = {{"Noto Sans Mono CJK JP", "Noto Sans CJK JP"},
                {"IPAGothic", "IPAPGothic"},
                {"VL Gothic", "VL PGothic"}};
    // The gothic's own order, each substitute after its proportional cut. Qt tries the families
    // in this order, and their substitutes after all of them.
    QStringList families{GothicFamily()};
    for (const QString& substitute : QFont::substitutes(GothicFamily())) {
        for (const auto& cut : cuts) {
            if (substitute.compare(QLatin1String(cut.fixedPitch), Qt::CaseInsensitive) == 0) {
                families.append(QLatin1String(cut.proportional));
            }
        }
        families.append(substitute);
    }
    QFont font = DesignFont(GothicFamily(), points);
    font.setFamilies(families);
    return font;
}

}  // namespace penmark::platform
