// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// What became of a command that someone waits on (a later start of the program): while an
// OutcomeWatch lives, the first warning or error the program tells in a message box is told to
// it as the command's failure before the box shows, and the first other message box or window
// the program opens as the command's success: it is in its user's hands from then on. The
// innermost watch hears it.
namespace penmark::platform {

class OutcomeWatch {
  public:
    // failure is empty when a window or a box waits for the user.
    explicit OutcomeWatch(std::function<void(const QString& failure)> told);
    ~OutcomeWatch();
    OutcomeWatch(const OutcomeWatch&) = delete;
    OutcomeWatch& operator=(const OutcomeWatch&) = delete;

  private:
    std::function<void(const QString&)> told_;
    OutcomeWatch* outer_;
    bool heard_ = false;

    friend void TellFailure(const QString& text);
    friend void TellWaitingForUser();
};

// Called by the message box and the windows.
void TellFailure(const QString& text);
void TellWaitingForUser();

}  // namespace penmark::platform
