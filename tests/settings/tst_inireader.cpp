// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>
#include <random>

#include "settings/IniReader.h"

// Checks an INI reader in two ways: against tables of exact bytes and expected results, and
// against QSettings. The tables feed FindText and FindDamage directly from memory. The last test
// instead assembles 3000 small files from fragments, has ParseWithQSettings write and parse each
// one, and requires the same verdict on damage, the same existing keys and the same plain texts.
// Each generated file has its own path, because QSettings shares its parsed copy of a path within
// the process. Show turns an optional text into something readable for failure messages.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Keeps a missing text apart from an empty one: nullopt is printed bare, while an empty text is
// printed as two quotes.
QString Show(const std::optional<QString>& text) {
    if (!text) {
        return QStringLiteral("nullopt");
    }
    QString shown;
    for (const QChar c : *text) {
        shown += c.unicode() < 0x20 || c.unicode() > 0x7e
                     ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                     : QString(c);
    }
    return u'"' + shown + u'"';
}

// What QSettings makes of data, parsed afresh from a file of its own.
struct QtView {
    // Derived from status, so that it can be compared directly with the yes or no of FindDamage.
    bool formatError = false;
    // Kept whole so that the caller can tell a file QSettings could not open from one it found
    // malformed.
    QSettings::Status status = QSettings::NoError;
    std::optional<QVariant> value;  // nullopt: the key does not exist
};

// The path must be new for each call, or QSettings may answer from content it parsed earlier. The
// result is a copy of what was found, so nothing depends on the QSettings object afterwards.
QtView ParseWithQSettings(const QString& path, const QByteArray& data, const QString& key) {
    QFile file(path);
    // Opening with WriteOnly empties an existing file. A short write counts as failure, since
    // QSettings would then judge other bytes than the reader does.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    // Closing flushes the buffer of QFile; QSettings opens the path by itself and could otherwise
    // find too few bytes.
    file.close();
    QSettings settings(path, QSettings::IniFormat);
    // QSettings parses sections lazily. Asking for all keys forces the whole file through the
    // parser, so that status also covers a bad line in a section that key does not touch.
    settings.allKeys();
    QtView view;
    view.status = settings.status();
    view.formatError = view.status == QSettings::FormatError;
    // Calling value on a key that does not exist gives an invalid QVariant, which "@Invalid()"
    // gives as well, so existence is asked separately.
    if (settings.contains(key)) {
        view.value = settings.value(key);
    }
    return view;
}

}  // namespace

// Qt Test runs findText and findDamage once for each row of the _data slot with the same name;
// agreesWithQSettings has no table and loops by itself.
class TstIniReader : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void findText_data();
    void findText();
    void findDamage_data();
    void findDamage();
    void agreesWithQSettings();
};

