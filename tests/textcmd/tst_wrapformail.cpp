// SPDX-License-Identifier: GPL-3.0-or-later
#include <QRandomGenerator>
#include <QtTest>

#include "textcmd/WrapForMail.h"

using namespace penmark::textcmd;

namespace {

QString Repeated(const QString& piece, int times) {
    QString text;
    for (int k = 0; k < times; ++k) {
        text += piece;
    }
    return text;
}

// Columns as the rules count them, written out again for the test: two for the wide characters
// the test texts use, one for the rest; trailing spaces count none.
bool IsWide(char32_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xFF01 && c <= 0xFF60) || c >= 0x1F300;
}

int ShownColumns(const QString& piece) {
    QString shown = piece;
    while (shown.endsWith(QLatin1Char(' '))) {
        shown.chop(1);
    }
    int columns = 0;
    for (char32_t c : shown.toUcs4()) {
        columns += IsWide(c) ? 2 : 1;
    }
    return columns;
}

const QString kNoStart = QStringLiteral("、。，．!?！？ー・ぁっゃょァッャ」』）]ﾞｯ");
const QString kNoEnd = QStringLiteral("「『（[");

// The longest run of ASCII letters, digits and signs (a word or an address) in text, with the
// spaces before a mark that no line starts with, which hold the words on either side together.
int LongestWord(const QString& text) {
    int longest = 0;
    int run = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        const bool holds = c == u' ' && k + 1 < text.size() && text[k + 1].unicode() < 0x7F &&
                           kNoStart.contains(text[k + 1]);
        run = ((c > 0x20 && c < 0x7F) || holds) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Whether text has a space that a line could break after: one followed by a character that may
// start a line.
bool HasBreakingSpace(const QString& text) {
    for (qsizetype k = 0; k + 1 < text.size(); ++k) {
        if (text[k] == QLatin1Char(' ') && text[k + 1] != QLatin1Char(' ') &&
            !kNoStart.contains(text[k + 1])) {
            return true;
        }
    }
    return false;
}

}  // namespace

