#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Penmark in build/ and starts it; its arguments go to
# Penmark (a command such as --signature 1 or --memo: see build/src/app/penmark --help), and a
# copy that runs already takes them.
#
# On a machine without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it starts a private
# virtual desktop (Xvfb, the openbox window manager and the trayer tray), runs Penmark there,
# writes a screenshot of that desktop to build/penmark-desktop.png and keeps running until
# Ctrl-C or SIGTERM, when it closes Penmark and the desktop again. While it runs, run.sh with a
# command (from another terminal) hands the command to the copy on that desktop. Penmark on that
# desktop keeps its settings in a folder of its own (build/desktop-settings), never in the
# user's real Penmark.ini. PENMARK_BUILD_DIR chooses another build folder.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${PENMARK_BUILD_DIR:-$ROOT/build}
PROGRAM=$BUILD/src/app/penmark

have_display() {
    [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]
}

# A virtual desktop of this build runs already: its copy takes the command, nothing is built.
if ! have_display && [[ -x $PROGRAM ]] &&
    bash "$ROOT/scripts/lib/run-desktop.sh" --running "$BUILD"; then
    exec bash "$ROOT/scripts/lib/run-desktop.sh" "$PROGRAM" "$BUILD" "$@"
fi

# Only what building and running need; the virtual desktop's tools only without a display.
sets=(run)
have_display || sets+=(desktop)
bash "$ROOT/scripts/deps.sh" "${sets[@]}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build "$BUILD" --target penmark

if have_display; then
    exec "$PROGRAM" "$@"
fi

# No display: Penmark on a private virtual desktop, its state in the build folder.
exec bash "$ROOT/scripts/lib/run-desktop.sh" "$PROGRAM" "$BUILD" "$@"
