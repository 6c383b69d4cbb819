// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>

class QObject;

// The desktop ends a session's programs with SIGTERM (or SIGHUP, or SIGINT from a terminal).
// These are turned into a call of handler on the event loop, so the program can close down the
// way it does when its window is closed.
//
// Closing down must never hold up the end of a session: from the first of these signals the
// program has a second. If it has not ended by then (a window that waits for the user, a disk
// that does not answer), or when a second signal comes, it ends at once. A save that is cut
// short this way leaves the settings file as it was, since the store replaces it whole.
namespace penmark::platform {

// Installs the signal handlers; handler runs once per signal, on the thread of context.
// A signal that the program was started with ignored (nohup ignores SIGHUP) stays ignored.
// Returns false when the handlers could not be installed.
bool OnDesktopClose(QObject* context, std::function<void()> handler);

// How long the program has to end after the first signal, in milliseconds.
constexpr int kCloseDeadlineMs = 900;

// The close-time save of the window's position is not counted against that second: while a
// CloseDeadlinePause lives, the deadline stands still, and only a bound for a disk that does
// not answer at all runs (the file stays the old one if it ends the program). Outside closing
// down it does nothing.
class CloseDeadlinePause {
  public:
    CloseDeadlinePause();
    ~CloseDeadlinePause();
    CloseDeadlinePause(const CloseDeadlinePause&) = delete;
    CloseDeadlinePause& operator=(const CloseDeadlinePause&) = delete;

  private:
    bool active_ = false;
    long leftUs_ = 0;
};

// How long the save under a CloseDeadlinePause may take, in milliseconds.
constexpr int kCloseSaveBoundMs = 10000;

// How long a last step of closing down may take: at most wanted, and once a signal began
// closing down, no more than what is left of its deadline less a margin for ending.
std::chrono::milliseconds CloseTimeLeft(std::chrono::milliseconds wanted);

}  // namespace penmark::platform
