// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/plain/TextInputGeometry.h"

#include <QString>

#include <cmath>

namespace penmark::platform {

namespace {
// Integer division rounding toward minus infinity.
int FloorDiv(int a, int b) {
    const int q = a / b;
    // C++ division truncates toward zero, so an inexact quotient of mixed signs is one too high:
    // -3 / 2 gives -1, and this returns -2.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
}  // namespace

std::optional<int> BottomTextMargin(int contentsTop, int contentsBottom, const LineMetrics& line) {
    const int highest = contentsTop + line.inkAbove;          // the baseline no higher than this
    const int lowest = contentsBottom - line.underlineBelow;  // and no lower than this
    if (line.inkAbove < 0 || line.underlineBelow < 0 || lowest < highest) {
        return std::nullopt;
    }
    const int baseline = FloorDiv(highest + lowest, 2);
    // The box's layout rule solved for the margin, the baseline being the line's top plus ascent.
    // Contents 0 to 20, inkAbove 10, underlineBelow 3 and descent 4 give highest 10, lowest 17,
    // baseline 13 and margin 2.
    const int margin = contentsBottom - line.descent - 1 - baseline;
    if (margin < -1) {
        return std::nullopt;
    }
    return margin;
}

bool CursorNeedsDevicePixels(QStringView inputMethodModule, QStringView platformName, int qtMajor,
                             int qtMinor, double devicePixelRatio) {
    const bool oldPlugin = qtMajor == 6 && qtMinor < 5;
    return oldPlugin && inputMethodModule == u"ibus" && platformName == u"xcb" &&
           std::isfinite(devicePixelRatio) && devicePixelRatio > 0.0 &&
           std::abs(devicePixelRatio - 1.0) > 1e-6;
}

QRectF DevicePixelCursor(const QRectF& globalCursor, const QPointF& screenOrigin,
                         double devicePixelRatio) {
    // With the screen's origin at 1920, 0 and a ratio of 2, a cursor at 2020, 50 goes to 2120,
    // 100.
    const QPointF topLeft =
        screenOrigin + (globalCursor.topLeft() - screenOrigin) * devicePixelRatio;
    return QRectF(topLeft, globalCursor.size() * devicePixelRatio);
}

}  // namespace penmark::platform
