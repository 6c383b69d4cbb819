// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <csignal>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/FileEncoding.h"
#include "settings/IniReader.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"
#include "support/ProbeCodec.h"
#include "support/SettingsProbe.h"

using penmark::probe::ConfigurationKeys;
using penmark::probe::CycleValue;
using penmark::probe::FromHex;
using penmark::probe::ProbeEnvironment;
using penmark::probe::ProbeProgram;
using penmark::probe::ProbeRun;
using penmark::probe::ToHex;
using penmark::settings::GetSetting;
using penmark::settings::SaveSetting;
using penmark::settings::StoreFailure;

namespace {

// Tests the settings store on real files and looks at the result from outside. init gives each row
// a new temporary folder and points XDG_CONFIG_HOME there, so IniPath names the file in use. A
// test plants bytes or saves through the store, then reads back through GetSetting, as raw bytes,
// or through a probe program, a separate process that shares no parsed state with this one.
// FailureRecorder collects what the store reports meanwhile. The tests with full disks, failing
// syncs and held locks use mounts or system tools, and skip where these cannot be had.
const QString kApp = QStringLiteral("Penmark");
const QString kDatas = QStringLiteral("Datas");
const QString kStartup = QStringLiteral("Startup");
// A default no stored value in these tests equals, to tell a missing key from a stored one.
const QString kMissing = QStringLiteral("\u0001missing\u0001");

// The bytes of a string literal, embedded NULs included.
template <std::size_t N>
QByteArray Bytes(const char (&literal)[N]) {
    // N counts the closing NUL of the literal, which N - 1 leaves out. Without a length,
    // QByteArray would stop at the first NUL inside the data.
    return QByteArray(literal, N - 1);
}

// The store puts the system's own error text into its reasons. Looking it up by number keeps the
// tests independent of the language and wording of the system. The text is copied at once because
// strerror may reuse its buffer.
QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Takes the folder as an argument for the test that hands a folder to the probe without switching
// this process to it. The filePath test checks this layout against SettingsFilePath.
QString IniPathIn(const QString& configHome) {
    return configHome + QStringLiteral("/Penmark/Penmark.ini");
}

// Creates the folders above the file, so a test can plant a settings file before the store has
// ever saved. False means that the content on disk is not to be relied on.
bool WriteFile(const QString& path, const QByteArray& data) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QFile file(path);
    // The flush makes an error of the buffered write part of the result; left to the destructor,
    // it would go unnoticed.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(data) == data.size() && file.flush();
}

// A file that cannot be opened gives nullopt, so it never compares equal to an empty file.
std::optional<QByteArray> ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// Collects the failures that the store reports while it is alive; the default reporter is back
// afterwards.
class FailureRecorder {
  public:
    // The installed function holds a pointer to this object, which is why copying is deleted
    // below. There is one reporter for the process: two recorders must not overlap, as the end of
    // one would silence the other. The tests close a block before they make the next recorder.
    FailureRecorder() {
        penmark::settings::SetStoreFailureReporter(
            [this](const StoreFailure& failure) { failures.append(failure); });
    }
    ~FailureRecorder() { penmark::settings::SetStoreFailureReporter({}); }
    FailureRecorder(const FailureRecorder&) = delete;
    FailureRecorder& operator=(const FailureRecorder&) = delete;

    QList<StoreFailure> failures;
};

// Runs the probe program with XDG_CONFIG_HOME set to configHome (unset when configHome is null)
// and HOME set to home.
ProbeRun RunProbe(const QStringList& arguments, const QString& configHome, const QString& home) {
    return penmark::probe::RunProbe(arguments, ProbeEnvironment(configHome, home));
}

// The values that must come back exactly, in both directions.
QList<QPair<const char*, QString>> ValueTable() {
    // Assembled in pieces, since "\01" in a literal would be one octal escape. The "1" after the
    // NUL reveals an escape that takes in the next digit.
    QString withNul = QStringLiteral("a");
    withNul += QChar(0);
    withNul += QStringLiteral("1b");
    QString longText;
    for (int i = 0; i < 2000; ++i) {
        // Each round adds 11 UTF-16 units, so the text has 22000 of them, mixing characters that
        // need quotes, escapes and several bytes.
        longText += QStringLiteral("あいう, \"x\"\\\r\n");
    }
    // The names become row names and failure messages. Many values look like syntax of the file: a
    // header, a comment, a whole further line. One puts U+0001 before "ab", because an escape \x1
    // written directly before those letters would read as \x1ab.
    return {
        {"CR LF", QStringLiteral("Yamada Taro\r\nSales\r\n")},
        {"only CR LF", QStringLiteral("\r\n")},
        {"lone CR", QStringLiteral("a\rb")},
        {"lone LF", QStringLiteral("a\nb")},
        {"CR at the end", QStringLiteral("ab\r")},
        {"leading and trailing spaces", QStringLiteral("  padded  ")},
        {"one space", QStringLiteral(" ")},
        {"tabs at the ends", QStringLiteral("\tx\t")},
        {"double quotes", QStringLiteral("say \"hi\"")},
        {"unbalanced quote", QStringLiteral("\"open")},
        {"backslashes", QStringLiteral("C:\\temp\\new\\x41\\0")},
        {"trailing backslash", QStringLiteral("end\\")},
        {"comma", QStringLiteral("Regards, Taro")},
        {"comma only", QStringLiteral(",")},
        {"semicolon", QStringLiteral("a;b")},
        {"starts with @", QStringLiteral("@home")},
        {"only @", QStringLiteral("@")},
        {"starts with @@", QStringLiteral("@@twice")},
        {"@Invalid()", QStringLiteral("@Invalid()")},
        {"@ByteArray()", QStringLiteral("@ByteArray(x)")},
        {"@String()", QStringLiteral("@String(x)")},
        {"starts with ;", QStringLiteral("; not a comment")},
        {"starts with #", QStringLiteral("# not a comment")},
        {"starts with =", QStringLiteral("=equals")},
        {"starts with [", QStringLiteral("[Datas]")},
        {"looks like more lines", QStringLiteral("x\n[Startup]\nConfig_X1=5\r\nPenmark1=\"y\", z")},
        {"percent and slash", QStringLiteral("100% / 50%U0041")},
        {"Japanese with U+3000", QStringLiteral("山田\u3000太郎\r\n東京都千代田区")},
        {"U+3000 at the ends", QStringLiteral("\u3000中\u3000")},
        {"emoji", QStringLiteral("👍 Thanks 🎉")},
        {"control characters", QStringLiteral("\u0001\u001f\u007f")},
        {"control character before a hex digit", QStringLiteral("\u0001ab")},
        {"U+FEFF inside and after an escape", QStringLiteral("a\uFEFFb\u0001\uFEFF")},
        {"NUL", withNul},
        {"empty", QString()},
        {"long", longText},
    };
}

}  // namespace

// Qt Test calls init and cleanup around every row, not just around every function, so no row sees
// the files of another.
class TstSettingsStore : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init();
    void cleanup();

    void filePath();
    void filePathFromEnvironment_data();
    void filePathFromEnvironment();
    void missingKeyGivesDefault();
    void otherSettingsFilesAreNotRead();
    void writtenHereReadByAnotherProcess_data();
    void writtenHereReadByAnotherProcess();
    void writtenByAnotherProcessReadHere_data();
    void writtenByAnotherProcessReadHere();
    void allValuesSideBySide();
    void overwritingKeepsTheOtherKeys();
    void nothingLeftBesideTheFile();
    void handEditedLineReadsAsWritten_data();
    void handEditedLineReadsAsWritten();
    void damagedFile_data();
    void damagedFile();
    void damageAlreadyParsedInThisProcess();
    void earlierCopiesAreKept();
    void repeatedKeysAreNamed();
    void byteOrderMarkIsDropped();
    void failedSyncIsAFailedSave_data();
    void failedSyncIsAFailedSave();
    void writeFailure_data();
    void writeFailure();
    void writeFailureThroughEnvironment();
    void fullDisk();
    void readOnlyFileSystem_data();
    void readOnlyFileSystem();
    void shiftJisFile_data();
    void shiftJisFile();
    void textThatCannotBeStored();
    void configurationSavedTogether();
    void failedSaveIsNotSeenLater();
    void fileReplacedWithSameSizeAndTime();
    void locks_data();
    void locks();
    void failedSaveInAnotherProcessLeavesNothing_data();
    void failedSaveInAnotherProcessLeavesNothing();
    void killedDuringSave();
    void savedWithoutUnnamedFiles();
    void describeFailure_data();
    void describeFailure();
    void defaultReporterWritesWarning();

  private:
    // Points the store at configHome, as XDG_CONFIG_HOME would.
    void UseConfigHome(const QString& configHome) {
        // Member and environment must change together: IniPath and the probe helpers go by the
        // member, while the store in this process goes by the environment.
        configHome_ = configHome;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    }
    QString IniPath() const { return IniPathIn(configHome_); }
    // Handed to the probe as HOME, so that even a run without XDG_CONFIG_HOME stays inside the
    // temporary folder.
    QString Home() const { return tmp_->path() + QStringLiteral("/home"); }

    ProbeRun Probe(const QStringList& arguments) const {
        return RunProbe(arguments, configHome_, Home());
    }
    // The value the other process reads, or a note on why it could not.
    QString ProbeGet(const QString& section, const QString& key) const {
        // Texts travel as hex, since a command line cannot carry a NUL and line breaks or quotes
        // would be hard to tell apart in the output. A key that does not exist comes back as
        // kMissing.
        const ProbeRun run =
            Probe({QStringLiteral("get"), ToHex(section), ToHex(key), ToHex(kMissing)});
        const std::optional<QString> value = run.Text(QStringLiteral("value"));
        if (!run.finished || run.exitCode != 0 || !value) {
            // A failed run yields a text that no test expects, so the comparison in the caller
            // fails and shows the error output.
            return QStringLiteral("<probe failed: %1>").arg(run.errorOutput);
        }
        return *value;
    }
    bool ProbeSet(const QString& section, const QString& key, const QString& value) const {
        const ProbeRun run =
            Probe({QStringLiteral("set"), ToHex(section), ToHex(key), ToHex(value)});
        // Stricter than a successful save: a report of any kind counts as false, even one about a
        // damaged file that was set aside while the save went through.
        return run.finished && run.exitCode == 0 &&
               run.Field(QStringLiteral("saved")) == QStringLiteral("1") &&
               run.All(QStringLiteral("failure")).isEmpty();
    }
    // The QSettings status of a fresh parse of the whole file in another process.
    std::optional<int> ProbeStatus() const {
        // The fresh process matters, because QSettings in this one may hold parsed content and
        // would then not report the error again.
        const ProbeRun run = Probe({QStringLiteral("status")});
        const std::optional<QString> field = run.Field(QStringLiteral("status"));
        if (!run.finished || !field) {
            // Callers replace this by -1, which is no QSettings status, so a failed run cannot
            // pass for a clean parse.
            return std::nullopt;
        }
        return field->toInt();
    }

    // A pointer, so that init can make a new folder for each row and cleanup can delete it with
    // everything in it.
    std::unique_ptr<QTemporaryDir> tmp_;
    // Changed through UseConfigHome only, which keeps the environment in step.
    QString configHome_;
};

