#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Penmark in a sway session (scripts/lib/sway.sh: sway nested in the test desktop, waybar with
# its tray, foot holding the focus), on Xwayland or on Wayland itself:
#   sway_data_control.sh PENMARK xwayland|wayland
# Sway takes no clipboard from a program without the focus, except over data control, which
# Penmark speaks. With foot focused throughout, commands from later starts (as a desktop
# shortcut asks) and from waybar's menu reach the Wayland clipboard, read back with wl-paste: two
# signatures, "Quotation (default)", Unquote and Wrap for Mail, the quotation symbol window and
# the memo (the focus goes back to foot when they close, before or after the text is written),
# and no message box comes up. Penmark's own text pasted into one of its own boxes comes
# through: the toolkit reads what the program serves. A quotation after another program took the
# clipboard again quotes that program's text, not Penmark's last one. A text of 20 MB is quoted
# whole; an owner that does not answer makes the quotation fail with a message and leaves the
# clipboard as it was; a picture is left alone.
# shellcheck disable=SC2317  # the checks are called through desktop_poll
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
# shellcheck source=scripts/lib/ime.sh
source "$E2E_SOURCE_DIR/../../scripts/lib/ime.sh"
# shellcheck source=scripts/lib/sway.sh
source "$E2E_SOURCE_DIR/../../scripts/lib/sway.sh"

PLATFORM=${2:?usage: $0 PENMARK xwayland|wayland}
E2E_NAME=sway_data_control_$PLATFORM
case $PLATFORM in
    xwayland) ON= ;;
    wayland) ON=wayland ;;
    *)
        e2e_log "no run on '$PLATFORM' (xwayland or wayland)"
        exit 2
        ;;
esac

if ! sway_check; then
    e2e_log "SKIP: sway cannot run on this machine"
    exit 77
fi
export DESKTOP_WITH_TRAY=0
e2e_setup
E2E_CLEANUP_HOOKS+=(sway_stop)
IME_DIR=$E2E_TMP/sway
sway_start "$IME_DIR" || e2e_fail "the sway session did not start"
# The program and the leak check's suppressions may lie where the ordinary user cannot go.
E2E_PROGRAM=$(ime_share "$E2E_PROGRAM") || e2e_fail "the program could not be given to $IME_USER"
if [[ $LSAN_OPTIONS =~ suppressions=([^:]+) ]]; then
    supp=$(ime_share "${BASH_REMATCH[1]}") || e2e_fail "the leak suppressions could not be shared"
    export LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$supp}
fi
if [[ $PLATFORM == wayland ]]; then
    # In the sanitizer build: Qt's Wayland plugin still holds memory of its own when the program
    # ends, unloaded before the leak check runs (as in wayland_session.sh).
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}detect_leaks=0"
fi
E2E_INI=$SWAY_HOME/.config/Penmark/Penmark.ini
SIGNATURE2=$'\u7530\u4E2D \u592A\u90CE\r\n03-1234-5678'  # 田中 太郎 CR LF the number
e2e_write_ini '[Datas]' 'Penmark1=First signature' \
    'Penmark2=\x7530\x4e2d \x592a\x90ce\r\n03-1234-5678' 'DSymbol=">>"' 'ADSymbol=#'
chown -R "$IME_UID:$IME_GID" "$SWAY_HOME/.config/Penmark"

# The root's tools look at the session: wl-paste and wl-copy at sway's socket, xdotool at the
# X desktop that sway's output is a window on.
export WAYLAND_DISPLAY=$SWAY_WAYLAND
SWAY_OUTPUT=$(xwininfo -root -tree | awk '/"wlroots - / { print $1; exit }')
[[ -n $SWAY_OUTPUT ]] || e2e_fail "sway's output window is not on the X desktop"

