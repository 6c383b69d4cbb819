// SPDX-License-Identifier: GPL-3.0-or-later
#include <QStringDecoder>
#include <QtTest>

#include "textcmd/MailCheck.h"

using namespace penmark::textcmd;

namespace {

// A finding as the tables write it: line, column, characters and replacement.
QString Described(const MailFinding& finding) {
    // The two texts go into one arg() call, which fills %3 and %4 in a single pass: a percent sign
    // and digit inside the finding's text is not taken for a place marker. A finding without a
    // replacement ends in "-> " with its blank, as in "1:1 髙 -> ".
    return QStringLiteral("%1:%2 %3 -> %4")
        .arg(finding.line)
        .arg(finding.column)
        .arg(finding.text, finding.replacement);
}

// Holds just the findings that the check listed; with a limit these can be fewer than
// result.total, so the tests compare the total separately.
QStringList Described(const MailCheckResult& result) {
    QStringList list;
    for (const MailFinding& finding : result.findings) {
        list << Described(finding);
    }
    return list;
}

}  // namespace

// The tests build on one another: first whether a single character fits, then what replaces it,
// then the check of whole texts, which reports places and replacements, and last the replacing
// itself. A slot whose name ends in _data fills the table for the slot of the same name without
// the ending, which Qt Test runs once per row and which fetches the columns by name.
class TstMailCheck : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // JIS and Microsoft map the cells 1-33 and 1-61 to different characters, and both characters
    // of each pair must fit. Tab, CR and LF fit, but escape and shift out do not: ISO 2022 uses
    // those codes to switch character sets, so they cannot stand as text.
    void fits_data() {
        QTest::addColumn<uint>("c");
        QTest::addColumn<bool>("fits");
        const struct {
            const char* name;
            char32_t c;
            bool fits;
        } cases[] = {
            {"ASCII letter", U'A', true},
            {"tab", U'\t', true},
            {"CR", U'\r', true},
            {"LF", U'\n', true},
            {"hiragana", U'あ', true},
            {"katakana", U'カ', true},
            {"kanji of the first level", U'漢', true},
            {"kanji of the second level", U'鬱', true},
            {"U+3000", U'　', true},
            {"full-width letter", U'Ａ', true},
            {"yen sign, JIS X 0201 Roman", U'¥', true},
            {"full-width tilde, Microsoft's 1-33", 0xFF5E, true},
            {"wave dash, JIS's 1-33", 0x301C, true},
            {"minus sign, JIS's 1-61", 0x2212, true},
            {"full-width hyphen-minus, Microsoft's 1-61", 0xFF0D, true},
            {"double vertical line", 0x2016, true},
            {"parallel to", 0x2225, true},
            {"full-width cent", 0xFFE0, true},
            {"circled digit one, NEC row 13", U'①', false},
            {"parenthesized ideograph stock", U'㈱', false},
            {"Roman numeral one", U'Ⅰ', false},
            {"era name Heisei", U'㍻', false},
            {"n-ary summation of row 13", 0x2211, false},
            {"half-width katakana", U'ｱ', false},
            {"half-width sound mark", 0xFF9E, false},
            {"vendor kanji", U'髙', false},
            {"compatibility ideograph", 0xFA11, false},
            {"emoji", 0x1F600, false},
            {"kanji beyond the plane", 0x20B9F, false},
            {"cent sign", 0x00A2, false},
            {"e with acute", 0x00E9, false},
            {"trade mark", 0x2122, false},
            {"escape", 0x1B, false},
            {"shift out", 0x0E, false},
            {"lone surrogate", 0xD800, false},
        };
        for (const auto& entry : cases) {
            // The character crosses the table as uint and is compared as a whole code point, which
            // lets the rows hold characters beyond U+FFFF and a lone surrogate.
            QTest::newRow(entry.name) << static_cast<uint>(entry.c) << entry.fits;
        }
    }
    void fits() {
        QFETCH(uint, c);
        QFETCH(bool, fits);
        QCOMPARE(FitsIso2022Jp(c), fits);
    }

    // Every character Qt's ISO-2022-JP decoder reads from JIS X 0208's own rows fits; none of
    // row 13, which only Microsoft's mapping fills, does, unless it is also in one of those rows.
    void followsQtsDecoder() {
        // Two passes over the same 94 by 94 cells. The first only collects what the standard's own
        // rows decode to; the second judges every decodable cell against that set. One pass would
        // not do: a character of row 13 may also stand in a later row, which would not have been
        // collected yet when row 13 is judged.
        int decoded = 0;
        QSet<char16_t> own;
        for (int pass = 0; pass < 2; ++pass) {
            for (int row = 1; row <= 94; ++row) {
                for (int cell = 1; cell <= 94; ++cell) {
                    // ESC $ B switches to JIS X 0208, two bytes name the cell, and ESC ( B
                    // switches back to ASCII. Row and cell are each raised by 0x20: row 16, cell 1
                    // becomes 0x30 0x21, the kanji 亜, and 94 becomes 0x7E, the last printable
                    // ASCII code.
                    const char bytes[] = {0x1B,
                                          '$',
                                          'B',
                                          static_cast<char>(0x20 + row),
                                          static_cast<char>(0x20 + cell),
                                          0x1B,
                                          '(',
                                          'B'};
                    // A new decoder for each cell, so that neither the shift state nor an error
                    // from one cell reaches the next.
                    QStringDecoder decoder("ISO-2022-JP");
                    QVERIFY(decoder.isValid());
                    const QString text = decoder.decode(QByteArray(bytes, sizeof bytes));
                    // Cells that the decoder cannot map to a single UTF-16 unit say nothing about
                    // the function under test and are passed over in both passes.
                    if (decoder.hasError() || text.size() != 1 || text[0] == QChar(0xFFFD)) {
                        continue;
                    }
                    const char16_t c = text[0].unicode();
                    // Rows 9 to 15 and 85 to 94 are left out; row 13 lies in that gap, so its
                    // characters count as own only when another row holds them too.
                    const bool ownRow = (row <= 8) || (row >= 16 && row <= 84);
                    if (pass == 0) {
                        if (ownRow) {
                            own.insert(c);
                            ++decoded;
                        }
                        continue;
                    }
                    // The comparison works both ways: a character of the own rows that does not
                    // fit fails here, and so does one that fits though it comes only from another
                    // row. The message names the cell as row-cell and gives the code, such as
                    // "13-1 U+2460".
                    QVERIFY2(FitsIso2022Jp(c) == own.contains(c),
                             qPrintable(QStringLiteral("%1-%2 U+%3")
                                            .arg(row)
                                            .arg(cell)
                                            .arg(c, 4, 16, QLatin1Char('0'))));
                }
            }
        }
        // Without this the test could pass while checking almost nothing, since undecodable cells
        // are skipped. The bound lies a little below the full count and leaves room for a few
        // cells that the decoder does not map.
        QVERIFY(decoded > 6800);  // JIS X 0208 has 6879 characters
    }

    // An empty replacement means that the character has none and stays in the text. The characters
    // column may hold more than one code point when they are replaced together, as a half-width
    // kana with its sound mark.
    void replacement_data() {
        QTest::addColumn<QString>("characters");
        QTest::addColumn<QString>("replacement");
        QTest::newRow("circled digit") << QStringLiteral("①") << QStringLiteral("(1)");
        QTest::newRow("circled number 20") << QStringLiteral("⑳") << QStringLiteral("(20)");
        QTest::newRow("circled number 21") << QStringLiteral("㉑") << QStringLiteral("(21)");
        QTest::newRow("circled ideograph") << QStringLiteral("㊤") << QStringLiteral("(上)");
        QTest::newRow("parenthesized ideograph") << QStringLiteral("㈱") << QStringLiteral("(株)");
        QTest::newRow("square era name") << QStringLiteral("㍻") << QStringLiteral("平成");
        QTest::newRow("square unit") << QStringLiteral("㌔") << QStringLiteral("キロ");
        QTest::newRow("Roman numeral") << QStringLiteral("Ⅰ") << QStringLiteral("I");
        QTest::newRow("Roman numeral twelve") << QStringLiteral("Ⅻ") << QStringLiteral("XII");
        QTest::newRow("half-width katakana") << QStringLiteral("ｱ") << QStringLiteral("ア");
        // Two characters become one: kana and mark are combined into the voiced full-width kana,
        // not replaced by a kana followed by a separate mark. The mark standing alone has its own
        // replacement, four rows below.
        QTest::newRow("half-width kana with its sound mark")
            << QStringLiteral("ｶﾞ") << QStringLiteral("ガ");
        QTest::newRow("half-width kana with its semi-voiced mark")
            << QStringLiteral("ﾊﾟ") << QStringLiteral("パ");
        QTest::newRow("half-width prolonged sound mark")
            << QStringLiteral("ｰ") << QStringLiteral("ー");
        QTest::newRow("half-width sound mark alone") << QStringLiteral("ﾞ") << QStringLiteral("゛");
        QTest::newRow("cent sign") << QStringLiteral("¢") << QStringLiteral("￠");
        QTest::newRow("pound sign") << QStringLiteral("£") << QStringLiteral("￡");
        QTest::newRow("not sign") << QStringLiteral("¬") << QStringLiteral("￢");
        QTest::newRow("trade mark") << QStringLiteral("™") << QStringLiteral("TM");
        QTest::newRow("no-break space") << QStringLiteral("\u00A0") << QStringLiteral(" ");
        QTest::newRow("emoji") << QStringLiteral("\U0001F600") << QString();
        QTest::newRow("emoji with a variation selector") << QStringLiteral("❤\uFE0F") << QString();
        QTest::newRow("vendor kanji") << QStringLiteral("髙") << QString();
        // This ideograph has no decomposition in Unicode although it stands in the compatibility
        // block, so there is nothing to derive a replacement from.
        QTest::newRow("compatibility ideograph without a form")
            << QStringLiteral("﨑") << QString();
        // The compatibility form of ½ is 1, U+2044 and 2. The fraction slash U+2044 cannot be sent
        // either, so the form is of no use and the result is empty.
        QTest::newRow("fraction whose form does not fit either")
            << QStringLiteral("½") << QString();
        QTest::newRow("escape") << QStringLiteral("\x1b") << QString();
    }
    void replacement() {
        QFETCH(QString, characters);
        QFETCH(QString, replacement);
        QCOMPARE(MailReplacement(characters), replacement);
        // toUcs4 gives whole code points; the first UTF-16 unit of an emoji would be only half a
        // character. This also keeps the table honest: a character that fits has no business in
        // it.
        QVERIFY(!FitsIso2022Jp(characters.toUcs4().front()));
        // A replacement must be sendable itself, or replacing would leave new findings behind. For
        // an empty replacement the loop does nothing.
        for (char32_t c : replacement.toUcs4()) {
            QVERIFY(FitsIso2022Jp(c));
        }
    }

    // Each expected finding reads "line:column characters -> replacement", both numbers counted
    // from 1. An empty list means that the whole text can be sent.
    void findings_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("findings");
        QTest::newRow("clean ASCII")
            << QStringLiteral("Dear Sir,\r\nThank you.\r\n") << QStringList();
        QTest::newRow("clean Japanese")
            << QStringLiteral("お世話になっております。\r\n　山田〜です。") << QStringList();
        QTest::newRow("empty text") << QString() << QStringList();
        QTest::newRow("circled digit")
            << QStringLiteral("①") << QStringList{QStringLiteral("1:1 ① -> (1)")};
        QTest::newRow("company sign at column 5")
            << QStringLiteral("株式会社㈱") << QStringList{QStringLiteral("1:5 ㈱ -> (株)")};
        QTest::newRow("Roman numeral and era name")
            << QStringLiteral("第Ⅰ期、㍻")
            << QStringList{QStringLiteral("1:2 Ⅰ -> I"), QStringLiteral("1:5 ㍻ -> 平成")};
        // Neighbouring half-width kana are separate findings, each with its own replacement; only
        // a sound mark is drawn into the finding of the kana before it.
        QTest::newRow("half-width kana one by one")
            << QStringLiteral("ｱｲ")
            << QStringList{QStringLiteral("1:1 ｱ -> ア"), QStringLiteral("1:2 ｲ -> イ")};
        // The second finding is at column 3, not 2: the mark is part of the first finding but
        // still takes a column of its own.
        QTest::newRow("half-width kana with sound marks")
            << QStringLiteral("ｶﾞｷﾞ")
            << QStringList{QStringLiteral("1:1 ｶﾞ -> ガ"), QStringLiteral("1:3 ｷﾞ -> ギ")};
        QTest::newRow("vendor kanji")
            << QStringLiteral("髙橋と山﨑")
            << QStringList{QStringLiteral("1:1 髙 -> "), QStringLiteral("1:5 﨑 -> ")};
        QTest::newRow("emoji") << QStringLiteral("了解\U0001F600")
                               << QStringList{QStringLiteral("1:3 \U0001F600 -> ")};
        // The skin tone is a code point of its own, but it only changes the emoji before it, so
        // the two are reported once, at the emoji's column.
        QTest::newRow("emoji with a skin tone is one finding")
            << QStringLiteral("\U0001F44D\U0001F3FBです")
            << QStringList{QStringLiteral("1:1 \U0001F44D\U0001F3FB -> ")};
        QTest::newRow("joined emoji are one finding")
            << QStringLiteral("\U0001F468\u200D\U0001F469x")
            << QStringList{QStringLiteral("1:1 \U0001F468\u200D\U0001F469 -> ")};
        // The joiner belongs to the emoji's finding, but nothing after it does: a finding that ran
        // on over CR LF would swallow the line end and put ① on the wrong line.
        QTest::newRow("a joiner joins no line end")
            << QStringLiteral("\U0001F468\u200D\r\n①")
            << QStringList{QStringLiteral("1:1 \U0001F468\u200D -> "),
                           QStringLiteral("2:1 ① -> (1)")};
        QTest::newRow("lines and columns")
            << QStringLiteral("あ\r\nい①\r\n\r\nう\U0001F600x①")
            << QStringList{QStringLiteral("2:2 ① -> (1)"), QStringLiteral("4:2 \U0001F600 -> "),
                           QStringLiteral("4:4 ① -> (1)")};
        QTest::newRow("a lone CR ends a line")
            << QStringLiteral("a\rb①") << QStringList{QStringLiteral("2:2 ① -> (1)")};
        // A line feed without a CR before it does not start a new line but takes a column: a is 1,
        // the line feed 2, b 3 and ① 4.
        QTest::newRow("LF alone is text")
            << QStringLiteral("a\nb①") << QStringList{QStringLiteral("1:4 ① -> (1)")};
        QTest::newRow("signs of Latin-1")
            << QStringLiteral("¢ and ¬")
            << QStringList{QStringLiteral("1:1 ¢ -> ￠"), QStringLiteral("1:7 ¬ -> ￢")};
        QTest::newRow("a control character")
            << QStringLiteral("a\x1b") << QStringList{QStringLiteral("1:2 \x1b -> ")};
    }
    void findings() {
        QFETCH(QString, text);
        QFETCH(QStringList, findings);
        const MailCheckResult result = MailCheck(text);
        QCOMPARE(Described(result), findings);
        // No limit is passed, and no row comes near a large number of findings, so the total and
        // the length of the list must agree.
        QCOMPARE(result.total, findings.size());
        for (const MailFinding& finding : result.findings) {
            // Position and length count UTF-16 units from the start of the text, unlike line and
            // column, so they can be used to cut the characters out of the text. The row "lines
            // and columns" shows the difference, with an emoji before the last finding.
            QCOMPARE(text.mid(finding.position, finding.length), finding.text);
        }
    }

    // A character that does not fit is found wherever it stands in the blocks the check reads,
    // with its column.
    void findsEveryPlace() {
        // A character of one unit, one of two units and a pair of characters, so that a finding
        // can also straddle the edge of a block. Each goes to 40 places in both an ASCII and a
        // Japanese surrounding, 240 texts in all.
        for (const QString& odd :
             {QStringLiteral("①"), QStringLiteral("\U0001F600"), QStringLiteral("ｶﾞ")}) {
            for (int at = 0; at < 40; ++at) {
                for (const QString& around : {QStringLiteral("a"), QStringLiteral("あ")}) {
                    QString text = around.repeated(40);
                    text.insert(at, odd);
                    const MailCheckResult result = MailCheck(text);
                    QCOMPARE(result.findings.size(), std::size_t{1});
                    // The characters around it are one unit and one column wide, so the place of
                    // insertion is the position, and the column is one more.
                    QCOMPARE(result.findings[0].position, at);
                    QCOMPARE(result.findings[0].column, at + 1);
                    QCOMPARE(result.findings[0].text, odd);
                }
            }
        }
    }

    void listsUpToTheLimit() {
        const MailCheckResult result = MailCheck(QStringLiteral("①②\U0001F600③④"), 2);
        QCOMPARE(Described(result),
                 (QStringList{QStringLiteral("1:1 ① -> (1)"), QStringLiteral("1:2 ② -> (2)")}));
        // The limit of 2 cuts only the list. Counting goes on to the end of the text: five
        // characters do not fit, and four of them have a replacement, the emoji being the one
        // without.
        QCOMPARE(result.total, 5);
        QCOMPARE(result.replaceable, 4);
    }

    void replacesThoseWithAForm() {
        const QString text = QStringLiteral("①㈱ｶﾞ\r\n\U0001F600髙Ⅱ");
        const QString replaced = ReplaceForMail(text);
        // What has no replacement stays as it was, here the emoji and 髙, and the line end is kept.
        // The check that follows must therefore find just these two and nothing more to replace.
        QCOMPARE(replaced, QStringLiteral("(1)(株)ガ\r\n\U0001F600髙II"));
        const MailCheckResult after = MailCheck(replaced);
        QCOMPARE(Described(after),
                 (QStringList{QStringLiteral("2:1 \U0001F600 -> "), QStringLiteral("2:2 髙 -> ")}));
        QCOMPARE(after.replaceable, 0);
        const QString clean = QStringLiteral("山田です。").repeated(2);
        // A text with nothing to replace must come back as the same shared data, not as an equal
        // copy. repeated() builds the string at run time, so that it does not rest on a literal's
        // static data.
        QVERIFY(ReplaceForMail(clean).isSharedWith(clean));
    }
};

// The check works on strings alone, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TstMailCheck)
#include "tst_mailcheck.moc"