void TstIniReader::findText_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<QString>>("expected");

    // The values streamed into a row must have exactly the type of their column, so a plain
    // QString or std::nullopt would not do. This constant and the two helpers below produce the
    // optional type.
    const std::optional<QString> none;
    const auto text = [](const auto& s) { return std::optional<QString>(QString(s)); };
    const auto utf8 = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
    const QString k = QStringLiteral("Datas/Penmark1");

    QTest::newRow("plain") << QByteArray("[Datas]\nPenmark1=abc\n") << k << utf8("abc");
    QTest::newRow("missing key") << QByteArray("[Datas]\nPenmark2=abc\n") << k << none;
    QTest::newRow("other section") << QByteArray("[Startup]\nPenmark1=abc\n") << k << none;
    // An empty value is still a value: the result is an empty text, not nullopt.
    QTest::newRow("empty value") << QByteArray("[Datas]\nPenmark1=\n") << k << text(QString());
    // QSettings would split this value at the comma into a list of two; the reader has to return
    // one text.
    QTest::newRow("list kept whole")
        << QByteArray("[Datas]\nPenmark1=Regards, Taro\n") << k << utf8("Regards, Taro");
    QTest::newRow("blanks at the ends dropped")
        << QByteArray("[Datas]\nPenmark1= \t a, b \t\n") << k << utf8("a, b");
    QTest::newRow("quotes keep blanks")
        << QByteArray("[Datas]\nPenmark1=\"  a  \"\n") << k << utf8("  a  ");
    QTest::newRow("escapes") << QByteArray("[Datas]\nPenmark1=a\\r\\nb\\tc\\\\d\\\"e\\?\\'\n") << k
                             << utf8("a\r\nb\tc\\d\"e?'");
    // A hex escape may take more than two digits: \x41 is "A" and \x3000 is one ideographic space.
    // Octal 101 is 64 + 1 = 65, again "A", and ends at the "z".
    QTest::newRow("hex and octal escapes") << QByteArray("[Datas]\nPenmark1=\\x41\\x3000\\101z\n")
                                           << k << text(QStringLiteral("A\u3000Az"));
    QTest::newRow("unknown escape dropped")
        << QByteArray("[Datas]\nPenmark1=a\\qb\n") << k << utf8("ab");
    QTest::newRow("UTF-8") << QByteArray("[Datas]\nPenmark1=山田　太郎\n") << k
                           << text(QStringLiteral("山田\u3000太郎"));
    QTest::newRow("escaped @") << QByteArray("[Datas]\nPenmark1=@@x, y\n") << k << utf8("@x, y");
    // The length 3 is passed because the text holds a NUL, at which a search for the end would
    // stop.
    QTest::newRow("@String()") << QByteArray("[Datas]\nPenmark1=@String(a\\0b)\n") << k
                               << text(QString::fromUtf16(u"a\0b", 3));
    // QSettings turns this form into an invalid QVariant. The reader hands back the characters,
    // which is why agreesWithQSettings compares only values that QSettings holds as a QString.
    QTest::newRow("other @ forms as written")
        << QByteArray("[Datas]\nPenmark1=@Invalid()\n") << k << utf8("@Invalid()");
    QTest::newRow("semicolon ends the line")
        << QByteArray("[Datas]\nPenmark1=a, b ; note\n") << k << utf8("a, b");
    QTest::newRow("quoted semicolon")
        << QByteArray("[Datas]\nPenmark1=\"a;b\"\n") << k << utf8("a;b");
    // Both [Datas] blocks count as one section, and the later line replaces the earlier one.
    QTest::newRow("last line wins")
        << QByteArray("[Datas]\nPenmark1=a, b\n[Startup]\nx=1\n[Datas]\nPenmark1=c, d\n") << k
        << utf8("c, d");
    // Before any header a backslash in the name separates group and key, so this line means
    // Datas/Penmark1.
    QTest::newRow("general-section spelling")
        << QByteArray("Datas\\Penmark1=a, b\n") << k << utf8("a, b");
    // The last line does not win here: the line under [Datas] is preferred although the general
    // one follows it.
    QTest::newRow("section line beats general-section spelling")
        << QByteArray("[Datas]\nPenmark1=own, one\n[General]\nDatas\\Penmark1=a, b\n") << k
        << utf8("own, one");
    // %44 is the hex code of "D".
    QTest::newRow("escaped section name")
        << QByteArray("[%44atas]\nPenmark1=a, b\n") << k << utf8("a, b");
    QTest::newRow("blanks around names")
        << QByteArray("[ Datas ]\n  Penmark1 \t= a, b\n") << k << utf8("a, b");
    QTest::newRow("CR LF lines") << QByteArray("[Datas]\r\nPenmark1=a, b\r\nx=1\r\n") << k
                                 << utf8("a, b");
    QTest::newRow("lone CR lines")
        << QByteArray("[Datas]\rPenmark1=a, b\rx=1\r") << k << utf8("a, b");
    // The data holds Datas/penmark1 and datas/Penmark1, each one letter away from the key asked
    // for.
    QTest::newRow("keys are case-sensitive")
        << QByteArray("[Datas]\npenmark1=a\n[datas]\nPenmark1=b\n") << k << none;
    // The three bytes of the mark must not hide the "[" from the reader, nor become part of a key
    // name as in the next row.
    QTest::newRow("byte order mark before a header")
        << QByteArray("\xef\xbb\xbf[Datas]\nPenmark1=a, b\n") << k << utf8("a, b");
    QTest::newRow("byte order mark before a key")
        << QByteArray("\xef\xbb\xbfPenmark1=a, b\n") << QStringLiteral("Penmark1") << utf8("a, b");
    QTest::newRow("general key") << QByteArray("Penmark1=a, b\n[Datas]\n")
                                 << QStringLiteral("Penmark1") << utf8("a, b");
}