void TstSettingsStore::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    // The home folder is made here, but the config folder is not: the store has to create that one
    // itself at the first save.
    QVERIFY(QDir().mkpath(Home()));
    UseConfigHome(tmp_->path() + QStringLiteral("/config"));
}

void TstSettingsStore::cleanup() {
    // Needed when a test ends early. defaultReporterWritesWarning installs a function that refers
    // to a local variable, and a failed check there returns before the function is removed.
    penmark::settings::SetStoreFailureReporter({});
    tmp_.reset();
}

void TstSettingsStore::filePath() {
    QCOMPARE(penmark::settings::SettingsFilePath(kApp), IniPath());
}

// The table is filled before init runs, so there is no temporary folder yet; the columns hold only
// the part of each path below it.
void TstSettingsStore::filePathFromEnvironment_data() {
    QTest::addColumn<bool>("setXdg");
    QTest::addColumn<QString>("xdgBelowTmp");
    QTest::addColumn<QString>("expectedBelowTmp");

    QTest::newRow("XDG_CONFIG_HOME set")
        << true << QStringLiteral("/xdg") << QStringLiteral("/xdg/Penmark/Penmark.ini");
    QTest::newRow("XDG_CONFIG_HOME unset")
        << false << QString() << QStringLiteral("/home/.config/Penmark/Penmark.ini");
    // A variable that is set but empty has to count as unset, so the result is the same as in the
    // row above.
    QTest::newRow("XDG_CONFIG_HOME empty")
        << true << QString() << QStringLiteral("/home/.config/Penmark/Penmark.ini");
}

void TstSettingsStore::filePathFromEnvironment() {
    QFETCH(bool, setXdg);
    QFETCH(QString, xdgBelowTmp);
    QFETCH(QString, expectedBelowTmp);

    // Three cases in one value: a null string leaves the variable unset, an empty but not null one
    // sets it to nothing, and anything else is a path. Checking isEmpty alone could not tell the
    // first two apart.
    const QString xdg =
        setXdg ? (xdgBelowTmp.isEmpty() ? QStringLiteral("") : tmp_->path() + xdgBelowTmp)
               : QString();
    const ProbeRun run = RunProbe({QStringLiteral("path")}, xdg, Home());
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.Text(QStringLiteral("path")), tmp_->path() + expectedBelowTmp);
}

void TstSettingsStore::missingKeyGivesDefault() {
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"),
                        QStringLiteral("Please Type Your Penmark.")),
             QStringLiteral("Please Type Your Penmark."));
    // A number given as default comes back as text, like any stored value.
    QCOMPARE(GetSetting(kApp, kStartup, QStringLiteral("Config_X1"), 0), QStringLiteral("0"));
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("TelSign"), 1), QStringLiteral("1"));
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("DSymbol"), QString()), QString());
    // Reading creates nothing.
    QVERIFY(!QFileInfo::exists(IniPath()));

    // With a file in place, the lookups below cover a key missing from an existing section, the
    // same key name in a section that does not exist, and the stored key itself.
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark2"), QStringLiteral("stored")));
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("d1")),
             QStringLiteral("d1"));
    QCOMPARE(GetSetting(kApp, kStartup, QStringLiteral("Penmark2"), QStringLiteral("d2")),
             QStringLiteral("d2"));
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark2"), QStringLiteral("d3")),
             QStringLiteral("stored"));
    // The numeric default has no influence on a stored value, which comes back as it is although
    // it is no number.
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark2"), 7), QStringLiteral("stored"));
}

void TstSettingsStore::otherSettingsFilesAreNotRead() {
    // QSettings would fall back on <config>/Penmark.ini for keys missing from the program's file.
    QVERIFY(WriteFile(configHome_ + QStringLiteral("/Penmark.ini"),
                      "[Datas]\nPenmark1=from elsewhere\nSign1Menu=from elsewhere\n"));
    // Leaves out Penmark1, the key for which a fallback to the other file would show, and sets
    // Sign1Menu, where the program's own value must win.
    QVERIFY(WriteFile(IniPath(), "[Datas]\nSign1Menu=own\n"));
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing), kMissing);
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Sign1Menu"), kMissing),
             QStringLiteral("own"));
}

void TstSettingsStore::writtenHereReadByAnotherProcess_data() {
    QTest::addColumn<QString>("value");
    // The table pairs a name with a text, and the name becomes the row name.
    for (const auto& [name, value] : ValueTable()) {
        QTest::newRow(name) << value;
    }
}

void TstSettingsStore::writtenHereReadByAnotherProcess() {
    QFETCH(QString, value);
    FailureRecorder recorder;
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), value));
    QVERIFY(recorder.failures.isEmpty());
    // Read by the other process, so a value that had only reached the memory of this one would not
    // be found.
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Penmark1")), value);
    // The store's own reader of the file, which checks writes that QSettings cannot vouch for,
    // reads the value as QSettings wrote it.
    const std::optional<QByteArray> file = ReadFile(IniPath());
    QVERIFY(file);
    QCOMPARE(penmark::settings::ini::FindText(*file, QStringLiteral("Datas/Penmark1"))
                 .value_or(QStringLiteral("<not found>")),
             value);
}

void TstSettingsStore::writtenByAnotherProcessReadHere_data() {
    // The same rows serve both directions, so a value added to ValueTable is tested for reading
    // and for writing.
    writtenHereReadByAnotherProcess_data();
}

void TstSettingsStore::writtenByAnotherProcessReadHere() {
    QFETCH(QString, value);
    QVERIFY(ProbeSet(kDatas, QStringLiteral("Penmark1"), value));
    // kMissing as the default tells a lost value from a stored empty one.
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing), value);
}

void TstSettingsStore::allValuesSideBySide() {
    // All the values in one file, so that a value that spills into the next line shows.
    const auto table = ValueTable();
    const auto keyOf = [](int i) { return QStringLiteral("Key%1").arg(i); };
    // Even numbers go to Datas and odd ones to Startup, so each save lands in the other section
    // than the one before.
    const auto sectionOf = [](int i) { return i % 2 == 0 ? kDatas : kStartup; };

    for (int i = 0; i < table.size(); ++i) {
        QVERIFY(SaveSetting(kApp, sectionOf(i), keyOf(i), table[i].second));
    }
    // The values are checked after the last save, not one by one, so that a later save that spoils
    // an earlier value is caught.
    for (int i = 0; i < table.size(); ++i) {
        QVERIFY2(ProbeGet(sectionOf(i), keyOf(i)) == table[i].second, table[i].first);
    }

    // Switches to a folder without a settings file, so nothing saved above can answer for the
    // probe's writes below.
    UseConfigHome(tmp_->path() + QStringLiteral("/other-config"));
    for (int i = 0; i < table.size(); ++i) {
        QVERIFY2(ProbeSet(sectionOf(i), keyOf(i), table[i].second), table[i].first);
    }
    for (int i = 0; i < table.size(); ++i) {
        QVERIFY2(GetSetting(kApp, sectionOf(i), keyOf(i), kMissing) == table[i].second,
                 table[i].first);
    }
}

