# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# GNOME's window manager and compositor, mutter, on the private X display of desktop.sh: as the
# X11 window manager in place of openbox. Its settings come from a key file of its own
# (GSETTINGS_BACKEND=keyfile), so that a test sets what GNOME's defaults would be, and it has a
# private session bus.
#
# Source desktop.sh first, start the X server (desktop_start_display), then:
#   mutter_settings KEY=VALUE...   the org.gnome.mutter keys mutter starts with
#   mutter_start_x11               mutter as the X11 window manager
#   mutter_stop                    ends mutter and its bus

MUTTER_PID=
MUTTER_BUS_PID=
MUTTER_BUS=

mutter_require_tools() {
    desktop_check_tools mutter mutter dbus-launch gsettings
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

mutter_stop() {
    desktop_end_pid "$MUTTER_PID" mutter
    desktop_end_pid "$MUTTER_BUS_PID" dbus-daemon
    MUTTER_PID='' MUTTER_BUS_PID='' MUTTER_BUS=''
}
