// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "app/Application.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    return penmark::app::Run(application);
}
