// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QRandomGenerator>

#include <limits>

#include "platform/LineEnds.h"
#include "support/RotatingSource.h"
#include "textcmd/QuoteDesktopText.h"
#include "textcmd/QuoteText.h"

using namespace penmark;
using textcmd::DesktopQuote;
using textcmd::FixedSymbolSource;
using textcmd::QuoteDesktopText;
using textcmd::SymbolSource;

namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// The long way round: the desktop's text in the program's form, quoted, and back.
QByteArray ByWayOfTheProgramText(const QByteArray& desktop, SymbolSource& source) {
    const QString text = platform::FromDesktopLineEnds(QString::fromUtf8(desktop));
    return platform::ToDesktopLineEnds(textcmd::QuoteText(text, source)).toUtf8();
}

// Random text from pieces that matter to quoting: line ends of every kind, runs of empty lines,
// ASCII, kana, a character outside the BMP, U+3000, NUL, and lines across the 32-byte blocks.
QByteArray RandomText(QRandomGenerator& random) {
    static const char* const pieces[] = {
        "\n",
        "\r",
        "\r\n",
        "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n",
        "a",
        "The quick brown fox ",
        "\xe3\x81\x8a\xe4\xb8\x96\xe8\xa9\xb1",
        "\xf0\xa0\x80\x8b",
        "\xe3\x80\x80",
        " ",
        std::string_view("\0", 1).data(),
        "0123456789012345678901234567890123456789",
    };
    const int count = static_cast<int>(random.bounded(60));
    QByteArray text;
    for (int k = 0; k < count; ++k) {
        const auto piece = random.bounded(static_cast<quint32>(std::size(pieces)));
        if (piece == 10) {
            text.append('\0');
        } else {
            text.append(pieces[piece]);
        }
    }
    return text;
}

}  // namespace

