// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/Module1.h"

#include <QCoreApplication>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <cstring>

#include "platform/widgets/Handles.h"
#include "platform/x11/TrayHosts.h"

namespace penmark::platform {

namespace {

struct Tray {
    QPointer<QSystemTrayIcon> icon;  // owned by the application object; null while waiting
    std::uint32_t window = 0;
    std::uint32_t callbackMessage = 0;
    bool deliver = false;
    QString tip;
    std::uint32_t iconHandle = 0;
    QPointer<QMenu> panelMenu;  // drawn by a notifier panel, see SetNotifyIconMenu
    bool notifierItem = false;
};

QHash<quint64, Tray>& Trays() {
    static QHash<quint64, Tray> trays;
    return trays;
}

// The icon's window must go while the application object still runs: once the event loop is
// left for good (the program ending, with or without NIM_DELETE), every icon is taken down.
void ReleaseAllAtQuit() {
    static bool connected = false;
    if (connected) {
        return;
    }
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        for (Tray& tray : Trays()) {
            delete tray.icon.data();
        }
        Trays().clear();
    });
}

quint64 TrayKey(const NOTIFYICONDATA& data) {
    return (static_cast<quint64>(data.hWnd) << 32) | data.uID;
}

QString TipText(const NOTIFYICONDATA& data) {
    std::size_t length = 0;
    while (length < sizeof data.szTip && data.szTip[length] != '\0') {
        ++length;
    }
    return QString::fromLatin1(data.szTip, static_cast<qsizetype>(length));
}

std::uint32_t MouseMessageFor(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            return WM_LBUTTONDOWN;
        case QSystemTrayIcon::Context:
            return WM_RBUTTONDOWN;
        case QSystemTrayIcon::DoubleClick:
            return WM_LBUTTONDBLCLK;
        case QSystemTrayIcon::MiddleClick:
            return WM_MBUTTONDOWN;
        case QSystemTrayIcon::Unknown:
            break;
    }
    return WM_MOUSEMOVE;
}

// The window learns of the icon's mouse activity the way it learns of a real mouse move: a
// mouse-move event, queued like any other, whose x in pixels is the mouse message number.
void PostMouseMessage(std::uint32_t window, std::uint32_t message) {
    QWidget* target = WindowFromHandle(window);
    if (target == nullptr) {
        return;
    }
    const QPointF local(static_cast<double>(message), 0.0);
    QCoreApplication::postEvent(
        target, new QMouseEvent(QEvent::MouseMove, local, local, local, Qt::NoButton, Qt::NoButton,
                                Qt::NoModifier));
}

void Apply(Tray& tray, const NOTIFYICONDATA& data) {
    if ((data.uFlags & NIF_TIP) != 0) {
        tray.tip = TipText(data);
        if (!tray.icon.isNull()) {
            tray.icon->setToolTip(tray.tip);
        }
    }
    if ((data.uFlags & NIF_ICON) != 0) {
        tray.iconHandle = data.hIcon;
        if (!tray.icon.isNull()) {
            tray.icon->setIcon(IconFromHandle(tray.iconHandle));
        }
    }
    if ((data.uFlags & NIF_MESSAGE) != 0) {
        tray.callbackMessage = data.uCallbackMessage;
        tray.deliver = data.uCallbackMessage == WM_MOUSEMOVE;
    }
}

// A notifier panel draws the icon's menu itself from the exported menu; an XEmbed tray sends
// the presses, and the window pops its menu up (WM_RBUTTONDOWN). Exporting the menu to an XEmbed
// icon as well would open it twice.
void ApplyMenu(Tray& tray) {
    if (!tray.icon.isNull() && tray.notifierItem) {
        tray.icon->setContextMenu(tray.panelMenu.data());
    }
}

void MakeIcon(quint64 key, const TrayHostState& hosts) {
    const auto found = Trays().find(key);
    if (found == Trays().end() || !found->icon.isNull()) {
        return;
    }
    Tray& tray = *found;
    tray.notifierItem = IconsAreNotifierItems(hosts.notifierHost);
    tray.icon = new QSystemTrayIcon(QCoreApplication::instance());
    tray.icon->setObjectName(QStringLiteral("TrayIcon"));
    tray.icon->setToolTip(tray.tip);
    tray.icon->setIcon(IconFromHandle(tray.iconHandle));
    const std::uint32_t window = tray.window;
    QObject::connect(tray.icon.data(), &QSystemTrayIcon::activated,
                     [key, window](QSystemTrayIcon::ActivationReason reason) {
                         const auto it = Trays().constFind(key);
                         if (it != Trays().constEnd() && it->deliver) {
                             PostMouseMessage(window, MouseMessageFor(reason));
                         }
                     });
    tray.icon->show();
    // Qt registers a notifier item while it shows the icon; the panel reads the item's menu
    // once the program is back in its event loop, so the menu set here is the one it sees.
    ApplyMenu(tray);
}

