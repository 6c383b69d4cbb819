#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starting Penmark while it runs on the same desktop brings the running copy's palette back
# (here from minimized) and ends the new process at once. After the copy
# is killed outright, its leftovers do not stop the next start.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

_palette_shown() {
    xwininfo -id "$PENMARK_WINDOW" 2>/dev/null | grep -q 'Map State: IsViewable'
}
_palette_hidden() {
    ! _palette_shown
}

e2e_setup
e2e_start_penmark
first=$PENMARK_PID
xdotool windowminimize "$PENMARK_WINDOW"
desktop_poll "$E2E_WAIT" _palette_hidden || e2e_fail "the palette could not be minimized"

e2e_second_start
desktop_poll "$E2E_WAIT" _palette_shown || e2e_fail "the running copy's palette did not come back"
desktop_pid_alive "$first" || e2e_fail "the running copy ended"
desktop_tray_icon "$first" >/dev/null || e2e_fail "the running copy's tray icon is gone"

# Killed outright, the running copy cannot clean up; the next start runs all the same.
kill -KILL "$first"
e2e_wait_penmark_exit
e2e_start_penmark
e2e_terminate_penmark
e2e_pass
