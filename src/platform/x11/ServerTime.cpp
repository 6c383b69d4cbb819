// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/ServerTime.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <utility>

#include <xcb/xcb.h>

namespace penmark::platform {

namespace {
// Should the server's event never come, the command runs all the same after this long, or
// where it must not run on a display that does not answer, gives up after the longer bound.
constexpr int kWaitMs = 1000;
constexpr int kSilentMs = 1500;
constexpr char kProperty[] = "_PENMARK_SERVER_TIME";

// Waits for the property change on window and runs then after the toolkit has handled it
// (the toolkit takes the event's time as its own when it handles it, after the filters).
class TimeProbe : public QObject, public QAbstractNativeEventFilter {
  public:
    TimeProbe(xcb_window_t window, xcb_atom_t property, std::function<void()> then,
              std::function<void(const QString&)> silent)
        : window_(window), property_(property), then_(std::move(then)), silent_(std::move(silent)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        QTimer::singleShot(silent_ ? kSilentMs : kWaitMs, this, [this] { Finish(false); });
    }
    ~TimeProbe() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    TimeProbe(const TimeProbe&) = delete;
    TimeProbe& operator=(const TimeProbe&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
            if (change->window == window_ && change->atom == property_) {
                Finish(true);
            }
        }
        return false;
    }

  private:
    void Finish(bool answered) {
        if (done_) {
            return;
        }
        done_ = true;
        QMetaObject::invokeMethod(
            this,
            [this, answered] {
                if (answered || !silent_) {
                    then_();
                } else {
                    silent_(QStringLiteral("the X display %1 (DISPLAY) does not answer (nothing "
                                           "within %2 s)")
                                .arg(qEnvironmentVariable("DISPLAY"))
                                .arg(kSilentMs / 1000.0));
                }
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    xcb_window_t window_;
    xcb_atom_t property_;
    std::function<void()> then_;
    std::function<void(const QString&)> silent_;
    bool done_ = false;
};

xcb_connection_t* ToolkitConnection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t PropertyAtom(xcb_connection_t* connection) {
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom == XCB_ATOM_NONE) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof kProperty - 1, kProperty), nullptr);
        if (reply != nullptr) {
            atom = reply->atom;
            std::free(reply);
        }
    }
    return atom;
}
}  // namespace

void WithCurrentServerTime(QWidget* window, std::function<void()> then) {
    WithCurrentServerTime(window, std::move(then), {});
}

void WithCurrentServerTime(QWidget* window, std::function<void()> then,
                           std::function<void(const QString& why)> silent) {
    xcb_connection_t* connection = ToolkitConnection();
    const xcb_atom_t property = connection != nullptr && window != nullptr
                                    ? PropertyAtom(connection)
                                    : xcb_atom_t{XCB_ATOM_NONE};
    if (property == XCB_ATOM_NONE) {
        QTimer::singleShot(0, window, std::move(then));
        return;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    auto* probe = new TimeProbe(id, property, std::move(then), std::move(silent));
    probe->setParent(window);
    // An empty append changes nothing but is reported, with the server's time.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, property, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(connection);
}

}  // namespace penmark::platform
