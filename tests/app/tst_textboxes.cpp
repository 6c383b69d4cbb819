// SPDX-License-Identifier: GPL-3.0-or-later
// Every window's text boxes with an input method: a composition shows as one (its underline
// inside every one-line box), a cancelled composition is never taken, and each command takes
// what the box shows, the open composition included.
#include <QtTest>

#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>
#include <memory>

#include "clipboard/Clipboard.h"
#include "config/ConfigForm.h"
#include "memo/PhonForm.h"
#include "platform/widgets/DesignFonts.h"
#include "platform/widgets/Screen.h"
#include "platform/widgets/TabControl.h"
#include "platform/widgets/TextBoxes.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"
#include "support/CompositionChecks.h"
#include "support/ConfigHome.h"
#include "textcmd/RefForm.h"

using namespace penmark;
using namespace penmark::settings;

namespace {

const QString kMail = QStringLiteral("ab\r\n");

template <class F>
std::unique_ptr<F> Shown() {
    auto form = std::make_unique<F>();
    form->Load();
    form->show();
    if (!QTest::qWaitForWindowActive(form.get())) {
        qWarning("the window did not become active");
    }
    return form;
}

QString Stored(const QString& key) {
    return GetSetting(keys::App(), keys::DatasSection(), key, QStringLiteral("\x01absent"));
}

// Types a committed text into a box, then shows a composition in it, as an input method does.
void Compose(QWidget* box, const QString& committed, const QString& composing) {
    box->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->clear();
    }
    CommitText(box, committed);
    ShowComposition(box, composing);
}

}  // namespace

class TstTextBoxes : public QObject {
    Q_OBJECT

    ConfigHome home_;

    // The one-line boxes of a window, each on the screen (a tab page shown for the boxes on it).
    static void CheckUnderlines(platform::Form& form, platform::TabControl* tabs) {
        const QList<QLineEdit*> boxes = form.findChildren<QLineEdit*>();
        QVERIFY(!boxes.isEmpty());
        for (QLineEdit* box : boxes) {
            if (tabs != nullptr) {
                for (int i = 0; i < tabs->Tabs(); ++i) {
                    if (tabs->Page(i)->isAncestorOf(box)) {
                        tabs->SetTab(i);
                    }
                }
            }
            QVERIFY2(box->isVisible(), qPrintable(box->objectName()));
            box->setFocus();
            QString why;
            QVERIFY2(UnderlineInsideFrame(box, &why),
                     qPrintable(form.objectName() + QStringLiteral(": ") + why));
        }
    }

  private Q_SLOTS:
    void initTestCase() { platform::InstallFontSubstitutions(); }

    void init() {
        home_.Clear();
        clipboard::Clear();
        clipboard::SetText(kMail);
    }

    void underlineInEveryOneLineBox() {
        CheckUnderlines(*Shown<textcmd::RefForm>(), nullptr);
        CheckUnderlines(*Shown<memo::PhonForm>(), nullptr);
        auto config = Shown<config::ConfigForm>();
        CheckUnderlines(*config, config->SSTab1);
    }

    // The design's sizes stay: every one-line box is 270 twips high.
    void boxesKeepTheirDesignHeight() {
        const int height = qRound(270.0 / platform::TwipsPerPixelY());
        const auto memo = Shown<memo::PhonForm>();
        for (const QLineEdit* box : memo->findChildren<QLineEdit*>()) {
            QCOMPARE(box->height(), height);
        }
        QCOMPARE(Shown<textcmd::RefForm>()->Reftxt->height(), height);
    }

