// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/CommandLine.h"

using penmark::app::Command;
using penmark::app::CommandLine;
using penmark::app::FindCommand;
using penmark::app::kCommands;
using penmark::app::ParseCommandLine;
using Action = CommandLine::Action;

// Tests the command line at two levels: some slots call the parser, the command table and the
// display check directly, while the last pair runs the built program as a child and compares its
// exit status, stdout and stderr. A slot ending in _data fills a table, and Qt Test then calls the
// slot of the same name without that ending once per row. The setup slot has to come first, since
// it leaves a dead Wayland socket in the temporary folder that the children get as their runtime
// folder. Registering the type here lets a table column hold it in a QVariant.
Q_DECLARE_METATYPE(Action)

namespace {
// What one child left behind. A status of 0 or more is the program's own exit code; the negative
// ones are set here and match no row's expected status, so such a run fails its row.
struct Outcome {
    // Stays -1 when the child could not be started or did not end in time; both streams are then
    // empty as well.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the built program with arguments and an environment of its own: a private runtime
// and settings folder, and no display unless one is given.
Outcome RunProgram(const QStringList& arguments, const QStringList& environment,
                   const QString& runtime) {
    // Starts empty instead of copying the tester's environment. A DISPLAY, WAYLAND_DISPLAY or
    // QT_QPA_PLATFORM from the desktop session would otherwise reach the child and change what the
    // rows without a display see.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    // Keeps system error texts in English: one Wayland row expects "No such file or directory"
    // word for word.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Set before the row's own pairs are added, so that a row can replace it, as those with a
    // missing or shared runtime folder do.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime + QStringLiteral("/config"));
    for (const QString& pair : environment) {
        // Splits at the first equals sign, so later ones stay in the value. "DISPLAY=" gives the
        // name DISPLAY and an empty value, which is set but empty and not the same as unset. Each
        // entry needs the sign: without it the index is -1, and the whole entry would become both
        // name and value.
        const qsizetype equals = pair.indexOf(u'=');
        env.insert(pair.left(equals), pair.mid(equals + 1));
    }
    // The sanitizer build's leak check knows libdbus's own leak.
    if (qEnvironmentVariableIsSet("LSAN_OPTIONS")) {
        // Has to be copied by hand, because the child's environment was not filled from this
        // process.
        env.insert(QStringLiteral("LSAN_OPTIONS"), qEnvironmentVariable("LSAN_OPTIONS"));
    }
    QProcess process;
    // Must come before the start; a running child no longer takes a new environment.
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PENMARK_PROGRAM), arguments);
    Outcome outcome;
    // After 20 seconds the child is killed, so a program that hangs fails its row and does not
    // stop the whole test. The second wait collects the killed process before the QProcess is
    // destroyed.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
        return outcome;
    }
    // exitCode() means something only after a normal exit. A child ended by a signal, as by
    // abort(), gets -2 and cannot pass for one that returned 1.
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

// Adds no pairs, so the child has neither display variable set at all.
const QStringList kNoDisplay{};
}  // namespace

