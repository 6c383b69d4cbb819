// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's texts use CR LF; the desktop's text convention on Linux is LF. These two
// functions are the only place where one is turned into the other.
namespace penmark::platform {

// Text from the desktop: every LF that does not follow a CR becomes CR LF. A lone CR is kept.
QString FromDesktopLineEnds(const QString& text);

// Text for the desktop: every CR LF becomes LF. A lone CR and a lone LF are kept.
QString ToDesktopLineEnds(const QString& text);

}  // namespace penmark::platform
