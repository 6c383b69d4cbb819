# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# A sway session nested in the private X desktop of desktop.sh: sway on its X11 backend (its
# output is a window on the X desktop, so xdotool's keys there reach sway's focused window), with
# Xwayland started at once, waybar as its bar with a tray (a StatusNotifierItem host), and foot
# as the Wayland window that holds the focus. Everything runs as an ordinary user on a D-Bus
# session bus of its own, since sway refuses to run as root; the account is the one ime.sh uses.
#
# Source desktop.sh and ime.sh first, start the desktop, then:
#   sway_check              can sway run here? prints why not and fails
#   sway_start DIR          the user, its bus, sway, Xwayland, waybar and foot; state under DIR;
#                           sets SWAY_WAYLAND (the compositor's socket, a full path),
#                           SWAY_X_DISPLAY (Xwayland's display) and SWAY_HOME
#   sway_launcher [wayland] fills SWAY_LAUNCHER with the prefix that runs a command as the user
#                           in the session (on Xwayland, or with "wayland" on Wayland itself)
#   sway_exec COMMAND...    COMMAND as the user in the session, in the foreground
#   sway_focused            prints the app_id (Wayland) or class (Xwayland) of the focused window
#   sway_focus APP_ID       gives the focus to the Wayland window APP_ID and waits until it has it
#   sway_wait_focused NAME  waits until the focused window's app_id or class is NAME
#   sway_stop               ends what sway_start started, by its pid
#
# Every wait polls against a deadline (desktop_poll).

SWAY_DIR=
SWAY_PID=
SWAY_HOME=
SWAY_RUNTIME=
SWAY_WAYLAND=
SWAY_WAYLAND_NAME=
SWAY_X_DISPLAY=
SWAY_SOCKET=
SWAY_BUS=
SWAY_BUS_PID=
SWAY_LAUNCHER=

sway_log() {
    printf 'sway: %s\n' "$*" >&2
}

