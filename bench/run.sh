#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the quotation benchmarks in Release, runs them, times sed on the same texts and the
# clipboard round trip under a private X server, and prints the figures with their ratios.
#
#   bench/run.sh [BUILD_DIR]        default BUILD_DIR: build-bench in the repository
#
# Environment:
#   BENCH_REPETITIONS   repetitions of each Google Benchmark case, medians reported (default 3)
#   BENCH_FILTER        only the benchmark cases matching this regular expression
#   BENCH_E2E_SIZES     sizes in MB for the clipboard round trip (default "10 100"; "" skips it)
#   BENCH_E2E_CORPORA   texts for the clipboard round trip (default "mail japanese empty")
#   BENCH_E2E_RUNS      runs of each clipboard case, medians reported (default 3)
#   BENCH_E2E_COMMANDS  the commands of the clipboard round trip (default "quote"; also "unquote":
#                       the text quoted with ">>" taken back off, "wrap": "Wrap for Mail", and
#                       "mailcheck": the text read and checked, the clipboard left as it is)
#   BENCH_KEEP          a file to keep the clipboard figures in (tab-separated), brought up to
#                       date after every case
#   BENCH_CMAKE_ARGS    extra arguments for configuring the build
#
# Needs cmake, ninja, a C++ compiler, Qt 6, libbenchmark-dev, python3, and for the clipboard
# round trip Xvfb and xclip.
set -euo pipefail
trap 'echo "bench/run.sh: line $LINENO: $BASH_COMMAND failed" >&2' ERR

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-bench}
repetitions=${BENCH_REPETITIONS:-3}
e2e_sizes=${BENCH_E2E_SIZES-10 100}
e2e_corpora=${BENCH_E2E_CORPORA:-mail japanese empty}
e2e_runs=${BENCH_E2E_RUNS:-3}
e2e_commands=${BENCH_E2E_COMMANDS:-quote}

# shellcheck source=scripts/lib/desktop.sh
source "$root/scripts/lib/desktop.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/penmark-bench.XXXXXX")
xclip_pid=
driver_pid=