void TstSettingsStore::overwritingKeepsTheOtherKeys() {
    namespace keys = penmark::settings::keys;
    // Includes an empty signature and two equal names, which must not be dropped or merged when
    // the file is written again.
    const QList<QPair<QString, QString>> datas = {
        {keys::SignatureKey(1), QStringLiteral("one\r\nline 2")},
        {keys::SignatureKey(2), QStringLiteral("two")},
        {keys::SignatureKey(3), QString()},
        {keys::SignatureNameKey(1), QStringLiteral("Mail")},
        {keys::SignatureNameKey(2), QStringLiteral("Mail")},
        {keys::SignatureNameKey(3), QStringLiteral("Office, Tokyo")},
        {keys::ADSymbolKey(), QStringLiteral("> ")},
        {keys::DSymbolKey(), QStringLiteral(">>")},
        {keys::TelSignKey(), QStringLiteral("2")},
    };
    for (const auto& [key, value] : datas) {
        QVERIFY(SaveSetting(kApp, keys::DatasSection(), key, value));
    }
    QVERIFY(
        SaveSetting(kApp, keys::StartupSection(), keys::PositionXKey(), QStringLiteral("1365")));
    QVERIFY(
        SaveSetting(kApp, keys::StartupSection(), keys::PositionYKey(), QStringLiteral("2025")));
    // Overwrites a key that lies between others in the file; all the rest must come out of this
    // save as they went in.
    QVERIFY(SaveSetting(kApp, keys::DatasSection(), keys::SignatureKey(2),
                        QStringLiteral("two, again")));

    for (const auto& [key, value] : datas) {
        // One entry of the table is out of date after the overwrite, so its expected value is
        // replaced here.
        const QString expected =
            key == keys::SignatureKey(2) ? QStringLiteral("two, again") : value;
        QVERIFY2(ProbeGet(keys::DatasSection(), key) == expected, qPrintable(key));
    }
    QCOMPARE(ProbeGet(keys::StartupSection(), keys::PositionXKey()), QStringLiteral("1365"));
    QCOMPARE(ProbeGet(keys::StartupSection(), keys::PositionYKey()), QStringLiteral("2025"));
}

void TstSettingsStore::nothingLeftBesideTheFile() {
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("x")));
    // The first save creates the file and the second replaces it; both must clear away whatever
    // they used on the way.
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("y")));
    // Hidden names have to be listed too: the temporary name the store uses, .Penmark.ini.new,
    // begins with a dot.
    const QStringList entries =
        QDir(QFileInfo(IniPath()).absolutePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(entries, QStringList{QStringLiteral("Penmark.ini")});
}

void TstSettingsStore::handEditedLineReadsAsWritten_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("Penmark1=plain text") << QStringLiteral("plain text");
    QTest::newRow("comma and space")
        << QByteArray("Penmark1=Regards, Taro") << QStringLiteral("Regards, Taro");
    // The empty part between the two commas has to survive, which it would not if the value were
    // split and joined carelessly.
    QTest::newRow("commas without spaces")
        << QByteArray("Penmark1=a,b,,c") << QStringLiteral("a,b,,c");
    QTest::newRow("comma at the end")
        << QByteArray("Penmark1=Regards,") << QStringLiteral("Regards,");
    QTest::newRow("blanks inside kept, at the ends dropped")
        << QByteArray("Penmark1=  Regards,   Taro  \t") << QStringLiteral("Regards,   Taro");
    // The quotes go and what stands between them stays, so the comma and the blank outside the
    // quotes are part of the value.
    QTest::newRow("quoted parts") << QByteArray("Penmark1=\"Regards\", \"Taro\"")
                                  << QStringLiteral("Regards, Taro");
    // The quoted part holds " Regards ," and the rest adds ", Taro ". The blank at the very end
    // stays because the value has a quoted part; in the unquoted row above the end blanks are
    // dropped.
    QTest::newRow("quoted blanks")
        << QByteArray("Penmark1=\" Regards ,\", Taro ") << QStringLiteral(" Regards ,, Taro ");
    QTest::newRow("escapes") << QByteArray("Penmark1=Tokyo,\\r\\nJapan\\t\\\"x\\\"")
                             << QStringLiteral("Tokyo,\r\nJapan\t\"x\"");
    QTest::newRow("Japanese") << QByteArray("Penmark1=山田、太郎,　東京")
                              << QStringLiteral("山田、太郎,\u3000東京");
    // This row and the next give the same text: "@@" at the start stands for one "@", and an "@"
    // before an unknown word stands for itself.
    QTest::newRow("escaped @") << QByteArray("Penmark1=@@home, office")
                               << QStringLiteral("@home, office");
    QTest::newRow("@ word") << QByteArray("Penmark1=@home, office")
                            << QStringLiteral("@home, office");
    QTest::newRow("@Invalid()") << QByteArray("Penmark1=@Invalid()")
                                << QStringLiteral("@Invalid()");
    QTest::newRow("@ByteArray()") << QByteArray("Penmark1=@ByteArray(abc)")
                                  << QStringLiteral("@ByteArray(abc)");
    // One row entry holds two lines, since the test puts a line break only after the whole entry.
    QTest::newRow("the last line counts")
        << QByteArray("Penmark1=a, b\nPenmark1=c, d") << QStringLiteral("c, d");
    QTest::newRow("semicolon ends the value")
        << QByteArray("Penmark1=a, b;c") << QStringLiteral("a, b");
    // The backslash and the line break vanish together. The blank before them and the blank that
    // begins the next line both stay, which makes two.
    QTest::newRow("escaped line break continues it")
        << QByteArray("Penmark1=a, \\\n b") << QStringLiteral("a,  b");
    QTest::newRow("blanks around the key")
        << QByteArray("  Penmark1 = Regards, Taro") << QStringLiteral("Regards, Taro");
}

void TstSettingsStore::handEditedLineReadsAsWritten() {
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    // The sections before and after set the same key to other texts with commas, so a reader that
    // looked in the wrong section would return "wrong, one" or "other, one".
    QVERIFY(WriteFile(IniPath(), "[Startup]\nPenmark1=wrong, one\n[Datas]\n" + line +
                                     "\n[Other]\nPenmark1=other, one\n"));
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing), expected);
}

void TstSettingsStore::damagedFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("penmark1");  // what Datas/Penmark1 reads, kMissing: the default
    // Whether QSettings itself finds a format error: the lines it cannot read are damage to the
    // store as well; bytes that are not UTF-8 are damage to the store alone.
    QTest::addColumn<bool>("qtFormatError");

    QString withNul = QStringLiteral("a");
    withNul += QChar(0);
    withNul += QStringLiteral("b");

    // The header is damaged, but its name is still taken as Datas, so the value below it can be
    // read.
    QTest::newRow("section without ]")
        << QByteArray("[Datas\nPenmark1=x\n") << true << QStringLiteral("x") << true;
    // With "=1" behind the name the header no longer stands for Datas, and the key below it is not
    // found there.
    QTest::newRow("section without ] but with =")
        << QByteArray("[Datas=1\nPenmark1=x\n") << true << kMissing << true;
    QTest::newRow("line without =")
        << QByteArray("[Datas]\nPenmark1=x\ngarbage\n") << true << QStringLiteral("x") << true;
    // Damage counts wherever it is, even in a section that neither the read nor the save asks for.
    QTest::newRow("bad line in another section")
        << QByteArray("[Startup]\ngarbage\n[Datas]\nPenmark1=x\n") << true << QStringLiteral("x")
        << true;
    QTest::newRow("hash comment") << QByteArray("# my settings\n[Datas]\nPenmark1=x\n") << true
                                  << QStringLiteral("x") << true;
    // The length 18 is given because the bytes contain NULs, the very first one included.
    QTest::newRow("binary junk") << QByteArray(
                                        "\x00\x01\x02\x03\xff\xfe\xfd\n\x89PNG\r\n\x1a\n\x00\x00",
                                        18)
                                 << true << kMissing << true;
    QTest::newRow("junk before a good section")
        << Bytes("\x7f\x00junk\xff\n[Datas]\nPenmark1=x\n") << true << QStringLiteral("x") << true;
    // A NUL is odd but legal in a value, so this is no damage. The 21 bytes are counted by hand
    // for the same reason as above.
    QTest::newRow("NUL in a value") << QByteArray(
                                           "[Datas]\nPenmark1=a\0"
                                           "b\n",
                                           21)
                                    << false << withNul << false;
    // Bytes that are not UTF-8 and not Shift_JIS either: what is UTF-8 is read, the rest stands
    // as U+FFFD, and the file is kept aside before it is written again.
    QTest::newRow("invalid UTF-8 in a value") << QByteArray("[Datas]\nPenmark1=\xff\xfeok\n")
                                              << true << QStringLiteral("\ufffd\ufffdok") << false;
    // The two bytes begin a character of three. Each of them becomes one U+FFFD, and the line
    // break after them still ends the line.
    QTest::newRow("UTF-8 sequence cut short at the end of a value")
        << QByteArray("[Datas]\nPenmark1=山田\xe3\x81\n") << true
        << QStringLiteral("山田\ufffd\ufffd") << false;
    // Here the data stops in the middle of the character, so the decoder has to deal with the end
    // of the input instead of a wrong next byte.
    QTest::newRow("UTF-8 sequence cut short at the end of the file")
        << QByteArray("[Datas]\nPenmark1=山田\xe3\x81") << true
        << QStringLiteral("山田\ufffd\ufffd") << false;
    // The pair C0 AF is a forbidden longer spelling of "/". It must become two replacement
    // characters and not a slash.
    QTest::newRow("overlong UTF-8 form") << QByteArray(
                                                "[Datas]\nPenmark1=東京都\xc0\xaf"
                                                "b\n")
                                         << true << QStringLiteral("東京都\ufffd\ufffdb") << false;
    // An open quote runs on to the end of the file, so the Penmark2 line is part of the text and
    // not a key of its own. QSettings reads it that way as well, and neither calls it damage.
    QTest::newRow("quote running over lines")
        << QByteArray("[Datas]\nPenmark1=\"open\nPenmark2=y\n") << false
        << QStringLiteral("open\nPenmark2=y\n") << false;
    QTest::newRow("comments and blank lines")
        << QByteArray("; comment\n\n[Datas]\n; another\nPenmark1=x\n\n") << false
        << QStringLiteral("x") << false;
    // QSettings of Qt 6.4 reads the section but reports the byte order mark as a bad line; the
    // store reads the file as the UTF-8 it says it is, and writes it again without the mark.
    QTest::newRow("byte order mark before the first section")
        << QByteArray("\xef\xbb\xbf[Datas]\nPenmark1=x\n") << false << QStringLiteral("x") << true;
    // The "=" makes the marked line a setting for QSettings, so unlike in the row above it finds
    // no format error.
    QTest::newRow("byte order mark before a general key")
        << QByteArray("\xef\xbb\xbfTop=1\n[Datas]\nPenmark1=x\n") << false << QStringLiteral("x")
        << false;
    // Both columns are true, but for different causes: QSettings objects to the mark, the store to
    // the byte FF.
    QTest::newRow("byte order mark and bytes that are not UTF-8")
        << QByteArray("\xef\xbb\xbf[Datas]\nPenmark1=x\xff\n") << true << QStringLiteral("x\ufffd")
        << true;
    // Keys set twice by hand: the last line counts, as for QSettings, and the file is kept
    // aside with the earlier lines before it is written again.
    QTest::newRow("key set twice") << QByteArray("[Datas]\nPenmark1=old\nPenmark1=new\n") << true
                                   << QStringLiteral("new") << false;
    QTest::newRow("key set in a repeated section")
        << QByteArray("[Datas]\nPenmark1=old\n[Startup]\nConfig_X1=1\n[Datas]\nPenmark1=new\n")
        << true << QStringLiteral("new") << false;
    // The line under [Datas] wins although the general one comes later. The losing value would
    // vanish at the next write, so the file counts as damaged.
    QTest::newRow("key set in the general section and in its own")
        << QByteArray("[Datas]\nPenmark1=new\n[General]\nDatas\\Penmark1=old\n") << true
        << QStringLiteral("new") << false;
    // A repeated header alone loses nothing, since both blocks can be joined.
    QTest::newRow("section repeated without a key set twice")
        << QByteArray("[Datas]\nPenmark1=x\n[Startup]\nConfig_X1=1\n[Datas]\nPenmark2=y\n") << false
        << QStringLiteral("x") << false;
    QTest::newRow("CR LF line ends")
        << QByteArray("[Datas]\r\nPenmark1=x\r\n") << false << QStringLiteral("x") << false;
    QTest::newRow("key without a name")
        << QByteArray("[Datas]\n=x\nPenmark1=y\n") << false << QStringLiteral("y") << false;
    // A key that ends with "/" cannot be written again in the file's form (its backslash
    // would escape the "="): the file is kept aside before it loses that line.
    QTest::newRow("key that cannot be written again")
        << QByteArray("[Datas]\nPenmark1=x\nSign1/=y\n") << true << QStringLiteral("x") << false;
    // An empty file is a valid start: there is nothing to keep aside, and the save just fills it.
    QTest::newRow("empty file") << QByteArray() << false << kMissing << false;
    QTest::newRow("only blanks") << QByteArray("  \n\n\t\r\n") << false << kMissing << false;
}

