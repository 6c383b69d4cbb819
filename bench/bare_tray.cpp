// SPDX-License-Identifier: GPL-3.0-or-later
// The smallest Qt 6 tray program that shows what Penmark shows at start: the same icon in the
// tray with a menu of the same entries, and a window of the same size with the palette's five
// buttons, their captions in the face Penmark's windows draw with on the test desktop (Noto Sans
// CJK JP at 9 points). bench/tray_compare.sh starts it side by side with Penmark to compare the
// time to a working tray icon and the resident size when idle.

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

    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window.setWindowTitle(QStringLiteral("Bare tray"));
    window.setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 9));
    window.setFixedSize(165, 139);
    const struct {
        const char* caption;
        int left;
    } buttons[] = {{"1", 0}, {"2", 21}, {"3", 43}, {"設", 64}, {"引", 85}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), &window);
        button->setGeometry(b.left, 0, 20, 20);
    }
    window.show();

    QMenu menu;
    for (const char* entry :
         {"Signature Type 1", "Signature Type 2", "Signature Type 3", "-", "Quotation (any simbol)",
          "Quotation (default)", "-", "Telephone Memo", "-", "Configuration", "About Penmark"}) {
        if (entry[0] == '-') {
            menu.addSeparator();
        } else {
            menu.addAction(QString::fromUtf8(entry));
        }
    }
    menu.addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
    QSystemTrayIcon tray(icon);
    tray.setToolTip(QStringLiteral("Bare tray"));
    tray.setContextMenu(&menu);
    tray.show();
    return app.exec();
}
