#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages format without a single warning from groff or man, and each has the sections
# a reader looks for.
#   manual_pages.sh PAGE...
set -uo pipefail
# shellcheck source=tests/packaging/report.sh
source "$(dirname "${BASH_SOURCE[0]}")/report.sh"
for page in "$@"; do
    name=$(basename "$page")
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    if [[ -n $warnings ]]; then
        report_fail "$name: $warnings"
    fi
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
        grep -qx "$section" <<<"$text" || report_fail "$name has no section $section"
    done
done
report_done "manual pages: $# checked"
