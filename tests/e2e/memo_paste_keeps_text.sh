#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A paste into the memo's boxes takes the clipboard's text whole: a U+2028 stays the character
# it is (not a line break), and a NUL at the end of the text is not lost (the toolkit's own
# paste on X11 drops it). Both reach the composed memo on the clipboard.
# shellcheck disable=SC2317  # _memo_line is called through desktop_poll
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

command -v python3 >/dev/null 2>&1 || {
    e2e_log "SKIP: python3 is not installed (scripts/deps.sh test installs it)"
    exit 77
}

# paste_bytes FILE: xclip serves FILE's bytes as the clipboard's text; Ctrl+V pastes them.
paste_bytes() {
    xclip -selection clipboard -i "$1" >/dev/null 2>&1 || e2e_fail "xclip could not take the clipboard"
    desktop_poll "$E2E_WAIT" _e2e_clipboard_is "$1" ||
        e2e_fail "the text to paste did not reach the clipboard"
    xdotool key ctrl+v
}

# The memo's addressee line (the pasted bytes, two spaces and 殿) and its name line (the name
# pasted through the context menu, U+3000 and 様が).
_memo_line() {
    e2e_clipboard "$E2E_TMP/clipboard" || return 1
    python3 - "$E2E_TMP/clipboard" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if "A\u2028B" "Sato\0  \u6bbf\n".encode() in data and
         "Sato\0\u3000\u69d8\u304c\n".encode() in data else 1)
PY
}

e2e_setup
e2e_write_ini '[Datas]' 'TelSign=1' 'Penmark1=Yamada'
e2e_start_penmark
e2e_press_icon 3
e2e_wait_popup
e2e_pick_menu "Telephone Memo"
e2e_wait_window "Telefhone Memo"
memo=$E2E_WINDOW
e2e_wait_focus "$memo" "Telefhone Memo"

# The focus is in the addressee box.
printf 'A\xe2\x80\xa8B' >"$E2E_TMP/separator"
paste_bytes "$E2E_TMP/separator"
printf 'Sato\0' >"$E2E_TMP/nul"
paste_bytes "$E2E_TMP/nul"
# The name box, through its context menu's Paste (its mnemonic P).
xdotool mousemove --window "$memo" $(((1440 + 907) / E2E_TWIPS_PER_PIXEL)) \
    $(((1680 + 135) / E2E_TWIPS_PER_PIXEL)) click 3
e2e_wait_popup
xdotool key p
# "Copy to Clipbord", at its centre in the memo window's client area, in twips.
e2e_click_at "$memo" "$((3240 + 907)) $((5760 + 187))"
if ! desktop_poll "$E2E_WAIT" _memo_line; then
    od -c "$E2E_TMP/clipboard" | head -20 >&2
    e2e_fail "the memo on the clipboard does not hold the pasted text whole"
fi
e2e_terminate_penmark
e2e_pass
