// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "clipboard/Clipboard.h"

using namespace penmark;

// Checks the program's clipboard functions against the Qt clipboard in the same process, from both
// sides. Text written with clipboard::SetText is read back through Desktop(), and text put on
// through Desktop() is read with clipboard::GetText, so the change between CR LF in the program
// and LF on the desktop shows each way. Tests that depend on the end of the turn reach it with
// processEvents. The clipboard is shared by the tests and nothing resets it between them, so each
// one sets its own starting content.
class TstClipboard : public QObject {
    Q_OBJECT

    static QClipboard* Desktop() { return QGuiApplication::clipboard(); }

  private Q_SLOTS:
    void setTextWritesDesktopLineEnds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("onDesktop");
        QTest::newRow("two lines")
            << QStringLiteral("山田\r\n03-1234") << QStringLiteral("山田\n03-1234");
        QTest::newRow("trailing line end")
            << QStringLiteral(">>ab\r\n") << QStringLiteral(">>ab\n");
        // Only the pair CR LF is a line end, so a CR by itself passes through unchanged.
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a\rb");
        QTest::newRow("ideographic space") << QStringLiteral("　殿 ") << QStringLiteral("　殿 ");
        QTest::newRow("empty") << QString() << QString();
    }
    void setTextWritesDesktopLineEnds() {
        QFETCH(QString, text);
        QFETCH(QString, onDesktop);
        clipboard::Clear();
        clipboard::SetText(text);
        QCOMPARE(Desktop()->text(), onDesktop);
    }

    void getTextReadsProgramLineEnds_data() {
        QTest::addColumn<QString>("onDesktop");
        QTest::addColumn<QString>("text");
        QTest::newRow("LF lines") << QStringLiteral("ab\ncd\n") << QStringLiteral("ab\r\ncd\r\n");
        // A CR LF already on the desktop must not grow to CR CR LF: these six characters stay six.
        QTest::newRow("CR LF lines") << QStringLiteral("ab\r\ncd") << QStringLiteral("ab\r\ncd");
        QTest::newRow("lone CR") << QStringLiteral("ab\rcd") << QStringLiteral("ab\rcd");
        QTest::newRow("Japanese") << QStringLiteral("お世話に\nなります")
                                  << QStringLiteral("お世話に\r\nなります");
    }
    void getTextReadsProgramLineEnds() {
        QFETCH(QString, onDesktop);
        QFETCH(QString, text);
        Desktop()->setText(onDesktop);
        QCOMPARE(clipboard::GetText(), text);
    }

    void noTextReadsAsEmpty() {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The clipboard is not empty here, yet it has no text, which is a different case from the
        // cleared one below.
        Desktop()->setImage(picture);
        QVERIFY(clipboard::GetText().isEmpty());
        Desktop()->clear();
        QVERIFY(clipboard::GetText().isEmpty());
    }

    void clearRemovesEveryFormat() {
        auto* data = new QMimeData;
        data->setText(QStringLiteral("text"));
        data->setHtml(QStringLiteral("<b>text</b>"));
        // The clipboard takes ownership of data, so it is not deleted here.
        Desktop()->setMimeData(data);
        clipboard::Clear();
        // A read in the program sees it at once; the desktop at the end of the turn.
        QVERIFY(clipboard::GetText().isEmpty());
        const QMimeData* now = Desktop()->mimeData();
        QVERIFY(now == nullptr || now->formats().isEmpty());
    }

    void clearTakesEffectAtTheEndOfTheTurn() {
        Desktop()->setText(QStringLiteral("before"));
        clipboard::Clear();
        QCoreApplication::processEvents();
        const QMimeData* now = Desktop()->mimeData();
        QVERIFY(now == nullptr || now->formats().isEmpty());
    }

    // A Clear and a SetText in one command are one change of the clipboard, never an empty one.
    void clearThenSetTextIsOneChange_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("a text") << QStringLiteral("second\r\nline");
        QTest::newRow("an empty text") << QString();
    }
    void clearThenSetTextIsOneChange() {
        QFETCH(QString, text);
        Desktop()->setText(QStringLiteral("first"));
        QStringList seen;
        // Connected after "first" is set, so that only later changes count. A separate emptying
        // would be recorded as an extra entry.
        const QMetaObject::Connection watch = connect(Desktop(), &QClipboard::dataChanged, this,
                                                      [&seen] { seen << Desktop()->text(); });
        clipboard::Clear();
        clipboard::SetText(text);
        QCoreApplication::processEvents();
        // The handler holds a reference to the local seen, while its context object outlives this
        // function.
        disconnect(watch);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(clipboard::GetText(), text);
    }

    // Another text that comes between a Clear and the end of the turn is newer, and stays.
    void laterTextOutlivesAPendingClear() {
        clipboard::Clear();
        // Set past clipboard::SetText, so the pending Clear gets no word of it from the program's
        // own functions.
        Desktop()->setText(QStringLiteral("from elsewhere"));
        QCoreApplication::processEvents();
        QCOMPARE(clipboard::GetText(), QStringLiteral("from elsewhere"));
    }

    void secondWriteReplacesTheFirst() {
        clipboard::Clear();
        clipboard::SetText(QStringLiteral("first\r\nsignature"));
        // No events run since the first write, so both pairs fall in one turn.
        clipboard::Clear();
        clipboard::SetText(QStringLiteral("second"));
        QCOMPARE(clipboard::GetText(), QStringLiteral("second"));
    }
};

QTEST_MAIN(TstClipboard)
#include "tst_clipboard.moc"
