#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The main window starts at the stored position; SIGTERM (the desktop closing the program)
# stores where the window is, and the next start puts it there again. Positions are the
# outer frame's top-left corner, in twips: 15 per pixel on the test desktop.
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"

e2e_setup
e2e_write_ini '[Startup]' 'Config_X1=1500' 'Config_Y1=1200'
e2e_start_penmark
e2e_expect_window_at 100 80

e2e_move_window 400 300
e2e_terminate_penmark
e2e_expect_ini Startup Config_X1 6000
e2e_expect_ini Startup Config_Y1 4500

e2e_start_penmark
e2e_expect_window_at 400 300

e2e_move_window 37 51
e2e_terminate_penmark
e2e_expect_ini Startup Config_X1 555
e2e_expect_ini Startup Config_Y1 765
e2e_pass
