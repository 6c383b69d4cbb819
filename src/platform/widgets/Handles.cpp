// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/Handles.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace penmark::platform {

namespace {
// Window and icon handles come from separate ranges so that one is never taken for the other.
constexpr std::uint32_t kFirstWindowHandle = 0x00010000;
// Window handles climb in steps of 4 from 0x00010000, so they would reach this value only after
// 2,080,768 registrations.
constexpr std::uint32_t kFirstIconHandle = 0x00800000;

// Each map has its reverse, so a handle is looked up without a search in either direction.
struct Registry {
    QHash<std::uint32_t, QPointer<QWidget>> windows;
    QHash<QWidget*, std::uint32_t> windowIds;
    std::uint32_t nextWindow = kFirstWindowHandle;
    QHash<std::uint32_t, QIcon> icons;
    QHash<qint64, std::uint32_t> iconIds;
    std::uint32_t nextIcon = kFirstIconHandle;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}
}  // namespace

std::uint32_t WindowHandle(QWidget* window) {
    if (window == nullptr) {
        return 0;
    }
    Registry& r = TheRegistry();
    const auto found = r.windowIds.constFind(window);
    // An address can be used again by a later widget. The QPointer must still point at this
    // window, or the entry is stale and a new handle is given.
    if (found != r.windowIds.constEnd() && r.windows.value(*found) == window) {
        return *found;
    }
    const std::uint32_t id = r.nextWindow;
    r.nextWindow += 4;
    r.windows.insert(id, window);
    r.windowIds.insert(window, id);
    // The captured pointer serves only as a map key here; the widget behind it is already being
    // destroyed.
    QObject::connect(window, &QObject::destroyed, [id, window] {
        Registry& reg = TheRegistry();
        reg.windows.remove(id);
        reg.windowIds.remove(window);
    });
    return id;
}

QWidget* WindowFromHandle(std::uint32_t handle) {
    return TheRegistry().windows.value(handle).data();
}

std::uint32_t IconHandle(const QIcon& icon) {
    if (icon.isNull()) {
        return 0;
    }
    Registry& r = TheRegistry();
    // Copies of an icon share a cache key, so they get the same handle.
    const qint64 key = icon.cacheKey();
    const auto found = r.iconIds.constFind(key);
    if (found != r.iconIds.constEnd()) {
        return *found;
    }
    const std::uint32_t id = r.nextIcon;
    r.nextIcon += 4;
    // The stored copy keeps the handle usable after the caller's icon is gone.
    r.icons.insert(id, icon);
    r.iconIds.insert(key, id);
    return id;
}

QIcon IconFromHandle(std::uint32_t handle) {
    return TheRegistry().icons.value(handle);
}

}  // namespace penmark::platform
