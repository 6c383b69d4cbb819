#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Without the tray, every command is on the palette: a right click on the palette opens the tray
# menu (one menu, which closes with Escape and does not come back), and so do Shift+F10 and the
# Menu key while the palette has the focus. Its entries run their commands.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

export DESKTOP_WITH_TRAY=0
e2e_setup
e2e_start_penmark window

# A right click on the palette, away from its buttons.
xdotool mousemove --window "$PENMARK_WINDOW" 80 100 click 3
e2e_wait_popup
[[ $(desktop_popups "$PENMARK_PID" | wc -l) == 1 ]] ||
    e2e_fail "more than one popup is on the screen: $(desktop_popups "$PENMARK_PID" | tr '\n' ' ')"
xdotool key Escape
e2e_wait_no_popup
desktop_poll 1 _e2e_popup_shown && e2e_fail "a second menu opened after the first one closed"

xdotool mousemove --window "$PENMARK_WINDOW" 80 100 click 3
e2e_wait_popup
e2e_pick_menu "Signature Type 1"
e2e_expect_clipboard "Please Type Your Penmark."
e2e_wait_no_popup

# From the keyboard: the palette has the focus (a click on it gave it).
e2e_wait_focus "$PENMARK_WINDOW" Penmark
for keys in shift+F10 Menu; do
    printf 'other' | xclip -selection clipboard -i
    e2e_expect_clipboard other
    xdotool key "$keys"
    e2e_wait_popup
    e2e_pick_menu "Signature Type 1"
    e2e_expect_clipboard "Please Type Your Penmark."
    e2e_wait_no_popup
    desktop_poll 1 _e2e_popup_shown && e2e_fail "a second menu opened after $keys"
done

e2e_terminate_penmark
e2e_pass
