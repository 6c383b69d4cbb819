// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SettingsStore.h"

// How the user hears that the settings could not be saved, or that a damaged settings file was
// copied aside.
namespace penmark::app {

// While the program runs: a message box, as every other message of the program.
void ReportStoreFailureInWindow(const settings::StoreFailure& failure);

// While the program closes down, when nobody may be left to answer a window: a line on standard
// error and, where the session has a notification service, a desktop notification. Never waits
// for the user or for the service.
void ReportStoreFailureWhileClosing(const settings::StoreFailure& failure);

// Gives the notifications sent so far a short moment (at most a few hundred milliseconds) to
// reach the notification service before the program ends.
void FinishNotifications();

}  // namespace penmark::app
