// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "platform/wayland/WaylandSession.h"

using namespace penmark::platform;

class TstWaylandSession : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // An empty input stands for a variable that is not set, and an empty result means that no
    // window system is imposed.
    void windowSystem_data() {
        QTest::addColumn<QByteArray>("qpa");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("x11");
        QTest::addColumn<QByteArray>("chosen");
        // Of these rows only this one gives "xcb": both displays are there and qpa is empty. Take
        // away either display, or fill in qpa, and the result is empty.
        QTest::newRow("Wayland with Xwayland")
            << QByteArray() << QByteArray("wayland-0") << QByteArray(":1") << QByteArray("xcb");
        QTest::newRow("Wayland without Xwayland")
            << QByteArray() << QByteArray("wayland-0") << QByteArray() << QByteArray();
        QTest::newRow("X11 session")
            << QByteArray() << QByteArray() << QByteArray(":0") << QByteArray();
        QTest::newRow("the user's choice holds")
            << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":1") << QByteArray();
    }
    void windowSystem() {
        QFETCH(QByteArray, qpa);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, x11);
        QFETCH(QByteArray, chosen);
        QCOMPARE(WindowSystemFor(qpa, wayland, x11), chosen);
    }

    // Neither call takes an argument, so unlike the table above these answers rest on the platform
    // the test process itself runs on.
    void offscreenKnowsItsWindows() {
        QVERIFY(WindowPositionsKnown());
        QVERIFY(ClipboardWritableNow());
    }
};

QTEST_MAIN(TstWaylandSession)
#include "tst_waylandsession.moc"
