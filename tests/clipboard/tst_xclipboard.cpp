// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard on a real X server, with other programs holding it: a text of every kind read
// whole, the quoted result served to other programs, and owners that hang, end on the way or
// hold only a picture. Run by with-xvfb.sh on a private server.
#include <QtTest>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>

#include <limits>
#include <memory>

#include "clipboard/Clipboard.h"
#include "platform/DesktopClipboard.h"
#include "platform/LineEnds.h"
#include "platform/MessageBox.h"
#include "platform/XSelection.h"
#include "support/ConfigHome.h"
#include "textcmd/QuoteClipboard.h"
#include "textcmd/QuoteText.h"

using namespace penmark;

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

  private:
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

// What the program's own text form gives for the same quotation.
QByteArray QuotedTheLongWay(const QByteArray& desktop) {
    textcmd::FixedSymbolSource source(QStringLiteral(">>"));
    const QString text = platform::FromDesktopLineEnds(QString::fromUtf8(desktop));
    return platform::ToDesktopLineEnds(textcmd::QuoteText(text, source)).toUtf8();
}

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

}  // namespace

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

  private Q_SLOTS:
    void initTestCase() { QVERIFY(platform::XSelection::Instance() != nullptr); }

    void init() { home_.Clear(); }

    void texts_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("two lines") << QByteArray("ab\ncd\n");
        QTest::newRow("trailing NUL") << QByteArray("ab\ncd\0", 6);
        QTest::newRow("CR LF and lone CR") << QByteArray("ab\r\ncd\ref\n");
        QTest::newRow("Japanese") << QByteArray(
            "\xe3\x81\x8a\xe4\xb8\x96\xe8\xa9\xb1\xe3\x80\x80\n");
        QTest::newRow("in chunks (INCR)") << Large(100000);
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
    }
    void faultsLeaveTheClipboardAsItWas() {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        Owner owner({mode});
        QVERIFY(owner.Ready());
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

        // The next read, from an owner that answers, is whole.
        Owner good({QStringLiteral("serve"), File("after\n")});
        QVERIFY(good.Ready());
        const clipboard::DesktopText read = clipboard::ReadDesktopText(kNoLimit);
        QCOMPARE(read.bytes, QByteArray("after\n"));
    }
};

QTEST_MAIN(TstXClipboard)
#include "tst_xclipboard.moc"
