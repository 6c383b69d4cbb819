# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# GNOME's window manager and compositor, mutter, on the private X display of desktop.sh: as the
# X11 window manager in place of openbox, or as a Wayland compositor nested in the X desktop,
# with Xwayland for X11 programs. Its settings come from a key file of its own
# (GSETTINGS_BACKEND=keyfile), so that a test sets what GNOME's defaults would be, and it has a
# private session bus.
#
# Source desktop.sh first, start the X server (desktop_start_display), then:
#   mutter_settings KEY=VALUE...   the org.gnome.mutter keys mutter starts with
#   mutter_start_x11               mutter as the X11 window manager
#   mutter_start_wayland           mutter nested as a Wayland compositor (its window on the X
#                                  desktop, 800x600); exports WAYLAND_DISPLAY, and MUTTER_X_DISPLAY
#                                  and MUTTER_XAUTHORITY for its Xwayland
#   mutter_stop                    ends mutter and its bus

MUTTER_PID=
MUTTER_BUS_PID=
MUTTER_BUS=
MUTTER_X_DISPLAY=
MUTTER_XAUTHORITY=
MUTTER_WINDOW=
MUTTER_CHILD_PID=

mutter_require_tools() {
    desktop_check_tools mutter mutter dbus-launch gsettings Xwayland
}

_mutter_keyfile() {
    printf '%s\n' "$DESKTOP_DIR/mutter-config/glib-2.0/settings/keyfile"
}

mutter_settings() {
    local file
    file=$(_mutter_keyfile)
    mkdir -p "$(dirname "$file")"
    printf '[org/gnome/mutter]\n' >"$file"
    printf '%s\n' "$@" >>"$file"
}

_mutter_bus_start() {
    local output
    [[ -z $MUTTER_BUS ]] || return 0
    output=$(env -u DISPLAY dbus-launch --sh-syntax) || return 1
    MUTTER_BUS=$(sed -n "s/^DBUS_SESSION_BUS_ADDRESS='\(.*\)';\$/\1/p" <<<"$output")
    MUTTER_BUS_PID=$(sed -n 's/^DBUS_SESSION_BUS_PID=\([0-9]*\);$/\1/p' <<<"$output")
    [[ -n $MUTTER_BUS && -n $MUTTER_BUS_PID ]] || {
        desktop_log "mutter: dbus-launch gave no bus: $output"
        return 1
    }
}

# _mutter_spawn LOG ARG...: mutter with its own settings, bus and configuration folder.
_mutter_spawn() {
    local log=$1
    shift
    [[ -f $(_mutter_keyfile) ]] || mutter_settings attach-modal-dialogs=true
    _mutter_bus_start || return 1
    desktop_spawn "$log" env GSETTINGS_BACKEND=keyfile \
        XDG_CONFIG_HOME="$DESKTOP_DIR/mutter-config" DBUS_SESSION_BUS_ADDRESS="$MUTTER_BUS" \
        mutter "$@"
    MUTTER_PID=$DESKTOP_SPAWNED
}

mutter_start_x11() {
    _mutter_spawn "$DESKTOP_DIR/mutter.log" --x11 --replace --sm-disable || return 1
    if ! desktop_poll "$DESKTOP_WAIT_SECONDS" desktop_wm_ready "$MUTTER_PID" Mutter; then
        desktop_log "mutter: it did not start as the window manager; its log:"
        cat "$DESKTOP_DIR/mutter.log" >&2
        return 1
    fi
}

# mutter runs a child of its own with the environment it gives its programs (the Xwayland
# display and its authority); the child writes it down and waits.
_mutter_wayland_ready() {
    desktop_pid_alive "$MUTTER_PID" || return 2
    [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY && -s $DESKTOP_DIR/mutter-child.env ]] || return 1
    MUTTER_X_DISPLAY=$(sed -n 's/^DISPLAY=//p' "$DESKTOP_DIR/mutter-child.env")
    MUTTER_XAUTHORITY=$(sed -n 's/^XAUTHORITY=//p' "$DESKTOP_DIR/mutter-child.env")
    MUTTER_CHILD_PID=$(cat "$DESKTOP_DIR/mutter-child.pid" 2>/dev/null)
    MUTTER_WINDOW=$(xdotool search --onlyvisible --pid "$MUTTER_PID" 2>/dev/null | head -n 1)
    [[ -n $MUTTER_X_DISPLAY && -n $MUTTER_WINDOW ]] || return 1
    DISPLAY=$MUTTER_X_DISPLAY XAUTHORITY=$MUTTER_XAUTHORITY timeout 5 xprop -root \
        _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1
}

mutter_start_wayland() {
    export WAYLAND_DISPLAY=penmark-mutter-$$
    rm -f "$DESKTOP_DIR/mutter-child.env" "$DESKTOP_DIR/mutter-child.pid"
    # shellcheck disable=SC2016
    _mutter_spawn "$DESKTOP_DIR/mutter.log" --nested --wayland-display="$WAYLAND_DISPLAY" \
        --sm-disable -- sh -c 'echo $$ >"$0.pid"; env >"$0.env.new"; mv "$0.env.new" "$0.env"
            exec sleep 100000' "$DESKTOP_DIR/mutter-child" || return 1
    if ! desktop_poll "$DESKTOP_WAIT_SECONDS" _mutter_wayland_ready; then
        desktop_log "mutter: it did not start as a Wayland compositor; its log:"
        cat "$DESKTOP_DIR/mutter.log" >&2
        return 1
    fi
    export MUTTER_X_DISPLAY MUTTER_XAUTHORITY
}

mutter_stop() {
    desktop_end_pid "$MUTTER_CHILD_PID" "mutter's child"
    desktop_end_pid "$MUTTER_PID" mutter
    desktop_end_pid "$MUTTER_BUS_PID" dbus-daemon
    MUTTER_PID='' MUTTER_BUS_PID='' MUTTER_BUS='' MUTTER_CHILD_PID=''
}
