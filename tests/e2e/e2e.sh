# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Steps shared by the end-to-end tests. A test script sources this file with the path of the
# built program as its first argument, calls e2e_setup, drives Penmark and ends with e2e_pass.
#
# Each test has a desktop of its own (scripts/lib/desktop.sh), a settings folder of its own
# (XDG_CONFIG_HOME in a temporary folder) and therefore a clipboard of its own. Every wait is
# a poll with a deadline, and every process the test starts is ended by its pid on the way out.

set -uo pipefail

E2E_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/lib/desktop.sh
source "$E2E_SOURCE_DIR/../../scripts/lib/desktop.sh"

E2E_PROGRAM=${1:?usage: $0 PATH_TO_PENMARK}
E2E_NAME=$(basename "$0" .sh)
E2E_WAIT=${E2E_WAIT:-20}
E2E_TMP=
PENMARK_PID=
PENMARK_WINDOW=
PENMARK_ICON=
PENMARK_STARTS=0
E2E_INI=
# Commands that e2e_cleanup runs after ending Penmark and before ending the desktop (a test's
# own panel or bus, say).
E2E_CLEANUP_HOOKS=()
# What e2e_start_penmark starts the program with: a command in front of it (nohup, say) and
# arguments after it.
E2E_LAUNCHER=()
E2E_ARGS=()
# What e2e_setup starts the desktop with: desktop_start (X server, openbox, tray), or
# desktop_start_display (the X server alone) for a test that brings its own window manager.
E2E_DESKTOP_START=desktop_start

# Palette buttons: 300 x 300 twips at these left edges, top 0, in the main window's client
# area. 15 twips per pixel on the test desktop (96 dots per inch).
E2E_TWIPS_PER_PIXEL=15
declare -A E2E_BUTTON_LEFT=([1]=0 [2]=320 [3]=640 [設]=960 [引]=1280)

e2e_log() {
    printf '%s: %s\n' "$E2E_NAME" "$*" >&2
}

e2e_cleanup() {
    local status=$?
    trap - EXIT INT TERM
    if [[ -n $E2E_XCLIP_PID ]]; then
        desktop_end_pid "$E2E_XCLIP_PID" xclip
    fi
    if [[ -n $PENMARK_PID ]]; then
        desktop_end_pid "$PENMARK_PID" penmark
    fi
    local hook
    for hook in "${E2E_CLEANUP_HOOKS[@]}"; do
        $hook
    done
    desktop_stop
    if [[ -n $E2E_TMP ]]; then
        rm -rf "$E2E_TMP"
    fi
    exit "$status"
}

e2e_setup() {
    # Without the desktop's tools the test cannot run here: it is skipped (CTest counts status
    # 77 as skipped), and desktop_require_tools has said which tools are missing.
    desktop_require_tools || {
        e2e_log "SKIP: the test desktop's tools are not installed"
        exit 77
    }
    [[ -x $E2E_PROGRAM ]] || {
        e2e_log "no program at $E2E_PROGRAM"
        exit 1
    }
    rm -f "$PWD/$E2E_NAME.failure.png"
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/penmark-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM

    export XDG_CONFIG_HOME=$E2E_TMP/config
    export XDG_RUNTIME_DIR=$E2E_TMP/runtime
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    E2E_INI=$XDG_CONFIG_HOME/Penmark/Penmark.ini
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
    # Qt on X11 with no D-Bus session: the tray icon is an XEmbed window that trayer holds.
    export QT_QPA_PLATFORM=xcb
    unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER WAYLAND_DISPLAY
    unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_FONT_DPI
    unset QT_ENABLE_HIGHDPI_SCALING QT_STYLE_OVERRIDE
    # The sanitizer build's leak check knows libdbus's own leak (scripts/test.sh passes the same).
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$E2E_SOURCE_DIR/../lsan.supp}

    "$E2E_DESKTOP_START" "$E2E_TMP/desktop" || e2e_fail "the test desktop did not start"
    e2e_log "desktop on $DISPLAY"
}

