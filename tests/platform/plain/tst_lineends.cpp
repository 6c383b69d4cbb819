// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "platform/plain/LineEnds.h"

using namespace penmark::platform;

class TstLineEnds : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void fromDesktop_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("program");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no line end") << QStringLiteral("abc") << QStringLiteral("abc");
        QTest::newRow("LF lines") << QStringLiteral("ab\ncd\n") << QStringLiteral("ab\r\ncd\r\n");
        QTest::newRow("leading LF") << QStringLiteral("\nab") << QStringLiteral("\r\nab");
        QTest::newRow("empty lines") << QStringLiteral("\n\n") << QStringLiteral("\r\n\r\n");
        QTest::newRow("CR LF is kept") << QStringLiteral("ab\r\ncd") << QStringLiteral("ab\r\ncd");
        QTest::newRow("lone CR is kept") << QStringLiteral("ab\rcd") << QStringLiteral("ab\rcd");
        QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb") << QStringLiteral("a\r\r\nb");
        QTest::newRow("LF CR") << QStringLiteral("a\n\rb") << QStringLiteral("a\r\n\rb");
        QTest::newRow("mixed") << QStringLiteral("a\nb\r\nc\rd\n")
                               << QStringLiteral("a\r\nb\r\nc\rd\r\n");
        QTest::newRow("Japanese with ideographic space")
            << QStringLiteral("お世話に\n　なります") << QStringLiteral("お世話に\r\n　なります");
        QTest::newRow("surrogate pair before LF")
            << QStringLiteral("\U0001F600\n") << QStringLiteral("\U0001F600\r\n");
    }
    void fromDesktop() {
        QFETCH(QString, desktop);
        QFETCH(QString, program);
        QCOMPARE(FromDesktopLineEnds(desktop), program);
    }

    void toDesktop_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("desktop");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("CR LF lines")
            << QStringLiteral("ab\r\ncd\r\n") << QStringLiteral("ab\ncd\n");
        QTest::newRow("lone CR is kept") << QStringLiteral("ab\rcd") << QStringLiteral("ab\rcd");
        QTest::newRow("lone LF is kept") << QStringLiteral("ab\ncd") << QStringLiteral("ab\ncd");
        QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("trailing CR") << QStringLiteral("ab\r") << QStringLiteral("ab\r");
        QTest::newRow("signature") << QStringLiteral("山田　太郎\r\n03-1234-5678")
                                   << QStringLiteral("山田　太郎\n03-1234-5678");
    }
    void toDesktop() {
        QFETCH(QString, program);
        QFETCH(QString, desktop);
        QCOMPARE(ToDesktopLineEnds(program), desktop);
    }

    // A program text without lone LFs survives the trip to the desktop and back unchanged.
    void roundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("lines") << QStringLiteral("a\r\nb\r\n\r\nc");
        QTest::newRow("lone CR") << QStringLiteral("a\rb\r\n");
        QTest::newRow("Japanese") << QStringLiteral("電話/訪問メモ\r\n\r\n\r\n　殿\r\n");
    }
    void roundTrip() {
        QFETCH(QString, text);
        QCOMPARE(FromDesktopLineEnds(ToDesktopLineEnds(text)), text);
    }
};

QTEST_APPLESS_MAIN(TstLineEnds)
#include "tst_lineends.moc"
