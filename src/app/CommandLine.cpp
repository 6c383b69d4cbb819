// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstring>
#include <vector>

#include "Version.h"

namespace penmark::app {

namespace {
// Turns the program's arguments into one CommandLine: an error text, the help, the version, or a
// start with at most one command. ParseCommandLine first takes the toolkit's arguments out, then
// gives the rest to a QCommandLineParser whose command options are built from kCommands. That
// table also feeds the usage line, the value lists in error texts and the lookup by name, so they
// all follow a change to it. Nothing here prints or exits; the texts go back to the caller.
const QString kProgram = QStringLiteral("penmark");

// The command options in the order of kCommands, each once.
std::vector<const Command*> CommandOptions() {
    // Points into kCommands rather than copying, so a caller gets the first table entry of each
    // option, with its help and value name. Commands that differ only in their value share one
    // option and would otherwise be registered with the parser repeatedly.
    std::vector<const Command*> first;
    for (const Command& command : kCommands) {
        bool seen = false;
        for (const Command* earlier : first) {
            seen = seen || std::strcmp(earlier->option, command.option) == 0;
        }
        if (!seen) {
            first.push_back(&command);
        }
    }
    return first;
}

// "[--signature N | --quote | ... | --about]"
QString UsageLine() {
    QStringList options;
    for (const Command* command : CommandOptions()) {
        QString option = QStringLiteral("--") + QLatin1String(command->option);
        if (command->valueName != nullptr) {
            option += u' ' + QLatin1String(command->valueName);
        }
        options.append(option);
    }
    return QStringLiteral("Usage: %1 [%2]").arg(kProgram, options.join(QStringLiteral(" | ")));
}

CommandLine Usage(const QString& problem) {
    CommandLine line;
    line.action = CommandLine::Action::Usage;
    // All three texts go into a single arg call, so a "%1" the user typed inside the problem is
    // not taken for a placeholder.
    line.text = QStringLiteral("%1: %2\n%3\nTry '%1 --help' for more information.\n")
                    .arg(kProgram, problem, UsageLine());
    return line;
}

// "1, 2 or 3": the values an option takes.
QString ValuesOf(const Command& option) {
    QStringList values;
    for (const Command& command : kCommands) {
        if (std::strcmp(command.option, option.option) == 0) {
            values.append(QLatin1String(command.value));
        }
    }
    // takeLast needs a non-empty list. That holds as long as option is itself an entry of
    // kCommands, since it then matches itself. With 1, 2 and 3, last is "3" and the rest joins to
    // "1, 2"; a single value is returned alone.
    const QString last = values.takeLast();
    return values.isEmpty() ? last
                            : values.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// Compares the value as exact text, so "01" does not find a command whose value is "1". The
// nullptr for no match becomes a usage error in ParseCommandLine.
const Command* CommandWithValue(const Command& option, const QString& value) {
    for (const Command& command : kCommands) {
        if (std::strcmp(command.option, option.option) == 0 &&
            value == QLatin1String(command.value)) {
            return &command;
        }
    }
    return nullptr;
}

// The toolkit's own options. The toolkit reads them from the arguments itself (with one dash or
// two), so the program's own parser leaves them out: a session manager that restores the
// desktop starts the program again with "-session ID", and a user may choose the window
// system with "-platform xcb" as with QT_QPA_PLATFORM.
struct ToolkitOption {
    // Written without dashes, because the argument's one or two dashes are cut off before the
    // comparison.
    const char* name;
    bool takesValue;
    bool valueAfterEquals;  // also "-name=VALUE"
};
// An "=" form that is not enabled here, such as "-platform=xcb", is not recognised and stays among
// the arguments for the program's own parser.
constexpr ToolkitOption kToolkitOptions[] = {
    {"session", true, true},
    {"platform", true, false},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"display", true, false},
    {"qwindowgeometry", true, false},
    {"geometry", true, false},
    {"qwindowtitle", true, false},
    {"title", true, false},
    {"qwindowicon", true, false},
    {"icon", true, false},
    {"name", true, false},
    {"visual", true, false},
    {"style", true, true},
    {"stylesheet", true, true},
    {"reverse", false, false},
    {"widgetcount", false, false},
    {"nograb", false, false},
    {"dograb", false, false},
};

struct ProgramArguments {
    QStringList kept;  // for the program's own parser
    QString platform;
    QString display;
    QString problem;  // a toolkit option without its value
};

// Walks the arguments once and drops each toolkit option together with its value. When problem is
// set the walk has stopped early and kept is incomplete, so the caller must look at problem first.
// If platform or display is repeated, the last value wins.
ProgramArguments WithoutToolkitArguments(const QStringList& arguments) {
    ProgramArguments result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const QString word = argument.startsWith(QLatin1String("--")) ? argument.mid(2)
                             : argument.startsWith(u'-')              ? argument.mid(1)
                                                                      : QString();
        const ToolkitOption* toolkit = nullptr;
        QString value;
        bool hasValue = false;
        for (const ToolkitOption& option : kToolkitOptions) {
            const QLatin1String name(option.name);
            if (word == name) {
                // The "=" belongs to the prefix test so that "-stylesheet=a" does not match
                // "style". For "-style=fusion" the name has 5 characters, and mid(6) leaves
                // "fusion".
                toolkit = &option;
            } else if (option.valueAfterEquals && word.startsWith(name + u'=')) {
                toolkit = &option;
                value = word.mid(name.size() + 1);
                hasValue = true;
            }
        }
        // The first argument is the program's own name, which QCommandLineParser expects at the
        // front of its list and skips.
        if (i == 0 || toolkit == nullptr) {
            result.kept.append(argument);
            continue;
        }
        if (toolkit->takesValue && !hasValue) {
            if (i + 1 == arguments.size()) {
                result.problem = QStringLiteral("the option '%1' needs a value").arg(argument);
                return result;
            }
            // Moving i on keeps the value from being looked at as an argument of its own.
            // "-style=" does not get here: its value is empty but counts as given.
            value = arguments.at(++i);
        }
        if (std::strcmp(toolkit->name, "platform") == 0) {
            result.platform = value;
        } else if (std::strcmp(toolkit->name, "display") == 0) {
            result.display = value;
        }
    }
    return result;
}

const QString kDescription = QStringLiteral(
    "Signatures, quoting and telephone memos through the clipboard.\n\n"
    "With no option, Penmark starts in the tray, or brings the copy that runs on\n"
    "this desktop to the front. A command option runs that command of the tray menu\n"
    "in the running copy, starting Penmark first when it does not run; one command\n"
    "at a time.");
}  // namespace

