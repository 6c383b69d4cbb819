// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// A fixed single border: the window cannot be resized, keeps its close box and has no minimize
// or maximize button.
inline bool HasFixedSingleBorder(const QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    return window.minimumSize() == window.maximumSize() &&
           flags.testFlag(Qt::WindowCloseButtonHint) &&
           !flags.testFlag(Qt::WindowMinimizeButtonHint) &&
           !flags.testFlag(Qt::WindowMaximizeButtonHint);
}
