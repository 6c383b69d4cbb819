#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Penmark needs, and only those that are missing: when everything is
# there it returns at once without touching apt.
#
#   scripts/deps.sh [SET...] [EXTRA_PACKAGE...]
#
# SETs:
#   run      building and running Penmark (scripts/run.sh on a desktop)
#   desktop  scripts/run.sh's private virtual desktop, for a machine without a display
#   test     all of the above, and every tool the checks, the benchmarks, the Debian package and
#            the end-to-end desktops use (scripts/test.sh, scripts/package-check.sh)
# With no SET and no EXTRA_PACKAGE: test. Extra package names are installed in the same way
# (scripts/render-icons.sh asks for its renderer like this).
set -euo pipefail

# Building Penmark and running it.
RUN_PACKAGES=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev libxcb1-dev
    # the mail commands' character widths and ISO-2022-JP encoders
    libicu-dev
    # the Wayland clipboard's own client (data control): the library and wayland-scanner
    libwayland-dev libwayland-bin
    # Wayland sessions without Xwayland
    qt6-wayland
    # fonts the windows ask for: Japanese gothic faces and a Century-like serif
    fonts-noto-cjk fonts-dejavu-core fonts-urw-base35
)

# run.sh's private virtual desktop: X server, window manager, XEmbed tray, the tools that find
# Penmark's windows on it and the screenshot.
DESKTOP_PACKAGES=(
    xvfb openbox trayer x11-utils x11-xserver-utils xdotool xclip imagemagick
)

# Everything else the tests, benchmarks and the package check need.
TEST_PACKAGES=(
    # source checks and the sanitizer build
    clang-format clang libclang-rt-14-dev
    # benchmarks
    libbenchmark-dev hyperfine python3
    # fault injection at system calls (settings store, close-time save)
    strace
    # the desktop entry, metainfo and the Debian package
    desktop-file-utils appstream dpkg-dev lintian man-db groff-base
    # end-to-end desktops: notifier panel on a private D-Bus bus, nested Wayland
    haskell-gtk-sni-tray-utils dbus-x11 weston xwayland wl-clipboard
    # the clipboard next to a real clipboard manager, and the test owner's manager reflex
    xfce4-clipman libxcb-xfixes0-dev
    # a sway session with its bar and a Wayland terminal, KDE's compositor (getcap tells its file
    # capability)
    sway waybar foot jq kwin-wayland libcap2-bin
    # GNOME's window manager and compositor, its settings tools
    mutter libglib2.0-bin
    # input methods
    ibus ibus-mozc fcitx5 fcitx5-mozc fcitx5-frontend-qt6
)

wanted=()
for word in "$@"; do
    case $word in
        run) wanted+=("${RUN_PACKAGES[@]}") ;;
        desktop) wanted+=("${DESKTOP_PACKAGES[@]}") ;;
        test) wanted+=("${RUN_PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
        -h | --help)
            sed -n '3,14s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
            exit 0
            ;;
        -*)
            echo "deps: unknown option $word (see scripts/deps.sh --help)" >&2
            exit 2
            ;;
        *) wanted+=("$word") ;;
    esac
done
if (($# == 0)); then
    wanted=("${RUN_PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}" "${TEST_PACKAGES[@]}")
fi

# One dpkg-query for all: it prints a line for each package it knows and nothing for the rest.
declare -A installed=()
while read -r package state; do
    if [[ $state == "install ok installed" ]]; then
        installed[${package%%:*}]=1
    fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
declare -A seen=()
missing=()
for package in "${wanted[@]}"; do
    [[ -n ${installed[$package]:-} || -n ${seen[$package]:-} ]] || missing+=("$package")
    seen[$package]=1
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

# Another apt run (an unattended upgrade, another script) holds the lock: wait for it.
lock_wait=(-o DPkg::Lock::Timeout=600)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get "${lock_wait[@]}" update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get "${lock_wait[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null
