// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/plain/FramePlace.h"

namespace penmark::platform {

bool PlacedAsAsked(const FramePlacement& placement) {
    const QPoint& asked = placement.askedFrame;
    const QPoint& outer = placement.placedOuter;
    const QPoint& client = placement.placedClient;
    // isNull() is true only when both coordinates are 0, so a corner asked for at 0, 50 is still
    // judged.
    if (asked.isNull() || outer.isNull()) {
        return false;
    }
    return outer.x() <= asked.x() && asked.x() <= client.x() && outer.y() <= asked.y() &&
           asked.y() <= client.y();
}

QPoint FrameCornerNow(QPoint clientNow, QPoint frameToClient,
                      const std::optional<FramePlacement>& placement) {
    if (!frameToClient.isNull()) {
        return clientNow - frameToClient;
    }
    if (placement && PlacedAsAsked(*placement)) {
        // Asked 100, 100 and placed with the client at 104, 130, a client now at 154, 130 gives a
        // frame at 150, 100.
        return placement->askedFrame + (clientNow - placement->placedClient);
    }
    return clientNow;
}

}  // namespace penmark::platform
