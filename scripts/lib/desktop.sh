# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# A private X desktop for Penmark: Xvfb on a free display, openbox as the window manager and
# trayer as an XEmbed tray host, plus the helpers that find Penmark's windows on it.
#
# Source this file, then:
#   desktop_start DIR    start the desktop, logs and state under DIR; exports DISPLAY
#   desktop_start_display DIR   the X server alone, for what needs no window manager or tray
#   desktop_stop         end every process desktop_start started, by its pid
#   desktop_screenshot FILE
#
# Every wait here polls against a deadline; nothing sleeps for long without looking.

DESKTOP_SCREEN_SIZE=${DESKTOP_SCREEN_SIZE:-1280x1024}
# 96 dots per inch: 15 twips per pixel.
DESKTOP_DPI=96
DESKTOP_WAIT_SECONDS=${DESKTOP_WAIT_SECONDS:-20}

DESKTOP_DIR=
DESKTOP_DISPLAY=
DESKTOP_XVFB_PID=
DESKTOP_WM_PID=
DESKTOP_TRAY_PID=
DESKTOP_TRAY_PANEL=

desktop_log() {
    printf '%s\n' "$*" >&2
}

# desktop_poll SECONDS COMMAND...: run COMMAND every 0.1 s until it succeeds (status 0) or
# SECONDS have passed (status 1). A COMMAND status of 2 means it can never succeed: stop.
desktop_poll() {
    local seconds=$1 status
    shift
    local deadline=$((SECONDS + seconds))
    while true; do
        status=0
        "$@" || status=$?
        if ((status == 0)); then
            return 0
        fi
        if ((status == 2 || SECONDS >= deadline)); then
            return 1
        fi
        sleep 0.1
    done
}

# desktop_pid_alive PID: true while PID runs. A child that has ended but not yet been
# waited for (a zombie) counts as ended.
desktop_pid_alive() {
    local stat
    [[ -r /proc/$1/stat ]] || return 1
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}

desktop_pid_gone() {
    ! desktop_pid_alive "$1"
}

# desktop_end_pid PID [NAME]: SIGTERM, up to 5 s to end, then SIGKILL; reaps it when it is a
# child of this shell.
desktop_end_pid() {
    local pid=$1 name=${2:-process}
    [[ -n $pid ]] || return 0
    if desktop_pid_alive "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        if ! desktop_poll 5 desktop_pid_gone "$pid"; then
            desktop_log "desktop: $name (pid $pid) ignored SIGTERM; sending SIGKILL"
            kill -KILL "$pid" 2>/dev/null || true
            desktop_poll 5 desktop_pid_gone "$pid" || true
        fi
    fi
    wait "$pid" 2>/dev/null || true
}

# desktop_spawn LOG COMMAND...: starts COMMAND in the background in a session of its own, so a
# Ctrl-C on the terminal reaches only the script, which then ends it by its pid. Its pid goes
# to DESKTOP_SPAWNED. (setsid execs COMMAND in place: a background child of a script is no
# process group leader, so setsid has no need to fork.)
DESKTOP_SPAWNED=
desktop_spawn() {
    local log=$1
    shift
    setsid "$@" </dev/null >"$log" 2>&1 &
    DESKTOP_SPAWNED=$!
}

