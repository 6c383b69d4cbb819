// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "clipboard/Clipboard.h"
#include "support/ConfigHome.h"
#include "support/WindowChecks.h"
#include "textcmd/MailCheckForm.h"

using namespace penmark;
using textcmd::MailCheckForm;

namespace {

// One text per row with the cells in column order: line, column, characters, code points,
// replacement, as in "1|2|㈱|U+3231|(株)". A wrong cell then shows in the output of a failed
// comparison.
QStringList Rows(const QTreeWidget* list) {
    QStringList rows;
    for (int k = 0; k < list->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = list->topLevelItem(k);
        QStringList cells;
        for (int c = 0; c < item->columnCount(); ++c) {
            cells << item->text(c);
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// The next of the window's own controls in the keyboard's order (the list's viewport is passed
// over).
QWidget* NextControl(QWidget* control) {
    // The focus chain is a ring that also holds the window itself and the inner parts of controls.
    // Only a widget with the same parent counts as a neighbour. The loop ends at the latest when
    // it comes round to the control it started from.
    QWidget* next = control->nextInFocusChain();
    while (next->parentWidget() != control->parentWidget()) {
        next = next->nextInFocusChain();
    }
    return next;
}

}  // namespace

// Each test makes its own form and calls the form's methods and controls directly. Where a text is
// checked, Load() comes first, then Check() with the text, and then the list, the summary line and
// the state of the Replace button are compared.
class TstMailCheckForm : public QObject {
    Q_OBJECT

    ConfigHome home_;

  private Q_SLOTS:
    // Runs before each test and each row of a table. The clipboard outlives a form, and
    // Replace_Click compares it with the checked text, so what an earlier test left there could
    // change the result.
    void init() { clipboard::Clear(); }

    void design() {
        MailCheckForm form;
        QCOMPARE(form.objectName(), QStringLiteral("MailCheck"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Penmark[Mail Check]"));
        QCOMPARE(form.size(), QSize(480, 280));  // 7200 x 4200 twips at 15 twips per pixel
        QVERIFY(HasFixedSingleBorder(form));
        QCOMPARE(form.Summary->objectName(), QStringLiteral("Summary"));
        QCOMPARE(form.List->objectName(), QStringLiteral("List"));
        QCOMPARE(form.Replace->objectName(), QStringLiteral("Replace"));
        QCOMPARE(form.Close->objectName(), QStringLiteral("Close"));
        // The list and the Close button end at the same right edge, 8 + 464 = 388 + 84 = 472,
        // which leaves a margin of 8 in the window's 480. The buttons are also 8 apart: 296 + 84 =
        // 380.
        QCOMPARE(form.List->geometry(), QRect(8, 44, 464, 192));
        QCOMPARE(form.Replace->geometry(), QRect(296, 244, 84, 25));
        QCOMPARE(form.Close->geometry(), QRect(388, 244, 84, 25));
        QCOMPARE(form.Replace->text(), QStringLiteral("Replace"));
        QCOMPARE(form.Close->text(), QStringLiteral("Close"));
        QCOMPARE(form.List->headerItem()->text(0), QStringLiteral("Line"));
        QCOMPARE(form.List->headerItem()->text(4), QStringLiteral("Becomes"));
        // The Tab key goes from the list to Replace and then to Close.
        QCOMPARE(NextControl(form.List), form.Replace);
        QCOMPARE(NextControl(form.Replace), form.Close);
    }

    void listsWhatCannotBeSent() {
        MailCheckForm form;
        form.Load();
        form.Check(QStringLiteral("①㈱\r\nｶﾞ\U0001F600髙"));
        // ｶﾞ is one row with two code points and takes columns 1 and 2, so the emoji follows in
        // column 3. The emoji is shown as one code point, not as its two surrogates.
        QCOMPARE(Rows(form.List), (QStringList{QStringLiteral("1|1|①|U+2460|(1)"),
                                               QStringLiteral("1|2|㈱|U+3231|(株)"),
                                               QStringLiteral("2|1|ｶﾞ|U+FF76 U+FF9E|ガ"),
                                               QStringLiteral("2|3|\U0001F600|U+1F600|(none)"),
                                               QStringLiteral("2|4|髙|U+9AD9|(none)")}));
        // The count is of findings, not code points: ｶﾞ counts once, which gives five, and the
        // emoji and 髙 have no replacement, which leaves three.
        QCOMPARE(form.Summary->text(),
                 QStringLiteral("5 characters of the text cannot be sent in an ISO-2022-JP mail; 3 "
                                "have a replacement."));
        QVERIFY(form.Replace->isEnabled());
    }

    // Three texts that leave nothing to replace, each with its own sentence. The last one also
    // covers the singular wording, "1 character" and "none has".
    void cleanTextSaysSoInOneLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("summary");
        QTest::newRow("clean") << QStringLiteral("お世話になっております。\r\nABC")
                               << QStringLiteral(
                                      "Every character of the text can be sent in an ISO-2022-JP "
                                      "mail.");
        QTest::newRow("no text") << QString() << QStringLiteral("The clipboard holds no text.");
        QTest::newRow("nothing replaceable") << QStringLiteral("\U0001F600")
                                             << QStringLiteral(
                                                    "1 character of the text cannot be sent in an "
                                                    "ISO-2022-JP mail; none has a replacement.");
    }
    void cleanTextSaysSoInOneLine() {
        QFETCH(QString, text);
        QFETCH(QString, summary);
        MailCheckForm form;
        form.Load();
        form.Check(text);
        QCOMPARE(form.Summary->text(), summary);
        // U+D83D is the first surrogate of U+1F600, so this picks out the emoji row, the only one
        // of the three that lists anything.
        QCOMPARE(form.List->topLevelItemCount(), text.startsWith(u'\xD83D') ? 1 : 0);
        QVERIFY(!form.Replace->isEnabled());
    }

    void replaceLeavesTheRestListed() {
        const QString text = QStringLiteral("①ｱ\U0001F600");
        // The clipboard must hold the very text that is checked; if they differ, Replace_Click
        // replaces nothing, as the next test shows.
        clipboard::SetText(text);
        MailCheckForm form;
        form.Load();
        form.Check(text);
        form.Replace_Click();
        QCOMPARE(clipboard::GetText(), QStringLiteral("(1)ア\U0001F600"));
        // The list is made anew from the replaced text. The emoji moves from column 3 to column 5,
        // because ① has become the three characters (1).
        QCOMPARE(Rows(form.List), QStringList{QStringLiteral("1|5|\U0001F600|U+1F600|(none)")});
        QCOMPARE(form.Summary->text(),
                 QStringLiteral("2 characters were replaced on the clipboard. 1 character of the "
                                "text cannot be sent in an ISO-2022-JP mail; none has a "
                                "replacement."));
        QVERIFY(!form.Replace->isEnabled());
    }

    void replaceChecksAClipboardThatChanged() {
        MailCheckForm form;
        form.Load();
        form.Check(QStringLiteral("①"));
        clipboard::SetText(QStringLiteral("Ⅱ and ②"));
        form.Replace_Click();
        // The new content is left as it is although it has replaceable characters: the user has
        // not seen them listed yet. They are listed now instead, ② in column 7 after "Ⅱ and ".
        QCOMPARE(clipboard::GetText(), QStringLiteral("Ⅱ and ②"));
        QCOMPARE(Rows(form.List), (QStringList{QStringLiteral("1|1|Ⅱ|U+2161|II"),
                                               QStringLiteral("1|7|②|U+2461|(2)")}));
        QVERIFY(form.Summary->text().startsWith(
            QStringLiteral("The clipboard changed after it was checked: nothing was replaced")));
    }

    void closeUnloads() {
        // On the heap and without a delete, because closing the form has to destroy it; the
        // QPointer turns null when that happens.
        auto* form = new MailCheckForm;
        QPointer<MailCheckForm> watch(form);
        form->Load();
        form->Check(QString());
        QTest::mouseClick(form->Close, Qt::LeftButton);
        // The form is still used after the click, so it must not be destroyed within the click
        // itself. QTRY_VERIFY then keeps the event loop running until the deletion has taken place
        // or its time is up.
        QVERIFY(!form->IsLoaded());
        QTRY_VERIFY(watch.isNull());
    }
};

// The form is a widget, so this test needs the full application object and not the guiless one.
QTEST_MAIN(TstMailCheckForm)
#include "tst_mailcheckform.moc"
