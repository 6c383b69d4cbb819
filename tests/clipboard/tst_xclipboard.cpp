// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard on a real X server, with other programs holding it: a text of every kind read
// whole, the quoted result served to other programs, and owners that hang, end on the way or
// hold only a picture. Run by with-xvfb.sh on a private server.
#include <QtTest>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <limits>
#include <memory>

#include "app/MainForm.h"
#include "clipboard/Clipboard.h"
#include "platform/plain/LineEnds.h"
#include "platform/widgets/DesktopClipboard.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/ReadWait.h"
#include "platform/x11/XSelection.h"
#include "support/ConfigHome.h"
#include "textcmd/MailClipboard.h"
#include "textcmd/MailDesktopText.h"
#include "textcmd/QuoteClipboard.h"
#include "textcmd/QuoteDesktopText.h"
#include "textcmd/QuoteText.h"
#include "textcmd/SignatureCopy.h"
#include "textcmd/Unquote.h"
#include "textcmd/WrapForMail.h"

using namespace penmark;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// Another program holding the clipboard (selection_owner).
class Owner {
  public:
    explicit Owner(const QStringList& arguments) {
        process_.start(QStringLiteral(SELECTION_OWNER), arguments);
        process_.waitForStarted();
        while (!process_.canReadLine() && process_.state() == QProcess::Running) {
            process_.waitForReadyRead(5000);
        }
        ready_ = process_.readLine().trimmed() == "ready";
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() {
        process_.kill();
        process_.waitForFinished();
    }
    bool Ready() const { return ready_; }
    // Still running, and has not been told that another program took the clipboard.
    bool StillHolds() {
        process_.waitForReadyRead(100);
        return process_.state() == QProcess::Running && !process_.readAll().contains("lost");
    }
    bool Ended() { return process_.state() != QProcess::Running || process_.waitForFinished(3000); }
    // Everything it has printed so far.
    QByteArray Output() {
        process_.waitForReadyRead(100);
        output_ += process_.readAll();
        return output_;
    }

  private:
    QByteArray output_;
    QProcess process_;
    bool ready_ = false;
};

QByteArray Large(int lines) {
    QByteArray text;
    for (int k = 0; k < lines; ++k) {
        text += "Line " + QByteArray::number(k) + " \xe3\x81\x8a\xe4\xb8\x96\xe8\xa9\xb1\n";
    }
    return text;
}

// The size of selection_owner's chunks.
constexpr qsizetype kOwnersChunk = 64 * 1024;

// A text of more than one of the owner's chunks, whose first chunk ends with before and whose
// second starts with after.
QByteArray AcrossChunks(const QByteArray& before, const QByteArray& after) {
    QByteArray text;
    while (text.size() < kOwnersChunk) {
        text += "a line before\n";
    }
    text.truncate(kOwnersChunk - before.size());
    return text + before + after + Large(2000);
}

bool IsUtf8(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// What the program's own text form gives for the same quotation; for bytes that are not UTF-8,
// what the quotation of the whole text at once gives.
QByteArray QuotedTheLongWay(const QByteArray& desktop) {
    textcmd::FixedSymbolSource source(QStringLiteral(">>"));
    if (!IsUtf8(desktop)) {
        return textcmd::QuoteDesktopText(desktop, source, kNoLimit).text;
    }
    const QString text = platform::FromDesktopLineEnds(QString::fromUtf8(desktop));
    return platform::ToDesktopLineEnds(textcmd::QuoteText(text, source)).toUtf8();
}

// Keeps the pieces a read hands over; refuses the one numbered refuseAt (from 1), if any.
class Recorder final : public platform::TextSink {
  public:
    explicit Recorder(int refuseAt = 0) : refuseAt_(refuseAt) {}
    void Expect(std::size_t size) override { expected = size; }
    bool Take(const char* bytes, std::size_t size) override {
        pieces << QByteArray(bytes, static_cast<qsizetype>(size));
        return pieces.size() != refuseAt_;
    }
    QByteArray Joined() const { return pieces.join(); }

    QList<QByteArray> pieces;
    std::size_t expected = 0;

  private:
    int refuseAt_;
};

// Another program reading the clipboard, or a null array when it cannot.
QByteArray ReadByXclip() {
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        return QByteArray();
    }
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    xclip.waitForFinished(30000);
    QByteArray out = xclip.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// Counts the message boxes shown while it lives and answers them.
class Messages {
  public:
    Messages() {
        platform::SetMessageBoxFunction([this](const QString& text, const QString&, int) {
            texts_ << text;
            return platform::IDOK;
        });
    }
    ~Messages() { platform::SetMessageBoxFunction({}); }
    const QStringList& Texts() const { return texts_; }

  private:
    QStringList texts_;
};

// Answers ">" and "| " by turns, or ">" alone when steady.
class TurnsSource final : public textcmd::SymbolSource {
  public:
    explicit TurnsSource(bool steady) : steady_(steady) {}
    QStringView Symbol() override {
        ++asks_;
        return steady_ || asks_ % 2 == 1 ? first_ : second_;
    }
    bool Steady() const override { return steady_; }

  private:
    bool steady_;
    long asks_ = 0;
    QString first_ = QStringLiteral(">");
    QString second_ = QStringLiteral("| ");
};

}  // namespace

// A shorter overall bound and grace than the program's, so that the owners that never finish end
// the test soon; the silence bound and the minimum rate are the program's.
const platform::ReadLimits kLimits{platform::ReadLimits{}.silence, 5000ms, 1500ms,
                                   platform::ReadLimits{}.minimumRate};

// Counts the turns of the event loop (a timer every 20 ms) while it lives, and what it saw.
class Ticker {
  public:
    Ticker() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++ticks;
            duringRead += platform::ReadUnderWay() ? 1 : 0;
        });
        timer_.start();
    }
    int ticks = 0;
    int duringRead = 0;

  private:
    QTimer timer_;
};

