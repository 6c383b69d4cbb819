# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# A Japanese input method on the private desktop of scripts/lib/desktop.sh: ibus-daemon with
# ibus-mozc, or fcitx5 with fcitx5-mozc, on a D-Bus session bus of its own, run as an ordinary
# user (mozc_server does not run for root, and every key then arrives unconverted).
#
# Source desktop.sh, then this file, start the desktop, then:
#   ime_check KIND           can KIND (ibus or fcitx5) run here? prints why not and fails
#   ime_start KIND DIR       the user, its bus and the input method; state under DIR
#   ime_run LOG COMMAND...   COMMAND in the background as that user with the input method's
#                            environment (QT_IM_MODULE and the bus); its pid to IME_SPAWNED
#   ime_exec COMMAND...      the same in the foreground
#   ime_launcher             the same as a prefix for another command, in IME_LAUNCHER
#   ime_share FILE           prints a path of FILE that the user can read (a copy under DIR
#                            when the user cannot reach FILE itself, as in a folder only root
#                            may enter); executables stay executable
#   ime_activate             turns the input method on in the focused window
#   ime_stop                 ends what ime_start started, by its pid
#   ime_candidate_window     prints the X window of the open candidate list, if one shows
#
# Every wait polls against a deadline (desktop_poll).

IME_KIND=
IME_DIR=
IME_USER=
IME_UID=
IME_GID=
IME_HOME=
IME_DBUS_PID=
IME_DBUS_ADDRESS=
IME_DAEMON_PID=
IME_SPAWNED=
# The unprivileged account the input method and the program run as when the caller is root.
IME_ACCOUNT=${IME_ACCOUNT:-penmark-ime}

ime_log() {
    printf 'ime: %s\n' "$*" >&2
}

