// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/WindowPosition.h"

#include <algorithm>
#include <limits>

#include "settings/Conversions.h"

namespace penmark::config {

// Works out window edges in twips, from the screen's free space or from stored text.
float CentredEdge(float screenTwips, float outerTwips) {
    const float free = screenTwips - outerTwips;
    return free / 2.0f;
}

std::optional<float> StoredEdge(QStringView text) {
    const std::optional<double> number = settings::PositionNumber(text);
    if (!number) {
        return std::nullopt;
    }
    // The clamp comes before the cast because converting an out-of-range double to float is
    // undefined: 1e300 becomes kMax first.
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(*number, -kMax, kMax));
}

}  // namespace penmark::config
