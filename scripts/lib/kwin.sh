# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# KDE Plasma's compositor, kwin_wayland, on its virtual backend (no screen, no input devices),
# with Xwayland, on a D-Bus session bus of its own.
#
# Debian installs kwin_wayland with a file capability (cap_sys_resource), and a system that
# grants no new privileges (a container) refuses to run such a file at all; the compositor is
# then run from a copy without it, which only gives up that capability.
#
# Source desktop.sh first, start the desktop, then:
#   kwin_check        can kwin_wayland run here? prints why not and fails
#   kwin_start DIR    starts it with state under DIR; exports WAYLAND_DISPLAY and sets
#                     KWIN_X_DISPLAY (Xwayland's display)
#   kwin_stop         ends it, and its bus, by their pids

KWIN_PID=
KWIN_DIR=
KWIN_X_DISPLAY=
KWIN_BUS_PID=

kwin_log() {
    printf 'kwin: %s\n' "$*" >&2
}

kwin_check() {
    desktop_check_tools kwin kwin_wayland Xwayland wl-copy wl-paste dbus-launch
}

_kwin_ready() {
    desktop_pid_alive "$KWIN_PID" || return 2
    [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY && -s $KWIN_DIR/x-display ]] || return 1
    KWIN_X_DISPLAY=$(cat "$KWIN_DIR/x-display")
}

kwin_start() {
    KWIN_DIR=$1
    mkdir -p "$KWIN_DIR/config"
    local program
    program=$(command -v kwin_wayland) || return 1
    if command -v getcap >/dev/null 2>&1 && [[ -n $(getcap "$program" 2>/dev/null) ]]; then
        cp "$program" "$KWIN_DIR/kwin_wayland" || return 1
        program=$KWIN_DIR/kwin_wayland
    fi
    local out
    out=$(dbus-launch --sh-syntax) || {
        kwin_log "dbus-launch failed"
        return 1
    }
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(sed -n "s/^DBUS_SESSION_BUS_ADDRESS='\(.*\)';\$/\1/p" <<<"$out")
    KWIN_BUS_PID=$(sed -n 's/^DBUS_SESSION_BUS_PID=\([0-9]*\);$/\1/p' <<<"$out")
    export WAYLAND_DISPLAY=penmark-kwin-$$
    # The program given last starts once Xwayland is up, with its display in DISPLAY; it tells
    # that display (a script of its own: kwin takes no shell command line).
    # shellcheck disable=SC2016  # $DISPLAY is the script's own
    printf '#!/bin/sh\nprintf %%s "$DISPLAY" >%q\n' "$KWIN_DIR/x-display" >"$KWIN_DIR/tell-display"
    chmod +x "$KWIN_DIR/tell-display"
    desktop_spawn "$KWIN_DIR/kwin.log" env -u DISPLAY XDG_CONFIG_HOME="$KWIN_DIR/config" \
        QT_QPA_PLATFORM=offscreen "$program" --virtual --xwayland --socket "$WAYLAND_DISPLAY" \
        --width 1024 --height 768 -- "$KWIN_DIR/tell-display"
    KWIN_PID=$DESKTOP_SPAWNED
    if ! desktop_poll "$DESKTOP_WAIT_SECONDS" _kwin_ready; then
        kwin_log "kwin_wayland did not start; its log:"
        tail -n 30 "$KWIN_DIR/kwin.log" >&2
        return 1
    fi
    kwin_log "kwin_wayland (pid $KWIN_PID) on $WAYLAND_DISPLAY, Xwayland $KWIN_X_DISPLAY"
}

kwin_stop() {
    [[ -n $KWIN_PID ]] && desktop_end_pid "$KWIN_PID" kwin_wayland
    [[ -n $KWIN_BUS_PID ]] && desktop_end_pid "$KWIN_BUS_PID" dbus-daemon
    KWIN_PID='' KWIN_BUS_PID=''
}
