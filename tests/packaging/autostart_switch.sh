#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# penmark-autostart on writes a valid autostart entry that runs the program, off removes it, and
# neither touches anything else in the autostart folder.
#   autostart_switch.sh <penmark-autostart> <desktop-file-validate>
set -euo pipefail
switch=$1
validate=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME=$home
entry=$home/autostart/org.penmark.Penmark.desktop
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$home/autostart"
echo "[Desktop Entry]" >"$home/autostart/other.desktop"

[[ $(sh "$switch" status) == off ]] || fail "status is not off at first"
sh "$switch" on >/dev/null
[[ -f $entry ]] || fail "no entry after on"
"$validate" "$entry" || fail "the entry does not validate"
grep -qx 'Exec=/opt/penmark/bin/penmark' <(PENMARK_BIN=/opt/penmark/bin/penmark sh "$switch" on >/dev/null; cat "$entry") ||
    fail "Exec does not name the program"
[[ $(sh "$switch" status) == on* ]] || fail "status is not on"

# A path with a space and a dollar sign is quoted and escaped as the entry format wants.
PENMARK_BIN='/opt/my apps/pen$mark' sh "$switch" on >/dev/null
grep -qxF 'Exec="/opt/my apps/pen\\$mark"' "$entry" || fail "Exec not quoted: $(grep Exec "$entry")"
"$validate" "$entry" || fail "the quoted entry does not validate"

sh "$switch" off >/dev/null
[[ ! -e $entry ]] || fail "entry still there after off"
[[ -f $home/autostart/other.desktop ]] || fail "off removed another program's entry"
sh "$switch" off >/dev/null || fail "off twice fails"
if sh "$switch" bogus 2>/dev/null; then fail "an unknown word is accepted"; fi
echo "autostart switch: 1 passed, 0 failed"