void TstSettingsStore::damagedFile() {
    QFETCH(QByteArray, content);
    QFETCH(bool, damaged);
    QFETCH(QString, penmark1);
    QFETCH(bool, qtFormatError);

    QVERIFY(WriteFile(IniPath(), content));
    // The row's verdict on the lines is the one QSettings itself reaches in a fresh process.
    QCOMPARE(ProbeStatus().value_or(-1),
             qtFormatError ? int(QSettings::FormatError) : int(QSettings::NoError));

    // Read before the save, so this process has already seen the file when it comes to write it.
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing), penmark1);

    const QString copyPath = IniPath() + QStringLiteral(".damaged");
    {
        FailureRecorder recorder;
        // Saves a key that is in none of the rows, so Penmark1 survives only if the store carries
        // over what it read.
        QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Sign1Menu"), QStringLiteral("new")));
        if (damaged) {
            // The save succeeds and still reports: a report about a set-aside file is a notice,
            // not a failed save.
            QCOMPARE(recorder.failures.size(), 1);
            const StoreFailure& failure = recorder.failures.first();
            QCOMPARE(failure.kind, StoreFailure::Kind::DamagedFileSetAside);
            QCOMPARE(failure.file, IniPath());
            QCOMPARE(failure.keptAs, copyPath);
            QVERIFY(!failure.reason.isEmpty());
            // The copy must hold the original bytes, including those the reader could not make
            // sense of.
            QCOMPARE(ReadFile(copyPath), content);
        } else {
            QVERIFY(recorder.failures.isEmpty());
            QVERIFY(!QFileInfo::exists(copyPath));
        }
    }

    // Whatever the file looked like before, QSettings has to accept it without an error now.
    QCOMPARE(ProbeStatus().value_or(-1), int(QSettings::NoError));
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Sign1Menu")), QStringLiteral("new"));
    // What could be read is still there after the write.
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Penmark1")), penmark1);

    // The second save finds the file that the first one wrote, which must be clean by the store's
    // own rules: no report, and no second copy under the next name.
    FailureRecorder recorder;
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Sign2Menu"), QStringLiteral("newer")));
    QVERIFY(recorder.failures.isEmpty());
    QVERIFY(!QFileInfo::exists(copyPath + QStringLiteral(".2")));
}

void TstSettingsStore::damageAlreadyParsedInThisProcess() {
    // QSettings reports a parse error only to the object that parses the section first; here the
    // reads have parsed everything before the write.
    const QByteArray content("[Startup]\ngarbage\nConfig_X1=5\n[Datas]\nPenmark1=x\n");
    QVERIFY(WriteFile(IniPath(), content));
    // These two reads touch both sections, so any parse error has been met before the save begins.
    QCOMPARE(GetSetting(kApp, kStartup, QStringLiteral("Config_X1"), 0), QStringLiteral("5"));
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing), QStringLiteral("x"));

    FailureRecorder recorder;
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("y")));
    QCOMPARE(recorder.failures.size(), 1);
    QCOMPARE(recorder.failures.first().kind, StoreFailure::Kind::DamagedFileSetAside);
    QCOMPARE(ReadFile(IniPath() + QStringLiteral(".damaged")), content);
    // Config_X1 stands after the bad line in the same section, so this shows that reading goes on
    // past the damage.
    QCOMPARE(ProbeGet(kStartup, QStringLiteral("Config_X1")), QStringLiteral("5"));
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Penmark1")), QStringLiteral("y"));
}

void TstSettingsStore::repeatedKeysAreNamed() {
    const QByteArray content(
        "[Datas]\nPenmark1=first\nSign1Menu=a\nPenmark1=second\nSign1Menu=b\nPenmark1=third\n");
    QVERIFY(WriteFile(IniPath(), content));
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing),
             QStringLiteral("third"));
    FailureRecorder recorder;
    // Changes neither of the repeated keys; the earlier lines are lost simply because the file is
    // written again.
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("TelSign"), QStringLiteral("2")));
    QCOMPARE(recorder.failures.size(), 1);
    const StoreFailure& failure = recorder.failures.first();
    QCOMPARE(failure.kind, StoreFailure::Kind::DamagedFileSetAside);
    // Penmark1 stands on three lines and Sign1Menu on two, yet each is named once.
    QCOMPARE(failure.reason,
             QStringLiteral("the keys \"Datas/Penmark1\", \"Datas/Sign1Menu\" are set on more than "
                            "one line, and only the last value was kept"));
    QCOMPARE(ReadFile(failure.keptAs), content);
    // What the program showed before the save is what the file holds after it.
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Penmark1")), QStringLiteral("third"));
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Sign1Menu")), QStringLiteral("b"));
    // Counted in the raw bytes, because a reader returns the last value and would not reveal an
    // older line that was left in.
    QCOMPARE(ReadFile(IniPath())->count("Penmark1="), 1);
}

void TstSettingsStore::byteOrderMarkIsDropped() {
    QVERIFY(WriteFile(IniPath(), "\xef\xbb\xbf[Datas]\r\nPenmark1=\xe5\xb1\xb1\xe7\x94\xb0\r\n"));
    FailureRecorder recorder;
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("TelSign"), QStringLiteral("2")));
    QVERIFY(recorder.failures.isEmpty());
    // Besides the missing mark, the line ends have changed from CR LF to LF, and the new key
    // follows the old one in its section. The Japanese letters stay as UTF-8 and are not turned
    // into escapes.
    QCOMPARE(ReadFile(IniPath()),
             QByteArray("[Datas]\nPenmark1=\xe5\xb1\xb1\xe7\x94\xb0\nTelSign=2\n"));
    QCOMPARE(ProbeStatus().value_or(-1), int(QSettings::NoError));
}

void TstSettingsStore::failedSyncIsAFailedSave_data() {
    QTest::addColumn<int>("failingSync");
    // A pattern in which %1 becomes the folder and %2 the system's text for EIO.
    QTest::addColumn<QString>("reason");
    // Whether the file has new content although the save is reported as failed.
    QTest::addColumn<bool>("replaced");
    // A clean file: the first sync is the new file's, the second the folder's after the rename.
    QTest::newRow("the new file's sync")
        << 1 << QStringLiteral("cannot write 30 bytes in the folder \"%1\": %2") << false;
    // The rename has already happened, so the new content is visible, but the folder entry may not
    // outlive a power cut. That is why the save may not claim success.
    QTest::newRow("the folder's sync after the rename")
        << 2
        << QStringLiteral(
               "the file was replaced, but the folder \"%1\" could not be written to the disk: %2")
        << true;
}