// A notifier panel that restarts starts a new watcher, and Qt registers the icon with it again;
// but a watcher that takes its bus name before it serves its object refuses that, and Qt does
// not try again. A notifier icon that the watcher does not list a moment after a host came up
// is therefore made afresh, which registers it anew.
constexpr int kRegistrationSettleMs = 1000;
void RemakeUnlistedNotifierIcons() {
    if (OwnNotifierItemRegistered()) {
        return;
    }
    const TrayHostState hosts = CurrentTrayHostState();
    if (!hosts.notifierHost) {
        return;
    }
    for (auto it = Trays().begin(); it != Trays().end(); ++it) {
        if (!it->icon.isNull() && it->notifierItem) {
            delete it->icon.data();
            MakeIcon(it.key(), hosts);
        }
    }
}

// Icons wait for a tray host when the desktop has none yet, and are made when one comes up.
void MakeWaitingIconsWhenAHostComes() {
    static TrayHostWatcher* watcher = nullptr;
    if (watcher != nullptr) {
        return;
    }
    watcher = new TrayHostWatcher(QCoreApplication::instance());
    QObject::connect(watcher, &TrayHostWatcher::hostAppeared, [] {
        QTimer::singleShot(kRegistrationSettleMs, QCoreApplication::instance(),
                           RemakeUnlistedNotifierIcons);
        bool waiting = false;
        for (const Tray& tray : Trays()) {
            waiting = waiting || tray.icon.isNull();
        }
        if (!waiting) {
            return;
        }
        const TrayHostState hosts = CurrentTrayHostState();
        if (!MakeTrayIconNow(hosts)) {
            return;
        }
        for (const quint64 key : Trays().keys()) {
            MakeIcon(key, hosts);
        }
    });
}

}  // namespace

std::int32_t Shell_NotifyIconA(std::uint32_t dwMessage, const NOTIFYICONDATA* lpData) {
    if (lpData == nullptr || lpData->cbSize < sizeof(NOTIFYICONDATA)) {
        return 0;
    }
    const quint64 key = TrayKey(*lpData);
    auto& trays = Trays();
    switch (dwMessage) {
        case NIM_ADD: {
            if (trays.contains(key) || WindowFromHandle(lpData->hWnd) == nullptr) {
                return 0;
            }
            ReleaseAllAtQuit();
            Tray& tray = trays[key];
            tray.window = lpData->hWnd;
            Apply(tray, *lpData);
            MakeWaitingIconsWhenAHostComes();
            const TrayHostState hosts = CurrentTrayHostState();
            if (MakeTrayIconNow(hosts)) {
                MakeIcon(key, hosts);
            }
            return 1;
        }
        case NIM_MODIFY: {
            const auto found = trays.find(key);
            if (found == trays.end()) {
                return 0;
            }
            Apply(*found, *lpData);
            return 1;
        }
        case NIM_DELETE: {
            const auto found = trays.find(key);
            if (found == trays.end()) {
                return 0;
            }
            delete found->icon.data();
            trays.erase(found);
            return 1;
        }
        default:
            return 0;
    }
}

void SetNotifyIconMenu(HWND32 hWnd, std::uint32_t uID, QMenu* menu) {
    NOTIFYICONDATA data{};
    data.hWnd = hWnd;
    data.uID = uID;
    const auto found = Trays().find(TrayKey(data));
    if (found == Trays().end()) {
        return;
    }
    found->panelMenu = menu;
    ApplyMenu(*found);
}

QSystemTrayIcon* NotifyIcon(HWND32 hWnd, std::uint32_t uID) {
    NOTIFYICONDATA data{};
    data.hWnd = hWnd;
    data.uID = uID;
    const auto found = Trays().constFind(TrayKey(data));
    return found == Trays().constEnd() ? nullptr : found->icon.data();
}

std::int32_t SetForegroundWindow(HWND32 hWnd) {
    QWidget* window = WindowFromHandle(hWnd);
    if (window == nullptr || !window->isVisible()) {
        return 0;
    }
    window->raise();
    window->activateWindow();
    return 1;
}

}  // namespace penmark::platform
