// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>

class QObject;

// Waiting for a clipboard owner without holding the program.
//
// Every clipboard read (the X selection, the Wayland data-control pipe) waits for its owner with
// WaitForFd, which lets the program's event loop run meanwhile: the tray, the palette and
// commands forwarded from a later start keep answering however slowly the owner sends. A
// ReadBudget says how long the read may still wait: the owner's next step must come within the
// silence bound, the whole read must end within the overall bound, and after a short start the
// text must arrive at least at the slowest rate a working owner has.
//
// While a read waits, ReadUnderWay() is true; the command dispatcher defers commands that arrive
// meanwhile until the read has ended, so that two clipboard commands never interleave.
namespace penmark::platform {

using ReadClock = std::chrono::steady_clock;

struct ReadLimits {
    // The longest wait for the owner's next step.
    std::chrono::milliseconds silence{1500};
    // The longest whole read.
    std::chrono::milliseconds overall{15000};
    // After grace, a read that has averaged fewer bytes per second than minimumRate gives up.
    std::chrono::milliseconds grace{3000};
    std::size_t minimumRate = 256 * 1024;
};

class ReadBudget {
  public:
    enum class Verdict {
        Going,    // the read may wait on
        Silent,   // the owner has not made a step within the silence bound
        TooLong,  // the whole read has taken longer than the overall bound
        TooSlow,  // the text comes slower than the slowest working owner sends it
    };

    explicit ReadBudget(ReadLimits limits = {}, ReadClock::time_point start = ReadClock::now());

    // The owner made a step (an answer, a chunk) that brought bytes (zero for an answer without
    // text).
    void Progress(std::size_t bytes, ReadClock::time_point now = ReadClock::now());
    // The owner was asked again because its first answer did not come (it may be serving another
    // reader): the silence bound starts again, the overall bound does not.
    void AskedAgain(ReadClock::time_point now = ReadClock::now());
    // The owner has begun to hand over its text: the rate is judged from now, after a grace of
    // its own, so that the time an owner was busy with another reader does not count as slowness.
    void Answered(ReadClock::time_point now = ReadClock::now());
    // The moment the present wait ends: the silence bound from the last step, or the overall
    // bound, whichever comes first.
    ReadClock::time_point Deadline() const;
    // Whether the read may go on at now.
    Verdict Check(ReadClock::time_point now = ReadClock::now()) const;

    std::size_t Received() const { return received_; }
    const ReadLimits& Limits() const { return limits_; }

  private:
    ReadLimits limits_;
    ReadClock::time_point start_;
    ReadClock::time_point answered_;
    ReadClock::time_point last_;
    std::size_t received_ = 0;
};

// The user's sentence for a read that ended with verdict (not Going).
QString ReadBudgetFailure(ReadBudget::Verdict verdict);

enum class WaitResult {
    Ready,     // fd is ready for what was asked
    TimedOut,  // deadline passed first
    Ending,    // the program is ending: the read must give up at once
};

// Waits until fd is ready for events (POLLIN, POLLOUT) or deadline has passed. With an
// application object the program's event loop runs meanwhile; without one (a plain test) it
// blocks in poll().
WaitResult WaitForFd(int fd, short events, ReadClock::time_point deadline);

// Whether a WaitForFd is under way somewhere down the stack.
bool ReadUnderWay();

// Runs run at once when no read is under way; otherwise once the read has ended and the program's
// event loop runs again, in the order asked, unless context is gone by then. For the commands
// that arrive while a read waits: a second clipboard command must not start inside the first.
void WhenNoRead(QObject* context, std::function<void()> run);

}  // namespace penmark::platform
