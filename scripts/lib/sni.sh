# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# A notifier panel on the private X desktop of desktop.sh: a D-Bus session bus of its own
# (dbus-launch) and gtk-sni-tray-standalone as the StatusNotifierItem watcher and host, the kind
# of panel that draws an item's menu itself from what the item exports over dbusmenu.
#
# Source desktop.sh first, start the desktop, then:
#   sni_bus_start          a private session bus; exports DBUS_SESSION_BUS_ADDRESS
#   sni_panel_start        the panel (watcher and host); waits until its host is registered
#   sni_panel_stop         ends the panel, as when it crashes or is restarted
#   sni_stop               ends the panel and the bus
#   sni_item PID           prints the bus name of PID's registered item
#   sni_open_item_menu     a right click on the panel's first item until its menu shows

SNI_BUS_PID=
SNI_PANEL_PID=
SNI_PANEL_WINDOW=
SNI_MENU=

sni_require_tools() {
    desktop_check_tools sni dbus-launch dbus-send gtk-sni-tray-standalone
}

sni_bus_start() {
    local output
    output=$(dbus-launch --sh-syntax) || return 1
    DBUS_SESSION_BUS_ADDRESS=$(sed -n "s/^DBUS_SESSION_BUS_ADDRESS='\(.*\)';\$/\1/p" <<<"$output")
    SNI_BUS_PID=$(sed -n 's/^DBUS_SESSION_BUS_PID=\([0-9]*\);$/\1/p' <<<"$output")
    [[ -n $DBUS_SESSION_BUS_ADDRESS && -n $SNI_BUS_PID ]] || {
        desktop_log "sni: dbus-launch gave no bus: $output"
        return 1
    }
    export DBUS_SESSION_BUS_ADDRESS
}

# sni_watcher_property NAME: prints the watcher's property NAME as dbus-send shows it.
sni_watcher_property() {
    timeout 5 dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
        /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierWatcher "string:$1" 2>/dev/null
}

_sni_host_registered() {
    desktop_pid_alive "$SNI_PANEL_PID" || return 2
    sni_watcher_property IsStatusNotifierHostRegistered | grep -q 'boolean true' || return 1
    local id
    id=$(xdotool search --onlyvisible --pid "$SNI_PANEL_PID" 2>/dev/null | while read -r id; do
        xwininfo -stats -id "$id" 2>/dev/null | grep -q 'Override Redirect State: no' &&
            printf '%s\n' "$id"
    done | head -n 1)
    [[ -n $id ]] || return 1
    SNI_PANEL_WINDOW=$id
}

sni_panel_start() {
    local attempt
    # The panel now and then ends at start, when it asks its own watcher before that serves its
    # object (seen on a loaded machine); it is then started again.
    for attempt in 1 2 3; do
        # An X11 panel (it reserves its strip of the screen with X11 struts), also where a
        # Wayland display is set.
        desktop_spawn "$DESKTOP_DIR/sni-panel.log" env GDK_BACKEND=x11 \
            gtk-sni-tray-standalone --watcher --bottom
        SNI_PANEL_PID=$DESKTOP_SPAWNED
        if desktop_poll "$DESKTOP_WAIT_SECONDS" _sni_host_registered; then
            return 0
        fi
        desktop_log "sni: the panel did not register as a host (attempt $attempt); its log:"
        cat "$DESKTOP_DIR/sni-panel.log" >&2
        desktop_end_pid "$SNI_PANEL_PID" gtk-sni-tray-standalone
        SNI_PANEL_PID=
    done
    return 1
}

sni_panel_stop() {
    desktop_end_pid "$SNI_PANEL_PID" gtk-sni-tray-standalone
    SNI_PANEL_PID='' SNI_PANEL_WINDOW=''
}

sni_stop() {
    sni_panel_stop
    desktop_end_pid "$SNI_BUS_PID" dbus-daemon
    SNI_BUS_PID=
}

# sni_item PID: prints the bus name under which PID registered its item with the watcher.
sni_item() {
    local name pid
    for name in $(sni_watcher_property RegisteredStatusNotifierItems |
        sed -n 's/^ *string "\([^"/]*\).*"$/\1/p'); do
        pid=$(timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
            awk '/uint32/ { print $2 }')
        if [[ $pid == "$1" ]]; then
            printf '%s\n' "$name"
            return 0
        fi
    done
    return 1
}

# sni_item_property NAME PROPERTY: prints an item property as dbus-send shows it.
sni_item_property() {
    timeout 5 dbus-send --session --print-reply --dest="$1" /StatusNotifierItem \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem "string:$2" \
        2>/dev/null
}

# sni_menu_labels NAME: prints the labels of the menu that item NAME exports, top to bottom,
# "-" for a separator.
sni_menu_labels() {
    local path
    path=$(sni_item_property "$1" Menu | sed -n 's/.*object path "\(.*\)".*/\1/p')
    [[ -n $path && $path != /NO_DBUSMENU ]] || return 1
    timeout 5 dbus-send --session --print-reply --dest="$1" "$path" com.canonical.dbusmenu.GetLayout \
        int32:0 int32:-1 array:string:label,type,visible 2>/dev/null | awk '
        /string "label"/ { getline; sub(/^[^"]*"/, ""); sub(/"[^"]*$/, ""); print; next }
        /string "type"/ { getline; if ($0 ~ /"separator"/) print "-" }'
}

_sni_menu_shown() {
    local id info
    for id in $(xdotool search --onlyvisible --pid "$SNI_PANEL_PID" 2>/dev/null); do
        info=$(xwininfo -stats -id "$id" 2>/dev/null) || continue
        [[ $info == *'Override Redirect State: yes'* ]] || continue
        # GTK marks its menus by type; the item's tooltip is a popup window too.
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null |
            grep -Eq '_NET_WM_WINDOW_TYPE_(POPUP_|DROPDOWN_)?MENU' || continue
        SNI_MENU=$id
        return 0
    done
    return 1
}

_sni_no_menu() {
    ! _sni_menu_shown
}

# sni_open_item_menu: a right click on the first item of the panel (the only one in these
# tests) until the panel shows its menu; an item that has only just appeared may not be drawn
# yet, so a click that opens nothing is repeated.
sni_open_item_menu() {
    local tries x y width height
    for tries in 1 2 3 4 5 6 7 8 9 10; do
        eval "$(xdotool getwindowgeometry --shell "$SNI_PANEL_WINDOW")"
        width=$WIDTH height=$HEIGHT x=$X y=$Y
        : "$width"
        xdotool mousemove $((x + height / 2 + 6)) $((y + height / 2)) click 3
        if desktop_poll 2 _sni_menu_shown; then
            return 0
        fi
    done
    return 1
}

sni_wait_no_menu() {
    desktop_poll "$DESKTOP_WAIT_SECONDS" _sni_no_menu
}
