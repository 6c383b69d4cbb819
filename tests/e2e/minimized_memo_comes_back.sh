#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A window minimised while it is open comes back: with the telephone memo open and minimised
# (the window manager takes the palette down with it), a second start restores the memo and
# gives it the focus, and the second copy ends; minimised again, a right press on the tray icon
# restores it too.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

MEMO_TITLE="Telefhone Memo"
_memo_shown() {
    xwininfo -id "$MEMO" 2>/dev/null | grep -q 'Map State: IsViewable'
}
_memo_hidden() {
    ! _memo_shown
}
minimize_memo() {
    xdotool windowminimize "$MEMO"
    desktop_poll "$E2E_WAIT" _memo_hidden || e2e_fail "the memo window could not be minimised"
}

e2e_setup
e2e_start_penmark
e2e_open_menu
e2e_pick_menu "Telephone Memo"
e2e_wait_window "$MEMO_TITLE"
MEMO=$E2E_WINDOW
minimize_memo

e2e_second_start
desktop_poll "$E2E_WAIT" _memo_shown || e2e_fail "the memo did not come back on a second start"
e2e_wait_focus "$MEMO" "$MEMO_TITLE"

minimize_memo
e2e_pointer_to_icon
xdotool click 3
desktop_poll "$E2E_WAIT" _memo_shown || e2e_fail "the memo did not come back on a press on the icon"
e2e_wait_focus "$MEMO" "$MEMO_TITLE"
_e2e_no_popup || e2e_fail "the icon opened its menu over the open memo"

e2e_terminate_penmark
e2e_pass
