#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Typing Japanese through a live input method: input_method_typing.sh PENMARK KIND [SCALE]
# with KIND ibus (ibus-daemon and ibus-mozc) or fcitx5 (fcitx5 and fcitx5-mozc), run as an
# ordinary user on a D-Bus bus of its own, and Penmark at SCALE: 1 (96 dpi), QT_SCALE_FACTOR
# 1.25 or 1.5, or dpi120 or dpi144 (Xft.dpi, which Qt turns into a device pixel ratio).
#
# Memo: a name typed and cancelled with Escape stays gone when Tab moves on; a word converted
# and committed is kept; a composition still open when "Copy to Clipbord" is clicked is taken
# as the box shows it. Configuration: a committed word is stored, a cancelled one is not, after
# a click on "O    K". Quotation symbol: the candidate list opens beside the box (checked
# against the box's place on the screen; a screenshot is left beside the test), and the
# conversion cancelled with Escape is not part of the symbol when "Ok" is clicked.
# shellcheck disable=SC2317  # the _ime_* checks are called through desktop_poll
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
# shellcheck source=scripts/lib/ime.sh
source "$E2E_SOURCE_DIR/../../scripts/lib/ime.sh"

KIND=${2:?usage: $0 PENMARK ibus|fcitx5 [SCALE]}
SCALE=${3:-1}
E2E_NAME=input_method_${KIND}_scale_${SCALE}
# Device pixels: 15 twips each at 96 dpi, 12 at a ratio of 1.25, 10 at 1.5.
XFT_DPI=
case $SCALE in
    1) E2E_TWIPS_PER_PIXEL=15 ;;
    1.25) E2E_TWIPS_PER_PIXEL=12 ;;
    1.5) E2E_TWIPS_PER_PIXEL=10 ;;
    dpi120) E2E_TWIPS_PER_PIXEL=12 XFT_DPI=120 ;;
    dpi144) E2E_TWIPS_PER_PIXEL=10 XFT_DPI=144 ;;
    *)
        e2e_log "no test at scale $SCALE (1, 1.25, 1.5, dpi120 or dpi144)"
        exit 2
        ;;
esac

if ! ime_check "$KIND"; then
    e2e_log "SKIP: $KIND cannot run on this machine"
    exit 77
fi

IS=$'\u3000'
TOKYO=$'\u6771\u4EAC'          # 東京
TANAKA=$'\u305F\u306A\u304B'   # たなか
SHAIN=$'\u793E\u54E1'          # 社員
A=$'\u3042'                    # あ

# ime_settle: waits until the screen has stopped changing, so that the input method has dealt
# with every key typed so far (it answers them asynchronously) before the next step.
ime_settle() {
    desktop_screenshot "$E2E_TMP/settled.png" 2>/dev/null
}

# type_keys TEXT: romaji typed key by key, then waits for the input method.
type_keys() {
    xdotool type --delay 60 "$1"
    ime_settle
}

press() {
    xdotool key --delay 60 "$@"
    ime_settle
}

# The clipboard's text with the desktop's line ends, one line per array entry.
CLIP_LINES=()
read_clipboard_lines() {
    e2e_clipboard "$E2E_TMP/clipboard" || return 1
    mapfile -t CLIP_LINES < <(tr -d '\r' <"$E2E_TMP/clipboard")
}

# open_from_palette BUTTON TITLE: the palette button opens the window TITLE, which gets the
# focus; its id goes to E2E_WINDOW.
open_from_palette() {
    e2e_press_palette "$1"
    e2e_wait_window "$2"
    e2e_wait_focus "$E2E_WINDOW" "$2"
}

CANDIDATES=
_candidates_shown() {
    CANDIDATES=$(ime_candidate_window)
}

e2e_setup
if [[ -n $XFT_DPI ]]; then
    echo "Xft.dpi: $XFT_DPI" | xrdb -merge || e2e_fail "xrdb could not set Xft.dpi"
elif [[ $SCALE != 1 ]]; then
    export QT_SCALE_FACTOR=$SCALE
fi
E2E_CLEANUP_HOOKS+=(ime_stop)
ime_start "$KIND" "$E2E_TMP/ime" || e2e_fail "$KIND did not start"
# The program and the leak check's suppressions may lie where the ordinary user cannot go.
E2E_PROGRAM=$(ime_share "$E2E_PROGRAM") || e2e_fail "the program could not be given to $IME_USER"
if [[ $LSAN_OPTIONS =~ suppressions=([^:]+) ]]; then
    supp=$(ime_share "${BASH_REMATCH[1]}") || e2e_fail "the leak suppressions could not be shared"
    export LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$supp}
fi
E2E_INI=$IME_HOME/.config/Penmark/Penmark.ini
ime_launcher
E2E_LAUNCHER=("${IME_LAUNCHER[@]}")
e2e_start_penmark