class TstQuoteDesktopText : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void quotesTheDesktopText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QByteArray>("quoted");
        const QString dd = QStringLiteral(">>");
        QTest::newRow("LF lines") << QByteArray("ab\ncd\n") << dd << QByteArray(">>ab\n>>cd\n");
        QTest::newRow("CR LF lines come out as LF")
            << QByteArray("ab\r\ncd\r\n") << dd << QByteArray(">>ab\n>>cd\n");
        QTest::newRow("lone CR ends a line")
            << QByteArray("ab\rcd") << dd << QByteArray(">>ab\n>>cd");
        QTest::newRow("CR CR LF") << QByteArray("ab\r\r\ncd\n") << dd
                                  << QByteArray(">>ab\n>>\n>>cd\n");
        QTest::newRow("open last line") << QByteArray("ab\ncd") << dd << QByteArray(">>ab\n>>cd");
        QTest::newRow("empty lines") << QByteArray("\n\n") << dd << QByteArray(">>\n>>\n");
        QTest::newRow("empty text") << QByteArray() << dd << QByteArray();
        QTest::newRow("trailing NUL kept")
            << QByteArray("ab\n\0", 4) << dd << QByteArray(">>ab\n>>\0", 8);
        QTest::newRow("bytes that are not UTF-8 kept")
            << QByteArray("\xff\xfe\n\x80") << dd << QByteArray(">>\xff\xfe\n>>\x80");
        QTest::newRow("symbol with CR LF")
            << QByteArray("a\n") << QStringLiteral("\r\n>") << QByteArray("\n>a\n");
        QTest::newRow("Japanese symbol") << QByteArray("\xe3\x81\x82\n") << QStringLiteral("＞ ")
                                         << QByteArray("\xef\xbc\x9e \xe3\x81\x82\n");
        QTest::newRow("empty symbol")
            << QByteArray("ab\r\ncd") << QString() << QByteArray("ab\ncd");
    }
    void quotesTheDesktopText() {
        QFETCH(QByteArray, text);
        QFETCH(QString, symbol);
        QFETCH(QByteArray, quoted);
        FixedSymbolSource source(symbol);
        const DesktopQuote quote = QuoteDesktopText(text, source, kNoLimit);
        QCOMPARE(quote.outcome, DesktopQuote::Outcome::Done);
        QCOMPARE(quote.text, quoted);
        QCOMPARE(quote.size, static_cast<std::size_t>(quoted.size()));
    }

    // The one-pass quoting gives what converting to the program's text, quoting and converting
    // back gives, for random valid UTF-8 texts and symbols, and asks its source as often.
    void sameAsByWayOfTheProgramText_data() {
        QTest::addColumn<QStringList>("symbols");
        QTest::newRow(">>") << QStringList{QStringLiteral(">>")};
        QTest::newRow("empty") << QStringList{QString()};
        QTest::newRow("with line ends")
            << QStringList{QStringLiteral("\r\n"), QStringLiteral("a\rb\n"), QStringLiteral("\r")};
        QTest::newRow("long") << QStringList{QStringLiteral("＞＞＞＞＞＞＞＞＞＞＞＞＞＞")};
        QTest::newRow("changing") << QStringList{
            QStringLiteral(">"), QStringLiteral(">>"), QStringLiteral(">"),
            QStringLiteral("＞＞＞＞＞＞＞＞＞＞＞＞＞＞"), QString()};
    }
    void sameAsByWayOfTheProgramText() {
        QFETCH(QStringList, symbols);
        QRandomGenerator random(20261220);
        for (int round = 0; round < 3000; ++round) {
            QByteArray text = RandomText(random);
            if (round % 100 == 0) {
                for (int k = 0; k < 7; ++k) {
                    text += text;  // long texts too
                }
            }
            Rotating oracle(symbols);
            const QByteArray expected = ByWayOfTheProgramText(text, oracle);
            Rotating source(symbols);
            const DesktopQuote quote = QuoteDesktopText(text, source, kNoLimit);
            if (quote.text != expected || source.Asks() != oracle.Asks()) {
                QCOMPARE(quote.text.toPercentEncoding(), expected.toPercentEncoding());
                QCOMPARE(source.Asks(), oracle.Asks());
            }
            // A steady source (the stored or a fixed symbol) takes another way through lines
            // without CR; the same text with its CRs left out goes that way most of the time.
            if (symbols.size() == 1) {
                for (const QByteArray& steadyText : {text, QByteArray(text).replace('\r', "")}) {
                    Rotating once(symbols);
                    FixedSymbolSource steady(symbols[0]);
                    const QByteArray want = ByWayOfTheProgramText(steadyText, once);
                    const QByteArray got = QuoteDesktopText(steadyText, steady, kNoLimit).text;
                    if (got != want) {
                        QCOMPARE(got.toPercentEncoding(), want.toPercentEncoding());
                    }
                }
            }
        }
    }

    void tooLargeIsRefused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<std::size_t>("limit");
        QTest::newRow("over the limit")
            << QByteArray("ab\ncd\n") << QStringList{QStringLiteral(">>")} << std::size_t{9};
        // A symbol of a megabyte in front of 600,000 lines: 600 GB, refused before allocating.
        QTest::newRow("a megabyte symbol")
            << QByteArray(600000, '\n') << QStringList{QString(1 << 20, u'x')}
            << (std::size_t{1} << 36);
        QTest::newRow("a symbol that grows on the way")
            << QByteArray(1000, '\n') << QStringList{QStringLiteral(">"), QString(100000, u'x')}
            << (std::size_t{1} << 20);
    }
    void tooLargeIsRefused() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, symbols);
        QFETCH(std::size_t, limit);
        Rotating source(symbols);
        const DesktopQuote quote = QuoteDesktopText(text, source, limit);
        QCOMPARE(quote.outcome, DesktopQuote::Outcome::TooLarge);
        QVERIFY(quote.text.isEmpty());
        QVERIFY(quote.size > limit);
    }

    void resultWithinTheLimitIsMade() {
        FixedSymbolSource source(QStringLiteral(">>"));
        const DesktopQuote quote = QuoteDesktopText(QByteArray("ab\ncd\n"), source, 10);
        QCOMPARE(quote.outcome, DesktopQuote::Outcome::Done);
        QCOMPARE(quote.text, QByteArray(">>ab\n>>cd\n"));
    }
};

QTEST_APPLESS_MAIN(TstQuoteDesktopText)
#include "tst_quotedesktoptext.moc"
