#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs Penmark on a private virtual desktop (Xvfb, the openbox window manager and the trayer
# tray) until Ctrl-C or SIGTERM, when it closes Penmark as a desktop does at log-off and ends the
# desktop. scripts/run.sh runs it where there is no display.
#   run-desktop.sh PROGRAM FOLDER [ARG...]   starts the desktop and PROGRAM ARG... on it; when
#                                            FOLDER's desktop runs already, hands ARG... (a
#                                            command, or none: come to the front) to the copy
#                                            on it and ends with that start's status
#   run-desktop.sh --running FOLDER          status 0 while FOLDER's desktop runs
# FOLDER holds the desktop's state (desktop/, with desktop/session while it runs), Penmark's
# settings on it (desktop-settings/: never the user's real settings file) and the screenshot
# penmark-desktop.png.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
USAGE="usage: run-desktop.sh PROGRAM FOLDER [ARG...] | --running FOLDER"

# session_value FOLDER KEY: a value of the running desktop's session file.
session_value() {
    sed -n "s/^$2=//p" "$1/desktop/session" 2>/dev/null
}
# session_running FOLDER: the desktop of FOLDER runs (its run-desktop.sh is alive).
session_running() {
    local pid
    pid=$(session_value "$1" PID)
    [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null
}

if [[ ${1:-} == --running ]]; then
    session_running "${2:?$USAGE}"
    exit
fi
PROGRAM=${1:?$USAGE}
FOLDER=${2:?$USAGE}
shift 2
SCREENSHOT=$FOLDER/penmark-desktop.png
SETTINGS=$FOLDER/desktop-settings

# Penmark on that desktop's display and with its settings folder: the running copy takes the
# command (the single-instance guard is per display), and if it has just ended, the copy that
# starts instead keeps to the desktop's settings too.
if session_running "$FOLDER"; then
    display=$(session_value "$FOLDER" DISPLAY)
    echo "run: Penmark runs on the virtual desktop already (DISPLAY=$display);" \
        "handing it: ${*:-come to the front}"
    exec env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS DISPLAY="$display" \
        XDG_CONFIG_HOME="$SETTINGS" QT_QPA_PLATFORM=xcb "$PROGRAM" "$@"
fi

# shellcheck source=scripts/lib/desktop.sh
source "$ROOT/scripts/lib/desktop.sh"

PENMARK_PID=
cleanup() {
    local status=$?
    trap - EXIT INT TERM
    rm -f "$FOLDER/desktop/session"
    if [[ -n $PENMARK_PID ]]; then
        # SIGTERM closes Penmark as a desktop does at log-off: it stores its window position.
        desktop_end_pid "$PENMARK_PID" penmark
    fi
    desktop_stop
    echo "run: virtual desktop closed"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "run: no display found (DISPLAY and WAYLAND_DISPLAY are unset);" \
    "starting Penmark on a private virtual desktop (Xvfb, openbox, trayer)"
desktop_start "$FOLDER/desktop"
echo "run: virtual desktop on DISPLAY=$DISPLAY"

# A settings folder of its own: the palette position this desktop stores stays out of the
# user's real settings. The runtime folder is the user's own, where the single-instance guard
# is kept per display, so that a command started by hand on this desktop's display reaches the
# copy that runs on it instead of starting a second one with the user's settings.
export XDG_CONFIG_HOME=$SETTINGS
mkdir -p "$XDG_CONFIG_HOME"
echo "run: settings of this desktop: $XDG_CONFIG_HOME/Penmark/Penmark.ini"

# Qt on X11 without a D-Bus session shows its tray icon through the XEmbed tray (trayer).
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

desktop_spawn "$FOLDER/desktop/penmark.log" "$PROGRAM" "$@"
PENMARK_PID=$DESKTOP_SPAWNED

penmark_up() {
    desktop_pid_alive "$PENMARK_PID" || return 2
    desktop_window "$PENMARK_PID" Penmark >/dev/null && desktop_tray_icon "$PENMARK_PID" >/dev/null
}
if ! desktop_poll 30 penmark_up; then
    echo "run: Penmark's window and tray icon did not appear; its output:" >&2
    cat "$FOLDER/desktop/penmark.log" >&2
    exit 1
fi

printf 'PID=%s\nDISPLAY=%s\n' "$$" "$DISPLAY" >"$FOLDER/desktop/session.new"
mv -f "$FOLDER/desktop/session.new" "$FOLDER/desktop/session"
desktop_screenshot "$SCREENSHOT"
echo "run: Penmark is running (pid $PENMARK_PID): its window and its tray icon are up"
echo "run: screenshot of the virtual desktop: $SCREENSHOT"
echo "run: to send it a command, from another terminal: scripts/run.sh --signature 1" \
    "(any option of penmark --help; or DISPLAY=$DISPLAY $PROGRAM --signature 1)"
echo "run: press Ctrl-C to stop"

status=0
wait "$PENMARK_PID" || status=$?
PENMARK_PID=
echo "run: Penmark ended with status $status"
exit "$status"
