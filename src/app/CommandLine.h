// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "app/Commands.h"

// The program's command line, read before any window system is touched: --help and
// --version, and the commands a desktop keyboard shortcut can run in the running copy.
namespace penmark::app {

// Exit statuses of the program besides 0.
constexpr int kExitFailure = 1;  // could not start: no display, no single-instance guard
constexpr int kExitUsage = 2;    // a bad command line

struct CommandLine {
    enum class Action { Start, Help, Version, Usage };
    Action action = Action::Start;
    // Start: the command to run (a row of kCommands), nullptr for a plain start.
    const Command* command = nullptr;
    // Start: the toolkit's own -platform and -display, which the toolkit reads from the
    // arguments itself; empty when not given. The start treats them as QT_QPA_PLATFORM and
    // DISPLAY.
    QString platform;
    QString display;
    // Help: the help text; Version: the version line; Usage: what is wrong and how to ask for
    // help. Each ends with a line end.
    QString text;
};

// arguments: as the program got them, the program's own name first.
CommandLine ParseCommandLine(const QStringList& arguments);

// The version, from the build.
QString VersionText();

// The row of kCommands that travels to the running copy as name; nullptr for a name that is
// no command.
const Command* FindCommand(const QByteArray& name);

// Empty when there is a display to start on; else one line (no line end) that names what is
// missing. platform is QT_QPA_PLATFORM: when it is set, the choice is the toolkit's.
QString MissingDisplay(const QString& display, const QString& waylandDisplay,
                       const QString& platform);

}  // namespace penmark::app
