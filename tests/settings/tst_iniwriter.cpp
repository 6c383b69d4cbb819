// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>
#include <random>

#include "settings/IniReader.h"
#include "settings/IniWriter.h"

namespace {

// Checks that the INI writer produces byte for byte the file that QSettings would. A test applies
// one list of changes, in order, along two paths: WrittenByQSettings goes through a real file,
// while WrittenHere reads the bytes, puts the changes into the list of settings and writes that
// list out, all in memory. The outputs are compared and then read back with FindText. One test
// uses a table of typical files, the other random texts; both also compare copying stored values
// unchanged with decoding and writing them again. Each QSettings file needs an unused path.
struct Write {
    // Section and key joined by "/"; without a "/" the key belongs to the general section.
    QString fullKey;
    QString value;
};

}  // namespace

// The macro has to stand outside any namespace and before the type is used as a test column, so
// the unnamed namespace is closed for it and opened again below.
Q_DECLARE_METATYPE(QList<Write>)

namespace {

// Ends the whole run if the file cannot be opened, so that a file QSettings failed to create is
// not compared as an empty one.
QByteArray ReadAllOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("cannot read %s", qPrintable(path));
    }
    return file.readAll();
}

// The file QSettings writes when it sets the values in a file that held data.
QByteArray WrittenByQSettings(const QString& path, const QByteArray& data,
                              const QList<Write>& writes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    // The bytes must be on their way to the file before QSettings opens it, or it would start from
    // less than data.
    file.close();
    {
        QSettings settings(path, QSettings::IniFormat);
        for (const Write& write : writes) {
            settings.setValue(write.fullKey, write.value);
        }
        // Until the sync the new values exist only in memory; the read after this block needs them
        // in the file.
        settings.sync();
    }
    return ReadAllOf(path);
}

// keepWritten: as a save reads the file, with the values already in their written form kept as
// bytes.
QByteArray WrittenHere(const QByteArray& data, const QList<Write>& writes,
                       bool keepWritten = false) {
    // The output is made from this list, not by patching data, so whatever the list does not carry
    // is gone from the result.
    QList<penmark::settings::ini::StoredSetting> settings =
        penmark::settings::ini::ReadContent(data, keepWritten).settings;
    for (const Write& write : writes) {
        penmark::settings::ini::Put(settings, write.fullKey, write.value);
    }
    return penmark::settings::ini::WriteAll(settings);
}

// Texts that need every kind of escape.
QList<QString> HardValues() {
    // Built in pieces because the literal "a\01b" would mean the octal escape \01. The digit after
    // the NUL shows whether a written escape swallows the character that follows it.
    QString withNul = QStringLiteral("a");
    withNul += QChar(0);
    withNul += QStringLiteral("1b");
    return {
        QStringLiteral("Yamada Taro\r\nSales\r\n"),
        QStringLiteral("  padded  "),
        QStringLiteral("\tx\t"),
        QStringLiteral("say \"hi\""),
        QStringLiteral("C:\\temp\\new\\x41\\0"),
        QStringLiteral("Regards, Taro"),
        QStringLiteral("a;b=c"),
        QStringLiteral("@home"),
        QStringLiteral("@@twice"),
        QStringLiteral("@ByteArray(x)"),
        QStringLiteral("@Variant(x)"),
        QStringLiteral("[Datas]"),
        QStringLiteral("100% / 50%U0041"),
        QStringLiteral("山田\u3000太郎\r\n東京都千代田区"),
        QStringLiteral("👍 Thanks 🎉"),
        QStringLiteral("\u0001ab\u001f\u007f"),
        withNul,
        QString(),
        QStringLiteral(" "),
    };
}

}  // namespace

class TstIniWriter : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void sameBytesAsQSettings_data();
    void sameBytesAsQSettings();
    void randomTextsComeBack();

  private:
    // Shared by all the tests of the run, so names inside it must not repeat: table rows use row1,
    // row2 and so on, the random rounds use random0 and up.
    QTemporaryDir tmp_;
    int files_ = 0;
};

