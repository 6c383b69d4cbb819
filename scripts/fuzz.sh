#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets of tests/fuzz with clang in build-fuzz/ and runs each one for a
# while, starting from the seeds in tests/fuzz/corpus (which it leaves as they are):
#   fuzz_quotetext   the quotation engine against a line-by-line reference
#   fuzz_quotedesktoptext  the same on the desktop's bytes, given in pieces
#   fuzz_inireader   the settings file reader, and the writer reading back what it read
#   fuzz_unquote     Unquote against a line-by-line reference, and quoting then unquoting;
#                    its stream on the desktop's bytes against it
#   fuzz_wrapformail WrapForMail line by line: pieces, symbols, break places, widths; its
#                    stream on the desktop's bytes against it
#   fuzz_mailcheck   the mail check against Qt's ISO-2022-JP and EUC-JP encoders, replacements
# PENMARK_FUZZ_SECONDS sets the time per target (default 30; the three mail commands' targets
# get half of it each, so that they add half as much again to the whole run),
# PENMARK_FUZZ_BUILD_DIR the build folder. Exits 77 (skipped) when clang or its libFuzzer runtime is missing, 1 when a target
# finds a fault (the input that shows it is kept in the build folder).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${PENMARK_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
SECONDS_EACH=${PENMARK_FUZZ_SECONDS:-30}

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: skipped: clang++ is not installed (scripts/deps.sh test installs it)"
    exit 77
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
    echo "fuzz: skipped: clang++ has no libFuzzer runtime (libclang-rt-14-dev)"
    exit 77
fi

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENMARK_FUZZ=ON -DPENMARK_TESTS=OFF >/dev/null
FULL_TARGETS=(fuzz_quotetext fuzz_quotedesktoptext fuzz_inireader)
HALF_TARGETS=(fuzz_unquote fuzz_wrapformail fuzz_mailcheck)
cmake --build "$BUILD" --target "${FULL_TARGETS[@]}" "${HALF_TARGETS[@]}"

status=0
for target in "${FULL_TARGETS[@]}" "${HALF_TARGETS[@]}"; do
    seconds=$SECONDS_EACH
    if [[ " ${HALF_TARGETS[*]} " == *" $target "* ]]; then
        seconds=$(((SECONDS_EACH + 1) / 2))
    fi
    work=$probe/$target
    mkdir -p "$work"
    log=$BUILD/$target.log
    echo "fuzz: $target for ${seconds}s (its output: $log)"
    # libFuzzer's progress lines run to thousands; they go to the log, and only a fault's end of
    # it is shown here.
    if "$BUILD/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$BUILD/$target-" "$work" "$ROOT/tests/fuzz/corpus/${target#fuzz_}" \
        >"$log" 2>&1; then
        grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" | sed 's/^/  /'
    else
        tail -n 60 "$log" >&2
        echo "fuzz: $target found a fault; the input is in $BUILD/$target-*" >&2
        status=1
    fi
done
exit "$status"
