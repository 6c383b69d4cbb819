#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SIGTERM, as the desktop sends at log-out, while the settings cannot be saved (or the settings
# file is damaged and is copied aside): Penmark tells it on standard error and in a desktop
# notification, shows no message box, and ends by itself at once, with status 0, even with a
# modal window open.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

# A generous bound on the time from SIGTERM to the end. The program has less than a second; a
# message box waiting for a click would hold it for good.
END_WITHIN=5

command -v dbus-launch >/dev/null && command -v dbus-monitor >/dev/null || {
    e2e_log "SKIP: needs dbus-launch and dbus-monitor (package dbus-x11)"
    exit 77
}

e2e_setup

# A session bus of the test's own, with no notification service, and a monitor that records
# every notification sent on it.
BUS_PID=
MONITOR_PID=
stop_bus() {
    [[ -n $MONITOR_PID ]] && desktop_end_pid "$MONITOR_PID" dbus-monitor
    [[ -n $BUS_PID ]] && desktop_end_pid "$BUS_PID" dbus-daemon
}
E2E_CLEANUP_HOOKS+=(stop_bus)
eval "$(dbus-launch --sh-syntax)" || e2e_fail "dbus-launch gave no bus"
BUS_PID=$DBUS_SESSION_BUS_PID
export DBUS_SESSION_BUS_ADDRESS
MONITOR_LOG=$E2E_TMP/monitor.log
dbus-monitor --session "interface='org.freedesktop.Notifications'" >"$MONITOR_LOG" 2>&1 &
MONITOR_PID=$!

# terminate_and_expect TEXT: SIGTERM; Penmark ends within END_WITHIN seconds with status 0 and
# has written TEXT on standard error.
terminate_and_expect() {
    local text=$1 log=$E2E_TMP/penmark-$PENMARK_STARTS.log
    kill -TERM "$PENMARK_PID"
    desktop_poll "$END_WITHIN" desktop_pid_gone "$PENMARK_PID" ||
        e2e_fail "penmark still runs ${END_WITHIN}s after SIGTERM"
    PENMARK_STATUS=0
    wait "$PENMARK_PID" || PENMARK_STATUS=$?
    PENMARK_PID=
    [[ $PENMARK_STATUS == 0 ]] || e2e_fail "penmark ended with status $PENMARK_STATUS"
    grep -qF "$text" "$log" || e2e_fail "no \"$text\" on standard error"
    e2e_log "ended by itself; told: $(grep -F "$text" "$log" | head -n 1)"
}

notified() {
    grep -q 'member=Notify' "$MONITOR_LOG" && grep -qF "$1" "$MONITOR_LOG"
}

# 1. The settings folder cannot be created: a file stands where it belongs.
mkdir -p "$XDG_CONFIG_HOME"
printf 'not a folder\n' >"$XDG_CONFIG_HOME/Penmark"
e2e_start_penmark window
terminate_and_expect "The settings could not be saved to"
desktop_poll "$END_WITHIN" notified "could not be saved" ||
    e2e_fail "no desktop notification of the failure was sent"
[[ $(grep -c 'member=Notify' "$MONITOR_LOG") == 1 ]] ||
    e2e_fail "the failure of the two position keys was notified more than once"

# 2. The same, with the configuration window open (modal) when the signal comes.
E2E_ARGS=(--configure)
e2e_start_penmark window
e2e_wait_window "Penmark [Configulation]"
terminate_and_expect "The settings could not be saved to"
E2E_ARGS=()

# 3. A damaged settings file is copied aside as the position is saved.
rm -f "$XDG_CONFIG_HOME/Penmark"
e2e_write_ini '[Datas]' 'Penmark1=kept' 'a line that is not a setting'
cp "$E2E_INI" "$E2E_TMP/damaged.ini"
e2e_start_penmark window
terminate_and_expect "could not be read in full"
cmp -s "$E2E_INI.damaged" "$E2E_TMP/damaged.ini" || e2e_fail "the damaged file was not kept aside"
e2e_ini_value Startup Config_X1 >/dev/null || e2e_fail "the position was not saved"
[[ $(e2e_ini_value Datas Penmark1) == kept ]] || e2e_fail "Penmark1 was lost"
desktop_poll "$END_WITHIN" notified "could not be read in full" ||
    e2e_fail "no desktop notification of the copy was sent"
e2e_pass
