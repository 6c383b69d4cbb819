#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# weston through Xwayland: its X11 window manager draws a frame round the palette and tells
# nothing of it (no frame extents), yet puts the frame where Penmark asks. The position stored
# at SIGTERM stays where the window was left, restart after restart: three starts keep the
# stored corner to the twip and the window at the same place.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_weston_setup

# start_on_weston: starts Penmark (on Xwayland, as it chooses by itself) and waits until its
# palette stands still and has the focus; its client area's corner goes to PLACE.
PLACE=
_palette_placed() {
    local now
    desktop_pid_alive "$PENMARK_PID" || return 2
    _e2e_penmark_window_up || return 1
    [[ $(xdotool getactivewindow 2>/dev/null) == "$PENMARK_WINDOW" ]] || return 1
    now=$(desktop_window_place "$PENMARK_WINDOW" | cut -d' ' -f1,2)
    [[ -n $now && $now == "$PLACE" ]] && return 0
    PLACE=$now
    return 1
}
start_on_weston() {
    PENMARK_STARTS=$((PENMARK_STARTS + 1))
    desktop_spawn "$E2E_TMP/penmark-$PENMARK_STARTS.log" "$E2E_PROGRAM"
    PENMARK_PID=$DESKTOP_SPAWNED
    PLACE=
    desktop_poll "$E2E_WAIT" _palette_placed || e2e_fail "penmark's palette did not settle on weston"
    e2e_log "start $PENMARK_STARTS: the palette's client area at $PLACE"
}

# 600, 150 pixels.
e2e_write_ini '[Startup]' 'Config_X1=9000' 'Config_Y1=2250'
first=
for start in 1 2 3; do
    start_on_weston
    [[ -z $first || $PLACE == "$first" ]] ||
        e2e_fail "start $start put the palette at $PLACE, the first at $first"
    first=$PLACE
    e2e_terminate_penmark
    e2e_expect_ini Startup Config_X1 9000
    e2e_expect_ini Startup Config_Y1 2250
done

e2e_pass
