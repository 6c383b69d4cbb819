#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A right press on the tray icon opens the menu (on the press, before the button is released),
# and its first entry copies signature 1: with nothing configured yet, "Please Type Your
# Penmark.".
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

e2e_setup
e2e_start_penmark
e2e_expect_clipboard_not "Please Type Your Penmark."

e2e_pointer_to_icon
xdotool mousedown 3
e2e_wait_popup
xdotool mouseup 3
e2e_pick_menu "Signature Type 1"
e2e_expect_clipboard "Please Type Your Penmark."
e2e_wait_no_popup

# Starting and copying write no settings.
[[ ! -e $E2E_INI ]] || e2e_fail "penmark wrote $E2E_INI before it was closed"

e2e_terminate_penmark
e2e_pass
