#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How fast the running program answers while it reads the clipboard from a slow owner. On the
# test desktop (scripts/lib/desktop.sh), Penmark runs; a later start without a command (it asks
# the running copy to bring its palette forward and waits for the answer) is timed, first with
# nothing else going on, then while "penmark --quote" reads from an owner that is slow:
#
#   busy     drops every request for its first 3 s, as xclip does while it serves another
#            reader; the read asks again and then gets the text (no message)
#   trickle  hands over 4 KiB every 300 ms without end; the read gives up once the text comes
#            too slowly, with a message that is answered before the next read
#
# Medians with the spread (min-max) of the answer times are printed per case, in milliseconds.
#
#   bench/answer_during_read.sh [BUILD_DIR [PROGRAM]]
#       BUILD_DIR default build-bench in the repository; PROGRAM default the penmark built there
#       (another build of the program, an older one say, for a comparison)
#
# Environment: ANSWER_READS (reads per case, default 5), ANSWER_SAMPLES (later starts during
# each read, default 8).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
reads=${ANSWER_READS:-5}
samples=${ANSWER_SAMPLES:-8}
# shellcheck source=scripts/lib/desktop.sh
source "$root/scripts/lib/desktop.sh"
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/penmark-answer.XXXXXX")
program_pid=
owner_pid=
cleanup() {
    [[ -z $owner_pid ]] || desktop_end_pid "$owner_pid"
    [[ -z $program_pid ]] || desktop_end_pid "$program_pid"
    desktop_stop
    rm -rf "$work"
}
trap cleanup EXIT

bench_build "$build" "$work" penmark bench_selection_owner
program=$(realpath "${2:-$build/src/app/penmark}")
owner=$build/bench/bench_selection_owner

desktop_require_tools
desktop_start "$work/desktop" || { echo "the test desktop did not start" >&2; exit 1; }
desktop_program_env "$work"

main_window=
tray_icon=
_program_up() {
    main_window=$(desktop_window "$program_pid" Penmark) &&
        tray_icon=$(desktop_tray_icon "$program_pid")
}
desktop_spawn "$work/penmark.log" "$program"
program_pid=$DESKTOP_SPAWNED
desktop_poll 20 _program_up || { echo "penmark did not start" >&2; exit 1; }

# One later start, timed in milliseconds to the microsecond; one that failed (no answer from the
# running copy) is counted in FILE.failed, with its time.
answer() {
    local start end status=0
    start=$(date +%s%N)
    "$program" </dev/null >"$work/later.log" 2>&1 || status=$?
    end=$(date +%s%N)
    printf '%s\n' "$(((end - start) / 1000))" >>"$1"
    if ((status != 0)); then
        printf '%s\n' "$(head -c 200 "$work/later.log")" >>"$1.failed"
    fi
}

# A message box of the program's (a window titled Penmark other than the palette and the tray
# icon) is answered.
_no_box() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
        [[ $id != "$main_window" && $id != "$tray_icon" ]] || continue
        if [[ $(xdotool getwindowname "$id" 2>/dev/null) == Penmark ]]; then
            xdotool windowactivate --sync "$id" key Return 2>/dev/null || true
            return 1
        fi
    done
    return 0
}

_owner_says() {
    grep -q "$1" "$work/owner.log"
}

# read_case NAME OWNER-ARGUMENT...: ANSWER_READS quotations from that owner, ANSWER_SAMPLES later
# starts 0.2 s apart during each, from 0.2 s after the quotation was given.
read_case() {
    local name=$1 k s
    shift
    : >"$work/$name"
    : >"$work/$name.failed"
    for ((k = 0; k < reads; k++)); do
        : >"$work/owner.log"
        "$owner" "$@" >"$work/owner.log" 2>&1 &
        owner_pid=$!
        desktop_poll 10 _owner_says ready || { echo "the owner did not start" >&2; exit 1; }
        "$program" --quote </dev/null >"$work/later.log" 2>&1
        sleep 0.2
        for ((s = 0; s < samples; s++)); do
            answer "$work/$name"
            sleep 0.2
        done
        # The read has ended: the owner lost the clipboard to the quotation, or it gave up.
        desktop_poll 20 _no_box || true
        desktop_end_pid "$owner_pid"
        owner_pid=
        desktop_poll 10 _no_box || {
            desktop_screenshot "${ANSWER_SHOT:-/tmp/answer-box.png}" || true
            echo "a message box stayed ($name)" >&2
            exit 1
        }
    done
}

printf 'a line of the text\n%.0s' $(seq 2000) >"$work/text"
: >"$work/idle"
: >"$work/idle.failed"
for ((k = 0; k < reads * samples; k++)); do
    answer "$work/idle"
    sleep 0.05
done
read_case busy busy 3000 "$work/text"
read_case trickle trickle

echo "== answer time of a later start, ms: median (min-max), $reads reads x $samples starts"
echo "program: $program"
for name in idle busy trickle; do
    python3 - "$name" "$work/$name" <<'EOF'
import statistics, sys
values = [int(line) / 1000 for line in open(sys.argv[2]) if line.strip()]
failed = [line for line in open(sys.argv[2] + ".failed") if line.strip()]
print(f"{sys.argv[1]:8} {statistics.median(values):7.1f} ({min(values):.1f}-{max(values):.1f})"
      f"  n={len(values)}, without an answer: {len(failed)}"
      + (f" ({failed[0].strip()})" if failed else ""))
EOF
done
