// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "platform/plain/FramePlace.h"

using namespace penmark::platform;

using Placement = std::optional<FramePlacement>;
// QTest keeps column values through Qt's meta-type system, so the optional must be declared to it
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Placement)

namespace {
// weston's X11 window manager: a frame 6 pixels wide with a title bar of 27, inside a window of
// its own with a margin of 32 for the shadow, and no frame extents told.
constexpr QPoint kWestonFrame(6, 27);
constexpr QPoint kWestonShadow(32, 32);

// Gives the corner asked for, the client's corner inside the frame, and the corner of the window
// manager's own window: asking for 964, 150 gives 970, 177 for the client and 932, 118 for that
// window.
Placement Weston(QPoint asked) {
    return FramePlacement{asked, asked + kWestonFrame, asked - kWestonShadow};
}
}  // namespace

// Checks which frame corner FrameCornerNow works out from the client's present corner. Told
// extents are subtracted directly; without them, a null QPoint, the offset comes from the recorded
// placement if that is plausible, and otherwise the client's own corner is the answer.
class TstFramePlace : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void frameCorner_data() {
        QTest::addColumn<QPoint>("clientNow");
        QTest::addColumn<QPoint>("frameToClient");
        QTest::addColumn<Placement>("placement");
        QTest::addColumn<QPoint>("frame");
        const Placement none;
        QTest::newRow("extents told")
            << QPoint(970, 177) << QPoint(6, 27) << Weston({964, 150}) << QPoint(964, 150);
        QTest::newRow("extents told, nothing placed")
            << QPoint(305, 231) << QPoint(5, 31) << none << QPoint(300, 200);
        QTest::newRow("untold frame, not moved")
            << QPoint(970, 177) << QPoint() << Weston({964, 150}) << QPoint(964, 150);
        // The move carries over: the client went from 970, 177 by 100, -50, and so does the frame
        // from 964, 150.
        QTest::newRow("untold frame, moved by the user")
            << QPoint(1070, 127) << QPoint() << Weston({964, 150}) << QPoint(1064, 100);
        QTest::newRow("untold frame, moved past the screen's left edge")
            << QPoint(-30, 177) << QPoint() << Weston({964, 150}) << QPoint(-36, 150);
        QTest::newRow("corner 0, 0 asked: weston places the window itself")
            << QPoint(597, 177) << QPoint() << Placement(FramePlacement{{0, 0}, {38, 59}, {0, 0}})
            << QPoint(597, 177);
        // The asked corner and the client differ by 28, 39 here, which is no frame's size, so it
        // must not be subtracted from 606, 177.
        QTest::newRow("not placed yet: the window manager's window at the screen's corner")
            << QPoint(606, 177) << QPoint() << Placement(FramePlacement{{10, 20}, {38, 59}, {0, 0}})
            << QPoint(606, 177);
        // Counterpart of the row above: the third point is -22, -12 and not 0, 0, so the offset of
        // 6, 27 counts even this close to the corner.
        QTest::newRow("untold frame near the screen's corner")
            << QPoint(16, 47) << QPoint() << Weston({10, 20}) << QPoint(10, 20);
        QTest::newRow("no frame, no window manager's window")
            << QPoint(964, 150) << QPoint()
            << Placement(FramePlacement{{964, 150}, {964, 150}, {964, 150}}) << QPoint(964, 150);
        QTest::newRow("placed by the window manager itself, then moved")
            << QPoint(617, 227) << QPoint()
            << Placement(FramePlacement{{0, 0}, {597, 177}, {559, 118}}) << QPoint(617, 227);
        // A client left of the asked corner would mean a frame width of -94, so the placement
        // gives no offset.
        QTest::newRow("placed left of the corner asked for")
            << QPoint(306, 227) << QPoint()
            << Placement(FramePlacement{{400, 200}, {306, 227}, {268, 168}}) << QPoint(306, 227);
        QTest::newRow("placed above the corner asked for")
            << QPoint(406, 127) << QPoint()
            << Placement(FramePlacement{{400, 200}, {406, 127}, {368, 68}}) << QPoint(406, 127);
        QTest::newRow("nothing known") << QPoint(970, 177) << QPoint() << none << QPoint(970, 177);
    }
    void frameCorner() {
        QFETCH(QPoint, clientNow);
        QFETCH(QPoint, frameToClient);
        QFETCH(Placement, placement);
        QFETCH(QPoint, frame);
        QCOMPARE(FrameCornerNow(clientNow, frameToClient, placement), frame);
    }

    // Three starts in a row on weston: each start asks for the stored corner, and the corner
    // stored at the end is the one asked for.
    void restartsKeepTheCorner() {
        QPoint stored(964, 150);
        for (int start = 0; start < 3; ++start) {
            const Placement placed = Weston(stored);
            // Feeds each result into the next start. Were the frame not taken off, the corner
            // would creep by 6, 27 with each start.
            stored = FrameCornerNow(placed->placedClient, QPoint(), placed);
            QCOMPARE(stored, QPoint(964, 150));
        }
    }
};

QTEST_MAIN(TstFramePlace)
#include "tst_frameplace.moc"
