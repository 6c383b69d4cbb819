# SPDX-License-Identifier: GPL-3.0-or-later
# What the benchmark scripts share; sourced.

# bench_build BUILD_DIR WORK_DIR TARGET...: configures BUILD_DIR from the repository at $root in
# Release with the benchmarks and without the tests, and builds TARGETs; on a failure prints the
# log (kept in WORK_DIR) and ends the script.
bench_build() {
    local build=$1 work=$2
    shift 2
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPENMARK_BENCH=ON \
        -DPENMARK_TESTS=OFF >"$work/cmake.log" || { cat "$work/cmake.log"; exit 1; }
    ninja -C "$build" "$@" >"$work/ninja.log" || { cat "$work/ninja.log"; exit 1; }
}