class TstXClipboard : public QObject {
    Q_OBJECT

    ConfigHome home_;
    QTemporaryDir files_;

    QString File(const QByteArray& bytes) {
        const QString path = files_.filePath(QStringLiteral("offered"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

    // The program serves expected to other programs and to its own toolkit, and lets it go once
    // another program takes the clipboard.
    void ServesAndLetsGo(const QByteArray& expected) {
        QVERIFY(platform::XSelection::Instance()->Owns());
        const QByteArray byXclip = ReadByXclip();
        if (!byXclip.isNull()) {
            QCOMPARE(byXclip.size(), expected.size());
            QVERIFY(byXclip == expected);
        }
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr);
        QVERIFY(data->data(QStringLiteral("text/plain;charset=utf-8")) == expected);

        // Another program takes the clipboard: the result is let go.
        Owner next({QStringLiteral("serve"), File("next")});
        QVERIFY(next.Ready());
        QTRY_VERIFY(!platform::XSelection::Instance()->Owns());
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(platform::XSelection::Instance() != nullptr);
        platform::XSelection::Instance()->SetReadLimits(kLimits);
    }

    void init() { home_.Clear(); }

    void texts_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("two lines") << QByteArray("ab\ncd\n");
        QTest::newRow("trailing NUL") << QByteArray("ab\ncd\0", 6);
        QTest::newRow("CR LF and lone CR") << QByteArray("ab\r\ncd\ref\n");
        QTest::newRow("Japanese") << QByteArray(
            "\xe3\x81\x8a\xe4\xb8\x96\xe8\xa9\xb1\xe3\x80\x80\n");
        QTest::newRow("in chunks (INCR)") << Large(100000);
        QTest::newRow("CR LF across chunks") << AcrossChunks("x\r", "\ny\n");
        QTest::newRow("CR ending a chunk, no LF after") << AcrossChunks("x\r", "y\r\r\n");
        QTest::newRow("LF starting a chunk") << AcrossChunks("\r\nx", "\n\ny");
        QTest::newRow("character across chunks") << AcrossChunks("\xe3\x81", "\x8a\xe4\xb8\x96\n");
        QTest::newRow("not UTF-8") << QByteArray("ab\xff\xfe\ncd\xc3\n\xe3\x81\r\n");
        QTest::newRow("not UTF-8 across chunks") << AcrossChunks("\xe3\x81\r", "\n\xff\xc3(\n");
    }

    // A read into a sink hands over the owner's chunks as they come, and they make the text.
    void readsInPieces_data() { texts_data(); }
    void readsInPieces() {
        QFETCH(QByteArray, text);
        Owner owner({QStringLiteral("serve"), File(text)});
        QVERIFY(owner.Ready());
        Recorder recorder;
        const platform::ReadOutcome read = clipboard::ReadDesktopText(kNoLimit, recorder);
        QVERIFY2(read.status == clipboard::ClipboardStatus::Text, qPrintable(read.failure));
        QVERIFY(recorder.Joined() == text);
        QVERIFY(std::none_of(recorder.pieces.begin(), recorder.pieces.end(),
                             [](const QByteArray& piece) { return piece.isEmpty(); }));
        if (text.size() > kOwnersChunk) {
            QCOMPARE(recorder.expected, static_cast<std::size_t>(text.size()));
            QCOMPARE(recorder.pieces.size(), (text.size() + kOwnersChunk - 1) / kOwnersChunk);
            QCOMPARE(recorder.pieces[0].size(), kOwnersChunk);
        }
        QVERIFY(owner.StillHolds());
    }

    // A sink that refuses a piece stops the read there: the owner keeps the clipboard, and what
    // it still sends does not mix with the next read.
    void sinkStopsTheRead() {
        const QByteArray text = Large(100000);
        Owner owner({QStringLiteral("serve"), File(text)});
        QVERIFY(owner.Ready());
        Recorder refusing(2);
        const platform::ReadOutcome read = clipboard::ReadDesktopText(kNoLimit, refusing);
        QVERIFY(read.status == clipboard::ClipboardStatus::Failed);
        QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
        QCOMPARE(refusing.pieces.size(), 2);
        QVERIFY(owner.StillHolds());
        const clipboard::DesktopText again = clipboard::ReadDesktopText(kNoLimit);
        QVERIFY(again.status == clipboard::ClipboardStatus::Text);
        QCOMPARE(again.bytes.size(), text.size());
        QVERIFY(again.bytes == text);
    }

    // An owner that ends after some chunks: the read fails although the sink took pieces.
    void ownerEndsAfterSomePieces() {
        Owner owner({QStringLiteral("die")});
        QVERIFY(owner.Ready());
        Recorder recorder;
        const platform::ReadOutcome read = clipboard::ReadDesktopText(kNoLimit, recorder);
        QVERIFY(read.status == clipboard::ClipboardStatus::Failed);
        QVERIFY2(read.failure.contains(QStringLiteral("ended while")), qPrintable(read.failure));
        QCOMPARE(recorder.pieces.size(), 2);
    }

    // An owner that offers Latin-1 (STRING) alone: its text arrives as UTF-8, in chunks too.
    void readsLatin1_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("short") << QByteArray("caf\xe9 na\xefve\r\n\xa0\xff\n");
        QByteArray large;
        while (large.size() < 3 * kOwnersChunk) {
            large += "caf\xe9 na\xefve \xb5\xbd\n";
        }
        QTest::newRow("in chunks (INCR)") << large;
    }
    void readsLatin1() {
        QFETCH(QByteArray, text);
        const QByteArray utf8 = QString::fromLatin1(text).toUtf8();
        {
            Owner owner({QStringLiteral("serve-latin1"), File(text)});
            QVERIFY(owner.Ready());
            const clipboard::DesktopText read = clipboard::ReadDesktopText(kNoLimit);
            QVERIFY2(read.status == clipboard::ClipboardStatus::Text, qPrintable(read.failure));
            QCOMPARE(read.bytes.size(), utf8.size());
            QVERIFY(read.bytes == utf8);

            textcmd::QuoteClipboardWithDefaultSymbol();
            QVERIFY(owner.Ended());
        }
        const clipboard::DesktopText quoted = clipboard::ReadDesktopText(kNoLimit);
        QVERIFY(quoted.bytes == QuotedTheLongWay(utf8));
    }

