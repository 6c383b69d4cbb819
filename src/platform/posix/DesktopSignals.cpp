// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/DesktopSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <utility>

namespace penmark::platform {

namespace {
// A connected socket pair: OnSignal writes to [1], and the notifier in the event loop reads from
// [0]. A -1 in [0] means that it has not been created yet.
int signalPipe[2] = {-1, -1};
// The signal that began closing down, 0 before.
volatile std::sig_atomic_t closingSignal = 0;

void WriteError(const char* text, size_t length) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, length);
}

// Only async-signal-safe calls in the handlers.
void OnDeadline(int) {
    static constexpr char kMessage[] = "Penmark: not closed down within a second; ending now.\n";
    // sizeof counts the terminating NUL, which is not written.
    WriteError(kMessage, sizeof kMessage - 1);
    ::_exit(128 + static_cast<int>(closingSignal));
}

void OnSignal(int signal) {
    if (closingSignal != 0) {
        // Asked again while closing down: end now.
        ::_exit(128 + signal);
    }
    // Set before the timer is armed, since OnDeadline builds its exit status from it: SIGTERM, 15,
    // ends as 143.
    closingSignal = signal;
    struct itimerval deadline {};
    deadline.it_value.tv_sec = kCloseDeadlineMs / 1000;
    deadline.it_value.tv_usec = (kCloseDeadlineMs % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &deadline, nullptr);
    const char byte = static_cast<char>(signal);
    // A full pipe just drops the extra byte.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

bool Install(int signal, void (*handler)(int), bool keepIgnored) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) {
        return false;
    }
    // A signal ignored when the program started, as nohup does with SIGHUP, stays ignored and
    // counts as success.
    if (keepIgnored && current.sa_handler == SIG_IGN) {
        return true;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts are resumed where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signal, &action, nullptr) == 0;
}
}  // namespace

std::chrono::milliseconds CloseTimeLeft(std::chrono::milliseconds wanted) {
    if (closingSignal == 0) {
        return wanted;
    }
    struct itimerval left {};
    ::getitimer(ITIMER_REAL, &left);
    // Held back so that a wait of the returned length ends before the alarm does. With 450 ms left
    // and 500 wanted the result is 350; with 50 left it is 0. wanted must not be negative, as
    // clamp needs ordered bounds.
    const std::chrono::milliseconds margin{100};
    const auto remaining =
        std::chrono::milliseconds(left.it_value.tv_sec * 1000 + left.it_value.tv_usec / 1000) -
        margin;
    return std::clamp(remaining, std::chrono::milliseconds{0}, wanted);
}

CloseDeadlinePause::CloseDeadlinePause() {
    if (closingSignal == 0) {
        return;
    }
    struct itimerval bound {};
    bound.it_value.tv_sec = kCloseSaveBoundMs / 1000;
    bound.it_value.tv_usec = (kCloseSaveBoundMs % 1000) * 1000;
    struct itimerval left {};
    // One call swaps the timers and hands back what was left of the old one. The deadline is
    // replaced, not switched off, so work that outlasts the new bound still ends in OnDeadline.
    if (::setitimer(ITIMER_REAL, &bound, &left) != 0) {
        return;
    }
    // Set only after the swap succeeded, so the destructor leaves the timer alone when nothing was
    // exchanged.
    active_ = true;
    leftUs_ = static_cast<long>(left.it_value.tv_sec) * 1000000L + left.it_value.tv_usec;
}

CloseDeadlinePause::~CloseDeadlinePause() {
    if (!active_) {
        return;
    }
    // What was left of the deadline; never nothing, which would stop the timer.
    const long us = std::max(leftUs_, 1000L);
    struct itimerval rest {};
    rest.it_value.tv_sec = us / 1000000L;
    rest.it_value.tv_usec = us % 1000000L;
    ::setitimer(ITIMER_REAL, &rest, nullptr);
}

bool OnDesktopClose(QObject* context, std::function<void()> handler) {
    // Created once, and before the handlers are installed, because OnSignal writes to it.
    if (signalPipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
            return false;
        }
        ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [handler = std::move(handler)] {
                         char byte = 0;
                         // The byte must be taken out, or the notifier would fire again at once.
                         // The handler runs from the event loop, outside the signal handler, so it
                         // is not limited to async-signal-safe calls.
                         if (::read(signalPipe[0], &byte, 1) == 1) {
                             handler();
                         }
                     });
    // Installed even where SIGALRM was inherited as ignored, since the deadline depends on it.
    bool ok = Install(SIGALRM, OnDeadline, false);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        // Install comes first in the expression, so one failure does not skip the remaining
        // signals.
        ok = Install(signal, OnSignal, true) && ok;
    }
    return ok;
}

}  // namespace penmark::platform
