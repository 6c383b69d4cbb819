// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QRandomGenerator>

#include <limits>

#include "platform/plain/LineEnds.h"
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

// Ways of cutting a text into the pieces a stream is given, each a list of piece sizes.
enum class Cuts {
    Whole,        // one piece
    Bytes,        // a byte a piece
    Random,       // pieces of 0 to 300 bytes, empty ones among them
    Large,        // pieces of up to 5,000 bytes, so that the fast ways meet the ends of pieces
    AfterEachCR,  // every CR last in its piece, the LF of a CR LF pair first in the next
    InUtf8,       // every multi-byte character cut after its first byte
    EmptyBetween  // a byte a piece with an empty piece after each
};

QList<std::size_t> PieceSizes(const QByteArray& text, Cuts cuts, QRandomGenerator& random) {
    const auto n = static_cast<std::size_t>(text.size());
    QList<std::size_t> sizes;
    std::size_t from = 0;
    const auto cutAt = [&](std::size_t at) {
        sizes.append(at - from);
        from = at;
    };
    switch (cuts) {
        case Cuts::Whole:
            break;
        case Cuts::Bytes:
        case Cuts::EmptyBetween:
            for (std::size_t at = 1; at < n; ++at) {
                cutAt(at);
                if (cuts == Cuts::EmptyBetween) {
                    sizes.append(0);
                }
            }
            break;
        case Cuts::Random:
        case Cuts::Large:
            for (;;) {
                const std::size_t size = random.bounded(cuts == Cuts::Random ? 300 : 5000);
                if (from + size >= n) {
                    break;
                }
                cutAt(from + size);
            }
            break;
        case Cuts::AfterEachCR:
        case Cuts::InUtf8:
            for (std::size_t at = 0; at + 1 < n; ++at) {
                const auto byte = static_cast<unsigned char>(text[static_cast<qsizetype>(at)]);
                if (cuts == Cuts::AfterEachCR ? byte == '\r' : byte >= 0xC0) {
                    cutAt(at + 1);
                }
            }
            break;
    }
    sizes.append(n - from);
    return sizes;
}

// The text quoted by a stream given it in pieces of these sizes; every Add must succeed as long
// as the result keeps within the limit.
DesktopQuote QuoteInPieces(const QByteArray& text, const QList<std::size_t>& sizes,
                           SymbolSource& source, std::size_t limit) {
    textcmd::DesktopQuoteStream stream(source, limit);
    const char* at = text.constData();
    for (const std::size_t size : sizes) {
        stream.Add(at, size);
        at += size;
    }
    return stream.Finish();
}

const Cuts kAllCuts[] = {Cuts::Whole,       Cuts::Bytes,  Cuts::Random,      Cuts::Large,
                         Cuts::AfterEachCR, Cuts::InUtf8, Cuts::EmptyBetween};

// The ways a round of the random texts is quoted: whole, in random pieces, and cut in one of the
// other ways, a different one each round. A byte a piece takes no fast way, so the long texts
// (every hundredth round) go in pieces of the other kinds.
QList<Cuts> CutsForRound(int round) {
    static const Cuts others[] = {Cuts::Bytes, Cuts::Large, Cuts::AfterEachCR, Cuts::InUtf8,
                                  Cuts::EmptyBetween};
    Cuts other = others[round % std::size(others)];
    if (round % 100 == 0 && (other == Cuts::Bytes || other == Cuts::EmptyBetween)) {
        other = Cuts::Large;
    }
    return {Cuts::Whole, Cuts::Random, other};
}

const char* CutsName(Cuts cuts) {
    switch (cuts) {
        case Cuts::Whole:
            return "whole";
        case Cuts::Bytes:
            return "bytes";
        case Cuts::Random:
            return "random pieces";
        case Cuts::Large:
            return "large pieces";
        case Cuts::AfterEachCR:
            return "after each CR";
        case Cuts::InUtf8:
            return "inside UTF-8";
        case Cuts::EmptyBetween:
            return "empty pieces between";
    }
    return "";
}

// A steady source that counts its asks.
class CountingSteady final : public SymbolSource {
  public:
    explicit CountingSteady(QString symbol) : symbol_(std::move(symbol)) {}
    QStringView Symbol() override {
        ++asks_;
        return symbol_;
    }
    bool Steady() const override { return true; }
    int Asks() const { return asks_; }

