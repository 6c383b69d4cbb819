#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The mail commands started from the command line while Penmark runs, as a desktop shortcut
# starts them, each handed to the running copy: --unquote takes one level of the default symbol
# off what another program put on the clipboard, --wrap breaks its long lines at the stored width
# (a quoted line keeps its symbol, no line starts with 。), and --mail-check opens the mail check
# window, whose Replace (the default button, pressed with Return) puts the text on the clipboard
# with the characters that have a replacement replaced. "Unquote (default)" in the tray menu
# (trayer's XEmbed tray) does what --unquote does.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

e2e_setup
e2e_write_ini '[Datas]' 'DSymbol=>' 'ADSymbol=| ' 'WrapWidth=20'
e2e_start_penmark
FIRST=$PENMARK_PID

e2e_offer $'>first\n>>second\nthird'
e2e_later_start --unquote
e2e_expect_clipboard $'first\n>second\nthird'

# The text's bytes as they came: U+3000 is not a space, a byte that is not UTF-8 stays, a lone CR
# stays; a CR LF is a line end, written as the desktop's LF.
e2e_offer $'>a\r\n>\xe3\x80\x80b\xff\n>>c\r'
e2e_later_start --unquote
e2e_expect_clipboard $'a\n\xe3\x80\x80b\xff\n>c\r'

# A line the wrap breaks comes out of the program's text form, its bytes that are not UTF-8 as
# U+FFFD; the lines it leaves keep theirs.
e2e_offer $'\xff ab\n\xfe abcdefghijk lmnopqrst'
e2e_later_start --wrap
e2e_expect_clipboard $'\xff ab\n\xef\xbf\xbd abcdefghijk \nlmnopqrst'

e2e_offer $'あいうえおかきくけこさしすせそ\n>あいうえおかきくけこさ\nあいうえおかきくけこ。\nshort'
e2e_later_start --wrap
e2e_expect_clipboard $'あいうえおかきくけこ\nさしすせそ\n>あいうえおかきくけ\n>こさ\nあいうえおかきくけ\nこ。\nshort'

e2e_offer $'①㈱\nｱ😀'
e2e_later_start --mail-check
e2e_wait_window "Penmark[Mail Check]"
CHECK_WINDOW=$E2E_WINDOW
xdotool windowactivate "$CHECK_WINDOW" 2>/dev/null
e2e_wait_focus "$CHECK_WINDOW" "Penmark[Mail Check]"
xdotool key Return
e2e_expect_clipboard $'(1)(株)\nア😀'
# What has no replacement stays listed; the window stays open until it is closed.
e2e_window_stays "Penmark[Mail Check]" || e2e_fail "the mail check window closed after Replace"
xdotool key alt+F4
e2e_wait_window_gone "Penmark[Mail Check]" "after Alt+F4"

# The same commands from the tray menu, after the two quotations.
e2e_offer $'>>tray'
e2e_open_menu
e2e_wait_popup
e2e_pick_menu "Unquote (default)"
e2e_expect_clipboard $'>tray'

desktop_pid_alive "$FIRST" || e2e_fail "the running copy (pid $FIRST) ended"
[[ $PENMARK_PID == "$FIRST" ]] || e2e_fail "a second copy runs"
e2e_terminate_penmark
e2e_pass
