#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A large settings file (one long pasted signature: 4 MB, then 50 MB) does not keep the
# position from being saved at SIGTERM: Penmark ends by itself with status 0, the new corner is
# stored, and the signature is in the file as it was.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

e2e_setup

# large_file MB: [Datas] with a signature of about MB megabytes of mail and Japanese lines in
# CR LF, written in the file's form (\r\n inside the value), and the stored corner.
large_file() {
    mkdir -p "$(dirname "$E2E_INI")"
    {
        printf '[Datas]\nPenmark1='
        local line='Yamada Taro / Sales Department\r\n山田太郎　営業部　東京都千代田区\r\n'
        yes "$line" | head -n "$(($1 * 1024 * 1024 / $(printf '%s' "$line" | wc -c)))" |
            tr -d '\n'
        printf '\nSign1Menu=Pasted\n\n[Startup]\nConfig_X1=1500\nConfig_Y1=1200\n'
    } >"$E2E_INI"
}

# A failure shows the file's end only (e2e_fail would print all of it).
large_fail() {
    tail -c 300 "$E2E_INI" >&2
    mv "$E2E_INI" "$E2E_TMP/large.ini"
    e2e_fail "$@"
}

signature_sum() {
    grep -a '^Penmark1=' "$E2E_INI" | sha256sum
}

for mb in 4 50; do
    large_file "$mb"
    before=$(signature_sum)
    e2e_start_penmark
    e2e_expect_window_at 100 80
    e2e_move_window 400 300
    kill -TERM "$PENMARK_PID"
    e2e_wait_penmark_exit
    [[ $PENMARK_STATUS == 0 ]] ||
        large_fail "penmark ended with status $PENMARK_STATUS after SIGTERM with a $mb MB file"
    [[ $(e2e_ini_value Startup Config_X1) == 6000 && $(e2e_ini_value Startup Config_Y1) == 4500 ]] ||
        large_fail "the position was not stored with a $mb MB file"
    [[ $(signature_sum) == "$before" ]] || large_fail "the $mb MB signature changed"
    log=$E2E_TMP/penmark-$PENMARK_STARTS.log
    [[ ! -s $log ]] || large_fail "penmark wrote at SIGTERM with a $mb MB file: $(cat "$log")"
    e2e_log "$mb MB: position stored, $(stat -c %s "$E2E_INI") bytes"
done
e2e_pass
