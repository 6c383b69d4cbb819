// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "app/StartPosition.h"

using penmark::app::BoundStartCorner;

// Checks how two stored texts become the window's start corner, with the screen and window sizes
// passed in as twips, so neither a window nor a screen is needed. Each row gives both texts and
// the expected corner. The coordinates are judged apart: one that is unreadable or out of range
// becomes 0 and leaves the other alone.
class TstStartPosition : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void bounds_data() {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("top");
        // A 1280 x 1024 pixel screen at 15 twips per pixel: 19200 x 15360 twips, so the bounds
        // are 17200 and 14560.
        QTest::newRow("first start") << QStringLiteral("0") << QStringLiteral("0") << 0.f << 0.f;
        QTest::newRow("stored corner")
            << QStringLiteral("1365") << QStringLiteral("2025") << 1365.f << 2025.f;
        // At 17200 the window still shows 19200 - 17200 = 2000 twips. The lower bound leaves the
        // same width: -475 + 2475 = 2000.
        QTest::newRow("left at its bound stays")
            << QStringLiteral("17200") << QStringLiteral("10") << 17200.f << 10.f;
        QTest::newRow("left past its bound")
            << QStringLiteral("17201") << QStringLiteral("10") << 0.f << 10.f;
        QTest::newRow("top at its bound stays")
            << QStringLiteral("5") << QStringLiteral("14560") << 5.f << 14560.f;
        // Compared before any rounding: half a twip too much is already outside.
        QTest::newRow("top past its bound")
            << QStringLiteral("5") << QStringLiteral("14560.5") << 5.f << 0.f;
        // The window is 2475 twips wide: the left edge may go down to -475, the top edge to 0,
        // so that the title bar stays on the screen.
        QTest::newRow("left partly beyond the screen stays")
            << QStringLiteral("-300") << QStringLiteral("10") << -300.f << 10.f;
        QTest::newRow("lower bounds stay")
            << QStringLiteral("-475") << QStringLiteral("0") << -475.f << 0.f;
        QTest::newRow("left past its lower bound")
            << QStringLiteral("-475.5") << QStringLiteral("10") << 0.f << 10.f;
        QTest::newRow("title bar above the screen")
            << QStringLiteral("5") << QStringLiteral("-15") << 5.f << 0.f;
        // The left is within its range, since -45 is above -475, but any top below 0 is refused.
        QTest::newRow("a title bar's offset stored as the position")
            << QStringLiteral("-45") << QStringLiteral("-450") << -45.f << 0.f;
        QTest::newRow("fractions")
            << QStringLiteral("1365.5") << QStringLiteral("0.25") << 1365.5f << 0.25f;
        QTest::newRow("empty text") << QString() << QStringLiteral("2025") << 0.f << 2025.f;
        // The whole text has to be a number; "12abc" is not read as 12.
        QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("12abc") << 0.f << 0.f;
        // NaN compares false with every bound, so tests for "too large" and "too small" alone
        // would let it through.
        QTest::newRow("infinity and nan")
            << QStringLiteral("-inf") << QStringLiteral("nan") << 0.f << 0.f;
        // Both fit a double but exceed the largest float, about 3.4e38.
        QTest::newRow("beyond single precision")
            << QStringLiteral("-1e300") << QStringLiteral("1e39") << 0.f << 0.f;
        QTest::newRow("blanks around a number")
            << QStringLiteral(" 1365 ") << QStringLiteral("\t2025") << 1365.f << 2025.f;
        // Qt's own trimming counts this character as white space, so the row would fail if the
        // text were simply trimmed with it.
        QTest::newRow("ideographic space is no blank")
            << QStringLiteral("　1365") << QStringLiteral("2025") << 0.f << 2025.f;
    }
    void bounds() {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(float, left);
        QFETCH(float, top);
        const auto corner = BoundStartCorner(x, y, 19200.f, 15360.f, 2475.f);
        QCOMPARE(corner.left, left);
        QCOMPARE(corner.top, top);
    }
};

// No application object is created; the function under test gets everything as arguments.
QTEST_APPLESS_MAIN(TstStartPosition)
#include "tst_startposition.moc"
