// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <limits>
#include <optional>

#include "config/WindowPosition.h"

using penmark::config::CentredEdge;
using penmark::config::StoredEdge;

// Checks the arithmetic that centres a window of a given outer size along one screen dimension,
// and the reading of a stored edge from text. Both are table-driven, with a _data function
// supplying the rows for its test. Neither result is confined to the screen: negative and very
// large edges are expected as they are.
class TstWindowPosition : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void centredEdge_data() {
        QTest::addColumn<float>("screen");
        QTest::addColumn<float>("outer");
        QTest::addColumn<float>("edge");
        QTest::newRow("left on 12000") << 12000.0f << 2400.0f << 4800.0f;
        QTest::newRow("top on 9000") << 9000.0f << 2600.0f << 3200.0f;
        // (19200 - 2445) / 2 = 8377.5: the half is kept, not rounded to a whole number.
        QTest::newRow("half a twip") << 19200.0f << 2445.0f << 8377.5f;
        QTest::newRow("as wide as the screen") << 2400.0f << 2400.0f << 0.0f;
        // (2000 - 2400) / 2 = -200, so the overhang is split evenly between both sides instead of
        // the edge stopping at 0.
        QTest::newRow("wider than the screen") << 2000.0f << 2400.0f << -200.0f;
        QTest::newRow("taller than the screen") << 9000.0f << 12000.0f << -1500.0f;
        QTest::newRow("no screen") << 0.0f << 2445.0f << -1222.5f;
    }
    void centredEdge() {
        QFETCH(float, screen);
        QFETCH(float, outer);
        QFETCH(float, edge);
        QCOMPARE(CentredEdge(screen, outer), edge);
    }

    void storedEdge_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<float>("edge");
        QTest::newRow("whole") << QStringLiteral("1365") << true << 1365.0f;
        QTest::newRow("fraction") << QStringLiteral("1365.5") << true << 1365.5f;
        QTest::newRow("negative") << QStringLiteral("-300") << true << -300.0f;
        QTest::newRow("far off the screen") << QStringLiteral("90000") << true << 90000.0f;
        // 16777217 is 2^24 + 1, which a float can't hold; the nearest even neighbour is 16777216.
        QTest::newRow("rounded to a float") << QStringLiteral("16777217") << true << 16777216.0f;
        // Too large a number still counts as a number and is held at the largest finite float, not
        // turned into infinity.
        QTest::newRow("beyond a float")
            << QStringLiteral("1e300") << true << std::numeric_limits<float>::max();
        QTest::newRow("beyond a float, negative")
            << QStringLiteral("-1e300") << true << -std::numeric_limits<float>::max();
        QTest::newRow("empty") << QString() << false << 0.0f;
        QTest::newRow("letters") << QStringLiteral("left") << false << 0.0f;
    }
    void storedEdge() {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(float, edge);
        const std::optional<float> result = StoredEdge(text);
        // A mismatch here leaves the function, so the dereference below is reached only when a
        // value is present. In rows that aren't numbers the edge column is just a filler.
        QCOMPARE(result.has_value(), isNumber);
        if (isNumber) {
            QCOMPARE(*result, edge);
        }
    }
};

QTEST_APPLESS_MAIN(TstWindowPosition)
#include "tst_windowposition.moc"
