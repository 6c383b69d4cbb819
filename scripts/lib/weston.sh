# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# A Wayland desktop nested in the private X desktop of desktop.sh: weston on its X11 backend,
# with Xwayland for X11 programs. (Weston's headless backend has no seat, and a compositor
# without a seat has no clipboard to serve.)
#
# Source desktop.sh first, start the desktop, then:
#   weston_start     starts weston; exports WAYLAND_DISPLAY, and WESTON_X_DISPLAY (Xwayland's
#                    display, started by weston when the first X11 program connects)
#   weston_stop      ends weston (and with it Xwayland)

WESTON_PID=
WESTON_X_DISPLAY=

weston_require_tools() {
    desktop_check_tools weston weston Xwayland wl-copy wl-paste
}

_weston_ready() {
    desktop_pid_alive "$WESTON_PID" || return 2
    [[ -S $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY ]] || return 1
    WESTON_X_DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' \
        "$DESKTOP_DIR/weston.log" | head -n 1)
    [[ -n $WESTON_X_DISPLAY ]]
}

weston_start() {
    export WAYLAND_DISPLAY=penmark-wayland-$$
    desktop_spawn "$DESKTOP_DIR/weston.log" weston --backend=x11-backend.so --xwayland \
        "--socket=$WAYLAND_DISPLAY" --width=1024 --height=768 --idle-time=0
    WESTON_PID=$DESKTOP_SPAWNED
    if ! desktop_poll "$DESKTOP_WAIT_SECONDS" _weston_ready; then
        desktop_log "weston: it did not start; its log:"
        cat "$DESKTOP_DIR/weston.log" >&2
        return 1
    fi
    export WESTON_X_DISPLAY
    # weston starts Xwayland when the first X11 program connects; one that waits at most a
    # moment for the X server to answer (as Penmark does) comes after it.
    if ! desktop_poll "$DESKTOP_WAIT_SECONDS" _weston_x_answers; then
        desktop_log "weston: Xwayland on $WESTON_X_DISPLAY does not answer; weston's log:"
        cat "$DESKTOP_DIR/weston.log" >&2
        return 1
    fi
}

_weston_x_answers() {
    desktop_pid_alive "$WESTON_PID" || return 2
    timeout 5 xprop -display "$WESTON_X_DISPLAY" -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1
}

weston_stop() {
    desktop_end_pid "$WESTON_PID" weston
    WESTON_PID=
}
