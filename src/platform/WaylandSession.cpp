// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WaylandSession.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>

#if defined(PENMARK_WAYLAND_CLIPBOARD)
#include "platform/WaylandClipboard.h"
#endif

namespace penmark::platform {

namespace {
// Settles whether Qt runs on X11 or Wayland and answers what that choice permits.
// ChooseWindowSystem works through QT_QPA_PLATFORM, so it must run before the application object
// is created. The other queries need that object, since they look at the platform actually in use.
// FramePositionOnScreen asks the X server itself where a window stands and falls back to Qt's own
// idea of the position.
bool OnWaylandItself() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
}  // namespace

QByteArray WindowSystemFor(const QByteArray& qpaPlatform, const QByteArray& waylandDisplay,
                           const QByteArray& x11Display) {
    // Only a session offering both displays, with no platform set by the user, yields "xcb":
    // empty, "wayland-0" and ":0" do, while "wayland", "wayland-0" and ":0" give an empty result,
    // meaning leave Qt's choice alone.
    if (!qpaPlatform.isEmpty() || waylandDisplay.isEmpty() || x11Display.isEmpty()) {
        return {};
    }
    return QByteArrayLiteral("xcb");
}

void ChooseWindowSystem() {
    const QByteArray chosen =
        WindowSystemFor(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"));
    if (!chosen.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", chosen);
    }
}

bool WindowPositionsKnown() {
    return !OnWaylandItself();
}

bool ClipboardWritableNow() {
#if defined(PENMARK_WAYLAND_CLIPBOARD)
    // Data control writes the clipboard without the focus.
    if (WaylandClipboard::Instance() != nullptr) {
        return true;
    }
#endif
    // On Wayland, without data control, one of the program's own windows must have the focus; on
    // other platforms writing is possible at any time.
    return !OnWaylandItself() || QGuiApplication::focusWindow() != nullptr;
}

}  // namespace penmark::platform

namespace penmark::platform {

std::optional<QPoint> FramePositionOnScreen(QWidget& window) {
    if (!WindowPositionsKnown()) {
        return std::nullopt;
    }
    // The server is asked about the client area, so this offset leads back to the frame: with the
    // client at (104, 130) and an offset of (4, 30) the answer is (100, 100).
    const QPoint frameToClient = window.geometry().topLeft() - window.frameGeometry().topLeft();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    // Tested before winId, which would create a native window for a widget that has none yet.
    if (connection == nullptr || !window.isVisible() ||
        QGuiApplication::platformName() != QLatin1String("xcb")) {
        return window.pos();
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (geometry == nullptr) {
        return window.pos();
    }
    const xcb_window_t root = geometry->root;
    // xcb replies are allocated with malloc and belong to the caller; root is copied out first.
    std::free(geometry);
    // Translates the window's own corner (0, 0) to root coordinates, which also works when the
    // window manager has put the window inside a frame window.
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
    if (place == nullptr) {
        return window.pos();
    }
    // Pixels of the X screen; the toolkit's are the same unless it scales (a device pixel ratio).
    const qreal ratio = window.devicePixelRatioF();
    // With a ratio of 2, X pixel 300 becomes 150 in Qt's coordinates, the unit frameToClient is
    // in.
    const QPoint client(qRound(place->dst_x / ratio), qRound(place->dst_y / ratio));
    std::free(place);
    return client - frameToClient;
}

}  // namespace penmark::platform