void TstSettingsStore::failedSyncIsAFailedSave() {
    QFETCH(int, failingSync);
    QFETCH(QString, reason);
    QFETCH(bool, replaced);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) {
        QSKIP("strace is not installed (scripts/deps.sh test installs it)");
    }
    const QByteArray old("[Datas]\nPenmark1=x\n");
    QVERIFY(WriteFile(IniPath(), old));
    // The disk fails one sync of the save with EIO (strace's fault injection).
    QProcess process;
    QProcessEnvironment environment = ProbeEnvironment(configHome_, Home());
    // LeakSanitizer cannot run under ptrace; the sanitizer build would end the probe at its exit.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Adds to the options already there, with a colon between, so that other sanitizer settings
    // stay in force.
    environment.insert(
        QStringLiteral("ASAN_OPTIONS"),
        asan + QLatin1String(asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(environment);
    // Only fsync is traced, and "when" picks which call fails, 1 or 2. The trace itself goes to
    // /dev/null, so the probe's own lines can be read from its output.
    process.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                           QStringLiteral("/dev/null"), QStringLiteral("-e"),
                           QStringLiteral("trace=fsync"), QStringLiteral("-e"),
                           QStringLiteral("inject=fsync:error=EIO:when=%1").arg(failingSync),
                           ProbeProgram(), QStringLiteral("set"), ToHex(kDatas),
                           ToHex(QStringLiteral("Penmark2")), ToHex(QStringLiteral("y"))});
    QVERIFY(process.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    QVERIFY2(lines.contains(QStringLiteral("saved:0")), qPrintable(lines.join(u'|')));
    QCOMPARE(process.exitCode(), 3);
    // The prefix also checks the kind of the report, and the size below makes sure that there is
    // just one.
    QStringList failures = lines.filter(QStringLiteral("failure:WriteFailed:"));
    QCOMPARE(failures.size(), 1);
    const QString folder = QFileInfo(IniPath()).absolutePath();
    // The line reads failure, kind, file, reason and so on, separated by colons, so counting from
    // 0 the reason is field 3. It is in hex and therefore holds no colon.
    QCOMPARE(FromHex(failures.first().section(u':', 3, 3)),
             std::optional(reason.arg(folder, ErrnoText(EIO))));
    // For the failed file sync the old bytes must still be there; for the failed folder sync they
    // must not.
    QCOMPARE(ReadFile(IniPath()) == old, !replaced);
}

void TstSettingsStore::earlierCopiesAreKept() {
    const QString base = IniPath() + QStringLiteral(".damaged");
    // Plants two copies from earlier accidents, so the names with no number and with .2 are taken
    // before the first save.
    QVERIFY(WriteFile(base, "first copy"));
    QVERIFY(WriteFile(base + QStringLiteral(".2"), "second copy"));

    // The line "third" has no "=", which makes the file damaged and forces a copy.
    const QByteArray third("[Datas]\nthird\n");
    QVERIFY(WriteFile(IniPath(), third));
    {
        FailureRecorder recorder;
        QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("x")));
        QCOMPARE(recorder.failures.size(), 1);
        QCOMPARE(recorder.failures.first().keptAs, base + QStringLiteral(".3"));
    }
    const QByteArray fourth("[Datas]\nfourth\n");
    // Damages the file again after the store had made it clean, so another copy is due under the
    // next number.
    QVERIFY(WriteFile(IniPath(), fourth));
    {
        FailureRecorder recorder;
        QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("y")));
        QCOMPARE(recorder.failures.size(), 1);
        QCOMPARE(recorder.failures.first().keptAs, base + QStringLiteral(".4"));
    }
    // All four copies are checked by content; a copy that had replaced an older one would show
    // here.
    QCOMPARE(ReadFile(base), QByteArray("first copy"));
    QCOMPARE(ReadFile(base + QStringLiteral(".2")), QByteArray("second copy"));
    QCOMPARE(ReadFile(base + QStringLiteral(".3")), third);
    QCOMPARE(ReadFile(base + QStringLiteral(".4")), fourth);
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Penmark1")), QStringLiteral("y"));
}

void TstSettingsStore::writeFailure_data() {
    // The number selects a case in the switch of the test, because the folders can only be set up
    // once init has made the temporary folder.
    QTest::addColumn<int>("layout");
    QTest::newRow("config home below a regular file") << 0;
    QTest::newRow("program folder is a regular file") << 1;
    QTest::newRow("settings file is a folder") << 2;
    QTest::newRow("read-only folder") << 3;
}

void TstSettingsStore::writeFailure() {
    QFETCH(int, layout);
    const QString tmp = tmp_->path();
    QString expectedReason;
    switch (layout) {
        case 0:
            // The path to the config folder leads through a regular file, so no folder can be
            // created below it.
            QVERIFY(WriteFile(tmp + QStringLiteral("/file"), "not a folder"));
            UseConfigHome(tmp + QStringLiteral("/file/config"));
            expectedReason = ErrnoText(ENOTDIR);
            break;
        case 1:
            // Here the config folder is fine, since WriteFile creates it, but the name of the
            // program's own folder is taken by a file. The reason is the store's own sentence, not
            // a system error.
            QVERIFY(WriteFile(configHome_ + QStringLiteral("/Penmark"), "not a folder"));
            expectedReason = QStringLiteral("\"%1/Penmark\" is a file").arg(configHome_);
            break;
        case 2:
            // Makes a folder with the name of the settings file itself.
            QVERIFY(QDir().mkpath(IniPath()));
            expectedReason = ErrnoText(EISDIR);
            break;
        default:
            // Root may write in spite of the permission bits, so the save would succeed and the
            // row would fail for no fault of the store.
            if (::geteuid() == 0) {
                QSKIP("permissions do not stop root");
            }
            QVERIFY(QDir().mkpath(configHome_ + QStringLiteral("/Penmark")));
            // Reading and entering stay allowed, so the store can look for its file but cannot
            // create one.
            QVERIFY(QFile::setPermissions(configHome_ + QStringLiteral("/Penmark"),
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            expectedReason = ErrnoText(EACCES);
            break;
    }

    {
        FailureRecorder recorder;
        QVERIFY(!SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("lost")));
        QCOMPARE(recorder.failures.size(), 1);
        const StoreFailure& failure = recorder.failures.first();
        QCOMPARE(failure.kind, StoreFailure::Kind::WriteFailed);
        QCOMPARE(failure.file, IniPath());
        QVERIFY2(failure.reason.contains(expectedReason), qPrintable(failure.reason));
        // No file was set aside, so the report must not name a copy.
        QVERIFY(failure.keptAs.isEmpty());
        const QString message = penmark::settings::DescribeStoreFailure(failure);
        // The message for the user must name the file and pass on the reason, whatever words stand
        // around them.
        QVERIFY2(message.contains(IniPath()) && message.contains(failure.reason),
                 qPrintable(message));
    }
    // The value that was refused must not be visible afterwards, neither from memory here nor from
    // the disk in the other process.
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing), kMissing);
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Penmark1")), kMissing);

    // Gives the write permission back, so that cleanup can delete whatever the folder holds.
    if (layout == 3) {
        QFile::setPermissions(
            configHome_ + QStringLiteral("/Penmark"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

void TstSettingsStore::writeFailureThroughEnvironment() {
    const QString regular = tmp_->path() + QStringLiteral("/regular");
    QVERIFY(WriteFile(regular, "not a folder"));
    // Goes to the probe only; this process keeps the folder that init chose.
    const QString configHome = regular + QStringLiteral("/config");

    const ProbeRun run = RunProbe(
        {QStringLiteral("set"), ToHex(kDatas), ToHex(QStringLiteral("Penmark1")), ToHex(kApp)},
        configHome, Home());
    QVERIFY2(run.finished, qPrintable(run.errorOutput));
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.Field(QStringLiteral("saved")), QStringLiteral("0"));
    const QStringList failures = run.All(QStringLiteral("failure"));
    QCOMPARE(failures.size(), 1);
    const QStringList parts = failures.first().split(u':');
    // The parts are kind, file, reason and the name of a copy. The texts are in hex, so a colon in
    // a path or a reason cannot add a part.
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts[0], QStringLiteral("WriteFailed"));
    QCOMPARE(FromHex(parts[1]), IniPathIn(configHome));
    const std::optional<QString> reason = FromHex(parts[2]);
    QVERIFY(reason);
    QVERIFY2(reason->contains(ErrnoText(ENOTDIR)), qPrintable(*reason));
    // The store must not have removed or replaced the file that stood in its way.
    QVERIFY(QFileInfo(regular).isFile());
}

namespace {

// A small tmpfs mounted on a temporary folder, for the tests that need a full or read-only disk.
class TmpfsMount {
  public:
    explicit TmpfsMount(const QString& point) : point_(point) {}
    // Runs at the end of the test function, also when a check or a skip returns early, and so
    // before cleanup deletes the folder that holds the mount point.
    ~TmpfsMount() {
        if (mounted_) {
            Run({QStringLiteral("umount"), point_});
        }
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    // Empty on success, else what went wrong.
    QString Mount(const QString& size) {
        // The mount point must exist before mount is called. The size is passed on as tmpfs
        // understands it, for example "64k".
        if (!QDir().mkpath(point_)) {
            return QStringLiteral("cannot create %1").arg(point_);
        }
        const QString error =
            Run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"),
                 QStringLiteral("-o"), QStringLiteral("size=") + size, QStringLiteral("tmpfs"),
                 point_});
        // Set only on success, so the destructor does not try to unmount what was never mounted.
        // Without the right to mount, the error text becomes the reason for the skip.
        mounted_ = error.isEmpty();
        return error;
    }
    QString RemountReadOnly() {
        return Run(
            {QStringLiteral("mount"), QStringLiteral("-o"), QStringLiteral("remount,ro"), point_});
    }

  private:
    static QString Run(const QStringList& command) {
        QProcess process;
        process.start(command.first(), command.mid(1));
        // Also false when the program could not be started at all; errorString tells the two
        // apart.
        if (!process.waitForFinished(60000)) {
            return QStringLiteral("%1 did not run: %2").arg(command.first(), process.errorString());
        }
        // Tools such as mount explain a refusal on their error output, so that text is passed on.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            return QStringLiteral("%1 failed: %2")
                .arg(command.join(u' '),
                     QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        }
        return QString();
    }

    QString point_;
    bool mounted_ = false;
};

// Fills the file system that holds folder until no byte is left.
bool FillUp(const QString& folder) {
    // The tests delete this file by its name to get their space back, so the name must stay as it
    // is.
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const QByteArray block(4096, 'f');
    for (;;) {
        // Writes directly, without the buffer of a file class, so each result is the file system's
        // own answer.
        const ssize_t written = ::write(fd, block.constData(), static_cast<size_t>(block.size()));
        if (written < 0) {
            // Taken before the close, which may change errno. Any other error means that the disk
            // was not filled, and the caller's check fails.
            const bool full = errno == ENOSPC;
            ::close(fd);
            return full;
        }
        if (written < block.size()) {
            // A short write: the next one reports why.
            continue;
        }
    }
}

}  // namespace

