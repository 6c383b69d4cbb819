// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// The windows' labels are laid out for the design's fonts. The fonts that stand in for them on
// this desktop can be wider or taller, so a caption would be cut off at its label's edge. A
// caption label therefore keeps its place where its text fits, and otherwise grows into the free
// space around it, never into another control and never beyond its container: to the right
// and downwards first, and to the left only for what the space to the right cannot hold.
namespace penmark::config {

// The free space around a caption, in its container's coordinates. It reaches from the
// caption's top edge down to the container's bottom and across the container's width, cut back
// at the nearest control to the right (one that begins at or beyond the caption's last column
// and shares some of its rows), at the nearest control to the left (one that begins left of the
// caption and shares some of its rows: the space ends where it ends, or at the caption's own left
// edge if it reaches further) and at the nearest control below (one that begins at or beyond
// the caption's last row and shares some of its columns). An overlap of one pixel, as rounding
// the design's twips leaves between neighbours, is no sharing. The space stops gap pixels short
// of a control to the right, so that a caption's text never touches the control it names (the
// container's own edge is no control: the space reaches it).
QRect CaptionRoom(const QRect& caption, const QList<QRect>& others, const QSize& container,
                  int gap = 0);

// The gap the windows keep between a caption's text and the control to its right.
constexpr int kCaptionGap = 4;

// The caption's rectangle: the design rectangle, widened and heightened towards the size its text
// needs as far as the room allows; where the room to its right is too narrow it moves left. It
// never shrinks below the design size.
QRect FittedCaption(const QRect& design, const QSize& needed, const QRect& room);

}  // namespace penmark::config
