#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The version is written once, in project(VERSION): the program reads it from the generated
# Version.h, and the release notes the package carries (the Debian changelog, the metainfo's
# newest release) name the same version at their top; neither the sources nor the README and
# docs/ spell it out.
#   version_defined_once.sh SOURCE_DIR VERSION GENERATED_METAINFO
set -uo pipefail
source_dir=$1
version=$2
metainfo=$3
# shellcheck source=tests/packaging/report.sh
source "$(dirname "${BASH_SOURCE[0]}")/report.sh"

changelog=$(sed -En '1s/^penmark \(([^)]*)\) .*/\1/p' "$source_dir/packaging/changelog")
[[ $changelog == "$version" ]] ||
    report_fail "packaging/changelog starts with version '$changelog', the project is $version"
release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
[[ $release == "$version" ]] ||
    report_fail "the metainfo's newest release is '$release', the project is $version"

# The program's sources spell no version of their own (the tray's tooltip text is not one).
pattern="(^|[^0-9.])${version//./\\.}([^0-9]|\$)"
if typed=$(grep -rnE "$pattern" "$source_dir/src" --include='*.cpp' --include='*.h'); then
    report_fail "the version is typed into the sources instead of coming from Version.h:"$'\n'"$typed"
fi
# Nor do the user's documents, which name the package by a pattern.
typed=$(grep -snE "$pattern" "$source_dir/README.md" "$source_dir/docs"/*.md)
if [[ -n $typed ]]; then
    report_fail "the version is typed into the documents:"$'\n'"$typed"
fi
report_done "version $version defined once"
