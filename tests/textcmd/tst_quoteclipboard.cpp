// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "clipboard/Clipboard.h"
#include "platform/widgets/MessageBox.h"
#include "support/ConfigHome.h"
#include "textcmd/QuoteClipboard.h"

using namespace penmark;
using textcmd::FunctionSymbolSource;

namespace {
// Runs the quoting of the clipboard from end to end: a test puts text or other formats on the
// desktop's clipboard, calls the quoting with a symbol source or with the stored default, and
// reads the clipboard back. Function sources also act as probes, as they run in the middle of the
// quoting and can count asks or look at the clipboard. The clipboard, the message box function and
// the settings under home_ outlive a single test, so init empties the first and the last before
// each row, and tests that replace the message box function reset it themselves.
const QString kDatas = QStringLiteral("Datas");
const QString kDSymbol = QStringLiteral("DSymbol");

QClipboard* Desktop() {
    return QGuiApplication::clipboard();
}

QImage Picture() {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    return picture;
}

// Clipboard data that is null counts as holding no picture, so callers need no check of their own.
bool HoldsPicture() {
    const QMimeData* data = Desktop()->mimeData();
    return data != nullptr && data->hasImage();
}

// Takes single UTF-16 units, so a text can hold a NUL without ending there, or half a surrogate
// pair, which a string literal cannot spell as a character.
QString Chars(std::initializer_list<char16_t> codes) {
    QString text;
    for (char16_t code : codes) {
        text += QChar(code);
    }
    return text;
}
}  // namespace

class TstQuoteClipboard : public QObject {
    Q_OBJECT

    ConfigHome home_;

  private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees a symbol or a clipboard left by the one before.
    void init() {
        home_.Clear();
        clipboard::Clear();
        QCoreApplication::processEvents();  // the end of the turn, where the Clear takes effect
    }