void TstSettingsStore::fullDisk() {
    TmpfsMount mount(tmp_->path() + QStringLiteral("/mnt"));
    // Small enough to be filled at once, yet with room for the first save.
    const QString error = mount.Mount(QStringLiteral("64k"));
    if (!error.isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("needs a tmpfs mount: ") + error));
    }
    UseConfigHome(tmp_->path() + QStringLiteral("/mnt/config"));

    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("before")));
    // Kept as bytes, so the comparison after the failed save covers the whole file and not just
    // one key.
    const std::optional<QByteArray> saved = ReadFile(IniPath());
    QVERIFY(saved);
    QVERIFY(FillUp(tmp_->path() + QStringLiteral("/mnt")));

    {
        FailureRecorder recorder;
        // 8000 characters of three UTF-8 bytes each are 24000 bytes, for which a filled disk has
        // no room.
        QVERIFY(!SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QString(8000, u'あ')));
        QCOMPARE(recorder.failures.size(), 1);
        const StoreFailure& failure = recorder.failures.first();
        QCOMPARE(failure.kind, StoreFailure::Kind::WriteFailed);
        QCOMPARE(failure.file, IniPath());
        QVERIFY2(failure.reason.contains(ErrnoText(ENOSPC)), qPrintable(failure.reason));
    }
    // The file is untouched.
    QCOMPARE(ReadFile(IniPath()), saved);
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Penmark1")), QStringLiteral("before"));

    // With the space back, the same key can be saved: the failure must leave nothing behind that
    // blocks the store.
    QVERIFY(QFile::remove(tmp_->path() + QStringLiteral("/mnt/filler")));
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("after")));
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Penmark1")), QStringLiteral("after"));
}

void TstSettingsStore::readOnlyFileSystem_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("intact file") << QByteArray("[Datas]\nPenmark1=before\n") << false;
    // The damaged row asks for two writes, the copy and the new file, and neither is possible.
    QTest::newRow("damaged file") << QByteArray("[Datas]\nPenmark1=before\njunk\n") << true;
}

void TstSettingsStore::readOnlyFileSystem() {
    QFETCH(QByteArray, content);
    QFETCH(bool, damaged);

    TmpfsMount mount(tmp_->path() + QStringLiteral("/mnt"));
    const QString error = mount.Mount(QStringLiteral("64k"));
    if (!error.isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("needs a tmpfs mount: ") + error));
    }
    UseConfigHome(tmp_->path() + QStringLiteral("/mnt/config"));
    // The file has to be planted before the remount, after which nothing can be written.
    QVERIFY(WriteFile(IniPath(), content));
    QCOMPARE(mount.RemountReadOnly(), QString());

    {
        FailureRecorder recorder;
        QVERIFY(!SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("lost")));
        QCOMPARE(recorder.failures.size(), 1);
        const StoreFailure& failure = recorder.failures.first();
        QCOMPARE(failure.kind, StoreFailure::Kind::WriteFailed);
        QCOMPARE(failure.file, IniPath());
        QVERIFY2(failure.reason.contains(ErrnoText(EROFS)), qPrintable(failure.reason));
        // If the copy of a damaged file cannot be made, the save stops there and the reason says
        // so. An intact file must not be called damaged.
        QCOMPARE(failure.reason.contains(QStringLiteral("damaged")), damaged);
    }
    QCOMPARE(ReadFile(IniPath()), content);
    // A copy that could not be written must not leave an empty or partial file under its name.
    QVERIFY(!QFileInfo::exists(IniPath() + QStringLiteral(".damaged")));
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Penmark1")), QStringLiteral("before"));
}

namespace {

// Every name in folder, hidden ones too.
QStringList EntriesOf(const QString& folder) {
    // Sorted by name, so that the lists can be compared directly. The System flag adds entries
    // that are neither plain files nor folders.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// One value per configuration key, made of prefix and key: with "first " the value of Penmark1 is
// "first Penmark1".
QList<penmark::settings::SettingValue> Configuration(const QString& prefix) {
    QList<penmark::settings::SettingValue> values;
    for (const QString& key : ConfigurationKeys()) {
        values.append({kDatas, key, prefix + key});
    }
    return values;
}

}  // namespace

void TstSettingsStore::shiftJisFile_data() {
    // Also what QStringEncoder gets as input, so every character used must exist in Shift_JIS.
    QTest::addColumn<QString>("text");  // the file's text before it is put into Shift_JIS
    QTest::addColumn<QString>("penmark1");
    // "表" and "ソ" end in the byte 0x5C, the backslash of the INI escapes.
    QTest::newRow("signature with kanji and a CR LF escape")
        << QStringLiteral("[Datas]\r\nPenmark1=山田\u3000太郎\\r\\n表示部\r\nSign1Menu=会社\r\n")
        << QStringLiteral("山田\u3000太郎\r\n表示部");
    QTest::newRow("half-width katakana and symbols")
        << QStringLiteral("[Datas]\nPenmark1=ｿﾌﾄ ソフト ①～\nSign1Menu=x\n")
        << QStringLiteral("ｿﾌﾄ ソフト ①～");
}

void TstSettingsStore::shiftJisFile() {
    QFETCH(QString, text);
    QFETCH(QString, penmark1);
    if (!penmark::settings::ini::CanReadShiftJis()) {
        QSKIP("this Qt library has no Shift_JIS converter (built without ICU)");
    }
    QStringEncoder toShiftJis("Shift_JIS");
    // Assigning to QByteArray is what runs the conversion, so hasError can be asked only after
    // this line.
    const QByteArray content = toShiftJis(text);
    QVERIFY(!toShiftJis.hasError());
    // Makes sure that the row tests what it should: if the bytes happened to be valid UTF-8,
    // nothing would point to another encoding.
    QVERIFY(penmark::settings::ini::ScanUtf8(content).invalid > 0);
    QVERIFY(WriteFile(IniPath(), content));

    // The bytes have to be turned into text before escapes are looked for. Otherwise the second
    // byte of such a kanji would count as a backslash and eat the character after it.
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing), penmark1);
    {
        FailureRecorder recorder;
        // Saves a key in another section, so the Japanese values are rewritten only because the
        // file changes its encoding.
        QVERIFY(SaveSetting(kApp, kStartup, QStringLiteral("Config_X1"), QStringLiteral("15")));
        QCOMPARE(recorder.failures.size(), 1);
        const StoreFailure& failure = recorder.failures.first();
        QCOMPARE(failure.kind, StoreFailure::Kind::DamagedFileSetAside);
        // The reason must name the encoding, as that is what tells the user why there is a copy.
        QVERIFY2(failure.reason.contains(QStringLiteral("Shift_JIS")), qPrintable(failure.reason));
        QCOMPARE(ReadFile(failure.keptAs), content);
    }
    // Written again in UTF-8, every value as it was read.
    const std::optional<QByteArray> written = ReadFile(IniPath());
    QVERIFY(written);
    QCOMPARE(penmark::settings::ini::ScanUtf8(*written).invalid, 0);
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Penmark1")), penmark1);
    QCOMPARE(ProbeGet(kStartup, QStringLiteral("Config_X1")), QStringLiteral("15"));
    QCOMPARE(ProbeStatus().value_or(-1), int(QSettings::NoError));
}

