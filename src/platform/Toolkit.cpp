// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Toolkit.h"

#include <QApplication>
#include <QScreen>

#include "platform/Twips.h"

namespace penmark::platform {

namespace {
// Gives the windows the desktop's measures, icon and fonts, and lets them run waiting events or
// end the program. Screen sizes and scales are read from the primary screen at each call, so they
// follow a change of screen. EndProgram records the request in endRequested before it leaves the
// event loops, so code that regains control afterwards can ask EndProgramRequested. Fonts depend
// on shared names: substitutions are registered under the names that the family functions return.
bool endRequested = false;

QScreen* PrimaryScreen() {
    return QGuiApplication::primaryScreen();
}
}  // namespace

int TwipsPerPixelX() {
    const QScreen* screen = PrimaryScreen();
    // Without a screen 96 dots per inch is assumed; at 1440 twips to the inch that makes 15 twips
    // per pixel.
    return TwipsPerPixelForDpi(screen != nullptr ? screen->logicalDotsPerInchX() : 96.0);
}

int TwipsPerPixelY() {
    const QScreen* screen = PrimaryScreen();
    return TwipsPerPixelForDpi(screen != nullptr ? screen->logicalDotsPerInchY() : 96.0);
}

float ScreenWidthTwips() {
    const QScreen* screen = PrimaryScreen();
    // A screen 1920 pixels wide at 15 twips per pixel gives 28800; without a screen the result is
    // 0.
    return screen != nullptr ? PixelsToTwips(screen->geometry().width(), TwipsPerPixelX()) : 0.0f;
}

float ScreenHeightTwips() {
    const QScreen* screen = PrimaryScreen();
    return screen != nullptr ? PixelsToTwips(screen->geometry().height(), TwipsPerPixelY()) : 0.0f;
}

void DoEvents() {
    // Event handlers run inside this call, so state that the caller looked at before may have
    // changed afterwards.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void EndProgram() {
    endRequested = true;
    // This only tells the loops to return. Statements after an EndProgram call still run, so the
    // caller has to return by itself.
    QCoreApplication::exit(0);
}

bool EndProgramRequested() {
    return endRequested;
}

QIcon ProgramIcon() {
    static const QIcon icon = [] {
        QIcon i;
        for (const char* size : {"16", "32", "48"}) {
            i.addFile(QStringLiteral(":/icons/penmark-%1.png").arg(QLatin1String(size)));
        }
        return i;
    }();
    return icon;
}

QString GothicFamily() {
    return QStringLiteral("ＭＳ ゴシック");
}

QString ProportionalGothicFamily() {
    return QStringLiteral("ＭＳ Ｐゴシック");
}

QString CenturyFamily() {
    return QStringLiteral("Century");
}

void InstallFontSubstitutions() {
    // The fixed-pitch gothic prefers the monospaced cut of the same family.
    QFont::insertSubstitutions(
        GothicFamily(), {QStringLiteral("Noto Sans Mono CJK JP"),
                         QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic"),
                         QStringLiteral("VL Gothic"), QStringLiteral("Droid Sans Fallback")});
    // The order of the list is the order of preference when the named font is not installed.
    QFont::insertSubstitutions(
        ProportionalGothicFamily(),
        {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
         QStringLiteral("VL PGothic"), QStringLiteral("Droid Sans Fallback")});
    QFont::insertSubstitutions(
        CenturyFamily(), {QStringLiteral("C059"), QStringLiteral("Century Schoolbook L"),
                          QStringLiteral("TeX Gyre Schola"), QStringLiteral("Noto Serif"),
                          QStringLiteral("DejaVu Serif"), QStringLiteral("Liberation Serif")});
}

QFont DesignFont(const QString& family, double points) {
    QFont font(family);
    font.setPointSizeF(points);
    // The hint steers Qt's font matching towards a serif when neither Century nor a substitute is
    // found.
    if (family == CenturyFamily()) {
        font.setStyleHint(QFont::Serif);
    }
    return font;
}

}  // namespace penmark::platform
