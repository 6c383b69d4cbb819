// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the main window starts: the stored corner, each coordinate falling back to 0 by itself
// when it is not a number or lies beyond its bound (the screen's width minus 2000 twips, its
// height minus 800). A value equal to its bound stays; there is no lower bound.
namespace penmark::app {

struct StartCorner {
    float left = 0;
    float top = 0;
};

StartCorner BoundStartCorner(const QString& storedLeft, const QString& storedTop,
                             float screenWidthTwips, float screenHeightTwips);

}  // namespace penmark::app