void TstSettingsStore::textThatCannotBeStored() {
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("before")));
    const std::optional<QByteArray> saved = ReadFile(IniPath());
    FailureRecorder recorder;
    QString halfPair = QStringLiteral("a");
    // Half of a surrogate pair stands for no character and has no UTF-8 form, so it could not come
    // back as it was.
    halfPair += QChar(0xD800);
    // The second value is harmless, but the two belong to one save: a refusal of the first must
    // keep both out of the file.
    QVERIFY(!penmark::settings::SaveSettings(
        kApp, {{kDatas, QStringLiteral("Penmark1"), halfPair},
               {kDatas, QStringLiteral("Penmark2"), QStringLiteral("b")}}));
    QCOMPARE(recorder.failures.size(), 1);
    // The report has to say which of the values was refused.
    QVERIFY2(recorder.failures.first().reason.contains(QStringLiteral("Penmark1")),
             qPrintable(recorder.failures.first().reason));
    QCOMPARE(ReadFile(IniPath()), saved);
}

void TstSettingsStore::configurationSavedTogether() {
    QVERIFY(penmark::settings::SaveSettings(kApp, Configuration(QStringLiteral("first "))));
    // These bytes also become the file on the small disk further down, so both halves of the test
    // start from the same configuration.
    const std::optional<QByteArray> first = ReadFile(IniPath());
    QVERIFY(first);
    for (const QString& key : ConfigurationKeys()) {
        QCOMPARE(ProbeGet(kDatas, key), QStringLiteral("first ") + key);
    }

    // A disk too full for the new values keeps every old one.
    TmpfsMount mount(tmp_->path() + QStringLiteral("/mnt"));
    // Without a mount only the second half is left out; the checks above have run by then.
    if (const QString error = mount.Mount(QStringLiteral("64k")); !error.isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("needs a tmpfs mount: ") + error));
    }
    UseConfigHome(tmp_->path() + QStringLiteral("/mnt/config"));
    // Planted before the disk is filled, or there would be no old configuration to protect.
    QVERIFY(WriteFile(IniPath(), *first));
    QVERIFY(FillUp(tmp_->path() + QStringLiteral("/mnt")));
    {
        FailureRecorder recorder;
        QList<penmark::settings::SettingValue> values = Configuration(QStringLiteral("second "));
        // 20000 characters of three bytes are 60000 bytes. Just the last value is too long, so a
        // store that wrote value by value might get the others in and leave a mixture.
        values.last().value = QString(20000, u'長');
        QVERIFY(!penmark::settings::SaveSettings(kApp, values));
        QCOMPARE(recorder.failures.size(), 1);
        QVERIFY2(recorder.failures.first().reason.contains(ErrnoText(ENOSPC)),
                 qPrintable(recorder.failures.first().reason));
    }
    QCOMPARE(ReadFile(IniPath()), first);
    for (const QString& key : ConfigurationKeys()) {
        QCOMPARE(GetSetting(kApp, kDatas, key, kMissing), QStringLiteral("first ") + key);
    }
}

void TstSettingsStore::failedSaveIsNotSeenLater() {
    TmpfsMount mount(tmp_->path() + QStringLiteral("/mnt"));
    if (const QString error = mount.Mount(QStringLiteral("64k")); !error.isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("needs a tmpfs mount: ") + error));
    }
    UseConfigHome(tmp_->path() + QStringLiteral("/mnt/config"));
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("kept")));
    QVERIFY(FillUp(tmp_->path() + QStringLiteral("/mnt")));
    {
        FailureRecorder recorder;
        // 30000 bytes, which find no room on the filled disk.
        QVERIFY(!SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QString(30000, u'x')));
    }
    // The value that could not be saved is nowhere: not in this process, and not in the next
    // save once there is room again.
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing),
             QStringLiteral("kept"));
    QVERIFY(QFile::remove(tmp_->path() + QStringLiteral("/mnt/filler")));
    // Saves another key. If the refused text were still waiting in memory, this save would carry
    // it into the file.
    QVERIFY(SaveSetting(kApp, kStartup, QStringLiteral("Config_X1"), QStringLiteral("30")));
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Penmark1")), QStringLiteral("kept"));
    QCOMPARE(ProbeGet(kStartup, QStringLiteral("Config_X1")), QStringLiteral("30"));
}

void TstSettingsStore::fileReplacedWithSameSizeAndTime() {
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("aaaa")));
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing),
             QStringLiteral("aaaa"));
    // Taken after the store's own save and read, so it holds the time the store may have seen.
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(IniPath()).constData(), &before), 0);

    // Another program puts a file of the same size in place and gives it the same time, as
    // cp -p and rsync -a do.
    const std::optional<QByteArray> old = ReadFile(IniPath());
    QVERIFY(old);
    QByteArray replaced = *old;
    // Both texts have four letters, so the size of the file does not change.
    replaced.replace("aaaa", "bbbb");
    QVERIFY(WriteFile(IniPath(), replaced));
    // utimensat expects the access time first and the modification time second. The change time
    // cannot be set this way.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(IniPath()).constData(), times, 0), 0);

    // A reader that judged a change by size and modification time would still answer "aaaa".
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing),
             QStringLiteral("bbbb"));
    // The save must start from the file as it is now. Starting from older content, it would
    // quietly undo the other program's change.
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Sign1Menu"), QStringLiteral("m")));
    QCOMPARE(ProbeGet(kDatas, QStringLiteral("Penmark1")), QStringLiteral("bbbb"));
}

void TstSettingsStore::locks_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("lock file of an earlier version left empty") << QStringLiteral("empty");
    QTest::newRow("lock file with garbage") << QStringLiteral("garbage");
    QTest::newRow("lock holder killed") << QStringLiteral("killed");
    QTest::newRow("lock held") << QStringLiteral("held");
}

void TstSettingsStore::locks() {
    QFETCH(QString, situation);
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("before")));
    const QString folder = QFileInfo(IniPath()).absolutePath();
    QProcess holder;
    if (situation == QLatin1String("empty")) {
        // Leftover files with these names must not stop a save; the lock that counts is the one on
        // the folder.
        QVERIFY(WriteFile(IniPath() + QStringLiteral(".lock"), QByteArray()));
        QVERIFY(WriteFile(IniPath() + QStringLiteral(".lock.rmlock"), QByteArray()));
    } else if (situation == QLatin1String("garbage")) {
        QVERIFY(WriteFile(IniPath() + QStringLiteral(".lock"), "\xff\x00garbage\n99999999\n"));
    } else {
        // Another process takes the folder's lock, as a save does.
        const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
        if (flock.isEmpty()) {
            QSKIP("needs flock (util-linux)");
        }
        // With --no-fork the flock process itself becomes the shell, and exec turns that into
        // sleep, so one process holds the lock and killing it leaves no child that still has it.
        holder.start(flock, {QStringLiteral("--exclusive"), QStringLiteral("--no-fork"), folder,
                             QStringLiteral("sh"), QStringLiteral("-c"),
                             QStringLiteral("echo locked; exec sleep 600")});
        // The word "locked" is printed once the lock is taken, so the save below cannot start too
        // early.
        QVERIFY(holder.waitForReadyRead(10000));
        if (situation == QLatin1String("killed")) {
            ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
            // The kernel drops the lock when its holder ends, so the test waits for that end
            // before it saves.
            QVERIFY(holder.waitForFinished(10000));
        }
    }

    // In another process, which must be done long before a stale lock would be given up.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome_);
    process.setProcessEnvironment(environment);
    process.start(ProbeProgram(),
                  {QStringLiteral("set"), ToHex(kDatas), ToHex(QStringLiteral("Penmark1")),
                   ToHex(QStringLiteral("after"))});
    // Ten seconds is far below the 600 for which the holder would sleep, so a save that waited for
    // the lock without limit is noticed.
    const bool finished = process.waitForFinished(10000);
    // Ends the holder before any check can return from the test.
    if (holder.state() != QProcess::NotRunning) {
        holder.kill();
        holder.waitForFinished(10000);
    }
    QVERIFY2(finished, "the save waited on the lock");
    if (situation == QLatin1String("held")) {
        QCOMPARE(process.exitCode(), 3);
        // The folder is looked for in hex, as the probe prints it.
        QVERIFY2(QString::fromLatin1(process.readAllStandardOutput()).contains(ToHex(folder)),
                 "the failure names the folder");
        // A save that did not get the lock must have left the old value alone.
        QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing),
                 QStringLiteral("before"));
    } else {
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing),
                 QStringLiteral("after"));
    }
}

void TstSettingsStore::failedSaveInAnotherProcessLeavesNothing_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("full disk") << false;
    QTest::newRow("read-only disk") << true;
}

void TstSettingsStore::failedSaveInAnotherProcessLeavesNothing() {
    QFETCH(bool, readOnly);
    TmpfsMount mount(tmp_->path() + QStringLiteral("/mnt"));
    if (const QString error = mount.Mount(QStringLiteral("64k")); !error.isEmpty()) {
        QSKIP(qPrintable(QStringLiteral("needs a tmpfs mount: ") + error));
    }
    UseConfigHome(tmp_->path() + QStringLiteral("/mnt/config"));
    // Gives the folder and the file, so what is listed at the end does not depend on a first save.
    QVERIFY(SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("before")));
    const std::optional<QByteArray> saved = ReadFile(IniPath());
    if (readOnly) {
        // Comes after the save and after the bytes were read, since nothing can be written from
        // here on.
        QCOMPARE(mount.RemountReadOnly(), QString());
    } else {
        QVERIFY(FillUp(tmp_->path() + QStringLiteral("/mnt")));
    }

    const ProbeRun run = Probe({QStringLiteral("set"), ToHex(kDatas),
                                ToHex(QStringLiteral("Penmark1")), ToHex(QString(20000, u'x'))});
    QVERIFY2(run.finished, qPrintable(run.errorOutput));
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.All(QStringLiteral("failure")).size(), 1);
    // The folder must hold the old file and nothing more: no temporary name, no lock file, no
    // empty leftover.
    QCOMPARE(EntriesOf(QFileInfo(IniPath()).absolutePath()),
             QStringList{QStringLiteral("Penmark.ini")});
    QCOMPARE(ReadFile(IniPath()), saved);
}

