#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a private X server of its own: with-xvfb.sh COMMAND [ARGUMENT...]
# Exits 77 (skipped) when Xvfb is not installed.
set -uo pipefail

command -v Xvfb >/dev/null 2>&1 || {
    echo "with-xvfb: Xvfb is not installed (scripts/deps.sh installs it); skipped" >&2
    exit 77
}
work=$(mktemp -d "${TMPDIR:-/tmp}/penmark-xvfb.XXXXXX")
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 200); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
done
[[ -s $work/display ]] || {
    cat "$work/xvfb.log" >&2
    echo "with-xvfb: Xvfb did not start" >&2
    exit 1
}
DISPLAY=:$(head -n1 "$work/display") "$@"