void TstIniWriter::sameBytesAsQSettings_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<Write>>("writes");

    const QList<QString> hard = HardValues();
    QList<Write> allHard;
    // Numbers the keys Key0, Key1 and so on, in the order of HardValues, so a failing key leads
    // back to its text.
    for (int i = 0; i < hard.size(); ++i) {
        allHard.append({QStringLiteral("Datas/Key%1").arg(i), hard[i]});
    }
    QList<Write> configuration;
    for (const char* key : {"Penmark1", "Penmark2", "Penmark3", "Sign1Menu", "Sign2Menu",
                            "Sign3Menu", "ADSymbol", "DSymbol", "TelSign"}) {
        // The value contains its own key, so values that changed places would show.
        configuration.append({QStringLiteral("Datas/") + QLatin1String(key),
                              QStringLiteral("value of ") + QLatin1String(key)});
    }
    const QList<Write> position = {{QStringLiteral("Startup/Config_X1"), QStringLiteral("1365")},
                                   {QStringLiteral("Startup/Config_Y1"), QStringLiteral("-300")}};

    QTest::newRow("empty file, every escape") << QByteArray() << allHard;
    QTest::newRow("empty file, the configuration") << QByteArray() << configuration;
    QTest::newRow("position added to the configuration")
        << QByteArray("[Datas]\nADSymbol=>>\nDSymbol=>>\nPenmark1=a\n") << position;
    QTest::newRow("configuration added to the position")
        << QByteArray("[Startup]\nConfig_X1=1\nConfig_Y1=2\n") << configuration;
    QTest::newRow("one key replaced")
        << QByteArray("[Startup]\nConfig_X1=1\nConfig_Y1=2\n\n[Datas]\nPenmark1=a\nPenmark2=b\n")
        << QList<Write>{{QStringLiteral("Datas/Penmark2"), QStringLiteral("new")}};
    // The file lists Config_Y1 before Config_X1 and TelSign before Penmark1. The changes come in
    // yet another order and add Penmark3, so the row covers where old keys stay and where a new
    // one goes.
    QTest::newRow("keys in the user's order")
        << QByteArray("[Startup]\nConfig_Y1=1\nConfig_X1=2\n[Datas]\nTelSign=2\nPenmark1=x\n")
        << QList<Write>{{QStringLiteral("Datas/Penmark3"), QStringLiteral("3")},
                        {QStringLiteral("Datas/Penmark1"), QStringLiteral("1")},
                        {QStringLiteral("Startup/Config_X1"), QStringLiteral("5")}};
    QTest::newRow("general section")
        << QByteArray("foo=1\n[Datas]\nPenmark1=a\n")
        << QList<Write>{{QStringLiteral("bar"), QStringLiteral("2")},
                        {QStringLiteral("Datas/Penmark1"), QStringLiteral("b")}};
    // Datas/Penmark1 sits in the general section while [Datas] exists too, so one group is spelled
    // in two ways in the same file.
    QTest::newRow("section key in the general section")
        << QByteArray("Datas\\Penmark1=a\nzz=1\n[Datas]\nPenmark2=b\n")
        << QList<Write>{{QStringLiteral("Datas/Penmark3"), QStringLiteral("c")}};
    QTest::newRow("section header repeated")
        << QByteArray("[Datas]\nPenmark1=a\n[Startup]\nConfig_X1=1\n[Datas]\nPenmark2=b\n")
        << QList<Write>{{QStringLiteral("Datas/Penmark3"), QStringLiteral("c")}};
    // The change goes to another key, so the result shows what becomes of the repeated Penmark1
    // when nobody sets it.
    QTest::newRow("key repeated") << QByteArray("[Datas]\nPenmark1=a\nPenmark2=b\nPenmark1=c\n")
                                  << QList<Write>{
                                         {QStringLiteral("Datas/Penmark2"), QStringLiteral("d")}};
    QTest::newRow("comments, blank lines and CR LF")
        << QByteArray("; mine\r\n\r\n[Datas]\r\n; note\r\nPenmark1=a\r\n\r\n[Startup]\r\nA=1\r\n")
        << position;
    // The space, the Japanese letters and the %U form need escapes in names. A group that is
    // itself called General must also stay apart from the general section, which has that name in
    // the file.
    QTest::newRow("names that need escapes")
        << QByteArray("[My%20Section]\nk%U3042=v\n[general]\nx=1\n")
        << QList<Write>{{QStringLiteral("General/y"), QStringLiteral("2")},
                        {QStringLiteral("a b/日本"), QStringLiteral("3")},
                        {QStringLiteral("Datas/with.dot_and-dash"), QStringLiteral("4")}};
    // None of the three stored values is changed, yet each is in a form that decoding and writing
    // may spell differently.
    QTest::newRow("hand-edited values written again")
        << QByteArray("[Datas]\nPenmark1=  spaced  \nPenmark2=\"quoted\"\nPenmark3=a\\tb\n")
        << QList<Write>{{QStringLiteral("Datas/TelSign"), QStringLiteral("1")}};
    // Starts from a file that already holds all the texts. mid(3, 5) picks Key3 to Key7, from the
    // quoted "hi" to "@home", and sets each to the value it has.
    QTest::newRow("every escape over every escape")
        << WrittenHere(QByteArray(), allHard) << allHard.mid(3, 5);
    QTest::newRow("byte order mark")
        << QByteArray("\xef\xbb\xbf[Datas]\nPenmark1=a\n")
        << QList<Write>{{QStringLiteral("Datas/Penmark2"), QStringLiteral("b")}};
}

