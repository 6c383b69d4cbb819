// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/CaptionFit.h"

#include <algorithm>

namespace penmark::config {

namespace {

// Rectangles placed next to each other in twips can overlap by a pixel once their edges are
// rounded to pixels; sharing rows or columns takes more than that.
constexpr int kRoundingOverlap = 1;

bool SharesRows(const QRect& a, const QRect& b) {
    return std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1 > kRoundingOverlap;
}

bool SharesColumns(const QRect& a, const QRect& b) {
    return std::min(a.right(), b.right()) - std::max(a.left(), b.left()) + 1 > kRoundingOverlap;
}

}  // namespace

QRect CaptionRoom(const QRect& caption, const QList<QRect>& others, const QSize& container,
                  int gap) {
    int left = 0;                     // first column inside the room
    int right = container.width();    // first column after it
    int bottom = container.height();  // first row after it
    for (const QRect& other : others) {
        if (other.isEmpty()) {
            continue;
        }
        // A neighbour may overlap the caption's edge a little, as the design's rounding leaves
        // it; what counts is where it begins.
        if (other.left() >= caption.right() && SharesRows(caption, other)) {
            right = std::min(right, std::max(caption.left() + 1, other.left() - gap));
        } else if (other.left() < caption.left() && SharesRows(caption, other)) {
            left = std::max(left, std::min(other.right() + 1, caption.left()));
        } else if (other.top() >= caption.bottom() && SharesColumns(caption, other)) {
            bottom = std::min(bottom, other.top());
        }
    }
    return QRect(QPoint(left, caption.top()), QPoint(right - 1, bottom - 1));
}

QRect FittedCaption(const QRect& design, const QSize& needed, const QRect& room) {
    const int width = std::max(design.width(), std::min(needed.width(), room.width()));
    const int height =
        std::max(design.height(), std::min(needed.height(), room.bottom() + 1 - design.top()));
    int left = design.left();
    if (left + needed.width() > room.right() + 1) {
        // The text does not fit to the right of the caption's place.
        left = std::min(left, std::max(room.left(), room.right() + 1 - needed.width()));
    }
    return QRect(left, design.top(), width, height);
}

}  // namespace penmark::config
