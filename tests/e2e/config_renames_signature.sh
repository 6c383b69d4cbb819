#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The palette button "設" opens the configuration window at its design place; a new name and a
# new two-line signature typed for slot 1 and "O    K" store them and close the window. The
# tray menu then shows the new name as its first entry (the name is long, so the menu grows
# wider), and that entry copies the new signature. "About Penmark" from the menu opens the About
# window centred on the screen, frame and title bar included; Enter closes it.
# shellcheck disable=SC2317  # the _config_* checks are called through desktop_poll
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

CONFIG_TITLE="Penmark [Configulation]"
ABOUT_TITLE="About Penmark"
NEW_NAME="Office signature with a much longer display name"
NEW_LINE1=$'\u5C71\u7530 \u592A\u90CE'  # a name in kanji
NEW_LINE2="03-1234-5678"
# Control centres in the configuration window's client area, in twips (15 to the pixel here):
# controls on a tab lie in the tab control at 120, 120.
declare -A CONFIG_AT=(
    [mSigN1]="$((120 + 2040 + 2107)) $((120 + 840 + 135))"
    [Penmark1]="$((120 + 120 + 3127)) $((120 + 1320 + 1987))"
    [Command2]="$((3000 + 427)) $((5640 + 187))"
)
CONFIG_WINDOW=
ABOUT_WINDOW=

config_click() {
    e2e_click_at "$CONFIG_WINDOW" "${CONFIG_AT[$1]}"
}

# menu_width SIDE: opens the tray menu, prints its width and closes it again.
menu_width() {
    e2e_open_menu_at "$1"
    local width _
    read -r width _ < <(desktop_window_size "$E2E_POPUP")
    xdotool key Escape
    e2e_wait_no_popup
    printf '%s\n' "$width"
}

e2e_setup
e2e_start_penmark
width_before=$(menu_width left)
e2e_log "menu $width_before pixels wide with the first start's names"

# "設" is the fourth palette button: 300 x 300 twips at 960, 0.
xdotool mousemove --window "$PENMARK_WINDOW" $(((960 + 150) / E2E_TWIPS_PER_PIXEL)) \
    $((150 / E2E_TWIPS_PER_PIXEL)) click 1
e2e_wait_window "$CONFIG_TITLE"
CONFIG_WINDOW=$E2E_WINDOW
e2e_wait_focus "$CONFIG_WINDOW" "$CONFIG_TITLE"
# No position is stored yet: the client area stands at its design place, 3270, 2010 twips.
read -r left _ top _ < <(desktop_frame_extents "$CONFIG_WINDOW")
read -r frame_x frame_y < <(desktop_frame_position "$CONFIG_WINDOW")
client_at="$((frame_x + left)) $((frame_y + top))"
[[ $client_at == "218 134" ]] ||
    e2e_fail "the configuration window's client area is at $client_at, not at 218 134"

# The first tab is shown: signature 1's name and text.
config_click mSigN1
xdotool key ctrl+a
xdotool type --delay 30 "$NEW_NAME"
config_click Penmark1
xdotool key ctrl+a
e2e_paste "$NEW_LINE1"
xdotool key Return
xdotool type --delay 30 "$NEW_LINE2"
config_click Command2
e2e_wait_window_gone "$CONFIG_TITLE" "after 'O    K'"
desktop_pid_alive "$PENMARK_PID" || e2e_fail "penmark ended with the configuration window"
e2e_expect_ini Datas Sign1Menu "$NEW_NAME"
e2e_expect_ini Datas TelSign 1

# The menu's first entry carries the new name: the menu has grown to hold it.
width_after=$(menu_width right)
e2e_log "menu $width_after pixels wide after the rename"
((width_after > width_before + 100)) ||
    e2e_fail "the menu is $width_after pixels wide, not wider than $width_before: the new name is not in it"
# And it copies the new signature, lines ending in LF on the desktop clipboard.
EXPECTED="$NEW_LINE1"$'\n'"$NEW_LINE2"
e2e_expect_clipboard_not "$EXPECTED"
e2e_open_menu_at left
e2e_pick_menu "$NEW_NAME"
e2e_expect_clipboard "$EXPECTED"
e2e_wait_no_popup

e2e_open_menu_at right
e2e_pick_menu "About Penmark"
e2e_wait_window "$ABOUT_TITLE"
ABOUT_WINDOW=$E2E_WINDOW
# Centred from its outer size (1280 x 1024 pixels here).
e2e_expect_centred "$ABOUT_WINDOW" "the About window"
e2e_wait_focus "$ABOUT_WINDOW" "$ABOUT_TITLE"
xdotool key Return
e2e_wait_window_gone "$ABOUT_TITLE" "after Enter"
desktop_pid_alive "$PENMARK_PID" || e2e_fail "penmark ended with the About window"

e2e_terminate_penmark
e2e_pass
