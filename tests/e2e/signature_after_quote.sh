#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A signature copied from the tray menu right after a quotation lands on the clipboard: the
# quoted text was served on Penmark's own X connection, and the copy that follows must not be
# refused by the X server for coming with an older time.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

e2e_setup
e2e_write_ini '[Datas]' 'DSymbol=">> "'
e2e_start_penmark
e2e_offer $'first\nsecond'
e2e_open_menu
e2e_pick_menu "Quotation (default)"
e2e_expect_clipboard $'>> first\n>> second'
e2e_wait_no_popup
e2e_open_menu
e2e_pick_menu "Signature Type 1"
e2e_expect_clipboard "Please Type Your Penmark."
e2e_wait_no_popup
e2e_terminate_penmark
e2e_pass
