#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Quoting what another program put on the clipboard. "Quotation (default)" in the tray menu
# quotes it with the stored default symbol; the palette button "引" opens the quotation symbol
# window, whose box starts with the stored additional symbol: a space typed after it and "Ok"
# quote with the symbol so made, and close the window. Every line is quoted, a Japanese line and
# an empty one too, and the last line, which has no line end, keeps having none. Neither command
# stores anything.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

REF_TITLE="Penmark[Quotation Simbol]"
# Centres in twips (15 to the pixel here): palette button "引" in the main window, "Ok" in the
# quotation symbol window.
COMMAND5_AT="$((1280 + 150)) 150"
OK_AT="$((3000 + 247)) 127"
REF_WINDOW=

TEXT=$'Thanks for the report.\n\u304A\u4E16\u8A71\u306B\u306A\u308A\u307E\u3059\u3002\n\nRegards'

e2e_setup
e2e_write_ini '[Datas]' 'DSymbol=">> "' 'ADSymbol=#'
cp "$E2E_INI" "$E2E_TMP/ini-before"
e2e_start_penmark

# From the tray menu, with the stored default symbol.
e2e_offer "$TEXT"
e2e_open_menu
e2e_pick_menu "Quotation (default)"
e2e_expect_clipboard $'>> Thanks for the report.\n>> \u304A\u4E16\u8A71\u306B\u306A\u308A\u307E\u3059\u3002\n>> \n>> Regards'
e2e_wait_no_popup

# From the palette, with a symbol typed in the window.
e2e_offer "$TEXT"
e2e_click_at "$PENMARK_WINDOW" "$COMMAND5_AT"
e2e_wait_window "$REF_TITLE"
REF_WINDOW=$E2E_WINDOW
e2e_wait_focus "$REF_WINDOW" "$REF_TITLE"
# The box has the focus and holds the stored "#"; Enter in it does nothing.
xdotool key End Return
e2e_window_stays "$REF_TITLE" || e2e_fail "Enter closed the quotation symbol window"
e2e_expect_clipboard "$TEXT"
xdotool type --delay 50 " "
e2e_click_at "$REF_WINDOW" "$OK_AT"
e2e_expect_clipboard $'# Thanks for the report.\n# \u304A\u4E16\u8A71\u306B\u306A\u308A\u307E\u3059\u3002\n# \n# Regards'
e2e_wait_window_gone "$REF_TITLE" "after 'Ok'"
desktop_pid_alive "$PENMARK_PID" || e2e_fail "penmark ended with the quotation symbol window"

cmp -s "$E2E_INI" "$E2E_TMP/ini-before" || e2e_fail "quoting changed $E2E_INI"

e2e_terminate_penmark
e2e_pass
