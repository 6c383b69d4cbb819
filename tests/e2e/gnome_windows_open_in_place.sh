#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# GNOME's window manager (mutter on X11) with its default attach-modal-dialogs on: a modal
# window that is transient for another window of its program is attached to that window,
# centred under its title bar, and moves with it. Penmark's windows still open where they are
# meant to: the configuration window with its frame at the stored corner, About centred on the
# screen (from the palette's menu and from the configuration window's "About"), the quotation
# symbol window and the telephone memo with their client areas at their places; and the windows
# under a modal window still take no input. GNOME shows no
# XEmbed tray, so every command is picked from the palette's own menu.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
# shellcheck source=scripts/lib/mutter.sh
source "$E2E_SOURCE_DIR/../../scripts/lib/mutter.sh"

if ! mutter_require_tools; then
    e2e_log "SKIP: no mutter on this machine"
    exit 77
fi
E2E_DESKTOP_START=desktop_start_display
e2e_setup
E2E_CLEANUP_HOOKS+=(mutter_stop)
mutter_settings attach-modal-dialogs=true
mutter_start_x11 || e2e_fail "mutter did not start as the window manager"
attach=$(env GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME="$DESKTOP_DIR/mutter-config" \
    gsettings get org.gnome.mutter attach-modal-dialogs)
[[ $attach == true ]] || e2e_fail "mutter's attach-modal-dialogs reads '$attach', not true"
e2e_log "mutter runs with attach-modal-dialogs $attach"

# The palette at 400, 300 pixels; the configuration window opens with its frame there too.
e2e_write_ini '[Startup]' "Config_X1=$((400 * E2E_TWIPS_PER_PIXEL))" \
    "Config_Y1=$((300 * E2E_TWIPS_PER_PIXEL))"
e2e_start_penmark window
e2e_expect_frame_at "$PENMARK_WINDOW" "400 300" "the palette"

_e2e_clipboard_differs() {
    ! _e2e_clipboard_is "$E2E_TMP/offered"
}

# palette_menu KEY...: opens the palette's menu and picks an entry with the keys.
palette_menu() {
    xdotool mousemove --window "$PENMARK_WINDOW" 80 100 click 3
    e2e_wait_popup
    xdotool key "$@"
    e2e_wait_no_popup
}

# About, from the bottom of the menu: "Exit Penmark", then "About Penmark".
palette_menu Up Up Return
e2e_wait_window "About Penmark"
e2e_expect_centred "$E2E_WINDOW" "the About window opened from the palette"
xdotool key Return
e2e_wait_window_gone "About Penmark" "after Enter"

# The palette button "設": the configuration window at the stored corner; its "About".
e2e_click_at "$PENMARK_WINDOW" "$((960 + 150)) 150"
e2e_wait_window "Penmark [Configulation]"
config=$E2E_WINDOW
e2e_expect_frame_at "$config" "400 300" "the configuration window"
# The windows under it take no input: palette button "1" copies no signature.
e2e_offer "before"
e2e_click_at "$PENMARK_WINDOW" "150 150"
if desktop_poll 1 _e2e_clipboard_differs; then
    e2e_fail "the palette copied a signature while the configuration window was open"
fi
e2e_click_at "$config" "$((5880 + 427)) $((5640 + 187))"
e2e_wait_window "About Penmark"
e2e_expect_centred "$E2E_WINDOW" "the About window opened from the configuration window"
# "O    K" of the configuration window under About does nothing.
e2e_click_at "$config" "$((3000 + 427)) $((5640 + 187))"
e2e_window_stays "Penmark [Configulation]" ||
    e2e_fail "the configuration window took a click while About was open over it"
e2e_click_at "$E2E_WINDOW" "$((720 + 426)) $((1800 + 186))"
e2e_wait_window_gone "About Penmark" "after its 'Ok'"
e2e_click_at "$config" "$((3000 + 427)) $((5640 + 187))"
e2e_wait_window_gone "Penmark [Configulation]" "after 'O    K'"

# The palette button "引": the quotation symbol window, its client area at 990, 4635 twips.
e2e_click_at "$PENMARK_WINDOW" "$((1280 + 150)) 150"
e2e_wait_window "Penmark[Quotation Simbol]"
e2e_expect_client_at "$E2E_WINDOW" "$((990 / 15)) $((4635 / 15))" "the quotation symbol window"
e2e_click_at "$E2E_WINDOW" "$((3000 + 247)) 127"
e2e_wait_window_gone "Penmark[Quotation Simbol]" "after 'Ok'"

# "Telephone Memo", fourth from the bottom: its client area at 2235, 2370 twips.
palette_menu Up Up Up Up Return
e2e_wait_window "Telefhone Memo"
e2e_expect_client_at "$E2E_WINDOW" "$((2235 / 15)) $((2370 / 15))" "the telephone memo"
e2e_click_at "$E2E_WINDOW" "$((3240 + 907)) $((5760 + 187))"
e2e_wait_window_gone "Telefhone Memo" "after 'Copy to Clipbord'"

e2e_terminate_penmark
e2e_pass
