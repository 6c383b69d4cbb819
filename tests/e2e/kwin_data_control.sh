#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Penmark with KDE Plasma's compositor (scripts/lib/kwin.sh: kwin_wayland on its virtual backend,
# with Xwayland), on Xwayland and then on Wayland itself, with a Wayland window (weston-terminal)
# opened after it: a signature and "Quotation (default)" asked for by later starts reach the Wayland clipboard
# over data control, read back with wl-paste; a quotation after another program's copy quotes
# that program's text; no message box comes up.
# shellcheck disable=SC2317  # the checks are called through desktop_poll
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
# shellcheck source=scripts/lib/kwin.sh
source "$E2E_SOURCE_DIR/../../scripts/lib/kwin.sh"

if ! kwin_check || ! desktop_check_tools kwin weston-terminal; then
    e2e_log "SKIP: kwin_wayland cannot run on this machine"
    exit 77
fi
export DESKTOP_WITH_TRAY=0
e2e_setup
E2E_CLEANUP_HOOKS+=(kwin_stop)
kwin_start "$E2E_TMP/kwin" || e2e_fail "kwin_wayland did not start"
unset QT_QPA_PLATFORM
e2e_write_ini '[Datas]' 'Penmark2=Second signature' 'DSymbol=">> "'

ask() {
    timeout 20 env "${PLATFORM_ENV[@]}" "$E2E_PROGRAM" "$@" >"$E2E_TMP/ask.log" 2>&1 ||
        e2e_fail "penmark $* ended with status $?: $(cat "$E2E_TMP/ask.log")"
}
# The Wayland protocol log of Penmark's own windows: toplevels made (a message box would be a
# second one).
toplevels() {
    grep -c 'xdg_surface@[0-9]*\.get_toplevel(' "$1"
}

TERMINAL_PID=
end_terminal() {
    desktop_end_pid "$TERMINAL_PID" weston-terminal
    TERMINAL_PID=
}
E2E_CLEANUP_HOOKS=(end_terminal "${E2E_CLEANUP_HOOKS[@]}")

for platform in xwayland wayland; do
    if [[ $platform == xwayland ]]; then
        PLATFORM_ENV=(DISPLAY="$KWIN_X_DISPLAY")
    else
        PLATFORM_ENV=(-u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client
            LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}detect_leaks=0")
    fi
    PENMARK_STARTS=$((PENMARK_STARTS + 1))
    log=$E2E_TMP/penmark-$PENMARK_STARTS.log
    desktop_spawn "$log" env "${PLATFORM_ENV[@]}" "$E2E_PROGRAM"
    PENMARK_PID=$DESKTOP_SPAWNED
    if [[ $platform == xwayland ]]; then
        export DISPLAY=$KWIN_X_DISPLAY
        desktop_poll "$E2E_WAIT" _e2e_penmark_window_up ||
            e2e_fail "penmark's window did not appear on Xwayland"
    else
        _palette_up() {
            desktop_pid_alive "$PENMARK_PID" || return 2
            (($(toplevels "$log") >= 1))
        }
        desktop_poll "$E2E_WAIT" _palette_up || e2e_fail "penmark's palette did not come up"
    fi
    # A Wayland window opened after the palette, the newest window, the one kwin activates.
    # (foot ends with a floating-point exception on kwin's virtual output.)
    desktop_spawn "$E2E_TMP/terminal-$platform.log" weston-terminal
    TERMINAL_PID=$DESKTOP_SPAWNED
    e2e_log "penmark on $platform (pid $PENMARK_PID), weston-terminal beside it"

    e2e_wl_offer before
    ask --signature 2
    e2e_wl_expect_clipboard "Second signature"
    e2e_wl_offer $'one\ntwo'
    ask --quote
    e2e_wl_expect_clipboard $'>> one\n>> two'
    e2e_wl_offer p1
    ask --quote
    e2e_wl_expect_clipboard ">> p1"
    if [[ $platform == wayland ]] && (($(toplevels "$log") != 1)); then
        e2e_fail "penmark opened a window besides its palette"
    fi
    desktop_pid_alive "$TERMINAL_PID" || e2e_fail "weston-terminal ended"
    end_terminal
    e2e_terminate_penmark
done
e2e_pass
