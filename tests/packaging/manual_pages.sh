#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages format without a single warning from groff or man, and each has the sections
# a reader looks for.
#   manual_pages.sh PAGE...
set -uo pipefail
failed=0
for page in "$@"; do
    name=$(basename "$page")
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    if [[ -n $warnings ]]; then
        echo "FAIL: $name: $warnings" >&2
        failed=$((failed + 1))
    fi
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
        grep -qx "$section" <<<"$text" || {
            echo "FAIL: $name has no section $section" >&2
            failed=$((failed + 1))
        }
    done
done
echo "manual pages: $# checked, $failed failed"
((failed == 0))
