// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "config/CaptionFit.h"

using namespace penmark::config;

// Checks the two steps that place a caption: CaptionRoom() works out the rectangle a caption may
// fill between its neighbours and the container's edges, and FittedCaption() sizes and moves the
// designed rectangle within that room. Each _data() slot fills the table that the slot of the same
// name compares against. Rectangles are x, y, width, height in pixels, so a room's right end is x
// + width, one past its last column.
class TstCaptionFit : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void room_data() {
        QTest::addColumn<QRect>("caption");
        QTest::addColumn<QList<QRect>>("others");
        QTest::addColumn<QSize>("container");
        QTest::addColumn<QRect>("room");
        const QSize window(457, 407);
        QTest::newRow("alone") << QRect(10, 20, 50, 17) << QList<QRect>{} << window
                               << QRect(0, 20, 457, 387);
        // The room runs from the container's left edge to the box at 200, and down to the
        // container's bottom: 407 - 57 = 350 rows.
        QTest::newRow("a box to the right")
            << QRect(64, 57, 73, 17) << QList<QRect>{QRect(200, 56, 200, 18)} << window
            << QRect(0, 57, 200, 350);
        // The caption ends at 40 + 97 = 137, one pixel past the box's left edge; the room still
        // stops at 136.
        QTest::newRow("a box that already overlaps the right edge")
            << QRect(40, 176, 97, 17) << QList<QRect>{QRect(136, 168, 241, 20)} << QSize(441, 361)
            << QRect(0, 176, 136, 185);
        // The left limit is 8 + 97 = 105 and the right limit 200, so 95 columns remain; the box at
        // 300 stands behind the nearer one.
        QTest::newRow("the nearest of two to the right, one to the left")
            << QRect(112, 384, 65, 17)
            << QList<QRect>{QRect(200, 376, 57, 25), QRect(300, 376, 57, 25), QRect(8, 376, 97, 33)}
            << window << QRect(105, 384, 95, 23);
        // The neighbour ends at 110, inside the caption, but the room starts no further right than
        // the caption's own left edge at 100.
        QTest::newRow("a neighbour on the left that reaches into the caption")
            << QRect(100, 10, 50, 17) << QList<QRect>{QRect(20, 10, 90, 17)} << QSize(300, 100)
            << QRect(100, 10, 200, 90);
        // The control at row 56 cuts the room to 56 - 16 = 40 rows, one less than the caption's
        // own height.
        QTest::newRow("a caption below that starts inside its columns")
            << QRect(8, 16, 137, 41) << QList<QRect>{QRect(56, 56, 97, 25), QRect(48, 120, 57, 25)}
            << QSize(155, 149) << QRect(0, 16, 155, 40);
        // The control at row 200 does limit the room, to 24 rows, because it shares the caption's
        // columns. The one at (300, 300) is lower too, but stands outside those columns.
        QTest::newRow("controls above and elsewhere are no limit")
            << QRect(40, 176, 97, 17)
            << QList<QRect>{QRect(40, 200, 97, 17), QRect(300, 10, 20, 20), QRect(100, 0, 50, 90),
                            QRect(300, 300, 20, 20)}
            << QSize(441, 361) << QRect(0, 176, 441, 24);
        // Both neighbours end at row 57, one row into a caption that starts at 56. A single shared
        // row does not make them neighbours to the side.
        QTest::newRow("neighbours that overlap by a pixel of rounding")
            << QRect(56, 56, 97, 25) << QList<QRect>{QRect(8, 16, 143, 41), QRect(152, 40, 20, 17)}
            << QSize(155, 149) << QRect(0, 56, 155, 93);
        QTest::newRow("hidden (empty) controls are no limit")
            << QRect(10, 10, 50, 17) << QList<QRect>{QRect(70, 10, 0, 0)} << QSize(200, 100)
            << QRect(0, 10, 200, 90);
    }
    void room() {
        QFETCH(QRect, caption);
        QFETCH(QList<QRect>, others);
        QFETCH(QSize, container);
        QFETCH(QRect, room);
        QCOMPARE(CaptionRoom(caption, others, container), room);
    }

    // With a gap the room stops short of a control to the right, never of the container's edge,
    // and never left of the caption's first column.
    void roomKeepsAGap_data() {
        QTest::addColumn<QRect>("caption");
        QTest::addColumn<QList<QRect>>("others");
        QTest::addColumn<QRect>("room");
        // "Default Signature" and its drop-down list, which begins where the caption ends.
        QTest::newRow("a box that already overlaps the right edge")
            << QRect(40, 176, 97, 17) << QList<QRect>{QRect(136, 168, 241, 20)}
            << QRect(0, 176, 132, 185);
        QTest::newRow("no control to the right")
            << QRect(40, 176, 97, 17) << QList<QRect>{} << QRect(0, 176, 441, 185);
        // 42 - 4 = 38 would lie left of the caption, so the room ends at 41 and keeps column 40.
        QTest::newRow("a control closer than the gap to a narrow caption")
            << QRect(40, 176, 2, 17) << QList<QRect>{QRect(42, 170, 20, 20)}
            << QRect(0, 176, 41, 185);
    }
    void roomKeepsAGap() {
        QFETCH(QRect, caption);
        QFETCH(QList<QRect>, others);
        QFETCH(QRect, room);
        QCOMPARE(CaptionRoom(caption, others, QSize(441, 361), 4), room);
    }

    void fitted_data() {
        QTest::addColumn<QRect>("design");
        QTest::addColumn<QSize>("needed");
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QRect>("fitted");
        QTest::newRow("fits already") << QRect(64, 57, 73, 17) << QSize(69, 17)
                                      << QRect(0, 57, 136, 350) << QRect(64, 57, 73, 17);
        QTest::newRow("wider, room to the right")
            << QRect(112, 384, 65, 17) << QSize(72, 17) << QRect(105, 384, 95, 23)
            << QRect(112, 384, 72, 17);
        // 136 - 98 = 38: the right end stays on the room's edge and the left edge gives way.
        QTest::newRow("wider than the room to the right: moves left")
            << QRect(40, 176, 96, 17) << QSize(98, 18) << QRect(0, 176, 136, 185)
            << QRect(38, 176, 98, 18);
        QTest::newRow("wider than the room: as wide as the room")
            << QRect(56, 56, 97, 25) << QSize(200, 26) << QRect(30, 56, 125, 93)
            << QRect(30, 56, 125, 26);
        // The room has 40 rows, yet the height stays at the designed 41; the width still grows to
        // 143.
        QTest::newRow("taller, no room below") << QRect(8, 16, 137, 41) << QSize(143, 50)
                                               << QRect(0, 16, 155, 40) << QRect(8, 16, 143, 41);
        QTest::newRow("never smaller than designed")
            << QRect(10, 10, 100, 30) << QSize(20, 10) << QRect(10, 10, 50, 20)
            << QRect(10, 10, 100, 30);
    }
    void fitted() {
        QFETCH(QRect, design);
        QFETCH(QSize, needed);
        QFETCH(QRect, room);
        QFETCH(QRect, fitted);
        QCOMPARE(FittedCaption(design, needed, room), fitted);
    }
};

// No application object is created: the functions under test take only rectangles and sizes.
QTEST_APPLESS_MAIN(TstCaptionFit)
#include "tst_captionfit.moc"
