# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Counting failures in a check script that goes on after the first one: source this file, call
# report_fail MESSAGE for each fault found, and end with report_done SUMMARY, which prints the
# summary with the count and exits non-zero when anything failed.
REPORT_FAILED=0

report_fail() {
    echo "FAIL: $*" >&2
    REPORT_FAILED=$((REPORT_FAILED + 1))
}

report_done() {
    echo "$*: $REPORT_FAILED failed"
    exit $((REPORT_FAILED == 0 ? 0 : 1))
}