  private:
    QString symbol_;
    int asks_ = 0;
};

}  // namespace

Q_DECLARE_METATYPE(Cuts)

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
        QTest::newRow("CR last") << QByteArray("ab\r") << dd << QByteArray(">>ab\n");
        QTest::newRow("CR LF CR LF LF")
            << QByteArray("\r\n\r\n\n") << dd << QByteArray(">>\n>>\n>>\n");
        QTest::newRow("LF CR") << QByteArray("a\n\rb") << dd << QByteArray(">>a\n>>\n>>b");
        QTest::newRow("a kana cut anywhere") << QByteArray("\xe3\x81\x82\r\n\xf0\xa0\x80\x8b") << dd
                                             << QByteArray(">>\xe3\x81\x82\n>>\xf0\xa0\x80\x8b");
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

        // The same text in two pieces cut at every place, and a byte a piece with empty pieces
        // between, gives the same, asking the steady source once.
        const auto n = static_cast<std::size_t>(text.size());
        QList<QList<std::size_t>> ways{};
        for (std::size_t cut = 0; cut <= n; ++cut) {
            ways.append({cut, n - cut});
        }
        QRandomGenerator random(1);
        ways.append(PieceSizes(text, Cuts::EmptyBetween, random));
        for (const QList<std::size_t>& sizes : ways) {
            CountingSteady steady(symbol);
            const DesktopQuote inPieces = QuoteInPieces(text, sizes, steady, kNoLimit);
            QCOMPARE(inPieces.outcome, DesktopQuote::Outcome::Done);
            QCOMPARE(inPieces.text.toPercentEncoding(), quoted.toPercentEncoding());
            QCOMPARE(inPieces.size, static_cast<std::size_t>(quoted.size()));
            QCOMPARE(steady.Asks(), 1);
        }
    }

    // The one-pass quoting gives what converting to the program's text, quoting and converting
    // back gives, for random valid UTF-8 texts and symbols, and asks its source as often.
    // Every text also in pieces, cut in each of the ways above, through the stream.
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
        QRandomGenerator cutter(20261221);
        // The whole text through QuoteDesktopText itself, pieces through the stream.
        const auto quote = [&](const QByteArray& text, SymbolSource& source, Cuts cuts) {
            if (cuts == Cuts::Whole) {
                return QuoteDesktopText(text, source, kNoLimit);
            }
            return QuoteInPieces(text, PieceSizes(text, cuts, cutter), source, kNoLimit);
        };
        for (int round = 0; round < 3000; ++round) {
            QByteArray text = RandomText(random);
            if (round % 100 == 0) {
                for (int k = 0; k < 7; ++k) {
                    text += text;  // long texts too
                }
            }
            Rotating oracle(symbols);
            const QByteArray expected = ByWayOfTheProgramText(text, oracle);
            const QList<Cuts> ways = CutsForRound(round);
            for (const Cuts cuts : ways) {
                Rotating source(symbols);
                const DesktopQuote quoted = quote(text, source, cuts);
                if (quoted.text != expected || source.Asks() != oracle.Asks()) {
                    qInfo("cut: %s", CutsName(cuts));
                    QCOMPARE(quoted.text.toPercentEncoding(), expected.toPercentEncoding());
                    QCOMPARE(source.Asks(), oracle.Asks());
                }
                QCOMPARE(quoted.size, static_cast<std::size_t>(expected.size()));
            }
            // A steady source (the stored or a fixed symbol) takes another way through lines
            // without CR; the same text with its CRs left out goes that way most of the time.
            if (symbols.size() == 1) {
                for (const QByteArray& steadyText : {text, QByteArray(text).replace('\r', "")}) {
                    Rotating once(symbols);
                    const QByteArray want = ByWayOfTheProgramText(steadyText, once);
                    for (const Cuts cuts : ways) {
                        FixedSymbolSource steady(symbols[0]);
                        const QByteArray got = quote(steadyText, steady, cuts).text;
                        if (got != want) {
                            qInfo("cut: %s", CutsName(cuts));
                            QCOMPARE(got.toPercentEncoding(), want.toPercentEncoding());
                        }
                    }
                }
            }
        }
    }

    // With a steady source the limit holds to the byte, wherever the pieces end: a limit of the
    // result's size gives the result, one byte less gives TooLarge.
    void limitHoldsToTheByte_data() {
        QTest::addColumn<Cuts>("cuts");
        for (const Cuts cuts : kAllCuts) {
            QTest::newRow(CutsName(cuts)) << cuts;
        }
    }
    void limitHoldsToTheByte() {
        QFETCH(Cuts, cuts);
        QRandomGenerator random(7);
        const QString symbols[] = {QStringLiteral(">>"), QStringLiteral("＞＞＞＞＞＞＞＞"),
                                   QString()};
        for (int round = 0; round < 600; ++round) {
            const QByteArray text = RandomText(random);
            const QString& symbol = symbols[round % std::size(symbols)];
            FixedSymbolSource unlimited(symbol);
            const QByteArray expected = QuoteDesktopText(text, unlimited, kNoLimit).text;
            const auto size = static_cast<std::size_t>(expected.size());
            const QList<std::size_t> sizes = PieceSizes(text, cuts, random);
            FixedSymbolSource atLimit(symbol);
            const DesktopQuote done = QuoteInPieces(text, sizes, atLimit, size);
            QCOMPARE(done.outcome, DesktopQuote::Outcome::Done);
            QCOMPARE(done.text, expected);
            if (size > 0) {
                FixedSymbolSource overLimit(symbol);
                const DesktopQuote refused = QuoteInPieces(text, sizes, overLimit, size - 1);
                QCOMPARE(refused.outcome, DesktopQuote::Outcome::TooLarge);
                QVERIFY(refused.text.isEmpty());
                QVERIFY(refused.size > size - 1);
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

    // A result that outgrows the limit in a later piece: every Add before it succeeds, that one
    // and every one after it fail, and the result is TooLarge.
    void tooLargeInALaterPiece_data() {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<std::size_t>("limit");
        QTest::addColumn<int>("firstRefused");
        const QStringList dd{QStringLiteral(">>")};
        QTest::newRow("the second piece")
            << QByteArrayList{"ab\n", "cd\n", "ef"} << dd << std::size_t{9} << 1;
        QTest::newRow("the symbol a line end left pending")
            << QByteArrayList{"ab\n", "", "c"} << dd << std::size_t{7} << 2;
        QTest::newRow("the LF of a CR LF is no more")
            << QByteArrayList{"ab\r", "\n", "\n"} << dd << std::size_t{7} << 2;
        QByteArrayList bytes;
        for (int k = 0; k < 3000; ++k) {
            bytes.append(QByteArray(1, "ab\n"[k % 3]));
        }
        // 800 lines of 5 bytes fill the limit; the 801st line's symbol and first byte go over.
        QTest::newRow("a byte a piece") << bytes << dd << std::size_t{4000} << 2400;
        QTest::newRow("a symbol that grows in a later piece")
            << QByteArrayList{"a\n", "b\n", QByteArray(1000, '\n')}
            << QStringList{QStringLiteral(">"), QString(100000, u'x')} << (std::size_t{1} << 20)
            << 2;
        QTest::newRow("a large piece after small ones")
            << QByteArrayList{"a\n", "b\n", QByteArray(3 << 20, '\n')} << dd
            << (std::size_t{8} << 20) << 2;
    }
    void tooLargeInALaterPiece() {
        QFETCH(QByteArrayList, pieces);
        QFETCH(QStringList, symbols);
        QFETCH(std::size_t, limit);
        QFETCH(int, firstRefused);
        Rotating source(symbols);
        textcmd::DesktopQuoteStream stream(source, limit);
        for (int k = 0; k < pieces.size(); ++k) {
            const bool added =
                stream.Add(pieces[k].constData(), static_cast<std::size_t>(pieces[k].size()));
            if (added != (k < firstRefused)) {
                QFAIL(qPrintable(
                    QStringLiteral("piece %1 %2")
                        .arg(k)
                        .arg(added ? QStringLiteral("added") : QStringLiteral("refused"))));
            }
        }
        const DesktopQuote quote = stream.Finish();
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
