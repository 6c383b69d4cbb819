#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A command given when Penmark does not run starts it (window and tray icon as a plain start)
# and then runs the command. What a killed copy or anyone else left in the runtime folder, an
# empty or garbage lock file and a socket file nobody listens on, does not stop the start; a
# runtime folder open to other users does, with one line that names it and status 1, and no
# copy runs.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

e2e_setup
NAME=penmark-${DISPLAY//[^A-Za-z0-9._-]/_}
LOCK=$XDG_RUNTIME_DIR/$NAME.lock
SOCKET=$XDG_RUNTIME_DIR/$NAME.socket

: >"$LOCK"
printf 'not a socket\n' >"$SOCKET"
E2E_ARGS=(--signature 1)
e2e_start_penmark
e2e_expect_clipboard "Please Type Your Penmark."
[[ -S $SOCKET ]] || e2e_fail "$SOCKET is not the running copy's socket"
# And it is the running copy: a later command goes to it.
e2e_later_start --quote-with
e2e_wait_window "Penmark[Quotation Simbol]"
e2e_terminate_penmark

# Garbage in the lock file, and the socket of a copy that was killed.
printf '\377\376garbage\000\n' >"$LOCK"
E2E_ARGS=()
e2e_start_penmark
kill -KILL "$PENMARK_PID"
e2e_wait_penmark_exit
[[ -S $SOCKET ]] || e2e_fail "the killed copy left no socket behind"
E2E_ARGS=(--signature 1)
e2e_start_penmark
e2e_expect_clipboard "Please Type Your Penmark."
e2e_terminate_penmark

# A runtime folder that others can enter is refused.
chmod 0755 "$XDG_RUNTIME_DIR"
status=0
"$E2E_PROGRAM" --signature 1 >"$E2E_TMP/refused.out" 2>"$E2E_TMP/refused.err" </dev/null || status=$?
chmod 0700 "$XDG_RUNTIME_DIR"
[[ $status == 1 ]] || e2e_fail "with the runtime folder open to others, penmark ended with $status"
[[ $(wc -l <"$E2E_TMP/refused.err") == 1 ]] || e2e_fail "not one line: $(cat "$E2E_TMP/refused.err")"
grep -q "$XDG_RUNTIME_DIR" "$E2E_TMP/refused.err" ||
    e2e_fail "the message does not name the folder: $(cat "$E2E_TMP/refused.err")"
[[ ! -s $E2E_TMP/refused.out ]] || e2e_fail "penmark wrote to stdout: $(cat "$E2E_TMP/refused.out")"
e2e_pass
