// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartPosition.h"

#include "settings/Conversions.h"

#include <cfloat>
#include <cmath>

namespace penmark::app {

namespace {
float Bounded(const QString& stored, float bound) {
    const std::optional<double> value = PositionNumber(stored);
    // A number too large for a single-precision position is as unusable as letters.
    if (!value || std::fabs(*value) > FLT_MAX || *value > static_cast<double>(bound)) {
        return 0.0f;
    }
    return static_cast<float>(*value);
}
}  // namespace

StartCorner BoundStartCorner(const QString& storedLeft, const QString& storedTop,
                             float screenWidthTwips, float screenHeightTwips) {
    const float leftBound = screenWidthTwips - 2000.0f;
    const float topBound = screenHeightTwips - 800.0f;
    return {Bounded(storedLeft, leftBound), Bounded(storedTop, topBound)};
}

}  // namespace penmark::app
