// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QString;
class QWidget;

namespace penmark::platform {

// Runs then on the event loop once the toolkit knows the display server's time as it is now.
// On X11 the toolkit dates what it asks of the server (activating a window, the user time of a
// new window, taking the clipboard when it does that itself) with the time of the last event it
// saw. A command that comes from another process has no key press or click of its own, and a
// window manager that keeps programs from stealing the focus judges by that time; the server
// refuses a clipboard request dated before the clipboard's last change. A property changed on
// window makes the server send an event with its current time. Elsewhere then runs at once (on
// the event loop as well).
void WithCurrentServerTime(QWidget* window, std::function<void()> then);
// The same for a request that must not run on a display that does not answer: should the
// server's event not come within a second and a half, silent runs instead of then, with a line
// that names the display.
void WithCurrentServerTime(QWidget* window, std::function<void()> then,
                           std::function<void(const QString& why)> silent);

}  // namespace penmark::platform
