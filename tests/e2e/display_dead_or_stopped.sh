#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A display that is gone or does not answer ends a start, plain or with a command, in one line
# that names it and status 1, without the toolkit's abort and without waiting for the display:
# an X server that is stopped (SIGSTOP: it accepts connections and answers nothing), a
# Wayland socket left by a compositor that has gone (with DISPLAY unset), and a Wayland socket
# whose compositor accepts and never answers. Once the X server runs again, Penmark starts on
# it as usual; the same server stopped under that running copy ends a command given to it in the
# same line and status 1, the command is not carried out later behind the user's back, and once
# the server runs again the copy carries the next command out.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

e2e_setup
STOPPED=
# The desktop's screenshot on a failure needs the X server running.
resume_display() {
    [[ -z $STOPPED ]] || kill -CONT "$DESKTOP_XVFB_PID"
    STOPPED=
}
E2E_CLEANUP_HOOKS+=(resume_display)
fail() {
    resume_display
    e2e_fail "$@"
}

# expect_refused WHAT TEXT ENV... -- ARG...: penmark ARG... with the environment changed by ENV
# (env's own arguments) ends with status 1 and one line on stderr that holds TEXT, nothing on
# stdout. A guard ends it after GUARD seconds (30 unless set), which counts as a failure.
expect_refused() {
    local what=$1 text=$2 env=() status=0 started=$SECONDS
    shift 2
    while [[ $1 != -- ]]; do
        env+=("$1")
        shift
    done
    shift
    timeout -s KILL "${GUARD:-30}" env "${env[@]}" "$E2E_PROGRAM" "$@" </dev/null \
        >"$E2E_TMP/refused.out" 2>"$E2E_TMP/refused.err" || status=$?
    local err
    err=$(cat "$E2E_TMP/refused.err")
    [[ $status == 1 ]] || fail "$what, 'penmark $*' ended with status $status: $err"
    [[ $(wc -l <"$E2E_TMP/refused.err") == 1 ]] || fail "$what, 'penmark $*' wrote not one line: $err"
    [[ $err == "penmark: "*"$text"* ]] || fail "$what, 'penmark $*' said: $err"
    [[ ! -s $E2E_TMP/refused.out ]] || fail "$what, 'penmark $*' wrote to stdout"
    e2e_log "$what, penmark $*: $err (about $((SECONDS - started)) s)"
}

kill -STOP "$DESKTOP_XVFB_PID"
STOPPED=1
for args in "" "--quote" "--memo" "--signature 2"; do
    # shellcheck disable=SC2086
    expect_refused "X server stopped" "the X display $DISPLAY (DISPLAY) does not answer" -- $args
done
resume_display

# The Wayland socket of a compositor that has gone: the file is there, nobody listens.
python3 -c 'import socket, sys; s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1])' \
    "$XDG_RUNTIME_DIR/wayland-gone"
for args in "" "--configure"; do
    # shellcheck disable=SC2086
    expect_refused "Wayland display gone" \
        "cannot connect to the Wayland display wayland-gone (WAYLAND_DISPLAY) at" \
        -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-gone -- $args
done
grep -q 'DISPLAY is not set' "$E2E_TMP/refused.err" || fail "no word of DISPLAY: $(cat "$E2E_TMP/refused.err")"

# A compositor that takes the connection and says nothing.
python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(8)
print("listening", flush=True)
time.sleep(120)' "$XDG_RUNTIME_DIR/wayland-mute" >"$E2E_TMP/mute.log" 2>&1 &
MUTE_PID=$!
end_mute() { desktop_end_pid "$MUTE_PID" "the mute compositor"; }
E2E_CLEANUP_HOOKS+=(end_mute)
desktop_poll 10 grep -q listening "$E2E_TMP/mute.log" || fail "the mute compositor did not start"
for args in "" "--about"; do
    # shellcheck disable=SC2086
    expect_refused "Wayland compositor mute" \
        "the Wayland display wayland-mute (WAYLAND_DISPLAY) does not answer" \
        -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-mute -- $args
done
end_mute

# The same X server, running again, is taken as it is.
E2E_ARGS=(--signature 1)
e2e_start_penmark
e2e_expect_clipboard "Please Type Your Penmark."

# Stopped under the running copy: a command, a window command and a plain start are refused
# in the same line, in a few seconds, and not carried out once the server runs again; the
# next command is.
e2e_offer $'a line\n'
kill -STOP "$DESKTOP_XVFB_PID"
STOPPED=1
for args in "--quote" "--memo" ""; do
    # shellcheck disable=SC2086
    GUARD=10 expect_refused "X server stopped under the running copy" \
        "the X display $DISPLAY (DISPLAY) does not answer" -- $args
done
resume_display
desktop_pid_alive "$PENMARK_PID" || e2e_fail "the running copy ended while its X server was stopped"
e2e_later_start --quote
e2e_expect_clipboard $'>>a line\n'
desktop_poll 1 _e2e_window_up "Telefhone Memo" && e2e_fail "the refused --memo opened its window later"
e2e_terminate_penmark
e2e_pass