# ask COMMAND...: a later start, as the user in the session, that hands a command over.
ask() {
    sway_launcher "$ON"
    timeout 20 "${SWAY_LAUNCHER[@]}" "$E2E_PROGRAM" "$@" >"$E2E_TMP/ask.log" 2>&1 ||
        e2e_fail "penmark $* ended with status $?: $(cat "$E2E_TMP/ask.log")"
}
# ask_failed TEXT ARG...: as ask, but the running copy tells the later start that the command
# failed: status 1 and one line that holds TEXT.
ask_failed() {
    local text=$1 status=0
    shift
    sway_launcher "$ON"
    timeout 20 "${SWAY_LAUNCHER[@]}" "$E2E_PROGRAM" "$@" >"$E2E_TMP/ask.log" 2>&1 || status=$?
    [[ $status == 1 && $(wc -l <"$E2E_TMP/ask.log") == 1 &&
        $(cat "$E2E_TMP/ask.log") == "penmark: "*"$text"* ]] ||
        e2e_fail "penmark $* ended with status $status, not 1 and '$text': $(cat "$E2E_TMP/ask.log")"
}
# keys KEY...: keys to the window sway has focused.
keys() {
    xdotool windowfocus --sync "$SWAY_OUTPUT" 2>/dev/null
    xdotool key --delay 80 "$@"
}
type_text() {
    xdotool windowfocus --sync "$SWAY_OUTPUT" 2>/dev/null
    xdotool type --delay 80 "$1"
}
expect_foot_focused() {
    sway_wait_focused foot || e2e_fail "foot lost the focus $1 (focused: '$(sway_focused)')"
}
# Penmark's windows as sway has them: their titles, one a line.
penmark_titles() {
    sway_exec swaymsg -t get_tree 2>/dev/null |
        jq -r --argjson pid "$PENMARK_PID" '.. | objects | select(.pid? == $pid) | .name'
}
_penmark_title_shown() {
    desktop_pid_alive "$PENMARK_PID" || return 2
    penmark_titles | grep -qxF "$1"
}
_penmark_title_gone() {
    desktop_pid_alive "$PENMARK_PID" || return 2
    ! penmark_titles | grep -qxF "$1"
}
# The title of the window sway has focused, when it is Penmark's.
_penmark_focused_is() {
    desktop_pid_alive "$PENMARK_PID" || return 2
    [[ $(sway_exec swaymsg -t get_tree 2>/dev/null |
        jq -r --argjson pid "$PENMARK_PID" \
            '.. | objects | select(.focused? == true and .pid? == $pid) | .name') == "$1" ]]
}
# wait_title TITLE: Penmark's window TITLE comes up and gets the focus.
wait_title() {
    desktop_poll "$E2E_WAIT" _penmark_focused_is "$1" ||
        e2e_fail "penmark's window '$1' did not come up with the focus" \
            "(windows: $(penmark_titles | tr '\n' ','); focused: $(sway_focused))"
}
# Penmark shows its palette and no other window.
only_palette() {
    [[ $(penmark_titles | tr '\n' ',') == Penmark, ]]
}
_penmark_windows() {
    desktop_pid_alive "$PENMARK_PID" || return 2
    (($(penmark_titles | wc -l) == $1))
}
_penmark_item_up() {
    desktop_pid_alive "$PENMARK_PID" || return 2
    sway_tray_items | grep -q .
}

# ---- Penmark, with waybar's tray --------------------------------------------------------------
PENMARK_STARTS=$((PENMARK_STARTS + 1))
sway_launcher "$ON"
desktop_spawn "$E2E_TMP/penmark-$PENMARK_STARTS.log" "${SWAY_LAUNCHER[@]}" "$E2E_PROGRAM"
PENMARK_PID=$DESKTOP_SPAWNED
wait_title Penmark
desktop_poll "$E2E_WAIT" _penmark_item_up || e2e_fail "waybar's tray did not get penmark's item"
e2e_log "penmark (pid $PENMARK_PID) on $PLATFORM, its item in waybar's tray: $(sway_tray_items)"
sway_focus foot || e2e_fail "foot did not get the focus back"

