#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/run.sh's private virtual desktop keeps Penmark's settings in a folder of its own, and
# commands reach the copy that runs there: a second run-desktop.sh (what a second run.sh with a
# command runs) hands its command to that copy, and so does the program started by hand on that
# desktop's display with the user's own settings folder, instead of starting a copy of its own.
# A run that ends as a log-off does (SIGTERM, Penmark stores its palette position) writes the
# private Penmark.ini and leaves the user's own settings untouched.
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

# The user's own settings, where Penmark would look without the private folder, and the
# desktop's, each with signatures of its own.
mkdir -p "$work/home/.config/Penmark" "$work/state/desktop-settings/Penmark" "$work/runtime"
chmod 700 "$work/runtime"
printf '[Datas]\nPenmark1=the user'"'"'s own one\nPenmark2=the user'"'"'s own two\n' \
    >"$work/home/.config/Penmark/Penmark.ini"
cp "$work/home/.config/Penmark/Penmark.ini" "$work/user-settings-before"
printf '[Datas]\nPenmark1=the desktop'"'"'s one\nPenmark2=the desktop'"'"'s two\n' \
    >"$work/state/desktop-settings/Penmark/Penmark.ini"
# The environment of the user's terminal, which has no display.
user_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home"
    XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime")
as_user() {
    "${user_env[@]}" "$@"
}
run_desktop=$source_dir/scripts/lib/run-desktop.sh

as_user bash "$run_desktop" --running "$work/state" && fail "a desktop runs before it was started"
"${user_env[@]}" setsid bash "$run_desktop" "$program" "$work/state" </dev/null >"$work/run.log" 2>&1 &
run_pid=$!

running() {
    desktop_pid_alive "$run_pid" || return 2
    # grep's status 2 (no log yet) would tell desktop_poll to give up: not yet is status 1.
    grep -qs '^run: Penmark is running' "$work/run.log" || return 1
}
desktop_poll 60 running || fail "Penmark did not come up on the virtual desktop"
[[ -s $work/state/penmark-desktop.png ]] || fail "no screenshot in the state folder"

display=$(sed -n 's/^run: virtual desktop on DISPLAY=//p' "$work/run.log")
[[ -n $display ]] || fail "the desktop's display is not in the output"
grep -q "^run: to send it a command.*scripts/run.sh --signature 1.*DISPLAY=$display " \
    "$work/run.log" || fail "the output does not say how to send a command"
as_user bash "$run_desktop" --running "$work/state" || fail "the running desktop is not found"

# clipboard: the text on the desktop's clipboard.
clipboard() {
    DISPLAY=$display timeout 10 xclip -selection clipboard -o 2>/dev/null
}
# expect_command WHAT TEXT COMMAND...: COMMAND, run as the user runs it, ends by itself with
# status 0 (a copy of its own would run on) and the desktop's clipboard then holds TEXT.
expect_command() {
    local what=$1 text=$2 status=0
    shift 2
    as_user timeout -s KILL 30 "$@" </dev/null >"$work/command.log" 2>&1 || status=$?
    [[ $status == 0 ]] || fail "$what ended with status $status: $(cat "$work/command.log")"
    clipboard_is() { [[ $(clipboard) == "$text" ]]; }
    desktop_poll 20 clipboard_is || fail "$what: the clipboard holds '$(clipboard)', not '$text'"
}
# run.sh's own path once it has found the desktop running.
expect_command "a second run-desktop.sh --signature 1" "the desktop's one" \
    bash "$run_desktop" "$program" "$work/state" --signature 1
grep -q "^run: Penmark runs on the virtual desktop already (DISPLAY=$display); handing it: --signature 1" \
    "$work/command.log" || fail "the second run-desktop.sh said: $(cat "$work/command.log")"
# Typed by hand, as the first output line suggests, with the user's own settings folder.
expect_command "DISPLAY=$display penmark --signature 2 by hand" "the desktop's two" \
    env DISPLAY="$display" "$program" --signature 2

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
as_user bash "$run_desktop" --running "$work/state" && fail "the ended desktop is still found"
echo "run desktop: commands reach its copy, private settings kept, the user's untouched, 0 failed"
