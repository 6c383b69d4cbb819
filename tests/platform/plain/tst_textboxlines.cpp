// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "platform/plain/TextBoxLines.h"

using namespace penmark::platform;

// Checks the conversions between the program's CR LF text and what a text box holds. ToBoxText
// turns each kind of break, CR LF, lone CR or lone LF, into one LF. Two functions lead back to CR
// LF: FromBoxText for boxes that give LFs, and FromDocumentText for a document's raw text, where
// U+2029 parts the blocks. The last slots send a text into the box and back by both ways.
// Characters that are not breaks, special spaces among them, must pass unchanged.
class TstTextBoxLines : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void toBoxText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("box");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("one line") << QStringLiteral("Taro") << QStringLiteral("Taro");
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
        QTest::newRow("CR LF at the end") << QStringLiteral("a\r\n") << QStringLiteral("a\n");
        QTest::newRow("empty lines")
            << QStringLiteral("\r\n\r\na\r\n\r\n") << QStringLiteral("\n\na\n\n");
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a\nb");
        QTest::newRow("lone LF") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
        // The CR LF counts as one break and the CR before it as another, so two LFs come out,
        // neither one nor three.
        QTest::newRow("CR before CR LF") << QStringLiteral("a\r\r\nb") << QStringLiteral("a\n\nb");
        // Only CR followed by LF is a pair; in this order each character is a break of its own.
        QTest::newRow("LF CR is two breaks")
            << QStringLiteral("a\n\rb") << QStringLiteral("a\n\nb");
        QTest::newRow("trailing lone CR") << QStringLiteral("a\r") << QStringLiteral("a\n");
        QTest::newRow("preset message")
            << QStringLiteral("\r\n\r\n山田\r\n") << QStringLiteral("\n\n山田\n");
        // U+2028 is no break for the box text, and spaces at the end are not trimmed.
        QTest::newRow("other characters kept") << QStringLiteral("\u3000山田\u00a0太郎\u2028 \t")
                                               << QStringLiteral("\u3000山田\u00a0太郎\u2028 \t");
    }
    void toBoxText() {
        QFETCH(QString, text);
        QFETCH(QString, box);
        QCOMPARE(ToBoxText(text), box);
    }

    void fromBoxText_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString() << QString();
        // No key types these into a one-line box: they came with a paste, and are characters.
        QTest::newRow("line and paragraph separators kept")
            << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\u2028b\u2029c");
        QTest::newRow("LF") << QStringLiteral("a\nb") << QStringLiteral("a\r\nb");
        // Putting a CR before each LF without looking would give CR CR LF here.
        QTest::newRow("CR LF stays one break")
            << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb");
        // A lone CR becomes a full break, unlike in the desktop conversions, which keep it as it
        // is.
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a\r\nb");
        QTest::newRow("no-break and ideographic space kept")
            << QStringLiteral("\u00A0\u3000 \t") << QStringLiteral("\u00A0\u3000 \t");
    }
    void fromBoxText() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QCOMPARE(FromBoxText(box), text);
    }

    void fromDocumentText_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blocks (Enter)")
            << QStringLiteral("a\u2029b\u2029") << QStringLiteral("a\r\nb\r\n");
        // Each separator gives one CR LF, also at the start and the end, so empty first and last
        // lines are not lost.
        QTest::newRow("breaks at both ends")
            << QStringLiteral("\u2029\u2029x\u2029") << QStringLiteral("\r\n\r\nx\r\n");
        // A line separator stays a character here too; only the separator between blocks becomes
        // CR LF.
        QTest::newRow("line separator inside a block kept")
            << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\u2028b\r\nc");
        QTest::newRow("no-break and ideographic space kept")
            << QStringLiteral("\u00A0\u3000 \t\u2029") << QStringLiteral("\u00A0\u3000 \t\r\n");
    }
    // U+2029 is a break in raw text but a plain character to FromBoxText, so the two functions
    // cannot stand in for each other.
    void fromDocumentText() {
        QFETCH(QString, raw);
        QFETCH(QString, text);
        QCOMPARE(FromDocumentText(raw), text);
    }

    // A text with CR LF breaks comes back unchanged from a box, whether the box hands back LFs
    // (a line edit, plain text) or paragraph separators (a document's raw text).
    void crLfTextSurvivesTheBox_data() {
        // Rows need CR LF breaks throughout. A lone CR would not survive: a\rb becomes a\nb in the
        // box and comes back as a\r\nb.
        QTest::addColumn<QString>("text");
        QTest::newRow("signature") << QStringLiteral("\r\n\r\n山田\u3000太郎\r\n03-1234");
        QTest::newRow("trailing break") << QStringLiteral("--\r\nTaro\r\n");
        QTest::newRow("only breaks") << QStringLiteral("\r\n\r\n");
        QTest::newRow("no break") << QStringLiteral(">>");
    }
    void crLfTextSurvivesTheBox() {
        QFETCH(QString, text);
        const QString box = ToBoxText(text);
        QCOMPARE(FromBoxText(box), text);
        QString document = box;
        // Imitates a document's raw text without creating a document: --\r\nTaro\r\n is --\nTaro\n
        // in the box, and here each of its two LFs becomes a paragraph separator, which
        // FromDocumentText must turn back into CR LF.
        document.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
        QCOMPARE(FromDocumentText(document), text);
    }
};

// Runs the slots without an application object, which these plain string conversions do not need.
QTEST_APPLESS_MAIN(TstTextBoxLines)
#include "tst_textboxlines.moc"
