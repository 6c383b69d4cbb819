#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "About Penmark" picked from the tray menu as the first window after start is centred on the
# screen by its outer size, frame and title bar included, as it is when opened later; and from
# the palette's menu on a desktop without a tray.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

ABOUT_TITLE="About Penmark"
e2e_setup
e2e_start_penmark
for time in first second; do
    e2e_open_menu
    e2e_pick_menu "About Penmark"
    e2e_wait_window "$ABOUT_TITLE"
    e2e_expect_centred "$E2E_WINDOW" "the About window opened the $time time"
    xdotool key Return
    e2e_wait_window_gone "$ABOUT_TITLE" "after Enter"
done

# From the palette's own menu.
xdotool mousemove --window "$PENMARK_WINDOW" 80 100 click 3
e2e_wait_popup
e2e_pick_menu "About Penmark"
e2e_wait_window "$ABOUT_TITLE"
e2e_expect_centred "$E2E_WINDOW" "the About window opened from the palette"

e2e_terminate_penmark
e2e_pass
