#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Started before any notifier panel (the session starts programs in any order), Penmark
# registers its item as soon as a panel comes up, and again after the panel has been restarted;
# the panel's menu for it runs its commands each time.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
# shellcheck source=tests/e2e/sni.sh
source "$E2E_SOURCE_DIR/sni.sh"

sni_e2e_setup late
e2e_start_penmark window
sni_panel_start || e2e_fail "the notifier panel did not start"
sni_e2e_wait_item
e2e_log "the panel came up after penmark"
sni_e2e_pick "Signature Type 1"
e2e_expect_clipboard "Please Type Your Penmark."

sni_panel_stop
printf '%s' "something else" | xclip -selection clipboard -i
e2e_expect_clipboard "something else"
sni_panel_start || e2e_fail "the notifier panel did not start again"
sni_e2e_wait_item
e2e_log "the panel came back"
sni_e2e_pick "Signature Type 1"
e2e_expect_clipboard "Please Type Your Penmark."

e2e_terminate_penmark
e2e_pass