// The temporary folder lives as long as this object: its path stays valid from the setup to the
// last child, and the folder is removed along with the object.
class TstCommandLine : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(runtime_.isValid());
        // A compositor's socket that nobody listens on any more.
        const QByteArray gone =
            QFile::encodeName(runtime_.path() + QStringLiteral("/wayland-gone"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed as a whole, because the copy below brings no terminating null of its own; the
        // zeros after the path end it.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, gone.constData(), static_cast<std::size_t>(gone.size()));
        QVERIFY(fd >= 0);
        // Binding creates the socket file, and closing the descriptor does not remove it. As
        // listen() is never called, a connection to this path is refused, whereas for
        // wayland-never there is no file to be found.
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }

    // The parser alone.
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QByteArray>("command");  // its wire name; empty: none
        // A fragment the parser's message must contain. For Start rows it is not used, as parse()
        // wants no message at all there.
        QTest::addColumn<QString>("text");
        // Puts the program's name in front, since the parser takes the list as main() would get
        // it, with the program first. The rows therefore list only what a user types after it.
        const auto row = [](const char* tag, const QStringList& arguments, Action action,
                            const char* command, const QString& text) {
            // Values are streamed in the order of the columns and must have their exact types,
            // hence the QByteArray made from the plain string.
            QTest::newRow(tag) << (QStringList{QStringLiteral("penmark")} + arguments) << action
                               << QByteArray(command) << text;
        };
        row("nothing", {}, Action::Start, "", QString());
        row("signature 1", {QStringLiteral("--signature"), QStringLiteral("1")}, Action::Start,
            "signature 1", QString());
        row("signature=2", {QStringLiteral("--signature=2")}, Action::Start, "signature 2",
            QString());
        row("signature 3", {QStringLiteral("--signature"), QStringLiteral("3")}, Action::Start,
            "signature 3", QString());
        row("quote", {QStringLiteral("--quote")}, Action::Start, "quote", QString());
        row("quote-with", {QStringLiteral("--quote-with")}, Action::Start, "quote-with", QString());
        row("unquote", {QStringLiteral("--unquote")}, Action::Start, "unquote", QString());
        row("wrap", {QStringLiteral("--wrap")}, Action::Start, "wrap", QString());
        row("mail-check", {QStringLiteral("--mail-check")}, Action::Start, "mail-check", QString());
        row("memo", {QStringLiteral("--memo")}, Action::Start, "memo", QString());
        row("configure", {QStringLiteral("--configure")}, Action::Start, "configure", QString());
        row("about", {QStringLiteral("--about")}, Action::Start, "about", QString());
        row("help", {QStringLiteral("--help")}, Action::Help, "", QStringLiteral("Usage: penmark"));
        row("-h", {QStringLiteral("-h")}, Action::Help, "", QStringLiteral("--signature <N>"));
        // Help is chosen although the command comes first, and the result then carries no command.
        row("help wins over a command", {QStringLiteral("--quote"), QStringLiteral("--help")},
            Action::Help, "", QStringLiteral("--quote-with"));
        row("version", {QStringLiteral("--version")}, Action::Version, "",
            QStringLiteral("Penmark ") + penmark::app::VersionText() + u'\n');
        row("-v", {QStringLiteral("-v")}, Action::Version, "", QStringLiteral("Penmark "));
        // 0 and 4 lie just outside the range 1 to 3. The rows after them hold the value to its
        // exact spelling: 01 and a full-width 1 would pass a lenient number conversion but must be
        // refused.
        row("signature 0", {QStringLiteral("--signature"), QStringLiteral("0")}, Action::Usage, "",
            QStringLiteral("not '0'"));
        row("signature 4", {QStringLiteral("--signature=4")}, Action::Usage, "",
            QStringLiteral("not '4'"));
        row("signature 01", {QStringLiteral("--signature=01")}, Action::Usage, "",
            QStringLiteral("not '01'"));
        row("signature full-width 1", {QStringLiteral("--signature=\uFF11")}, Action::Usage, "",
            QStringLiteral("1, 2 or 3"));
        row("signature empty", {QStringLiteral("--signature=")}, Action::Usage, "",
            QStringLiteral("1, 2 or 3"));
        row("signature without N", {QStringLiteral("--signature")}, Action::Usage, "",
            QStringLiteral("--signature"));
        row("unknown option", {QStringLiteral("--bogus")}, Action::Usage, "",
            QStringLiteral("bogus"));
        row("stray argument", {QStringLiteral("file.txt")}, Action::Usage, "",
            QStringLiteral("'file.txt'"));
        row("two commands", {QStringLiteral("--quote"), QStringLiteral("--memo")}, Action::Usage,
            "", QStringLiteral("one command at a time"));
        // One option given twice counts as two commands, here with different values and in the
        // last row even with the same meaning.
        row("two signatures", {QStringLiteral("--signature=1"), QStringLiteral("--signature=2")},
            Action::Usage, "", QStringLiteral("one command at a time"));
        // A session manager restoring the desktop adds the toolkit's own session argument.
        row("session restore", {QStringLiteral("-session"), QStringLiteral("10d6a5e1f2-1")},
            Action::Start, "", QString());
        // The joined form brings its value along, so the next argument is still read as a command.
        row("session= with a command",
            {QStringLiteral("--session=10d6a5e1f2-1"), QStringLiteral("--quote")}, Action::Start,
            "quote", QString());
        // Without dashes the word is a stray argument, even though an option of that name is
        // accepted.
        row("session is no command name", {QStringLiteral("--memo"), QStringLiteral("session")},
            Action::Usage, "", QStringLiteral("'session'"));
        row("a command twice", {QStringLiteral("--about"), QStringLiteral("--about")},
            Action::Usage, "", QStringLiteral("one command at a time"));
    }
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QByteArray, command);
        QFETCH(QString, text);
        const CommandLine line = ParseCommandLine(arguments);
        QCOMPARE(line.action, action);
        // A null command is compared as an empty name, so one column covers both rows with a
        // command and rows without.
        QCOMPARE(line.command != nullptr ? QByteArray(line.command->name) : QByteArray(), command);
        if (action == Action::Start) {
            QVERIFY(line.text.isEmpty());
        } else {
            // Only a fragment is compared, so the rest of the wording may change; the line end is
            // required because the text is meant to be complete as it stands.
            QVERIFY2(line.text.contains(text), qPrintable(line.text));
            QVERIFY(line.text.endsWith(u'\n'));
        }
        // A usage error carries two things: the complaint, checked above through the row's
        // fragment, and the usage line.
        if (action == Action::Usage) {
            QVERIFY2(line.text.contains(QStringLiteral("Usage: penmark")), qPrintable(line.text));
        }
    }

    // The toolkit's own options are left to the toolkit; -platform and -display are kept for
    // the start, which treats them as QT_QPA_PLATFORM and DISPLAY.
    void toolkitOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::newRow("-platform xcb")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")} << Action::Start
            << QByteArray() << QStringLiteral("xcb") << QString();
        QTest::newRow("--platform with a command")
            << QStringList{QStringLiteral("--quote"), QStringLiteral("--platform"),
                           QStringLiteral("wayland")}
            << Action::Start << QByteArray("quote") << QStringLiteral("wayland") << QString();
        QTest::newRow("-display and a signature")
            << QStringList{QStringLiteral("-display"), QStringLiteral(":3"),
                           QStringLiteral("--signature"), QStringLiteral("2")}
            << Action::Start << QByteArray("signature 2") << QString() << QStringLiteral(":3");
        // Mixes options that take the next argument with -reverse, which takes none. Miscounting
        // would leave "fusion" or the geometry as a stray argument, or swallow --memo. Platform
        // and display stay empty, as neither was named.
        QTest::newRow("style, reverse, geometry")
            << QStringList{QStringLiteral("-style"),      QStringLiteral("fusion"),
                           QStringLiteral("-reverse"),    QStringLiteral("-qwindowgeometry"),
                           QStringLiteral("100x100+0+0"), QStringLiteral("--memo")}
            << Action::Start << QByteArray("memo") << QString() << QString();
        QTest::newRow("-style=") << QStringList{QStringLiteral("-style=fusion")} << Action::Start
                                 << QByteArray() << QString() << QString();
        // The missing value makes the whole line a usage error, so the valid --about before it is
        // not returned.
        QTest::newRow("-platform without its value")
            << QStringList{QStringLiteral("--about"), QStringLiteral("-platform")} << Action::Usage
            << QByteArray() << QString() << QString();
        // The argument after -platform is taken as its value whatever it looks like: the platform
        // becomes "--quote" and no command is set.
        QTest::newRow("the value is no command")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("--quote")} << Action::Start
            << QByteArray() << QStringLiteral("--quote") << QString();
        QTest::newRow("a word after the program's own option")
            << QStringList{QStringLiteral("--memo"), QStringLiteral("platform")} << Action::Usage
            << QByteArray() << QString() << QString();
    }
    void toolkitOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QByteArray, command);
        QFETCH(QString, platform);
        QFETCH(QString, display);
        const CommandLine line =
            ParseCommandLine(QStringList{QStringLiteral("penmark")} + arguments);
        QCOMPARE(line.action, action);
        QCOMPARE(line.command != nullptr ? QByteArray(line.command->name) : QByteArray(), command);
        QCOMPARE(line.platform, platform);
        QCOMPARE(line.display, display);
        if (action == Action::Usage) {
            QVERIFY2(line.text.startsWith(QStringLiteral("penmark: ")), qPrintable(line.text));
            // QCommandLineParser uses this plural when it reads a word such as -platform as a run
            // of one-letter options. The user should be told about the option as typed.
            QVERIFY2(!line.text.contains(QStringLiteral("Unknown options")), qPrintable(line.text));
        }
    }

    // Every row of the command table is reached by its option and by its wire name.
    void everyCommandParsesAndTravels() {
        // Taken by reference, because the checks below compare addresses within the table.
        for (const Command& command : kCommands) {
            QStringList arguments{QStringLiteral("penmark"),
                                  QStringLiteral("--") + QLatin1String(command.option)};
            // A null valueName marks an option without a value. Rows that share an option differ
            // in their value, so "signature 2" is reached by --signature followed by 2.
            if (command.valueName != nullptr) {
                arguments.append(QLatin1String(command.value));
            }
            const CommandLine line = ParseCommandLine(arguments);
            QCOMPARE(line.action, Action::Start);
            // Compares pointers: the parser has to return the table's own row, not a copy or
            // another row of the same option.
            QCOMPARE(line.command, &command);
            QCOMPARE(FindCommand(command.name), &command);
            for (const Command& other : kCommands) {
                // Wire names must be unique, or a lookup by name could reach only one of the rows
                // sharing it. The address test exempts the row itself.
                QVERIFY2(&other == &command || std::strcmp(other.name, command.name) != 0,
                         command.name);
            }
        }
        // Names outside the table give null: a signature number one too high, a word that is no
        // command, and an empty name.
        QCOMPARE(FindCommand(QByteArrayLiteral("signature 4")), nullptr);
        QCOMPARE(FindCommand(QByteArrayLiteral("exit")), nullptr);
        QCOMPARE(FindCommand(QByteArray()), nullptr);
    }

    // The usage line and the help name every command option, and no line of the help is
    // wider than a terminal.
    void helpAndUsageNameEveryOption() {
        const QString help =
            ParseCommandLine({QStringLiteral("penmark"), QStringLiteral("-h")}).text;
        const QString usage =
            ParseCommandLine({QStringLiteral("penmark"), QStringLiteral("--bogus")}).text;
        // The list is spelled out between two line ends, so a command added to the table, or a new
        // order, needs a change here too.
        QVERIFY2(usage.contains(QStringLiteral("\nUsage: penmark [--signature N | --quote | "
                                               "--quote-with | --unquote | --wrap | --mail-check | "
                                               "--memo | --configure | --about]\n")),
                 qPrintable(usage));
        for (const Command& command : kCommands) {
            const QString option = QStringLiteral("--") + QLatin1String(command.option);
            QVERIFY2(usage.contains(option), qPrintable(option));
            // The two spaces ask for the option as an indented entry of its own; a mention after a
            // single space in a sentence does not count.
            QVERIFY2(help.contains(QStringLiteral("  ") + option), qPrintable(option));
        }
        for (const QString& helpLine : help.split(u'\n')) {
            QVERIFY2(helpLine.size() <= 80, qPrintable(helpLine));
        }
    }

    void missingDisplay_data() {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("missing");
        QTest::newRow("nothing") << QString() << QString() << QString() << true;
        QTest::newRow("X") << QStringLiteral(":0") << QString() << QString() << false;
        QTest::newRow("Wayland") << QString() << QStringLiteral("wayland-0") << QString() << false;
        QTest::newRow("offscreen")
            << QString() << QString() << QStringLiteral("offscreen") << false;
    }
    void missingDisplay() {
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QString, platform);
        QFETCH(bool, missing);
        const QString message = penmark::app::MissingDisplay(display, wayland, platform);
        // An empty message means that there is something to start on. Any one of the three values
        // is enough, as the rows show.
        QCOMPARE(!message.isEmpty(), missing);
        if (missing) {
            QVERIFY(message.contains(QStringLiteral("DISPLAY")));
            QVERIFY(message.contains(QStringLiteral("WAYLAND_DISPLAY")));
            // The message has no line end of its own, though the program's stderr must close with
            // one.
            QVERIFY(!message.contains(u'\n'));
        }
    }

    // The built program, run as a shell or a desktop shortcut runs it. None of these rows
    // has a display: nothing here may need one.
    void program_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        // 0 for help and version, 1 when the program cannot start, 2 for a bad command line.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");  // a part of stdout; empty: stdout stays empty
        QTest::addColumn<QString>("err");  // a part of stderr; empty: stderr stays empty
        const QString usage = QStringLiteral("Usage: penmark");
        const QString version = QStringLiteral("Penmark ") + penmark::app::VersionText() + u'\n';
        const QString noDisplay = QStringLiteral(
            "penmark: no display to start on: neither DISPLAY nor WAYLAND_DISPLAY is set");
        // Variables that are set but empty must count as unset: the rows using this list expect
        // the same results as those with no variables.
        const QStringList emptyDisplay{QStringLiteral("DISPLAY="),
                                       QStringLiteral("WAYLAND_DISPLAY=")};
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << kNoDisplay << 0
                                << QStringLiteral("--signature <N>") << QString();
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << kNoDisplay << 0
                            << QStringLiteral("--quote-with") << QString();
        QTest::newRow("--version")
            << QStringList{QStringLiteral("--version")} << kNoDisplay << 0 << version << QString();
        QTest::newRow("--version, empty display variables")
            << QStringList{QStringLiteral("--version")} << emptyDisplay << 0 << version
            << QString();
        QTest::newRow("no argument") << QStringList{} << kNoDisplay << 1 << QString() << noDisplay;
        QTest::newRow("empty display variables")
            << QStringList{} << emptyDisplay << 1 << QString() << noDisplay;
        QTest::newRow("a command")
            << QStringList{QStringLiteral("--quote")} << kNoDisplay << 1 << QString() << noDisplay;
        QTest::newRow("bad signature")
            << QStringList{QStringLiteral("--signature"), QStringLiteral("9")} << kNoDisplay << 2
            << QString() << usage;
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--frobnicate")} << kNoDisplay << 2 << QString() << usage;
        QTest::newRow("stray argument")
            << QStringList{QStringLiteral("memo")} << kNoDisplay << 2 << QString() << usage;
        QTest::newRow("two commands")
            << QStringList{QStringLiteral("--about"), QStringLiteral("--configure")} << kNoDisplay
            << 2 << QString() << usage;
        QTest::newRow("missing value")
            << QStringList{QStringLiteral("--signature")} << kNoDisplay << 2 << QString() << usage;
        // A bad command line is reported before anything else is looked at.
        QTest::newRow("bad argument with a display")
            << QStringList{QStringLiteral("--bogus")}
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen")} << 2 << QString() << usage;
        // A display that is named but does not answer, rather than the toolkit's abort.
        const QString unreachable =
            QStringLiteral("penmark: cannot connect to the X display :4711 (DISPLAY)");
        QTest::newRow("X display that does not answer")
            << QStringList{} << QStringList{QStringLiteral("DISPLAY=:4711")} << 1 << QString()
            << unreachable;
        QTest::newRow("X display that does not answer, a command")
            << QStringList{QStringLiteral("--signature=2")}
            << QStringList{QStringLiteral("DISPLAY=:4711")} << 1 << QString() << unreachable;
        // The socket of a Wayland compositor that has gone, DISPLAY unset: one line that names
        // both, rather than the toolkit's abort.
        const QString waylandGone = QStringLiteral(
            "penmark: cannot connect to the Wayland display wayland-gone (WAYLAND_DISPLAY) at ");
        // The arguments go into the tag to keep the rows apart, as in "Wayland display gone:
        // --signature 3". A command must not change the outcome.
        for (const QStringList& arguments :
             {QStringList{}, QStringList{QStringLiteral("--memo")},
              QStringList{QStringLiteral("--signature"), QStringLiteral("3")}}) {
            QTest::newRow(
                qPrintable(QStringLiteral("Wayland display gone: ") + arguments.join(u' ')))
                << arguments << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-gone")} << 1
                << QString() << waylandGone;
        }
        // The name is looked up in the child's runtime folder, so the expected text holds this
        // run's temporary path. The message gives the reason for the Wayland failure and also says
        // why X was no way out.
        QTest::newRow("Wayland display never there")
            << QStringList{QStringLiteral("--quote")}
            << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-never")} << 1 << QString()
            << QStringLiteral(
                   "(WAYLAND_DISPLAY) at %1/wayland-never: No such file or directory; no X "
                   "display to start on: DISPLAY is not set")
                   .arg(runtime_.path());
        // Asking for xcb settles the window system, so the complaint is about X although a Wayland
        // display is named.
        QTest::newRow("X11 asked for, no DISPLAY")
            << QStringList{}
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb"),
                           QStringLiteral("WAYLAND_DISPLAY=wayland-4711")}
            << 1 << QString() << QStringLiteral("penmark: no X display to start on");
        // The toolkit's -platform chooses as QT_QPA_PLATFORM does: past the display check to
        // the guard.
        QTest::newRow("-platform chooses the window system")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")}
            << QStringList{QStringLiteral("XDG_RUNTIME_DIR=/nonexistent/run")} << 1 << QString()
            << QStringLiteral("penmark: cannot open the folder /nonexistent/run");
        QTest::newRow("-display names the X display")
            << QStringList{QStringLiteral("-display"), QStringLiteral(":4711")} << kNoDisplay << 1
            << QString() << QStringLiteral("penmark: cannot connect to the X display :4711");
        // The guard cannot be set up: one line, status 1, no copy runs.
        QTest::newRow("runtime folder open to others")
            << QStringList{QStringLiteral("--quote")}
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                           QStringLiteral("XDG_RUNTIME_DIR=") + QDir::tempPath()}
            << 1 << QString() << QStringLiteral("penmark: the folder ");
        // The offscreen platform needs no display, so the start gets as far as the runtime folder
        // and fails there.
        QTest::newRow("runtime folder missing")
            << QStringList{}
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                           QStringLiteral("XDG_RUNTIME_DIR=/nonexistent/run")}
            << 1 << QString() << QStringLiteral("penmark: cannot open the folder /nonexistent/run");
    }
    void program() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Outcome outcome = RunProgram(arguments, environment, runtime_.path());
        QCOMPARE(outcome.status, status);
        if (out.isEmpty()) {
            // An empty expectation is strict: the stream must hold nothing, so an error text on
            // stdout, or a warning beside the help, fails the row.
            QCOMPARE(outcome.out, QByteArray());
        } else {
            QVERIFY2(outcome.out.contains(out.toUtf8()), outcome.out.constData());
        }
        if (err.isEmpty()) {
            QCOMPARE(outcome.err, QByteArray());
        } else {
            QVERIFY2(outcome.err.contains(err.toUtf8()), outcome.err.constData());
        }
        // A failure to start says so in one line; a bad command line adds the usage.
        if (status == 1) {
            // One line end in all, and that at the very end, means exactly one complete line. Rows
            // with status 2 are left out because the usage follows their complaint.
            QCOMPARE(outcome.err.count('\n'), 1);
            QVERIFY(outcome.err.endsWith('\n'));
        }
    }
};

// Runs the slots under a QCoreApplication, so the test itself needs no display either; only its
// children deal with one.
QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_commandline.moc"
