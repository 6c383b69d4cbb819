// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "config/SignatureChoice.h"

using namespace penmark::config;

// Checks how a zero-based list index maps to a slot from 1 to 3 and back, and which text is
// written for a selection. Every test function runs once per row of the _data function named after
// it and fetches the columns by name. Input outside the range has a fixed answer: slot 0 one way,
// index -1 the other.
class TstSignatureChoice : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void matchSlot_data() {
        QTest::addColumn<int>("listIndex");
        QTest::addColumn<int>("slot");
        QTest::newRow("nothing selected") << -1 << 0;
        QTest::newRow("first entry") << 0 << 1;
        QTest::newRow("second entry") << 1 << 2;
        QTest::newRow("third entry") << 2 << 3;
        QTest::newRow("beyond the list") << 3 << 0;
        QTest::newRow("below -1") << -2 << 0;
    }
    void matchSlot() {
        QFETCH(int, listIndex);
        QFETCH(int, slot);
        QCOMPARE(MatchSlot(listIndex), slot);
    }

    void listIndexForSlot_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("listIndex");
        QTest::newRow("slot 1") << 1 << 0;
        QTest::newRow("slot 2") << 2 << 1;
        QTest::newRow("slot 3") << 3 << 2;
        QTest::newRow("no signature") << 0 << -1;
        QTest::newRow("7") << 7 << -1;
        QTest::newRow("negative") << -1 << -1;
    }
    void listIndexForSlot() {
        QFETCH(int, slot);
        QFETCH(int, listIndex);
        QCOMPARE(ListIndexForSlot(slot), listIndex);
        // Out-of-range slots can't make the round trip: 7 gives -1, and MatchSlot(-1) is 0, not 7.
        if (listIndex >= 0) {
            QCOMPARE(MatchSlot(listIndex), slot);  // the two rules are each other's inverse
        }
    }

    void telSignToStore_data() {
        QTest::addColumn<int>("listIndex");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        QTest::newRow("first entry") << 0 << QStringLiteral("1") << QStringLiteral("1");
        // A selection writes index + 1 as plain digits, so the old text is replaced even where it
        // means the same number.
        QTest::newRow("second entry, was 2.0") << 1 << QStringLiteral("2.0") << QStringLiteral("2");
        QTest::newRow("third entry, was 1") << 2 << QStringLiteral("1") << QStringLiteral("3");
        QTest::newRow("nothing selected, was 7")
            << -1 << QStringLiteral("7") << QStringLiteral("7");
        QTest::newRow("nothing selected, was empty")
            << -1 << QString(QLatin1String("")) << QString(QLatin1String(""));
        // Without a selection the text passes through untouched; trimming it or parsing it as a
        // number would fail this row.
        QTest::newRow("nothing selected, was text kept exactly")
            << -1 << QStringLiteral(" 0x2\u3000") << QStringLiteral(" 0x2\u3000");
    }
    void telSignToStore() {
        QFETCH(int, listIndex);
        QFETCH(QString, stored);
        QFETCH(QString, written);
        const QString result = TelSignToStore(listIndex, stored);
        QCOMPARE(result, written);
        // QString's comparison treats null and empty as equal, so the check above can't tell them
        // apart.
        QCOMPARE(result.isNull(), written.isNull());
    }
};

QTEST_APPLESS_MAIN(TstSignatureChoice)
#include "tst_signaturechoice.moc"
