// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the single-instance claim named on the command line and keeps it until it is killed,
// printing "claimed" once, then "activated" each time another copy asks it to come forward
// and "command <name>" for each command another copy hands over. When another copy holds the
// claim, it hands over its request (the second argument, else a plain activation) and prints
// "forwarded", or "refused: <why>" when that copy does not carry it out; when the guard fails,
// "failed: <why>". With HOLDER_SLOW_CHECK set, a running copy that is slow to begin the request
// is judged by that text after a second (as a display that does not answer would be).
#include <QCoreApplication>
#include <QThread>

#include <cstdio>

#include "platform/posix/SingleInstance.h"

namespace {
void Say(const QByteArray& line) {
    std::puts(line.constData());
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char* argv[]) {
    using penmark::platform::SingleInstance;
    if (argc < 2) {
        return 2;
    }
    SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    if (qEnvironmentVariableIsSet("HOLDER_SLOW_CHECK")) {
        // It takes a second, as a probe of a display that does not answer takes its time.
        instance.SetSlowAnswerCheck([] {
            QThread::sleep(1);
            return qEnvironmentVariable("HOLDER_SLOW_CHECK");
        });
    }
    const QByteArray request =
        argc > 2 ? SingleInstance::CommandRequest(argv[2]) : SingleInstance::ActivateRequest();
    switch (instance.TryClaim(request)) {
        case SingleInstance::Claim::Forwarded:
            Say("forwarded");
            return 0;
        case SingleInstance::Claim::Refused:
            Say("refused: " + instance.ErrorString().toUtf8());
            return 1;
        case SingleInstance::Claim::Failed:
            Say("failed: " + instance.ErrorString().toLocal8Bit());
            return 1;
        case SingleInstance::Claim::Claimed:
            break;
    }
    QCoreApplication application(argc, argv);
    QObject::connect(&instance, &SingleInstance::activationRequested, [] { Say("activated"); });
    QObject::connect(&instance, &SingleInstance::commandRequested,
                     [](const QByteArray& command) { Say("command " + command); });
    instance.Serve();
    Say("claimed");
    const int status = QCoreApplication::exec();
    instance.StopServing();
    return status;
}
