// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/TrayHosts.h"

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace penmark::platform {

namespace {

// Works out whether anything on the desktop can show a tray icon, by blocking queries to the
// session bus and to the X server over Qt's own connection. CurrentTrayHostState takes a snapshot,
// MakeTrayIconNow decides from that snapshot alone, and TrayHostWatcher signals when a host turns
// up later, so that the question can be asked again. A missing bus, a missing X connection and a
// failed or late reply all count as no host. The one answer kept for the life of the process is
// the first one given to IconsAreNotifierItems.
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
// A watcher that does not answer within this time counts as having no host.
constexpr int kWatcherTimeoutMs = 2000;

xcb_connection_t* X11Connection() {
    auto* app = qGuiApp;
    if (app == nullptr) {
        return nullptr;
    }
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The screen number of the display the program runs on (":1.0" is screen 0 of display 1).
int X11ScreenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    // The search for the dot starts at the last colon, so dots in a host name are not taken for
    // the screen separator: "my.host:1.2" gives 2. With no dot after the colon, or DISPLAY unset,
    // the screen is 0.
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    return dot < 0 ? 0 : std::atoi(display.constData() + dot + 1);
}

// Blocks for one round trip. The 0 passed as only_if_exists makes the server create a name it does
// not know yet, so the atom also matches a tray manager that starts later. A failed request gives
// XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* connection, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.constData()),
        nullptr);
    if (reply == nullptr) {
        return XCB_ATOM_NONE;
    }
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_atom_t TraySelection(xcb_connection_t* connection) {
    return Atom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(X11ScreenNumber()));
}

bool XEmbedTrayPresent() {
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr) {
        return false;
    }
    const xcb_atom_t selection = TraySelection(connection);
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (reply == nullptr) {
        return false;
    }
    // Read before the reply is freed, since the owner field lives in that allocation.
    const bool owned = reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

// The watcher's property NAME; an invalid QVariant when there is no watcher or it does not
// answer in time.
QVariant WatcherProperty(const QString& name) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return {};
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherInterface << name;
    // Blocks the calling thread, for up to the timeout, without running the event loop. An error
    // or a timeout comes back as a message of another type than ReplyMessage.
    const QDBusMessage reply = bus.call(get, QDBus::Block, kWatcherTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    // Properties.Get wraps its result in a D-Bus variant, which has to be unpacked before toBool
    // or toStringList can work on it.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

bool NotifierHostPresent() {
    // An invalid QVariant converts to false, so no watcher means no host.
    return WatcherProperty(QStringLiteral("IsStatusNotifierHostRegistered")).toBool();
}

}  // namespace

bool MakeTrayIconNow(const TrayHostState& state) {
    if (state.platform == QLatin1String("xcb")) {
        return state.notifierHost || state.xembedTray;
    }
    if (state.platform == QLatin1String("wayland")) {
        // An XEmbed tray does not count here: with notifierHost false and xembedTray true the
        // result is false, where "xcb" would give true.
        return state.notifierHost;
    }
    return true;
}

TrayHostState CurrentTrayHostState() {
    TrayHostState state{QGuiApplication::platformName(), false, false};
    // On other platforms both flags stay false and neither the bus nor the X server is asked, so
    // nothing can block.
    if (state.platform == QLatin1String("xcb") || state.platform == QLatin1String("wayland")) {
        state.notifierHost = NotifierHostPresent();
        state.xembedTray = state.platform == QLatin1String("xcb") && XEmbedTrayPresent();
    }
    return state;
}

bool IconsAreNotifierItems(bool notifierHostNow) {
    // The argument matters on the first call only: false and then true returns false both times. A
    // call made too early would fix the wrong answer for the whole process.
    static const bool first = notifierHostNow;
    return first;
}

bool OwnNotifierItemRegistered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    // Each entry is a bus name, possibly followed by the item's object path.
    const QStringList items =
        WatcherProperty(QStringLiteral("RegisteredStatusNotifierItems")).toStringList();
    const auto self = static_cast<uint>(QCoreApplication::applicationPid());
    for (const QString& item : items) {
        // ":1.52/some/path" gives ":1.52"; an entry without a slash is used whole.
        const QString service = item.section(QLatin1Char('/'), 0, 0);
        // Another blocking call for each item. Comparing process ids finds the item whichever of
        // this process's bus connections registered it. An item whose name has left the bus gives
        // an invalid reply and is passed over.
        const QDBusReply<uint> pid = bus.interface()->servicePid(service);
        if (pid.isValid() && pid.value() == self) {
            return true;
        }
    }
    return false;
}

// An XEmbed tray manager announces itself with a MANAGER client message on the root window,
// which Qt already listens for on every screen.
class TrayHostWatcher::X11Filter : public QAbstractNativeEventFilter {
  public:
    // Both atoms are looked up once here, so the filter, which sees every native event, makes no
    // round trips of its own.
    X11Filter(TrayHostWatcher* owner, xcb_connection_t* connection)
        : owner_(owner),
          manager_(Atom(connection, "MANAGER")),
          selection_(TraySelection(connection)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client, as a MANAGER message is; masking it
        // turns 161 back into 33, the client message code.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        // In a MANAGER message the second 32-bit value is the selection that was taken, so
        // managers of other selections or other screens are ignored.
        if (client->type == manager_ && client->format == 32 &&
            client->data.data32[1] == selection_) {
            // Queued, so that receivers run from the event loop and not inside the filter while Qt
            // is still handling this event.
            QMetaObject::invokeMethod(owner_, &TrayHostWatcher::hostAppeared, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    TrayHostWatcher* owner_;
    xcb_atom_t manager_;
    xcb_atom_t selection_;
};

// Only later arrivals are reported, not a host that is already up. Taking the snapshot after
// constructing this object leaves no gap in which a host could be missed.
TrayHostWatcher::TrayHostWatcher(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(kWatcherService, bus,
                                                QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this,
                &TrayHostWatcher::watcherRegistered);
        // Any sender: a watcher that restarts gets a new unique name.
        bus.connect(QString(), kWatcherPath, kWatcherInterface,
                    QStringLiteral("StatusNotifierHostRegistered"), this,
                    SLOT(notifierHostRegistered()));
    }
    // Null off X11; x11Filter_ then stays null and the destructor has nothing to undo.
    if (xcb_connection_t* connection = X11Connection()) {
        x11Filter_ = new X11Filter(this, connection);
        QCoreApplication::instance()->installNativeEventFilter(x11Filter_);
    }
}

TrayHostWatcher::~TrayHostWatcher() {
    // The filter is not a QObject, so no parent deletes it. It is taken out of the application
    // before it is freed, and the application object may already be gone by then.
    if (x11Filter_ != nullptr) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeNativeEventFilter(x11Filter_);
        }
        delete x11Filter_;
    }
}

// The signal itself says that a host is there, so the watcher is not asked again. Together with
// watcherRegistered this can emit hostAppeared more than once for the same host, and receivers
// must allow for that.
void TrayHostWatcher::notifierHostRegistered() {
    Q_EMIT hostAppeared();
}

void TrayHostWatcher::watcherRegistered() {
    // A watcher that starts together with its host (a panel that is its own watcher) has the
    // host registered by the time it is asked; otherwise StatusNotifierHostRegistered follows.
    if (NotifierHostPresent()) {
        Q_EMIT hostAppeared();
    }
}

}  // namespace penmark::platform
