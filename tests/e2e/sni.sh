# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Steps for the tests on a notifier panel: source after e2e.sh. sni_e2e_setup starts the desktop
# without an XEmbed tray, a private session bus and (unless told "late") the panel; a machine
# without the panel's tools skips the test (status 77).
# shellcheck source=scripts/lib/sni.sh
source "$E2E_SOURCE_DIR/../../scripts/lib/sni.sh"

SNI_ITEM=

sni_e2e_setup() {
    if ! sni_require_tools; then
        e2e_log "SKIP: no notifier panel on this machine"
        exit 77
    fi
    export DESKTOP_WITH_TRAY=0
    e2e_setup
    E2E_CLEANUP_HOOKS+=(sni_stop)
    sni_bus_start || e2e_fail "no private session bus"
    if [[ ${1:-} != late ]]; then
        sni_panel_start || e2e_fail "the notifier panel did not start"
    fi
}

_sni_e2e_item_up() {
    desktop_pid_alive "$PENMARK_PID" || return 2
    SNI_ITEM=$(sni_item "$PENMARK_PID")
}

# sni_e2e_wait_item: waits for Penmark's item to be registered with the panel's watcher.
sni_e2e_wait_item() {
    SNI_ITEM=
    desktop_poll "$E2E_WAIT" _sni_e2e_item_up ||
        e2e_fail "penmark registered no item with the notifier panel within ${E2E_WAIT}s"
    e2e_log "notifier item $SNI_ITEM"
}

# sni_e2e_expect_labels LABEL...: the exported menu reads these labels, top to bottom.
sni_e2e_expect_labels() {
    local expected found
    expected=$(printf '%s\n' "$@")
    _sni_e2e_labels_are() {
        found=$(sni_menu_labels "$SNI_ITEM") && [[ $found == "$expected" ]]
    }
    desktop_poll "$E2E_WAIT" _sni_e2e_labels_are || {
        e2e_log "exported menu:"
        printf '%s\n' "$found" >&2
        e2e_fail "penmark's exported menu does not read as expected"
    }
}

# sni_e2e_pick CAPTION: opens the item's menu on the panel and picks the entry CAPTION, as the
# item exports it, with the keyboard. A menu that has only just been mapped may not have taken
# the keyboard yet; when the keys leave it open, nothing was picked, and it is closed and opened
# again.
SNI_LABELS=
_sni_e2e_labels_read() {
    SNI_LABELS=$(sni_menu_labels "$SNI_ITEM") && [[ -n $SNI_LABELS ]]
}
sni_e2e_pick() {
    local keys=() i tries position
    desktop_poll "$E2E_WAIT" _sni_e2e_labels_read ||
        e2e_fail "penmark's item exported no menu within ${E2E_WAIT}s"
    position=$(e2e_entry_position "$1" <<<"$SNI_LABELS") || exit 1
    for ((i = 0; i < position; i++)); do
        keys+=(Down)
    done
    for tries in 1 2 3; do
        sni_open_item_menu || e2e_fail "the panel showed no menu for penmark's item"
        sleep 0.3
        xdotool key --delay 50 "${keys[@]}" Return
        if desktop_poll 3 _sni_no_menu; then
            ((tries == 1)) || e2e_log "the entry was picked at try $tries"
            return 0
        fi
        xdotool key Escape
        sni_wait_no_menu || e2e_fail "the panel's menu stays on the screen"
    done
    e2e_fail "the panel's menu took no keys in $tries tries"
}
