#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The commands a desktop shortcut runs, started while Penmark runs: each later start hands its
# command to the running copy and ends at once with status 0, and the running copy runs it as
# its menu entry does. --signature N copies signature N, --quote quotes what another program
# put on the clipboard with the default symbol, and --quote-with, --memo, --configure and
# --about open their windows in the running copy. While one of them is open, a command that
# would open another window brings the open one back instead, and its start ends with status 1
# and a line that says why; the clipboard commands still run, and once the open window has
# closed the refused one opens. The toolkit's own options (-platform, -display) go with a
# command as they go with a plain start.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

OTHER_PID=
commands_cleanup() {
    local status=$?
    [[ -z $OTHER_PID ]] || desktop_end_pid "$OTHER_PID" xmessage
    (exit "$status")
    e2e_cleanup
}

# same_copy: the copy that was started first still runs, and no other one does.
same_copy() {
    desktop_pid_alive "$FIRST" || e2e_fail "the running copy (pid $FIRST) ended"
    [[ $PENMARK_PID == "$FIRST" ]] || e2e_fail "a second copy runs"
}

e2e_setup
trap commands_cleanup EXIT
e2e_write_ini '[Datas]' 'Penmark2=Second signature' 'Penmark3=Third signature' 'DSymbol=">> "'
e2e_start_penmark
FIRST=$PENMARK_PID

e2e_later_start --signature 2
e2e_expect_clipboard "Second signature"
e2e_later_start --signature=1
e2e_expect_clipboard "Please Type Your Penmark."
e2e_later_start -platform xcb -display "$DISPLAY" --signature 3
e2e_expect_clipboard "Third signature"
e2e_offer $'first line\nsecond line'
e2e_later_start --quote
e2e_expect_clipboard $'>> first line\n>> second line'
same_copy

e2e_later_start --memo
e2e_wait_window "Telefhone Memo"
MEMO_WINDOW=$E2E_WINDOW
# Over the open memo window: --about brings the memo back, opens nothing and says why; a
# signature is copied all the same.
# Another program's window has the focus, as when a shortcut is pressed in a mail program.
xmessage -title other-program "another program" >/dev/null 2>&1 &
OTHER_PID=$!
_other_up() {
    OTHER_WINDOW=$(xdotool search --pid "$OTHER_PID" --name other-program 2>/dev/null | head -1)
    [[ -n $OTHER_WINDOW ]]
}
desktop_poll "$E2E_WAIT" _other_up || e2e_fail "xmessage's window did not appear"
xdotool windowactivate "$OTHER_WINDOW" 2>/dev/null
e2e_wait_focus "$OTHER_WINDOW" other-program
e2e_later_start_refused \
    '"About Penmark" did not open: the window "Telefhone Memo" of Penmark is open' --about
e2e_wait_focus "$MEMO_WINDOW" "Telefhone Memo"
desktop_poll 1 _e2e_window_up "About Penmark" && e2e_fail "--about opened a window over the memo"
xdotool windowactivate "$OTHER_WINDOW" 2>/dev/null
e2e_wait_focus "$OTHER_WINDOW" other-program
e2e_later_start_refused '"Configuration" did not open: the window "Telefhone Memo"' --configure
e2e_wait_focus "$MEMO_WINDOW" "Telefhone Memo"
e2e_later_start --signature 3
e2e_expect_clipboard "Third signature"
same_copy
# The memo closed (the window manager's Alt+F4, as its close box), the same command opens.
xdotool windowactivate "$MEMO_WINDOW" 2>/dev/null
e2e_wait_focus "$MEMO_WINDOW" "Telefhone Memo"
xdotool key alt+F4
e2e_wait_window_gone "Telefhone Memo" "after Alt+F4"
e2e_later_start --about
e2e_wait_window "About Penmark"
same_copy
e2e_terminate_penmark

# Each window command in a copy of its own, ended by the desktop (SIGTERM) with the window open;
# the window opens in front with the focus, taken from the other program.
for command in --quote-with:"Penmark[Quotation Simbol]" --configure:"Penmark [Configulation]" \
    --about:"About Penmark"; do
    e2e_start_penmark
    FIRST=$PENMARK_PID
    xdotool windowactivate "$OTHER_WINDOW" 2>/dev/null
    e2e_wait_focus "$OTHER_WINDOW" other-program
    e2e_later_start "${command%%:*}"
    e2e_wait_window "${command#*:}"
    e2e_wait_focus "$E2E_WINDOW" "${command#*:}"
    same_copy
    e2e_terminate_penmark
done
e2e_pass
