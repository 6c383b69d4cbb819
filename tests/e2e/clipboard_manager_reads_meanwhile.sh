#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Penmark next to a real clipboard manager (xfce4-clipman, run standalone on a D-Bus session of
# its own). A text of 20 MB is copied with xclip, which serves one reader at a time, and at once
# "penmark --quote" is given while the manager is still reading it: the quotation must come
# whole all the same, and a later start of the program meanwhile must be answered. Then a
# signature copied over Penmark's own quotation, and over another program's text, must stay on
# the clipboard: the manager never sees an empty clipboard to put its last text back on. Last,
# Penmark ends by itself after SIGTERM with the manager running.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

desktop_check_tools "clipboard manager" xfce4-clipman dbus-daemon xlsclients || {
    e2e_log "SKIP: no clipboard manager to run"
    exit 77
}

CLIPMAN_PID=
BUS_PID=
end_clipman() {
    [[ -z $CLIPMAN_PID ]] || desktop_end_pid "$CLIPMAN_PID" xfce4-clipman
    CLIPMAN_PID=
    [[ -z $BUS_PID ]] || desktop_end_pid "$BUS_PID" dbus-daemon
    BUS_PID=
}
E2E_CLEANUP_HOOKS+=(end_clipman)

_clipman_connected() {
    xlsclients 2>/dev/null | grep -q xfce4-clipman
}

# The manager on a session bus of its own (its settings live behind xfconfd), with its own
# settings and history folders; Penmark itself keeps running without D-Bus.
start_clipman() {
    local bus
    bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1) ||
        e2e_fail "no D-Bus session for the clipboard manager"
    BUS_PID=$(sed -n 2p <<<"$bus")
    mkdir -p "$E2E_TMP/clipman/config" "$E2E_TMP/clipman/cache"
    desktop_spawn "$E2E_TMP/clipman.log" env DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus")" \
        XDG_CONFIG_HOME="$E2E_TMP/clipman/config" XDG_CACHE_HOME="$E2E_TMP/clipman/cache" \
        xfce4-clipman
    CLIPMAN_PID=$DESKTOP_SPAWNED
    desktop_poll "$E2E_WAIT" _clipman_connected || e2e_fail "xfce4-clipman did not start"
    e2e_log "xfce4-clipman runs (pid $CLIPMAN_PID)"
}

# big_text FILE LINES: mail-like lines with Japanese in them.
big_text() {
    awk -v n="$2" 'BEGIN { for (k = 0; k < n; k++) printf "Line %d of a long mail \xe3\x81\x8a\xe4\xb8\x96\xe8\xa9\xb1\n", k }' >"$1"
}

# xclip holds the clipboard: it lists its targets (asking for the text itself would be one more
# reader of the large text).
_xclip_holds() {
    timeout 2 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q UTF8_STRING
}

_clipboard_is_file() {
    timeout 10 xclip -o -selection clipboard >"$E2E_TMP/clipboard" 2>/dev/null &&
        cmp -s "$E2E_TMP/clipboard" "$1"
}

# The clipboard holds TEXT for the next SECONDS seconds, looked at every 0.1 s.
_clipboard_changed() {
    ! _e2e_clipboard_is "$E2E_TMP/expected"
}
expect_clipboard_stays() {
    printf '%s' "$1" >"$E2E_TMP/expected"
    if desktop_poll "$2" _clipboard_changed; then
        e2e_fail "the clipboard changed from \"$1\" to: $(head -c 80 "$E2E_TMP/clipboard")"
    fi
}

e2e_setup
trap e2e_cleanup EXIT
e2e_write_ini '[Datas]' 'DSymbol=">>"' 'Penmark1="the signature"'
e2e_start_penmark
start_clipman

# A quotation started while the manager reads a large text from its owner.
big_text "$E2E_TMP/big" 500000
sed 's/^/>>/' "$E2E_TMP/big" >"$E2E_TMP/big.quoted"
e2e_log "text of $(stat -c %s "$E2E_TMP/big") bytes"
[[ -z $E2E_XCLIP_PID ]] || desktop_end_pid "$E2E_XCLIP_PID" xclip
xclip -verbose -selection clipboard -i "$E2E_TMP/big" >"$E2E_TMP/xclip.log" 2>&1 &
E2E_XCLIP_PID=$!
desktop_poll "$E2E_WAIT" _xclip_holds || e2e_fail "xclip did not take the clipboard"
# The later start of --quote waits until the quotation has been made; meanwhile, while the
# quotation may still be reading, a plain later start brings the palette forward, and it must
# hear back from the running copy.
"$E2E_PROGRAM" --quote </dev/null >"$E2E_TMP/quote.log" 2>&1 &
QUOTE_PID=$!
e2e_later_start
desktop_poll $((E2E_WAIT + 15)) desktop_pid_gone "$QUOTE_PID" || e2e_fail "'penmark --quote' did not end"
quote_status=0
wait "$QUOTE_PID" || quote_status=$?
[[ $quote_status == 0 && ! -s $E2E_TMP/quote.log ]] ||
    e2e_fail "'penmark --quote' ended with status $quote_status: $(cat "$E2E_TMP/quote.log")"
desktop_poll "$E2E_WAIT" _clipboard_is_file "$E2E_TMP/big.quoted" ||
    e2e_fail "the quotation did not come whole: $(stat -c %s "$E2E_TMP/clipboard") bytes on the clipboard"
desktop_pid_alive "$PENMARK_PID" || e2e_fail "penmark ended"
e2e_log "xclip served: $(grep -c 'Waiting for selection request number' "$E2E_TMP/xclip.log") requests"
e2e_wait_no_popup

# A signature over Penmark's own quotation: one change of owner, and it stays.
e2e_later_start --signature 1
e2e_expect_clipboard "the signature"
expect_clipboard_stays "the signature" 12

# A signature over another program's text: the same.
e2e_offer $'another program\'s text\n'
e2e_later_start --signature 1
e2e_expect_clipboard "the signature"
expect_clipboard_stays "the signature" 5
desktop_pid_alive "$CLIPMAN_PID" || e2e_fail "xfce4-clipman ended: $(cat "$E2E_TMP/clipman.log")"

# Ending with the clipboard held: the hand-over to the manager may not hold the end up.
e2e_later_start --signature 1
e2e_expect_clipboard "the signature"
started=$SECONDS
e2e_terminate_penmark
e2e_log "penmark ended $((SECONDS - started)) s after SIGTERM; the clipboard then held:" \
    "\"$(timeout 5 xclip -o -selection clipboard 2>/dev/null | head -c 80)\""
e2e_pass
