#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages describe the command lines the programs take: every option `penmark --help`
# lists is in penmark.1 and every option penmark.1 names is in the help; penmark.1's synopsis
# is the usage line penmark prints (both come from the program's command table); every command
# of `penmark-autostart --help` is in penmark-autostart.1.
#   manual_options.sh PENMARK PENMARK_PAGE AUTOSTART AUTOSTART_PAGE
set -uo pipefail
program=$1
page=$2
autostart=$3
autostart_page=$4
# shellcheck source=tests/packaging/report.sh
source "$(dirname "${BASH_SOURCE[0]}")/report.sh"

# --help needs no display.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help) ||
    report_fail "penmark --help failed"
mapfile -t from_help < <(grep -oE '(^|[ ,])--[a-z][a-z-]*' <<<"$help" | grep -oE -- '--[a-z-]+' |
    sort -u)
mapfile -t from_page < <(grep -oE '\\-\\-[a-z][a-z\\-]*' "$page" | sed 's/\\-/-/g' | sort -u)
((${#from_help[@]} > 0)) || report_fail "penmark --help lists no option"
for option in "${from_help[@]}"; do
    printf '%s\n' "${from_page[@]}" | grep -qx -- "$option" ||
        report_fail "$option is not in penmark.1"
done
for option in "${from_page[@]}"; do
    printf '%s\n' "${from_help[@]}" | grep -qx -- "$option" ||
        report_fail "penmark.1 names $option, which penmark --help does not list"
done

# The synopsis's first line, as man shows it, is the usage line of a bad command line.
usage=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --no-such-option 2>&1 |
    sed -n 's/^Usage: //p')
[[ -n $usage ]] || report_fail "penmark prints no usage line for a bad option"
if command -v man >/dev/null 2>&1; then
    synopsis=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null |
        sed -n '/^SYNOPSIS$/{n;s/^ *//;p;q}')
    [[ $synopsis == "$usage" ]] ||
        report_fail "penmark.1's synopsis '$synopsis' is not the usage line '$usage'"
else
    echo "man is not installed: the synopsis is not compared (scripts/deps.sh test installs it)"
fi

# "usage: penmark-autostart on|off|status|--help"
usage=$(sh "$autostart" --help | sed -n 's/^usage: penmark-autostart //p')
[[ -n $usage ]] || report_fail "penmark-autostart --help prints no usage line"
IFS='|' read -r -a commands <<<"$usage"
for command in "${commands[@]}"; do
    grep -qE "^\.B[IR]? +${command//-/\\\\-}( |\$)" "$autostart_page" ||
        report_fail "penmark-autostart.1 does not describe '$command'"
done
report_done "manual pages: ${#from_help[@]} options of penmark, ${#commands[@]} commands of" \
    "penmark-autostart"
