// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>

#include "clipboard/Clipboard.h"
#include "support/ConfigHome.h"
#include "textcmd/SignatureCopy.h"

using namespace penmark;

// Checks that CopySignature() puts the stored text of slots 1 to 3 on the clipboard unchanged, or
// a default sentence when the slot has no stored text. Each test starts from a cleared home_,
// stores signatures under "Datas" where it needs them, copies, and reads the clipboard back. The
// clipboard itself is not reset by init(), so tests that depend on its earlier content set it
// first.
class TstSignatureCopy : public QObject {
    Q_OBJECT

    ConfigHome home_;

  private Q_SLOTS:
    void init() { home_.Clear(); }

    void defaultsBeforeAnythingIsStored() {
        for (int n = 1; n <= 3; ++n) {
            clipboard::Clear();
            // Text from before the copy makes a call that does nothing fail, and in later rounds
            // it also hides the default left by the previous slot.
            clipboard::SetText(QStringLiteral("old"));
            textcmd::CopySignature(n);
            QCOMPARE(clipboard::GetText(), QStringLiteral("Please Type Your Penmark."));
        }
    }

    void storedSignatureExactly_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("stored");
        QTest::newRow("two lines, nothing after")
            << 1 << QStringLiteral("山田　太郎\r\n03-1234-5678");
        QTest::newRow("empty stays empty") << 2 << QString(QLatin1String(""));
        QTest::newRow("spaces kept") << 3 << QStringLiteral("  Regards, Taro  ");
        QTest::newRow("trailing line end kept") << 2 << QStringLiteral("--\r\nTaro\r\n");
    }
    void storedSignatureExactly() {
        QFETCH(int, slot);
        QFETCH(QString, stored);
        // The key carries the slot number, so slot 2 is stored as "Penmark2".
        home_.Put(QStringLiteral("Datas"), QStringLiteral("Penmark%1").arg(slot), stored);
        clipboard::Clear();
        clipboard::SetText(QStringLiteral("old"));
        textcmd::CopySignature(slot);
        QCOMPARE(clipboard::GetText(), stored);
    }

    void eachSlotHasItsOwnKey() {
        home_.Put(QStringLiteral("Datas"), QStringLiteral("Penmark1"), QStringLiteral("one"));
        home_.Put(QStringLiteral("Datas"), QStringLiteral("Penmark2"), QStringLiteral("two"));
        textcmd::CopySignature(1);
        QCOMPARE(clipboard::GetText(), QStringLiteral("one"));
        textcmd::CopySignature(2);
        QCOMPARE(clipboard::GetText(), QStringLiteral("two"));
        // Slot 3 has no key here, so it must give the default even though its neighbours are
        // stored.
        textcmd::CopySignature(3);
        QCOMPARE(clipboard::GetText(), QStringLiteral("Please Type Your Penmark."));
    }

    void otherSlotNumbersTouchNothing() {
        clipboard::Clear();
        clipboard::SetText(QStringLiteral("kept"));
        // 0 and 4 lie just outside the valid slots on either side.
        textcmd::CopySignature(0);
        textcmd::CopySignature(4);
        QCOMPARE(clipboard::GetText(), QStringLiteral("kept"));
    }
};

QTEST_MAIN(TstSignatureCopy)
#include "tst_signaturecopy.moc"
