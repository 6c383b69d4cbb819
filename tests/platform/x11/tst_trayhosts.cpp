// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "platform/x11/TrayHosts.h"

using namespace penmark::platform;

// Tests the decision to make the tray icon now or wait, the fixed choice of icon kind, and the
// host state reported on the offscreen platform. The decision is tested on hand-built states, so
// those rows need no panel or tray. The last test reads the real state of the running application.
class TstTrayHosts : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void iconMadeWhenAHostIsUp_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("notifierHost");
        QTest::addColumn<bool>("xembedTray");
        QTest::addColumn<bool>("now");
        QTest::newRow("X11, no host yet") << "xcb" << false << false << false;
        QTest::newRow("X11, XEmbed tray") << "xcb" << false << true << true;
        QTest::newRow("X11, notifier panel") << "xcb" << true << false << true;
        QTest::newRow("X11, both") << "xcb" << true << true << true;
        QTest::newRow("Wayland, no host yet") << "wayland" << false << false << false;
        QTest::newRow("Wayland, notifier panel") << "wayland" << true << false << true;
        // Wayland has no XEmbed; a tray selection there is not a place for an icon.
        QTest::newRow("Wayland, tray selection") << "wayland" << false << true << false;
        // No host is present here either, yet the icon is made at once, unlike in the xcb and
        // wayland rows.
        QTest::newRow("offscreen") << "offscreen" << false << false << true;
    }
    void iconMadeWhenAHostIsUp() {
        QFETCH(QString, platform);
        QFETCH(bool, notifierHost);
        QFETCH(bool, xembedTray);
        QFETCH(bool, now);
        QCOMPARE(MakeTrayIconNow({platform, notifierHost, xembedTray}), now);
    }

    void kindOfIconIsChosenOnce() {
        // Qt keeps the answer of its first question; so does the tray layer.
        QCOMPARE(IconsAreNotifierItems(false), false);
        // The argument is now true, but the answer stays false. The order matters: the first call
        // in the process settles the result.
        QCOMPARE(IconsAreNotifierItems(true), false);
    }

    // Passes only when the test program itself runs on the offscreen platform, for example with
    // QT_QPA_PLATFORM=offscreen.
    void offscreenHasNoHostToWaitFor() {
        const TrayHostState state = CurrentTrayHostState();
        QCOMPARE(state.platform, QStringLiteral("offscreen"));
        QVERIFY(!state.notifierHost);
        QVERIFY(!state.xembedTray);
    }
};

QTEST_MAIN(TstTrayHosts)
#include "tst_trayhosts.moc"
