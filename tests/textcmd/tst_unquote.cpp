// SPDX-License-Identifier: GPL-3.0-or-later
#include <QRandomGenerator>
#include <QtTest>

#include "textcmd/QuoteText.h"
#include "textcmd/Unquote.h"

using namespace penmark::textcmd;

// Checks that Unquote() takes one leading symbol off each line that begins with it and leaves the
// rest of the text alone. A table of small texts fixes the results for levels, odd line ends and
// unusual symbols. Other tests build texts, quote them with QuoteText() and expect the original
// back, so the two functions must agree on where a line starts. For Unquote() a CR LF or a lone CR
// ends a line, while LF alone does not.
class TstUnquote : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void takesOneLevelOff_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("unquoted");

        const QString dd = QStringLiteral(">>");
        QTest::newRow("every line quoted")
            << QStringLiteral(">>ab\r\n>>cd\r\n") << dd << QStringLiteral("ab\r\ncd\r\n");
        QTest::newRow("two levels lose one")
            << QStringLiteral(">>>>ab\r\n>>>>cd\r\n") << dd << QStringLiteral(">>ab\r\n>>cd\r\n");
        QTest::newRow("three levels lose one")
            << QStringLiteral(">>>>>>ab\r\n") << dd << QStringLiteral(">>>>ab\r\n");
        QTest::newRow("quoted and unquoted lines") << QStringLiteral(">>ab\r\ncd\r\n>>ef\r\n") << dd
                                                   << QStringLiteral("ab\r\ncd\r\nef\r\n");
        QTest::newRow("another symbol stays") << QStringLiteral(">>ab\r\n> cd\r\n|ef\r\n") << dd
                                              << QStringLiteral("ab\r\n> cd\r\n|ef\r\n");
        // Only the exact symbol at the very start counts: ">>> ab" loses ">>" and keeps "> ab",
        // while "> >>cd" begins with "> " and stays whole.
        QTest::newRow("mixed symbols, the default one first")
            << QStringLiteral(">>> ab\r\n> >>cd\r\n") << dd << QStringLiteral("> ab\r\n> >>cd\r\n");
        QTest::newRow("symbol inside a line stays")
            << QStringLiteral("a>>b\r\n >>c\r\n") << dd << QStringLiteral("a>>b\r\n >>c\r\n");
        QTest::newRow("half a symbol stays")
            << QStringLiteral(">a\r\n>") << dd << QStringLiteral(">a\r\n>");
        QTest::newRow("empty lines")
            << QStringLiteral(">>\r\n\r\n>>\r\n") << dd << QStringLiteral("\r\n\r\n\r\n");
        QTest::newRow("last line without a line end")
            << QStringLiteral(">>ab\r\n>>cd") << dd << QStringLiteral("ab\r\ncd");
        QTest::newRow("one line, no line end")
            << QStringLiteral(">>abc") << dd << QStringLiteral("abc");
        QTest::newRow("only the symbol") << dd << dd << QString();
        QTest::newRow("lone CR ends a line and is kept")
            << QStringLiteral(">>ab\r>>cd\r\n") << dd << QStringLiteral("ab\rcd\r\n");
        QTest::newRow("ends with a lone CR")
            << QStringLiteral(">>ab\r") << dd << QStringLiteral("ab\r");
        // The first CR is not followed by LF, so it ends a line by itself; the CR LF then ends an
        // empty line, and ">>b" stands at a line start and loses its symbol.
        QTest::newRow("CR CR LF is two line ends")
            << QStringLiteral(">>a\r\r\n>>b") << dd << QStringLiteral("a\r\r\nb");
        // The ">>" before b follows a bare LF, so it is inside the first line and stays; the one
        // before c follows CR LF and goes.
        QTest::newRow("LF alone is text")
            << QStringLiteral(">>a\n>>b\r\n>>c") << dd << QStringLiteral("a\n>>b\r\nc");
        // After the CR LF the next line begins with the second LF, not with ">>", so its symbol
        // stays.
        QTest::newRow("CR LF LF") << QStringLiteral(">>a\r\n\n>>b") << dd
                                  << QStringLiteral("a\r\n\n>>b");
        QTest::newRow("empty symbol leaves the text")
            << QStringLiteral(">>ab\r\ncd") << QString() << QStringLiteral(">>ab\r\ncd");
        QTest::newRow("empty text") << QString() << dd << QString();
        QTest::newRow("text shorter than the symbol")
            << QStringLiteral(">") << dd << QStringLiteral(">");
        QTest::newRow("symbol with a trailing space")
            << QStringLiteral("> ab\r\n>cd\r\n") << QStringLiteral("> ")
            << QStringLiteral("ab\r\n>cd\r\n");
        // The CR LF is taken as one line end, so its LF cannot start a match with the ">" before
        // b. The extra LF after the second CR LF does begin a line, and "\n>" is taken off there,
        // leaving "c".
        QTest::newRow("a symbol that begins with LF does not split CR LF")
            << QStringLiteral("a\r\n>b\r\n\n>c") << QStringLiteral("\n>")
            << QStringLiteral("a\r\n>b\r\nc");
        // The symbol has to be looked for at a line start before any line end is. Otherwise the
        // leading CR LF would pass for an empty line and the ">" before a would remain.
        QTest::newRow("symbol holding CR LF")
            << QStringLiteral("\r\n>a\r\n\r\n>b\r\n") << QStringLiteral("\r\n>")
            << QStringLiteral("a\r\nb\r\n");
        QTest::newRow("Japanese symbol")
            << QStringLiteral("＞　了解です\r\n＞　以上") << QStringLiteral("＞　")
            << QStringLiteral("了解です\r\n以上");
        QTest::newRow("U+3000 is not a space")
            << QStringLiteral("　>>ab\r\n") << dd << QStringLiteral("　>>ab\r\n");
        QTest::newRow("surrogate pair after the symbol")
            << QStringLiteral(">>\U0001F600\r\n") << dd << QStringLiteral("\U0001F600\r\n");
    }
    void takesOneLevelOff() {
        QFETCH(QString, text);
        QFETCH(QString, symbol);
        QFETCH(QString, unquoted);
        QCOMPARE(Unquote(text, symbol), unquoted);
    }

    // A text with nothing to take off comes back as the same text, not a copy.
    void unquotedTextIsNotCopied() {
        const QString text = QStringLiteral("ab\r\ncd\r\n> ef").repeated(2);
        // Comparing the strings would not tell a copy from the original, so the test asks whether
        // both share one buffer.
        QVERIFY(Unquote(text, QStringLiteral(">>")).isSharedWith(text));
    }

    // What the quotation puts on, unquoting takes off, for texts with CR LF line ends and lines
    // of every kind, quoted with every kind of symbol.
    void undoesTheQuotation_data() {
        QTest::addColumn<QString>("symbol");
        QTest::newRow(">>") << QStringLiteral(">>");
        QTest::newRow("> ") << QStringLiteral("> ");
        QTest::newRow("one character") << QStringLiteral("|");
        QTest::newRow("Japanese") << QStringLiteral("＞");
        QTest::newRow("long") << QStringLiteral("[from the mail of Monday] ");
        QTest::newRow("holding CR LF") << QStringLiteral("\r\n> ");
    }
    void undoesTheQuotation() {
        QFETCH(QString, symbol);
        // The fixed seed gives the same texts on every run, so a failing one can be repeated.
        QRandomGenerator random(20261220);
        // No piece holds a lone CR, since the quotation would turn it into CR LF and the text
        // could not come back. CR LF is listed twice to make line ends more frequent, and the
        // symbol is listed so that lines may already begin with it.
        const QString pieces[] = {
            QStringLiteral("a"),    QStringLiteral(">>"),   QStringLiteral("> "),
            QStringLiteral("あ"),   QStringLiteral("　"),   QStringLiteral("\n"),
            QStringLiteral("\r\n"), QStringLiteral("\r\n"), symbol};
        for (int round = 0; round < 500; ++round) {
            QString text;
            const int length = static_cast<int>(random.bounded(40));
            for (int k = 0; k < length; ++k) {
                text += pieces[random.bounded(static_cast<int>(std::size(pieces)))];
            }
            FixedSymbolSource source(symbol);
            const QString quoted = QuoteText(text, source);
            QCOMPARE(Unquote(quoted, symbol), text);
            // A second level comes off one at a time.
            FixedSymbolSource again(symbol);
            QCOMPARE(Unquote(QuoteText(quoted, again), symbol), quoted);
        }
    }

    // Texts of millions of units, whose result's pages are asked for ahead of the writing: the
    // symbol at the start, or first past the middle after lines without it.
    void undoesALargeQuotation_data() {
        QTest::addColumn<bool>("late");  // the first three fifths of the lines not quoted
        QTest::newRow("quoted from the start") << false;
        QTest::newRow("quoted past the middle") << true;
    }
    void undoesALargeQuotation() {
        QFETCH(bool, late);
        QRandomGenerator random(20261221);
        const QString pieces[] = {QStringLiteral("mail "), QStringLiteral("お世話に"),
                                  QStringLiteral("> "), QStringLiteral("　"), QStringLiteral("\n")};
        QString text;
        // A line averages about 14 units of pieces and 2 of line end, so the text comes to about
        // 4.9 million units, above the 4,194,304 checked below.
        for (int line = 0; line < 300000; ++line) {
            const int length = static_cast<int>(random.bounded(12));
            for (int k = 0; k < length; ++k) {
                text += pieces[random.bounded(static_cast<int>(std::size(pieces)))];
            }
            text += QStringLiteral("\r\n");
        }
        // The 2 steps over the CR LF that was found, so the quoted part begins at a line start.
        // The part before it comes back unchanged because the pieces put a space after each ">",
        // so no line there begins with ">>".
        const qsizetype split =
            !late ? 0 : text.indexOf(QStringLiteral("\r\n"), text.size() * 3 / 5) + 2;
        const QString symbol = QStringLiteral(">>");
        FixedSymbolSource source(symbol);
        const QString quoted = text.left(split) + QuoteText(text.mid(split), source);
        QVERIFY(quoted.size() > (qsizetype{4} << 20));
        QCOMPARE(Unquote(quoted, symbol), text);
    }

    // Runs of quoted empty lines, which go a block at a time, of every length and at every place,
    // between lines that hold text, that hold another symbol, or that begin with half of it.
    void undoesQuotedEmptyLines_data() { undoesTheQuotation_data(); }
    void undoesQuotedEmptyLines() {
        QFETCH(QString, symbol);
        const QString others[] = {QStringLiteral("a"), QStringLiteral("|"), symbol.left(1),
                                  QString()};
        for (const QString& other : others) {
            // Just the symbol that itself begins with CR LF gets here, through its first
            // character.
            if (other.contains(QLatin1Char('\r'))) {
                continue;  // a lone CR comes back from the quotation as CR LF
            }
            for (int before = 0; before < 24; ++before) {
                for (int after = 0; after < 24; after += 5) {
                    const QString text = QStringLiteral("\r\n").repeated(before) + other +
                                         QStringLiteral("\r\n") +
                                         QStringLiteral("\r\n").repeated(after) + other;
                    FixedSymbolSource source(symbol);
                    const QString quoted = QuoteText(text, source);
                    QCOMPARE(Unquote(quoted, symbol), text);
                    // The same lines with the symbol left off some of them.
                    const QString end = QStringLiteral("\r\n");
                    const QString mixed = quoted + end + text + end + quoted;
                    // The middle part is not simply text, because other can be the whole symbol.
                    // With "|" for both and no empty lines, text is "|\r\n|" and unquotes to a
                    // bare CR LF.
                    QCOMPARE(Unquote(mixed, symbol),
                             text + end + Unquote(text, symbol) + end + text);
                }
            }
        }
    }
};

// The tests handle strings alone, so no GUI application is needed.
QTEST_GUILESS_MAIN(TstUnquote)
#include "tst_unquote.moc"
