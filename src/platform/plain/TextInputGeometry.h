// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QRectF>
#include <QStringView>

#include <optional>

// Geometry of typing through an input method: where a one-line box puts its line of text so
// that the underline of a composition still being typed shows inside the box, and the position
// of the text cursor that the input method places its candidate list by.
namespace penmark::platform {

// A line of text as a box draws it, in whole pixels: the font's ascent and descent, how far the
// tallest ink of Japanese text reaches above the baseline, and how far the underline of a
// composition reaches below it (its offset plus its thickness).
struct LineMetrics {
    int ascent = 0;
    int descent = 0;
    int inkAbove = 0;
    int underlineBelow = 0;
};

// A one-line box lays out its line against the bottom of its contents: the line's top is
// contentsBottom - bottomMargin - (ascent + descent) - 1, the last being the box's own margin.
// This gives the bottom margin that puts the ink (from inkAbove over the baseline down to the
// underline) as near the middle of the contents [contentsTop, contentsBottom) as whole pixels
// allow, a spare pixel going below the underline. The margin may be negative, by at most one
// pixel: the line may reach into the frame's innermost pixel row. None when the ink does not
// fit; a smaller font is then needed.
std::optional<int> BottomTextMargin(int contentsTop, int contentsBottom, const LineMetrics& line);

// The input methods that take the text cursor in the screen's device pixels are given it in
// Qt's device-independent pixels by some Qt versions' plugins: the candidate list then lands up
// and to the left of the text wherever a screen has a device pixel ratio other than 1. True for
// Qt's own ibus plugin before Qt 6.5, on X11, at a ratio other than 1.
bool CursorNeedsDevicePixels(QStringView inputMethodModule, QStringView platformName, int qtMajor,
                             int qtMinor, double devicePixelRatio);

// The text cursor in device pixels for one in device-independent ones: the screen's top-left
// corner is the same in both, and everything else is scaled about it by the ratio.
QRectF DevicePixelCursor(const QRectF& globalCursor, const QPointF& screenOrigin,
                         double devicePixelRatio);

}  // namespace penmark::platform
