#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "Telephone Memo" in the tray menu opens the memo window with the memo signature preset; an
# addressee and a name typed in, two options clicked and "Copy to Clipbord" pressed put the
# composed memo on the clipboard, its lines ending as the desktop's do (LF), and close the
# window. The memo window stores nothing.
# shellcheck disable=SC2317  # the _memo_* checks are called through desktop_poll
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

# Control centres in the memo window's client area, in twips (15 twips to the pixel here).
declare -A MEMO_AT=(
    [Command1]="$((3240 + 907)) $((5760 + 187))"
)
MEMO_WINDOW=

# memo_click CONTROL: a left click on CONTROL of the memo window.
memo_click() {
    e2e_click_at "$MEMO_WINDOW" "${MEMO_AT[$1]}"
}




# The memo for a window loaded on day $1 at time $2, line by line; SP is a plain space, the
# ideographic space U+3000 and the fullwidth parentheses are written as code points.
memo_text() {
    local is=$'\u3000'
    printf '%s\n' \
        $'\u96FB\u8A71/\u8A2A\u554F\u30E1\u30E2' "" "" \
        "Sato  "$'\u6BBF' "" \
        "$1"$'\u65E5\u306E'"$is$2 "$'\u9803' "" \
        "$is"$'\u306E' \
        $'\u9234\u6728'"$is"$'\u69D8\u304C' \
        $'\u9023\u7D61\u5148\uFF08 '"03-9876-5432"$' \uFF09' "" \
        $'\u96FB\u8A71\u3092\u3057\u3066\u3053\u3089\u308C\u307E\u3057\u305F' "" \
        $'\u6298\u308A\u8FD4\u3057\u96FB\u8A71\u304F\u3060\u3055\u3044' "" \
        "" "" "Yamada" "03-1234-5678"
}

_memo_on_clipboard() {
    e2e_clipboard "$E2E_TMP/clipboard" || return 1
    cmp -s "$E2E_TMP/clipboard" "$E2E_TMP/memo-before" ||
        cmp -s "$E2E_TMP/clipboard" "$E2E_TMP/memo-after"
}

e2e_setup
# Memo signature 2, two lines.
e2e_write_ini '[Datas]' 'TelSign=2' 'Penmark2=Yamada\r\n03-1234-5678'
cp "$E2E_INI" "$E2E_TMP/ini-before"
e2e_start_penmark

# The date and time shown are those of loading: take the clock on both sides of it.
day_before=$(date +%m-%d-%Y) time_before=$(date +%H:%M)
e2e_press_icon 3
e2e_wait_popup
e2e_pick_menu "Telephone Memo"
e2e_wait_window "Telefhone Memo"
MEMO_WINDOW=$E2E_WINDOW
day_after=$(date +%m-%d-%Y) time_after=$(date +%H:%M)
e2e_wait_focus "$MEMO_WINDOW" "Telefhone Memo"

# The focus is in the addressee box when the window opens; Tab goes on to the affiliation,
# the name and the contact boxes.
xdotool type --delay 50 "Sato"
xdotool key Tab Tab
e2e_paste $'\u9234\u6728'  # the name in kanji
xdotool key Tab
xdotool type --delay 50 "03-9876-5432"
# Then the keyboard picks the options: Tab stops once in each option group, at its first option,
# and Space selects it. (Keys reach the window in the order typed; clicks right after typing
# were seen to go astray on a heavily loaded machine.)
xdotool key Tab space Tab space

memo_text "$day_before" "$time_before" >"$E2E_TMP/memo-before"
memo_text "$day_after" "$time_after" >"$E2E_TMP/memo-after"
e2e_expect_clipboard_not "$(cat "$E2E_TMP/memo-before")"
memo_click Command1
if ! desktop_poll "$E2E_WAIT" _memo_on_clipboard; then
    e2e_log "expected on the clipboard:"
    od -c "$E2E_TMP/memo-before" >&2
    e2e_log "found:"
    od -c "$E2E_TMP/clipboard" >&2
    e2e_fail "the clipboard did not come to hold the memo within ${E2E_WAIT}s"
fi
e2e_wait_window_gone "Telefhone Memo" "after 'Copy to Clipbord'"
desktop_pid_alive "$PENMARK_PID" || e2e_fail "penmark ended with the memo window"

cmp -s "$E2E_INI" "$E2E_TMP/ini-before" || e2e_fail "the memo window changed $E2E_INI"

e2e_terminate_penmark
e2e_pass
