// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The program's command line, read before any window system is touched: --help and
// --version, and the commands a desktop keyboard shortcut can run in the running copy.
namespace penmark::app {

// A command of the tray menu that can be given on the command line.
enum class Command {
    None,  // a plain start
    Signature1,
    Signature2,
    Signature3,
    Quote,
    QuoteWith,
    Memo,
    Configure,
    About,
};

// Exit statuses of the program besides 0.
constexpr int kExitFailure = 1;  // could not start: no display, no single-instance guard
constexpr int kExitUsage = 2;    // a bad command line

struct CommandLine {
    enum class Action { Start, Help, Version, Usage };
    Action action = Action::Start;
    Command command = Command::None;
    // Help: the help text; Version: the version line; Usage: what is wrong and how to ask for
    // help. Each ends with a line end.
    QString text;
};

// arguments: as the program got them, the program's own name first.
CommandLine ParseCommandLine(const QStringList& arguments);

// The version, from the build.
QString VersionText();

// How a command travels to the running copy, and back; nullopt for a name that is no command.
QByteArray CommandName(Command command);
std::optional<Command> CommandFromName(const QByteArray& name);

// Empty when there is a display to start on; else one line (no line end) that names what is
// missing. platform is QT_QPA_PLATFORM: when it is set, the choice is the toolkit's.
QString MissingDisplay(const QString& display, const QString& waylandDisplay,
                       const QString& platform);

}  // namespace penmark::app
