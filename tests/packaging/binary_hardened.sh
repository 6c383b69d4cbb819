#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A program built as a Debian package should be: position independent, relocations read-only
# and bound at start (relro, bindnow), the stack protector in, and no sections it never reads
# (.comment, .note). Fortified functions are checked where the build was compiled: a program
# that makes no call whose buffer size the compiler knows has no _chk function to show.
#   binary_hardened.sh PROGRAM [COMPILE_COMMANDS_JSON]
set -uo pipefail
program=$1
commands=${2:-}
passed=0
failed=0
check() {
    local what=$1
    shift
    if "$@" >/dev/null 2>&1; then
        passed=$((passed + 1))
    else
        echo "FAIL: $program: $what" >&2
        failed=$((failed + 1))
    fi
}
command -v readelf >/dev/null || {
    echo "SKIP: readelf not installed"
    exit 77
}
dynamic=$(readelf -dW "$program")
segments=$(readelf -lW "$program")
sections=$(readelf -SW "$program")
symbols=$(readelf --dyn-syms -W "$program")
check "not position independent (PIE)" grep -q 'Flags:.*PIE' <<<"$dynamic"
check "no immediate binding (bindnow)" grep -Eq '\(FLAGS\).*BIND_NOW|Flags:.* NOW' <<<"$dynamic"
check "no read-only relocations (relro)" grep -q GNU_RELRO <<<"$segments"
check "no stack protector" grep -q __stack_chk_fail <<<"$symbols"
check "has a .comment section" bash -c '! grep -Eq "\] \.comment " <<<"$1"' _ "$sections"
check "has a .note section" bash -c '! grep -Eq "\] \.note " <<<"$1"' _ "$sections"
check "has a symbol table (not stripped)" bash -c '! grep -Eq "\] \.symtab " <<<"$1"' _ "$sections"
if [[ -n $commands ]]; then
    check "not compiled with -D_FORTIFY_SOURCE" grep -q -- '-D_FORTIFY_SOURCE=[23]' "$commands"
    check "not compiled with -fstack-protector-strong" grep -q -- '-fstack-protector-strong' "$commands"
fi
echo "hardening of $program: $passed passed, $failed failed"
((failed == 0))