# ---- Signatures and "Quotation (default)" -----------------------------------------------------
e2e_wl_offer before
ask --signature 1
e2e_wl_expect_clipboard "First signature"
ask --signature 2
e2e_wl_expect_clipboard "${SIGNATURE2//$'\r'/}"
expect_foot_focused "after the signatures"
e2e_wl_offer $'one\ntwo\n'
ask --quote
e2e_wl_expect_clipboard $'>>one\n>>two\n'
expect_foot_focused "after the quotation"
# The mail commands on the Wayland clipboard's bytes: a level of quotation off (a CR LF comes out
# as LF, U+3000 stays), and a line of 74 columns broken at the width of 70.
e2e_wl_offer $'>>one\r\n>>>>two\xe3\x80\x80\n'
ask --unquote
e2e_wl_expect_clipboard $'one\n>>two\xe3\x80\x80\n'
WORDS=$(printf 'abcd %.0s' {1..14})
e2e_wl_offer "${WORDS}abcd"
ask --wrap
e2e_wl_expect_clipboard "${WORDS}"$'\nabcd'
expect_foot_focused "after the mail commands"
only_palette || e2e_fail "a window came up: $(penmark_titles | tr '\n' ',')"

# ---- From waybar's menu ------------------------------------------------------------------------
# waybar draws Penmark's menu itself (Penmark's icon is the tray's only one, at the bar's right
# end); its entries are picked with the pointer, and the focus stays on foot. An entry is found
# by its caption in the menu as the program builds it: waybar draws the first entry's middle 15
# pixels below the icon's, each entry 24 pixels high and each separator 1.
read -r OUT_X OUT_Y < <(xwininfo -id "$SWAY_OUTPUT" |
    awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }')
ICON_X=$((OUT_X + 1024 - 14)) ICON_Y=$((OUT_Y + 13))
# The menu's white at its right end, right of the captions (the menu ends under the icon).
_waybar_menu_shown() {
    import -window root -crop "1x1+$((ICON_X - 20))+$((ICON_Y + 39))" -depth 8 txt:- 2>/dev/null |
        grep -qi '#FFFFFF'
}
# waybar_pick CAPTION: opens the menu and clicks its entry CAPTION.
waybar_pick() {
    local entries separators
    read -r entries separators < <(e2e_menu_captions | e2e_entry_above "$1") || exit 1
    xdotool mousemove "$ICON_X" "$ICON_Y" click 3
    desktop_poll "$E2E_WAIT" _waybar_menu_shown || e2e_fail "waybar's menu did not open"
    xdotool mousemove "$((ICON_X - 112))" "$((ICON_Y + 15 + 24 * entries + separators))" \
        sleep 0.3 click 1
}
e2e_wl_offer before
waybar_pick "Signature Type 2"
e2e_wl_expect_clipboard "${SIGNATURE2//$'\r'/}"
e2e_wl_offer $'three\nfour'
waybar_pick "Quotation (default)"
e2e_wl_expect_clipboard $'>>three\n>>four'
expect_foot_focused "after the entries of waybar's menu"
xdotool mousemove "$OUT_X" "$((OUT_Y + 700))"

# ---- Another program takes the clipboard after Penmark's write --------------------------------
# The next quotation quotes that program's text, not Penmark's last one.
e2e_wl_offer p1
ask --quote
e2e_wl_expect_clipboard ">>p1"
e2e_wl_offer p1

# ---- The quotation symbol window --------------------------------------------------------------
ask --quote-with
wait_title "Penmark[Quotation Simbol]"
# The box holds the stored "#"; a space after it, then Tab to "Ok" and Space.
keys End
type_text " "
keys Tab space
desktop_poll "$E2E_WAIT" _penmark_title_gone "Penmark[Quotation Simbol]" ||
    e2e_fail "the quotation symbol window did not close"
e2e_wl_expect_clipboard "# p1"
expect_foot_focused "after the quotation symbol window"

