// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "platform/posix/SingleInstance.h"
#include "platform/wayland/WaylandSession.h"
#include "platform/x11/DisplayProbe.h"

namespace {
void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

int main(int argc, char* argv[]) {
    using penmark::app::CommandLine;
    using penmark::platform::SingleInstance;

    // Everything up to the single-instance claim runs without the window system, so --help,
    // --version and a command for the running copy work (and fail) without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const CommandLine line = penmark::app::ParseCommandLine(arguments);
    switch (line.action) {
        case CommandLine::Action::Help:
        case CommandLine::Action::Version:
            Print(stdout, line.text);
            return 0;
        case CommandLine::Action::Usage:
            Print(stderr, line.text);
            return penmark::app::kExitUsage;
        case CommandLine::Action::Start:
            break;
    }
    // The toolkit's own -platform and -display choose as the variables do.
    if (!line.platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", line.platform.toLocal8Bit());
    }
    if (!line.display.isEmpty()) {
        qputenv("DISPLAY", line.display.toLocal8Bit());
    }
    const QString missing = penmark::app::MissingDisplay(qEnvironmentVariable("DISPLAY"),
                                                         qEnvironmentVariable("WAYLAND_DISPLAY"),
                                                         qEnvironmentVariable("QT_QPA_PLATFORM"));
    if (!missing.isEmpty()) {
        Print(stderr, QStringLiteral("penmark: %1\n").arg(missing));
        return penmark::app::kExitFailure;
    }

    // A second start on the same desktop hands its command (or a plain "come to the front")
    // to the running copy and ends.
    SingleInstance instance(SingleInstance::DefaultName());
    // A running copy that is slow to begin may have a display that does not answer it: the
    // display is asked here too, so that the later start ends within the bound either way.
    instance.SetSlowAnswerCheck([] {
        penmark::platform::ChooseWindowSystem();
        return penmark::platform::UnreachableDisplay(std::chrono::seconds(2));
    });
    const QByteArray request = line.command == nullptr
                                   ? SingleInstance::ActivateRequest()
                                   : SingleInstance::CommandRequest(line.command->name);
    switch (instance.TryClaim(request)) {
        case SingleInstance::Claim::Forwarded:
            return 0;
        case SingleInstance::Claim::Refused:  // the running copy says why it did not, or failed
        case SingleInstance::Claim::Failed:
            Print(stderr, QStringLiteral("penmark: %1\n").arg(instance.ErrorString()));
            return penmark::app::kExitFailure;
        case SingleInstance::Claim::Claimed:
            break;
    }

    // In a Wayland session with Xwayland, Penmark runs as an X11 program (WaylandSession.h).
    penmark::platform::ChooseWindowSystem();
    // The toolkit aborts on a display it cannot reach and waits for ever on one that does not
    // answer: both are told in one line instead, within the probe's two seconds.
    const QString unreachable = penmark::platform::UnreachableDisplay(std::chrono::seconds(2));
    if (!unreachable.isEmpty()) {
        Print(stderr, QStringLiteral("penmark: %1\n").arg(unreachable));
        return penmark::app::kExitFailure;
    }
    QApplication application(argc, argv);
    return penmark::app::Run(application, instance, line.command);
}