    // Read whole and exactly, the trailing NUL too.
    void readsAnotherProgramsText_data() { texts_data(); }
    void readsAnotherProgramsText() {
        QFETCH(QByteArray, text);
        Owner owner({QStringLiteral("serve"), File(text)});
        QVERIFY(owner.Ready());
        const clipboard::DesktopText read = clipboard::ReadDesktopText(kNoLimit);
        QVERIFY2(read.status == clipboard::ClipboardStatus::Text, qPrintable(read.failure));
        QCOMPARE(read.bytes.size(), text.size());
        QVERIFY(read.bytes == text);
        QCOMPARE(clipboard::GetText(), platform::FromDesktopLineEnds(QString::fromUtf8(text)));
        QVERIFY(owner.StillHolds());
    }

    // Another program takes the clipboard from the toolkit, and the toolkit has not yet seen it
    // (its event loop has not run): the read is that program's, whole, not the toolkit's text.
    void readsAnotherProgramsTextTakenFromTheToolkit_data() { texts_data(); }
    void readsAnotherProgramsTextTakenFromTheToolkit() {
        QFETCH(QByteArray, text);
        QGuiApplication::clipboard()->setText(QStringLiteral("the toolkit's own"));
        QTRY_VERIFY(QGuiApplication::clipboard()->ownsClipboard());
        Owner owner({QStringLiteral("serve"), File(text)});
        QVERIFY(owner.Ready());
        const clipboard::DesktopText read = clipboard::ReadDesktopText(kNoLimit);
        QVERIFY2(read.status == clipboard::ClipboardStatus::Text, qPrintable(read.failure));
        QCOMPARE(read.bytes.size(), text.size());
        QVERIFY(read.bytes == text);
        QVERIFY(owner.StillHolds());
    }

    // The result goes to other programs as it was made, to this program's own toolkit too.
    void quotesAndServesTheResult_data() { texts_data(); }
    void quotesAndServesTheResult() {
        QFETCH(QByteArray, text);
        const QByteArray expected = QuotedTheLongWay(text);
        {
            Owner owner({QStringLiteral("serve"), File(text)});
            QVERIFY(owner.Ready());
            Messages messages;
            textcmd::QuoteClipboardWithDefaultSymbol();
            QVERIFY(messages.Texts().isEmpty());
            QVERIFY(owner.Ended());  // it lost the clipboard to the result
        }
        ServesAndLetsGo(expected);
    }

