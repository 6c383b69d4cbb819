// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "platform/plain/Twips.h"

using namespace penmark::platform;

// Checks the arithmetic that turns a screen resolution into whole twips per pixel, and the
// conversions between twips and pixels that divide or multiply by it. Most tests are tables: a
// _data method fills the rows and the method of the same name runs once for each. The last test
// instead chains the functions, feeding the scale computed for a resolution into a round trip.
class TstTwips : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void twipsPerPixel_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("expected");
        QTest::newRow("96 dpi") << 96.0 << 15;
        QTest::newRow("120 dpi") << 120.0 << 12;
        QTest::newRow("144 dpi") << 144.0 << 10;
        // The scale is 1440 / dpi to the nearest whole number; 1440 / 192 is 7.5.
        QTest::newRow("192 dpi rounds 7.5 up") << 192.0 << 8;
        QTest::newRow("110 dpi rounds 13.09 down") << 110.0 << 13;
        QTest::newRow("72 dpi") << 72.0 << 20;
        // 1440 / 100000 is 0.0144, which would round to 0 and then serve as a divisor.
        QTest::newRow("absurdly high dpi stays positive") << 100000.0 << 1;
        QTest::newRow("no dpi reported") << 0.0 << 15;
        // NaN fails every ordered comparison, so a plain test for dpi <= 0 would let it through.
        QTest::newRow("nan") << std::nan("") << 15;
    }
    void twipsPerPixel() {
        QFETCH(double, dpi);
        QFETCH(int, expected);
        QCOMPARE(TwipsPerPixelForDpi(dpi), expected);
    }

    void toPixels_data() {
        QTest::addColumn<double>("twips");
        QTest::addColumn<int>("tpp");
        QTest::addColumn<int>("expected");
        QTest::newRow("palette button") << 300.0 << 15 << 20;
        QTest::newRow("second button's left edge") << 320.0 << 15 << 21;
        QTest::newRow("negative position") << -300.0 << 15 << -20;
        // 247.5 goes up, while 21.33 above goes down: pixels are rounded, not truncated.
        QTest::newRow("144 dpi") << 2475.0 << 10 << 248;
        QTest::newRow("huge position is clamped") << 1e30 << 15 << 1000000;
        QTest::newRow("huge negative position is clamped") << -1e30 << 15 << -1000000;
        // Infinity gives 0, not the limit that huge finite values are clamped to.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 15 << 0;
    }
    void toPixels() {
        QFETCH(double, twips);
        QFETCH(int, tpp);
        QFETCH(int, expected);
        QCOMPARE(TwipsToPixels(twips, tpp), expected);
    }

    void mouseMessage_data() {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("tpp");
        QTest::addColumn<int>("expected");
        QTest::newRow("right press at 15 twips per pixel") << 516.0f * 15 << 15.0f << 516;
        QTest::newRow("left press") << 513.0f * 15 << 15.0f << 513;
        QTest::newRow("right press at 144 dpi") << 5160.0f << 10.0f << 516;
        // Undivided rounding matters: 7739.6 / 15 is 515.97, which would truncate to 515.
        QTest::newRow("x is rounded before dividing") << 7739.6f << 15.0f << 516;
        QTest::newRow("quotient is truncated") << 7754.0f << 15.0f << 516;
        // Dividing by 14.6 itself would give 530.
        QTest::newRow("twips per pixel is rounded") << 7740.0f << 14.6f << 516;
        QTest::newRow("widest move over the window") << 2475.0f << 15.0f << 165;
        QTest::newRow("negative truncates toward zero") << -29.0f << 15.0f << -1;
        QTest::newRow("zero twips per pixel") << 7740.0f << 0.0f << 0;
    }
    void mouseMessage() {
        QFETCH(float, x);
        QFETCH(float, tpp);
        QFETCH(int, expected);
        QCOMPARE(MouseMessageFromTwips(x, tpp), expected);
    }

    // Whatever the resolution, a message number sent as pixels decodes to itself.
    void messageSurvivesEveryResolution() {
        // The scale runs from 30 at 48 dpi down to 3 at 480. The twips are a whole multiple of it,
        // so the truncating division loses nothing.
        for (double dpi = 48; dpi <= 480; dpi += 1) {
            const int tpp = TwipsPerPixelForDpi(dpi);
            for (int message : {512, 513, 515, 516, 519}) {
                QCOMPARE(
                    MouseMessageFromTwips(PixelsToTwips(message, tpp), static_cast<float>(tpp)),
                    message);
            }
        }
    }
};

QTEST_APPLESS_MAIN(TstTwips)
#include "tst_twips.moc"
