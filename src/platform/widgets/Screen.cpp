// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/plain/Twips.h"

namespace penmark::platform {

namespace {
// Each call asks for the primary screen afresh, so a changed screen shows in the next result.
// Sizes are the screen's pixels converted with the scale of the same axis. Without a screen the
// scale is that of 96 dpi, 15 twips per pixel at 1440 to the inch, and sizes are 0.
QScreen* PrimaryScreen() {
    return QGuiApplication::primaryScreen();
}
}  // namespace

int TwipsPerPixelX() {
    const QScreen* screen = PrimaryScreen();
    return TwipsPerPixelForDpi(screen != nullptr ? screen->logicalDotsPerInchX() : 96.0);
}

int TwipsPerPixelY() {
    const QScreen* screen = PrimaryScreen();
    return TwipsPerPixelForDpi(screen != nullptr ? screen->logicalDotsPerInchY() : 96.0);
}

float ScreenWidthTwips() {
    const QScreen* screen = PrimaryScreen();
    return screen != nullptr ? PixelsToTwips(screen->geometry().width(), TwipsPerPixelX()) : 0.0f;
}

float ScreenHeightTwips() {
    const QScreen* screen = PrimaryScreen();
    return screen != nullptr ? PixelsToTwips(screen->geometry().height(), TwipsPerPixelY()) : 0.0f;
}

}  // namespace penmark::platform
