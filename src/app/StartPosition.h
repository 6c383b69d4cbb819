// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the main window starts: the stored corner, each coordinate falling back to 0 by itself
// when it is not a number or lies beyond its bounds. A value equal to a bound stays.
// Upper bounds: the screen's width minus 2000 twips, its height minus 800. Lower bounds, so that
// the title bar stays on the screen where the user can take hold of it: the top edge 0 (the
// title bar is the top of the frame), the left edge 2000 twips less the window's width (at
// least 2000 twips of it, as at the right edge).
namespace penmark::app {

struct StartCorner {
    float left = 0;
    float top = 0;
};

StartCorner BoundStartCorner(const QString& storedLeft, const QString& storedTop,
                             float screenWidthTwips, float screenHeightTwips,
                             float windowWidthTwips);

}  // namespace penmark::app
