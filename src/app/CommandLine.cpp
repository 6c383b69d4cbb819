// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <array>
#include <utility>

#include "Version.h"

namespace penmark::app {

namespace {
struct NamedCommand {
    Command command;
    const char* name;
};

// The wire names; "signature N" carries its slot.
constexpr std::array<NamedCommand, 8> kCommands{{
    {Command::Signature1, "signature 1"},
    {Command::Signature2, "signature 2"},
    {Command::Signature3, "signature 3"},
    {Command::Quote, "quote"},
    {Command::QuoteWith, "quote-with"},
    {Command::Memo, "memo"},
    {Command::Configure, "configure"},
    {Command::About, "about"},
}};

const QString kProgram = QStringLiteral("penmark");

CommandLine Usage(const QString& problem) {
    return {CommandLine::Action::Usage, Command::None,
            QStringLiteral("%1: %2\nUsage: %1 [--signature N | --quote | --quote-with | --memo | "
                           "--configure | --about]\nTry '%1 --help' for more information.\n")
                .arg(kProgram, problem)};
}
}  // namespace

QString VersionText() {
    return QStringLiteral(PENMARK_VERSION);
}

QByteArray CommandName(Command command) {
    for (const NamedCommand& named : kCommands) {
        if (named.command == command) {
            return QByteArray(named.name);
        }
    }
    return QByteArray();
}

std::optional<Command> CommandFromName(const QByteArray& name) {
    for (const NamedCommand& named : kCommands) {
        if (name == named.name) {
            return named.command;
        }
    }
    return std::nullopt;
}

namespace {
// A session manager that restores the desktop starts the program again with the toolkit's own
// "-session ID" (the restart command the toolkit registers at log-in); the toolkit reads it, so
// the program's own parser leaves it out.
QStringList WithoutSessionArgument(const QStringList& arguments) {
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (i > 0 &&
            (argument == QLatin1String("-session") || argument == QLatin1String("--session"))) {
            ++i;  // its ID
            continue;
        }
        if (i > 0 && (argument.startsWith(QLatin1String("-session=")) ||
                      argument.startsWith(QLatin1String("--session=")))) {
            continue;
        }
        kept.append(argument);
    }
    return kept;
}
}  // namespace

CommandLine ParseCommandLine(const QStringList& started) {
    const QStringList arguments = WithoutSessionArgument(started);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Signatures, quoting and telephone memos through the clipboard.\n\n"
                       "With no option, Penmark starts in the tray, or brings the copy that runs "
                       "on this desktop to the front. A command option runs that command of the "
                       "tray menu in the running copy, starting Penmark first when it does not "
                       "run; one command at a time."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption signature(
        QStringLiteral("signature"),
        QStringLiteral("Copy signature N (1, 2 or 3) to the clipboard."), QStringLiteral("N"));
    const QCommandLineOption quote(
        QStringLiteral("quote"),
        QStringLiteral("Quote the clipboard text with the default quotation symbol."));
    const QCommandLineOption quoteWith(
        QStringLiteral("quote-with"),
        QStringLiteral("Open the window that asks for a quotation symbol."));
    const QCommandLineOption memo(QStringLiteral("memo"),
                                  QStringLiteral("Open the telephone memo window."));
    const QCommandLineOption configure(QStringLiteral("configure"),
                                       QStringLiteral("Open the configuration window."));
    const QCommandLineOption about(QStringLiteral("about"),
                                   QStringLiteral("Open the About window."));
    for (const QCommandLineOption* option :
         {&help, &version, &signature, &quote, &quoteWith, &memo, &configure, &about}) {
        parser.addOption(*option);
    }

    if (!parser.parse(arguments)) {
        return Usage(parser.errorText());
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Usage(QStringLiteral("unexpected argument '%1'")
                         .arg(parser.positionalArguments().constFirst()));
    }
    if (parser.isSet(help)) {
        // The parser names the program after the path it was started by, or not at all
        // without an application object; the help names it as the user types it.
        QString text = parser.helpText();
        text.replace(0, text.indexOf(u'\n'), QStringLiteral("Usage: %1 [options]").arg(kProgram));
        return {CommandLine::Action::Help, Command::None, text};
    }
    if (parser.isSet(version)) {
        return {CommandLine::Action::Version, Command::None,
                QStringLiteral("Penmark %1\n").arg(VersionText())};
    }

    std::optional<Command> chosen;
    int given = 0;
    for (const auto& [option, command] :
         {std::pair{&quote, Command::Quote}, std::pair{&quoteWith, Command::QuoteWith},
          std::pair{&memo, Command::Memo}, std::pair{&configure, Command::Configure},
          std::pair{&about, Command::About}}) {
        if (parser.isSet(*option)) {
            given += static_cast<int>(parser.optionNames().count(option->names().constFirst()));
            chosen = command;
        }
    }
    if (parser.isSet(signature)) {
        const QStringList values = parser.values(signature);
        given += static_cast<int>(values.size());
        const QString& value = values.constLast();
        const std::optional<Command> slot =
            CommandFromName(QByteArrayLiteral("signature ") + value.toUtf8());
        if (!slot) {
            return Usage(QStringLiteral("--signature takes 1, 2 or 3, not '%1'").arg(value));
        }
        chosen = slot;
    }
    if (given > 1) {
        return Usage(QStringLiteral("one command at a time"));
    }
    return {CommandLine::Action::Start, chosen.value_or(Command::None), QString()};
}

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
