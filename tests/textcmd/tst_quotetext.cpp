// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <vector>

#include "support/RotatingSource.h"
#include "textcmd/QuoteText.h"

using namespace penmark::textcmd;

namespace {

// Characters that QStringLiteral cannot hold on their own.
QString Chars(std::initializer_list<char16_t> codes) {
    QString text;
    for (char16_t code : codes) {
        text += QChar(code);
    }
    return text;
}

// A source that counts its asks and answers with the same symbol every time.
struct Counted {
    QString symbol;
    int asks = 0;
    FunctionSymbolSource Source() {
        return FunctionSymbolSource([this] {
            ++asks;
            return symbol;
        });
    }
};

// Lines put together the way the result must look: the symbol, the line, CR LF (none after an
// open last line).
QString Quoted(const QStringList& lines, const QString& symbol, bool lastLineOpen) {
    QString result;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        result += symbol + lines[k];
        if (k + 1 < lines.size() || !lastLineOpen) {
            result += QStringLiteral("\r\n");
        }
    }
    return result;
}

}  // namespace

class TstQuoteText : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void quotesEveryLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<int>("asks");  // once at the start, once after every line end

        const QString dd = QStringLiteral(">>");
        QTest::newRow("two lines")
            << QStringLiteral("ab\r\ncd\r\n") << dd << QStringLiteral(">>ab\r\n>>cd\r\n") << 3;
        QTest::newRow("empty text") << QString() << dd << QString() << 1;
        QTest::newRow("starts with a line end")
            << QStringLiteral("\r\nab\r\n") << dd << QStringLiteral(">>\r\n>>ab\r\n") << 3;
        QTest::newRow("empty lines")
            << QStringLiteral("\r\n\r\n") << dd << QStringLiteral(">>\r\n>>\r\n") << 3;
        QTest::newRow("lone CR before a character keeps it")
            << QStringLiteral("ab\rxcd\r\n") << dd << QStringLiteral(">>ab\r\n>>xcd\r\n") << 3;
        QTest::newRow("CR CR LF is two line ends") << QStringLiteral("ab\r\r\ncd\r\n") << dd
                                                   << QStringLiteral(">>ab\r\n>>\r\n>>cd\r\n") << 4;
        QTest::newRow("LF alone is text")
            << QStringLiteral("a\nb\r\n") << dd << QStringLiteral(">>a\nb\r\n") << 2;
        QTest::newRow("empty symbol")
            << QStringLiteral("ab\r\n") << QString() << QStringLiteral("ab\r\n") << 2;
        QTest::newRow("symbol with a trailing space")
            << QStringLiteral("ab\r\n") << QStringLiteral("> ") << QStringLiteral("> ab\r\n") << 2;
        QTest::newRow("last line without a line end")
            << QStringLiteral("ab\r\ncd") << dd << QStringLiteral(">>ab\r\n>>cd") << 2;
        QTest::newRow("one line, no line end")
            << QStringLiteral("abc") << dd << QStringLiteral(">>abc") << 1;
        QTest::newRow("ends with a lone CR")
            << QStringLiteral("ab\r") << dd << QStringLiteral(">>ab\r\n") << 2;
        QTest::newRow("a single CR") << QStringLiteral("\r") << dd << QStringLiteral(">>\r\n") << 2;
        QTest::newRow("a single LF") << QStringLiteral("\n") << dd << QStringLiteral(">>\n") << 1;
        QTest::newRow("lone CRs") << QStringLiteral("\r\r") << dd << QStringLiteral(">>\r\n>>\r\n")
                                  << 3;
        QTest::newRow("LF CR") << QStringLiteral("a\n\rb") << dd << QStringLiteral(">>a\n\r\n>>b")
                               << 2;
        QTest::newRow("CR LF LF") << QStringLiteral("a\r\n\nb") << dd
                                  << QStringLiteral(">>a\r\n>>\nb") << 2;
        QTest::newRow("symbol holding CR LF")
            << QStringLiteral("a\r\nb\r\n") << QStringLiteral("\r\n>")
            << QStringLiteral("\r\n>a\r\n\r\n>b\r\n") << 3;
        QTest::newRow("symbol holding a lone CR")
            << QStringLiteral("a\r\nb") << QStringLiteral(">\r") << QStringLiteral(">\ra\r\n>\rb")
            << 2;
        QTest::newRow("symbol holding LF") << QStringLiteral("a\r\nb") << QStringLiteral("\n>")
                                           << QStringLiteral("\n>a\r\n\n>b") << 2;
        QTest::newRow("long symbol")
            << QStringLiteral("a\r\nb\r\n") << QStringLiteral("[quoted from the mail of Monday]")
            << QStringLiteral(
                   "[quoted from the mail of Monday]a\r\n"
                   "[quoted from the mail of Monday]b\r\n")
            << 3;
        QTest::newRow("Japanese lines")
            << QStringLiteral("お世話になっております。\r\n　山田です。\r\n") << dd
            << QStringLiteral(">>お世話になっております。\r\n>>　山田です。\r\n") << 3;
        QTest::newRow("Japanese symbol")
            << QStringLiteral("了解です\r\n以上") << QStringLiteral("＞　")
            << QStringLiteral("＞　了解です\r\n＞　以上") << 2;
        QTest::newRow("ideographic spaces are text")
            << QStringLiteral("　\r\n　　") << dd << QStringLiteral(">>　\r\n>>　　") << 2;
        QTest::newRow("NUL character")
            << Chars({u'a', 0, u'b', u'\r', u'\n', 0}) << dd
            << Chars({u'>', u'>', u'a', 0, u'b', u'\r', u'\n', u'>', u'>', 0}) << 2;
        QTest::newRow("NUL in the symbol")
            << QStringLiteral("a\r\nb") << Chars({u'>', 0})
            << Chars({u'>', 0, u'a', u'\r', u'\n', u'>', 0, u'b'}) << 2;
        QTest::newRow("lone surrogates")
            << Chars({0xD800, u'\r', u'\n', 0xDC00, u'x', 0xDBFF}) << dd
            << Chars({u'>', u'>', 0xD800, u'\r', u'\n', u'>', u'>', 0xDC00, u'x', 0xDBFF}) << 2;
        QTest::newRow("surrogate pair")
            << QStringLiteral("\U0001F600\r\n") << dd << QStringLiteral(">>\U0001F600\r\n") << 2;
    }
    void quotesEveryLine() {
        QFETCH(QString, text);
        QFETCH(QString, symbol);
        QFETCH(QString, quoted);
        QFETCH(int, asks);
        Counted counted{symbol};
        FunctionSymbolSource source = counted.Source();
        QCOMPARE(QuoteText(text, source), quoted);
        QCOMPARE(counted.asks, asks);
    }

    // Lines of every length up to a few blocks, with every kind of line end, in texts long enough
    // to be copied a block at a time.
    void linesOfEveryLength_data() {
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("lastLineOpen");
        QTest::newRow("CR LF") << QStringLiteral("\r\n") << QStringLiteral(">>") << false;
        QTest::newRow("lone CR") << QStringLiteral("\r") << QStringLiteral(">>") << false;
        QTest::newRow("CR LF, last line open")
            << QStringLiteral("\r\n") << QStringLiteral("> ") << true;
        QTest::newRow("lone CR, no symbol") << QStringLiteral("\r") << QString() << true;
        QTest::newRow("CR LF, seven-character symbol")
            << QStringLiteral("\r\n") << QStringLiteral("[Taro] ") << false;
        QTest::newRow("CR LF, twenty-character symbol")
            << QStringLiteral("\r\n") << QStringLiteral("Yamada Taro wrote: >") << true;
    }
    void linesOfEveryLength() {
        QFETCH(QString, lineEnd);
        QFETCH(QString, symbol);
        QFETCH(bool, lastLineOpen);
        QStringList lines;
        QString text;
        for (int round = 0; round < 3; ++round) {
            for (int length = 0; length <= 70; ++length) {
                QString line;
                for (int k = 0; k < length; ++k) {
                    line += QChar(k % 3 == 0 ? u'あ' : (k % 3 == 1 ? u'\n' : u'x'));
                }
                lines << line;
                text += line + lineEnd;
            }
        }
        if (lastLineOpen) {
            lines << QStringLiteral("end");
            text += lines.back();
        }
        FixedSymbolSource source(symbol);
        QCOMPARE(QuoteText(text, source), Quoted(lines, symbol, lastLineOpen));
    }

    // A line of every length up to a couple of windows and more, a run of short lines, and a last
    // line of every length up to a window and more: line ends fall at every place of the
    // characters the engine looks at for a line, and the text ends at every place near the end of
    // the part it goes through a window at a time.
    void linesAcrossTheWindow_data() {
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<int>("shortLine");  // the length of the lines in the run
        QTest::newRow("CR LF, then empty lines") << QStringLiteral("\r\n") << 0;
        QTest::newRow("CR LF, then one-character lines") << QStringLiteral("\r\n") << 1;
        QTest::newRow("lone CR, then empty lines") << QStringLiteral("\r") << 0;
        QTest::newRow("lone CR, then one-character lines") << QStringLiteral("\r") << 1;
    }
    void linesAcrossTheWindow() {
        QFETCH(QString, lineEnd);
        QFETCH(int, shortLine);
        const auto filler = [](int length) {
            QString line;
            for (int k = 0; k < length; ++k) {
                line += QChar(k % 3 == 0 ? u'あ' : (k % 3 == 1 ? u'\n' : u'x'));
            }
            return line;
        };
        const QString symbol = QStringLiteral("> ");
        for (int first = 0; first <= 140; ++first) {
            for (int second = 0; second <= 70; ++second) {
                QStringList lines{filler(first)};
                for (int k = 0; k < 20; ++k) {
                    lines << filler(shortLine);
                }
                lines << filler(second);
                const bool lastLineOpen = first % 2 == 1 && second > 0;
                QString text = lines.join(lineEnd);
                if (!lastLineOpen) {
                    text += lineEnd;
                }
                const QString expected = Quoted(lines, symbol, lastLineOpen);
                FixedSymbolSource fixed(symbol);
                QCOMPARE(QuoteText(text, fixed), expected);
                Counted counted{symbol};
                FunctionSymbolSource source = counted.Source();
                QCOMPARE(QuoteText(text, source), expected);
                QCOMPARE(counted.asks, static_cast<int>(lines.size()) + (lastLineOpen ? 0 : 1));
            }
        }
    }

    // A source that gives another symbol at every ask: each line gets its own, in order.
    void changingSourceGivesEachLineItsOwnSymbol_data() {
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<int>("lines");
        QTest::newRow("three lines") << QStringLiteral("\r\n") << 3;
        QTest::newRow("many lines") << QStringLiteral("\r\n") << 5000;
        QTest::newRow("many lines, lone CRs") << QStringLiteral("\r") << 5000;
    }
    void changingSourceGivesEachLineItsOwnSymbol() {
        QFETCH(QString, lineEnd);
        QFETCH(int, lines);
        // The symbols change in content and in length (1 to 13 characters), so the output
        // runs past the size that the first symbol suggests.
        const auto symbolFor = [](int ask) {
            return QString::number(ask) + QString(ask % 9, u'>');
        };
        QString text;
        QString expected;
        for (int k = 1; k <= lines; ++k) {
            const QString line = QStringLiteral("line %1").arg(k);
            text += line + lineEnd;
            expected += symbolFor(k) + line + QStringLiteral("\r\n");
        }
        int asks = 0;
        FunctionSymbolSource source([&asks, &symbolFor] { return symbolFor(++asks); });
        QCOMPARE(QuoteText(text, source), expected);
        QCOMPARE(asks, lines + 1);
    }

    // Answers that come back to a symbol given before are written as given, not as remembered.
    void answersAlternatingBetweenKeptSymbols() {
        Rotating source({QStringLiteral("A"), QStringLiteral("BB"), QStringLiteral("A"),
                         QStringLiteral("CCCCCCCCCC")});
        QString text;
        QString expected;
        const QString symbols[] = {QStringLiteral("A"), QStringLiteral("BB"), QStringLiteral("A"),
                                   QStringLiteral("CCCCCCCCCC")};
        for (int k = 0; k < 400; ++k) {
            text += QStringLiteral("x\r\n");
            expected += symbols[k % 4] + QStringLiteral("x\r\n");
        }
        QCOMPARE(QuoteText(text, source), expected);
        QCOMPARE(source.Asks(), 401);
    }

    // Runs of empty lines, which go out eight at a time where a block holds nothing else: runs
    // starting at either parity of a block, broken inside, and sources whose answer changes in
    // place and in length in the middle of a run. Every text is quoted once through a source the
    // engine knows (when the symbol is fixed) and once through one it does not.
    void runsOfEmptyLines_data() {
        QTest::addColumn<QString>("before");       // the line before the run
        QTest::addColumn<int>("emptyLines");       // the run
        QTest::addColumn<QString>("breaker");      // put into the line in the middle of the run
        QTest::addColumn<QString>("after");        // the last line, left open
        QTest::addColumn<QStringList>("symbols");  // answered in turn

        const QStringList dd{QStringLiteral(">>")};
        QTest::newRow("from a block's first character")
            << QString() << 200 << QString() << QString() << dd;
        QTest::newRow("from a block's second character")
            << QStringLiteral("x") << 200 << QString() << QString() << dd;
        QTest::newRow("after a long line, last line open")
            << QString(37, u'a') << 131 << QString() << QStringLiteral("end") << dd;
        QTest::newRow("shorter than a block")
            << QStringLiteral("abc") << 5 << QString() << QStringLiteral("z") << dd;
        QTest::newRow("broken by a lone CR")
            << QString() << 200 << QStringLiteral("\r") << QString() << dd;
        QTest::newRow("broken by an LF")
            << QStringLiteral("x") << 200 << QStringLiteral("\n") << QString() << dd;
        QTest::newRow("broken by a character")
            << QString() << 201 << QStringLiteral("y") << QString() << dd;
        QTest::newRow("six-character symbol")
            << QString() << 200 << QString() << QString() << QStringList{QStringLiteral("[Ta] >")};
        QTest::newRow("seven-character symbol")
            << QStringLiteral("x") << 200 << QString() << QString()
            << QStringList{QStringLiteral("[Taro] ")};
        QTest::newRow("empty symbol")
            << QString() << 200 << QString() << QString() << QStringList{QString()};
        QTest::newRow("answers changing in length") << QString() << 300 << QString() << QString()
                                                    << QStringList{QStringLiteral(">"),
                                                                   QStringLiteral(">>"),
                                                                   QStringLiteral(">>"),
                                                                   QStringLiteral("[quoted] >"),
                                                                   QString(),
                                                                   QStringLiteral("> ")};
        QTest::newRow("answers changing in length, from the second character")
            << QStringLiteral("x") << 300 << QStringLiteral("\r") << QString()
            << QStringList{QStringLiteral("[quoted] >"), QStringLiteral("]"), QString()};
        QTest::newRow("changing every few blocks")
            << QString() << 300 << QString() << QString()
            << (QStringList() << QStringList(19, QStringLiteral(">>"))
                              << QStringList(13, QStringLiteral("| ")));
    }
    void runsOfEmptyLines() {
        QFETCH(QString, before);
        QFETCH(int, emptyLines);
        QFETCH(QString, breaker);
        QFETCH(QString, after);
        QFETCH(QStringList, symbols);

        QStringList lines{before};
        for (int k = 0; k < emptyLines; ++k) {
            lines << QString();
        }
        // A breaker that is a CR makes the line end in the middle a lone CR.
        const bool loneCR = breaker == QStringLiteral("\r");
        if (!loneCR) {
            lines[emptyLines / 2] = breaker;
        }
        QString text;
        QString expected;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const bool lone = loneCR && k == emptyLines / 2;
            text += lines[k] + (lone ? QStringLiteral("\r") : QStringLiteral("\r\n"));
            expected += symbols[k % symbols.size()] + lines[k] + QStringLiteral("\r\n");
        }
        text += after;
        if (!after.isEmpty()) {
            expected += symbols[lines.size() % symbols.size()] + after;
        }

        Rotating rotating(symbols);
        QCOMPARE(QuoteText(text, rotating), expected);
        QCOMPARE(rotating.Asks(), lines.size() + 1);
        if (symbols.size() == 1) {
            FixedSymbolSource fixed(symbols[0]);
            QCOMPARE(QuoteText(text, fixed), expected);
        }
    }

    // A long beginning with few line ends, then a part made only of line ends: the output needs
    // far more room than the beginning suggests.
    void denseEndAfterSparseBeginning_data() {
        QTest::addColumn<QString>("lineEnd");
        QTest::newRow("CR LF") << QStringLiteral("\r\n");
        QTest::newRow("lone CR") << QStringLiteral("\r");
    }
    void denseEndAfterSparseBeginning() {
        QFETCH(QString, lineEnd);
        const QString longLine(100000, u'a');
        const int emptyLines = 200000;
        QString text = longLine + lineEnd;
        QStringList lines{longLine};
        for (int k = 0; k < emptyLines; ++k) {
            text += lineEnd;
            lines << QString();
        }
        FixedSymbolSource source(QStringLiteral(">>"));
        const QString quoted = QuoteText(text, source);
        QCOMPARE(quoted.size(), longLine.size() + (emptyLines + 1) * 4);
        QCOMPARE(quoted, Quoted(lines, QStringLiteral(">>"), false));
        // The result holds no more than a little slack beyond its characters.
        QVERIFY(quoted.capacity() <= quoted.size() + quoted.size() / 64 + 64);
    }

    // A result larger than the limit is not made: the allocation fails before it is tried.
    void limitIsKept_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<bool>("made");
        const QString shortText = QStringLiteral("ab\r\ncd\r\n");
        QTest::newRow("within") << shortText << qsizetype{12} << true;
        QTest::newRow("over") << shortText << qsizetype{11} << false;
        QTest::newRow("growing past it")
            << QString(100000, u'x') + QString(100000, u'\r') << qsizetype{300000} << false;
    }
    void limitIsKept() {
        QFETCH(QString, text);
        QFETCH(qsizetype, limit);
        QFETCH(bool, made);
        FixedSymbolSource source(QStringLiteral(">>"));
        bool refused = false;
        try {
            QCOMPARE(QuoteText(text, source, limit), QuoteText(text, source));
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        QCOMPARE(refused, !made);
    }

    void textIsLeftAsItWas() {
        const QString text = QStringLiteral("ab\rcd\r\n");
        const QString before = text;
        FixedSymbolSource source(QStringLiteral(">>"));
        QuoteText(text, source);
        QCOMPARE(text, before);
    }
};

QTEST_APPLESS_MAIN(TstQuoteText)
#include "tst_quotetext.moc"
