#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders assets/penmark.svg to the committed PNG icons (16, 32 and 48 pixels). Run it after
# changing the SVG; the build itself only uses the PNGs.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ASSETS=$ROOT/assets

bash "$ROOT/scripts/deps.sh" librsvg2-bin

for size in 16 32 48; do
    out=$ASSETS/penmark-$size.png
    rsvg-convert --width "$size" --height "$size" "$ASSETS/penmark.svg" --output "$out.tmp"
    # The drawing uses the 16-colour palette with whole-pixel edges: an indexed PNG holds it
    # exactly. No timestamps, so a render of the same drawing gives the same bytes.
    convert "$out.tmp" -strip -define png:exclude-chunks=date,time "PNG8:$out"
    rm -f "$out.tmp"
    echo "render-icons: $out"
done
