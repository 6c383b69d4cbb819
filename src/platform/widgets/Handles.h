// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

#include <cstdint>

class QWidget;

// 32-bit identifiers for windows and icons, so that records of fixed layout can name them.
// A window's handle is valid while the window exists; an icon's for the whole run.
namespace penmark::platform {

std::uint32_t WindowHandle(QWidget* window);      // registers on first use
QWidget* WindowFromHandle(std::uint32_t handle);  // nullptr once the window is gone
std::uint32_t IconHandle(const QIcon& icon);      // registers on first use (by cache key)
QIcon IconFromHandle(std::uint32_t handle);       // a null icon for an unknown handle

}  // namespace penmark::platform
