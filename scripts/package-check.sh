#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package (Release, in build-package/), installs it with apt-get, checks what
# it put on the system and runs the end-to-end smoke tests against the installed program.
# CI runs this after scripts/test.sh; it changes the machine (it installs penmark), so it is not
# part of the everyday test command.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${PENMARK_PACKAGE_BUILD_DIR:-$ROOT/build-package}
SUDO=
if [[ $(id -u) != 0 ]]; then
    SUDO=sudo
fi

bash "$ROOT/scripts/deps.sh" test

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPENMARK_TESTS=OFF
cmake --build "$BUILD"
rm -f "$BUILD"/penmark_*.deb
(cd "$BUILD" && cpack -G DEB)
deb=$(ls "$BUILD"/penmark_*.deb)
echo "package: $deb"
dpkg-deb --info "$deb"

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y --no-install-recommends "$deb"

passed=0
failed=0
check() {
    if "$@"; then
        echo "ok: $*"
        passed=$((passed + 1))
    else
        echo "FAILED: $*" >&2
        failed=$((failed + 1))
    fi
}
check test -x /usr/bin/penmark
check test -x /usr/bin/penmark-autostart
check desktop-file-validate /usr/share/applications/org.penmark.Penmark.desktop
check appstreamcli validate --no-net /usr/share/metainfo/org.penmark.Penmark.metainfo.xml
for size in 16x16 32x32 48x48; do
    check test -s /usr/share/icons/hicolor/$size/apps/penmark.png
done
check test -s /usr/share/icons/hicolor/scalable/apps/penmark.svg

# The installed program, through a real tray.
for name in tray_menu_copies_signature palette_button_copies_signature tray_comes_late; do
    check bash "$ROOT/tests/e2e/$name.sh" /usr/bin/penmark
done

echo "package check: $passed passed, $failed failed"
((failed == 0))
