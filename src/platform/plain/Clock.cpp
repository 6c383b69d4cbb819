// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/plain/Clock.h"

#include <utility>

namespace penmark::platform {

namespace {
// The static is built at the first call, so code running during static initialization can already
// use it. It starts empty, which Now() takes as the system clock.
std::function<QDateTime()>& ClockFunction() {
    static std::function<QDateTime()> clock;
    return clock;
}
}  // namespace

QDateTime Now() {
    const auto& clock = ClockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

void SetClock(std::function<QDateTime()> clock) {
    ClockFunction() = std::move(clock);
}

}  // namespace penmark::platform
