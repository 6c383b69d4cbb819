#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# weston, Penmark on Wayland itself with the focus on its palette: an X11 program (xclip, through
# Xwayland) takes the clipboard, and weston gives that a newer serial than the last input event
# Penmark saw. A default quotation then quotes the text, but weston drops the write without a
# word: Penmark finds that the compositor never announced its text, says so in a message box (and
# to the later start that gave the command, which ends with status 1), and the clipboard keeps
# xclip's text. The next quotation, written on the OK of the box that asks
# for a click, quotes what the clipboard holds (xclip's text), not Penmark's own refused text.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
e2e_weston_setup

PENMARK_STARTS=$((PENMARK_STARTS + 1))
wayland_log=$E2E_TMP/penmark-$PENMARK_STARTS.log
desktop_spawn "$wayland_log" env QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}detect_leaks=0" "$E2E_PROGRAM"
PENMARK_PID=$DESKTOP_SPAWNED
desktop_poll "$E2E_WAIT" e2e_wayland_focused "$wayland_log" 1 ||
    e2e_fail "penmark's palette did not come up on Wayland"

# (No wl-paste before the quotation: on weston it takes the focus for a moment.)
e2e_offer $'x1\n'
# Xwayland hands xclip's text on to weston, which offers it to Penmark a moment later: the
# quotation must not come before that offer (it would find the clipboard empty).
_offered() {
    grep -qE 'wl_data_device@[0-9]+\.selection\(wl_data_offer@' "$wayland_log"
}
desktop_poll "$E2E_WAIT" _offered || e2e_fail "weston never offered xclip's text to Penmark"
QT_QPA_PLATFORM=wayland e2e_ask_failed "The desktop did not take the text onto the clipboard" --quote
# The write went out, and a message box came after it.
_refusal_shown() {
    awk '/wl_data_device@[0-9]+\.set_selection\(wl_data_source@/ { written = 1 }
         written && /xdg_surface@[0-9]+\.get_toplevel\(/ { boxed = 1 }
         boxed && /wl_keyboard@[0-9]+\.enter\(/ { found = 1 }
         END { exit !found }' "$wayland_log"
}
desktop_poll "$E2E_WAIT" _refusal_shown || e2e_fail "no message box told of the refused write"
e2e_expect_clipboard $'x1\n'
DISPLAY=$DESKTOP_DISPLAY xdotool key Return
# weston gives the focus back to no window when the box closes: the next quotation asks for the
# click first, and writes on its OK.
QT_QPA_PLATFORM=wayland e2e_ask --quote
desktop_poll "$E2E_WAIT" e2e_wayland_focused "$wayland_log" 3 ||
    e2e_fail "no message box asked for the click on Wayland"
DISPLAY=$DESKTOP_DISPLAY xdotool key Return
e2e_wl_expect_clipboard $'>>x1\n'
e2e_terminate_penmark
e2e_pass
