// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QLineEdit>
#include <QPushButton>

#include <limits>

#include "clipboard/Clipboard.h"
#include "platform/widgets/Form.h"
#include "support/ConfigHome.h"
#include "support/Typing.h"
#include "support/WindowChecks.h"
#include "textcmd/RefForm.h"

using namespace penmark;
using textcmd::RefForm;

namespace {
// Checks the quotation-symbol window by working its widgets and then reading the clipboard. Before
// each test function and data row, init() clears home_ and puts the two-line mail on the
// clipboard, so what a test finds there comes from its own steps. A test stores a preset if it
// needs one, loads the form, may change the box, and leaves by Ok, by closing or by Unload().
const QString kDatas = QStringLiteral("Datas");
const QString kADSymbol = QStringLiteral("ADSymbol");
const QString kMail = QStringLiteral("ab\r\ncd\r\n");

}  // namespace

class TstRefForm : public QObject {
    Q_OBJECT

    ConfigHome home_;

    // A loaded window on the screen, as the command shows it.
    static RefForm* Shown() {
        // The tests that watch a shown form through a QPointer expect it to be destroyed after
        // unloading, so callers end with Unload(), Ok or close() and do not delete the pointer
        // themselves.
        auto* form = new RefForm;
        form->Load();
        form->show();
        // QVERIFY cannot stand here, because on failure it returns without a value and this
        // function returns a pointer. A window that stays unexposed therefore gives only a
        // warning.
        if (!QTest::qWaitForWindowExposed(form)) {
            qWarning("the window was not exposed");
        }
        return form;
    }

  private Q_SLOTS:
    void init() {
        home_.Clear();
        clipboard::Clear();
        clipboard::SetText(kMail);
    }

    void design() {
        RefForm form;
        QCOMPARE(form.objectName(), QStringLiteral("Ref"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Penmark[Quotation Simbol]"));
        QCOMPARE(form.size(), QSize(232, 22));  // 3480 x 330 twips at 15 twips per pixel
        QVERIFY(HasFixedSingleBorder(form));
        QVERIFY(!form.windowIcon().isNull());

        QCOMPARE(form.Reftxt->objectName(), QStringLiteral("Reftxt"));
        QCOMPARE(form.Reftxt->geometry(), QRect(0, 0, 201, 18));
        QCOMPARE(form.Reftxt->text(), QStringLiteral(">"));  // as designed, before loading
        // A QLineEdit takes 32767 characters unless told otherwise, so this holds only if the form
        // raises the limit.
        QCOMPARE(form.Reftxt->maxLength(), std::numeric_limits<int>::max());

        QCOMPARE(form.Ok->objectName(), QStringLiteral("Ok"));
        QCOMPARE(form.Ok->text(), QStringLiteral("Ok"));
        QCOMPARE(form.Ok->geometry(), QRect(200, 0, 33, 17));
        QCOMPARE(form.Reftxt->nextInFocusChain(), form.Ok);

        form.Load();
        // In a dialog, Enter presses a default or auto-default button, so both must be off for
        // enterAndEscapeQuoteNothing() to hold.
        QVERIFY(!form.Ok->isDefault());
        QVERIFY(!form.Ok->autoDefault());
        form.Unload();
    }

    void opensAtItsDesignPosition() {
        RefForm* form = Shown();
        QCOMPARE(form->geometry().topLeft(), QPoint(66, 309));  // 990, 4635 twips
        QVERIFY(form->Reftxt->hasFocus());
        form->Unload();
    }

    void presetFromTheStore_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing stored") << false << QString() << QStringLiteral(">>");
        QTest::newRow("stored symbol") << true << QStringLiteral("> ") << QStringLiteral("> ");
        QTest::newRow("stored empty symbol")
            << true << QString(QLatin1String("")) << QString(QLatin1String(""));
        QTest::newRow("stored Japanese symbol")
            << true << QStringLiteral("　＞") << QStringLiteral("　＞");
    }
    void presetFromTheStore() {
        QFETCH(bool, stored);
        QFETCH(QString, symbol);
        QFETCH(QString, shown);
        // The flag, not the symbol, decides whether the key is written. That keeps a key never
        // stored, which shows ">>", apart from one stored as empty, which leaves the box empty.
        if (stored) {
            home_.Put(kDatas, kADSymbol, symbol);
        }
        RefForm form;
        form.Load();
        QCOMPARE(form.Reftxt->text(), shown);
        form.Unload();
    }

    void okQuotesWithTheTypedSymbolAndUnloads_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("typed symbol") << QStringLiteral("> ") << QStringLiteral("> ab\r\n> cd\r\n");
        QTest::newRow("emptied box") << QString() << kMail;
        QTest::newRow("preset kept") << QStringLiteral(">>") << QStringLiteral(">>ab\r\n>>cd\r\n");
        QTest::newRow("Japanese symbol")
            << QStringLiteral("＞ ") << QStringLiteral("＞ ab\r\n＞ cd\r\n");
    }
    void okQuotesWithTheTypedSymbolAndUnloads() {
        QFETCH(QString, typed);
        QFETCH(QString, quoted);
        QPointer<RefForm> form(Shown());
        QSignalSpy unloaded(form.data(), &platform::Form::unloaded);
        // With everything selected, the first key replaces the preset; otherwise "> " would join
        // the ">>" already in the box.
        form->Reftxt->selectAll();
        if (typed.isEmpty()) {
            QTest::keyClick(form->Reftxt, Qt::Key_Delete);
        } else {
            TypeKeys(form->Reftxt, typed);
        }
        QCOMPARE(form->Reftxt->text(), typed);
        QTest::mouseClick(form->Ok, Qt::LeftButton);
        QCOMPARE(clipboard::GetText(), quoted);
        QCOMPARE(unloaded.count(), 1);
        QVERIFY(!form->IsLoaded());
        QVERIFY(!form->isVisible());
        // The form is still alive when the click returns, as the two checks above read it. Its
        // deletion comes later, so this waits in the event loop until the QPointer turns null.
        QTRY_VERIFY(form.isNull());
        QVERIFY(!QFile::exists(home_.IniPath()));  // the typed symbol is not stored
    }

