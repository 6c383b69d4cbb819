// SPDX-License-Identifier: GPL-3.0-or-later
// Holds the single-instance claim named on the command line until it is killed, printing
// "claimed" (or "refused") once, and "activated" each time another copy asks it to come forward.
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "platform/SingleInstance.h"

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        return 2;
    }
    penmark::platform::SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    QObject::connect(&instance, &penmark::platform::SingleInstance::activationRequested, [] {
        std::puts("activated");
        std::fflush(stdout);
    });
    if (!instance.Claim()) {
        std::puts("refused");
        return 1;
    }
    std::puts("claimed");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
