// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

class QLabel;

namespace penmark::config {

// Gives a caption label the room its text needs, within a container of the given size that
// holds the label and its sibling controls (the rules are in CaptionFit.h). Called once a
// window's controls are all in place, and their fonts set.
void FitCaption(QLabel* label, const QSize& container);

}  // namespace penmark::config