    // "Ok" quotes with what the box shows: the open composition is part of the symbol; a
    // cancelled one is not.
    void quotationSymbolTakesWhatTheBoxShows_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("open composition") << false << QStringLiteral(">とうab\r\n");
        QTest::newRow("cancelled composition") << true << QStringLiteral(">ab\r\n");
    }
    void quotationSymbolTakesWhatTheBoxShows() {
        QFETCH(bool, cancel);
        QFETCH(QString, quoted);
        auto form = Shown<textcmd::RefForm>();
        Compose(form->Reftxt, QStringLiteral(">"), QStringLiteral("とう"));
        if (cancel) {
            HideComposition(form->Reftxt);
        }
        form->Ok_Click();
        QCOMPARE(clipboard::GetText(), quoted);
    }

    void memoTakesWhatTheBoxesShow_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("line");
        QTest::newRow("open composition") << false << QStringLiteral("田中たなか\u3000様が\r\n");
        QTest::newRow("cancelled composition") << true << QStringLiteral("\r\n田中\u3000様が\r\n");
    }
    void memoTakesWhatTheBoxesShow() {
        QFETCH(bool, cancel);
        QFETCH(QString, line);
        auto form = Shown<memo::PhonForm>();
        Compose(form->TxtName, QStringLiteral("田中"), QStringLiteral("たなか"));
        if (cancel) {
            HideComposition(form->TxtName);
            form->TxtTel->setFocus();  // the focus moves on, as with Tab
        }
        form->Command1_Click();
        QVERIFY2(clipboard::GetText().contains(line), qPrintable(clipboard::GetText()));
    }

    void configurationStoresWhatTheBoxesShow_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("stored");
        QTest::newRow("open composition") << false << QStringLiteral("社員かか");
        QTest::newRow("cancelled composition") << true << QStringLiteral("社員");
    }
    void configurationStoresWhatTheBoxesShow() {
        QFETCH(bool, cancel);
        QFETCH(QString, stored);
        auto form = Shown<config::ConfigForm>();
        Compose(form->mSigN1, QStringLiteral("社員"), QStringLiteral("かか"));
        if (cancel) {
            HideComposition(form->mSigN1);
        }
        form->Command2_Click();
        QCOMPARE(Stored(keys::SignatureNameKey(1)), stored);
    }

    // The signature boxes hold several lines; the open composition is committed into them too.
    // A large text goes into a multi-line box in pieces: the box gives the whole text at once
    // and is read-only until all of it is in; a new text put in meanwhile replaces it, and the
    // box is as before.
    void largeTextInPieces() {
        QString large;
        for (int i = 0; large.size() < 600000; ++i) {
            large += QStringLiteral("%1 山田\u3000\u2028 \U0001F44D\r\n").arg(i);
        }
        large += QStringLiteral("end\r");  // a lone CR at the end comes out as CR LF
        const QString expected = large.chopped(1) + QStringLiteral("\r\n");
        QPlainTextEdit box;
        platform::PutText(&box, large);
        QVERIFY(platform::IsFilling(&box));
        QVERIFY(box.isReadOnly());
        QCOMPARE(platform::TextOf(&box), expected);
        QCOMPARE(platform::TextStartOf(&box, 20), expected.left(20));
        QTRY_VERIFY_WITH_TIMEOUT(!platform::IsFilling(&box), 30000);
        QVERIFY(!box.isReadOnly());
        QVERIFY(!box.document()->isModified());
        QVERIFY(!box.document()->isUndoAvailable());
        QCOMPARE(platform::TextOf(&box), expected);

        platform::PutText(&box, large);
        QVERIFY(platform::IsFilling(&box));
        platform::PutText(&box, QStringLiteral("short"));
        QVERIFY(!platform::IsFilling(&box));
        QVERIFY(!box.isReadOnly());
        QCOMPARE(platform::TextOf(&box), QStringLiteral("short"));
        QTest::qWait(50);
        QCOMPARE(platform::TextOf(&box), QStringLiteral("short"));
    }

    void signatureBoxTakesTheOpenComposition() {
        auto form = Shown<config::ConfigForm>();
        form->Penmark1->clear();
        Compose(form->Penmark1, QStringLiteral("山田"), QStringLiteral("たろう"));
        form->Command2_Click();
        QCOMPARE(Stored(keys::SignatureKey(1)), QStringLiteral("山田たろう"));
    }
};

QTEST_MAIN(TstTextBoxes)
#include "tst_textboxes.moc"
