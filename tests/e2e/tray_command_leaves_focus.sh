#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A command picked from the tray menu leaves the keyboard focus where it was: with another
# program's window (an xmessage) active, "Signature 1" and "Quotation (default)" from the menu
# put their text on the clipboard, and that window keeps the focus; the palette is neither
# activated nor raised. A command that opens a window gives that window the focus.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

e2e_setup
e2e_start_penmark
e2e_start_other_window
OTHER=$E2E_OTHER

e2e_open_menu
e2e_pick_menu "Signature Type 1"
e2e_expect_clipboard "Please Type Your Penmark."
e2e_wait_no_popup
e2e_expect_focus_stays "after the signature was copied"

printf 'one\ntwo' | xclip -selection clipboard -i
e2e_expect_clipboard $'one\ntwo'
e2e_open_menu
e2e_pick_menu "Quotation (default)"
e2e_expect_clipboard $'>>one\n>>two'
e2e_wait_no_popup
e2e_expect_focus_stays "after the quotation"
# The palette was not raised over the other window: the stacking order keeps it below.
stack=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
palette_at=-1 other_at=-1 i=0
for id in $stack; do
    (($(printf '%d' "$id") == PENMARK_WINDOW)) && palette_at=$i
    (($(printf '%d' "$id") == OTHER)) && other_at=$i
    i=$((i + 1))
done
((palette_at < other_at)) ||
    e2e_fail "the palette stands above the xmessage (stacking $palette_at over $other_at)"

# "Telephone Memo" opens its window, which gets the focus.
e2e_open_menu
e2e_pick_menu "Telephone Memo"
e2e_wait_window "Telefhone Memo"
e2e_wait_focus "$E2E_WINDOW" "Telefhone Memo"

e2e_terminate_penmark
e2e_pass
