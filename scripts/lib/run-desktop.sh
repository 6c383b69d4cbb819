#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs Penmark on a private virtual desktop (Xvfb, the openbox window manager and the trayer
# tray) until Ctrl-C or SIGTERM, when it closes Penmark as a desktop does at log-off and ends the
# desktop. scripts/run.sh runs it where there is no display.
#   run-desktop.sh PROGRAM FOLDER
# FOLDER holds the desktop's state (desktop/), Penmark's settings on it (desktop-settings/: never
# the user's real settings file) and the screenshot penmark-desktop.png.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
PROGRAM=${1:?usage: run-desktop.sh PROGRAM FOLDER}
FOLDER=${2:?usage: run-desktop.sh PROGRAM FOLDER}
SCREENSHOT=$FOLDER/penmark-desktop.png

# shellcheck source=scripts/lib/desktop.sh
source "$ROOT/scripts/lib/desktop.sh"

PENMARK_PID=
cleanup() {
    local status=$?
    trap - EXIT INT TERM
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

# A settings folder and a runtime folder of its own: the palette position this desktop stores
# stays out of the user's real settings, and a copy running on the user's own desktop is not
# taken for this one's.
export XDG_CONFIG_HOME=$FOLDER/desktop-settings
export XDG_RUNTIME_DIR=$FOLDER/desktop/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
echo "run: settings of this desktop: $XDG_CONFIG_HOME/Penmark/Penmark.ini"

# Qt on X11 without a D-Bus session shows its tray icon through the XEmbed tray (trayer).
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

desktop_spawn "$FOLDER/desktop/penmark.log" "$PROGRAM"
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

desktop_screenshot "$SCREENSHOT"
echo "run: Penmark is running (pid $PENMARK_PID): its window and its tray icon are up"
echo "run: screenshot of the virtual desktop: $SCREENSHOT"
echo "run: press Ctrl-C to stop"

status=0
wait "$PENMARK_PID" || status=$?
PENMARK_PID=
echo "run: Penmark ended with status $status"
exit "$status"
