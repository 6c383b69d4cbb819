#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# In a Wayland session (weston nested in the test desktop, with Xwayland) Penmark runs through
# Xwayland: a signature and a default quotation asked for from outside (a later start with
# --signature 1 and --quote, as a panel's menu asks while another program has the focus) reach
# the Wayland clipboard, read back with wl-paste. The position stored at SIGTERM is the one X11
# reports. Run on Wayland itself (QT_QPA_PLATFORM=wayland), where a window does not know where
# it stands, Penmark keeps the stored position instead of writing one it cannot know; a notifier
# panel that starts after it gets its icon; and "Signature 1" picked in the panel's menu, which
# the compositor would drop, brings a message box whose OK (a key press in Penmark's own window)
# puts the signature on the clipboard. Without the panel's tools a later start asks instead.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
# shellcheck source=tests/e2e/sni.sh
source "$E2E_SOURCE_DIR/sni.sh"

e2e_weston_setup

PENMARK_STARTS=$((PENMARK_STARTS + 1))
desktop_spawn "$E2E_TMP/penmark-$PENMARK_STARTS.log" "$E2E_PROGRAM"
PENMARK_PID=$DESKTOP_SPAWNED
desktop_poll "$E2E_WAIT" _e2e_penmark_window_up ||
    e2e_fail "penmark's window did not appear on Xwayland"
e2e_log "penmark's window $PENMARK_WINDOW on Xwayland"

printf 'before' | timeout 5 wl-copy
e2e_wl_expect_clipboard before
e2e_ask --signature 1
e2e_wl_expect_clipboard "Please Type Your Penmark."
printf 'one\ntwo' | timeout 5 wl-copy
e2e_wl_expect_clipboard $'one\ntwo'
e2e_ask --quote
e2e_wl_expect_clipboard $'>>one\n>>two'

read -r x y < <(desktop_frame_position "$PENMARK_WINDOW")
e2e_terminate_penmark
e2e_expect_ini Startup Config_X1 $((x * E2E_TWIPS_PER_PIXEL))
e2e_expect_ini Startup Config_Y1 $((y * E2E_TWIPS_PER_PIXEL))

# On Wayland itself, with a session bus of its own for the notifier panel that comes later.
with_panel=0
if sni_require_tools; then
    with_panel=1
    E2E_CLEANUP_HOOKS+=(sni_stop)
    sni_bus_start || e2e_fail "no private session bus"
fi
# Its windows are not on the X display; the Wayland protocol log tells when
# its message box has the keyboard focus: a second toplevel, then a keyboard enter.
e2e_write_ini '[Startup]' 'Config_X1=1365' 'Config_Y1=2025'
PENMARK_STARTS=$((PENMARK_STARTS + 1))
wayland_log=$E2E_TMP/penmark-$PENMARK_STARTS.log
# In the sanitizer build: Qt's Wayland plugin still holds the clipboard's last text when the
# program ends, and it is unloaded before the leak check runs, so its frames cannot be named in a
# suppression; the leak check is left out for this one run.
desktop_spawn "$wayland_log" env QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}detect_leaks=0" "$E2E_PROGRAM"
PENMARK_PID=$DESKTOP_SPAWNED
desktop_poll "$E2E_WAIT" e2e_wayland_focused "$wayland_log" 1 || e2e_fail "penmark's palette did not come up on Wayland"

if ((with_panel)); then
    # The panel draws on the X desktop; the item it shows is Penmark's on Wayland.
    DISPLAY=$DESKTOP_DISPLAY sni_panel_start || e2e_fail "the notifier panel did not start"
    sni_e2e_wait_item
    e2e_log "the panel came up after penmark on Wayland"
fi

printf 'before' | timeout 5 wl-copy
e2e_wl_expect_clipboard before
# Signature 1 from the panel's menu, or where there is no panel, from a later start.
if ((with_panel)); then
    DISPLAY=$DESKTOP_DISPLAY sni_e2e_pick "Signature Type 1"
else
    QT_QPA_PLATFORM=wayland e2e_ask --signature 1
fi
desktop_poll "$E2E_WAIT" e2e_wayland_focused "$wayland_log" 2 ||
    e2e_fail "no message box took the keyboard focus on Wayland"
# The Wayland desktop is weston's window on the X desktop; keys go to its focused window.
DISPLAY=$DESKTOP_DISPLAY xdotool key Return
e2e_wl_expect_clipboard "Please Type Your Penmark."

e2e_terminate_penmark
e2e_expect_ini Startup Config_X1 1365
e2e_expect_ini Startup Config_Y1 2025
e2e_pass