# ---- Penmark's own text pasted into its own box ---------------------------------------------
# The toolkit reads the clipboard that this very program serves, and waits for it while it does.
ask --signature 1
e2e_wl_expect_clipboard "First signature"
ask --quote-with
wait_title "Penmark[Quotation Simbol]"
keys ctrl+a ctrl+v Tab space
desktop_poll "$E2E_WAIT" _penmark_title_gone "Penmark[Quotation Simbol]" ||
    e2e_fail "the quotation symbol window did not close"
e2e_wl_expect_clipboard "First signatureFirst signature"
expect_foot_focused "after the pasted symbol"

# ---- The telephone memo -----------------------------------------------------------------------
ask --memo
wait_title "Telefhone Memo"
type_text Sato
# Tab stops at the affiliation, name and contact boxes, once in each option group, at the
# message box, then at "Copy to Clipbord".
keys Tab Tab Tab Tab Tab Tab Tab space
desktop_poll "$E2E_WAIT" _penmark_title_gone "Telefhone Memo" ||
    e2e_fail "the memo window did not close"
_memo_on_clipboard() {
    timeout 5 wl-paste -n >"$E2E_TMP/wl-clipboard" 2>/dev/null &&
        grep -q "Sato" "$E2E_TMP/wl-clipboard" &&
        grep -q "First signature" "$E2E_TMP/wl-clipboard"
}
desktop_poll "$E2E_WAIT" _memo_on_clipboard || {
    cat "$E2E_TMP/wl-clipboard" >&2
    e2e_fail "the memo did not reach the Wayland clipboard"
}
expect_foot_focused "after the memo"

# ---- A large text, an owner that does not answer, a picture -----------------------------------
seq -f 'line %g of a long mail' 1 800000 >"$E2E_TMP/large"
sed 's/^/>>/' "$E2E_TMP/large" >"$E2E_TMP/large-quoted"
timeout 20 wl-copy <"$E2E_TMP/large" || e2e_fail "wl-copy could not take the large text"
ask --quote
_large_quoted() {
    timeout 20 wl-paste -n >"$E2E_TMP/wl-clipboard" 2>/dev/null &&
        cmp -s "$E2E_TMP/wl-clipboard" "$E2E_TMP/large-quoted"
}
desktop_poll "$E2E_WAIT" _large_quoted || e2e_fail "the large text was not quoted whole"
e2e_log "$(wc -c <"$E2E_TMP/large") bytes quoted into $(wc -c <"$E2E_TMP/wl-clipboard")"

# An owner that stops: wl-copy in the foreground, stopped once it serves.
printf 'held' | setsid timeout 60 wl-copy --foreground >/dev/null 2>&1 &
hung=$!
e2e_wl_expect_clipboard held
owner=$(pgrep -P "$hung" wl-copy || echo "$hung")
kill -STOP "$owner"
ask_failed "did not hand over its text" --quote
desktop_poll "$E2E_WAIT" _penmark_windows 2 ||
    e2e_fail "no message came up for the owner that does not answer"
wait_title Penmark
e2e_log "the message: $(penmark_titles | tr '\n' ',')"
keys Return
desktop_poll "$E2E_WAIT" _penmark_windows 1 || e2e_fail "the message did not close"
kill -CONT "$owner"
e2e_wl_expect_clipboard held
desktop_end_pid "$hung" wl-copy

printf '\x89PNG\r\n\x1a\n' | timeout 5 wl-copy --type image/png || e2e_fail "no picture offered"
ask --quote
# Commands run in turn: once the About window that a later command opens is up, the quotation
# has run.
ask --about
wait_title "About Penmark"
[[ $(timeout 5 wl-paste -l) == image/png ]] ||
    e2e_fail "the picture was not left alone: $(timeout 5 wl-paste -l)"
keys Return
desktop_poll "$E2E_WAIT" _penmark_windows 1 || e2e_fail "the About window did not close"

e2e_terminate_penmark
e2e_pass