    // A text the program's own toolkit holds (copied from one of its boxes) is quoted too, and
    // the result served by the program's own connection.
    void quotesTheToolkitsOwnText_data() { texts_data(); }
    void quotesTheToolkitsOwnText() {
        QFETCH(QByteArray, text);
        if (!IsUtf8(text)) {
            QSKIP("the toolkit holds texts, not bytes");
        }
        // The toolkit takes the clipboard at the time of the last event it saw: a window of its
        // own brings it one from after the program's last copy.
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
        QTRY_VERIFY(QGuiApplication::clipboard()->ownsClipboard());
        QTRY_VERIFY(!platform::XSelection::Instance()->Owns());
        Messages messages;
        textcmd::QuoteClipboardWithDefaultSymbol();
        QVERIFY(messages.Texts().isEmpty());
        QVERIFY(platform::XSelection::Instance()->Owns());
        const QByteArray byXclip = ReadByXclip();
        if (!byXclip.isNull()) {
            const QByteArray expected = QuotedTheLongWay(text);
            QCOMPARE(byXclip.size(), expected.size());
            QVERIFY(byXclip == expected);
        }
    }

    // A steady symbol and one that changes from line to line, chunk after chunk, give what the
    // program's own text form gives.
    void quotesWithEitherSource_data() { texts_data(); }
    void quotesWithEitherSource() {
        QFETCH(QByteArray, text);
        for (const bool steady : {true, false}) {
            {
                Owner owner({QStringLiteral("serve"), File(text)});
                QVERIFY(owner.Ready());
                Messages messages;
                TurnsSource source(steady);
                textcmd::QuoteClipboard(source);
                QVERIFY(messages.Texts().isEmpty());
                QVERIFY(owner.Ended());
            }
            TurnsSource again(steady);
            QByteArray expected;
            if (IsUtf8(text)) {
                const QString program = platform::FromDesktopLineEnds(QString::fromUtf8(text));
                expected = platform::ToDesktopLineEnds(textcmd::QuoteText(program, again)).toUtf8();
            } else {
                expected = textcmd::QuoteDesktopText(text, again, kNoLimit).text;
            }
            const clipboard::DesktopText quoted = clipboard::ReadDesktopText(kNoLimit);
            QCOMPARE(quoted.bytes.size(), expected.size());
            QVERIFY2(quoted.bytes == expected, steady ? "steady" : "by turns");
        }
    }

    // Before the program ends, a result it serves goes to the desktop's clipboard manager, which
    // fetches it as the managers do (MULTIPLE, in chunks when large) and then holds the clipboard.
    void handsTheResultToTheClipboardManager_data() { texts_data(); }
    void handsTheResultToTheClipboardManager() {
        QFETCH(QByteArray, text);
        {
            Owner owner({QStringLiteral("serve"), File(text)});
            QVERIFY(owner.Ready());
            textcmd::QuoteClipboardWithDefaultSymbol();
            QVERIFY(owner.Ended());
        }
        QVERIFY(platform::XSelection::Instance()->Owns());
        const QString saved = files_.filePath(QStringLiteral("saved"));
        QFile::remove(saved);
        Owner manager({QStringLiteral("manager"), saved});
        QVERIFY(manager.Ready());
        // Far longer than any save takes: only a manager that never answers waits this long.
        QVERIFY(platform::DesktopClipboardHandOver(std::chrono::seconds(60)));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray expected = QuotedTheLongWay(text);
        const QByteArray got = file.readAll();
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
        QTRY_VERIFY(!platform::XSelection::Instance()->Owns());  // the manager holds it now
    }

    // With no manager, or one that never answers, the program is not held up: the hand-over
    // ends at its deadline, and the text is served until then.
    void noClipboardManagerNoHandOver_data() {
        QTest::addColumn<QString>("manager");
        QTest::newRow("no clipboard manager") << QString();
        QTest::newRow("manager that never answers") << QStringLiteral("manager-hang");
    }
    void noClipboardManagerNoHandOver() {
        QFETCH(QString, manager);
        platform::DesktopClipboardSetDesktopText("kept\n");
        QVERIFY(platform::XSelection::Instance()->Owns());
        std::unique_ptr<Owner> running;
        if (!manager.isEmpty()) {
            running = std::make_unique<Owner>(QStringList{manager});
            QVERIFY(running->Ready());
        }
        QVERIFY(!platform::DesktopClipboardHandOver(std::chrono::milliseconds(300)));
        QVERIFY(platform::XSelection::Instance()->Owns());
        const QByteArray byXclip = ReadByXclip();
        if (!byXclip.isNull()) {
            QCOMPARE(byXclip, QByteArray("kept\n"));
        }
    }

