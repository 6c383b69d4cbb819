// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

class QMenu;
class QSystemTrayIcon;

// The notification-area record and the two shell/window-system calls the main window uses,
// carried out with Qt: the record names a window and an icon by the 32-bit handles that
// Handles.h hands out, and the icon's mouse activity is delivered to that window as mouse-move
// events whose x, in pixels, is the number of the mouse message.
namespace penmark::platform {

using HWND32 = std::uint32_t;   // a window handle (Handles.h)
using HICON32 = std::uint32_t;  // an icon handle (Handles.h)

// First-version layout, 88 bytes, no padding.
struct NOTIFYICONDATA {
    std::uint32_t cbSize;
    HWND32 hWnd;
    std::uint32_t uID;
    std::uint32_t uFlags;
    std::uint32_t uCallbackMessage;
    HICON32 hIcon;
    char szTip[64];
};
static_assert(sizeof(NOTIFYICONDATA) == 88, "NOTIFYICONDATA must keep its 88-byte layout");
static_assert(offsetof(NOTIFYICONDATA, szTip) == 24, "szTip follows six 32-bit fields");

inline constexpr std::uint32_t NIM_ADD = 0;
inline constexpr std::uint32_t NIM_MODIFY = 1;
inline constexpr std::uint32_t NIM_DELETE = 2;

inline constexpr std::uint32_t NIF_MESSAGE = 1;
inline constexpr std::uint32_t NIF_ICON = 2;
inline constexpr std::uint32_t NIF_TIP = 4;

inline constexpr std::uint32_t WM_MOUSEMOVE = 512;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 513;
inline constexpr std::uint32_t WM_LBUTTONUP = 514;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 515;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 516;
inline constexpr std::uint32_t WM_RBUTTONUP = 517;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 519;

// NIM_ADD shows an icon in the tray for (hWnd, uID) with the tooltip of szTip (NIF_TIP) and the
// icon hIcon (NIF_ICON); with NIF_MESSAGE set and uCallbackMessage WM_MOUSEMOVE its presses are
// delivered to hWnd. NIM_MODIFY updates tooltip and icon; NIM_DELETE removes the icon. Returns
// nonzero on success: an unknown window, a second NIM_ADD of the same icon, or NIM_MODIFY or
// NIM_DELETE of an icon that is not there give 0. An icon added while the desktop has no tray
// yet appears as soon as one starts (an XEmbed tray on X11, a StatusNotifierItem host on X11 and
// Wayland); a tray host that restarts gets it back.
std::int32_t Shell_NotifyIconA(std::uint32_t dwMessage, const NOTIFYICONDATA* lpData);

// The tray icon shown for (hWnd, uID), or nullptr (also while it waits for a tray host).
QSystemTrayIcon* NotifyIcon(HWND32 hWnd, std::uint32_t uID);

// The menu of the icon (hWnd, uID) on a notifier panel (a StatusNotifierItem host), which draws
// the menu itself, from the entries exported over D-Bus, and runs their actions; captions
// changed later are exported too. An XEmbed tray leaves the menu to the window, which pops it
// up on WM_RBUTTONDOWN, so there the menu is not exported. nullptr takes it away.
void SetNotifyIconMenu(HWND32 hWnd, std::uint32_t uID, QMenu* menu);

// Raises and activates a shown window; nonzero when the window exists and is shown.
std::int32_t SetForegroundWindow(HWND32 hWnd);

}  // namespace penmark::platform