# e2e_weston_setup: the desktop without a tray and weston nested in it, with Xwayland
# (scripts/lib/weston.sh); Penmark then chooses its window system by itself, and the X11 tools
# look at Xwayland (DISPLAY). Skips the test (77) where weston's tools are missing.
e2e_weston_setup() {
    # shellcheck source=scripts/lib/weston.sh
    source "$E2E_SOURCE_DIR/../../scripts/lib/weston.sh"
    if ! weston_require_tools; then
        e2e_log "SKIP: no nested Wayland desktop on this machine"
        exit 77
    fi
    export DESKTOP_WITH_TRAY=0
    e2e_setup
    E2E_CLEANUP_HOOKS+=(weston_stop)
    weston_start || e2e_fail "weston did not start"
    e2e_log "weston on $WAYLAND_DISPLAY, Xwayland on $WESTON_X_DISPLAY"
    unset QT_QPA_PLATFORM
    export DISPLAY=$WESTON_X_DISPLAY
}

# e2e_wl_expect_clipboard TEXT: waits until the Wayland clipboard (read with wl-paste) holds
# exactly TEXT.
_e2e_wl_clipboard_is() {
    timeout 5 wl-paste -n >"$E2E_TMP/wl-clipboard" 2>/dev/null &&
        cmp -s "$E2E_TMP/wl-clipboard" "$E2E_TMP/wl-expected"
}
e2e_wl_expect_clipboard() {
    printf '%s' "$1" >"$E2E_TMP/wl-expected"
    desktop_poll "$E2E_WAIT" _e2e_wl_clipboard_is || {
        od -c "$E2E_TMP/wl-clipboard" | head -n 20 >&2
        e2e_fail "the Wayland clipboard does not hold '$1'"
    }
}

# e2e_wl_offer TEXT: another Wayland program (wl-copy) takes the clipboard with TEXT.
e2e_wl_offer() {
    printf '%s' "$1" | timeout 5 wl-copy || e2e_fail "wl-copy could not take the clipboard"
    e2e_wl_expect_clipboard "$1"
}

# e2e_ask COMMAND...: a later start that hands a command to the running copy and ends.
e2e_ask() {
    timeout 20 "$E2E_PROGRAM" "$@" >"$E2E_TMP/ask.log" 2>&1 ||
        e2e_fail "penmark $* ended with status $?: $(cat "$E2E_TMP/ask.log")"
}

# e2e_ask_failed TEXT ARG...: as e2e_ask, but the running copy tells the later start that the
# command failed: status 1 and one line on stderr that holds TEXT.
e2e_ask_failed() {
    local text=$1 status=0
    shift
    timeout 20 "$E2E_PROGRAM" "$@" >"$E2E_TMP/ask.out" 2>"$E2E_TMP/ask.log" || status=$?
    [[ $status == 1 && $(wc -l <"$E2E_TMP/ask.log") == 1 && ! -s $E2E_TMP/ask.out &&
        $(cat "$E2E_TMP/ask.log") == "penmark: "*"$text"* ]] ||
        e2e_fail "penmark $* ended with status $status, not 1 and '$text': $(cat "$E2E_TMP/ask.log")"
    e2e_log "penmark $*: $(cat "$E2E_TMP/ask.log")"
}

