#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's screenshots of the real program on a private virtual desktop:
#   docs/penmark-palette-menu.png           the palette window and the tray menu (96 dpi)
#   docs/<window>-<mode>.png                main, config, memo, ref and about windows, each
#                                           at 96 dpi, at 144 dpi and at a device scale of 2
#   scripts/screenshots.sh [PATH_TO_PENMARK]   (default: build/src/app/penmark)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PROGRAM=${1:-$ROOT/build/src/app/penmark}
DOCS=$ROOT/docs
mkdir -p "$DOCS"

SIGNATURE='山田　太郎\r\n株式会社ペンマーク　営業部\r\nTEL 03-0000-0000'
SETTINGS=(
    '[Datas]'
    "Penmark1=\"$SIGNATURE\""
    'Sign1Menu=会社'
    'Sign2Menu=個人'
    'Sign3Menu=英文'
)

# One mode: a desktop of its own, and Penmark started afresh for every window.
#   shoot_mode MODE DPI SCALE SCREEN
shoot_mode() (
    local mode=$1 dpi=$2 scale=$3
    export DESKTOP_SCREEN_SIZE=$4
    # shellcheck source=tests/e2e/e2e.sh
    source "$ROOT/tests/e2e/e2e.sh" "$PROGRAM"
    E2E_NAME=screenshots-$mode
    DESKTOP_DPI=$dpi
    e2e_setup
    echo "Xft.dpi: $dpi" | xrdb -merge
    if [[ $scale != 1 ]]; then
        export QT_SCALE_FACTOR=$scale
    fi
    # Device pixels per twip: 1/15 at 96 dpi, times the scale Qt applies (dpi/96, or SCALE).
    local num=$((dpi * scale)) den=$((96 * 15))
    at() { # at WINDOW X Y: a left click at twips X, Y of WINDOW's client area
        xdotool mousemove --window "$1" $(($2 * num / den)) $(($3 * num / den)) click 1
    }
    frame_shot() { # frame_shot WINDOW FILE: the window with its frame
        local x y w h extents left right top bottom
        read -r x y < <(desktop_frame_position "$1")
        eval "$(xdotool getwindowgeometry --shell "$1")"
        w=$WIDTH h=$HEIGHT
        extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
        read -r left right top bottom <<<"$extents"
        desktop_screenshot "$E2E_TMP/screen.png"
        convert "$E2E_TMP/screen.png" -crop "$((w + left + right))x$((h + top + bottom))+$x+$y" \
            +repage -strip "$2"
        echo "screenshots: $2"
    }
    window_shot() { # window_shot NAME TITLE OPEN...: opens a window with OPEN and shoots it
        local name=$1 title=$2
        shift 2
        e2e_write_ini "${SETTINGS[@]}"
        e2e_start_penmark
        "$@"
        e2e_wait_window "$title"
        frame_shot "$E2E_WINDOW" "$DOCS/$name-$mode.png"
        e2e_terminate_penmark
    }
    palette() { :; }
    config() { at "$PENMARK_WINDOW" 1110 150; }
    ref() { at "$PENMARK_WINDOW" 1430 150; }
    memo() {
        e2e_press_icon 3
        e2e_wait_popup
        e2e_pick_menu "Telephone Memo"
    }
    about() {
        e2e_press_icon 3
        e2e_wait_popup
        e2e_pick_menu "About Penmark"
    }
    window_shot main Penmark palette
    window_shot config "Penmark [Configulation]" config
    window_shot memo "Telefhone Memo" memo
    window_shot ref "Penmark[Quotation Simbol]" ref
    window_shot about "About Penmark" about
    e2e_pass
)

# The palette with the tray menu open beside it, on a small screen.
shoot_menu() (
    export DESKTOP_SCREEN_SIZE=560x400
    # shellcheck source=tests/e2e/e2e.sh
    source "$ROOT/tests/e2e/e2e.sh" "$PROGRAM"
    E2E_NAME=screenshots-menu
    e2e_setup
    e2e_write_ini "${SETTINGS[@]}" '[Startup]' 'Config_X1=2400' 'Config_Y1=2700'
    e2e_start_penmark
    e2e_press_icon 3
    e2e_wait_popup
    xdotool key Down
    desktop_screenshot "$E2E_TMP/screen.png"
    convert "$E2E_TMP/screen.png" -crop 420x250+140+150 +repage -strip \
        "$DOCS/penmark-palette-menu.png"
    echo "screenshots: $DOCS/penmark-palette-menu.png"
    xdotool key Escape
    e2e_terminate_penmark
    e2e_pass
)

shoot_menu
shoot_mode 96 96 1 1280x1024
shoot_mode 144 144 1 1920x1440
shoot_mode x2 96 2 2560x2048