sway_check() {
    local tool missing=()
    for tool in sway swaymsg waybar foot Xwayland wl-copy wl-paste jq setpriv dbus-launch \
        xdotool; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    if ((${#missing[@]} > 0)); then
        sway_log "cannot run here: missing ${missing[*]} (scripts/deps.sh installs them)"
        return 1
    fi
    if [[ $(id -u) == 0 ]] && ! id "$IME_ACCOUNT" >/dev/null 2>&1 &&
        ! command -v useradd >/dev/null 2>&1; then
        sway_log "cannot run here: this runs as root, and no ordinary account can be made"
        return 1
    fi
}

# _sway_env [wayland]: the session's environment, one NAME=VALUE a line.
_sway_env() {
    printf '%s\n' \
        "HOME=$SWAY_HOME" "USER=$IME_USER" "LOGNAME=$IME_USER" "PATH=/usr/local/bin:/usr/bin:/bin" \
        "LANG=C.UTF-8" "LC_ALL=C.UTF-8" "XDG_CONFIG_HOME=$SWAY_HOME/.config" \
        "XDG_CACHE_HOME=$SWAY_HOME/.cache" "XDG_DATA_HOME=$SWAY_HOME/.local/share" \
        "XDG_RUNTIME_DIR=$SWAY_RUNTIME" "GSETTINGS_BACKEND=memory" "NO_AT_BRIDGE=1"
    [[ -n $SWAY_BUS ]] && printf '%s\n' "DBUS_SESSION_BUS_ADDRESS=$SWAY_BUS"
    [[ -n $SWAY_WAYLAND ]] && printf '%s\n' "WAYLAND_DISPLAY=$SWAY_WAYLAND"
    [[ -n $SWAY_SOCKET ]] && printf '%s\n' "SWAYSOCK=$SWAY_SOCKET"
    if [[ ${1:-} == wayland ]]; then
        printf '%s\n' "QT_QPA_PLATFORM=wayland"
    elif [[ -n $SWAY_X_DISPLAY ]]; then
        printf '%s\n' "DISPLAY=$SWAY_X_DISPLAY"
    fi
    local name
    for name in QT_LOGGING_RULES LSAN_OPTIONS ASAN_OPTIONS UBSAN_OPTIONS WAYLAND_DEBUG; do
        if [[ -n ${!name:-} ]]; then
            printf '%s=%s\n' "$name" "${!name}"
        fi
    done
}

sway_launcher() {
    local env_lines
    mapfile -t env_lines < <(_sway_env "${1:-}")
    SWAY_LAUNCHER=()
    if [[ $(id -u) == 0 ]]; then
        SWAY_LAUNCHER=(setpriv --reuid="$IME_UID" --regid="$IME_GID" --clear-groups
            --inh-caps=-all)
    fi
    SWAY_LAUNCHER+=(env -i "${env_lines[@]}")
}

sway_exec() {
    sway_launcher ""
    "${SWAY_LAUNCHER[@]}" "$@"
}

_sway_up() {
    desktop_pid_alive "$SWAY_PID" || return 2
    [[ -s $SWAY_DIR/x-display ]] || return 1
    SWAY_WAYLAND_NAME=$(cd "$SWAY_RUNTIME" && compgen -G 'wayland-[0-9]*' | grep -v lock | head -n 1)
    [[ -n $SWAY_WAYLAND_NAME && -S $SWAY_RUNTIME/$SWAY_WAYLAND_NAME ]] || return 1
    SWAY_SOCKET=$(compgen -G "$SWAY_RUNTIME/sway-ipc.*.sock" | head -n 1)
    [[ -n $SWAY_SOCKET ]] || return 1
    sway_exec swaymsg -t get_version >/dev/null 2>&1
}

# _sway_tree_focused: the focused window's app_id, or its X11 class.
sway_focused() {
    sway_exec swaymsg -t get_tree 2>/dev/null |
        jq -r '.. | objects | select(.focused? == true and .pid? != null) |
               (.app_id // .window_properties.class // .name // "")' 2>/dev/null | head -n 1
}

_sway_focused_is() {
    desktop_pid_alive "$SWAY_PID" || return 2
    [[ $(sway_focused) == "$1" ]]
}

sway_wait_focused() {
    desktop_poll "$DESKTOP_WAIT_SECONDS" _sway_focused_is "$1"
}

sway_focus() {
    sway_exec swaymsg "[app_id=\"$1\"] focus" >/dev/null 2>&1
    sway_wait_focused "$1"
}

_sway_bus_up() {
    sway_exec dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.ListNames >/dev/null 2>&1
}

_sway_write_config() {
    mkdir -p "$SWAY_HOME/.config/sway" "$SWAY_HOME/.config/waybar" "$SWAY_HOME/.cache" \
        "$SWAY_HOME/.local/share"
    cat >"$SWAY_HOME/.config/sway/config" <<CONF
output * bg #3b6e8f solid_color
xwayland force
default_border normal
focus_on_window_activation focus
bar {
    swaybar_command waybar
}
exec sh -c 'printf "%s" "\$DISPLAY" >$SWAY_DIR/x-display'
exec foot cat >$SWAY_DIR/foot.log 2>&1
CONF
    cat >"$SWAY_HOME/.config/waybar/config" <<'CONF'
{
    "layer": "top",
    "position": "top",
    "height": 26,
    "modules-left": ["sway/workspaces"],
    "modules-right": ["tray"],
    "tray": { "icon-size": 20, "spacing": 4 }
}
CONF
}

sway_start() {
    SWAY_DIR=$1
    sway_check || return 1
    _ime_account || return 1
    mkdir -p "$SWAY_DIR/home" "$SWAY_DIR/runtime"
    SWAY_HOME=$SWAY_DIR/home
    SWAY_RUNTIME=$SWAY_DIR/runtime
    _ime_open_path "$SWAY_HOME" || return 1
    _sway_write_config
    if [[ $(id -u) == 0 ]]; then
        chown -R "$IME_UID:$IME_GID" "$SWAY_DIR"
    fi
    chmod 700 "$SWAY_RUNTIME"
    chmod 755 "$SWAY_DIR"

    local out
    out=$(sway_exec dbus-launch --sh-syntax) || {
        sway_log "dbus-launch failed"
        return 1
    }
    SWAY_BUS=$(sed -n "s/^DBUS_SESSION_BUS_ADDRESS='\(.*\)';\$/\1/p" <<<"$out")
    SWAY_BUS_PID=$(sed -n 's/^DBUS_SESSION_BUS_PID=\([0-9]*\);$/\1/p' <<<"$out")
    if [[ -z $SWAY_BUS || -z $SWAY_BUS_PID ]]; then
        sway_log "dbus-launch printed no bus: $out"
        return 1
    fi
    desktop_poll "$DESKTOP_WAIT_SECONDS" _sway_bus_up || {
        sway_log "the session bus does not answer"
        return 1
    }

    sway_launcher ""
    setsid "${SWAY_LAUNCHER[@]}" WLR_BACKENDS=x11 WLR_RENDERER=pixman \
        WLR_X11_OUTPUTS=1 DISPLAY="$DESKTOP_DISPLAY" sway -c "$SWAY_HOME/.config/sway/config" \
        </dev/null >"$SWAY_DIR/sway.log" 2>&1 &
    SWAY_PID=$!
    if ! desktop_poll "$DESKTOP_WAIT_SECONDS" _sway_up; then
        sway_log "sway did not come up; its log:"
        tail -n 40 "$SWAY_DIR/sway.log" >&2
        return 1
    fi
    SWAY_WAYLAND=$SWAY_RUNTIME/$SWAY_WAYLAND_NAME
    SWAY_X_DISPLAY=$(cat "$SWAY_DIR/x-display")
    sway_wait_focused foot || {
        sway_log "foot did not come up with the focus (focused: '$(sway_focused)'); its log:"
        cat "$SWAY_DIR/foot.log" >&2
        tail -n 20 "$SWAY_DIR/sway.log" >&2
        return 1
    }
    sway_log "sway (pid $SWAY_PID) as $IME_USER on $SWAY_WAYLAND, Xwayland $SWAY_X_DISPLAY," \
        "foot focused"
}

# sway_tray_items: the notifier items registered with waybar's tray, one a line.
sway_tray_items() {
    sway_exec dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
        /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems 2>/dev/null |
        sed -n 's/^ *string "\(.*\)"$/\1/p'
}

sway_stop() {
    local pid proc
    [[ -n $SWAY_PID ]] && desktop_end_pid "$SWAY_PID" sway
    # waybar, foot and Xwayland end with sway; what is left of the session goes by its HOME.
    if [[ -n $SWAY_HOME && -n ${IME_UID:-} ]]; then
        for proc in /proc/[0-9]*; do
            pid=${proc#/proc/}
            [[ $(stat -c %u "$proc" 2>/dev/null) == "$IME_UID" ]] || continue
            { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -qxF "HOME=$SWAY_HOME" ||
                continue
            desktop_end_pid "$pid" "session helper"
        done
    fi
    [[ -n $SWAY_BUS_PID ]] && desktop_end_pid "$SWAY_BUS_PID" dbus-daemon
    SWAY_PID='' SWAY_BUS_PID='' SWAY_BUS=''
}