# e2e_wayland_focused LOG N: Penmark on Wayland itself, run with WAYLAND_DEBUG=client into LOG,
# has made N toplevel windows, and a window of it has had the keyboard focus since the Nth (its
# windows are not on any X display: the protocol log tells).
e2e_wayland_focused() {
    desktop_pid_alive "$PENMARK_PID" || return 2
    awk -v n="$2" '/xdg_surface@[0-9]+\.get_toplevel\(/ { toplevels++ }
         toplevels >= n && /wl_keyboard@[0-9]+\.enter\(/ { found = 1 }
         END { exit !found }' "$1"
}

e2e_fail() {
    e2e_log "FAIL: $*"
    local popups
    if [[ -n $PENMARK_PID ]] && popups=$(desktop_popups "$PENMARK_PID"); then
        e2e_log "penmark has a popup on the screen: $(tr '\n' ' ' <<<"$popups")"
    fi
    if [[ -n $DESKTOP_DISPLAY ]]; then
        local shot=$PWD/$E2E_NAME.failure.png
        if desktop_screenshot "$shot" 2>/dev/null; then
            e2e_log "screenshot of the desktop: $shot"
        fi
    fi
    local log
    for log in "$E2E_TMP"/penmark-*.log; do
        [[ -s $log ]] || continue
        e2e_log "---- $(basename "$log") ----"
        cat "$log" >&2
    done
    if [[ -n $E2E_INI && -f $E2E_INI ]]; then
        e2e_log "---- $E2E_INI ----"
        cat "$E2E_INI" >&2
    fi
    exit 1
}

e2e_pass() {
    e2e_log "PASS"
    exit 0
}

# e2e_write_ini LINE...: the settings file, one line per argument, written before Penmark
# starts. Values are in QSettings' INI form: \r\n inside a value is a CR LF.
e2e_write_ini() {
    mkdir -p "$(dirname "$E2E_INI")"
    printf '%s\n' "$@" >"$E2E_INI"
}

# e2e_ini_value GROUP KEY: prints the raw value of KEY in [GROUP]; fails when it is missing.
e2e_ini_value() {
    [[ -f $E2E_INI ]] || return 1
    awk -v group="[$1]" -v key="$2=" '
        $0 == group { inside = 1; next }
        /^\[/ { inside = 0 }
        inside && index($0, key) == 1 { print substr($0, length(key) + 1); found = 1; exit }
        END { exit !found }' "$E2E_INI"
}

_e2e_penmark_window_up() {
    desktop_pid_alive "$PENMARK_PID" || return 2
    PENMARK_WINDOW=$(desktop_window "$PENMARK_PID" Penmark) || return 1
}

_e2e_penmark_icon_up() {
    desktop_pid_alive "$PENMARK_PID" || return 2
    PENMARK_ICON=$(desktop_tray_icon "$PENMARK_PID") || return 1
}

_e2e_penmark_up() {
    _e2e_penmark_window_up || return
    _e2e_penmark_icon_up
}

# e2e_wait_icon: waits for penmark's icon to be docked in the tray (again).
e2e_wait_icon() {
    PENMARK_ICON=
    desktop_poll "$E2E_WAIT" _e2e_penmark_icon_up ||
        e2e_fail "penmark's tray icon did not appear in the tray within ${E2E_WAIT}s"
    e2e_log "tray icon $PENMARK_ICON"
}

# e2e_start_penmark [window]: starts the program and waits for its main window and its tray
# icon, or with "window" for the main window alone (on a desktop whose tray is not up yet).
e2e_start_penmark() {
    local wait_for=_e2e_penmark_up
    [[ ${1:-} == window ]] && wait_for=_e2e_penmark_window_up
    PENMARK_STARTS=$((PENMARK_STARTS + 1))
    local log=$E2E_TMP/penmark-$PENMARK_STARTS.log
    desktop_spawn "$log" "${E2E_LAUNCHER[@]}" "$E2E_PROGRAM" "${E2E_ARGS[@]}"
    PENMARK_PID=$DESKTOP_SPAWNED
    PENMARK_WINDOW=
    PENMARK_ICON=
    if ! desktop_poll "$E2E_WAIT" "$wait_for"; then
        if desktop_pid_gone "$PENMARK_PID"; then
            e2e_fail "penmark ended at start"
        fi
        e2e_fail "penmark's window 'Penmark' (${PENMARK_WINDOW:-not found}) and tray icon" \
            "(${PENMARK_ICON:-not found}) did not both appear within ${E2E_WAIT}s"
    fi
    E2E_LAST_PLACE=
    desktop_poll "$E2E_WAIT" _e2e_window_settled "$PENMARK_WINDOW" ||
        e2e_fail "penmark's window did not settle on the screen within ${E2E_WAIT}s"
    e2e_log "penmark pid $PENMARK_PID: window $PENMARK_WINDOW, tray icon $PENMARK_ICON"
}

# e2e_later_start ARG...: starts the program again while a copy runs, as a desktop shortcut
# does; it must hand over to the running copy and end by itself, with status 0.
e2e_later_start() {
    PENMARK_STARTS=$((PENMARK_STARTS + 1))
    local log=$E2E_TMP/penmark-$PENMARK_STARTS.log pid status=0
    "$E2E_PROGRAM" "$@" </dev/null >"$log" 2>&1 &
    pid=$!
    if ! desktop_poll "$E2E_WAIT" desktop_pid_gone "$pid"; then
        kill -KILL "$pid"
        e2e_fail "'penmark $*' still runs ${E2E_WAIT}s after it was started"
    fi
    wait "$pid" || status=$?
    [[ $status == 0 ]] || e2e_fail "'penmark $*' ended with status $status: $(cat "$log")"
    [[ ! -s $log ]] || e2e_fail "'penmark $*' wrote: $(cat "$log")"
}

# e2e_later_start_refused TEXT ARG...: starts the program again while a copy runs; the running
# copy refuses the command, and the later start ends by itself with status 1 and one line on
# stderr that holds TEXT.
e2e_later_start_refused() {
    local text=$1 pid status=0 err
    shift
    PENMARK_STARTS=$((PENMARK_STARTS + 1))
    local log=$E2E_TMP/penmark-$PENMARK_STARTS
    "$E2E_PROGRAM" "$@" </dev/null >"$log.out" 2>"$log.err" &
    pid=$!
    if ! desktop_poll "$E2E_WAIT" desktop_pid_gone "$pid"; then
        kill -KILL "$pid"
        e2e_fail "'penmark $*' still runs ${E2E_WAIT}s after it was started"
    fi
    wait "$pid" || status=$?
    err=$(cat "$log.err")
    [[ $status == 1 ]] || e2e_fail "'penmark $*' ended with status $status, not 1: $err"
    [[ $(wc -l <"$log.err") == 1 && $err == "penmark: "*"$text"* ]] ||
        e2e_fail "'penmark $*' did not say in one line '$text': $err"
    [[ ! -s $log.out ]] || e2e_fail "'penmark $*' wrote to stdout: $(cat "$log.out")"
    e2e_log "penmark $*: $err"
}

# e2e_second_start: a plain second start while the first copy runs; it must hand over to the
# first and end by itself, with status 0.
e2e_second_start() {
    e2e_later_start
}

# e2e_wait_penmark_exit: waits for the program to end; its exit status goes to
# PENMARK_STATUS.
PENMARK_STATUS=
e2e_wait_penmark_exit() {
    if ! desktop_poll "$E2E_WAIT" desktop_pid_gone "$PENMARK_PID"; then
        e2e_fail "penmark (pid $PENMARK_PID) still runs ${E2E_WAIT}s later"
    fi
    PENMARK_STATUS=0
    wait "$PENMARK_PID" || PENMARK_STATUS=$?
    PENMARK_PID=
}

# e2e_terminate_penmark: SIGTERM, as the desktop sends when it closes the program; Penmark
# must end by itself, with status 0.
e2e_terminate_penmark() {
    kill -TERM "$PENMARK_PID"
    e2e_wait_penmark_exit
    [[ $PENMARK_STATUS == 0 ]] || e2e_fail "penmark ended with status $PENMARK_STATUS after SIGTERM"
}

e2e_pointer_to_icon() {
    local width height
    eval "$(xdotool getwindowgeometry --shell "$PENMARK_ICON")"
    width=$WIDTH
    height=$HEIGHT
    xdotool mousemove --window "$PENMARK_ICON" $((width / 2)) $((height / 2))
}

# e2e_press_icon BUTTON: a press and release of mouse BUTTON (1 left, 3 right) on the icon.
e2e_press_icon() {
    e2e_pointer_to_icon
    xdotool click "$1"
}

e2e_pointer_away() {
    xdotool mousemove 640 400
}

_e2e_popup_shown() {
    desktop_popups "$PENMARK_PID" >/dev/null
}

_e2e_no_popup() {
    ! desktop_popups "$PENMARK_PID" >/dev/null
}

# e2e_wait_popup: waits for Penmark's popup menu to be on the screen.
# e2e_open_menu: a right press on the icon until the menu shows. An icon that has only just been
# docked may take a moment before it takes input; a press it misses is repeated, every 2 s.
e2e_open_menu() {
    local tries
    for tries in 1 2 3 4 5; do
        e2e_pointer_to_icon
        xdotool click 3
        if desktop_poll 2 _e2e_popup_shown; then
            ((tries == 1)) || e2e_log "the menu opened on press $tries"
            return 0
        fi
    done
    e2e_fail "no popup menu of penmark appeared after $tries right presses on the icon"
}

_e2e_popup_found() {
    E2E_POPUP=$(desktop_popups "$PENMARK_PID" | head -n 1)
    [[ -n $E2E_POPUP ]]
}

# e2e_open_menu_at SIDE: one right click on the left or the right half of the icon; waits for the
# menu and puts its window in E2E_POPUP. Two presses within the desktop's double-click time and
# distance make a double-click, which opens no menu, so a test that opens the menu again soon
# presses the two halves in turn.
e2e_open_menu_at() {
    local width height
    eval "$(xdotool getwindowgeometry --shell "$PENMARK_ICON")"
    width=$WIDTH
    height=$HEIGHT
    local x=$((width / 5))
    [[ $1 == right ]] && x=$((width - 1 - width / 5))
    xdotool mousemove --window "$PENMARK_ICON" "$x" $((height / 2)) click 3
    desktop_poll "$E2E_WAIT" _e2e_popup_found || e2e_fail "no popup menu of penmark appeared within ${E2E_WAIT}s"
}

e2e_wait_popup() {
    desktop_poll "$E2E_WAIT" _e2e_popup_shown ||
        e2e_fail "no popup menu of penmark appeared within ${E2E_WAIT}s"
}

e2e_wait_no_popup() {
    desktop_poll "$E2E_WAIT" _e2e_no_popup ||
        e2e_fail "penmark's popup menu ($(desktop_popups "$PENMARK_PID" | tr '\n' ' ')) is" \
            "still on the screen ${E2E_WAIT}s later"
}

# ---- Menu entries picked by their captions -------------------------------------------------
# A test names the entry it picks ("Telephone Memo") and never counts: the keys that reach it
# come from the menu as the program builds it, so a new entry moves no other test's pick. The
# tray menu's captions are those that menu_captions (built beside the tests) prints with the
# test's settings; a notifier panel's are those the program exports (sni_e2e_pick).
E2E_MENU_CAPTIONS=${E2E_MENU_CAPTIONS:-$(dirname "$E2E_PROGRAM")/../../tests/e2e/menu_captions}

# e2e_menu_captions: the tray menu's entries from the top, one a line, "-" for a separator.
e2e_menu_captions() {
    [[ -x $E2E_MENU_CAPTIONS ]] || e2e_fail "no menu_captions at $E2E_MENU_CAPTIONS (build the tests)"
    env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=offscreen \
        "$E2E_MENU_CAPTIONS" 2>"$E2E_TMP/menu_captions.log" ||
        e2e_fail "menu_captions failed: $(cat "$E2E_TMP/menu_captions.log")"
}

# e2e_entry_above CAPTION: reads a menu's entries (one a line, "-" for a separator) and prints
# how many entries and how many separators stand above the entry CAPTION, for a test that finds
# the entry by where a menu draws it. Fails when no entry or more than one has that caption.
e2e_entry_above() {
    local caption=$1 entries above
    entries=$(cat)
    above=$(awk -v caption="$caption" '
        $0 == "-" { separators++; next }
        $0 == caption { found++; at = entries " " separators + 0 }
        { entries++ }
        END { if (found == 1) print at; exit found != 1 }' <<<"$entries") || {
        e2e_log "the menu's entries:"
        printf '%s\n' "$entries" >&2
        e2e_fail "the menu has no entry, or more than one, with the caption '$caption'"
    }
    printf '%s\n' "$above"
}

# e2e_entry_position CAPTION: reads a menu's entries as e2e_entry_above does and prints where
# CAPTION stands among the entries, from 1, separators not counted: the number of Down presses
# that reach it in a menu opened with no entry chosen.
e2e_entry_position() {
    local entries _
    read -r entries _ < <(e2e_entry_above "$1") || exit 1
    printf '%s\n' $((entries + 1))
}

# e2e_menu_keys CAPTION: prints the keys that pick the tray menu's entry CAPTION in a menu
# opened with no entry chosen: Down to it, then Return.
e2e_menu_keys() {
    local position i keys=()
    position=$(e2e_menu_captions | e2e_entry_position "$1") || exit 1
    for ((i = 0; i < position; i++)); do
        keys+=(Down)
    done
    printf '%s ' "${keys[@]}" Return
}

# e2e_pick_menu CAPTION: picks the entry CAPTION of Penmark's menu that is open on the screen
# (e2e_open_menu, e2e_wait_popup).
e2e_pick_menu() {
    local keys
    keys=$(e2e_menu_keys "$1") || exit 1
    # shellcheck disable=SC2086 # one key a word
    xdotool key $keys
}

# e2e_press_palette N: a left click in the middle of palette button N ("1", "2", "3", "設" or
# "引").
e2e_press_palette() {
    local left=${E2E_BUTTON_LEFT[$1]}
    local x=$(((left + 150) / E2E_TWIPS_PER_PIXEL)) y=$((150 / E2E_TWIPS_PER_PIXEL))
    xdotool mousemove --window "$PENMARK_WINDOW" "$x" "$y" click 1
}

# e2e_clipboard FILE: the desktop clipboard's text, byte for byte, into FILE.
e2e_clipboard() {
    timeout 5 xclip -o -selection clipboard >"$1" 2>/dev/null
}

_e2e_clipboard_is() {
    e2e_clipboard "$E2E_TMP/clipboard" && cmp -s "$E2E_TMP/clipboard" "$1"
}

# e2e_expect_clipboard TEXT: waits until the clipboard holds exactly TEXT.
e2e_expect_clipboard() {
    printf '%s' "$1" >"$E2E_TMP/expected"
    if ! desktop_poll "$E2E_WAIT" _e2e_clipboard_is "$E2E_TMP/expected"; then
        e2e_log "expected on the clipboard:"
        od -c "$E2E_TMP/expected" >&2
        e2e_log "found:"
        od -c "$E2E_TMP/clipboard" >&2
        e2e_fail "the clipboard did not come to hold the expected text within ${E2E_WAIT}s"
    fi
}

# e2e_offer TEXT: another program (xclip) owns the clipboard with TEXT, until something else
# takes it over; the test's cleanup ends it.
E2E_XCLIP_PID=
e2e_offer() {
    [[ -z $E2E_XCLIP_PID ]] || desktop_end_pid "$E2E_XCLIP_PID" xclip
    printf '%s' "$1" >"$E2E_TMP/offered"
    xclip -quiet -selection clipboard -i "$E2E_TMP/offered" >"$E2E_TMP/xclip.log" 2>&1 &
    E2E_XCLIP_PID=$!
    e2e_expect_clipboard "$1"
}

# e2e_expect_clipboard_not TEXT: the clipboard does not hold TEXT now (a test's starting point).
e2e_expect_clipboard_not() {
    printf '%s' "$1" >"$E2E_TMP/expected"
    if _e2e_clipboard_is "$E2E_TMP/expected"; then
        e2e_fail "the clipboard holds the expected text before the test did anything"
    fi
}

# e2e_window_at X Y: the main window's frame has its top-left corner at X, Y (pixels).
_e2e_window_at() {
    [[ $(desktop_frame_position "$PENMARK_WINDOW") == "$1 $2" ]]
}

e2e_expect_window_at() {
    desktop_poll "$E2E_WAIT" _e2e_window_at "$1" "$2" ||
        e2e_fail "the main window's frame is at $(desktop_frame_position "$PENMARK_WINDOW")," \
            "not at $1 $2"
}

e2e_move_window() {
    xdotool windowmove "$PENMARK_WINDOW" "$1" "$2"
    e2e_expect_window_at "$1" "$2"
}

# e2e_expect_ini GROUP KEY VALUE
e2e_expect_ini() {
    local value
    value=$(e2e_ini_value "$1" "$2") || e2e_fail "[$1] $2 is not in $E2E_INI"
    [[ $value == "$3" ]] || e2e_fail "[$1] $2 is '$value', expected '$3'"
}

# ---- The windows that commands open ------------------------------------------------------

E2E_WINDOW=
_e2e_window_up() {
    E2E_WINDOW=$(desktop_window "$PENMARK_PID" "$1")
}
_e2e_window_gone() {
    ! desktop_window "$PENMARK_PID" "$1" >/dev/null
}
_e2e_has_focus() {
    [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]
}

# Framed and still: the window manager has put its frame around the window, and the window stood
# at the same place at the last poll (on a loaded machine the frame comes a moment after the
# window, and a click aimed before that lands beside its target).
E2E_LAST_PLACE=
_e2e_window_settled() {
    local place
    xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' || return 1
    place=$(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left|Width:|Height:/ { print $NF }' |
        tr '\n' ' ')
    [[ -n $place && $place == "$E2E_LAST_PLACE" ]] && return 0
    E2E_LAST_PLACE=$place
    return 1
}

# e2e_wait_window TITLE: waits for penmark's window TITLE, framed and settled; its id goes to
# E2E_WINDOW.
e2e_wait_window() {
    desktop_poll "$E2E_WAIT" _e2e_window_up "$1" ||
        e2e_fail "no window '$1' appeared within ${E2E_WAIT}s"
    E2E_LAST_PLACE=
    desktop_poll "$E2E_WAIT" _e2e_window_settled "$E2E_WINDOW" ||
        e2e_fail "the window '$1' did not settle on the screen within ${E2E_WAIT}s"
    e2e_log "window '$1': $E2E_WINDOW"
}

# e2e_expect_centred WINDOW WHAT: WINDOW's frame is centred on the screen by its outer size:
# left = (screen width - outer width) / 2, rounded to the nearest pixel, halves away from zero.
e2e_expect_centred() {
    local width height left right top bottom outer_w outer_h screen_w screen_h
    read -r width height < <(desktop_window_size "$1")
    read -r left right top bottom < <(desktop_frame_extents "$1")
    outer_w=$((width + left + right)) outer_h=$((height + top + bottom))
    screen_w=${DESKTOP_SCREEN_SIZE%x*} screen_h=${DESKTOP_SCREEN_SIZE#*x}
    E2E_CENTRED="$(((screen_w - outer_w + 1) / 2)) $(((screen_h - outer_h + 1) / 2))"
    _e2e_centred() {
        [[ $(desktop_frame_position "$1") == "$E2E_CENTRED" ]]
    }
    desktop_poll "$E2E_WAIT" _e2e_centred "$1" ||
        e2e_fail "$2 (outer ${outer_w}x${outer_h}) has its frame at" \
            "$(desktop_frame_position "$1"), not at $E2E_CENTRED"
}

# e2e_expect_frame_at WINDOW "X Y" WHAT: WINDOW's outer frame has its top-left corner at X, Y;
# e2e_expect_client_at the same for the window itself (its client area). Pixels.
_e2e_frame_is() {
    [[ $(desktop_frame_position "$1") == "$2" ]]
}
_e2e_client_is() {
    local x y width
    read -r x y width < <(desktop_window_place "$1")
    [[ "$x $y" == "$2" ]]
}
e2e_expect_frame_at() {
    desktop_poll "$E2E_WAIT" _e2e_frame_is "$1" "$2" ||
        e2e_fail "$3 has its frame at $(desktop_frame_position "$1"), not at $2"
}
e2e_expect_client_at() {
    desktop_poll "$E2E_WAIT" _e2e_client_is "$1" "$2" ||
        e2e_fail "$3 has its client area at $(desktop_window_place "$1" | cut -d' ' -f1,2)," \
            "not at $2"
}

# e2e_wait_focus WINDOW TITLE: waits until WINDOW (called TITLE) has the keyboard focus.
e2e_wait_focus() {
    desktop_poll "$E2E_WAIT" _e2e_has_focus "$1" || e2e_fail "the window '$2' did not get the focus"
}

# e2e_start_other_window: another program's window (an xmessage, standing for the mail being
# written), made active; its id goes to E2E_OTHER. Skips the test (77) without xmessage.
E2E_OTHER=
E2E_OTHER_PID=
_e2e_end_other() {
    desktop_end_pid "$E2E_OTHER_PID" xmessage
}
_e2e_other_window_up() {
    desktop_pid_alive "$E2E_OTHER_PID" || return 2
    # xmessage puts no pid on its window; its class tells it.
    E2E_OTHER=$(xdotool search --onlyvisible --class '^Xmessage$' 2>/dev/null | head -n 1)
    [[ -n $E2E_OTHER ]]
}
e2e_start_other_window() {
    command -v xmessage >/dev/null 2>&1 || {
        e2e_log "SKIP: no xmessage"
        exit 77
    }
    E2E_CLEANUP_HOOKS+=(_e2e_end_other)
    desktop_spawn "$E2E_TMP/xmessage.log" xmessage -geometry +400+300 "the mail being written"
    E2E_OTHER_PID=$DESKTOP_SPAWNED
    desktop_poll "$E2E_WAIT" _e2e_other_window_up || e2e_fail "the xmessage window did not appear"
    xdotool windowactivate "$E2E_OTHER" 2>/dev/null
    e2e_wait_focus "$E2E_OTHER" xmessage
}

# e2e_expect_focus_stays WHEN: the other window still has the focus, and a second later too.
_e2e_focus_moved() {
    ! _e2e_has_focus "$E2E_OTHER"
}
e2e_expect_focus_stays() {
    if desktop_poll 1 _e2e_focus_moved; then
        e2e_fail "the focus moved to $(xdotool getactivewindow) $1"
    fi
}

# e2e_wait_window_gone TITLE WHEN: waits for the window TITLE to close; WHEN ends the message.
e2e_wait_window_gone() {
    desktop_poll "$E2E_WAIT" _e2e_window_gone "$1" || e2e_fail "the window '$1' is still open $2"
}

# e2e_window_stays TITLE: true when the window TITLE is still open a second later.
e2e_window_stays() {
    ! desktop_poll 1 _e2e_window_gone "$1"
}

# e2e_click_at WINDOW "X Y": a left click at X, Y twips in WINDOW's client area.
e2e_click_at() {
    local x y
    read -r x y <<<"$2"
    xdotool mousemove --window "$1" $((x / E2E_TWIPS_PER_PIXEL)) $((y / E2E_TWIPS_PER_PIXEL)) \
        click 1
}

# e2e_paste TEXT: enters TEXT where the keyboard focus is by pasting it (Ctrl+V) from the
# clipboard, which xclip holds for it. Typing kanji with xdotool remaps a spare key for every
# character, and on a loaded machine the program can read a key after its mapping has moved on.
e2e_paste() {
    printf '%s' "$1" >"$E2E_TMP/paste"
    xclip -selection clipboard -i "$E2E_TMP/paste" >/dev/null 2>&1 ||
        e2e_fail "xclip could not take the clipboard"
    desktop_poll "$E2E_WAIT" _e2e_clipboard_is "$E2E_TMP/paste" ||
        e2e_fail "the text to paste did not reach the clipboard"
    xdotool key ctrl+v
}
