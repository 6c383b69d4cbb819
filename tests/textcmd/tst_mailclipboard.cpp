// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "clipboard/Clipboard.h"
#include "platform/widgets/MessageBox.h"
#include "support/ConfigHome.h"
#include "textcmd/MailClipboard.h"

using namespace penmark;

namespace {
// The section of the settings file that holds the symbols and the wrap width used by both
// commands.
const QString kDatas = QStringLiteral("Datas");

// The messages the commands show, answered with OK.
struct Messages {
    // The message box function is set for the whole program and the lambda keeps a pointer to this
    // object. The object must therefore exist before the command runs, and the destructor takes
    // the function away again so that no later message reaches a dead object.
    QStringList texts;
    Messages() {
        platform::SetMessageBoxFunction([this](const QString& text, const QString&, int) {
            texts << text;
            return platform::IDOK;
        });
    }
    ~Messages() { platform::SetMessageBoxFunction({}); }
};

}  // namespace

// Each test puts settings and clipboard in place, creates Messages, runs one of the commands and
// then compares the messages and the clipboard. A command that changes nothing has to say why in
// exactly one message, and one that succeeds stays silent.
class TstMailClipboard : public QObject {
    Q_OBJECT

    ConfigHome home_;

  private Q_SLOTS:
    // The rows for "none stored" depend on this: a symbol or width that an earlier row stored
    // would otherwise still be in force.
    void init() {
        home_.Clear();
        clipboard::Clear();
    }

