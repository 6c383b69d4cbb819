#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# On a notifier panel (a StatusNotifierItem host that draws the menu itself) the mail commands
# stand after the two quotations, as in the tray menu, and run from there: "Wrap for Mail" breaks
# the clipboard's long line at the stored width, "Mail Check (ISO-2022-JP)" opens its window.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
# shellcheck source=tests/e2e/sni.sh
source "$E2E_SOURCE_DIR/sni.sh"

sni_e2e_setup
e2e_write_ini '[Datas]' 'WrapWidth=10'
e2e_start_penmark window
sni_e2e_wait_item
mapfile -t menu < <(e2e_menu_captions)
[[ ${menu[5]} == "Quotation (default)" && ${menu[6]} == "Unquote (default)" &&
    ${menu[7]} == "Wrap for Mail" && ${menu[8]} == "Mail Check (ISO-2022-JP)" ]] ||
    e2e_fail "the mail commands do not follow the quotations: ${menu[*]}"
sni_e2e_expect_labels "${menu[@]}"

e2e_offer "あいうえおかきくけこさ"
sni_e2e_pick "Wrap for Mail"
e2e_expect_clipboard $'あいうえお\nかきくけこ\nさ'

sni_e2e_pick "Mail Check (ISO-2022-JP)"
e2e_wait_window "Penmark[Mail Check]"
xdotool key alt+F4
e2e_wait_window_gone "Penmark[Mail Check]" "after Alt+F4"

sni_e2e_pick "Exit Penmark"
e2e_wait_penmark_exit
e2e_pass
