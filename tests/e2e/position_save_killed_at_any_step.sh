#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The position is saved at SIGTERM in one save of both keys: a kill at any step of closing
# down leaves the old corner or the new one, never a new left edge with the old top. strace,
# attached once the window is up, kills the program (SIGKILL) at the N-th link, rename or sync
# after it, each in a run of its own; a program that saved the two keys one after the other
# would be caught between the first save's rename and the second's link.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

command -v strace >/dev/null 2>&1 || {
    e2e_log "SKIP: strace is not installed (scripts/deps.sh test installs it)"
    exit 77
}

e2e_setup

STRACE_PID=
_e2e_stop_strace() {
    [[ -z $STRACE_PID ]] || desktop_end_pid "$STRACE_PID" strace
    STRACE_PID=
}
E2E_CLEANUP_HOOKS+=(_e2e_stop_strace)

# Attached once the program's main thread, where the close-time save runs, has strace as its
# tracer (strace's own message may come later, and its log may not be made yet).
_e2e_strace_attached() {
    desktop_pid_alive "$STRACE_PID" || return 2
    awk '/^TracerPid:/ { exit !($2 != 0) }' "/proc/$PENMARK_PID/status" 2>/dev/null
}

# kill_at SYSCALLS WHEN: one run killed at the WHEN-th call of SYSCALLS after SIGTERM.
kill_at() {
    local syscalls=$1 when=$2 log=$E2E_TMP/strace-$1-$2.log
    e2e_write_ini '[Startup]' 'Config_X1=1500' 'Config_Y1=1200'
    e2e_start_penmark
    e2e_move_window 400 300
    strace -f -p "$PENMARK_PID" -o /dev/null -e trace="$syscalls" \
        -e inject="$syscalls:signal=SIGKILL:when=$when" 2>"$log" &
    STRACE_PID=$!
    desktop_poll "$E2E_WAIT" _e2e_strace_attached ||
        e2e_fail "strace did not attach to penmark: $(cat "$log")"
    kill -TERM "$PENMARK_PID"
    e2e_wait_penmark_exit
    wait "$STRACE_PID" 2>/dev/null || true
    STRACE_PID=
    local x y
    x=$(e2e_ini_value Startup Config_X1) || e2e_fail "$syscalls #$when: Config_X1 is gone"
    y=$(e2e_ini_value Startup Config_Y1) || e2e_fail "$syscalls #$when: Config_Y1 is gone"
    case "$x $y" in
        "1500 1200" | "6000 4500") ;;
        *) e2e_fail "killed at $syscalls #$when (status $PENMARK_STATUS): the file holds $x $y" ;;
    esac
    e2e_log "killed at $syscalls #$when: status $PENMARK_STATUS, position $x $y"
    local leftover
    leftover=$(find "$(dirname "$E2E_INI")" -mindepth 1 ! -name Penmark.ini ! -name .Penmark.ini.new)
    [[ -z $leftover ]] || e2e_fail "killed at $syscalls #$when: left $leftover"
}

kills=0
for step in "linkat 1" "linkat 2" "rename,renameat,renameat2 1" "rename,renameat,renameat2 2" \
    "fsync 1" "fsync 2" "fsync 3" "fsync 4"; do
    # shellcheck disable=SC2086
    kill_at $step
    [[ $PENMARK_STATUS == 137 ]] && kills=$((kills + 1))
done
# The save's first steps did kill it: the runs above are not all clean exits.
((kills >= 4)) || e2e_fail "only $kills of the runs were killed during the save"
e2e_pass
