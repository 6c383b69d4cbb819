// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartPosition.h"

#include "settings/Conversions.h"

#include <cfloat>
#include <cmath>

namespace penmark::app {

namespace {
// Parses each stored coordinate and checks it as a double before narrowing to float; a number out
// of range becomes 0 and is not clamped to the nearer bound.
float Bounded(const QString& stored, float lowest, float highest) {
    const std::optional<double> value = settings::PositionNumber(stored);
    // A number too large for a single-precision position is as unusable as letters.
    if (!value || std::fabs(*value) > FLT_MAX || *value > static_cast<double>(highest) ||
        *value < static_cast<double>(lowest)) {
        return 0.0f;
    }
    return static_cast<float>(*value);
}
}  // namespace

StartCorner BoundStartCorner(const QString& storedLeft, const QString& storedTop,
                             float screenWidthTwips, float screenHeightTwips,
                             float windowWidthTwips) {
    const float leftBound = screenWidthTwips - 2000.0f;
    const float topBound = screenHeightTwips - 800.0f;
    // With a window 6000 twips wide the left edge may go down to -4000; on a screen 15360 wide it
    // may reach 13360, and 13361 gives 0.
    return {Bounded(storedLeft, 2000.0f - windowWidthTwips, leftBound),
            Bounded(storedTop, 0.0f, topBound)};
}

}  // namespace penmark::app
