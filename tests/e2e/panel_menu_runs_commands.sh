#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# On a notifier panel (a StatusNotifierItem host that draws the menu itself) Penmark's item is
# called "Penmark" and exports the tray menu: the same entries, captions, order and separators.
# A right click on the item opens it; its first entry copies signature 1 and leaves the keyboard
# focus with the window that had it; "Configuration" opens
# the configuration window, and a name saved there is the exported caption at once. "Exit
# Penmark" ends the program.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
# shellcheck source=tests/e2e/sni.sh
source "$E2E_SOURCE_DIR/sni.sh"

NEW_NAME="Office signature"
# The name box of signature 1 in the configuration window, in twips (tab control at 120, 120).
NAME_AT="$((120 + 2040 + 2107)) $((120 + 840 + 135))"
OK_AT="$((3000 + 427)) $((5640 + 187))"

sni_e2e_setup
e2e_start_penmark window
sni_e2e_wait_item

for property in Id Title; do
    sni_item_property "$SNI_ITEM" "$property" | grep -q 'string "Penmark"' ||
        e2e_fail "the item's $property is not \"Penmark\": $(sni_item_property "$SNI_ITEM" "$property")"
done
# Task switchers match the window to the desktop entry by its class.
entry_class=$(sed -n 's/^StartupWMClass=//p' "$E2E_SOURCE_DIR/../../packaging/org.penmark.Penmark.desktop")
xprop -id "$PENMARK_WINDOW" WM_CLASS | grep -q "\"$entry_class\"\$" ||
    e2e_fail "the window's class ($(xprop -id "$PENMARK_WINDOW" WM_CLASS)) is not the desktop" \
        "entry's StartupWMClass ($entry_class)"
# The panel shows the tray menu as the program builds it: entries, captions, order, separators.
mapfile -t menu < <(e2e_menu_captions)
[[ ${menu[0]} == "Signature Type 1" ]] || e2e_fail "the menu starts with '${menu[0]}'"
sni_e2e_expect_labels "${menu[@]}"

# Picked while another program's window has the focus, the signature leaves the focus there.
e2e_start_other_window
e2e_expect_clipboard_not "Please Type Your Penmark."
sni_e2e_pick "Signature Type 1"
e2e_expect_clipboard "Please Type Your Penmark."
e2e_expect_focus_stays "after the signature was picked on the panel"

sni_e2e_pick "Configuration"
e2e_wait_window "Penmark [Configulation]"
config=$E2E_WINDOW
e2e_wait_focus "$config" "Penmark [Configulation]"
e2e_click_at "$config" "$NAME_AT"
xdotool key ctrl+a
xdotool type --delay 30 "$NEW_NAME"
e2e_click_at "$config" "$OK_AT"
e2e_wait_window_gone "Penmark [Configulation]" "after 'O    K'"
e2e_expect_ini Datas Sign1Menu "$NEW_NAME"
menu[0]=$NEW_NAME
sni_e2e_expect_labels "${menu[@]}"

sni_e2e_pick "Exit Penmark"
e2e_wait_penmark_exit
[[ $PENMARK_STATUS == 0 ]] || e2e_fail "penmark ended with status $PENMARK_STATUS after Exit"
e2e_pass