cleanup() {
    desktop_end_pid "$driver_pid"
    desktop_end_pid "$xclip_pid"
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

echo "== building in $build (Release)"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPENMARK_BENCH=ON \
    -DPENMARK_TESTS=OFF ${BENCH_CMAKE_ARGS:-} >"$work/cmake.log" ||
    { cat "$work/cmake.log"; exit 1; }
ninja -C "$build" bench_quotetext bench_clipboard_driver >"$work/ninja.log" ||
    { cat "$work/ninja.log"; exit 1; }
bench=$build/bench/bench_quotetext
driver=$build/bench/bench_clipboard_driver

"$bench" --write-corpus "$work/corpus"

echo "== QuoteText (Google Benchmark, $repetitions repetitions, medians)"
"$bench" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/quotetext.json" --benchmark_out_format=json \
    ${BENCH_FILTER:+--benchmark_filter="$BENCH_FILTER"} >"$work/quotetext.txt"
cat "$work/quotetext.txt"

echo "== sed 's/^/>>/' on the same texts (LC_ALL=C, best of 3)"
: >"$work/sed.tsv"
for file in "$work"/corpus/*.txt; do
    name=$(basename "$file" .txt)
    best=
    for _ in 1 2 3; do
        start=$(now)
        LC_ALL=C sed 's/^/>>/' "$file" >/dev/null
        t=$(elapsed "$start" "$(now)")
        best=$(python3 -c "import sys; a=sys.argv[1]; b=float(sys.argv[2]); \
print(b if not a else min(float(a), b))" "$best" "$t")
    done
    printf '%s\t%s\t%s\n' "$name" "$(stat -c %s "$file")" "$best" >>"$work/sed.tsv"
done

: >"$work/e2e.tsv"
# rss PID KEY: a line of /proc/PID/status in kB (VmRSS, VmHWM).
rss() {
    awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/status"
}
# holds FILE: the clipboard's text starts as FILE does.
holds() {
    cmp -s -n 64 <(timeout 10 xclip -selection clipboard -o 2>/dev/null | head -c 64) "$1"
}
# own FILE: xclip holds the clipboard with FILE, in the background, until another program takes it.
# xclip says it waits before the server has made it the owner, so the clipboard itself is asked:
# the previous case's owner may still hold it for a moment.
own() {
    : >"$work/xclip.log"  # there before the background xclip opens it, for the poll below
    xclip -quiet -selection clipboard -i "$1" >"$work/xclip.log" 2>&1 &
    xclip_pid=$!
    if ! desktop_poll 30 grep -q "Waiting for selection" "$work/xclip.log" ||
        ! desktop_poll 30 holds "$1"; then
        echo "xclip did not take the clipboard" >&2
        exit 1
    fi
}
# driver_done: the driver has printed its whole "done" line.
driver_done() {
    grep -q '^done' "$work/driver.out" 2>/dev/null && [[ -z $(tail -c 1 "$work/driver.out") ]]
}
if [[ -n $e2e_sizes ]]; then
    echo "== clipboard to clipboard under a private X server"
    desktop_start_display "$work/desktop" || { echo "Xvfb did not start" >&2; exit 1; }
    export XDG_CONFIG_HOME=$work/config  # no DSymbol stored: the symbol is ">>"
    mkdir -p "$XDG_CONFIG_HOME"
    export QT_QPA_PLATFORM=xcb
    printf 'small\n' >"$work/small"

    # The commands take turns on each text, a run of each at a time, so that a change of the
    # machine's load between them falls on all of them alike.
    for corpus in $e2e_corpora; do
        for size in $e2e_sizes; do
            for ((round = 1; round <= e2e_runs; round++)); do
                for command in $e2e_commands; do
                    text=$work/corpus/$corpus-${size}MB.txt
                    # file: what the clipboard holds first; expected: what it holds after the command.
                    case $command in
                        quote)
                            file=$text
                            LC_ALL=C sed 's/^/>>/' "$text" >"$work/expected"
                            ;;
                        unquote)
                            file=$work/quoted
                            LC_ALL=C sed 's/^/>>/' "$text" >"$file"
                            cp "$text" "$work/expected"
                            ;;
                        wrap)
                            file=$text
                            "$driver" wrap-file "$text" "$work/expected"
                            ;;
                        mailcheck)
                            file=$text
                            cp "$text" "$work/expected"
                            ;;
                        *)
                            echo "unknown command $command" >&2
                            exit 1
                            ;;
                    esac
                    run=0
                    stalls=0
                    while ((run < 1)); do
                        # The transfers alone: xclip holds the text, another reads it and holds what it
                        # read, a third reads that.
                        own "$file"
                        start=$(now)
                        xclip -selection clipboard -o >"$work/copied"
                        xclip -selection clipboard -i "$work/copied"  # goes on in the background
                        wait "$xclip_pid" || true  # the first xclip ends once the second holds the text
                        xclip -selection clipboard -o >"$work/result"
                        transfers=$(elapsed "$start" "$(now)")
                        desktop_end_pid "$xclip_pid"
                        xclip_pid=
                        cmp -s "$file" "$work/result" ||
                            { echo "copied $corpus ${size}MB differs" >&2; exit 1; }

                        # The command: xclip holds the text, the program reads it, quotes it and holds
                        # the result, xclip reads that.
                        own "$file"
                        "$driver" "$command" >"$work/driver.out" 2>"$work/driver.log" &
                        driver_pid=$!
                        desktop_poll 120 driver_done ||
                            { cat "$work/driver.log" >&2; echo "the command did not finish" >&2; exit 1; }
                        read -r _ in_program idle_kb peak_kb <<<"$(grep -m 1 '^done' "$work/driver.out")"
                        # Read back into /dev/null, as the floor below is; then once more for the check.
                        # A read back that stalls (seen once at 100 MB on a loaded machine: xclip and
                        # the program both waiting) is reported, and the case is run again.
                        start=$(now)
                        stalled=0
                        if timeout 120 xclip -selection clipboard -o >/dev/null; then
                            read_back=$(elapsed "$start" "$(now)")
                            timeout 120 xclip -selection clipboard -o >"$work/result" || stalled=1
                        else
                            stalled=1
                        fi
                        if ((stalled)); then
                            stalls=$((stalls + 1))
                            echo "warning: $corpus ${size}MB: the read back stalled for 120 s" \
                                "(stall $stalls); the case is run again" >&2
                            ((stalls < 3)) || { echo "three stalls: stopped" >&2; exit 1; }
                            desktop_end_pid "$driver_pid"
                            desktop_end_pid "$xclip_pid"
                            driver_pid='' xclip_pid=''
                            continue
                        fi
                        serving_kb=$(rss "$driver_pid" VmRSS)
                        peak_kb=$(( $(rss "$driver_pid" VmHWM) > peak_kb ? $(rss "$driver_pid" VmHWM) : peak_kb ))
                        # Another program takes the clipboard: the result is let go.
                        xclip -selection clipboard -i "$work/small"
                        sleep 0.5
                        after_kb=$(rss "$driver_pid" VmRSS)
                        desktop_end_pid "$driver_pid"
                        driver_pid=
                        desktop_end_pid "$xclip_pid"  # gone already: taking the clipboard ended it
                        xclip_pid=
                        if ! cmp -s "$work/expected" "$work/result"; then
                            # A command that told why it left the clipboard as it was (seen once at
                            # 100 MB: the xclip that held the text ended during the read) is run
                            # again; any other difference ends the run.
                            if grep -q '^message:' "$work/driver.log"; then
                                stalls=$((stalls + 1))
                                echo "warning: $command: $corpus ${size}MB: $(grep -m 1 '^message:' "$work/driver.log")" \
                                    "(stall $stalls); the case is run again" >&2
                                ((stalls < 3)) || { echo "three stalls: stopped" >&2; exit 1; }
                                continue
                            fi
                            cat "$work/driver.log" >&2
                            echo "$command: $corpus ${size}MB differs from what was expected" >&2
                            exit 1
                        fi

                        # What no program can avoid: the text read once from its owner, and the result
                        # read back from xclip holding it, both into /dev/null.
                        own "$file"
                        start=$(now)
                        xclip -selection clipboard -o >/dev/null
                        floor_in=$(elapsed "$start" "$(now)")
                        desktop_end_pid "$xclip_pid"
                        own "$work/expected"
                        start=$(now)
                        xclip -selection clipboard -o >/dev/null
                        floor_out=$(elapsed "$start" "$(now)")
                        desktop_end_pid "$xclip_pid"
                        xclip_pid=
                        run=$((run + 1))
                        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$command" "$corpus" "$size" \
                            "$round" "$transfers" "$in_program" "$read_back" "$idle_kb" "$peak_kb" \
                            "$serving_kb" "$after_kb" "$(stat -c %s "$file")" \
                            "$(stat -c %s "$work/expected")" "$floor_in" "$floor_out" >>"$work/e2e.tsv"
                        ${BENCH_KEEP:+cp "$work/e2e.tsv" "$BENCH_KEEP"}
                    done
                done
            done
        done
    done
fi
${BENCH_KEEP:+cp "$work/e2e.tsv" "$BENCH_KEEP"}

echo
python3 - "$work/quotetext.json" "$work/sed.tsv" "$work/e2e.tsv" <<'EOF'
import json
import statistics
import sys

# No engine case ran when BENCH_FILTER matched none: Google Benchmark then leaves the file empty.
try:
    with open(sys.argv[1]) as f:
        runs = json.load(f)["benchmarks"]
except (OSError, ValueError, KeyError):
    runs = []
medians = {}
for run in runs:
    if run.get("aggregate_name", "median") != "median":
        continue
    name = run["run_name"].split("/min_time")[0]
    medians[name] = run

def row(*cells):
    print("| " + " | ".join(str(c) for c in cells) + " |")

if medians:
    print("The engines against a plain copy of the same input buffer (medians): QuoteText on "
          "UTF-16 with CR LF, QuoteDesktopText on UTF-8 with LF")
    row("engine", "regime", "source", "text", "size", "ms", "MB/s", "copy MB/s", "x copy",
        "x fresh copy", "extra/in", "out/in")
    row(*["---"] * 12)
    for name, run in medians.items():
        engine, regime, source, corpus, size = name.split("/")
        fresh = run.get("x_fresh_copy")
        row(engine, regime, source, corpus, size, f"{run['real_time']:.2f}",
            f"{run['MB/s']:.0f}", f"{run['copy_MB/s']:.0f}", f"{run['x_copy']:.2f}",
            f"{fresh:.2f}" if fresh is not None else "", f"{run['extra/in']:.3f}",
            f"{run['out/in']:.3f}")

print()
print("sed 's/^/>>/' (LC_ALL=C) on the same bytes, against QuoteText (warm, default source) and "
      "against the engine the command runs on X11, DesktopQuoteStream in 1 MiB pieces (cold, "
      "default source)")
row("text", "size", "sed MB/s", "QuoteText MB/s", "QuoteText / sed", "DesktopQuoteStream MB/s",
    "DesktopQuoteStream / sed")
row(*["---"] * 7)
order = {"mail": 0, "japanese": 1, "empty": 2}
with open(sys.argv[2]) as f:
    sed_rows = [line.split() for line in f]

def text_order(name):
    corpus, megabytes = name.rsplit("-", 1)
    return order.get(corpus, len(order)), int(megabytes.rstrip("MB"))

def against_sed(name, sed):
    run = medians.get(name)
    if not run:
        return "", ""
    return f"{run['MB/s']:.0f}", f"{run['MB/s'] / sed:.1f}"

for name, size, seconds in sorted(sed_rows, key=lambda r: text_order(r[0])):
    corpus, megabytes = name.rsplit("-", 1)
    sed = int(size) / 2**20 / float(seconds)
    row(corpus, megabytes, f"{sed:.0f}",
        *against_sed(f"QuoteText/warm/default/{corpus}/{megabytes}", sed),
        *against_sed(f"DesktopQuoteStream/cold/default/{corpus}/{megabytes}", sed))

cases = {}
skipped = 0
with open(sys.argv[3]) as f:
    for line in f:
        fields = line.rstrip("\n").split("\t")
        # A run whose driver left no "done" line has no time of its own: it is counted and left out.
        if len(fields) != 15 or "" in fields:
            skipped += 1
            continue
        (command, corpus, size, _, transfers, in_program, read_back, idle, peak, serving, after,
         in_bytes, out_bytes, floor_in, floor_out) = fields
        # The mail check puts nothing on the clipboard: its command is the read and the check,
        # its floor the read alone.
        checks = command == "mailcheck"
        cases.setdefault((command, corpus, size), []).append(dict(
            transfers=float(transfers),
            whole=float(in_program) + (0 if checks else float(read_back)),
            floor=float(floor_in) + (0 if checks else float(floor_out)),
            in_program=float(in_program), read_back=float(read_back), peak=int(peak) - int(idle),
            serving=int(serving) - int(idle), after=int(after) - int(idle),
            data=(int(in_bytes) + int(out_bytes)) / 1024, result=int(out_bytes) / 1024))

def spread(values, digits=2):
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"

if skipped:
    print()
    print(f"{skipped} clipboard runs left out: their driver printed no time")
if cases:
    print()
    print("Clipboard to clipboard: xclip holds the text, the program runs the command on it, xclip "
          "reads the result into /dev/null; against xclip -o | xclip -i | xclip -o (transfers "
          "alone), and against the floor: xclip -o of the text and xclip -o of the result from "
          "xclip, both into /dev/null (medians, min-max in brackets). mailcheck: the read and the "
          "check against the read alone")
    row("command", "text", "size", "transfers alone s", "floor s", "whole command s", "/ transfers",
        "/ floor", "program s", "read back s", "peak growth / (in+out)", "serving growth / out",
        "after another owner MB")
    row(*["---"] * 13)
    for (command, corpus, size), runs in cases.items():
        row(command, corpus, f"{size}MB", spread([r["transfers"] for r in runs], 3),
            spread([r["floor"] for r in runs], 3), spread([r["whole"] for r in runs], 3),
            spread([r["whole"] / r["transfers"] for r in runs]),
            spread([r["whole"] / r["floor"] for r in runs]),
            spread([r["in_program"] for r in runs], 3), spread([r["read_back"] for r in runs], 3),
            spread([r["peak"] / r["data"] for r in runs]),
            spread([r["serving"] / r["result"] for r in runs]),
            spread([r["after"] / 1024 for r in runs], 1))
    quotes = {(corpus, size): statistics.median(r["whole"] for r in runs)
              for (command, corpus, size), runs in cases.items() if command == "quote"}
    if quotes and any(command != "quote" for command, _, _ in cases):
        print()
        print("Each command's whole command against the quotation's on the same text in the same run "
              "(the median of its quote rows): the median, and in brackets each run's lowest and "
              "highest")
        row("command", "text", "size", "/ the quotation's whole command")
        row(*["---"] * 4)
        for (command, corpus, size), runs in cases.items():
            quote = quotes.get((corpus, size))
            if command != "quote" and quote:
                row(command, corpus, f"{size}MB", spread([r["whole"] / quote for r in runs]))
EOF
