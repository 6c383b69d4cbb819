#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "Quotation (default)" while another program holds the clipboard and misbehaves. An owner that
# takes the clipboard and never answers: Penmark gives up after asking again for 15 s, says so in
# one message box, and leaves the clipboard to that owner; once the message is answered the tray
# menu works again. An owner that ends in the middle of handing over its text: the same message,
# and Penmark puts nothing on the clipboard. An owner that holds only a picture: no message, and
# the picture stays its. Each time, the next quotation of a good text works. The same owner that
# ends, with the quotation given on the command line: the later start ends with the running
# copy's message in one line and status 1, and the running copy shows its message box as well.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

OWNER=${SELECTION_OWNER:?SELECTION_OWNER: the path of the test program selection_owner}
OWNER_PID=
XCLIP_PID=

owner_cleanup() {
    local status=$?
    [[ -z $OWNER_PID ]] || desktop_end_pid "$OWNER_PID" selection_owner
    [[ -z $XCLIP_PID ]] || desktop_end_pid "$XCLIP_PID" xclip
    (exit "$status")
    e2e_cleanup
}

_owner_ready() {
    grep -q '^ready' "$E2E_TMP/owner.log"
}

# take MODE: selection_owner MODE holds the clipboard.
take() {
    [[ -z $OWNER_PID ]] || desktop_end_pid "$OWNER_PID" selection_owner
    : >"$E2E_TMP/owner.log"
    "$OWNER" "$1" >"$E2E_TMP/owner.log" 2>&1 &
    OWNER_PID=$!
    desktop_poll "$E2E_WAIT" _owner_ready || e2e_fail "selection_owner $1 did not take the clipboard"
}

# A window of Penmark titled "Penmark" other than its main window and its tray icon: a message
# box.
_message_box() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$PENMARK_PID" 2>/dev/null); do
        [[ $id != "$PENMARK_WINDOW" && $id != "$PENMARK_ICON" ]] || continue
        if [[ $(xdotool getwindowname "$id" 2>/dev/null) == Penmark ]]; then
            E2E_WINDOW=$id
            return 0
        fi
    done
    return 1
}

_no_message_box() {
    ! _message_box
}

quote_from_menu() {
    e2e_open_menu
    e2e_pick_menu "Quotation (default)"
}

# Answers the message box that must come, and checks that the menu answers afterwards. An owner
# that never answers is asked again for the read's overall bound (15 s) before the message.
answer_message() {
    desktop_poll $((E2E_WAIT + 15)) _message_box || e2e_fail "no message box after a failed read ($1)"
    e2e_log "message box for $1: $E2E_WINDOW"
    e2e_wait_focus "$E2E_WINDOW" "the message box"
    xdotool key Return
    desktop_poll "$E2E_WAIT" _no_message_box || e2e_fail "the message box stayed ($1)"
    desktop_poll 1 _message_box && e2e_fail "a second message box came ($1)"
    e2e_wait_no_popup
}

# A good text quotes as ever.
quote_good_text() {
    [[ -z $XCLIP_PID ]] || desktop_end_pid "$XCLIP_PID" xclip
    printf 'ok\n' >"$E2E_TMP/good"
    xclip -quiet -selection clipboard -i "$E2E_TMP/good" >"$E2E_TMP/xclip.log" 2>&1 &
    XCLIP_PID=$!
    e2e_expect_clipboard $'ok\n'
    quote_from_menu
    e2e_expect_clipboard $'>>ok\n'
    e2e_wait_no_popup
}

e2e_setup
trap owner_cleanup EXIT
e2e_start_penmark

# An owner that never answers.
take hang
quote_from_menu
answer_message "an owner that hangs"
grep -q lost "$E2E_TMP/owner.log" && e2e_fail "Penmark took the clipboard from the hung owner"
desktop_pid_alive "$OWNER_PID" || e2e_fail "the hung owner ended"
# The menu answers: signature 1 is copied.
e2e_open_menu
e2e_pick_menu "Signature Type 1"
e2e_expect_clipboard "Please Type Your Penmark."
e2e_wait_no_popup
quote_good_text

# An owner that ends in the middle of the transfer.
take die
quote_from_menu
answer_message "an owner that ends"
desktop_poll "$E2E_WAIT" desktop_pid_gone "$OWNER_PID" || e2e_fail "the dying owner did not end"
OWNER_PID=
e2e_clipboard "$E2E_TMP/after" && [[ -s $E2E_TMP/after ]] &&
    e2e_fail "something was put on the clipboard after the owner ended: $(head -c 80 "$E2E_TMP/after")"
quote_good_text

# The same from the command line: the failure reaches the later start.
take die
e2e_later_start_refused "The program that held the clipboard ended while it handed over its text. Nothing was quoted, and the clipboard was not changed." --quote
answer_message "an owner that ends, from the command line"
desktop_poll "$E2E_WAIT" desktop_pid_gone "$OWNER_PID" || e2e_fail "the dying owner did not end"
OWNER_PID=
quote_good_text

# An owner with only a picture: nothing said, nothing replaced.
take picture
quote_from_menu
desktop_poll 2 _message_box && e2e_fail "a message box came for a clipboard with only a picture"
grep -q lost "$E2E_TMP/owner.log" && e2e_fail "Penmark replaced the picture"
desktop_pid_alive "$OWNER_PID" || e2e_fail "the picture's owner ended"
quote_good_text

e2e_terminate_penmark
e2e_pass