    void quotesTheClipboardText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("mail lines") << QStringLiteral("ab\r\ncd\r\n") << QStringLiteral(">>")
                                    << QStringLiteral(">>ab\r\n>>cd\r\n");
        // An open last line gets its symbol, but no line end is added after it.
        QTest::newRow("last line without a line end")
            << QStringLiteral("ab\r\ncd") << QStringLiteral(">>") << QStringLiteral(">>ab\r\n>>cd");
        // A CR alone ends a line too and comes out as CR LF: ab, CR, x, CR LF gives two quoted
        // lines.
        QTest::newRow("lone CR") << QStringLiteral("ab\rx\r\n") << QStringLiteral("> ")
                                 << QStringLiteral("> ab\r\n> x\r\n");
        QTest::newRow("Japanese") << QStringLiteral("承知しました。\r\n　よろしく")
                                  << QStringLiteral("＞")
                                  << QStringLiteral("＞承知しました。\r\n＞　よろしく");
        QTest::newRow("NUL character")
            << Chars({u'a', 0, u'b'}) << QStringLiteral(">>") << Chars({u'>', u'>', u'a', 0, u'b'});
        // Each half stands on a line of its own and has to come through as the same unit, not as a
        // replacement character.
        QTest::newRow("lone surrogates")
            << Chars({0xD800, u'\r', u'\n', 0xDC00}) << QStringLiteral(">>")
            << Chars({u'>', u'>', 0xD800, u'\r', u'\n', u'>', u'>', 0xDC00});
    }
    void quotesTheClipboardText() {
        QFETCH(QString, text);
        QFETCH(QString, symbol);
        QFETCH(QString, quoted);
        clipboard::SetText(text);
        // The lambda holds a reference to symbol, which therefore has to outlive the source.
        FunctionSymbolSource source([&symbol] { return symbol; });
        textcmd::QuoteClipboard(source);
        QCOMPARE(clipboard::GetText(), quoted);
    }

    // A clipboard without text is left as it is: nothing asked, nothing written, nothing said.
    void noTextLeavesTheClipboardAlone_data() {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("emptyText");
        QTest::newRow("only a picture") << true << false;
        QTest::newRow("nothing at all") << false << false;
        QTest::newRow("an empty text") << false << true;
    }
    void noTextLeavesTheClipboardAlone() {
        QFETCH(bool, picture);
        QFETCH(bool, emptyText);
        if (picture) {
            Desktop()->setImage(Picture());
        }
        if (emptyText) {
            Desktop()->setText(QString());
        }
        int changes = 0;
        // Connected only after the clipboard is set up, so that the changes made by setImage and
        // setText above are not counted.
        const QMetaObject::Connection watch =
            connect(Desktop(), &QClipboard::dataChanged, this, [&changes] { ++changes; });
        int asks = 0;
        FunctionSymbolSource source([&asks] {
            ++asks;
            return QStringLiteral(">>");
        });
        int messages = 0;
        // Stands in for the real box, which would wait for a user; answering IDOK lets the quoting
        // go on at once.
        platform::SetMessageBoxFunction([&messages](const QString&, const QString&, int) {
            ++messages;
            return platform::IDOK;
        });
        textcmd::QuoteClipboard(source);
        // Reset before the checks: a failing QCOMPARE returns from the test, and the lambda would
        // be left with a reference to a dead local. The same goes for the connection below.
        platform::SetMessageBoxFunction({});
        disconnect(watch);
        QCOMPARE(changes, 0);
        QCOMPARE(asks, 0);
        QCOMPARE(messages, 0);
        QCOMPARE(HoldsPicture(), picture);
    }

    // A result that cannot be made is refused with one message; the clipboard keeps its text.
    void tooLargeResultIsRefused() {
        // Where this file does not exist or cannot be read, the open fails and the test runs
        // without skipping.
        QFile mode(QStringLiteral("/proc/sys/vm/overcommit_memory"));
        if (mode.open(QIODevice::ReadOnly) && mode.readAll().trimmed() == "1") {
            QSKIP("memory is overcommitted without limit here: no allocation ever fails");
        }
        // Built of empty lines, so the source text is only 1,200,000 characters while the result
        // would need 600,000 × 1,048,576, about 629 thousand million, for the symbols alone.
        QString lines;
        for (int k = 0; k < 600000; ++k) {
            lines += QStringLiteral("\r\n");
        }
        clipboard::SetText(lines);
        const QString symbol(1 << 20, u'>');  // a megabyte in front of 600,000 lines
        FunctionSymbolSource source([&symbol] { return symbol; });
        QStringList messages;
        platform::SetMessageBoxFunction([&messages](const QString& text, const QString&, int) {
            messages << text;
            return platform::IDOK;
        });
        textcmd::QuoteClipboard(source);
        platform::SetMessageBoxFunction({});
        // Has to come before messages[0] is read: with no message the test ends here instead of
        // indexing an empty list.
        QCOMPARE(messages.size(), 1);
        // Either wording is accepted as the refusal.
        QVERIFY2(messages[0].contains(QStringLiteral("too large")) ||
                     messages[0].contains(QStringLiteral("more than Penmark can make")),
                 qPrintable(messages[0]));
        QCOMPARE(clipboard::GetText(), lines);
    }

    // The clipboard is read before the source is first asked and keeps everything it holds until
    // the whole result is built.
    void clipboardUntouchedUntilTheResultIsBuilt() {
        auto* data = new QMimeData;
        data->setText(QStringLiteral("one\ntwo\nthree\n"));
        // The picture serves as a marker: as long as it is there, the clipboard has not yet been
        // overwritten by the text result.
        data->setImageData(Picture());
        // The clipboard takes ownership of the QMimeData, so the test must not delete it.
        Desktop()->setMimeData(data);
        int asks = 0;
        QStringList seen;
        FunctionSymbolSource source([&] {
            ++asks;
            // Noted before the swap below, so the first entry shows the original contents and the
            // later ones the swapped contents.
            seen << clipboard::GetText() +
                        (HoldsPicture() ? QStringLiteral("+picture") : QStringLiteral("-picture"));
            if (asks == 1) {
                // Too late to change what gets quoted: the clipboard has been read.
                auto* changed = new QMimeData;
                changed->setText(QStringLiteral("changed"));
                changed->setImageData(Picture());
                Desktop()->setMimeData(changed);
            }
            // A numbered symbol shows which ask supplied which line: 1> for the first, 2> for the
            // second.
            return QStringLiteral("%1>").arg(asks);
        });
        textcmd::QuoteClipboard(source);
        // Four asks for three lines: the fourth answer, 4>, appears nowhere in the result.
        QCOMPARE(seen,
                 (QStringList{QStringLiteral("one\r\ntwo\r\nthree\r\n+picture"),
                              QStringLiteral("changed+picture"), QStringLiteral("changed+picture"),
                              QStringLiteral("changed+picture")}));
        QCOMPARE(clipboard::GetText(), QStringLiteral("1>one\r\n2>two\r\n3>three\r\n"));
        QVERIFY(!HoldsPicture());
    }

    // The clipboard's every format is replaced by the result in one change: it is never empty
    // between (a clipboard manager would put its last text back).
    void replacedInOneChange() {
        auto* offered = new QMimeData;
        offered->setText(QStringLiteral("ab\ncd\n"));
        offered->setImageData(Picture());
        Desktop()->setMimeData(offered);
        QStringList changes;
        const QMetaObject::Connection watch =
            connect(Desktop(), &QClipboard::dataChanged, this, [&changes] {
                // Looks at the formats while the signal is being handled, so a clearing followed
                // by a write would leave two entries, the first of them "empty".
                const QMimeData* data = Desktop()->mimeData();
                changes << (data == nullptr || data->formats().isEmpty()
                                ? QStringLiteral("empty")
                                : data->formats().join(u','));
            });
        FunctionSymbolSource source([] { return QStringLiteral(">>"); });
        textcmd::QuoteClipboard(source);
        QCoreApplication::processEvents();  // a Clear left pending would come now
        disconnect(watch);
        QCOMPARE(changes.size(), 1);
        QVERIFY(changes[0].contains(QStringLiteral("text/plain")));
        QVERIFY(!HoldsPicture());
        QCOMPARE(clipboard::GetText(), QStringLiteral(">>ab\r\n>>cd\r\n"));
    }

    // 200,000 lines of 45 characters, 9,000,000 in all, grow by two each to 9,400,000. The
    // expected >> relies on init having left no stored symbol.
    void largeText() {
        QString text;
        QString expected;
        const QString line = QStringLiteral("The meeting on Thursday is moved to room B.");
        for (int k = 0; k < 200000; ++k) {
            text += line + QStringLiteral("\r\n");
            expected += QStringLiteral(">>") + line + QStringLiteral("\r\n");
        }
        clipboard::SetText(text);
        textcmd::QuoteClipboardWithDefaultSymbol();
        QCOMPARE(clipboard::GetText(), expected);
    }

    void defaultSymbolFromTheStore_data() {
        // Tells a missing entry from one that was put in the store; the test writes the symbol
        // only when this is true.
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("nothing stored") << false << QString() << QStringLiteral(">>ab\r\n>>cd\r\n");
        QTest::newRow("stored symbol")
            << true << QStringLiteral("> ") << QStringLiteral("> ab\r\n> cd\r\n");
        QTest::newRow("stored empty symbol")
            << true << QString(QLatin1String("")) << QStringLiteral("ab\r\ncd\r\n");
        QTest::newRow("stored Japanese symbol")
            << true << QStringLiteral("＞＞") << QStringLiteral("＞＞ab\r\n＞＞cd\r\n");
        // The comma and the space after it must come back from the store as part of one symbol.
        QTest::newRow("stored symbol with a comma")
            << true << QStringLiteral(">, ") << QStringLiteral(">, ab\r\n>, cd\r\n");
    }
    void defaultSymbolFromTheStore() {
        QFETCH(bool, stored);
        QFETCH(QString, symbol);
        QFETCH(QString, quoted);
        if (stored) {
            home_.Put(kDatas, kDSymbol, symbol);
        }
        clipboard::SetText(QStringLiteral("ab\r\ncd\r\n"));
        textcmd::QuoteClipboardWithDefaultSymbol();
        QCOMPARE(clipboard::GetText(), quoted);
        QCOMPARE(home_.Stored(kDatas, kDSymbol), stored ? symbol : QString());  // nothing written
    }

    // The second run quotes the first one's result, so B> lands in front of A>, which also shows
    // that no symbol is kept from one call to the next.
    void nextRunSeesTheNewSymbol() {
        home_.Put(kDatas, kDSymbol, QStringLiteral("A>"));
        clipboard::SetText(QStringLiteral("x\r\n"));
        textcmd::QuoteClipboardWithDefaultSymbol();
        QCOMPARE(clipboard::GetText(), QStringLiteral("A>x\r\n"));
        home_.Put(kDatas, kDSymbol, QStringLiteral("B>"));
        textcmd::QuoteClipboardWithDefaultSymbol();
        QCOMPARE(clipboard::GetText(), QStringLiteral("B>A>x\r\n"));
    }

    // Within one run the store is read once: its later answers come from that reading.
    void defaultSourceReadsTheStoreAtItsFirstAsk() {
        home_.Put(kDatas, kDSymbol, QStringLiteral("1>"));
        // Made while the store says 1>, which is never answered: constructing the source reads
        // nothing.
        textcmd::DefaultSymbolSource source;
        home_.Put(kDatas, kDSymbol, QStringLiteral("2>"));
        QCOMPARE(source.Symbol().toString(), QStringLiteral("2>"));
        home_.Put(kDatas, kDSymbol, QStringLiteral("3>"));
        QCOMPARE(source.Symbol().toString(), QStringLiteral("2>"));
        // Even with the file gone the source keeps its answer, while a new source then falls back
        // to >>.
        QFile::remove(home_.IniPath());
        QCOMPARE(source.Symbol().toString(), QStringLiteral("2>"));
        textcmd::DefaultSymbolSource nextRun;
        QCOMPARE(nextRun.Symbol().toString(), QStringLiteral(">>"));
    }
};

// The clipboard belongs to QGuiApplication, so these tests need a main that creates a GUI
// application, not a guiless one.
QTEST_MAIN(TstQuoteClipboard)
#include "tst_quoteclipboard.moc"
