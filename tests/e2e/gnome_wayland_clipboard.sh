#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# GNOME's compositor (mutter nested in the test desktop, with Xwayland), which offers no data
# control, with a Wayland window (weston-terminal) holding the focus. Penmark runs through
# Xwayland by its own choice: a signature and a default quotation asked for from a later start
# reach the Wayland clipboard (wl-paste) without a word, and the terminal keeps the focus. Run on
# Wayland itself (QT_QPA_PLATFORM=wayland), a signature asked for while the terminal has the
# focus brings a message box, and its OK puts the signature on the clipboard: the write is made
# while the box still has the focus (mutter refuses one from a program without the focus).
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
# shellcheck source=scripts/lib/mutter.sh
source "$E2E_SOURCE_DIR/../../scripts/lib/mutter.sh"

if ! mutter_require_tools || ! desktop_check_tools wayland weston-terminal wl-copy wl-paste; then
    e2e_log "SKIP: no mutter or no Wayland tools on this machine"
    exit 77
fi
E2E_DESKTOP_START=desktop_start_display
e2e_setup
E2E_CLEANUP_HOOKS+=(_end_terminals mutter_stop)
mutter_start_wayland || e2e_fail "mutter did not start as a Wayland compositor"
e2e_log "mutter on $WAYLAND_DISPLAY, Xwayland on $MUTTER_X_DISPLAY"
unset QT_QPA_PLATFORM
export DISPLAY=$MUTTER_X_DISPLAY XAUTHORITY=$MUTTER_XAUTHORITY

TERMINALS=()
_end_terminals() {
    local pid
    for pid in "${TERMINALS[@]}"; do
        desktop_end_pid "$pid" weston-terminal
    done
}
# No X11 window is active: the focus is on a Wayland window.
_wayland_window_focused() {
    [[ $(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null) == *'# 0x0' ]]
}
# start_terminal: a new weston-terminal, which takes the focus.
start_terminal() {
    desktop_spawn "$E2E_TMP/terminal-${#TERMINALS[@]}.log" weston-terminal
    TERMINALS+=("$DESKTOP_SPAWNED")
}
# Keys go to mutter's window on the X desktop, and from there to its focused window.
mutter_key() {
    DISPLAY=$DESKTOP_DISPLAY xdotool mousemove --window "$MUTTER_WINDOW" 400 300 key "$1"
}

PENMARK_STARTS=$((PENMARK_STARTS + 1))
desktop_spawn "$E2E_TMP/penmark-$PENMARK_STARTS.log" "$E2E_PROGRAM"
PENMARK_PID=$DESKTOP_SPAWNED
desktop_poll "$E2E_WAIT" _e2e_penmark_window_up || e2e_fail "penmark's window did not appear on Xwayland"
start_terminal
desktop_poll "$E2E_WAIT" _wayland_window_focused || e2e_fail "the terminal did not take the focus"

printf 'before' | timeout 5 wl-copy
e2e_wl_expect_clipboard before
e2e_ask --signature 1
e2e_wl_expect_clipboard "Please Type Your Penmark."
printf 'one\ntwo\n' | timeout 5 wl-copy
e2e_wl_expect_clipboard $'one\ntwo\n'
e2e_ask --quote
e2e_wl_expect_clipboard $'>>one\n>>two\n'
_wayland_window_focused || e2e_fail "the focus left the terminal"
e2e_terminate_penmark

# On Wayland itself.
PENMARK_STARTS=$((PENMARK_STARTS + 1))
wayland_log=$E2E_TMP/penmark-$PENMARK_STARTS.log
desktop_spawn "$wayland_log" env QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}detect_leaks=0" "$E2E_PROGRAM"
PENMARK_PID=$DESKTOP_SPAWNED
desktop_poll "$E2E_WAIT" e2e_wayland_focused "$wayland_log" 1 ||
    e2e_fail "penmark's palette did not come up on Wayland"
# _terminal_focused: the keyboard left Penmark's window last.
_terminal_focused() {
    awk '/wl_keyboard@[0-9]+\.enter\(/ { inside = 1 } /wl_keyboard@[0-9]+\.leave\(/ { inside = 0 }
         END { exit inside }' "$wayland_log"
}
start_terminal
desktop_poll "$E2E_WAIT" _terminal_focused || e2e_fail "the terminal did not take the focus"
printf 'before' | timeout 5 wl-copy
e2e_wl_expect_clipboard before
QT_QPA_PLATFORM=wayland e2e_ask --signature 1
desktop_poll "$E2E_WAIT" e2e_wayland_focused "$wayland_log" 2 ||
    e2e_fail "no message box took the keyboard focus on Wayland"
mutter_key Return
e2e_wl_expect_clipboard "Please Type Your Penmark."
e2e_terminate_penmark
e2e_pass