    void enterAndEscapeQuoteNothing() {
        RefForm* form = Shown();
        // A symbol is in the box, so a quotation made by mistake would change the clipboard to ">
        // ab" and "> cd" and be noticed.
        form->Reftxt->setText(QStringLiteral("> "));
        QTest::keyClick(form->Reftxt, Qt::Key_Return);
        QTest::keyClick(form->Reftxt, Qt::Key_Enter);
        QTest::keyClick(form->Reftxt, Qt::Key_Escape);
        QVERIFY(form->IsLoaded());
        QVERIFY(form->isVisible());
        QCOMPARE(clipboard::GetText(), kMail);
        form->Unload();
    }

    void closeBoxQuotesNothing() {
        QPointer<RefForm> form(Shown());
        form->Reftxt->setText(QStringLiteral("> "));
        form->close();  // the title bar's close box
        QVERIFY(!form->IsLoaded());
        QCOMPARE(clipboard::GetText(), kMail);
        QVERIFY(!QFile::exists(home_.IniPath()));
        QTRY_VERIFY(form.isNull());
    }

    // Shown modally the way the command opens it: "Ok" ends the modal show, and the next
    // opening starts again from the stored preset.
    void modalShowEndsWithOk() {
        home_.Put(kDatas, kADSymbol, QStringLiteral("# "));
        QWidget owner;
        platform::FormSlot<RefForm> slot(&owner);
        // ShowModal() does not return until the form is done, so the steps are queued beforehand
        // and run from the event loop of the modal show.
        QTimer::singleShot(0, [&slot] {
            RefForm* form = slot.Loaded();
            QVERIFY(form != nullptr);
            QVERIFY(form->isModal());
            QCOMPARE(form->Reftxt->text(), QStringLiteral("# "));
            form->Reftxt->setText(QStringLiteral("| "));
            form->Ok->click();
        });
        slot.ShowModal();
        slot.Unload();
        QVERIFY(slot.Loaded() == nullptr);
        QCOMPARE(clipboard::GetText(), QStringLiteral("| ab\r\n| cd\r\n"));
        // The box was changed to "| " before Ok, so finding "# " again shows that the typed symbol
        // outlived neither the form nor the store.
        QCOMPARE(slot.Load().Reftxt->text(), QStringLiteral("# "));
        slot.Unload();
    }
};

QTEST_MAIN(TstRefForm)
#include "tst_refform.moc"