void TstSettingsStore::killedDuringSave() {
    // Another process saves the configuration over and over and is killed at a random moment,
    // many times: the file is always one save's, whole.
    const QString folder = QFileInfo(IniPath()).absolutePath();
    // The seed fixes the delays, but not where in a save the kill falls; that still depends on the
    // machine.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> delayMs(1, 40);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome_);
    int killedAfterASave = 0;
    for (int round = 0; round < 60; ++round) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(ProbeProgram(), {QStringLiteral("cycle")});
        QVERIFY(process.waitForStarted(10000));
        // The first round gets 300 ms more, so that the probe can start and finish a save. Later
        // rounds find a file already there.
        QTest::qSleep(delayMs(random) + (round == 0 ? 300 : 0));
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(10000));
        // Confirms that the kill ended the process; a probe that had stopped by itself would make
        // the round worthless.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);

        const std::optional<QByteArray> data = ReadFile(IniPath());
        if (!data) {
            // Only the first round may find no file. Once one save is complete, a later kill must
            // leave either the old file or the new one.
            QVERIFY2(round == 0, "the file went missing");
            continue;
        }
        const QList<penmark::settings::ini::StoredSetting> settings =
            penmark::settings::ini::ReadAll(*data);
        // A file cut short could still parse without an error, so the number of settings is
        // checked as well.
        QCOMPARE(settings.size(), ConfigurationKeys().size());
        const QString first =
            penmark::settings::ini::FindText(*data, QStringLiteral("Datas/Penmark1"))
                .value_or(QString());
        // section at "#" leaves "12" with the rest of the text, and section at the CR cuts that
        // down to "12", which gives 12.
        const int generation =
            first.section(u'#', 1).section(u'\r', 0, 0).toInt();  // "Penmark1 #12\r\n..."
        for (const QString& key : ConfigurationKeys()) {
            // The number comes from Penmark1, and every other key must carry the same one. A file
            // mixed from two saves would fail at the first key of the other save.
            QCOMPARE(penmark::settings::ini::FindText(*data, kDatas + u'/' + key),
                     std::optional(CycleValue(key, generation)));
        }
        QVERIFY(!penmark::settings::ini::FindDamage(*data));
        ++killedAfterASave;
        // At most the one temporary name of a save killed just before its rename.
        QStringList entries = EntriesOf(folder);
        // Removed from the list if present, since a process that was killed cannot tidy up after
        // itself.
        entries.removeAll(QStringLiteral(".Penmark.ini.new"));
        QCOMPARE(entries, QStringList{QStringLiteral("Penmark.ini")});
    }
    // Guards against a run in which no round ever found a file and none of the checks above took
    // place.
    QVERIFY(killedAfterASave > 0);
    QVERIFY(SaveSetting(kApp, kStartup, QStringLiteral("Config_X1"), QStringLiteral("1")));
    // An undisturbed save must also clear away the name that a killed one may have left.
    QCOMPARE(EntriesOf(folder), QStringList{QStringLiteral("Penmark.ini")});
}

void TstSettingsStore::savedWithoutUnnamedFiles() {
    // Where unnamed files cannot be given a name (no /proc, as in some containers), a save and
    // the copy of a damaged file go through named files, and leave nothing behind either.
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's own runtime reads /proc (its leak check stops with a fatal error without
    // it), so a sanitizer build cannot run a program there; the plain build runs this case.
    QSKIP("the sanitizer runtime needs /proc");
#endif
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) {
        QSKIP("needs unshare (util-linux)");
    }
    // Damaged on purpose, so that one run goes through both the copy and the new file.
    const QByteArray damaged("[Datas]\nPenmark1=before\ngarbage\n");
    QVERIFY(WriteFile(IniPath(), damaged));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome_);
    process.setProcessEnvironment(environment);
    // A private mount namespace with an empty /proc; the probe itself needs no /proc.
    process.start(unshare,
                  {QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("mount -t tmpfs none /proc || exit 77; exec \"$0\" \"$@\""),
                   ProbeProgram(), QStringLiteral("set"), ToHex(kDatas),
                   ToHex(QStringLiteral("Penmark1")), ToHex(QStringLiteral("after"))});
    QVERIFY(process.waitForFinished(30000));
    // 77 comes from the script when the mount is refused. 1 with an untouched file means that
    // unshare itself was refused. A failed save ends the probe with 3, so it is not mistaken for a
    // reason to skip.
    if (process.exitCode() == 77 || (process.exitCode() == 1 && ReadFile(IniPath()) == damaged)) {
        QSKIP(qPrintable(QStringLiteral("needs a private mount namespace: ") +
                         QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
    }
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(GetSetting(kApp, kDatas, QStringLiteral("Penmark1"), kMissing),
             QStringLiteral("after"));
    // The copy must be complete here too, although it was made by the other route.
    QCOMPARE(ReadFile(IniPath() + QStringLiteral(".damaged")), damaged);
    QCOMPARE(EntriesOf(QFileInfo(IniPath()).absolutePath()),
             (QStringList{QStringLiteral("Penmark.ini"), QStringLiteral("Penmark.ini.damaged")}));
}

void TstSettingsStore::describeFailure_data() {
    // Passed as a number and turned back into the enum in the test, so the enum needs no
    // registration with Qt's type system.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("keptAs");
    QTest::addColumn<QString>("expected");

    // The reason has no full stop at its end; the message adds it.
    QTest::newRow("write failed")
        << int(StoreFailure::Kind::WriteFailed)
        << QStringLiteral("/home/taro/.config/Penmark/Penmark.ini")
        << QStringLiteral(
               "cannot write 120 bytes in the folder \"/home/taro/.config/Penmark\": "
               "No space left on device")
        << QString()
        << QStringLiteral(
               "The settings could not be saved to "
               "\"/home/taro/.config/Penmark/Penmark.ini\": cannot write 120 bytes in "
               "the folder \"/home/taro/.config/Penmark\": No space left on device.");
    // Here the reason stands in brackets in the middle of the sentence, so the same wording must
    // fit both messages. The copy is named so that the user can find it.
    QTest::newRow("damaged file set aside")
        << int(StoreFailure::Kind::DamagedFileSetAside) << QStringLiteral("/c/Penmark/Penmark.ini")
        << QStringLiteral("line 3 is neither a setting nor a comment")
        << QStringLiteral("/c/Penmark/Penmark.ini.damaged")
        << QStringLiteral(
               "The settings file \"/c/Penmark/Penmark.ini\" could not be read in full "
               "(line 3 is neither a setting nor a comment), so it was copied to "
               "\"/c/Penmark/Penmark.ini.damaged\" before being saved again.");
}

void TstSettingsStore::describeFailure() {
    QFETCH(int, kind);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QFETCH(QString, keptAs);
    QFETCH(QString, expected);

    StoreFailure failure;
    failure.kind = static_cast<StoreFailure::Kind>(kind);
    failure.file = file;
    failure.reason = reason;
    failure.keptAs = keptAs;
    QCOMPARE(penmark::settings::DescribeStoreFailure(failure), expected);
}

void TstSettingsStore::defaultReporterWritesWarning() {
    QVERIFY(WriteFile(tmp_->path() + QStringLiteral("/file"), "not a folder"));
    UseConfigHome(tmp_->path() + QStringLiteral("/file/config"));
    // The path is escaped because its dots would otherwise match any character. Between path and
    // error text anything is allowed, so the test does not depend on the exact sentence.
    const QRegularExpression warning(QRegularExpression::escape(IniPath()) + QStringLiteral(".*") +
                                     QRegularExpression::escape(ErrnoText(ENOTDIR)));

    penmark::settings::SetStoreFailureReporter({});
    // Besides letting the warning pass, this requires it: the test fails if no such message
    // arrives.
    QTest::ignoreMessage(QtWarningMsg, warning);
    // Expected warnings are ignored above; any other one fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("x")));

    // An installed reporter replaces the warning; an empty one brings it back.
    int reported = 0;
    // Refers to a local variable, so it must not stay installed after the test; the call below and
    // cleanup both see to that.
    penmark::settings::SetStoreFailureReporter([&reported](const StoreFailure&) { ++reported; });
    // No warning is expected at this point, so one from the default reporter would fail the test
    // through failOnWarning.
    QVERIFY(!SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("x")));
    QCOMPARE(reported, 1);

    penmark::settings::SetStoreFailureReporter({});
    QTest::ignoreMessage(QtWarningMsg, warning);
    QVERIFY(!SaveSetting(kApp, kDatas, QStringLiteral("Penmark1"), QStringLiteral("x")));
    // Still 1: after the reset the earlier function was not called again, and the warning took its
    // place.
    QCOMPARE(reported, 1);
}

QTEST_GUILESS_MAIN(TstSettingsStore)
#include "tst_settingsstore.moc"
