#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The palette button "2" copies signature 2, a two-line Japanese text stored with CR LF; the
# desktop clipboard holds it with an LF line end, as Linux programs expect.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

e2e_setup
e2e_write_ini '[Datas]' \
    'Penmark1=一番目の署名' \
    'Penmark2=株式会社ペン印　営業部　山田太郎\r\nＴＥＬ：０３－１２３４－５６７８' \
    'Penmark3=三番目の署名'
e2e_start_penmark
EXPECTED=$'株式会社ペン印　営業部　山田太郎\nＴＥＬ：０３－１２３４－５６７８'
e2e_expect_clipboard_not "$EXPECTED"

e2e_press_palette 2
e2e_expect_clipboard "$EXPECTED"

# Button "1" then replaces it with signature 1.
e2e_press_palette 1
e2e_expect_clipboard '一番目の署名'

e2e_terminate_penmark
e2e_pass
