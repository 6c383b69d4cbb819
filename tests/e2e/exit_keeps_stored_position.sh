#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "Exit Penmark", the menu's last entry, ends the program at once: it exits with status 0 and
# writes nothing, so the stored position stays as it was although the window was moved.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

e2e_setup
e2e_write_ini '[Startup]' 'Config_X1=1500' 'Config_Y1=1200'
cp "$E2E_INI" "$E2E_TMP/ini-before"
e2e_start_penmark
e2e_expect_window_at 100 80
e2e_move_window 400 300

e2e_press_icon 3
e2e_wait_popup
e2e_pick_menu "Exit Penmark"
e2e_wait_penmark_exit
[[ $PENMARK_STATUS == 0 ]] || e2e_fail "penmark ended with status $PENMARK_STATUS after Exit"
cmp -s "$E2E_INI" "$E2E_TMP/ini-before" || e2e_fail "Exit changed $E2E_INI"
e2e_pass
