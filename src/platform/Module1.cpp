// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Module1.h"

#include <QCoreApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstring>

#include "platform/Handles.h"

namespace penmark::platform {

namespace {

// Shows notification icons through QSystemTrayIcon behind a Win32-style call. Trays holds one
// entry per icon, keyed by window handle and uID: NIM_ADD creates it, NIM_MODIFY updates it
// through Apply, NIM_DELETE removes it. A click on an icon finds its entry again by key, becomes a
// mouse message number and is queued to the window as a mouse-move event. Windows are known here
// by 32-bit handles, looked up at the moment of use, so one that has gone is simply not found.
struct Tray {
    QPointer<QSystemTrayIcon> icon;  // owned by the application object
    std::uint32_t callbackMessage = 0;
    bool deliver = false;
};

QHash<quint64, Tray>& Trays() {
    static QHash<quint64, Tray> trays;
    return trays;
}

// The icon's window must go while the application object still runs: once the event loop is
// left for good (the program ending, with or without NIM_DELETE), every icon is taken down.
void ReleaseAllAtQuit() {
    // NIM_ADD calls this for every new icon; the flag keeps it to a single connection.
    static bool connected = false;
    if (connected) {
        return;
    }
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        for (Tray& tray : Trays()) {
            // The table holds only QPointers, so clearing it would not delete the icons. Deleting
            // a null pointer, for an icon already gone, does nothing.
            delete tray.icon.data();
        }
        Trays().clear();
    });
}

quint64 TrayKey(const NOTIFYICONDATA& data) {
    // The handle fills the upper 32 bits and uID the lower: handle 5 with uID 1 gives
    // 0x0000000500000001, so two windows may use the same uID. The cast must come before the
    // shift, which would be undefined on a 32-bit value.
    return (static_cast<quint64>(data.hWnd) << 32) | data.uID;
}

QString TipText(const NOTIFYICONDATA& data) {
    std::size_t length = 0;
    // The array's size bounds the scan, so a tip that fills szTip without a terminating zero is
    // still read correctly.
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
    // Reached for Unknown and for a reason outside the listed ones.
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
    // The event queue takes ownership of a posted event and deletes it, so it has to be made with
    // new.
    QCoreApplication::postEvent(
        target, new QMouseEvent(QEvent::MouseMove, local, local, local, Qt::NoButton, Qt::NoButton,
                                Qt::NoModifier));
}

void Apply(Tray& tray, const NOTIFYICONDATA& data) {
    // Fields are read only where their flag is set: a NIM_MODIFY with NIF_TIP alone keeps the
    // picture and the callback message as they were.
    if ((data.uFlags & NIF_TIP) != 0) {
        tray.icon->setToolTip(TipText(data));
    }
    if ((data.uFlags & NIF_ICON) != 0) {
        tray.icon->setIcon(IconFromHandle(data.hIcon));
    }
    if ((data.uFlags & NIF_MESSAGE) != 0) {
        tray.callbackMessage = data.uCallbackMessage;
        // Clicks are passed on only for WM_MOUSEMOVE, the one message PostMouseMessage imitates.
        // Registering another number later switches delivery off.
        tray.deliver = data.uCallbackMessage == WM_MOUSEMOVE;
    }
}

}  // namespace

std::int32_t Shell_NotifyIconA(std::uint32_t dwMessage, const NOTIFYICONDATA* lpData) {
    // cbSize is checked before the other fields are used; the caller must set it to at least the
    // size of this structure.
    if (lpData == nullptr || lpData->cbSize < sizeof(NOTIFYICONDATA)) {
        return 0;
    }
    const quint64 key = TrayKey(*lpData);
    auto& trays = Trays();
    switch (dwMessage) {
        case NIM_ADD: {
            // Adding a key that is present fails and leaves the existing icon untouched.
            if (trays.contains(key) || WindowFromHandle(lpData->hWnd) == nullptr) {
                return 0;
            }
            ReleaseAllAtQuit();
            Tray& tray = trays[key];
            tray.icon = new QSystemTrayIcon(QCoreApplication::instance());
            tray.icon->setObjectName(QStringLiteral("TrayIcon"));
            Apply(tray, *lpData);
            const std::uint32_t window = lpData->hWnd;
            QObject::connect(tray.icon.data(), &QSystemTrayIcon::activated,
                             [key, window](QSystemTrayIcon::ActivationReason reason) {
                                 // The entry is looked up at the time of the click. A captured
                                 // reference to tray would dangle once the hash grows or the entry
                                 // is erased.
                                 const auto found = Trays().constFind(key);
                                 if (found != Trays().constEnd() && found->deliver) {
                                     PostMouseMessage(window, MouseMessageFor(reason));
                                 }
                             });
            tray.icon->show();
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

QSystemTrayIcon* NotifyIcon(HWND32 hWnd, std::uint32_t uID) {
    NOTIFYICONDATA data{};
    data.hWnd = hWnd;
    data.uID = uID;
    const auto found = Trays().constFind(TrayKey(data));
    return found == Trays().constEnd() ? nullptr : found->icon.data();
}

std::int32_t SetForegroundWindow(HWND32 hWnd) {
    QWidget* window = WindowFromHandle(hWnd);
    // A hidden window is refused, not shown.
    if (window == nullptr || !window->isVisible()) {
        return 0;
    }
    window->raise();
    window->activateWindow();
    return 1;
}

}  // namespace penmark::platform
