#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing Penmark need, and only those
# that are missing: when everything is there it returns at once without touching apt.
#
#   scripts/deps.sh [EXTRA_PACKAGE...]
#
# Extra package names are installed in the same way (scripts/render-icons.sh asks for its
# renderer like this).
set -euo pipefail

PACKAGES=(
    # build
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev
    # fonts the windows ask for: Japanese gothic faces and a Century-like serif
    fonts-noto-cjk fonts-dejavu-core fonts-urw-base35
    # the virtual desktop (run.sh without a display, end-to-end tests)
    xvfb openbox trayer x11-utils x11-xserver-utils xdotool xclip imagemagick
    # checks, benchmarks and the Debian package
    clang-format libbenchmark-dev desktop-file-utils appstream dpkg-dev
)

wanted=("${PACKAGES[@]}" "$@")
# One dpkg-query for all: it prints a line for each package it knows and nothing for the rest.
declare -A installed=()
while read -r package state; do
    if [[ $state == "install ok installed" ]]; then
        installed[${package%%:*}]=1
    fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for package in "${wanted[@]}"; do
    [[ -n ${installed[$package]:-} ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "deps: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "deps: not root and no sudo; install as root: apt-get install ${missing[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
