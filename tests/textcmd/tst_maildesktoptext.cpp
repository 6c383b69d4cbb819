// SPDX-License-Identifier: GPL-3.0-or-later
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtTest>

#include <optional>

#include "platform/plain/LineEnds.h"
#include "textcmd/MailDesktopText.h"
#include "textcmd/Unquote.h"
#include "textcmd/WrapForMail.h"

using namespace penmark::textcmd;
using penmark::platform::FromDesktopLineEnds;
using penmark::platform::ToDesktopUtf8;

namespace {

// What the program's own functions make of the desktop's bytes: nullopt when they give the text
// back unchanged. A byte-order mark at the start is a character like the others, as the
// quotation keeps it (QString::fromUtf8 would drop it).
template <typename Make>
std::optional<QByteArray> ProgramResult(const QByteArray& desktop, Make make) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = FromDesktopLineEnds(decoder.decode(desktop));
    const QString result = make(text);
    if (result == text) {
        return std::nullopt;
    }
    return ToDesktopUtf8(result);
}

std::optional<QByteArray> Changed(const DesktopMailResult& result) {
    if (result.outcome == DesktopMailResult::Outcome::TooLarge) {
        qFatal("the stream ran out of memory");
    }
    if (result.outcome == DesktopMailResult::Outcome::Unchanged) {
        return std::nullopt;
    }
    return result.text;
}

// The text fed to stream in pieces that end at the offsets of cuts (ascending), then the rest.
template <typename Stream>
std::optional<QByteArray> InPieces(Stream stream, const QByteArray& text,
                                   const QList<qsizetype>& cuts) {
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        if (!stream.Add(text.constData() + from, static_cast<std::size_t>(cut - from))) {
            qFatal("the stream refused a piece");
        }
        from = cut;
    }
    stream.Add(text.constData() + from, static_cast<std::size_t>(text.size() - from));
    return Changed(stream.Finish());
}

// The text whole, cut once at every offset, and a byte at a time.
template <typename MakeStream>
void CheckEveryCut(const QByteArray& text, const std::optional<QByteArray>& expected,
                   MakeStream make) {
    QCOMPARE(InPieces(make(), text, {}), expected);
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        QCOMPARE(InPieces(make(), text, {cut}), expected);
    }
    QList<qsizetype> bytes;
    for (qsizetype k = 1; k < text.size(); ++k) {
        bytes.append(k);
    }
    QCOMPARE(InPieces(make(), text, bytes), expected);
}

// Random cuts of a text of size bytes.
QList<qsizetype> RandomCuts(qsizetype size, QRandomGenerator& random) {
    QList<qsizetype> cuts;
    for (qsizetype at = 0; at < size;) {
        at += random.bounded(1, 40);
        if (at < size) {
            cuts.append(at);
        }
    }
    return cuts;
}

// A text of characters from alphabet and line ends from ends, one in every lineLength on
// average.
QByteArray RandomText(QRandomGenerator& random, const QStringList& alphabet,
                      const QStringList& ends, int lineLength) {
    QString text;
    const int length = random.bounded(0, 400);
    for (int k = 0; k < length; ++k) {
        const QStringList& from = random.bounded(lineLength) == 0 ? ends : alphabet;
        text += from[random.bounded(static_cast<int>(from.size()))];
    }
    return text.toUtf8();
}

const QStringList kMailSymbols{QStringLiteral(">>"), QStringLiteral("> ")};

}  // namespace

