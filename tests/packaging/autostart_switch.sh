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
# TryExec names it too, so that a session skips the entry once the program is gone.
grep -qx 'TryExec=/opt/penmark/bin/penmark' "$entry" || fail "TryExec does not name the program"
[[ $(sh "$switch" status) == on* ]] || fail "status is not on"

# A path with a space and a dollar sign is quoted and escaped as the entry format wants.
PENMARK_BIN='/opt/my apps/pen$mark' sh "$switch" on >/dev/null
grep -qxF 'Exec="/opt/my apps/pen\\$mark"' "$entry" || fail "Exec not quoted: $(grep Exec "$entry")"
grep -qxF 'TryExec=/opt/my apps/pen$mark' "$entry" || fail "TryExec: $(grep TryExec "$entry")"
PENMARK_BIN='/opt/back\slash/penmark' sh "$switch" on >/dev/null
grep -qxF 'TryExec=/opt/back\\slash/penmark' "$entry" || fail "TryExec: $(grep TryExec "$entry")"
"$validate" "$entry" || fail "the entry with a backslash does not validate"
"$validate" "$entry" || fail "the quoted entry does not validate"

sh "$switch" off >/dev/null
[[ ! -e $entry ]] || fail "entry still there after off"
[[ -f $home/autostart/other.desktop ]] || fail "off removed another program's entry"
sh "$switch" off >/dev/null || fail "off twice fails"

# The command line: arguments, exit status, and where the usage goes (out: standard output,
# err: standard error).
# A fourth field: the first line on standard error, naming what was wrong.
cases=(
    "--help|0|out|"
    "-h|0|out|"
    "bogus|2|err|penmark-autostart: unknown command: bogus"
    "--bogus|2|err|penmark-autostart: unknown command: --bogus"
    "o n|2|err|penmark-autostart: unknown command: o n"
    "|2|err|penmark-autostart: no command given"
)
for row in "${cases[@]}"; do
    IFS='|' read -r argument want_status want_stream want_first <<<"$row"
    args=()
    [[ -n $argument ]] && args=("$argument")
    status=0
    sh "$switch" "${args[@]}" >"$home/out" 2>"$home/err" || status=$?
    [[ $status == "$want_status" ]] || fail "'$argument': status $status, expected $want_status"
    other=out
    [[ $want_stream == out ]] && other=err
    grep -q '^usage: penmark-autostart ' "$home/$want_stream" ||
        fail "'$argument': no usage on standard $want_stream"
    if [[ -n $want_first ]]; then
        [[ $(head -n 1 "$home/err") == "$want_first" ]] ||
            fail "'$argument': standard error begins '$(head -n 1 "$home/err")', not '$want_first'"
    fi
    [[ ! -s $home/$other ]] || fail "'$argument': standard $other is not empty: $(cat "$home/$other")"
done
[[ ! -e $entry ]] || fail "a command-line case wrote the entry"
echo "autostart switch: ${#cases[@]} command lines and the entry checked, 0 failed"
