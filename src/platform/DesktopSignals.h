// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QObject;

// The desktop ends a session's programs with SIGTERM (or SIGHUP, or SIGINT from a terminal).
// These are turned into a call of handler on the event loop, so the program can close down the
// way it does when its window is closed.
namespace penmark::platform {

// Installs the signal handlers; handler runs once per signal, on the thread of context.
// Returns false when the handlers could not be installed.
bool OnDesktopClose(QObject* context, std::function<void()> handler);

}  // namespace penmark::platform
