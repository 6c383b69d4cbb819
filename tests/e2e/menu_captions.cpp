// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the tray menu as the program builds it, one entry a line from the top, "-" for a
// separator, with the captions the settings in $XDG_CONFIG_HOME give: the end-to-end tests
// pick an entry by its caption (e2e_pick_menu), so that a new entry moves no other test's pick.
// Run offscreen; it touches neither the tray nor the display.
#include <QAction>
#include <QApplication>
#include <QMenu>

#include <cstdio>

#include "app/MainForm.h"

namespace {
// The caption as the menu shows it: "&&" is an "&", a single "&" marks an accelerator.
QString Shown(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size()) {
            ++i;
        }
        shown.append(text.at(i));
    }
    return shown;
}
}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    penmark::app::MainForm main;
    main.RefreshSignMenus();
    for (const QAction* entry : main.menuFile->actions()) {
        const QString line = entry->isSeparator() ? QStringLiteral("-") : Shown(entry->text());
        std::printf("%s\n", line.toUtf8().constData());
    }
    return 0;
}
