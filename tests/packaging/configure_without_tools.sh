#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configuring succeeds on a machine without the optional tools (the checkers, the test desktop,
# the packaging and formatting tools): they are hidden from PATH, the tree is configured with
# its tests, and the tests that need them are skipped with their reason instead of failing.
#   configure_without_tools.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/penmark-configure.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

hidden=(desktop-file-validate appstreamcli Xvfb Xwayland openbox trayer xdotool xclip xwininfo
    xprop xsetroot xrdb import convert lintian dpkg-buildflags dpkg-shlibdeps clang-format weston
    wl-copy wl-paste gtk-sni-tray-standalone dbus-launch dbus-run-session hyperfine ibus-daemon
    fcitx5 python3)
declare -A is_hidden=()
for tool in "${hidden[@]}"; do
    is_hidden[$tool]=1
done

# A PATH of one folder: a link to every command on the real PATH but the hidden ones.
bin=$work/bin
mkdir -p "$bin"
IFS=: read -r -a path_dirs <<<"$PATH"
for dir in "${path_dirs[@]}"; do
    [[ -d $dir ]] || continue
    for file in "$dir"/*; do
        name=${file##*/}
        [[ -f $file && -x $file && -z ${is_hidden[$name]:-} && ! -e $bin/$name ]] || continue
        ln -s "$file" "$bin/$name"
    done
done
for tool in "${hidden[@]}"; do
    if PATH=$bin command -v "$tool" >/dev/null 2>&1; then fail "$tool is still on PATH"; fi
done

PATH=$bin cmake -S "$source_dir" -B "$work/build" -G Ninja -DPENMARK_TESTS=ON \
    >"$work/configure.log" 2>&1 || {
    cat "$work/configure.log" >&2
    fail "configuring failed without the optional tools"
}

# Tests of each kind that need a hidden tool: they skip and name what is missing.
declare -A reason=(
    [desktop_entry_valid]=desktop-file-validate
    [metainfo_valid]=appstreamcli
    [autostart_switch]=desktop-file-validate
    [e2e_tray_menu_copies_signature]=Xvfb
    [run_desktop_private_settings]=Xvfb
)
names=$(printf '%s|' "${!reason[@]}")
PATH=$bin ctest --test-dir "$work/build" -R "^(${names%|})\$" --verbose \
    >"$work/ctest.log" 2>&1
status=$?
cat "$work/ctest.log"
((status == 0)) || fail "ctest failed (status $status) where the tests should have been skipped"
for test in "${!reason[@]}"; do
    number=$(sed -En "s/^[[:space:]]*([0-9]+) - $test \(Skipped\)\$/\1/p" "$work/ctest.log")
    [[ -n $number ]] || fail "$test was not skipped"
    # ctest --verbose puts the test's number in front of each line of its output.
    grep -q "^$number: .*${reason[$test]}" "$work/ctest.log" ||
        fail "$test did not say that ${reason[$test]} is missing"
done
echo "configure without optional tools: ${#reason[@]} skipped tests, 0 failed"
