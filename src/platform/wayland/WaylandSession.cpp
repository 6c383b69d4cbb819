// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WaylandSession.h"

#include "platform/plain/FramePlace.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>

#if defined(PENMARK_WAYLAND_CLIPBOARD)
#include "platform/wayland/WaylandClipboard.h"
#endif

namespace penmark::platform {

namespace {
bool OnWaylandItself() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
}  // namespace

QByteArray WindowSystemFor(const QByteArray& qpaPlatform, const QByteArray& waylandDisplay,
                           const QByteArray& x11Display) {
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
    return !OnWaylandItself() || QGuiApplication::focusWindow() != nullptr;
}

}  // namespace penmark::platform

namespace penmark::platform {

namespace {
// A window's corner on the screen, in pixels of the X screen.
std::optional<QPoint> CornerOnScreen(xcb_connection_t* connection, xcb_window_t id,
                                     xcb_window_t root) {
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
    if (place == nullptr) {
        return std::nullopt;
    }
    const QPoint corner(place->dst_x, place->dst_y);
    std::free(place);
    return corner;
}

// The window that holds id among the root's children: the window manager's own round a window
// it has framed, the window itself where nothing holds it.
xcb_window_t OutermostWindow(xcb_connection_t* connection, xcb_window_t id) {
    for (;;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr);
        if (tree == nullptr) {
            return id;
        }
        const xcb_window_t parent = tree->parent;
        const bool top = parent == tree->root || parent == XCB_WINDOW_NONE;
        std::free(tree);
        if (top) {
            return id;
        }
        id = parent;
    }
}

struct PlaceOnScreen {
    QPoint client;  // the client area's corner
    QPoint outer;   // the outer corner of the window manager's window round it
};

// Where a shown window stands as the X server has it now, in the toolkit's pixels; nullopt
// where the window is not on X11 or not shown.
std::optional<PlaceOnScreen> WindowOnScreen(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || !window.isVisible() ||
        QGuiApplication::platformName() != QLatin1String("xcb")) {
        return std::nullopt;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (geometry == nullptr) {
        return std::nullopt;
    }
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    const std::optional<QPoint> client = CornerOnScreen(connection, id, root);
    const std::optional<QPoint> outer =
        CornerOnScreen(connection, OutermostWindow(connection, id), root);
    if (!client || !outer) {
        return std::nullopt;
    }
    // Pixels of the X screen; the toolkit's are the same unless it scales (a device pixel ratio).
    const qreal ratio = window.devicePixelRatioF();
    const auto toolkit = [ratio](QPoint x) {
        return QPoint(qRound(x.x() / ratio), qRound(x.y() / ratio));
    };
    return PlaceOnScreen{toolkit(*client), toolkit(*outer)};
}

// Notes where the window manager put a window when it first showed it. A window manager may
// place a window only after it is first exposed (weston's maps it at the screen's corner and
// moves it once its shell has placed it), and on a loaded machine the window may even have the
// focus before that: the place is looked at every exposure and focus until it is one that the
// window manager put where it was asked to (PlacedAsAsked), and then kept. A move of the window
// by the user comes after.
class PlacementWatch final : public QObject {
    Q_OBJECT

  public:
    explicit PlacementWatch(QWidget& window)
        : QObject(&window), window_(window), asked_(window.pos()) {}

    // The placement noted, or else the window's place now, taken for one.
    std::optional<FramePlacement> Placement() const {
        if (placement_) {
            return placement_;
        }
        return Now();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (placement_) {
            return false;
        }
        auto* surface = qobject_cast<QWindow*>(watched);
        const bool exposed =
            event->type() == QEvent::Expose && surface != nullptr && surface->isExposed();
        if (exposed || event->type() == QEvent::FocusIn) {
            const std::optional<FramePlacement> now = Now();
            if (now && PlacedAsAsked(*now)) {
                placement_ = now;
            }
        }
        return false;
    }

  private:
    std::optional<FramePlacement> Now() const {
        const std::optional<PlaceOnScreen> place = WindowOnScreen(window_);
        if (!place) {
            return std::nullopt;
        }
        return FramePlacement{asked_, place->client, place->outer};
    }

    QWidget& window_;
    QPoint asked_;
    std::optional<FramePlacement> placement_;
};
}  // namespace

void WatchPlacement(QWidget& window) {
    if (!WindowPositionsKnown() || window.findChild<PlacementWatch*>() != nullptr) {
        return;
    }
    window.winId();
    if (QWindow* surface = window.windowHandle()) {
        surface->installEventFilter(new PlacementWatch(window));
    }
}

std::optional<QPoint> FramePositionOnScreen(QWidget& window) {
    if (!WindowPositionsKnown()) {
        return std::nullopt;
    }
    const std::optional<PlaceOnScreen> place = WindowOnScreen(window);
    if (!place) {
        return window.pos();
    }
    const QPoint frameToClient = window.geometry().topLeft() - window.frameGeometry().topLeft();
    const auto* watch = window.findChild<PlacementWatch*>();
    return FrameCornerNow(place->client, frameToClient,
                          watch != nullptr ? watch->Placement() : std::nullopt);
}

}  // namespace penmark::platform

#include "WaylandSession.moc"
