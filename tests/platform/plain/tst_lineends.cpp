// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "platform/plain/LineEnds.h"

using namespace penmark::platform;

// Checks the conversion between the desktop's line ends, LF, and the program's, CR LF, in both
// directions and in two forms. The first slots fix the text conversions, FromDesktopLineEnds and
// ToDesktopLineEnds, with written-out results. The byte slots then use those conversions as their
// reference, so a wrong result there can also come from the text functions, and the text slots
// should be read first. A last pair of slots joins both directions. A CR that no LF follows is an
// ordinary character throughout.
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
        // An LF that already has its CR gets no second one, or pasting text with CR LF would give
        // CR CR LF.
        QTest::newRow("CR LF is kept") << QStringLiteral("ab\r\ncd") << QStringLiteral("ab\r\ncd");
        QTest::newRow("lone CR is kept") << QStringLiteral("ab\rcd") << QStringLiteral("ab\rcd");
        // Just the character directly before the LF decides, so the earlier CR changes nothing.
        QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb") << QStringLiteral("a\r\r\nb");
        // A CR after the LF does not complete it: the LF gains its own CR in front, and the old CR
        // stays behind it as a lone one.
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
        // Just the CR next to the LF goes. The one left then stands before the LF, so the way back
        // would read the two as one CR LF and give a single CR, not two.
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

    // The desktop's bytes taken piece by piece give, made UTF-16, what the text's conversion
    // gives: split at every place, and a byte at a time, invalid UTF-8 among them.
    void fromDesktopBytes_data() {
        QTest::addColumn<QByteArray>("desktop");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("LF lines") << QByteArray("ab\ncd\n");
        QTest::newRow("only LFs") << QByteArray("\n\n\n");
        QTest::newRow("CR LF kept") << QByteArray("ab\r\ncd\r\n\r\n");
        QTest::newRow("lone CR, CR CR LF, LF CR") << QByteArray("a\rb\r\r\nc\n\rd\r");
        // The length is given because the constructor would otherwise stop at the first NUL. The
        // 17 bytes are the 15 before it, the written NUL and the literal's own terminator.
        QTest::newRow("Japanese, U+3000, a trailing NUL")
            << QByteArray("\xE3\x81\x8A\xE4\xB8\x96\n\xE3\x80\x80\xE6\xAE\xBF\r\n\0", 17);
        // The LF ends the unfinished character and must still become CR LF; the continuation bytes
        // after it must not be joined to the bytes before it.
        QTest::newRow("a sequence cut by LF") << QByteArray("\xE3\x81\n\xE3\n\x81\x8A");
        QTest::newRow("a sequence cut by CR LF") << QByteArray("\xE3\x81\r\n\xF0\x9F\x98\r\n");
        QTest::newRow("stray continuation and high bytes")
            << QByteArray("\x80\n\xFF\xFE\n\xC0\xAF\n");
        // UTF-8 forbids writing LF in two bytes, so the overlong form is invalid input and must
        // not turn into a line break.
        QTest::newRow("a surrogate's bytes and overlong LF")
            << QByteArray("\xED\xA0\x80\n\xC0\x8A\n");
        // The reference, QString::fromUtf8, drops a mark at the very start and keeps later ones.
        // The piecewise form must do the same even when the mark arrives split over two pieces.
        QTest::newRow("a byte-order mark first and later")
            << QByteArray("\xEF\xBB\xBF\nx\xEF\xBB\xBF");
        QTest::newRow("a byte-order mark after one") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF");
        QTest::newRow("a byte-order mark's first bytes") << QByteArray("\xEF\xBB\nx");
        QTest::newRow("a character's first bytes before another's")
            << QByteArray("\xE3\x81\xE3\x81\x8A\xF0\x9F\xE3\x80\x80");
        QTest::newRow("four bytes, and first bytes at the end")
            << QByteArray("\xF0\x9F\x98\x80\n\xF0\x9F\x98");
        QTest::newRow("overlong and past U+10FFFF")
            << QByteArray("\xE0\x80\xAF\xF4\x90\x80\x80\xC1\xBF");
        QTest::newRow("first bytes that never begin a character")
            << QByteArray("\xF5\x80\x80\x80\xF8\x88\x80\x80\x80\xC0");
        QTest::newRow("too many continuation bytes") << QByteArray("\xC3\xA9\x80\x80\x80\x80\xE3");
    }
    void fromDesktopBytes() {
        QFETCH(QByteArray, desktop);
        // Decoding the whole array at once sets the standard, so the replacement of invalid bytes
        // has to match Qt's as well.
        const QString expected = FromDesktopLineEnds(QString::fromUtf8(desktop));
        // Both ends are included, so the first or the second piece is empty once each: six bytes
        // give seven cuts. A cut between CR and LF shows that the CR is remembered across Append
        // calls, and a cut inside a character that its first bytes are.
        for (qsizetype cut = 0; cut <= desktop.size(); ++cut) {
            ProgramTextFromDesktop text;
            text.Reserve(static_cast<std::size_t>(desktop.size()));
            text.Append(desktop.constData(), static_cast<std::size_t>(cut));
            text.Append(desktop.constData() + cut, static_cast<std::size_t>(desktop.size() - cut));
            QCOMPARE(text.Take(), expected);
        }
        ProgramTextFromDesktop single;
        // No Reserve here, so Append must manage without it. The loop variable is gone after each
        // round, so Append has to use the byte before it returns.
        for (const char byte : desktop) {
            single.Append(&byte, 1);
        }
        QCOMPARE(single.Take(), expected);
        // Take hands the text over and leaves nothing behind for a second call.
        QCOMPARE(single.Take(), QString());
    }

    // The bytes of a program text made the desktop's in place are those of its conversion.
    void toDesktopBytes_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("empty") << QString();
        QTest::newRow("CR LF lines") << QStringLiteral("ab\r\ncd\r\n");
        QTest::newRow("CR LF first and last") << QStringLiteral("\r\nab\r\n");
        QTest::newRow("lone CR and LF kept") << QStringLiteral("ab\rcd\nef\r");
        QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb\r\r");
        QTest::newRow("empty lines") << QStringLiteral("\r\n\r\n\r\n");
        QTest::newRow("Japanese, U+3000, a trailing NUL")
            << QStringLiteral("山田\u3000太郎\r\n\U0001F600\r\n") + QChar(u'\0');
        QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("\r\nx");
        QTest::newRow("a lone low surrogate last") << QStringLiteral("x\r\n") + QChar(0xDC00);
        // No unit follows the high surrogate, so a converter that waits for its other half must
        // still deal with it at the end.
        QTest::newRow("a high surrogate last") << QStringLiteral("x\r\n") + QChar(0xD83D);
        // The leading x puts each pair at an odd index, so a step ending at an even index, such as
        // 1 << 20, falls between the two halves of a pair. With 1572865 pairs the text runs past
        // three times that length.
        QTest::newRow("long, a pair across every step's end")
            << QStringLiteral("x") + QStringLiteral("\U0001F600").repeated((1 << 19) * 3 + 1) +
                   QStringLiteral("\r\n");
    }
    void toDesktopBytes() {
        QFETCH(QString, program);
        QByteArray bytes = program.toUtf8();
        // Dropping CRs after encoding can match dropping them before, since in UTF-8 the bytes of
        // CR and LF do not occur inside a longer character.
        ToDesktopLineEndBytes(bytes);
        QCOMPARE(bytes, ToDesktopLineEnds(program).toUtf8());
        QCOMPARE(ToDesktopUtf8(program), ToDesktopLineEnds(program).toUtf8());
    }

    // A program text without lone LFs survives the trip to the desktop and back unchanged.
    void roundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("lines") << QStringLiteral("a\r\nb\r\n\r\nc");
        QTest::newRow("lone CR") << QStringLiteral("a\rb\r\n");
        QTest::newRow("Japanese") << QStringLiteral("電話/訪問メモ\r\n\r\n\r\n　殿\r\n");
    }
    // The way back puts before each LF the CR that the way out took off. A lone LF would gain one
    // too, a\nb coming back as a\r\nb, so the rows hold none.
    void roundTrip() {
        QFETCH(QString, text);
        QCOMPARE(FromDesktopLineEnds(ToDesktopLineEnds(text)), text);
    }
};

QTEST_APPLESS_MAIN(TstLineEnds)
#include "tst_lineends.moc"