    void unquotes_data() {
        QTest::addColumn<QString>("symbol");  // null: none stored
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");  // empty: none
        // Without a stored symbol ">>" is taken off, and only once per line: ">>>>b" keeps one
        // level and becomes ">>b". The line without the symbol stays as it is.
        QTest::newRow("the default symbol") << QString() << QStringLiteral(">>a\r\n>>>>b\r\nc")
                                            << QStringLiteral("a\r\n>>b\r\nc") << QString();
        // The blank belongs to the symbol, so "> > b" loses both characters and becomes "> b".
        QTest::newRow("a stored symbol")
            << QStringLiteral("> ") << QStringLiteral("> a\r\n> > b\r\n")
            << QStringLiteral("a\r\n> b\r\n") << QString();
        // A single ">" is not the symbol ">>", so no line qualifies. The text stays and the
        // message names the symbol that was looked for.
        QTest::newRow("nothing to take off")
            << QString() << QStringLiteral("a\r\n> b") << QStringLiteral("a\r\n> b")
            << QStringLiteral(
                   "No line of the clipboard's text begins with the quotation symbol "
                   "\u201C>>\u201D."
                   "\nNothing was unquoted, and the clipboard was not changed.");
        QTest::newRow("empty symbol")
            << QStringLiteral("") << QStringLiteral(">>a") << QStringLiteral(">>a")
            << QStringLiteral(
                   "The default quotation symbol is empty: there is nothing to take "
                   "off.\nNothing was unquoted, and the clipboard was not changed.");
        QTest::newRow("no text") << QString() << QString() << QString()
                                 << QStringLiteral(
                                        "The clipboard holds no text.\nNothing was "
                                        "unquoted, and the clipboard was not changed.");
    }
    void unquotes() {
        QFETCH(QString, symbol);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QFETCH(QString, message);
        // The test is for null, not for empty: a null symbol means that nothing is stored, while
        // an empty one is written to the settings and leads to a message of its own.
        if (!symbol.isNull()) {
            home_.Put(kDatas, QStringLiteral("DSymbol"), symbol);
        }
        // For the row without text nothing is set, and the clipboard stays as init() cleared it.
        if (!text.isEmpty()) {
            clipboard::SetText(text);
        }
        Messages messages;
        textcmd::UnquoteClipboardWithDefaultSymbol();
        // Comparing the whole list also catches a message shown twice, or one shown although the
        // command succeeded.
        QCOMPARE(messages.texts, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(clipboard::GetText(), result);
    }

    void wraps_data() {
        QTest::addColumn<QString>("width");  // null: none stored
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");
        // A kanji is two columns wide, so this line has 72 columns: just too wide for 70 and just
        // right for 72.
        const QString kanji = QStringLiteral("漢").repeated(36);
        // 35 kanji fill the 70 columns, and the last one goes to a line of its own.
        QTest::newRow("70 columns when none is stored")
            << QString() << kanji << QStringLiteral("漢").repeated(35) + QStringLiteral("\r\n漢")
            << QString();
        // The symbol counts towards the width: ">>" and three kana make 2 + 6 = 8 columns. It is
        // repeated before the rest, which gives ">>えお". The second line breaks in the same way
        // after "| かきく", with the other symbol.
        QTest::newRow("the stored width, the symbols on every piece")
            << QStringLiteral("8") << QStringLiteral(">>あいうえお\r\n| かきくけ")
            << QStringLiteral(">>あいう\r\n>>えお\r\n| かきく\r\n| け") << QString();
        // A line exactly as wide as the limit is not broken.
        QTest::newRow("nothing to break")
            << QStringLiteral("72") << kanji << kanji
            << QStringLiteral(
                   "No line of the clipboard's text is wider than 72 columns.\n"
                   "Nothing was wrapped, and the clipboard was not changed.");
        // A setting that cannot be used is reported with its text, and no other width is used in
        // its place: the same line would be broken at the 70 columns that apply when none is
        // stored.
        QTest::newRow("a stored width that is no width")
            << QStringLiteral("wide") << kanji << kanji
            << QStringLiteral(
                   "The width for mail in the settings file (WrapWidth in [Datas]) is "
                   "\u201Cwide\u201D, not a whole number of columns from 1 to 9999.\n"
                   "Nothing was wrapped, and the clipboard was not changed.");
        // A whole number, but just below the range of 1 to 9999, so it is refused like a word.
        QTest::newRow("a width of 0")
            << QStringLiteral("0") << kanji << kanji
            << QStringLiteral(
                   "The width for mail in the settings file (WrapWidth in [Datas]) is "
                   "\u201C0\u201D, not a whole number of columns from 1 to 9999.\n"
                   "Nothing was wrapped, and the clipboard was not changed.");
    }
    void wraps() {
        QFETCH(QString, width);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QFETCH(QString, message);
        if (!width.isNull()) {
            home_.Put(kDatas, QStringLiteral("WrapWidth"), width);
        }
        // Stored for every row, though only the row of width 8 has a line that begins with it.
        // There it makes "| " a symbol to repeat and not ordinary text.
        home_.Put(kDatas, QStringLiteral("ADSymbol"), QStringLiteral("| "));
        clipboard::SetText(text);
        Messages messages;
        textcmd::WrapClipboardForMail();
        QCOMPARE(messages.texts, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(clipboard::GetText(), result);
    }

    // A picture stays on the clipboard, with one message.
    void pictureIsLeftAlone() {
        // setMimeData hands the object over to the clipboard, so the test must not delete it.
        auto* data = new QMimeData;
        QImage image(4, 4, QImage::Format_RGB32);
        // A new QImage of a given size has undefined pixels until it is filled.
        image.fill(Qt::red);
        data->setImageData(image);
        QGuiApplication::clipboard()->setMimeData(data);
        Messages messages;
        textcmd::WrapClipboardForMail();
        textcmd::UnquoteClipboardWithDefaultSymbol();
        // One message from each command, in the order of the calls. The second command still finds
        // the picture, since the first has not emptied the clipboard.
        QCOMPARE(messages.texts.size(), 2);
        QVERIFY(messages.texts[0].startsWith(QStringLiteral("The clipboard holds no text.")));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
    }

    void textToCheck() {
        clipboard::SetText(QStringLiteral("①"));
        QCOMPARE(textcmd::ClipboardTextToCheck().value_or(QStringLiteral("failed")),
                 QStringLiteral("①"));
        clipboard::Clear();
        QCOMPARE(textcmd::ClipboardTextToCheck().value_or(QStringLiteral("failed")), QString());
    }
};

// The clipboard belongs to the GUI application object, so this test cannot run with the guiless
// main function.
QTEST_MAIN(TstMailClipboard)
#include "tst_mailclipboard.moc"