    // The mail commands on another program's text: the result served is what the program's own
    // text form gives (the line ends, a trailing NUL, bytes that are not UTF-8 made U+FFFD, pieces
    // across the owner's chunks); a text they leave as it is stays with its owner, with one
    // message. The mail check reads the same text.
    void mailCommandsServeTheResult_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("wrap");  // else unquote
        QTest::addColumn<QString>("width");
        for (const bool wrap : {false, true}) {
            QTest::newRow(wrap ? "wrap: wide lines" : "unquote: symbols and not")
                << QByteArray(
                       ">>a\r\n>>>>\xe3\x80\x80"
                       "b\xff\nc>>\n>>\r")
                << wrap << QStringLiteral("3");
            QTest::newRow(wrap ? "wrap: nothing to break" : "unquote: nothing to take off")
                << QByteArray("ab\r\ncd\ref\n\0", 11) << wrap << QStringLiteral("70");
        }
        const auto add = [](const char* name, const QByteArray& text) {
            const QByteArray quoted = QuotedTheLongWay(text);
            QTest::newRow((QByteArray("unquote: ") + name).constData())
                << quoted << false << QStringLiteral("70");
            QTest::newRow((QByteArray("wrap: ") + name).constData())
                << quoted << true << QStringLiteral("6");
        };
        add("two lines", QByteArray("ab\ncd\n"));
        add("trailing NUL", QByteArray("ab\ncdefghij\0", 13));
        add("CR LF and lone CR", QByteArray("ab\r\ncdefgh\ref\n"));
        add("Japanese", QByteArray("\xe3\x81\x8a\xe4\xb8\x96\xe8\xa9\xb1\xe3\x80\x80\n"));
        add("in chunks (INCR)", Large(20000));
        add("CR LF across chunks", AcrossChunks("x\r", "\ny\n"));
        add("LF starting a chunk", AcrossChunks("\r\nx", "\n\ny"));
        add("character across chunks", AcrossChunks("\xe3\x81", "\x8a\xe4\xb8\x96\n"));
        add("not UTF-8", QByteArray("ab\xff\xfe\ncdefgh\xc3\n\xe3\x81\r\n"));
        add("not UTF-8 across chunks", AcrossChunks("\xe3\x81\r", "\n\xff\xc3(\n"));
    }
    void mailCommandsServeTheResult() {
        QFETCH(QByteArray, text);
        QFETCH(bool, wrap);
        QFETCH(QString, width);
        home_.Put(QStringLiteral("Datas"), QStringLiteral("WrapWidth"), width);
        const QString program = platform::FromDesktopLineEnds(QString::fromUtf8(text));
        const QString symbol = QStringLiteral(">>");
        // The commands work on the clipboard's bytes: their result is the streams', which for a
        // text that is UTF-8 is the program's functions' on its text form.
        const textcmd::DesktopMailResult desktop =
            wrap ? textcmd::WrapDesktopText(text, width.toInt(), {symbol, symbol})
                 : textcmd::UnquoteDesktopText(text, symbol);
        const bool unchanged = desktop.outcome == textcmd::DesktopMailResult::Outcome::Unchanged;
        if (QString::fromUtf8(text).toUtf8() == text) {
            const QString result =
                wrap ? textcmd::WrapForMail(program, width.toInt(), {symbol, symbol})
                     : textcmd::Unquote(program, symbol);
            QCOMPARE(unchanged, result == program);
            if (!unchanged) {
                QCOMPARE(desktop.text, platform::ToDesktopLineEnds(result).toUtf8());
            }
        }
        const QByteArray expected = desktop.text;
        Owner owner({QStringLiteral("serve"), File(text)});
        QVERIFY(owner.Ready());
        QTRY_VERIFY(!platform::XSelection::Instance()->Owns());
        QCOMPARE(textcmd::ClipboardTextToCheck().value_or(QStringLiteral("failed")), program);
        Messages messages;
        if (wrap) {
            textcmd::WrapClipboardForMail();
        } else {
            textcmd::UnquoteClipboardWithDefaultSymbol();
        }
        if (unchanged) {
            QCOMPARE(messages.Texts().size(), 1);
            QVERIFY(messages.Texts()[0].contains(QStringLiteral("clipboard was not changed")));
            QVERIFY(owner.StillHolds());
            return;
        }
        QVERIFY2(messages.Texts().isEmpty(), qPrintable(messages.Texts().join(u'|')));
        QVERIFY(owner.Ended());  // it lost the clipboard to the result
        ServesAndLetsGo(expected);
    }

    // The program's form of the text read with a limit: a text of exactly the limit is read whole
    // (in one piece, and in the owner's chunks), one a byte over it is too large and stays.
    void readWithALimit_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qsizetype>("over");  // the limit over the text's size
        for (const qsizetype over : {qsizetype{0}, qsizetype{-1}}) {
            const char* name = over == 0 ? "exactly the limit" : "a byte over the limit";
            QTest::addRow("%s, short", name) << QByteArray("ab\ncd\r\n\xe3\x80\x80\n") << over;
            QTest::addRow("%s, in chunks", name) << Large(20000) << over;
        }
    }
    void readWithALimit() {
        QFETCH(QByteArray, text);
        QFETCH(qsizetype, over);
        Owner owner({QStringLiteral("serve"), File(text)});
        QVERIFY(owner.Ready());
        QTRY_VERIFY(!platform::XSelection::Instance()->Owns());
        const clipboard::ProgramText read =
            clipboard::Read(static_cast<std::size_t>(text.size() + over));
        if (over >= 0) {
            QVERIFY2(read.status == clipboard::ClipboardStatus::Text, qPrintable(read.failure));
            QCOMPARE(read.text, platform::FromDesktopLineEnds(QString::fromUtf8(text)));
        } else {
            QVERIFY(read.status == clipboard::ClipboardStatus::Failed);
            QCOMPARE(read.failure, QStringLiteral("The text on the clipboard is too large."));
            QVERIFY(read.text.isEmpty());
        }
        QVERIFY(owner.StillHolds());
    }

    // A text, or a quoted result, larger than the command may make: one message, and the
    // clipboard left to its owner.
    void tooLargeLeavesTheClipboardAsItWas_data() {
        QTest::addColumn<qsizetype>("over");  // the limit over the text's size
        QTest::addColumn<QString>("message");
        QTest::newRow("the text") << qsizetype{-1}
                                  << QStringLiteral("text on the clipboard is too large");
        QTest::newRow("the result") << qsizetype{1} << QStringLiteral("quoted text would take");
    }
    void tooLargeLeavesTheClipboardAsItWas() {
        QFETCH(qsizetype, over);
        QFETCH(QString, message);
        const QByteArray text = Large(100000);
        Owner owner({QStringLiteral("serve"), File(text)});
        QVERIFY(owner.Ready());
        QTRY_VERIFY(!platform::XSelection::Instance()->Owns());  // it has seen the owner come
        Messages messages;
        textcmd::DefaultSymbolSource source;
        textcmd::QuoteClipboard(source, static_cast<std::size_t>(text.size() + over));
        QCOMPARE(messages.Texts().size(), 1);
        QVERIFY2(messages.Texts()[0].contains(message), qPrintable(messages.Texts()[0]));
        QVERIFY(messages.Texts()[0].contains(QStringLiteral("clipboard was not changed")));
        QVERIFY(!platform::XSelection::Instance()->Owns());
        QVERIFY(owner.StillHolds());
        const clipboard::DesktopText read = clipboard::ReadDesktopText(kNoLimit);
        QVERIFY(read.bytes == text);
    }

    // An owner that does not answer, ends on the way, or holds no text: one message for a failed
    // read, none when there is no text, and the clipboard left to its owner in every case.
    void faultsLeaveTheClipboardAsItWas_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("owner that hangs")
            << QStringLiteral("hang") << QStringLiteral("did not hand over its text");
        QTest::newRow("owner that ends on the way")
            << QStringLiteral("die") << QStringLiteral("ended while it handed over its text");
        QTest::newRow("only a picture") << QStringLiteral("picture") << QString();
        QTest::newRow("owner that refuses")
            << QStringLiteral("refuse") << QStringLiteral("refused to hand over its text");
        QTest::newRow("owner that answers with numbers")
            << QStringLiteral("wrong-type") << QStringLiteral("something that is not text");
        QTest::newRow("owner that trickles")
            << QStringLiteral("trickle") << QStringLiteral("hands over its text too slowly");
    }
    void faultsLeaveTheClipboardAsItWas() {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        Owner owner({mode});
        QVERIFY(owner.Ready());
        QTRY_VERIFY(!platform::XSelection::Instance()->Owns());  // it has seen the owner come
        Messages messages;
        textcmd::QuoteClipboardWithDefaultSymbol();
        if (message.isEmpty()) {
            QVERIFY(messages.Texts().isEmpty());
        } else {
            QCOMPARE(messages.Texts().size(), 1);
            QVERIFY2(messages.Texts()[0].contains(message), qPrintable(messages.Texts()[0]));
            QVERIFY(messages.Texts()[0].contains(QStringLiteral("clipboard was not changed")));
        }
        QVERIFY(!platform::XSelection::Instance()->Owns());
        QVERIFY(!QGuiApplication::clipboard()->ownsClipboard());
        if (mode != QLatin1String("die")) {
            QVERIFY(owner.StillHolds());
        }
        QVERIFY(!platform::ReadUnderWay());

        // The next read, from an owner that answers, is whole.
        Owner good({QStringLiteral("serve"), File("after\n")});
        QVERIFY(good.Ready());
        const clipboard::DesktopText read = clipboard::ReadDesktopText(kNoLimit);
        QCOMPARE(read.bytes, QByteArray("after\n"));
    }

    // An owner that sends without end takes no more of the program's memory than the size it
    // announced, or without a size than the read may take: the sink never holds more.
    void floodingOwnerIsCutOff_data() {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<qsizetype>("most");
        QTest::addColumn<QString>("message");
        QTest::newRow("past its announced size")
            << QStringLiteral("1048576") << qsizetype{1} << qsizetype{1 << 20}
            << QStringLiteral("more text than it announced");
        QTest::newRow("announced nothing, past the limit")
            << QStringLiteral("0") << qsizetype{4 << 20} << qsizetype{4 << 20}
            << QStringLiteral("too large");
    }
    void floodingOwnerIsCutOff() {
        QFETCH(QString, announced);
        QFETCH(qsizetype, limit);
        QFETCH(qsizetype, most);
        QFETCH(QString, message);
        Owner owner({QStringLiteral("flood"), announced});
        QVERIFY(owner.Ready());
        Recorder recorder;
        const std::size_t allowed = limit == 1 ? kNoLimit : static_cast<std::size_t>(limit);
        const platform::ReadOutcome read = clipboard::ReadDesktopText(allowed, recorder);
        QVERIFY(read.status == clipboard::ClipboardStatus::Failed);
        QVERIFY2(read.failure.contains(message), qPrintable(read.failure));
        QVERIFY(recorder.Joined().size() <= most);
        QVERIFY(recorder.Joined().size() > most - kOwnersChunk);  // it did take what was allowed
        QVERIFY(owner.StillHolds());

        // The quotation says so in one message (near the limit, its result's own limit may come
        // first).
        Messages messages;
        textcmd::DefaultSymbolSource source;
        textcmd::QuoteClipboard(source, allowed);
        QCOMPARE(messages.Texts().size(), 1);
        QVERIFY2(messages.Texts()[0].contains(QStringLiteral("clipboard was not changed")),
                 qPrintable(messages.Texts()[0]));
        QVERIFY(owner.StillHolds());
        QVERIFY(!platform::XSelection::Instance()->Owns());
    }

    // An owner busy with another reader drops requests (xclip does): the read asks again within
    // the overall bound and gets the text once the owner answers; one that never does ends in
    // the message.
    void busyOwnerIsAskedAgain() {
        const QByteArray text = Large(20000);
        Owner owner({QStringLiteral("busy"), QStringLiteral("1200"), File(text)});
        QVERIFY(owner.Ready());
        const clipboard::DesktopText read = clipboard::ReadDesktopText(kNoLimit);
        QVERIFY2(read.status == clipboard::ClipboardStatus::Text, qPrintable(read.failure));
        QVERIFY(read.bytes == text);
        QVERIFY(owner.Output().count("dropped") >= 1);
    }
    void busyOwnerThatNeverAnswers() {
        Owner owner({QStringLiteral("busy"), QStringLiteral("600000"), File("never\n")});
        QVERIFY(owner.Ready());
        Messages messages;
        textcmd::QuoteClipboardWithDefaultSymbol();
        QCOMPARE(messages.Texts().size(), 1);
        QVERIFY2(messages.Texts()[0].contains(QStringLiteral("did not hand over its text")),
                 qPrintable(messages.Texts()[0]));
        QVERIFY(messages.Texts()[0].contains(QStringLiteral("clipboard was not changed")));
        // Asked again at every silence bound until the overall bound, and not more often.
        const qsizetype asked = owner.Output().count("dropped");
        const auto most = kLimits.overall / kLimits.silence + 1;
        QVERIFY2(asked >= 2 && asked <= most, qPrintable(QString::number(asked)));
        QVERIFY(owner.StillHolds());
    }

    // While a read waits for a slow owner the program's event loop runs, and knows that a read
    // is under way.
    void eventLoopRunsDuringASlowRead() {
        Owner owner({QStringLiteral("trickle")});
        QVERIFY(owner.Ready());
        Ticker ticker;
        Recorder recorder;
        const platform::ReadOutcome read = clipboard::ReadDesktopText(kNoLimit, recorder);
        QVERIFY(read.status == clipboard::ClipboardStatus::Failed);
        QVERIFY(recorder.pieces.size() >= 2);  // it did send, slowly
        QVERIFY(ticker.ticks > 10);
        QCOMPARE(ticker.duringRead, ticker.ticks);
        QVERIFY(!platform::ReadUnderWay());
    }

    // A command picked from the menu while the quotation waits for its owner runs after it: the
    // quotation puts its result on the clipboard first, and the signature then replaces it.
    void commandDuringAReadWaitsForIt() {
        const QByteArray text = Large(200);
        Owner owner({QStringLiteral("busy"), QStringLiteral("1200"), File(text)});
        QVERIFY(owner.Ready());
        app::MainForm main;
        Messages messages;
        bool pickedDuringRead = false;
        bool menuOpenDuringRead = false;
        QTimer::singleShot(300, &main, [&] {
            pickedDuringRead = platform::ReadUnderWay();
            // The menu opens at once, without a loop of its own that would hold the read.
            QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    main.mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(&main, &press);
            menuOpenDuringRead = main.menuFile->isVisible() && platform::ReadUnderWay();
            main.menuFile->hide();
            main.menuSig1->trigger();
            // Not run yet: the clipboard is still the owner's.
            QVERIFY(!platform::XSelection::Instance()->Owns());
        });
        main.menuRefDef->trigger();
        QVERIFY(pickedDuringRead);
        QVERIFY(menuOpenDuringRead);
        QVERIFY(messages.Texts().isEmpty());
        QVERIFY(owner.Ended());  // it lost the clipboard to the quotation
        const QByteArray quoted = QuotedTheLongWay(text);
        QCOMPARE(clipboard::ReadDesktopText(kNoLimit).bytes.size(), quoted.size());
        QTRY_COMPARE(clipboard::GetText(), QStringLiteral("Please Type Your Penmark."));
    }

    // A Clear and a SetText in one command are one change of the clipboard's owner: a clipboard
    // manager that puts its last text back on an empty clipboard never sees one, whether the
    // program or another program held the text before.
    void newTextReplacesTheOldInOneChange_data() {
        QTest::addColumn<bool>("programHeldIt");
        QTest::newRow("the program's own text") << true;
        QTest::newRow("another program's text") << false;
    }
    void newTextReplacesTheOldInOneChange() {
        QFETCH(bool, programHeldIt);
        std::unique_ptr<Owner> other;
        if (programHeldIt) {
            platform::DesktopClipboardSetDesktopText("before\n");
            QVERIFY(platform::XSelection::Instance()->Owns());
        } else {
            other = std::make_unique<Owner>(QStringList{QStringLiteral("serve"), File("before\n")});
            QVERIFY(other->Ready());
            QTRY_VERIFY(!platform::XSelection::Instance()->Owns());
        }
        Owner manager({QStringLiteral("restore")});
        if (!manager.Ready()) {
            QSKIP("selection_owner was built without XFixes (libxcb-xfixes0-dev)");
        }
        textcmd::CopySignature(1);
        QCoreApplication::processEvents();
        QTRY_VERIFY(manager.Output().contains("owner"));  // it saw the change
        QVERIFY(platform::XSelection::Instance()->Owns());
        QTest::qWait(200);
        QVERIFY2(!manager.Output().contains("emptied"), manager.Output().constData());
        QCOMPARE(ReadByXclip(), QByteArray("Please Type Your Penmark."));

        // A Clear alone does empty it, and the manager's reflex shows.
        clipboard::Clear();
        QTRY_VERIFY(manager.Output().contains("emptied"));
        QTRY_COMPARE(ReadByXclip(), QByteArray("restored"));
    }

    // Ending the program while a read waits ends the read at once: no message, and the
    // clipboard stays its owner's; "Exit Penmark" and the close box, with the quotation picked
    // from the menu (whose own loop is still on the stack) or run by itself.
    void endingDuringAReadEndsIt_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("Exit Penmark") << false << false;
        QTest::newRow("the close box") << true << false;
        QTest::newRow("Exit Penmark, quotation from the menu") << false << true;
        QTest::newRow("the close box, quotation from the menu") << true << true;
    }
    void endingDuringAReadEndsIt() {
        QFETCH(bool, closeBox);
        QFETCH(bool, fromMenu);
        Owner owner({QStringLiteral("hang")});
        QVERIFY(owner.Ready());
        Messages messages;
        QPointer<app::MainForm> main = new app::MainForm;
        main->Load();
        // As the program does: the main window unloaded ends the main loop.
        connect(main, &platform::Form::unloaded, qApp, &QCoreApplication::quit);
        bool readWhenEnded = false;
        bool readAfter = true;
        bool aliveAfter = false;
        QTimer::singleShot(fromMenu ? 600 : 300, main, [&] {
            readWhenEnded = platform::ReadUnderWay();
            if (closeBox) {
                main->close();
            } else {
                main->menuEnd->trigger();
            }
        });
        // The quotation runs inside the main loop, as in the program.
        QTimer::singleShot(0, main, [&] {
            if (fromMenu) {
                QTimer::singleShot(200, main, [&] {
                    main->menuFile->hide();  // as a pick does, and then the entry runs
                    main->menuRefDef->trigger();
                });
                QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(5, 5),
                                        main->mapToGlobal(QPoint(5, 5)));
                QCoreApplication::sendEvent(main, &press);
            } else {
                main->menuRefDef->trigger();
            }
            readAfter = platform::ReadUnderWay();
            aliveAfter = !main.isNull();
        });
        QCoreApplication::exec();
        // Not deleted on the way out: the menu's loop and the handlers still used it.
        QVERIFY(aliveAfter);
        QVERIFY(readWhenEnded);
        QVERIFY(!readAfter);
        QVERIFY2(messages.Texts().isEmpty(), qPrintable(messages.Texts().join(u'|')));
        QVERIFY(!platform::ReadUnderWay());
        QVERIFY(!platform::XSelection::Instance()->Owns());
        QVERIFY(owner.StillHolds());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete main.data();
    }
};

QTEST_MAIN(TstXClipboard)
#include "tst_xclipboard.moc"
