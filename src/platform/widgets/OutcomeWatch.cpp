// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/OutcomeWatch.h"

#include <utility>

namespace penmark::platform {

namespace {
// Live watches form a stack linked through outer_, with innermost as its top, so they must be
// destroyed in the reverse order of their construction. heard_ is set before told_ runs. A report
// that told_ itself causes therefore cannot reach the same watch twice.
OutcomeWatch* innermost = nullptr;
}  // namespace

OutcomeWatch::OutcomeWatch(std::function<void(const QString&)> told)
    : told_(std::move(told)), outer_(innermost) {
    innermost = this;
}

OutcomeWatch::~OutcomeWatch() {
    innermost = outer_;
}

void TellFailure(const QString& text) {
    OutcomeWatch* watch = innermost;
    if (watch != nullptr && !watch->heard_) {
        watch->heard_ = true;
        watch->told_(text.isEmpty() ? QStringLiteral("the command failed") : text);
    }
}

void TellWaitingForUser() {
    OutcomeWatch* watch = innermost;
    if (watch != nullptr && !watch->heard_) {
        watch->heard_ = true;
        watch->told_(QString());
    }
}

}  // namespace penmark::platform
