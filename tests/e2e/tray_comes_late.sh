#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The session starts programs in any order: Penmark started before the tray host docks its icon
# as soon as the tray comes up, and again after the tray host has been restarted; the icon's
# menu works each time.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

export DESKTOP_WITH_TRAY=0
e2e_setup
e2e_start_penmark window

desktop_start_tray || e2e_fail "the tray host did not start"
e2e_wait_icon
e2e_log "the tray came up after penmark"
e2e_open_menu
e2e_pick_menu "Signature Type 1"
e2e_expect_clipboard "Please Type Your Penmark."
e2e_wait_no_popup

# The tray host goes away and comes back.
desktop_stop_tray
desktop_start_tray || e2e_fail "the tray host did not start again"
e2e_wait_icon
e2e_log "the tray host came back"
e2e_write_clipboard() { printf '%s' "$1" | xclip -selection clipboard -i; }
e2e_write_clipboard "something else"
e2e_expect_clipboard "something else"
e2e_open_menu
e2e_pick_menu "Signature Type 1"
e2e_expect_clipboard "Please Type Your Penmark."
e2e_wait_no_popup

e2e_terminate_penmark
e2e_pass
