#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Penmark ends while the clipboard holds a quotation it serves itself: the desktop's clipboard
# manager is asked to save it first and gets it whole (the manager here is selection_owner's,
# fetching the text as real managers do). With a manager that never answers, Penmark still ends
# by itself after SIGTERM (status 0, not the status of the closing-down deadline).
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

OWNER=${SELECTION_OWNER:?SELECTION_OWNER: the path of the test program selection_owner}
MANAGER_PID=
end_manager() {
    [[ -z $MANAGER_PID ]] || desktop_end_pid "$MANAGER_PID" selection_owner
    MANAGER_PID=
}
E2E_CLEANUP_HOOKS+=(end_manager)

_manager_ready() {
    grep -qx ready "$E2E_TMP/manager.log"
}

# start_manager MODE: a clipboard manager runs (selection_owner manager FILE or manager-hang).
start_manager() {
    end_manager
    : >"$E2E_TMP/manager.log"
    "$OWNER" "$1" "$E2E_TMP/saved" >"$E2E_TMP/manager.log" 2>&1 &
    MANAGER_PID=$!
    desktop_poll "$E2E_WAIT" _manager_ready || e2e_fail "the clipboard manager did not start"
}

# quote TEXT EXPECTED: Penmark runs and serves the quotation of TEXT.
quote() {
    e2e_start_penmark
    e2e_offer "$1"
    e2e_later_start --quote
    e2e_expect_clipboard "$2"
}

e2e_setup
trap e2e_cleanup EXIT
e2e_write_ini '[Datas]' 'DSymbol=">> "'

quote $'first line\n\xe3\x81\x8a\xe4\xb8\x96\xe8\xa9\xb1\n' $'>> first line\n>> \xe3\x81\x8a\xe4\xb8\x96\xe8\xa9\xb1\n'
start_manager manager
e2e_terminate_penmark
grep -qx saved "$E2E_TMP/manager.log" || e2e_fail "the manager was not given the text: $(cat "$E2E_TMP/manager.log")"
printf '%s' $'>> first line\n>> \xe3\x81\x8a\xe4\xb8\x96\xe8\xa9\xb1\n' >"$E2E_TMP/expected"
cmp -s "$E2E_TMP/saved" "$E2E_TMP/expected" || {
    od -c "$E2E_TMP/saved" >&2
    e2e_fail "the manager saved another text"
}

quote $'again\n' $'>> again\n'
start_manager manager-hang
e2e_terminate_penmark
e2e_pass