class TstWrapForMail : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void breaksLongLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<QString>("wrapped");

        const QStringList dd{QStringLiteral(">>")};
        const QString kanji35 = Repeated(QStringLiteral("漢"), 35);
        const QString ascii70 = Repeated(QStringLiteral("a"), 70);

        QTest::newRow("short line") << QStringLiteral("abc") << 70 << dd << QStringLiteral("abc");
        QTest::newRow("empty text") << QString() << 70 << dd << QString();
        QTest::newRow("35 full-width characters are exactly 70 columns")
            << kanji35 << 70 << dd << kanji35;
        QTest::newRow("36 full-width characters")
            << kanji35 + QStringLiteral("字") << 70 << dd << kanji35 + QStringLiteral("\r\n字");
        QTest::newRow("a word of exactly the width") << ascii70 << 70 << dd << ascii70;
        QTest::newRow("words break after a space")
            << QStringLiteral("aaa bbb ccc") << 7 << dd << QStringLiteral("aaa bbb \r\nccc");
        QTest::newRow("a word longer than the width stands alone")
            << QStringLiteral("ab cdefghij kl") << 5 << dd
            << QStringLiteral("ab \r\ncdefghij \r\nkl");
        QTest::newRow("a word longer than the width, alone on its line")
            << ascii70 + QStringLiteral("a") << 70 << dd << ascii70 + QStringLiteral("a");
        QTest::newRow("trailing spaces take no columns")
            << QStringLiteral("abc   ") << 3 << dd << QStringLiteral("abc   ");
        QTest::newRow("a URL is never cut")
            << QStringLiteral("参照：https://example.com/a/b/c?x=1&y=2 です") << 20 << dd
            << QStringLiteral("参照：\r\nhttps://example.com/a/b/c?x=1&y=2 \r\nです");
        QTest::newRow("a word next to Japanese text")
            << QStringLiteral("あいPenmarkです") << 8 << dd
            << QStringLiteral("あい\r\nPenmark\r\nです");
        QTest::newRow("no line starts with 。")
            << QStringLiteral("あいう。") << 6 << dd << QStringLiteral("あい\r\nう。");
        QTest::newRow("no line starts with 、")
            << QStringLiteral("あいう、え") << 6 << dd << QStringLiteral("あい\r\nう、え");
        QTest::newRow("no line starts with ，．")
            << QStringLiteral("あいう，え．") << 6 << dd << QStringLiteral("あい\r\nう，\r\nえ．");
        QTest::newRow("no line starts with ! or ?")
            << QStringLiteral("はい!はい?") << 4 << dd << QStringLiteral("は\r\nい!\r\nは\r\nい?");
        QTest::newRow("no line starts with ！ or ？")
            << QStringLiteral("はい！") << 4 << dd << QStringLiteral("は\r\nい！");
        QTest::newRow("no line starts with a closing bracket")
            << QStringLiteral("「あいう」") << 8 << dd << QStringLiteral("「あい\r\nう」");
        QTest::newRow("no line starts with two closing marks")
            << QStringLiteral("あいう。」") << 6 << dd << QStringLiteral("あい\r\nう。」");
        QTest::newRow("no line starts with a closing parenthesis")
            << QStringLiteral("あい（う）") << 8 << dd << QStringLiteral("あい\r\n（う）");
        QTest::newRow("no line ends with an opening bracket")
            << QStringLiteral("あいう「え」") << 8 << dd << QStringLiteral("あいう\r\n「え」");
        QTest::newRow("no line starts with ー") << QStringLiteral("データベース") << 4 << dd
                                                << QStringLiteral("デー\r\nタ\r\nベー\r\nス");
        QTest::newRow("no line starts with a small kana")
            << QStringLiteral("きょうは") << 4 << dd << QStringLiteral("きょ\r\nうは");
        QTest::newRow("no line starts with a small katakana")
            << QStringLiteral("ロケット") << 4 << dd << QStringLiteral("ロ\r\nケッ\r\nト");
        QTest::newRow("no line starts with ・")
            << QStringLiteral("山田・鈴木") << 4 << dd << QStringLiteral("山\r\n田・\r\n鈴木");
        QTest::newRow("half-width kana take one column")
            << QStringLiteral("ｱｲｳｴｵ") << 3 << dd << QStringLiteral("ｱｲｳ\r\nｴｵ");
        QTest::newRow("half-width kana keep their sound marks")
            << QStringLiteral("ｶﾞｷﾞｸﾞ") << 3 << dd << QStringLiteral("ｶﾞ\r\nｷﾞ\r\nｸﾞ");
        QTest::newRow("half-width small kana and ｰ")
            << QStringLiteral("ｶｯﾀｰ") << 2 << dd << QStringLiteral("ｶｯ\r\nﾀｰ");
        QTest::newRow("quoted line keeps its symbol on every piece")
            << QStringLiteral(">>あいうえお") << 6 << dd
            << QStringLiteral(">>あい\r\n>>うえ\r\n>>お");
        QTest::newRow("quoted twice")
            << QStringLiteral(">>>>あいうえ") << 8 << dd << QStringLiteral(">>>>あい\r\n>>>>うえ");
        QTest::newRow("mixed symbols") << QStringLiteral("> >>あいう") << 8
                                       << QStringList{QStringLiteral(">>"), QStringLiteral("> ")}
                                       << QStringLiteral("> >>あい\r\n> >>う");
        QTest::newRow("the longer symbol first")
            << QStringLiteral(">>あいう") << 6
            << QStringList{QStringLiteral(">"), QStringLiteral(">>")}
            << QStringLiteral(">>あい\r\n>>う");
        QTest::newRow("empty symbols are passed over")
            << QStringLiteral(">>あいう") << 6 << QStringList{QString(), QStringLiteral(">>")}
            << QStringLiteral(">>あい\r\n>>う");
        QTest::newRow("another sign is no symbol")
            << QStringLiteral("| あいうえ") << 6 << dd << QStringLiteral("| あい\r\nうえ");
        QTest::newRow("a Japanese symbol")
            << QStringLiteral("＞あいう") << 6 << QStringList{QStringLiteral("＞")}
            << QStringLiteral("＞あい\r\n＞う");
        QTest::newRow("CR LF kept, short lines not joined")
            << QStringLiteral("あ\r\nいうえ\r\nお\r\n") << 4 << dd
            << QStringLiteral("あ\r\nいう\r\nえ\r\nお\r\n");
        QTest::newRow("a lone CR is a line end and is kept")
            << QStringLiteral("あいう\rえおか") << 4 << dd
            << QStringLiteral("あい\r\nう\rえお\r\nか");
        QTest::newRow("last line without a line end")
            << QStringLiteral("ab\r\nあいう") << 4 << dd << QStringLiteral("ab\r\nあい\r\nう");
        QTest::newRow("U+3000 is a full-width character")
            << QStringLiteral("　あいう") << 4 << dd << QStringLiteral("　あ\r\nいう");
        QTest::newRow("emoji take two columns")
            << QStringLiteral("\U0001F600\U0001F600\U0001F600") << 4 << dd
            << QStringLiteral("\U0001F600\U0001F600\r\n\U0001F600");
        QTest::newRow("a variation selector stays with its kanji")
            << QStringLiteral("葛\U000E0100葛\U000E0100") << 2 << dd
            << QStringLiteral("葛\U000E0100\r\n葛\U000E0100");
        QTest::newRow("combining marks stay in their word")
            << QStringLiteral("e\u0301e\u0301e\u0301") << 2 << dd
            << QStringLiteral("e\u0301e\u0301e\u0301");
        QTest::newRow("width below 1 is 1")
            << QStringLiteral("あい") << 0 << dd << QStringLiteral("あ\r\nい");
    }
    void breaksLongLines() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, symbols);
        QFETCH(QString, wrapped);
        QCOMPARE(WrapForMail(text, width, symbols), wrapped);
    }

    // A long text comes out as its lines wrapped one by one, each alone (a short text is
    // wrapped a line end at a time, a long one in blocks that the result is stored from): mail
    // lines, Japanese ones, a few beyond the plane, quoted or not, every kind of line end, the
    // first break early, late, or only in the text's last units, at widths on either side of
    // where the blocks change.
    void longTextAsItsLines_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("firstBreak");  // the line before which no line is too wide
        for (int width : {16, 31, 32, 33, 63, 64, 65, 70, 71, 100}) {
            for (int firstBreak : {0, 300, 1199}) {
                QTest::addRow("width %d, first break at line %d", width, firstBreak)
                    << width << 1200 << firstBreak;
            }
        }
        QTest::newRow("width 70, nothing to break") << 70 << 1200 << 1200;
        // Results of millions of units, whose pages are asked for ahead of the writing.
        QTest::newRow("width 70, large, first break at once") << 70 << 60000 << 0;
        QTest::newRow("width 70, large, first break past the middle") << 70 << 90000 << 40000;
    }
    void longTextAsItsLines() {
        QFETCH(int, width);
        QFETCH(int, lines);
        QFETCH(int, firstBreak);
        QRandomGenerator random(static_cast<quint32>(width * 7919 + firstBreak));
        const QStringList symbols{QStringLiteral(">>"), QStringLiteral("> ")};
        const QString japanese =
            QStringLiteral("お世話になっております。「資料」をご確認ください、ー・ぁ　ｱｲｳ");
        const QString words[] = {QStringLiteral("the"),
                                 QStringLiteral("meeting"),
                                 QStringLiteral("https://example.com/a/b"),
                                 QStringLiteral("2.1"),
                                 QStringLiteral("\t"),
                                 QStringLiteral("(regards)")};
        const QString ends[] = {QStringLiteral("\r\n"), QStringLiteral("\r"), QString()};
        QString text;
        QString expected;
        for (int k = 0; k < lines; ++k) {
            QString line;
            if (random.bounded(5) == 0) {
                line += symbols[random.bounded(2)];
            }
            // The line at firstBreak is sure to break: Japanese text of more than the width.
            const int kind = k == firstBreak ? 1 : static_cast<int>(random.bounded(4));
            const int length =
                k == firstBreak ? width + 1 + static_cast<int>(random.bounded(width))
                                : static_cast<int>(random.bounded(k < firstBreak ? width / 2 + 1
                                                                                 : 3 * width + 4));
            while (line.size() < length) {
                if (kind == 0) {
                    line += words[random.bounded(static_cast<int>(std::size(words)))] +
                            QLatin1Char(' ');
                } else if (kind == 1 || kind == 2) {
                    line += japanese[random.bounded(japanese.size())];
                } else {
                    line += random.bounded(6) == 0
                                ? QStringLiteral("\U0001F600")
                                : QString(japanese[random.bounded(japanese.size())]);
                }
            }
            if (k < firstBreak) {
                // No wider than the width: at most width / 2 units.
                line.truncate(width / 2);
                if (line.endsWith(QChar(0xD83D))) {
                    line.chop(1);
                }
            }
            const QString& end = ends[random.bounded(2)];
            text += line + end;
            expected += WrapForMail(line, width, symbols) + end;
        }
        // Short lines at the end, so that a line end falls where the blocks stop, for one of
        // the shifts below; the last one with or without its line end.
        for (int k = 0; k < 8; ++k) {
            const QString line = Repeated(QStringLiteral("a"), random.bounded(12));
            const QString& end = k == 7 ? ends[random.bounded(3)] : ends[0];
            text += line + end;
            expected += line + end;
        }
        const QString wrapped = WrapForMail(text, width, symbols);
        QCOMPARE(wrapped, expected);
        QCOMPARE(wrapped.isSharedWith(text), firstBreak >= lines);
        // The same text after empty lines, at every place against the blocks.
        for (int shift = 1; shift < 32; ++shift) {
            const QString empty(shift, QLatin1Char('\r'));
            QCOMPARE(WrapForMail(empty + text, width, symbols), empty + expected);
        }
    }

    void quotationRun_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("run");
        const QStringList symbols{QStringLiteral(">>"), QStringLiteral("> ")};
        QTest::newRow("none") << QStringLiteral("ab") << 0;
        QTest::newRow("one") << QStringLiteral(">>ab") << 2;
        QTest::newRow("both, in any order") << QStringLiteral("> >>> ab") << 6;
        QTest::newRow("half a symbol ends it") << QStringLiteral(">>>ab") << 2;
        QTest::newRow("only symbols") << QStringLiteral(">>>>") << 4;
    }
    void quotationRun() {
        QFETCH(QString, line);
        QFETCH(int, run);
        QCOMPARE(QuotationRun(line, {QStringLiteral(">>"), QStringLiteral("> ")}), run);
    }

    // A text with nothing to break comes back as the same text, not a copy.
    void shortTextIsNotCopied() {
        const QString text = QStringLiteral("ab\r\ncd\r\n") + Repeated(QStringLiteral("漢"), 35);
        QVERIFY(WrapForMail(text, 70, {}).isSharedWith(text));
    }

    // Random lines of words, addresses, Japanese text, brackets and marks, quoted or not, at
    // random widths: the pieces join back to the line, every piece after the first starts with
    // the line's symbols, no piece is wider than the width unless a word fills it, no word is
    // cut, and no piece starts or ends where the rules forbid it.
    void oracle() {
        QRandomGenerator random(70);
        const QStringList symbols{QStringLiteral(">>"), QStringLiteral("> ")};
        const QString japanese = QStringLiteral("あいう漢字東京カタカナ　ｱｲｳ");
        QString text;
        QString expected;
        int width = 10;
        for (int round = 0; round < 3000; ++round) {
            if (round % 20 == 0) {
                width = 10 + static_cast<int>(random.bounded(60));
            }
            QString line;
            const int runs = static_cast<int>(random.bounded(4));
            for (int k = 0; k < runs; ++k) {
                line += symbols[random.bounded(2)];
            }
            const int tokens = static_cast<int>(random.bounded(40));
            bool mark = false;  // marks and brackets come one at a time
            for (int k = 0; k < tokens; ++k) {
                int kind = static_cast<int>(random.bounded(7));
                if (mark && (kind == 2 || kind == 3)) {
                    kind = 4;
                }
                mark = kind == 2 || kind == 3;
                switch (kind) {
                    case 0:
                        line += Repeated(QStringLiteral("w"), 1 + random.bounded(12)) +
                                QLatin1Char(' ');
                        break;
                    case 1:
                        line += QStringLiteral("https://example.com/") +
                                Repeated(QStringLiteral("p"), random.bounded(80)) +
                                QLatin1Char(' ');
                        break;
                    case 2:
                        line += kNoStart[random.bounded(kNoStart.size())];
                        break;
                    case 3:
                        line += kNoEnd[random.bounded(kNoEnd.size())];
                        break;
                    case 4:
                        // now and then a character beyond the plane, so that both ways of
                        // measuring a line are taken
                        line += random.bounded(8) == 0
                                    ? QStringLiteral("\U0001F600")
                                    : QString(japanese[random.bounded(japanese.size())]);
                        break;
                    default:
                        line += japanese[random.bounded(japanese.size())];
                        break;
                }
            }
            const QString wrapped = WrapForMail(line, width, symbols);
            const QStringList pieces = wrapped.split(QStringLiteral("\r\n"));
            const qsizetype run = QuotationRun(line, symbols);
            const QString prefix = line.left(run);
            QString joined = pieces[0];
            for (qsizetype k = 0; k < pieces.size(); ++k) {
                const QString& piece = pieces[k];
                QVERIFY2(piece.startsWith(prefix), qPrintable(wrapped));
                const QString body = piece.mid(run);
                if (k > 0) {
                    joined += body;
                    QVERIFY2(!body.isEmpty(), qPrintable(wrapped));
                    QVERIFY2(!kNoStart.contains(body[0]), qPrintable(wrapped));
                    QVERIFY2(body[0] != QLatin1Char(' '), qPrintable(wrapped));
                    const QChar last = pieces[k - 1].back();
                    QVERIFY2(!(last.unicode() > 0x20 && last.unicode() < 0x7F &&
                               body[0].unicode() > 0x20 && body[0].unicode() < 0x7F),
                             qPrintable(wrapped));
                    QVERIFY2(!kNoEnd.contains(last), qPrintable(wrapped));
                }
                if (ShownColumns(piece) > width) {
                    const QString shown = body.trimmed();
                    // One word with a bracket or mark on either side, or one character with
                    // its brackets and marks after the symbols.
                    QVERIFY2(!HasBreakingSpace(shown) &&
                                 (ShownColumns(prefix) + LongestWord(shown) > width - 6 ||
                                  ShownColumns(shown) <= 6),
                             qPrintable(QStringLiteral("%1 at %2").arg(wrapped).arg(width)));
                }
            }
            QCOMPARE(joined, line);

            // Lines together in a text come out as each of them alone, whatever their line
            // ends: a text is broken line by line.
            const QString ends[] = {QStringLiteral("\r\n"), QStringLiteral("\r"),
                                    QStringLiteral("\r\n\r\n"), QStringLiteral("\r\r\n")};
            const QString& end = ends[random.bounded(4)];
            text += line + end;
            expected += wrapped + end;
            if (round % 20 == 19) {
                QCOMPARE(WrapForMail(text, width, symbols), expected);
                text.clear();
                expected.clear();
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstWrapForMail)
#include "tst_wrapformail.moc"
