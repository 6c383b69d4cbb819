#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How long a command takes that is handed to a running copy, for two builds of the program side
# by side under a private X server: for each, a copy is started, and `penmark --signature 1` is
# timed STARTS times (the later start ends once the running copy has copied the signature),
# against `penmark --version` (the process start alone, nothing handed over). The two programs
# take turns ROUNDS times; medians per round with the spread (min-max) are printed, and the
# ratios of the second program to the first.
#
#   bench/forward_compare.sh FIRST_PROGRAM SECOND_PROGRAM
#
# Environment: FORWARD_ROUNDS (default 3), FORWARD_STARTS (default 40).
set -euo pipefail
trap 'echo "bench/forward_compare.sh: line $LINENO: $BASH_COMMAND failed" >&2' ERR

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
programs=("$(realpath "$1")" "$(realpath "$2")")
rounds=${FORWARD_ROUNDS:-3}
starts=${FORWARD_STARTS:-40}
# shellcheck source=scripts/lib/desktop.sh
source "$root/scripts/lib/desktop.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/penmark-forward.XXXXXX")
copy_pid=
cleanup() {
    [[ -z $copy_pid ]] || desktop_end_pid "$copy_pid"
    desktop_stop
    rm -rf "$work"
}
trap cleanup EXIT

desktop_start_display "$work/desktop" || { echo "Xvfb did not start" >&2; exit 1; }
desktop_program_env "$work"

_answers() {
    timeout 10 "$1" --signature 1 </dev/null >/dev/null 2>"$work/answer.log"
}

for ((round = 1; round <= rounds; round++)); do
    for which in 0 1; do
        program=${programs[$which]}
        "$program" </dev/null >"$work/copy.log" 2>&1 &
        copy_pid=$!
        desktop_poll 30 _answers "$program" || {
            echo "$program did not answer: $(cat "$work/answer.log")" >&2
            cat "$work/copy.log" >&2
            exit 1
        }
        python3 - "$program" "$starts" "$round" "$which" >>"$work/times.tsv" <<'PY'
import subprocess, sys, time
program, starts, round_, which = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
for k in range(starts):
    for args in (["--signature", "1"], ["--version"]):
        begin = time.perf_counter()
        status = subprocess.run([program] + args, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL).returncode
        print(round_, which, args[0], f"{time.perf_counter() - begin:.6f}", status, sep="\t")
PY
        desktop_end_pid "$copy_pid"
        copy_pid=
    done
done

python3 - "$work/times.tsv" "${programs[@]}" <<'PY'
import statistics, sys
rows = [line.split("\t") for line in open(sys.argv[1]).read().split("\n") if line]
def times(round_, which, option):
    return [float(r[3]) * 1000 for r in rows if r[0] == round_ and r[1] == which and r[2] == option]
def spread(values):
    return f"{statistics.median(values):.2f} ({min(values):.2f}-{max(values):.2f})"
print(f"first: {sys.argv[2]}\nsecond: {sys.argv[3]}")
failed = [r for r in rows if r[4] != "0"]
if failed:
    print(f"warning: {len(failed)} starts ended with a status other than 0")
print("| round | first: command ms | --version ms | second: command ms | --version ms "
      "| command, second / first | over the process start, first / second ms |")
print("| --- | --- | --- | --- | --- | --- | --- |")
for round_ in sorted({r[0] for r in rows}, key=int):
    a, av = times(round_, "0", "--signature"), times(round_, "0", "--version")
    b, bv = times(round_, "1", "--signature"), times(round_, "1", "--version")
    ratio = statistics.median(b) / statistics.median(a)
    over = (f"{statistics.median(a) - statistics.median(av):.2f} / "
            f"{statistics.median(b) - statistics.median(bv):.2f}")
    print(f"| {round_} | {spread(a)} | {spread(av)} | {spread(b)} | {spread(bv)} | {ratio:.3f} | {over} |")
PY