void TstIniReader::findText() {
    QFETCH(QByteArray, data);
    QFETCH(QString, key);
    QFETCH(std::optional<QString>, expected);
    const std::optional<QString> actual = penmark::settings::ini::FindText(data, key);
    // Show goes into the message so that a failing row prints both values with their invisible
    // characters.
    QVERIFY2(actual == expected,
             qPrintable(Show(actual) + QStringLiteral(" != ") + Show(expected)));
}

// The expected reason is compared in full, so its wording is part of what the rows check. Lines
// count from 1.
void TstIniReader::findDamage_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");  // empty: not damaged

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("good") << QByteArray("; c\n[Datas]\nPenmark1=x\n\n[Startup]\nConfig_X1=0\n")
                          << QString();
    QTest::newRow("section without ]")
        << QByteArray("[Datas]\nPenmark1=x\n[Startup\n")
        << QStringLiteral("line 3 begins a section without a closing \"]\"");
    QTest::newRow("line without =") << QByteArray("[Datas]\r\nPenmark1=x\r\n\r\ngarbage\r\n")
                                    << QStringLiteral("line 4 is neither a setting nor a comment");
    QTest::newRow("first of several")
        << QByteArray("\n\njunk\n[Datas\n")
        << QStringLiteral("line 3 is neither a setting nor a comment");
    // FindDamage differs from FindText here: with the mark in front, the line does not begin with
    // "[" and has no "=". In the next row the "=" makes the marked line a setting.
    QTest::newRow("byte order mark before a header")
        << QByteArray("\xef\xbb\xbf[Datas]\nPenmark1=x\n")
        << QStringLiteral("line 1 is neither a setting nor a comment");
    QTest::newRow("byte order mark before a key")
        << QByteArray("\xef\xbb\xbfPenmark1=x\n[Datas]\nPenmark1=x\n") << QString();
    QTest::newRow("hash is no comment")
        << QByteArray("#note\n") << QStringLiteral("line 1 is neither a setting nor a comment");
}

void TstIniReader::findDamage() {
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    const std::optional<QString> actual = penmark::settings::ini::FindDamage(data);
    // Turns nullopt into the empty text that marks an undamaged row.
    QCOMPARE(actual.value_or(QString()), expected);
}

