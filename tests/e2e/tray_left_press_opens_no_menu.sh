#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A left press on the tray icon, single or double, opens no menu; the right press that follows
# does, which shows that the check below sees a menu when there is one.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

SIGNATURE2='Yamada Taro\r\nExt. 2402'
e2e_setup
e2e_write_ini '[Datas]' "Penmark2=$SIGNATURE2"
e2e_start_penmark

e2e_press_icon 1
xdotool click --repeat 2 --delay 80 1
e2e_pointer_away

# The palette button is pressed after the icon; once its copy is on the clipboard, Penmark has
# handled the presses on the icon. A menu opened by them would have taken this click instead.
e2e_press_palette 2
e2e_expect_clipboard $'Yamada Taro\nExt. 2402'
# The icon's presses reach the window through the event queue; give what they queued a moment
# to run, watching all the while.
if desktop_poll 2 _e2e_popup_shown; then
    e2e_fail "a left press on the tray icon opened a popup: $(desktop_popups "$PENMARK_PID")"
fi

e2e_press_icon 3
e2e_wait_popup
xdotool key Escape
e2e_wait_no_popup

e2e_terminate_penmark
e2e_pass
