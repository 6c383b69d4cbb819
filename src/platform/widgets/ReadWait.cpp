// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/ReadWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace penmark::platform {

namespace {
int waitsUnderWay = 0;

struct Deferred {
    QPointer<QObject> context;
    std::function<void()> run;
};
std::vector<Deferred>& DeferredRuns() {
    static std::vector<Deferred> runs;
    return runs;
}

// Runs what waited for the read's end, in the order asked, once the event loop turns after it. A
// later wait of the same read (the next chunk) may take that turn: everything then waits on, in
// its place, for that wait's end.
void RunDeferred() {
    if (ReadUnderWay()) {
        return;
    }
    std::vector<Deferred> runs;
    std::swap(runs, DeferredRuns());
    for (Deferred& deferred : runs) {
        if (!deferred.context.isNull()) {
            deferred.run();
        }
    }
}

struct WaitCount {
    WaitCount() { ++waitsUnderWay; }
    ~WaitCount() {
        if (--waitsUnderWay == 0 && !DeferredRuns().empty()) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), &RunDeferred,
                                      Qt::QueuedConnection);
        }
    }
    WaitCount(const WaitCount&) = delete;
    WaitCount& operator=(const WaitCount&) = delete;
};

int MillisecondsUntil(ReadClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ReadClock::now());
    // Rounded up, so that a wait never ends just before its deadline and spins.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count() + 1));
}

bool ReadyNow(int fd, short events) {
    pollfd p{fd, events, 0};
    int n;
    do {
        n = poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

WaitResult PollUntil(int fd, short events, ReadClock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, MillisecondsUntil(deadline));
        if (n > 0) {
            return WaitResult::Ready;
        }
        if (n < 0 && errno != EINTR) {
            return WaitResult::Ready;  // the caller's own read reports the fault
        }
        if (ReadClock::now() >= deadline) {
            return WaitResult::TimedOut;
        }
    }
}
}  // namespace

ReadBudget::ReadBudget(ReadLimits limits, ReadClock::time_point start)
    : limits_(limits), start_(start), answered_(start), last_(start) {}

void ReadBudget::Progress(std::size_t bytes, ReadClock::time_point now) {
    received_ += bytes;
    last_ = now;
}

void ReadBudget::AskedAgain(ReadClock::time_point now) {
    last_ = now;
}

void ReadBudget::Answered(ReadClock::time_point now) {
    answered_ = now;
    last_ = now;
}

ReadClock::time_point ReadBudget::Deadline() const {
    return std::min(last_ + limits_.silence, start_ + limits_.overall);
}

ReadBudget::Verdict ReadBudget::Check(ReadClock::time_point now) const {
    if (now >= start_ + limits_.overall) {
        return Verdict::TooLong;
    }
    if (now >= last_ + limits_.silence) {
        return Verdict::Silent;
    }
    const auto elapsed = now - answered_;
    if (elapsed > limits_.grace) {
        const double seconds = std::chrono::duration<double>(elapsed).count();
        if (static_cast<double>(received_) < seconds * static_cast<double>(limits_.minimumRate)) {
            return Verdict::TooSlow;
        }
    }
    return Verdict::Going;
}

QString ReadBudgetFailure(ReadBudget::Verdict verdict) {
    switch (verdict) {
        case ReadBudget::Verdict::Silent:
            return QStringLiteral(
                "The program that holds the clipboard did not hand over its text.");
        case ReadBudget::Verdict::TooLong:
        case ReadBudget::Verdict::TooSlow:
            return QStringLiteral(
                "The program that holds the clipboard hands over its text too slowly.");
        case ReadBudget::Verdict::Going:
            break;
    }
    return QString();
}

WaitResult WaitForFd(int fd, short events, ReadClock::time_point deadline) {
    if (ReadyNow(fd, events)) {
        return WaitResult::Ready;
    }
    if (QCoreApplication::instance() == nullptr || QCoreApplication::closingDown()) {
        return PollUntil(fd, events, deadline);
    }
    const WaitCount count;
    QEventLoop loop;
    WaitResult result = WaitResult::Ending;
    QSocketNotifier notifier(static_cast<qintptr>(fd), (events & POLLOUT) != 0
                                                           ? QSocketNotifier::Write
                                                           : QSocketNotifier::Read);
    QTimer timer;
    // Once either has come, neither comes again: a loop opened above this one (a menu) may run
    // for a while before this one can return, and a notifier left on would fire all that time.
    const auto done = [&](WaitResult how) {
        if (result == WaitResult::Ending) {
            result = how;
        }
        notifier.setEnabled(false);
        timer.stop();
        loop.quit();
    };
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop,
                     [&] { done(WaitResult::Ready); });
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { done(WaitResult::TimedOut); });
    timer.start(MillisecondsUntil(deadline));
    // Returns early, without either, when the program is asked to end.
    loop.exec();
    return result;
}

bool ReadUnderWay() {
    return waitsUnderWay > 0;
}

void WhenNoRead(QObject* context, std::function<void()> run) {
    if (!ReadUnderWay()) {
        run();
        return;
    }
    DeferredRuns().push_back(Deferred{context, std::move(run)});
}

}  // namespace penmark::platform
