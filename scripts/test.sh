#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then runs every check:
#   1. clang-format: every C++ source is formatted as .clang-format says;
#   2. a build with warnings as errors in build/, and all its tests (ctest);
#   3. a build with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/, and all its
#      tests again;
#   4. the libFuzzer targets built with clang in build-fuzz/, each run for a short while
#      (scripts/fuzz.sh; PENMARK_FUZZ_SECONDS sets how long).
# The unit and window tests run headless; the end-to-end tests start their own virtual desktops.
# Exits non-zero when any check fails. PENMARK_BUILD_DIR and PENMARK_ASAN_BUILD_DIR choose other
# build folders.
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${PENMARK_BUILD_DIR:-$ROOT/build}
ASAN_BUILD=${PENMARK_ASAN_BUILD_DIR:-$ROOT/build-asan}

bash "$ROOT/scripts/deps.sh" test || exit 1

failed=()
failed_tests=()
tests_passed=0
tests_failed=0
tests_skipped=0

section() {
    printf '\n==== %s ====\n' "$*"
}

check_format() {
    local files=()
    if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        mapfile -t files < <(git -C "$ROOT" ls-files --cached --others --exclude-standard \
            -- '*.cpp' '*.h' '*.hpp' '*.cc' | sort -u)
    else
        mapfile -t files < <(cd "$ROOT" && find src tests -name '*.cpp' -o -name '*.h' | sort)
    fi
    if ((${#files[@]} == 0)); then
        echo "no C++ sources found" >&2
        return 1
    fi
    echo "clang-format: ${#files[@]} files"
    (cd "$ROOT" && clang-format --dry-run --Werror "${files[@]}")
}

# note_failed_tests DIR: adds the tests that failed in DIR's last ctest run to failed_tests, each
# with the end of its output, so that the summary at the very end names them.
note_failed_tests() {
    local dir=$1 name
    local list=$dir/Testing/Temporary/LastTestsFailed.log
    [[ -s $list ]] || return 0
    while IFS=: read -r _ name; do
        failed_tests+=("$dir: $name")
        # LastTest.log holds each test's output between "Output:" and "<end of output>".
        awk -v name="$name" '
            $0 ~ "^[0-9]+/[0-9]+ Testing: " name "$" { found = 1; next }
            found && /^<end of output>/ { exit }
            found && out { print }
            found && /^-+$/ { out = 1 }' "$dir/Testing/Temporary/LastTest.log" |
            tail -n 40 >"$dir/Testing/Temporary/failed-$name.tail"
    done <"$list"
}

# run_ctest DIR: runs the tests of one build and adds its counts to the totals.
run_ctest() {
    local dir=$1 log status=0 line skipped
    log=$(mktemp)
    (cd "$dir" && ctest --output-on-failure) 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    # "100% tests passed, 0 tests failed out of 27"
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    # A test whose tool is missing on this machine is skipped; ctest lists it as "(Skipped)" and
    # counts it among the passed ones.
    skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log")
    rm -f "$log"
    ((status == 0)) || note_failed_tests "$dir"
    if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
        tests_failed=$((tests_failed + BASH_REMATCH[1]))
        tests_passed=$((tests_passed + BASH_REMATCH[2] - BASH_REMATCH[1] - skipped))
        tests_skipped=$((tests_skipped + skipped))
        if ((BASH_REMATCH[2] == 0)); then
            echo "no tests ran in $dir" >&2
            status=1
        fi
    else
        echo "ctest in $dir reported no results" >&2
        status=1
    fi
    return "$status"
}

build_and_test() {
    local dir=$1
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" &&
        cmake --build "$dir" &&
        run_ctest "$dir"
}

section "clang-format"
check_format || failed+=("clang-format")

section "build with warnings as errors, and tests ($BUILD)"
build_and_test "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DPENMARK_WERROR=ON -DPENMARK_SANITIZE=OFF -DPENMARK_BENCH=ON ||
    failed+=("tests in $BUILD")

section "AddressSanitizer and UndefinedBehaviorSanitizer build, and tests ($ASAN_BUILD)"
# Stop at the first error, with a stack trace; leak detection on.
asan_options=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
asan_options+=:check_initialization_order=1:strict_init_order=1:print_stacktrace=1
# An allocation too large to make fails as it does without the sanitizer (a null pointer, which
# Qt turns into std::bad_alloc) instead of aborting, so the refusal of a huge result is tested.
asan_options+=:allocator_may_return_null=1
ASAN_OPTIONS=$asan_options \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:report_error_type=1 \
    LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp:print_suppressions=0 \
    build_and_test "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=Debug -DPENMARK_WERROR=ON -DPENMARK_SANITIZE=ON ||
    failed+=("sanitizer tests in $ASAN_BUILD")

section "fuzzing the quotation engine and the settings file reader (build-fuzz)"
# A short bounded run of each libFuzzer target; skipped (77) where clang cannot build them.
bash "$ROOT/scripts/fuzz.sh"
case $? in
    0) ;;
    77) echo "fuzzing skipped" ;;
    *) failed+=("fuzzing") ;;
esac

section "summary"
for entry in "${failed_tests[@]}"; do
    dir=${entry%%: *}
    name=${entry#*: }
    printf -- '---- failed test %s (%s), the end of its output:\n' "$name" "$dir"
    cat "$dir/Testing/Temporary/failed-$name.tail" 2>/dev/null
done
if ((${#failed[@]} > 0)); then
    printf 'failed: %s\n' "${failed[@]}"
fi
if ((${#failed_tests[@]} > 0)); then
    printf 'failed test: %s\n' "${failed_tests[@]}"
fi
echo "test: $tests_passed passed, $tests_failed failed, $tests_skipped skipped"
((${#failed[@]} == 0))