# ---- Telephone memo ----------------------------------------------------------------------
e2e_press_icon 3
e2e_wait_popup
e2e_pick_menu "Telephone Memo"
e2e_wait_window "Telefhone Memo"
MEMO_WINDOW=$E2E_WINDOW
e2e_wait_focus "$MEMO_WINDOW" "Telefhone Memo"
ime_activate || e2e_fail "the input method could not be turned on"
# Addressee: "sato" cancelled, then Tab on to the affiliation.
type_keys sato
press Escape
press Tab
# Affiliation: "toukyou" converted and committed; Tab on to the name.
type_keys toukyou
press space
press Return
press Tab
# Name: "tanaka" left open while "Copy to Clipbord" is clicked.
type_keys tanaka
e2e_click_at "$MEMO_WINDOW" "$((3240 + 907)) $((5760 + 187))"
e2e_wait_window_gone "Telefhone Memo" "after 'Copy to Clipbord'"
read_clipboard_lines || e2e_fail "the clipboard holds no memo"
e2e_log "memo lines 4, 8, 9: '${CLIP_LINES[3]:-}' '${CLIP_LINES[7]:-}' '${CLIP_LINES[8]:-}'"
[[ ${CLIP_LINES[3]:-} == "  "$'\u6BBF' ]] ||
    e2e_fail "the addressee line is '${CLIP_LINES[3]:-}': the cancelled composition came back"
[[ ${CLIP_LINES[7]:-} == "$TOKYO$IS"$'\u306E' ]] ||
    e2e_fail "the affiliation line is '${CLIP_LINES[7]:-}', not the committed $TOKYO"
[[ ${CLIP_LINES[8]:-} == "$TANAKA$IS"$'\u69D8\u304C' ]] ||
    e2e_fail "the name line is '${CLIP_LINES[8]:-}', not the open composition $TANAKA"

# ---- Configuration -----------------------------------------------------------------------
open_from_palette 設 "Penmark [Configulation]"
CONFIG_WINDOW=$E2E_WINDOW
# Signature 1's name: "shain" converted and committed at its end, then "kaka" cancelled.
e2e_click_at "$CONFIG_WINDOW" "$((120 + 2040 + 2107)) $((120 + 840 + 135))"
press End
type_keys shain
press space
press Return
type_keys kaka
press Escape
e2e_click_at "$CONFIG_WINDOW" "$((3000 + 427)) $((5640 + 187))"
e2e_wait_window_gone "Penmark [Configulation]" "after 'O    K'"
e2e_expect_ini Datas Sign1Menu "Signature Type 1$SHAIN"

# ---- Quotation symbol and the candidate list ---------------------------------------------
printf 'ab\n' >"$E2E_TMP/mail"
xclip -selection clipboard -i "$E2E_TMP/mail" >/dev/null 2>&1 || e2e_fail "xclip could not take the clipboard"
e2e_expect_clipboard $'ab\n'
open_from_palette 引 "Penmark[Quotation Simbol]"
REF_WINDOW=$E2E_WINDOW
press ctrl+a BackSpace
# "a" committed as the symbol, then "toukyou" converted with the candidate list open.
type_keys a
press Return
type_keys toukyou
press space
press space
desktop_poll "$E2E_WAIT" _candidates_shown || e2e_fail "no candidate list of $KIND appeared"
ime_settle
SHOT=$PWD/$E2E_NAME.candidates.png
desktop_screenshot "$SHOT"
e2e_log "candidate list $CANDIDATES; screenshot $SHOT"
# The box: the window's client area at 0, 0, 3015 x 270 twips.
read -r box_left box_top _ < <(desktop_window_place "$REF_WINDOW")
box_width=$((3015 / E2E_TWIPS_PER_PIXEL)) box_height=$((270 / E2E_TWIPS_PER_PIXEL))
read -r cand_left cand_top cand_width < <(desktop_window_place "$CANDIDATES")
box_bottom=$((box_top + box_height))
e2e_log "box at $box_left,$box_top ${box_width}x$box_height; candidate list at $cand_left,$cand_top, $cand_width wide"
# Just below the box (a pixel's rounding either way), and beside the text: the list's left
# edge no further than 60 pixels left of the box (a list may put its numbers left of the
# text), and reaching into the box.
((cand_top >= box_bottom - 2 && cand_top <= box_bottom + 12)) ||
    e2e_fail "the candidate list's top is at $cand_top, not just below the box's bottom $box_bottom"
((cand_left >= box_left - 60 && cand_left < box_left + box_width && cand_left + cand_width > box_left)) ||
    e2e_fail "the candidate list's left edge is at $cand_left, not beside the box at $box_left"
# Escape leaves the candidate list, a second one cancels the conversion.
press Escape
press Escape
e2e_click_at "$REF_WINDOW" "$((3000 + 247)) $((0 + 127))"
e2e_wait_window_gone "Penmark[Quotation Simbol]" "after 'Ok'"
e2e_expect_clipboard "${A}ab"$'\n'

e2e_terminate_penmark
e2e_pass