# desktop_program_env DIR: what a program measured on this desktop runs with: X11 through xcb,
# no D-Bus session (the tray is trayer's XEmbed one), its settings and runtime folders in DIR.
desktop_program_env() {
    export QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LC_ALL=C.UTF-8
    unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER WAYLAND_DISPLAY
    export XDG_CONFIG_HOME=$1/config XDG_RUNTIME_DIR=$1/runtime
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# desktop_check_tools WHO TOOL...: true when every TOOL is on the PATH; otherwise names the
# missing ones, for WHO.
desktop_check_tools() {
    local who=$1 missing=() tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    if ((${#missing[@]} > 0)); then
        desktop_log "$who: missing tools: ${missing[*]} (scripts/deps.sh test installs them)"
        return 1
    fi
}

desktop_require_tools() {
    desktop_check_tools desktop Xvfb openbox trayer xdotool xwininfo xprop xclip import
}

_desktop_display_ready() {
    desktop_pid_alive "$DESKTOP_XVFB_PID" || return 2
    [[ -s $DESKTOP_DIR/display ]] && [[ $(tail -c 1 "$DESKTOP_DIR/display" | od -An -c) == *'\n'* ]]
}

# desktop_wm_ready PID NAME: the window manager PID runs and has announced itself on the
# screen under NAME.
desktop_wm_ready() {
    local check
    desktop_pid_alive "$1" || return 2
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
    [[ $check == *'window id #'* ]] || return 1
    xprop -id "${check##* }" _NET_WM_NAME 2>/dev/null | grep -q "\"$2\""
}

# The panel that holds the icons: trayer's viewable window of class "panel".
_desktop_tray_panel() {
    desktop_pid_alive "$DESKTOP_TRAY_PID" || return 2
    local id
    id=$(xdotool search --all --onlyvisible --pid "$DESKTOP_TRAY_PID" --classname '^panel$' \
        2>/dev/null | head -n 1)
    [[ -n $id ]] || return 1
    DESKTOP_TRAY_PANEL=$id
}

# desktop_start_display DIR: the X server alone (Xvfb on a free display), logs and state under
# DIR; exports DISPLAY. desktop_start adds the window manager and the tray; desktop_stop ends
# whichever runs.
desktop_start_display() {
    DESKTOP_DIR=$1
    mkdir -p "$DESKTOP_DIR"
    desktop_check_tools desktop Xvfb || return 1

    rm -f "$DESKTOP_DIR/display"
    # -displayfd: Xvfb picks a free display and writes its number once it accepts clients.
    setsid Xvfb -displayfd 3 -screen 0 "${DESKTOP_SCREEN_SIZE}x24" -dpi "$DESKTOP_DPI" \
        -nolisten tcp -noreset 3>"$DESKTOP_DIR/display" \
        </dev/null >"$DESKTOP_DIR/xvfb.log" 2>&1 &
    DESKTOP_XVFB_PID=$!
    if ! desktop_poll "$DESKTOP_WAIT_SECONDS" _desktop_display_ready; then
        desktop_log "desktop: Xvfb did not report a display; its log:"
        cat "$DESKTOP_DIR/xvfb.log" >&2
        desktop_stop
        return 1
    fi
    DESKTOP_DISPLAY=:$(tr -d '\n' <"$DESKTOP_DIR/display")
    export DISPLAY=$DESKTOP_DISPLAY
    unset WAYLAND_DISPLAY
}

desktop_start() {
    desktop_require_tools || return 1
    desktop_start_display "$1" || return 1
    # A plain desktop colour, so that screenshots show the windows' edges.
    if command -v xsetroot >/dev/null 2>&1; then
        xsetroot -solid '#3b6e8f' || true
    fi

    # The window manager gets a configuration folder of its own, so a user's openbox
    # settings do not change the desktop.
    mkdir -p "$DESKTOP_DIR/wm-config"
    desktop_spawn "$DESKTOP_DIR/openbox.log" \
        env XDG_CONFIG_HOME="$DESKTOP_DIR/wm-config" openbox --sm-disable
    DESKTOP_WM_PID=$DESKTOP_SPAWNED
    if ! desktop_poll "$DESKTOP_WAIT_SECONDS" desktop_wm_ready "$DESKTOP_WM_PID" Openbox; then
        desktop_log "desktop: openbox did not start; its log:"
        cat "$DESKTOP_DIR/openbox.log" >&2
        desktop_stop
        return 1
    fi

    if [[ ${DESKTOP_WITH_TRAY:-1} == 1 ]]; then
        desktop_start_tray || {
            desktop_stop
            return 1
        }
    fi
}

# desktop_start_tray: starts the tray host (trayer) on the running desktop and waits for its
# panel. desktop_start does this unless DESKTOP_WITH_TRAY=0; a test of a tray that comes late, or
# comes back, calls it itself.
desktop_start_tray() {
    local attempt
    # trayer now and then starts without ever showing its panel (seen on a loaded machine); a
    # second start is then tried before giving up.
    for attempt in 1 2 3; do
        desktop_spawn "$DESKTOP_DIR/trayer.log" \
            trayer --edge bottom --align right --widthtype request --height 24 \
            --SetDockType true --SetPartialStrut true --transparent false --expand true
        DESKTOP_TRAY_PID=$DESKTOP_SPAWNED
        # The panel shows once trayer runs. An icon that asks for the tray before trayer has
        # taken the tray selection is docked when trayer announces it (Qt watches for that), so
        # waiting for the icon itself, as the callers do, is what counts.
        if desktop_poll $((DESKTOP_WAIT_SECONDS / 2)) _desktop_tray_panel; then
            return 0
        fi
        desktop_log "desktop: trayer showed no panel (attempt $attempt); its log:"
        cat "$DESKTOP_DIR/trayer.log" >&2
        desktop_end_pid "$DESKTOP_TRAY_PID" trayer
        DESKTOP_TRAY_PID=
    done
    return 1
}

# desktop_stop_tray: ends the tray host, as when it crashes or the panel is restarted.
desktop_stop_tray() {
    desktop_end_pid "$DESKTOP_TRAY_PID" trayer
    DESKTOP_TRAY_PID='' DESKTOP_TRAY_PANEL=''
}

desktop_stop() {
    desktop_end_pid "$DESKTOP_TRAY_PID" trayer
    desktop_end_pid "$DESKTOP_WM_PID" openbox
    desktop_end_pid "$DESKTOP_XVFB_PID" Xvfb
    DESKTOP_TRAY_PID='' DESKTOP_WM_PID='' DESKTOP_XVFB_PID='' DESKTOP_TRAY_PANEL=''
}

_desktop_screen_settled() {
    import -window root -depth 8 "rgb:$DESKTOP_DIR/screen.next" 2>/dev/null || return 1
    if [[ -f $DESKTOP_DIR/screen.last ]] && cmp -s "$DESKTOP_DIR/screen.last" "$DESKTOP_DIR/screen.next"; then
        return 0
    fi
    mv "$DESKTOP_DIR/screen.next" "$DESKTOP_DIR/screen.last"
    return 1
}

# desktop_screenshot FILE: a PNG of the whole screen, once it has stopped changing (windows
# paint a moment after they appear), or after 5 s.
desktop_screenshot() {
    rm -f "$DESKTOP_DIR/screen.last" "$DESKTOP_DIR/screen.next"
    desktop_poll 5 _desktop_screen_settled || true
    rm -f "$DESKTOP_DIR/screen.last" "$DESKTOP_DIR/screen.next"
    import -window root +set date:create +set date:modify -define png:exclude-chunks=date,time \
        "png:$1"
}

# ---- Penmark's windows ------------------------------------------------------------------
# Qt puts _NET_WM_PID on every window it creates, so the pid of the process we started tells
# its windows from everyone else's.

# desktop_tray_icon PID: prints the X window of PID's tray icon, a viewable window that
# trayer's panel holds (XEmbed reparents the icon into the panel).
desktop_tray_icon() {
    local pid=$1 id hex panel_ids=" "
    [[ -n $DESKTOP_TRAY_PANEL ]] || return 1
    for hex in $(xwininfo -tree -id "$DESKTOP_TRAY_PANEL" 2>/dev/null |
        awk '$1 ~ /^0x[0-9a-f]+$/ { print $1 }'); do
        panel_ids+="$((hex)) "
    done
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        if [[ $panel_ids == *" $id "* ]]; then
            printf '%s\n' "$id"
            return 0
        fi
    done
    return 1
}

# desktop_window PID TITLE: prints the viewable top-level window of PID whose title is TITLE.
desktop_window() {
    local pid=$1 title=$2 id
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        if [[ $(xdotool getwindowname "$id" 2>/dev/null) == "$title" ]] &&
            xwininfo -stats -id "$id" 2>/dev/null | grep -q 'Override Redirect State: no'; then
            printf '%s\n' "$id"
            return 0
        fi
    done
    return 1
}

# desktop_popups PID: prints the popup windows of PID that are on the screen: viewable,
# override-redirect windows placed directly on the root window (the tray icon sits in the
# panel instead), leaving out tooltips.
desktop_popups() {
    local pid=$1 id info found=1
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        info=$(xwininfo -children -stats -id "$id" 2>/dev/null) || continue
        [[ $info == *'Override Redirect State: yes'* ]] || continue
        [[ $info == *'Parent window id: '*' (the root window)'* ]] || continue
        if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP
        then
            continue
        fi
        printf '%s\n' "$id"
        found=0
    done
    return $found
}

# desktop_window_size WINDOW: prints "WIDTH HEIGHT" of the window itself (its client area).
desktop_window_size() {
    xwininfo -id "$1" | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w, h }'
}

# desktop_window_place WINDOW: prints "X Y WIDTH" of the window itself on the screen.
desktop_window_place() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
        /^  Width:/ { w = $2 } END { print x, y, w }'
}

# desktop_frame_extents WINDOW: prints "LEFT RIGHT TOP BOTTOM", the frame the window manager put
# round it.
desktop_frame_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,//g'
}

# desktop_frame_position WINDOW: prints "X Y", the top-left corner of the window's outer
# frame on the screen (the window's own corner less the frame that the window manager adds).
desktop_frame_position() {
    local id=$1 info x y extents left top
    info=$(xwininfo -id "$id" 2>/dev/null) || return 1
    x=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info")
    y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info")
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null)
    if [[ $extents =~ =\ *([0-9]+),\ *([0-9]+),\ *([0-9]+),\ *([0-9]+) ]]; then
        left=${BASH_REMATCH[1]}
        top=${BASH_REMATCH[3]}
    else
        left=0
        top=0
    fi
    printf '%d %d\n' $((x - left)) $((y - top))
}
