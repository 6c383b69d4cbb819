// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

#include <utility>

namespace penmark::platform {

namespace {
// Turns termination signals into a handler call on the event loop. OnSignal writes the signal
// number as one byte into one end of a socket pair; a QSocketNotifier on the other end reads it
// back and runs the handler there, where ordinary code is allowed. Both ends are -1 until
// OnDesktopClose makes the pair, which it does before it installs OnSignal.
int signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
    const char byte = static_cast<char>(signal);
    // Only async-signal-safe calls here; a full pipe just drops the extra byte.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}
}  // namespace

bool OnDesktopClose(QObject* context, std::function<void()> handler) {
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
                         if (::read(signalPipe[0], &byte, 1) == 1) {
                             handler();
                         }
                     });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are restarted where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        // sigaction stands left of && so that one failure does not keep the remaining signals from
        // being installed.
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    }
    return ok;
}

}  // namespace penmark::platform
