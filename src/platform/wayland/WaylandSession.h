// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QPoint>

#include <optional>

class QWidget;

// Running in a Wayland session. There a program may replace the clipboard only in answer to a
// key or click in a window of its own, so a signature picked from a panel's menu would be
// dropped; and a program cannot learn where its windows stand. Where the session offers
// Xwayland, the program therefore runs as an X11 program (the compositor takes its clipboard
// like any other and places its windows where X11 says); without Xwayland it runs on Wayland
// itself, keeps no window position and asks for a click before it writes the clipboard.
namespace penmark::platform {

// The Qt platform to run on: "xcb" in a Wayland session that has Xwayland (WAYLAND_DISPLAY and
// DISPLAY both set) when the user has not chosen one with QT_QPA_PLATFORM; otherwise empty,
// Qt's own choice.
QByteArray WindowSystemFor(const QByteArray& qpaPlatform, const QByteArray& waylandDisplay,
                           const QByteArray& x11Display);

// Applies WindowSystemFor to this process's environment; call before the application object
// is made.
void ChooseWindowSystem();

// False on Wayland itself, where a window's position on the screen is not known to it.
bool WindowPositionsKnown();

// Call once a top-level window has been moved to where it starts, before it is first shown:
// FramePositionOnScreen then knows where the window manager put it (see there).
void WatchPlacement(QWidget& window);

// The top-left corner of a shown top-level window's outer frame on the screen, in pixels, as the
// window system has it now; nullopt where it cannot be known (Wayland itself). On X11 the
// window's place is asked of the X server: a window manager that does not report moves (as
// some compositors' X11 window managers do not) leaves the toolkit's own idea of it stale. A
// window manager that tells no frame extents (weston's) still puts the frame where it was
// asked to: for a window given to WatchPlacement, the frame is then where it was asked to be,
// moved by as much as the window has moved since (FrameCornerNow).
std::optional<QPoint> FramePositionOnScreen(QWidget& window);

// False on Wayland itself while no window of the program has the keyboard focus, unless the
// compositor offers data control (WaylandClipboard): a clipboard written then is dropped by the
// compositor.
bool ClipboardWritableNow();

}  // namespace penmark::platform
