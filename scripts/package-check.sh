#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package (Release with Debian's hardening flags, in build-package/), builds it
# again from a copy of the sources at another path and requires the same bytes (a reproducible
# package), checks it with lintian (no error, no warning), installs it with apt-get, checks what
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

# package SOURCE BUILD: the package from the sources in SOURCE, built in BUILD; prints its path.
package() {
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPENMARK_TESTS=OFF \
        -DPENMARK_DPKG_BUILDFLAGS=ON >&2
    cmake --build "$2" >&2
    rm -f "$2"/penmark_*.deb
    (cd "$2" && cpack -G DEB >&2)
    ls "$2"/penmark_*.deb
}
deb=$(package "$ROOT" "$BUILD")
echo "package: $deb"
dpkg-deb --info "$deb"

# The same package from a second copy of the sources: another path, files of another time.
again=$(mktemp -d "${TMPDIR:-/tmp}/penmark-again.XXXXXX")
trap 'rm -rf "$again"' EXIT
mkdir -p "$again/another/copy"
(cd "$ROOT" && git ls-files -z --cached --others --exclude-standard |
    tar -c --null -T - | tar -x -m -C "$again/another/copy")
touch -d '2001-02-03 04:05:06' "$again/another/copy/assets"/*
deb_again=$(package "$again/another/copy" "$again/another/copy/build-package")
reproducible=0
if cmp -s "$deb" "$deb_again"; then
    echo "reproducible: $deb_again is the same"
else
    reproducible=1
    echo "NOT reproducible: $deb and $deb_again differ:" >&2
    listing() { tar -tv --full-time; }
    diff <(dpkg-deb --ctrl-tarfile "$deb" | listing) \
        <(dpkg-deb --ctrl-tarfile "$deb_again" | listing) >&2 || true
    diff <(dpkg-deb --fsys-tarfile "$deb" | listing) \
        <(dpkg-deb --fsys-tarfile "$deb_again" | listing) >&2 || true
    cmp <(dpkg-deb --fsys-tarfile "$deb") <(dpkg-deb --fsys-tarfile "$deb_again") >&2 || true
fi

# lintian refuses nothing as root, but says so on every run.
echo "lintian:"
lintian --fail-on error,warning --display-info "$deb" 2>&1 | grep -v 'running with root privileges'
lintian_status=${PIPESTATUS[0]}

export DEBIAN_FRONTEND=noninteractive
# Another apt run (an unattended upgrade, another script) may hold the lock: wait for it.
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "$deb"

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
check test "$lintian_status" = 0
check test "$reproducible" = 0
check test -x /usr/bin/penmark
check test -x /usr/bin/penmark-autostart
check bash "$ROOT/tests/packaging/binary_hardened.sh" /usr/bin/penmark "$BUILD/compile_commands.json"
check grep -qx 'Depends:.*fonts-ipafont-gothic | fonts-vlgothic | fonts-japanese-gothic | fonts-noto-cjk.*' \
    <(dpkg-deb --field "$deb" Depends | sed 's/^/Depends: /')
check test -s /usr/share/doc/penmark/copyright
check grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    /usr/share/doc/penmark/copyright
check grep -q '^License: GPL-3.0-or-later' /usr/share/doc/penmark/copyright
check gzip -t /usr/share/doc/penmark/changelog.gz
for page in penmark penmark-autostart; do
    check test "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz"
done
check sh -c '/usr/bin/penmark-autostart --help | grep -q "^usage: penmark-autostart"'
check desktop-file-validate /usr/share/applications/org.penmark.Penmark.desktop
check appstreamcli validate --no-net /usr/share/metainfo/org.penmark.Penmark.metainfo.xml
# No address that is only a placeholder, in the metainfo or the package's fields.
check sh -c '! grep -n "\.invalid" /usr/share/metainfo/org.penmark.Penmark.metainfo.xml'
check sh -c "! dpkg-deb --field '$deb' Homepage | grep -q ."
for size in 16x16 32x32 48x48; do
    check test -s /usr/share/icons/hicolor/$size/apps/penmark.png
done
check test -s /usr/share/icons/hicolor/scalable/apps/penmark.svg

# The installed program, through a real tray. The tests pick menu entries by the captions that
# the test tool menu_captions prints from the program's own table: the one of the everyday
# build (scripts/test.sh runs first), as the package has no tests.
export E2E_MENU_CAPTIONS=${E2E_MENU_CAPTIONS:-$ROOT/build/tests/e2e/menu_captions}
for name in tray_menu_copies_signature palette_button_copies_signature tray_comes_late; do
    check bash "$ROOT/tests/e2e/$name.sh" /usr/bin/penmark
done

echo "package check: $passed passed, $failed failed"
((failed == 0))
