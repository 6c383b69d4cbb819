#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The quotation command on the Wayland clipboard over data control, in a sway session
# (scripts/lib/sway.sh, nested in a private X server, as an ordinary user): wl-copy holds the
# text; bench_clipboard_driver, run as the session's user on Xwayland or on Wayland itself, runs
# "Quotation (default)" (quote) or reads the text and puts it back unchanged (copy), and prints
# its own time; wl-paste then reads the result back into a file, checked against sed's.
#
#   bench/wayland_clipboard.sh [BUILD_DIR]        default BUILD_DIR: build-bench
#
# Environment:
#   WL_BENCH_SIZES      sizes in MB (default "10 100")
#   WL_BENCH_CORPORA    texts (default "mail japanese")
#   WL_BENCH_PLATFORMS  where the driver runs (default "xwayland wayland")
#   WL_BENCH_RUNS       runs of each case, medians reported (default 5)
#   WL_BENCH_JOBS       build jobs (default 8)
set -euo pipefail
trap 'echo "bench/wayland_clipboard.sh: line $LINENO: $BASH_COMMAND failed" >&2' ERR

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-bench}
sizes=${WL_BENCH_SIZES:-10 100}
corpora=${WL_BENCH_CORPORA:-mail japanese}
platforms=${WL_BENCH_PLATFORMS:-xwayland wayland}
runs=${WL_BENCH_RUNS:-5}

# shellcheck source=scripts/lib/desktop.sh
source "$root/scripts/lib/desktop.sh"
# shellcheck source=scripts/lib/ime.sh
source "$root/scripts/lib/ime.sh"
# shellcheck source=scripts/lib/sway.sh
source "$root/scripts/lib/sway.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/penmark-wl-bench.XXXXXX")
chmod 755 "$work"
owner_pid=
driver_pid=

cleanup() {
    desktop_end_pid "$driver_pid"
    desktop_end_pid "$owner_pid"
    sway_stop
    desktop_stop
    rm -rf "$work"
}
trap cleanup EXIT

now() {
    date +%s.%N
}
elapsed() {
    python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.6f}')" "$1" "$2"
}
# median_range VALUE...: "median (lowest-highest)"
median_range() {
    python3 -c "
import statistics, sys
v = sorted(float(x) for x in sys.argv[1:])
print(f'{statistics.median(v):.2f} ({v[0]:.2f}-{v[-1]:.2f})')" "$@"
}

echo "== building in $build (Release)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPENMARK_BENCH=ON \
    -DPENMARK_TESTS=OFF >"$work/cmake.log" || { cat "$work/cmake.log"; exit 1; }
ninja -C "$build" -j "${WL_BENCH_JOBS:-8}" bench_quotetext bench_clipboard_driver >"$work/ninja.log" ||
    { cat "$work/ninja.log"; exit 1; }
"$build/bench/bench_quotetext" --write-corpus "$work/corpus" >/dev/null
chmod -R a+rX "$work/corpus"

export DESKTOP_WITH_TRAY=0
desktop_start "$work/desktop"
IME_DIR=$work/sway
sway_start "$IME_DIR"
mkdir -p "$IME_DIR/shared"
cp "$build/bench/bench_clipboard_driver" "$IME_DIR/shared/"
chmod 755 "$IME_DIR/shared" "$IME_DIR/shared/bench_clipboard_driver"
driver=$IME_DIR/shared/bench_clipboard_driver
export WAYLAND_DISPLAY=$SWAY_WAYLAND
echo "== sway $(sway --version | awk '{print $3}'), load average $(cut -d' ' -f1-3 /proc/loadavg)"

_text_offered() {
    timeout 5 wl-paste -l 2>/dev/null | grep -q '^text/plain'
}
_driver_done() {
    desktop_pid_alive "$driver_pid" || return 2
    grep -q '^done ' "$work/driver.log"
}

# one PLATFORM MODE FILE EXPECTED: writes "<driver seconds> <read back seconds>" to $work/result.
one() {
    local platform=$1 mode=$2 file=$3 expected=$4 on=
    [[ $platform == wayland ]] && on=wayland
    setsid timeout 300 wl-copy --foreground <"$file" >/dev/null 2>&1 &
    owner_pid=$!
    desktop_poll 20 _text_offered || { echo "wl-copy did not take the clipboard" >&2; exit 1; }
    sway_launcher "$on"
    : >"$work/driver.log"
    setsid "${SWAY_LAUNCHER[@]}" "$driver" "$mode" </dev/null >"$work/driver.log" 2>&1 &
    driver_pid=$!
    desktop_poll 120 _driver_done || { cat "$work/driver.log" >&2; exit 1; }
    local seconds
    seconds=$(awk '/^done / { print $2 }' "$work/driver.log")
    local start end
    start=$(now)
    timeout 120 wl-paste -n >"$work/back"
    end=$(now)
    cmp -s "$work/back" "$expected" || { echo "$mode $file: the result differs" >&2; exit 1; }
    desktop_end_pid "$driver_pid"
    driver_pid=
    desktop_end_pid "$owner_pid"
    owner_pid=
    echo "$seconds $(elapsed "$start" "$end")" >"$work/result"
}

printf '%-9s %-9s %5s  %-20s %-20s %-20s\n' platform text MB "quote (driver)" "copy (driver)" \
    "read back (quoted)"
for platform in $platforms; do
    for corpus in $corpora; do
        for size in $sizes; do
            file=$work/corpus/$corpus-${size}MB.txt
            LC_ALL=C sed 's/^/>>/' "$file" >"$work/quoted"
            quote=() copy=() back=()
            for ((run = 0; run < runs; run++)); do
                one "$platform" quote "$file" "$work/quoted"
                read -r q b <"$work/result"
                quote+=("$q") back+=("$b")
                one "$platform" copy "$file" "$file"
                read -r c _ <"$work/result"
                copy+=("$c")
            done
            printf '%-9s %-9s %5s  %-20s %-20s %-20s\n' "$platform" "$corpus" "$size" \
                "$(median_range "${quote[@]}")" "$(median_range "${copy[@]}")" \
                "$(median_range "${back[@]}")"
        done
    done
done