class TstMailDesktopText : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void unquoteGivesTheProgramsResult_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("symbol");
        const QString dd = QStringLiteral(">>");
        QTest::newRow("every line") << QByteArray(">>ab\n>>cd\n") << dd;
        QTest::newRow("two levels lose one") << QByteArray(">>>>ab\n>>>>cd") << dd;
        QTest::newRow("quoted and not") << QByteArray(">>ab\ncd\n>>ef") << dd;
        QTest::newRow("inside a line") << QByteArray("a>>b\n >>c\n>>d") << dd;
        QTest::newRow("half a symbol at the end") << QByteArray(">a\n>") << dd;
        QTest::newRow("empty lines") << QByteArray(">>\n\n>>\n>>") << dd;
        QTest::newRow("quoted empty lines, then a line without")
            << (QByteArray(">>\n").repeated(10) + "a line that is not quoted") << dd;
        QTest::newRow("quoted empty lines, then a CR")
            << (QByteArray(">\n").repeated(20) + ">\r>\n") << QStringLiteral(">");
        QTest::newRow("CR LF") << QByteArray(">>a\r\n>>b\r\nc\r\n") << dd;
        QTest::newRow("lone CR") << QByteArray(">>a\r>>b\r") << dd;
        QTest::newRow("CR CR LF") << QByteArray(">>a\r\r\n>>b\r\r") << dd;
        QTest::newRow("CR LF LF") << QByteArray(">>a\r\n\n>>b\n\r\n>>") << dd;
        QTest::newRow("no line quoted, CR LF") << QByteArray("a\r\n> b\r\n") << dd;
        QTest::newRow("shorter than the symbol") << QByteArray(">") << dd;
        QTest::newRow("empty text") << QByteArray() << dd;
        QTest::newRow("only the symbol") << QByteArray(">>") << dd;
        QTest::newRow("full-width symbol")
            << QStringLiteral("\uFF1E\uFF1E\u3042\n\uFF1E\u3044\n\uFF1E\uFF1E\n").toUtf8()
            << QStringLiteral("\uFF1E\uFF1E");
        QTest::newRow("U+3000 is not a space")
            << QStringLiteral("\u3000> a\n> b\n").toUtf8() << QStringLiteral("> ");
        QTest::newRow("symbol of one byte") << QByteArray(">a\n>>b\n\n>") << QStringLiteral(">");
    }
    // The same result as the program's own text form gives, cut into pieces anywhere.
    void unquoteGivesTheProgramsResult() {
        QFETCH(QByteArray, text);
        QFETCH(QString, symbol);
        QVERIFY(DesktopUnquoteStream::Suits(symbol));
        const auto expected =
            ProgramResult(text, [&](const QString& t) { return Unquote(t, symbol); });
        CheckEveryCut(text, expected, [&] { return DesktopUnquoteStream(symbol); });
    }

    void unquoteKeepsBytesThatAreNotUtf8() {
        const QByteArray text(">>\xFF\xFE\n>>a\xE3\x81\n\xC0>>\n>>\xE3");
        CheckEveryCut(text, QByteArray("\xFF\xFE\na\xE3\x81\n\xC0>>\n\xE3"),
                      [] { return DesktopUnquoteStream(QStringLiteral(">>")); });
        // A line that begins with the first bytes of a symbol of several bytes, and no more.
        CheckEveryCut(QByteArray("\xEF\xBC\n\xEF\xBC\x9E\n\xEF\xBC"),
                      QByteArray("\xEF\xBC\n\n\xEF\xBC"),
                      [] { return DesktopUnquoteStream(QStringLiteral("\uFF1E")); });
    }

    // A symbol with a line end in it, half a surrogate pair, or (to take off) U+FFFD, which a
    // byte that is not UTF-8 could stand for, is left to the program's own text form.
    void streamsSuit() {
        QVERIFY(DesktopUnquoteStream::Suits(QString()));
        QVERIFY(!DesktopUnquoteStream::Suits(QStringLiteral(">\r\n>")));
        QVERIFY(!DesktopUnquoteStream::Suits(QStringLiteral(">\n")));
        QVERIFY(!DesktopUnquoteStream::Suits(QStringLiteral("\uFFFD")));
        QVERIFY(!DesktopUnquoteStream::Suits(QString(QChar(0xDCDC))));
        QVERIFY(DesktopUnquoteStream::Suits(QStringLiteral(">\U0001F600")));
        QVERIFY(!DesktopWrapStream::Suits(
            {QStringLiteral(">>"), QStringLiteral(">>") + QChar(0xD83D)}));
        QVERIFY(DesktopWrapStream::Suits(kMailSymbols));
        QVERIFY(!DesktopWrapStream::Suits({QStringLiteral(">>"), QStringLiteral("|\r")}));
    }

    void wrapGivesTheProgramsResult_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("width");
        const QString kana = QStringLiteral("\u3042\u3044\u3046\u3048\u304A");
        QTest::newRow("words") << QByteArray("one two three four five six\nseven\n") << 10;
        QTest::newRow("a word wider than the width") << QByteArray("a abcdefghijklmnop b\n") << 6;
        QTest::newRow("a URL") << QByteArray("see https://example.com/a/b/c?d=e now") << 12;
        QTest::newRow("exactly the width") << QByteArray("abcde fghij\nabcde\n") << 11;
        QTest::newRow("trailing spaces take none") << QByteArray("abcde       \nab  cd   ") << 5;
        QTest::newRow("Japanese") << (kana + kana + QStringLiteral("\u3002") + kana).toUtf8() << 8;
        QTest::newRow("no line starts with 。")
            << QStringLiteral("\u3042\u3044\u3046\u3002\u3048").toUtf8() << 6;
        QTest::newRow("no line ends with 「")
            << QStringLiteral("\u3042\u3044\u300C\u3046\u3048\u300D").toUtf8() << 6;
        QTest::newRow("quoted lines keep their symbols")
            << QByteArray(">> > one two three four\n> five six seven\n") << 12;
        QTest::newRow("CR LF and lone CR")
            << QByteArray("one two three\r\nfour five six\rseven eight\r\n\r") << 8;
        QTest::newRow("CR LF in a text with nothing to break") << QByteArray("ab\r\ncd\r") << 8;
        QTest::newRow("half-width kana, one column each")
            << QStringLiteral("\uFF71\uFF72\uFF73\uFF74\uFF75\uFF76\uFF77").toUtf8() << 6;
        QTest::newRow("beyond the plane")
            << QStringLiteral("\U0001F600\U0001F600\U0001F600 \U00020B9F\U00020B9F").toUtf8() << 4;
        QTest::newRow("combining marks")
            << QStringLiteral("e\u0301e\u0301e\u0301e\u0301 e\u0301e\u0301").toUtf8() << 3;
        QTest::newRow("many bytes, few columns")
            << QStringLiteral("\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9 \u00E9\u00E9").toUtf8() << 8;
        QTest::newRow("a byte-order mark at a broken line's start")
            << QStringLiteral("\uFEFFone two three\n\uFEFF four five six").toUtf8() << 8;
        QTest::newRow("width 1") << QStringLiteral("ab \u3042\u3044").toUtf8() << 1;
        QTest::newRow("empty lines only") << QByteArray("\n\n\r\n") << 4;
        QTest::newRow("last line long, no line end")
            << QByteArray("short\nlonger line than the width") << 10;
    }
    void wrapGivesTheProgramsResult() {
        QFETCH(QByteArray, text);
        QFETCH(int, width);
        const auto expected = ProgramResult(
            text, [&](const QString& t) { return WrapForMail(t, width, kMailSymbols); });
        CheckEveryCut(text, expected, [&] { return DesktopWrapStream(width, kMailSymbols); });
    }

    // A line the wrap does not break keeps its bytes as they came; one it may have to break is
    // measured and broken as the program's text of it.
    void wrapKeepsBytesThatAreNotUtf8() {
        const QByteArray text(
            "\xFF\xFE abc\nabcdef ghijkl\n\xE3\x81 \xC0\xC1\xC2\xC3\n\xFF\x80\x80 abcdef\n"
            "\xFF abcdefg\n\xEF\xBB\xBF\xFF abcdefg");
        CheckEveryCut(text,
                      QByteArray("\xFF\xFE abc\nabcdef \nghijkl\n\xE3\x81 \xC0\xC1\xC2\xC3\n"
                                 "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \nabcdef\n"
                                 "\xEF\xBF\xBD \nabcdefg\n"
                                 "\xEF\xBB\xBF\xEF\xBF\xBD \nabcdefg"),
                      [] { return DesktopWrapStream(7, kMailSymbols); });
    }

    // Random texts of the characters that matter, in random pieces, against the program's
    // functions.
    void randomTextsGiveTheProgramsResult() {
        QRandomGenerator random(20261220);
        const QStringList ends{QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\r\n")};
        const QStringList alphabet{
            QStringLiteral("a"),      QStringLiteral("b"),          QStringLiteral(" "),
            QStringLiteral(">"),      QStringLiteral(">>"),         QStringLiteral("\u3042"),
            QStringLiteral("\u3001"), QStringLiteral("\u300C"),     QStringLiteral("\uFF1E"),
            QStringLiteral("\uFF71"), QStringLiteral("\u3000"),     QStringLiteral("\u0301"),
            QStringLiteral("\u00E9"), QStringLiteral("\U0001F600"), QStringLiteral("\t"),
            QStringLiteral("\uFEFF")};
        const QStringList symbols{QStringLiteral(">>"), QStringLiteral("\uFF1E"),
                                  QStringLiteral("> ")};
        // Short lines and narrow widths, and longer lines with widths on either side of the
        // sixteen bytes from which the wrap looks at whole blocks.
        for (int round = 0; round < 4000; ++round) {
            const bool longer = round % 2 == 1;
            const QByteArray text = RandomText(random, alphabet, ends, longer ? 40 : 6);
            const QList<qsizetype> cuts = RandomCuts(text.size(), random);
            const QString symbol = symbols[round % 3];
            const int width = longer ? random.bounded(8, 48) : random.bounded(1, 12);
            const auto unquoted =
                ProgramResult(text, [&](const QString& t) { return Unquote(t, symbol); });
            const auto wrapped = ProgramResult(
                text, [&](const QString& t) { return WrapForMail(t, width, symbols); });
            if (InPieces(DesktopUnquoteStream(symbol), text, cuts) != unquoted ||
                InPieces(DesktopWrapStream(width, symbols), text, cuts) != wrapped) {
                QFAIL(qPrintable(QStringLiteral("round %1, symbol %2, width %3, text %4")
                                     .arg(round)
                                     .arg(symbol)
                                     .arg(width)
                                     .arg(QString::fromLatin1(text.toPercentEncoding()))));
            }
        }
    }

    // Texts of megabytes, in the clipboard's pieces: the result grows through blocks of its
    // own, in huge pages, asked for ahead of the writing.
    void largeTextsInPieces() {
        QByteArray text;
        for (int k = 0; text.size() < (qsizetype{24} << 20); ++k) {
            text += k % 9 == 0
                        ? QByteArray(">>\n")
                        : ">>" + QByteArray(20 + k % 60, static_cast<char>('a' + k % 26)) +
                              " word " + QByteArray::number(k) + (k % 5 == 0 ? "\r\n" : "\n");
        }
        QList<qsizetype> cuts;
        for (qsizetype at = 1 << 20; at < text.size(); at += 1 << 20) {
            cuts.append(at + 7);
        }
        const QString dd = QStringLiteral(">>");
        QCOMPARE(InPieces(DesktopUnquoteStream(dd), text, cuts),
                 ProgramResult(text, [&](const QString& t) { return Unquote(t, dd); }));
        QCOMPARE(InPieces(DesktopWrapStream(50, kMailSymbols), text, cuts),
                 ProgramResult(text,
                               [&](const QString& t) { return WrapForMail(t, 50, kMailSymbols); }));
    }
};

QTEST_GUILESS_MAIN(TstMailDesktopText)
#include "tst_maildesktoptext.moc"
