// SPDX-License-Identifier: GPL-3.0-or-later
// The smallest Qt 6 tray program that does what Penmark shows at start: the same icon in the
// tray with a menu, and a window with a kanji button. bench/tray_compare.sh starts it side by
// side with Penmark to compare the time to a working tray icon and the resident size when idle.

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QIcon icon;
    for (const char* size : {"16", "32", "48"}) {
        icon.addFile(QStringLiteral(":/icons/penmark-%1.png").arg(QLatin1String(size)));
    }
    QApplication::setWindowIcon(icon);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare tray"));
    window.resize(165, 139);
    QPushButton button(QStringLiteral("引"), &window);
    button.setGeometry(0, 0, 20, 20);
    window.show();

    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
    QSystemTrayIcon tray(icon);
    tray.setToolTip(QStringLiteral("Bare tray"));
    tray.setContextMenu(&menu);
    tray.show();
    return app.exec();
}
