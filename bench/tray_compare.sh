#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Penmark side by side with the bare Qt 6 tray program (bench/bare_tray.cpp) on the test desktop
# (scripts/lib/desktop.sh: Xvfb, openbox, trayer): the time from the start of the process to its
# icon in the tray (bench_tray_start polls the X server in its own process), and the resident
# size (VmRSS) two seconds later, idle. The two programs take
# turns, RUNS times each; medians with the spread (min-max) are printed, and the ratios. Before
# that it compares the two programs' windows, which must be the same pixel for pixel for the
# baseline to be a fair one, and warns when they are not.
#
#   bench/tray_compare.sh [BUILD_DIR]     default BUILD_DIR: build-bench in the repository
#
# Environment: TRAY_RUNS (default 15).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
runs=${TRAY_RUNS:-15}
# shellcheck source=scripts/lib/desktop.sh
source "$root/scripts/lib/desktop.sh"
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/penmark-tray.XXXXXX")
program_pid=
cleanup() {
    [[ -z $program_pid ]] || desktop_end_pid "$program_pid"
    desktop_stop
    rm -rf "$work"
}
trap cleanup EXIT

bench_build "$build" "$work" penmark bench_bare_tray bench_tray_start

desktop_require_tools
desktop_start "$work/desktop" || { echo "the test desktop did not start" >&2; exit 1; }
desktop_program_env "$work"

# measure NAME PROGRAM [TITLE]: one start; appends "NAME seconds-to-icon rss-kB" to the
# results. With TITLE, also keeps an image of the program's window of that title in NAME.png.
# bench_tray_start starts the program and times it to its icon, polling the X server in its own
# process; this shell only waits for its line.
measure() {
    local name=$1 program=$2 title=${3:-} line seconds rss window starter_pid
    : >"$work/start.out"
    "$build/bench/bench_tray_start" "$DESKTOP_TRAY_PANEL" "$program" \
        >"$work/start.out" 2>"$work/$name.log" &
    starter_pid=$!
    icon_line() {
        line=$(cat "$work/start.out")
        [[ $line == icon* ]] && return 0
        desktop_pid_alive "$starter_pid" || return 2
        return 1
    }
    desktop_poll 60 icon_line || { cat "$work/$name.log" >&2; exit 1; }
    read -r _ program_pid seconds <<<"$line"
    sleep 2
    if [[ -n $title ]] && window=$(desktop_window "$program_pid" "$title"); then
        import -window "$window" "png:$work/$name.png"
    fi
    rss=$(awk '$1 == "VmRSS:" {print $2}' "/proc/$program_pid/status")
    desktop_end_pid "$program_pid"
    program_pid=
    wait "$starter_pid" || true
    printf '%s %s %s\n' "$name" "$seconds" "$rss" >>"$work/results"
}

# A first start of each, to warm the caches; the baseline is fair only if its window looks
# the same as Penmark's.
measure bare "$build/bench/bench_bare_tray" "Bare tray"
measure penmark "$build/src/app/penmark" Penmark
if [[ -f $work/bare.png && -f $work/penmark.png ]]; then
    differing=$(compare -metric AE "$work/bare.png" "$work/penmark.png" null: 2>&1 || true)
    if [[ $differing == 0 ]]; then
        echo "The two windows are the same pixel for pixel."
    else
        echo "warning: the two windows differ (${differing} pixels): the baseline does not show" \
            "what Penmark shows" >&2
    fi
else
    echo "warning: no image of a window to compare" >&2
fi
: >"$work/results"
for _ in $(seq "$runs"); do
    measure bare "$build/bench/bench_bare_tray"
    measure penmark "$build/src/app/penmark"
done
${TRAY_KEEP:+cp "$work/results" "$TRAY_KEEP"}

python3 - "$work/results" <<'PY'
import statistics
import sys

runs = {}
with open(sys.argv[1]) as f:
    for line in f:
        name, seconds, rss = line.split()
        runs.setdefault(name, []).append((float(seconds), int(rss)))

def spread(values, scale=1, digits=0):
    values = [v * scale for v in values]
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"

print("| program | start to tray icon, ms | idle RSS, MB |")
print("| --- | --- | --- |")
for name in ("bare", "penmark"):
    print(f"| {name} | {spread([s for s, _ in runs[name]], 1000)} | "
          f"{spread([r for _, r in runs[name]], 1 / 1024, 1)} |")
b, p = runs["bare"], runs["penmark"]
print(f"| Penmark / bare | "
      f"{statistics.median(s for s, _ in p) / statistics.median(s for s, _ in b):.2f} | "
      f"{statistics.median(r for _, r in p) / statistics.median(r for _, r in b):.3f} |")
# The two take turns: each Penmark start against the bare start just before it.
pairs = list(zip(b, p))
print(f"| Penmark / bare, start by start | "
      f"{spread([ps / bs for (bs, _), (ps, _) in pairs], 1, 2)} | "
      f"{spread([pr / br for (_, br), (_, pr) in pairs], 1, 3)} |")
PY