void TstIniWriter::sameBytesAsQSettings() {
    QFETCH(QByteArray, data);
    QFETCH(QList<Write>, writes);
    // A file name of its own per row: QSettings keeps one parsed copy of a file per process.
    const QString path = tmp_.filePath(QStringLiteral("row%1.ini").arg(++files_));
    const QByteArray expected = WrittenByQSettings(path, data, writes);
    const QByteArray written = WrittenHere(data, writes);
    QCOMPARE(written, expected);
    // The same bytes when the values already in their written form are copied as they are.
    QCOMPARE(WrittenHere(data, writes, true), expected);
    // And every value written reads back as it was.
    for (const Write& write : writes) {
        QCOMPARE(penmark::settings::ini::FindText(written, write.fullKey)
                     .value_or(QStringLiteral("<none>")),
                 write.value);
    }
}

void TstIniWriter::randomTextsComeBack() {
    // Random texts over the characters the escapes treat specially: written here, each reads
    // back as it was, here and to QSettings, in the same bytes QSettings writes.
    const QString alphabet = QStringLiteral(" \t\r\n\"\\;,=@%[]#0aF9xé\u3000あ\u0000\u0001\u007f");
    std::mt19937 random(20261220);
    // Both bounds are included, so lengths run from 0 to 12 and empty texts occur. For the same
    // reason the index below ends at size - 1.
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 200; ++round) {
        // Four values share one file, so a value that ran on into the next line would spoil a
        // neighbour. Over 200 rounds this makes 800 texts.
        QList<Write> writes;
        for (int k = 0; k < 4; ++k) {
            QString text;
            for (int n = length(random); n > 0; --n) {
                text += alphabet[pick(random)];
            }
            writes.append({QStringLiteral("Datas/K%1").arg(k), text});
        }
        const QString path = tmp_.filePath(QStringLiteral("random%1.ini").arg(round));
        const QByteArray written = WrittenHere(QByteArray(), writes);
        // The call does two jobs: it gives the expected bytes, and it leaves the file at path for
        // the QSettings object further down.
        QCOMPARE(written, WrittenByQSettings(path, QByteArray(), writes));
        // Saved again with one more key: the values copied as they are, or read and written
        // anew, give the same bytes.
        const QList<Write> more = {{QStringLiteral("Startup/Config_X1"), QStringLiteral("15")}};
        QCOMPARE(WrittenHere(written, more, true), WrittenHere(written, more));
        QSettings settings(path, QSettings::IniFormat);
        for (const Write& write : writes) {
            // Comparing optionals makes a missing key fail even where the written text was empty.
            QCOMPARE(penmark::settings::ini::FindText(written, write.fullKey),
                     std::optional(write.value));
            if (!write.value.contains(u',')) {
                // QSettings reads an unquoted comma as a list; the program's reader keeps it.
                QCOMPARE(settings.value(write.fullKey).toString(), write.value);
            }
        }
    }
}

QTEST_GUILESS_MAIN(TstIniWriter)
#include "tst_iniwriter.moc"
