#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two ordinary users on one machine, XDG_RUNTIME_DIR unset. The intruder makes the victim's
# usual folder /tmp/penmark-runtime-<uid> first: a folder, a symbolic link or a file of the
# intruder's, which the victim cannot remove (the temporary folder is sticky). The victim's
# copy still claims, in a folder of the victim's own cache; it says so once, naming the other
# user, and a later copy of the victim's finds it there. Without a plant the usual folder is
# used and nothing is said.
#
#   runtime_folder_taken.sh SINGLEINSTANCE_HOLDER
#
# Runs as root (it makes the two accounts when they are missing and removes them again).
set -uo pipefail

holder=${1:?usage: $0 SINGLEINSTANCE_HOLDER}
name=$(basename "$0" .sh)
log() { printf '%s: %s\n' "$name" "$*" >&2; }
fail() {
    log "FAIL: $*"
    exit 1
}

if [[ $(id -u) != 0 ]]; then
    log "SKIP: acting as two users needs root"
    exit 77
fi
for tool in useradd userdel setpriv; do
    command -v "$tool" >/dev/null 2>&1 || {
        log "SKIP: $tool is missing"
        exit 77
    }
done

# Accounts of this run's own, so that two runs at once (two build folders) do not share them.
victim=penmark-victim-$$
intruder=penmark-intruder-$$
created=()
work=$(mktemp -d "${TMPDIR:-/tmp}/penmark-runtime-test.XXXXXX")
chmod 755 "$work"
pids=()
cleanup() {
    local pid user
    for pid in "${pids[@]}"; do
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    [[ -z ${planted:-} ]] || rm -rf "$planted"
    rm -rf "$work"
    for user in "${created[@]}"; do
        userdel "$user" 2>/dev/null
    done
}
trap cleanup EXIT

for user in "$victim" "$intruder"; do
    if ! id "$user" >/dev/null 2>&1; then
        useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
            fail "cannot create the account $user"
        created+=("$user")
    fi
done
victim_uid=$(id -u "$victim")
intruder_uid=$(id -u "$intruder")
home=$work/home
mkdir -m 700 "$home"
chown "$victim:" "$home"
planted=/tmp/penmark-runtime-$victim_uid
cache=$home/.cache/penmark/runtime

# as USER COMMAND...: COMMAND as USER alone, with a plain environment and no runtime folder;
# in the background, its pid is the command's (the subshell execs it).
as() {
    (as_exec "$@")
}
as_exec() {
    local user=$1
    shift
    exec setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups \
        env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 TMPDIR=/tmp "$@"
}

# first_line FILE: waits up to 10 s for a first line in FILE and prints it.
first_line() {
    local i
    for ((i = 0; i < 200; ++i)); do
        if [[ -s $1 ]] && head -n 1 "$1" | grep -q .; then
            head -n 1 "$1"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# claim_in FOLDER NOTICE: the victim's first copy claims in FOLDER and writes NOTICE (one line,
# or nothing when empty) on standard error; a second copy is forwarded to it and writes nothing.
claim_in() {
    local folder=$1 notice=$2 out=$work/first.out err=$work/first.err line
    rm -f "$out" "$err"
    as_exec "$victim" "$holder" penmark-test >"$out" 2>"$err" &
    pids+=($!)
    line=$(first_line "$out") || fail "the victim's copy printed nothing: $(cat "$err")"
    [[ $line == claimed ]] || fail "the victim's copy did not claim: $line"
    [[ -S $folder/penmark-test.socket ]] || fail "no socket in $folder"
    if [[ -n $notice ]]; then
        [[ $(cat "$err") == "$notice" ]] ||
            fail "the victim's copy wrote '$(cat "$err")', expected '$notice'"
    else
        [[ ! -s $err ]] || fail "the victim's copy wrote '$(cat "$err")'"
    fi
    local second
    second=$(as "$victim" "$holder" penmark-test 2>"$work/second.err") ||
        fail "the second copy failed: $second $(cat "$work/second.err")"
    [[ $second == forwarded ]] || fail "the second copy said '$second'"
    [[ ! -s $work/second.err ]] || fail "the second copy wrote '$(cat "$work/second.err")'"
    kill -TERM "${pids[-1]}"
    wait "${pids[-1]}" 2>/dev/null
    unset 'pids[-1]'
}

rm -rf "$planted"
claim_in "$planted" ""
log "no plant: $planted used"
rm -rf "$planted"

owner="another user ($intruder, uid $intruder_uid)"
declare -A plant=(
    [folder]="mkdir -m 0777 $planted"
    [link]="ln -s $work $planted"
    [file]="touch $planted"
)
declare -A why=(
    [folder]="belongs to $owner"
    [link]="is a symbolic link that belongs to $owner"
    [file]="is a file that belongs to $owner"
)
for kind in folder link file; do
    # shellcheck disable=SC2086
    as "$intruder" ${plant[$kind]} || fail "the intruder could not plant a $kind"
    claim_in "$cache" \
        "Penmark: the folder $planted ${why[$kind]}; Penmark uses $cache instead."
    if [[ $kind == folder ]]; then
        [[ -z $(ls -A "$planted") ]] || fail "something was made in the intruder's folder"
    fi
    stat -c '%U %a' "$cache" | grep -qx "$victim 700" || fail "$cache is not the victim's, 0700"
    log "$kind of the intruder's at $planted: $cache used and named"
    rm -rf "$planted"
done
log PASS
