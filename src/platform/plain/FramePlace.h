// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>

#include <optional>

// Where a top-level window's outer frame stands, worked out from what the X server tells of its
// client area. All points are the screen's, in the same pixels.
namespace penmark::platform {

// Where the program asked the window manager to put the frame's corner, and where the window
// then stood once the window manager had placed it: its client area's corner, and the outer
// corner of the window that the window manager put round it (the client area's own corner
// where there is none).
struct FramePlacement {
    QPoint askedFrame;
    QPoint placedClient;
    QPoint placedOuter;
};

// Whether the window manager put the frame where it was asked to: the corner asked for lies
// within the window manager's window, no farther in than the client area's corner. One that
// placed the window by itself put it elsewhere. A corner of 0, 0 tells nothing: weston's window
// manager takes it for none asked and places the window itself; and a window manager's window at
// the screen's corner while another corner was asked is one not placed yet (weston maps it
// there first, and moves it once its shell has placed it).
bool PlacedAsAsked(const FramePlacement& placement);

// The frame's corner now. Where the window manager tells how far the client area lies inside
// the frame (frameToClient, its frame extents), that is the client area's corner less it.
// Otherwise, where the window manager put the frame where it was asked to, the frame stands
// there, moved by as much as the client area has moved since it was placed: a window manager
// that draws a frame and tells nothing of it (as a compositor's X11 window manager may not)
// then brings the window back to the same place at the next start. Failing both, the frame is
// taken to be the client area.
QPoint FrameCornerNow(QPoint clientNow, QPoint frameToClient,
                      const std::optional<FramePlacement>& placement);

}  // namespace penmark::platform
