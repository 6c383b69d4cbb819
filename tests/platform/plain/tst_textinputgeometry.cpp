// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <optional>

#include "platform/plain/TextInputGeometry.h"

using namespace penmark::platform;

Q_DECLARE_METATYPE(std::optional<int>)

class TstTextInputGeometry : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void bottomTextMargin_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("ascent");
        QTest::addColumn<int>("descent");
        QTest::addColumn<int>("inkAbove");
        QTest::addColumn<int>("underlineBelow");
        QTest::addColumn<std::optional<int>>("margin");
        // A box 18 pixels high with a one-pixel frame and a CJK font of 12 pixels: the ink
        // reaches 12 above the baseline, the underline 3 below. Baselines 13 and 14 both fit;
        // the higher one leaves a pixel under the underline.
        QTest::newRow("18 px box, 12 px font") << 1 << 17 << 14 << 3 << 12 << 3 << std::optional(0);
        // Room for exactly one baseline, the line then reaching into the frame's inner row.
        QTest::newRow("just fits") << 1 << 16 << 14 << 3 << 12 << 3 << std::optional(-1);
        QTest::newRow("one pixel short") << 1 << 15 << 14 << 3 << 12 << 3 << std::optional<int>();
        // A tall box centres the ink: baseline (1 + 12 + 40 - 3) / 2 = 25.
        QTest::newRow("tall box") << 1 << 40 << 14 << 3 << 12 << 3 << std::optional(11);
        // A deep descent: the line would have to reach three pixels into the frame.
        QTest::newRow("deep descent") << 1 << 17 << 11 << 6 << 12 << 3 << std::optional<int>();
        QTest::newRow("one pixel into the frame")
            << 1 << 17 << 13 << 4 << 12 << 3 << std::optional(-1);
        // Odd sums round the baseline up (towards the top), leaving the spare pixel below.
        QTest::newRow("odd room") << 0 << 20 << 14 << 3 << 12 << 3 << std::optional(2);
        QTest::newRow("nonsense metrics") << 1 << 17 << 14 << 3 << -1 << 3 << std::optional<int>();
    }

    void bottomTextMargin() {
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, ascent);
        QFETCH(int, descent);
        QFETCH(int, inkAbove);
        QFETCH(int, underlineBelow);
        QFETCH(std::optional<int>, margin);
        const std::optional<int> got =
            BottomTextMargin(top, bottom, LineMetrics{ascent, descent, inkAbove, underlineBelow});
        QCOMPARE(got, margin);
        if (got) {
            // The line as the box lays it out: ink and underline inside the contents.
            const int lineTop = bottom - *got - (ascent + descent) - 1;
            const int baseline = lineTop + ascent;
            QVERIFY(baseline - inkAbove >= top);
            QVERIFY(baseline + underlineBelow <= bottom);
        }
    }

    void cursorNeedsDevicePixels_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("minor");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("needs");
        QTest::newRow("ibus, X11, Qt 6.4, 1.5") << "ibus"
                                                << "xcb" << 4 << 1.5 << true;
        QTest::newRow("ibus, X11, Qt 6.4, 1.25") << "ibus"
                                                 << "xcb" << 4 << 1.25 << true;
        QTest::newRow("ibus, X11, Qt 6.4, 2") << "ibus"
                                              << "xcb" << 4 << 2.0 << true;
        QTest::newRow("ibus, X11, Qt 6.4, 1") << "ibus"
                                              << "xcb" << 4 << 1.0 << false;
        QTest::newRow("ibus, X11, Qt 6.5") << "ibus"
                                           << "xcb" << 5 << 1.5 << false;
        QTest::newRow("ibus, Wayland") << "ibus"
                                       << "wayland" << 4 << 1.5 << false;
        QTest::newRow("fcitx") << "fcitx"
                               << "xcb" << 4 << 1.5 << false;
        QTest::newRow("no input method") << ""
                                         << "xcb" << 4 << 1.5 << false;
        QTest::newRow("nonsense ratio") << "ibus"
                                        << "xcb" << 4 << qQNaN() << false;
    }

    void cursorNeedsDevicePixels() {
        QFETCH(QString, module);
        QFETCH(QString, platform);
        QFETCH(int, minor);
        QFETCH(double, ratio);
        QFETCH(bool, needs);
        QCOMPARE(CursorNeedsDevicePixels(module, platform, 6, minor, ratio), needs);
    }

    void devicePixelCursor_data() {
        QTest::addColumn<QRectF>("cursor");
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRectF>("device");
        QTest::newRow("primary screen, 1.5")
            << QRectF(100, 309, 1, 17) << QPointF(0, 0) << 1.5 << QRectF(150, 463.5, 1.5, 25.5);
        QTest::newRow("ratio 1 changes nothing")
            << QRectF(66, 309, 1, 17) << QPointF(0, 0) << 1.0 << QRectF(66, 309, 1, 17);
        // A second screen right of a first one 1280 wide keeps its corner.
        QTest::newRow("second screen, 2")
            << QRectF(1290, 20, 2, 17) << QPointF(1280, 0) << 2.0 << QRectF(1300, 40, 4, 34);
    }

    void devicePixelCursor() {
        QFETCH(QRectF, cursor);
        QFETCH(QPointF, origin);
        QFETCH(double, ratio);
        QFETCH(QRectF, device);
        QCOMPARE(DevicePixelCursor(cursor, origin, ratio), device);
    }
};

QTEST_GUILESS_MAIN(TstTextInputGeometry)
#include "tst_textinputgeometry.moc"
