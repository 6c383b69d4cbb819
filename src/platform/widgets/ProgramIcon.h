// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace penmark::platform {

// The program's icon (16, 32 and 48 pixel images).
QIcon ProgramIcon();

}  // namespace penmark::platform