QString VersionText() {
    return QStringLiteral(PENMARK_VERSION);
}

// Looks for the command's name, not its option, and matches case exactly. The name may come from a
// later start of the program, so callers have to handle nullptr.
const Command* FindCommand(const QByteArray& name) {
    for (const Command& command : kCommands) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

CommandLine ParseCommandLine(const QStringList& started) {
    const ProgramArguments arguments = WithoutToolkitArguments(started);
    if (!arguments.problem.isEmpty()) {
        return Usage(arguments.problem);
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    const std::vector<const Command*> commandOptions = CommandOptions();
    // Runs parallel to commandOptions: the loop that evaluates the options pairs both by index, so
    // each command must add exactly one entry here.
    std::vector<QCommandLineOption> options;
    for (const Command* command : commandOptions) {
        // An empty value name makes the parser treat the option as a plain switch that takes no
        // value.
        options.emplace_back(
            QLatin1String(command->option), QLatin1String(command->help),
            command->valueName != nullptr ? QLatin1String(command->valueName) : QLatin1String());
        parser.addOption(options.back());
    }

    // parse only reports failure, where process would print the message and end the program
    // itself.
    if (!parser.parse(arguments.kept)) {
        return Usage(parser.errorText());
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Usage(QStringLiteral("unexpected argument '%1'")
                         .arg(parser.positionalArguments().constFirst()));
    }
    // Help, then version, win over any command given with them, and the command's value is not
    // checked then. Unknown options and stray arguments have already been refused above.
    if (parser.isSet(help)) {
        // The parser names the program after the path it was started by, or not at all
        // without an application object; the help names it as the user types it.
        QString text = parser.helpText();
        text.replace(0, text.indexOf(u'\n'), QStringLiteral("Usage: %1 [options]").arg(kProgram));
        CommandLine line;
        line.action = CommandLine::Action::Help;
        line.text = text;
        return line;
    }
    if (parser.isSet(version)) {
        CommandLine line;
        line.action = CommandLine::Action::Version;
        line.text = QStringLiteral("Penmark %1\n").arg(VersionText());
        return line;
    }

    CommandLine line;
    line.platform = arguments.platform;
    line.display = arguments.display;
    // Counts occurrences, not distinct options: "--signature 1 --signature 2" gives 2, and so does
    // one switch written twice.
    int given = 0;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const QCommandLineOption& option = options[i];
        const Command& first = *commandOptions[i];
        if (!parser.isSet(option)) {
            continue;
        }
        if (first.valueName == nullptr) {
            given += static_cast<int>(parser.optionNames().count(option.names().constFirst()));
            line.command = &first;
            continue;
        }
        const QStringList values = parser.values(option);
        given += static_cast<int>(values.size());
        // The list cannot be empty, as parse fails for an option lacking its value. Only the last
        // value is looked up, so a bad last value is reported before the complaint about several
        // commands.
        const QString& value = values.constLast();
        line.command = CommandWithValue(first, value);
        if (line.command == nullptr) {
            return Usage(QStringLiteral("--%1 takes %2, not '%3'")
                             .arg(QLatin1String(first.option), ValuesOf(first), value));
        }
    }
    if (given > 1) {
        return Usage(QStringLiteral("one command at a time"));
    }
    return line;
}

// An empty result means the start can go on. A platform chosen by the user is enough, since one
// such as "offscreen" needs no display; a variable that is set but empty counts as missing.
QString MissingDisplay(const QString& display, const QString& waylandDisplay,
                       const QString& platform) {
    if (!platform.isEmpty() || !display.isEmpty() || !waylandDisplay.isEmpty()) {
        return QString();
    }
    return QStringLiteral(
        "no display to start on: neither DISPLAY nor WAYLAND_DISPLAY is set (start Penmark "
        "from a desktop session)");
}

}  // namespace penmark::app