void TstIniReader::agreesWithQSettings() {
    // Files made of pieces that exercise the reader's rules, read by QSettings and by the reader.
    // They must agree on whether the file is damaged, on which keys exist, and on every value
    // that QSettings reads as a plain text.
    const QList<QByteArray> pieces = {
        "[Datas]",
        "[Startup]",
        "[General]",
        "[Datas",
        "[ Datas ]",
        "[Da\"ta\"s]",
        "[%44atas]",
        "Datas]",
        "[Datas]x",
        "Penmark1=x",
        "Penmark1=a, b",
        "Penmark1=\"a, b\"",
        "Penmark1 = \" x \" ",
        "Penmark1=@@x",
        "Penmark1=@x, y",
        "Penmark1=@String(s\\0t)",
        "Penmark1=\"open",
        "Penmark1=a;b",
        "Penmark1=a\\",
        "Penmark1=\\x41\\101\\q\\n\\x",
        "Penmark1=\\x4g",
        "Penmark1=\\1019",
        "Penmark1=\xc3\xa9, \xc3\xbc",
        "Penmark1=\xff\xfe",
        "Penmark1=a\\\n b",
        "Penmark1=a\\\r\n b",
        "Penmark1=\"q\" tail  ",
        "Penmark1= \"\" ",
        "Penmark1=a\\t ",
        "Penmark1=a \\  ",
        "Datas\\Penmark1=gen",
        "Penmark2=y",
        "=z",
        "garbage",
        "; comment",
        ";c=d",
        "#c",
        "# k = v",
        "\"quoted line",
        "k\\",
        "\\",
        "\xef\xbb\xbf",
        QByteArray("\x00", 1),
        "  ",
        "",
        "Config_X1=1365",
        "Penmark1==",
        "Penmark1=\"a\"\"b\"",
        "Penmark1=x;",
        "\t[Datas]\t",
    };
    // The last two breaks put a stray CR at the start of the next line and a blank at the end of
    // the current one.
    const QList<QByteArray> breaks = {"\n", "\r\n", "\r", "\n\r", " \n"};
    // The key without a section is found when its line comes before every header or under
    // [General].
    const QStringList keys = {QStringLiteral("Datas/Penmark1"), QStringLiteral("Datas/Penmark2"),
                              QStringLiteral("Penmark1"), QStringLiteral("Startup/Config_X1")};

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::mt19937 random(20240611u);  // fixed: the same files on every run
    // Gives 0 to count - 1; count must not be 0. The C++ standard fixes the numbers of mt19937 but
    // not those of the distribution classes, so the remainder yields the same files with every
    // standard library.
    const auto pick = [&random](qsizetype count) {
        return static_cast<qsizetype>(random() % static_cast<std::mt19937::result_type>(count));
    };

    int files = 0;
    int comparedTexts = 0;
    int damagedFiles = 0;
    for (int n = 0; n < 3000; ++n) {
        QByteArray data;
        if (pick(5) == 0) {
            data += "\xef\xbb\xbf";  // a UTF-8 byte order mark, as some editors write
        }
        const qsizetype lines = 1 + pick(6);
        for (qsizetype i = 0; i < lines; ++i) {
            data += pieces[pick(pieces.size())];
            // About one file in four ends without a line break. The draw happens only for the last
            // line, and an added or removed draw anywhere would change all the files after it.
            if (i + 1 < lines || pick(4) != 0) {
                data += breaks[pick(breaks.size())];
            }
        }
        const QString key = keys[pick(keys.size())];
        const QString path = dir.filePath(QStringLiteral("f%1.ini").arg(n));
        const QtView qt = ParseWithQSettings(path, data, key);
        ++files;

        // Percent encoding keeps every byte visible. Data and key go into one arg call because the
        // encoded data can hold place markers: ";" becomes %3B, whose %3 a separate call for the
        // key could replace.
        const QString context = QStringLiteral("file %1 %2, key %3")
                                    .arg(n)
                                    .arg(QString::fromLatin1(data.toPercentEncoding()), key);
        // If QSettings could not read the file, its answers below would say nothing about the
        // content.
        QVERIFY2(qt.status != QSettings::AccessError, qPrintable(context));
        const bool damaged = penmark::settings::ini::FindDamage(data).has_value();
        QVERIFY2(damaged == qt.formatError, qPrintable(context));
        damagedFiles += damaged ? 1 : 0;

        const std::optional<QString> text = penmark::settings::ini::FindText(data, key);
        // Existence must agree for damaged files too, since both readers carry on past a bad line.
        QVERIFY2(text.has_value() == qt.value.has_value(), qPrintable(context));
        // An unquoted "a, b" is a QStringList to QSettings and is skipped here, while the quoted
        // "a, b" is a QString and is compared.
        if (qt.value && qt.value->typeId() == QMetaType::QString) {
            QVERIFY2(text == qt.value->toString(),
                     qPrintable(context + QStringLiteral(": ") + Show(text) +
                                QStringLiteral(" != ") + Show(qt.value->toString())));
            ++comparedTexts;
        }
    }
    // The pieces must make the comparison meaningful.
    QVERIFY(comparedTexts > 500);
    // With 3000 files, from 301 to 2699 of them must be damaged, so a reader that gave one verdict
    // for everything could not pass.
    QVERIFY(damagedFiles > 300 && damagedFiles < files - 300);
}

QTEST_GUILESS_MAIN(TstIniReader)
#include "tst_inireader.moc"
