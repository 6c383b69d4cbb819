#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Started with SIGHUP ignored (nohup), Penmark keeps running when the terminal hangs up; started
# plainly, SIGHUP closes it down as SIGTERM does, position saved.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

e2e_setup

E2E_LAUNCHER=(nohup)
e2e_start_penmark window
kill -HUP "$PENMARK_PID"
sleep 2
desktop_pid_alive "$PENMARK_PID" || e2e_fail "penmark started with nohup ended on SIGHUP"
e2e_log "still running after SIGHUP under nohup"
e2e_terminate_penmark

E2E_LAUNCHER=()
e2e_start_penmark window
kill -HUP "$PENMARK_PID"
e2e_wait_penmark_exit
[[ $PENMARK_STATUS == 0 ]] || e2e_fail "penmark ended with status $PENMARK_STATUS after SIGHUP"
e2e_ini_value Startup Config_X1 >/dev/null || e2e_fail "the position was not saved at SIGHUP"
e2e_pass