# ime_check KIND: status 0 when KIND can run on this machine, else prints the reason and fails.
ime_check() {
    local tool tools=() missing=()
    case $1 in
        ibus)
            tools=(ibus-daemon ibus)
            [[ -x /usr/lib/ibus-mozc/ibus-engine-mozc ]] || missing+=(ibus-mozc)
            _ime_qt_plugin ibus || missing+=("Qt's ibus plugin (qt6-base)")
            ;;
        fcitx5)
            tools=(fcitx5 fcitx5-remote)
            [[ -e /usr/share/fcitx5/inputmethod/mozc.conf ]] || missing+=(fcitx5-mozc)
            _ime_qt_plugin fcitx5 || missing+=(fcitx5-frontend-qt6)
            ;;
        *)
            ime_log "no input method called '$1' (ibus or fcitx5)"
            return 1
            ;;
    esac
    for tool in "${tools[@]}" dbus-launch dbus-send setpriv xdotool; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    [[ -x /usr/lib/mozc/mozc_server ]] || missing+=(mozc-server)
    if ((${#missing[@]} > 0)); then
        ime_log "$1 cannot run here: missing ${missing[*]} (scripts/deps.sh installs them)"
        return 1
    fi
    if [[ $(id -u) == 0 ]] && ! id "$IME_ACCOUNT" >/dev/null 2>&1 &&
        ! command -v useradd >/dev/null 2>&1; then
        ime_log "$1 cannot run here: this runs as root, and no ordinary account can be made" \
            "(no useradd)"
        return 1
    fi
}

# _ime_qt_plugin NAME: Qt 6 has the platform input context plugin for NAME.
_ime_qt_plugin() {
    local dir
    for dir in /usr/lib/*/qt6/plugins/platforminputcontexts /usr/lib/qt6/plugins/platforminputcontexts; do
        compgen -G "$dir/lib$1*platforminputcontextplugin.so" >/dev/null && return 0
    done
    return 1
}

# _ime_account: the user to run as. Root uses (and, once, creates) an ordinary account without
# a password or a login shell; anyone else runs as themselves.
_ime_account() {
    if [[ $(id -u) != 0 ]]; then
        IME_USER=$(id -un)
    else
        if ! id "$IME_ACCOUNT" >/dev/null 2>&1; then
            useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
                "$IME_ACCOUNT" 2>/dev/null || id "$IME_ACCOUNT" >/dev/null 2>&1 || {
                ime_log "could not create the account $IME_ACCOUNT"
                return 1
            }
        fi
        IME_USER=$IME_ACCOUNT
    fi
    IME_UID=$(id -u "$IME_USER")
    IME_GID=$(id -g "$IME_USER")
}

# _ime_env: the environment every process of the session gets (one NAME=VALUE a line).
_ime_env() {
    local im=$IME_KIND
    [[ $im == fcitx5 ]] && im=fcitx
    printf '%s\n' \
        "HOME=$IME_HOME" "USER=$IME_USER" "LOGNAME=$IME_USER" "PATH=/usr/local/bin:/usr/bin:/bin" \
        "DISPLAY=$DISPLAY" "LANG=C.UTF-8" "LC_ALL=C.UTF-8" \
        "XDG_CONFIG_HOME=$IME_HOME/.config" "XDG_CACHE_HOME=$IME_HOME/.cache" \
        "XDG_DATA_HOME=$IME_HOME/.local/share" "XDG_RUNTIME_DIR=$IME_DIR/runtime" \
        "QT_IM_MODULE=$im" "GTK_IM_MODULE=$im" "XMODIFIERS=@im=$im" \
        "GSETTINGS_BACKEND=memory" "NO_AT_BRIDGE=1" "QT_QPA_PLATFORM=xcb"
    [[ -n $IME_DBUS_ADDRESS ]] && printf '%s\n' "DBUS_SESSION_BUS_ADDRESS=$IME_DBUS_ADDRESS"
    # The caller's scale and sanitizer settings go along.
    local name
    for name in QT_SCALE_FACTOR QT_FONT_DPI QT_LOGGING_RULES LSAN_OPTIONS ASAN_OPTIONS \
        UBSAN_OPTIONS; do
        if [[ -n ${!name:-} ]]; then
            printf '%s=%s\n' "$name" "${!name}"
        fi
    done
}

# _ime_as_user COMMAND...: runs COMMAND as the user, with the session's environment only.
_ime_as_user() {
    local env_lines
    mapfile -t env_lines < <(_ime_env)
    if [[ $(id -u) == 0 ]]; then
        setpriv --reuid="$IME_UID" --regid="$IME_GID" --clear-groups --inh-caps=-all \
            env -i "${env_lines[@]}" "$@"
    else
        env -i "${env_lines[@]}" "$@"
    fi
}

ime_exec() {
    _ime_as_user "$@"
}

# ime_launcher: fills IME_LAUNCHER with the command that, put in front of another, runs that
# one as the user with the session's environment; it execs the command in place, keeping the pid.
IME_LAUNCHER=()
ime_launcher() {
    local env_lines
    mapfile -t env_lines < <(_ime_env)
    IME_LAUNCHER=()
    if [[ $(id -u) == 0 ]]; then
        IME_LAUNCHER=(setpriv --reuid="$IME_UID" --regid="$IME_GID" --clear-groups --inh-caps=-all)
    fi
    IME_LAUNCHER+=(env -i "${env_lines[@]}")
}

ime_run() {
    local log=$1
    shift
    ime_launcher
    # setsid execs in place (see desktop_spawn), and so do setpriv and env: the pid is the
    # command's own.
    setsid "${IME_LAUNCHER[@]}" "$@" </dev/null >"$log" 2>&1 &
    IME_SPAWNED=$!
}

ime_share() {
    local file=$1 copy
    if _ime_as_user test -r "$file"; then
        printf '%s\n' "$file"
        return 0
    fi
    mkdir -p "$IME_DIR/shared"
    chmod 755 "$IME_DIR/shared"
    copy=$IME_DIR/shared/$(basename "$file")
    cp "$file" "$copy" && chmod a+r "$copy" && printf '%s\n' "$copy"
}

# _ime_open_path DIR: lets the user reach DIR through its parents (search permission only).
_ime_open_path() {
    local dir
    dir=$(dirname "$1")
    while [[ $dir != / ]]; do
        if [[ -O $dir ]]; then
            chmod o+x "$dir" || return 1
        fi
        dir=$(dirname "$dir")
    done
}

_ime_write_config() {
    local config=$IME_HOME/.config
    mkdir -p "$config/mozc" "$config/fcitx5/conf" "$IME_HOME/.cache" "$IME_HOME/.local/share"
    # ibus-mozc starts in Hiragana, not in direct input.
    cat >"$config/mozc/ibus_config.textproto" <<'CONF'
engines {
  name : "mozc-jp"
  longname : "Mozc"
  layout : "default"
  layout_variant : ""
  layout_option : ""
  rank : 80
}
active_on_launch: True
CONF
    # fcitx5: one group, the keyboard and Mozc; the input state is shared by all windows, as
    # the README tells users to set it.
    cat >"$config/fcitx5/profile" <<'CONF'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
CONF
    cat >"$config/fcitx5/config" <<'CONF'
[Hotkey]
EnumerateWithTriggerKeys=True

[Hotkey/TriggerKeys]
0=Control+space

[Behavior]
ActiveByDefault=True
ShareInputState=All
ShowInputMethodInformation=False
CONF
}

# _ime_bus_up: the user's session bus answers.
_ime_bus_up() {
    _ime_as_user dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.ListNames >/dev/null 2>&1
}

_ime_ibus_engine_set() {
    desktop_pid_alive "$IME_DAEMON_PID" || return 2
    # "ibus engine NAME" can report a failure and still have set it: the answer counts.
    _ime_as_user ibus engine mozc-jp >/dev/null 2>&1
    [[ $(_ime_as_user ibus engine 2>/dev/null) == mozc-jp ]]
}

_ime_fcitx5_up() {
    desktop_pid_alive "$IME_DAEMON_PID" || return 2
    _ime_as_user fcitx5-remote >/dev/null 2>&1
}

# ime_start KIND DIR
ime_start() {
    IME_KIND=$1
    IME_DIR=$2
    ime_check "$IME_KIND" || return 1
    _ime_account || return 1
    mkdir -p "$IME_DIR/home" "$IME_DIR/runtime"
    IME_HOME=$IME_DIR/home
    _ime_open_path "$IME_DIR/home" || return 1
    _ime_write_config
    if [[ $(id -u) == 0 ]]; then
        chown -R "$IME_UID:$IME_GID" "$IME_DIR"
    fi
    chmod 700 "$IME_DIR/runtime"
    chmod 755 "$IME_DIR"

    local out
    out=$(_ime_as_user dbus-launch --sh-syntax) || {
        ime_log "dbus-launch failed"
        return 1
    }
    IME_DBUS_ADDRESS=$(sed -n "s/^DBUS_SESSION_BUS_ADDRESS='\(.*\)';\$/\1/p" <<<"$out")
    IME_DBUS_PID=$(sed -n 's/^DBUS_SESSION_BUS_PID=\([0-9]*\);$/\1/p' <<<"$out")
    if [[ -z $IME_DBUS_ADDRESS || -z $IME_DBUS_PID ]]; then
        ime_log "dbus-launch printed no bus: $out"
        return 1
    fi
    desktop_poll "$DESKTOP_WAIT_SECONDS" _ime_bus_up || {
        ime_log "the session bus does not answer"
        return 1
    }

    case $IME_KIND in
    ibus)
        ime_run "$IME_DIR/ibus-daemon.log" ibus-daemon --panel=disable --replace --verbose
        IME_DAEMON_PID=$IME_SPAWNED
        desktop_poll "$DESKTOP_WAIT_SECONDS" _ime_ibus_engine_set || {
            ime_log "ibus-daemon did not take the engine mozc-jp; its log:"
            cat "$IME_DIR/ibus-daemon.log" >&2
            return 1
        } ;;
    fcitx5)
        ime_run "$IME_DIR/fcitx5.log" fcitx5 --disable=wayland,kimpanel,notificationitem,ibusfrontend,xim
        IME_DAEMON_PID=$IME_SPAWNED
        desktop_poll "$DESKTOP_WAIT_SECONDS" _ime_fcitx5_up || {
            ime_log "fcitx5 did not come up; its log:"
            cat "$IME_DIR/fcitx5.log" >&2
            return 1
        } ;;
    esac
    ime_log "$IME_KIND runs as $IME_USER (pid $IME_DAEMON_PID), bus $IME_DBUS_ADDRESS"
}

_ime_active() {
    _ime_as_user fcitx5-remote -o >/dev/null 2>&1
    [[ $(_ime_as_user fcitx5-remote 2>/dev/null) == 2 ]]
}

# ime_activate: turns the input method on for the window that has the focus (fcitx5 starts
# with it off; with its input state shared it then stays on in every window). ibus-mozc is on
# from the start.
ime_activate() {
    [[ $IME_KIND == fcitx5 ]] || return 0
    desktop_poll "$DESKTOP_WAIT_SECONDS" _ime_active || {
        ime_log "fcitx5 did not turn the input method on"
        return 1
    }
}

# ime_candidate_window: prints the candidate list's window when one is on the screen: Mozc's own
# renderer under ibus, fcitx5's input window under fcitx5.
ime_candidate_window() {
    local id width height
    for id in $(xdotool search --onlyvisible --classname '^(mozc_renderer|fcitx)$' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')"
        width=${WIDTH:-0} height=${HEIGHT:-0}
        if ((width > 1 && height > 1)); then
            printf '%s\n' "$id"
            return 0
        fi
    done
    return 1
}

# _ime_session_pids: the processes of this session: the user's processes whose HOME is the
# session's own (mozc_server and the bus leave their parent, so they are found this way).
_ime_session_pids() {
    local proc pid
    [[ -n $IME_UID && -n $IME_HOME ]] || return 0
    for proc in /proc/[0-9]*; do
        pid=${proc#/proc/}
        [[ $(stat -c %u "$proc" 2>/dev/null) == "$IME_UID" ]] || continue
        { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -qxF "HOME=$IME_HOME" || continue
        printf '%s\n' "$pid"
    done
}

ime_stop() {
    local pid
    desktop_end_pid "$IME_DAEMON_PID" "$IME_KIND"
    for pid in $(_ime_session_pids); do
        desktop_end_pid "$pid" "input method helper"
    done
    [[ -n $IME_DBUS_PID ]] && desktop_end_pid "$IME_DBUS_PID" dbus-daemon
    IME_DAEMON_PID='' IME_DBUS_PID='' IME_DBUS_ADDRESS=''
}
