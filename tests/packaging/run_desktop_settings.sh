#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/run.sh's private virtual desktop keeps Penmark's settings in a folder of its own: a run
# that ends as a log-off does (SIGTERM, Penmark stores its palette position) writes that folder's
# Penmark.ini and leaves the user's own settings folder untouched.
#   run_desktop_settings.sh SOURCE_DIR PROGRAM
set -uo pipefail
source_dir=$1
program=$2
# shellcheck source=scripts/lib/desktop.sh
source "$source_dir/scripts/lib/desktop.sh"
desktop_require_tools || {
    echo "SKIP: the virtual desktop's tools are not installed"
    exit 77
}

work=$(mktemp -d "${TMPDIR:-/tmp}/penmark-run-desktop.XXXXXX")
run_pid=
cleanup() {
    [[ -n $run_pid ]] && desktop_end_pid "$run_pid" run-desktop.sh
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [[ -f $work/run.log ]] && cat "$work/run.log" >&2
    exit 1
}

# The user's own settings, where Penmark would look without the private folder.
mkdir -p "$work/home/.config/Penmark" "$work/state"
printf '[Startup]\nLeft=1500\nTop=1500\n' >"$work/home/.config/Penmark/Penmark.ini"
cp "$work/home/.config/Penmark/Penmark.ini" "$work/user-settings-before"

env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    setsid bash "$source_dir/scripts/lib/run-desktop.sh" "$program" "$work/state" \
    </dev/null >"$work/run.log" 2>&1 &
run_pid=$!

running() {
    desktop_pid_alive "$run_pid" || return 2
    # grep's status 2 (no log yet) would tell desktop_poll to give up: not yet is status 1.
    grep -qs '^run: Penmark is running' "$work/run.log" || return 1
}
desktop_poll 60 running || fail "Penmark did not come up on the virtual desktop"
[[ -s $work/state/penmark-desktop.png ]] || fail "no screenshot in the state folder"

kill -TERM "$run_pid"
desktop_poll 30 desktop_pid_gone "$run_pid" || fail "run-desktop.sh still runs 30 s after SIGTERM"
status=0
wait "$run_pid" || status=$?
run_pid=
[[ $status == 143 ]] || fail "run-desktop.sh ended with status $status after SIGTERM, not 143"
grep -q '^run: virtual desktop closed' "$work/run.log" || fail "the desktop was not closed"

private=$work/state/desktop-settings/Penmark/Penmark.ini
[[ -f $private ]] || fail "Penmark stored nothing in the private settings folder"
grep -qx '\[Startup\]' "$private" || fail "the private settings hold no palette position"
cmp -s "$work/user-settings-before" "$work/home/.config/Penmark/Penmark.ini" ||
    fail "the user's own Penmark.ini changed"
[[ $(find "$work/home/.config" -type f | wc -l) == 1 ]] ||
    fail "files appeared in the user's settings folder: $(find "$work/home/.config" -type f)"
echo "run desktop: private settings kept, the user's untouched, 0 failed"
