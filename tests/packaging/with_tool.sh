#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test command when the tools it needs are installed, and otherwise skips the test: it
# says which tool is missing and exits with 77, the status CTest counts as skipped.
#   with_tool.sh TOOL... -- COMMAND [ARGUMENT...]
set -uo pipefail
missing=()
while (($# > 0)) && [[ $1 != -- ]]; do
    command -v "$1" >/dev/null 2>&1 || missing+=("$1")
    shift
done
if (($# == 0)); then
    echo "usage: with_tool.sh TOOL... -- COMMAND [ARGUMENT...]" >&2
    exit 2
fi
shift
if ((${#missing[@]} > 0)); then
    echo "SKIP: ${missing[*]} not installed (scripts/deps.sh test installs it)"
    exit 77
fi
exec "$@"
