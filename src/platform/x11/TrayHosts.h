// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

// Where the desktop can show a tray icon: a StatusNotifierItem host on the session bus (the
// notifier panels of KDE, Xfce, waybar and the GNOME extensions) or an XEmbed tray manager on
// X11 (trayer, stalonetray, older panels). Qt asks the session bus once per process which kind
// of icon to make, so an icon made before any host is up stays an XEmbed icon for good; the
// tray layer therefore waits for a host before it makes the icon.
namespace penmark::platform {

// What decides when the icon is made.
struct TrayHostState {
    QString platform;   // the Qt platform plugin: "xcb", "wayland", "offscreen", ...
    bool notifierHost;  // a StatusNotifierItem host is registered
    bool xembedTray;    // an XEmbed tray manager owns the X screen's tray selection
};

// True when the icon is to be made now. On X11 and Wayland it waits for a host; elsewhere (the
// offscreen platform of the window tests, platforms Qt knows no host for) it is made at once.
bool MakeTrayIconNow(const TrayHostState& state);

// The desktop as it is now.
TrayHostState CurrentTrayHostState();

// True when the tray icons that Qt makes in this process are notifier items (whose menu the
// panel draws) rather than XEmbed windows. Qt chooses once, when it makes its first icon, by
// whether a notifier host is registered then; notifierHostNow is that answer, taken just
// before the first icon is made. Later calls return the first answer.
bool IconsAreNotifierItems(bool notifierHostNow);

// True when the watcher on the session bus lists an item of this process.
bool OwnNotifierItemRegistered();

// Reports when a tray host comes up: a StatusNotifierItem host registers (or a watcher starts
// with one), or an XEmbed tray manager announces itself on the X screen.
class TrayHostWatcher : public QObject {
    Q_OBJECT

  public:
    explicit TrayHostWatcher(QObject* parent = nullptr);
    ~TrayHostWatcher() override;

  Q_SIGNALS:
    void hostAppeared();

  private Q_SLOTS:
    void notifierHostRegistered();
    void watcherRegistered();

  private:
    class X11Filter;
    X11Filter* x11Filter_ = nullptr;
};

}  // namespace penmark::platform
