// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "Version.h"
#include "clipboard/Clipboard.h"
#include "memo/ExpectedMemos.h"
#include "memo/PhonForm.h"
#include "platform/plain/Clock.h"
#include "platform/widgets/DesignFonts.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/ProgramIcon.h"
#include "support/ConfigHome.h"
#include "support/WindowChecks.h"

using namespace penmark;
using memo::PhonForm;

namespace {

// Drives the memo window through simulated keys, clicks and pastes, and compares its widgets, the
// memo fields it reports, the clipboard and the settings file with expected values. The fixture
// swaps in its own clock and message box for the whole run, and before each test or data row it
// clears the settings and puts a marker on the clipboard. Tests store their settings before they
// call Loaded or Shown, since loading is what reads them. A guarded pointer follows the window, so
// a test can tell a window that closed and was deleted from one that stayed open.
const QString kDatas = QStringLiteral("Datas");
// The marker that init leaves on the clipboard. A test that still finds it there knows that
// nothing was copied.
const QString kBefore = QStringLiteral("held before");

// The fixed moment every window of this test is loaded at.
QDateTime LoadMoment() {
    // The values tell formats apart: month and day differ, so 11-08-1998 cannot pass as day first;
    // the hour is past noon, so a 12-hour clock would show 03:18; and 42 seconds would give 15:19
    // if the time were rounded.
    return QDateTime(QDate(1998, 11, 8), QTime(15, 18, 42));
}

// One call of the message box, recorded by the replacement that initTestCase installs. Nothing
// appears on the screen; the caller gets answer_ at once.
struct AskedBox {
    QString text;
    QString title;
    int style;
};

// The option buttons in the order of their groups.
QList<QRadioButton*> Options(PhonForm& form) {
    // OptTel and OptVist stand in Frame1, the other four in Frame2. CheckedOptions reports in this
    // order, so expected lists name the Frame1 option first, whatever the order of the clicks.
    return {form.OptTel,   form.OptVist,   form.OptCallBack,
            form.OptReTel, form.OptReVist, form.OptMes};
}

// Asks the buttons themselves and not Selections(), so that optionGroups can hold the two against
// each other. The list is empty on a fresh window and has at most one name from each frame.
QStringList CheckedOptions(PhonForm& form) {
    QStringList names;
    for (QRadioButton* option : Options(form)) {
        if (option->isChecked()) {
            names << option->objectName();
        }
    }
    return names;
}

// Everything the user can see of the window's contents, to tell whether it stayed unchanged.
QStringList Contents(PhonForm& form) {
    // The entries carry the box name, as in "TxtTO=Sato", so a failed comparison shows which box
    // changed. The checked options come last and make the list longer or shorter.
    QStringList contents;
    for (QLineEdit* box :
         {form.TxtTO, form.TxtDay, form.TxtTime, form.TxtSec, form.TxtName, form.TxtTel}) {
        contents << box->objectName() + QLatin1Char('=') + box->text();
    }
    contents << QStringLiteral("TxtMes=") + form.TxtMes->toPlainText();
    contents << CheckedOptions(form);
    return contents;
}

}  // namespace

// QtTest runs the private slots only, so the helpers above them are not taken for tests. A slot
// ending in _data supplies the rows for the slot of the same name, and init and cleanup run around
// every row, so no window or setting passes from one row to the next.
class TstPhonForm : public QObject {
    Q_OBJECT

    ConfigHome home_;
    // Turns null by itself when the window is deleted, which is what Gone and StillOpen rely on.
    QPointer<PhonForm> form_;
    // Emptied by init, so an empty list at the end of a test means that no question was asked.
    QList<AskedBox> asked_;
    // What the replaced message box returns. A test that wants another answer sets it before the
    // click that asks.
    int answer_ = platform::IDCANCEL;

    // The window has no parent, so it lives until it closes or cleanup deletes it. Call this once
    // per test, after the settings are stored: form_ follows only the latest window, and values
    // put later come too late for this one.
    PhonForm& Loaded() {
        form_ = new PhonForm(nullptr);
        form_->Load();
        return *form_;
    }

    // A loaded window on the screen with the keyboard focus.
    PhonForm& Shown() {
        PhonForm& form = Loaded();
        form.show();
        form.activateWindow();
        // Focus, and with it the typed keys, needs an active window. A timeout only warns, because
        // QVERIFY returns without a value and so cannot stand in a function that returns a
        // reference.
        if (!QTest::qWaitForWindowActive(&form)) {
            qWarning("the memo window did not become active");
        }
        return form;
    }

    // The settings file as it stands, to tell that nothing was written.
    QByteArray StoredFile() const {
        QFile file(home_.IniPath());
        // A file that does not exist reads as empty, so a test without stored settings also
        // notices if one is created.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Whether the window of this test is still open: loaded and on the screen.
    bool StillOpen() const { return !form_.isNull() && form_->IsLoaded() && form_->isVisible(); }

    // Unloading deletes the window once the event loop runs.
    bool Gone() {
        // One pass of the event loop carries out the pending deletion; straight after a close
        // form_ would still be set. Once this has returned true, references to the window are
        // dangling and must not be used.
        QTest::qWait(0);
        return form_.isNull();
    }

  private Q_SLOTS:
    void initTestCase() {
        // Comes before the first window is made, since layout measures the captions in the
        // window's font.
        platform::InstallFontSubstitutions();
        platform::SetClock(LoadMoment);
        // A real box would wait for a user and stall the run. The replacement keeps the arguments
        // for the test to check and returns answer_.
        platform::SetMessageBoxFunction(
            [this](const QString& text, const QString& title, int style) {
                asked_ << AskedBox{text, title, style};
                return answer_;
            });
    }
    void cleanupTestCase() {
        // Both functions are replaced by empty ones. The message box function captures this object
        // and must not outlive it.
        platform::SetClock({});
        platform::SetMessageBoxFunction({});
    }
    void init() {
        home_.Clear();
        asked_.clear();
        answer_ = platform::IDCANCEL;
        // Cleared first, so that the marker is the only thing the clipboard holds when the test
        // begins.
        clipboard::Clear();
        clipboard::SetText(kBefore);
    }
    void cleanup() {
        // Also runs after a failed check, which leaves the test early with its window open. If the
        // window has already gone, or the test made its own, form_ is null and the delete does
        // nothing.
        delete form_.data();
        form_ = nullptr;
    }

    void window() {
        PhonForm& form = Loaded();
        QCOMPARE(form.objectName(), QStringLiteral("phon"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Telefhone Memo"));
        // An inch has 1440 twips, and 1440 / 96 = 15. All the divisions by 15 in these tests
        // depend on this scale, so it is checked here on its own.
        QCOMPARE(form.TwipsPerPixel(), 15);  // the offscreen screen has 96 dots per inch
        // 6780 / 15 = 452 pixels wide and 6210 / 15 = 414 high. size() leaves out the window
        // frame, so this is the client area.
        QCOMPARE(form.size(), QSize(6780 / 15, 6210 / 15));
        QVERIFY(HasFixedSingleBorder(form));
        QVERIFY(!form.windowIcon().isNull());
        QCOMPARE(form.windowIcon().availableSizes(), platform::ProgramIcon().availableSizes());
        // The client area's corner at its design position, 2235 and 2370 twips.
        QCOMPARE(form.geometry().topLeft(), QPoint(2235 / 15, 2370 / 15));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Checked a second time because a window may be placed anew when it is shown. The corner
        // has to stay at 149, 158.
        QCOMPARE(form.geometry().topLeft(), QPoint(2235 / 15, 2370 / 15));
    }

    // Every control at its place in twips (15 twips to the pixel here), with its caption or
    // designed text.
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        // The name serves both as the row's tag and as the object name that layout searches for.
        // The numbers are left, top, width and height: Label1_0 at 360, 120 with 735 by 255 twips
        // is expected at pixel 24, 8 with 49 by 17.
        const auto row = [](const char* name, const char* kind, const char* container, int left,
                            int top, int width, int height, const QString& caption) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                                << QString::fromLatin1(container) << QRect(left, top, width, height)
                                << caption;
        };
        row("Label1_0", "QLabel", "phon", 360, 120, 735, 255, QStringLiteral("電話メモ"));
        row("TxtTO", "QLineEdit", "phon", 360, 480, 2055, 270, QStringLiteral("宛先"));
        row("Label2_0", "QLabel", "phon", 2640, 600, 375, 255, QStringLiteral("殿"));
        row("TxtDay", "QLineEdit", "phon", 3120, 480, 1215, 270, QStringLiteral("日"));
        row("Label10", "QLabel", "phon", 4440, 600, 255, 255, QStringLiteral("日"));
        row("TxtTime", "QLineEdit", "phon", 4680, 480, 1575, 270, QStringLiteral("時間"));
        row("Label4", "QLabel", "phon", 6360, 600, 255, 255, QStringLiteral("頃"));
        row("Label3", "QLabel", "phon", 480, 1080, 615, 255, QStringLiteral("相手先"));
        row("Label5", "QLabel", "phon", 1440, 1320, 495, 255, QStringLiteral("所属"));
        row("TxtSec", "QLineEdit", "phon", 2040, 1200, 4095, 270, QString());
        row("Label6", "QLabel", "phon", 6360, 1320, 255, 255, QStringLiteral("の"));
        row("Label7", "QLabel", "phon", 720, 1800, 615, 255, QStringLiteral("ご氏名"));
        row("TxtName", "QLineEdit", "phon", 1440, 1680, 1815, 270, QString());
        row("Label9", "QLabel", "phon", 3360, 1800, 855, 255,
            QStringLiteral("\uFF08\u9023\u7D61\u5148\uFF09"));
        row("TxtTel", "QLineEdit", "phon", 4080, 1680, 2055, 270, QString());
        row("Label8", "QLabel", "phon", 6240, 1800, 495, 255, QStringLiteral("様が"));
        row("Frame1", "QGroupBox", "phon", 240, 2160, 6375, 735, QString());
        // Positions inside a frame count from the frame's corner. OptTel at 120, 240 in Frame1,
        // which itself stands at 240, 2160, is thus at 360, 2400 in the window.
        row("OptTel", "QRadioButton", "Frame1", 120, 240, 2175, 375,
            QStringLiteral("電話をしてこられました"));
        row("OptVist", "QRadioButton", "Frame1", 3240, 240, 1815, 375,
            QStringLiteral("訪ねてこられました"));
        row("Frame2", "QGroupBox", "phon", 240, 3000, 6375, 2655, QString());
        row("OptCallBack", "QRadioButton", "Frame2", 120, 240, 2175, 255,
            QStringLiteral("折り返し電話ください"));
        row("OptReTel", "QRadioButton", "Frame2", 3240, 240, 2175, 255,
            QStringLiteral("また電話されるそうです"));
        row("OptReVist", "QRadioButton", "Frame2", 120, 600, 2415, 255,
            QStringLiteral("後ほどまた伺うとのことです"));
        row("OptMes", "QRadioButton", "Frame2", 3240, 600, 2415, 255,
            QStringLiteral("下記伝言を承りました"));
        row("TxtMes", "QPlainTextEdit", "Frame2", 120, 960, 6135, 1575, QString());
        row("Label1_1", "QLabel", "phon", 240, 5760, 1455, 495, QStringLiteral("Penmark"));
        // The macro is joined to the text as a literal, so it has to be a quoted string, and the
        // expected caption follows the version header without an edit here.
        row("Label2_1", "QLabel", "phon", 1800, 5880, 975, 255,
            QStringLiteral("Version " PENMARK_VERSION));
        row("Command1", "QPushButton", "phon", 3240, 5760, 1815, 375,
            QStringLiteral("Copy to Clipbord"));
        row("Command2", "QPushButton", "phon", 5160, 5760, 1455, 375, QStringLiteral("Cancel"));
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, container);
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        // Load replaces designed texts, such as the one in TxtDay with the date, so the rows can
        // only be compared with a window that has not been loaded. It lives on the stack and is
        // separate from form_.
        PhonForm designed(nullptr);  // as designed, before loading
        QWidget* control = designed.findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        // className() gives the nearest class that has Q_OBJECT. A subclass without that macro
        // still passes as QLineEdit or QPlainTextEdit; one with it would report its own name and
        // fail here.
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        QCOMPARE(control->parentWidget()->objectName(), container);
        // Every number in the rows divides by 15 without a remainder, so the integer division
        // drops nothing. A new row with another value would be cut down to the whole pixel.
        QCOMPARE(control->geometry(), QRect(twips.left() / 15, twips.top() / 15, twips.width() / 15,
                                            twips.height() / 15));
        // The kinds of control keep their text behind different accessors; radio and push buttons
        // share QAbstractButton. For a kind without a branch the text stays null, which compares
        // equal to an empty caption.
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control)) {
            text = label->text();
        } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
            text = box->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            text = button->text();
        } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
            text = frame->title();
        } else if (auto* message = qobject_cast<QPlainTextEdit*>(control)) {
            text = message->toPlainText();
        }
        QCOMPARE(text, caption);
        // Captions fit their controls in the window's font.
        if (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)) {
            // Text boxes and frames are left out, as their size hint does not say whether a
            // caption fits. The message gives both widths, so a failure shows how many pixels are
            // lacking.
            QVERIFY2(control->sizeHint().width() <= control->width(),
                     qPrintable(QStringLiteral("needs %1 pixels, has %2")
                                    .arg(control->sizeHint().width())
                                    .arg(control->width())));
        }
    }

    void captionsAndFonts() {
        PhonForm& form = Loaded();
        // The exact code points of the captions that are easy to get wrong.
        QCOMPARE(form.Label9->text(), QString::fromUtf16(u"\uFF08\u9023\u7D61\u5148\uFF09"));
        QCOMPARE(form.Label7->text(), QString::fromUtf16(u"\u3054\u6C0F\u540D"));
        // alignment() also holds the vertical part, so the mask is needed to compare the
        // horizontal part alone.
        QCOMPARE(form.Label5->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(form.Label7->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(form.Label3->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(form.Label1[1]->font().family(), QStringLiteral("Century"));
        QCOMPARE(form.Label1[1]->font().pointSizeF(), 15.75);
        // The casts give the list one element type; a braced list of different widget pointers
        // would not compile in this loop.
        for (QWidget* control :
             {static_cast<QWidget*>(form.Label1[0]), static_cast<QWidget*>(form.TxtMes),
              static_cast<QWidget*>(form.OptReVist), static_cast<QWidget*>(form.Command1)}) {
            // family() returns the name that was asked for and not the font that was found, so
            // this holds on machines without that font too.
            QCOMPARE(control->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
            QCOMPARE(control->font().pointSizeF(), 9.0);
        }
    }

    // The two horizontal rules, from their left to their right end.
    void rules_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("y");
        QTest::newRow("Line2") << QStringLiteral("Line2") << 1080 << 6600 << 240;
        QTest::newRow("Line1_0") << QStringLiteral("Line1_0") << 360 << 6600 << 960;
    }
    void rules() {
        QFETCH(QString, name);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(int, y);
        PhonForm& form = Loaded();
        auto* line = form.findChild<QFrame*>(name);
        QVERIFY(line != nullptr);
        QCOMPARE(line->parentWidget(), &form);
        QCOMPARE(line->frameShape(), QFrame::HLine);
        QCOMPARE(line->geometry().top(), y / 15);
        QCOMPARE(line->geometry().height(), 1);
        QCOMPARE(line->geometry().left(), left / 15);
        // QRect::right() is the last pixel inside, left + width - 1. Line2 therefore runs from
        // pixel 72 to pixel 440 inclusive and is 369 pixels wide.
        QCOMPARE(line->geometry().right(), right / 15);
    }

    // Where a label overlaps a text box, the box is on top and takes the click.
    void labelsLieBeneathBoxes() {
        PhonForm& form = Loaded();
        // By the layout rows Label9 reaches from 3360 to 4215 twips while TxtTel begins at 4080,
        // so they share a strip of 135 twips, or 9 pixels. If the design moved them apart, the
        // next check would fail and not let the test pass with nothing tested.
        const QRect overlap = form.Label9->geometry() & form.TxtTel->geometry();
        QVERIFY(!overlap.isEmpty());
        QWidget* hit = form.childAt(overlap.center());
        // childAt returns the innermost widget at the point, which may be a child of the text box
        // and not the box itself.
        QVERIFY(hit == form.TxtTel || form.TxtTel->isAncestorOf(hit));
    }

    void message() {
        PhonForm& form = Loaded();
        QPlainTextEdit* box = form.TxtMes;
        // Without wrapping, the line breaks in the text are the only ones the box shows, so the
        // lines on the screen are the lines of the message.
        QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!box->isReadOnly());
    }

    void noDefaultButton() {
        PhonForm& form = Shown();
        for (QPushButton* button : {form.Command1, form.Command2}) {
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
        // An autoDefault button becomes the default one when it gets the focus, and Enter in a
        // dialog would then press it. Giving it the focus shows that this does not happen here.
        form.Command2->setFocus();
        QVERIFY(!form.Command2->isDefault());
    }

    void tabOrder() {
        PhonForm& form = Loaded();
        QStringList chain;
        QWidget* w = form.TxtTO;
        // The focus chain is a ring through all widgets of the window, labels included, so those
        // that Tab cannot reach are filtered out. The loop tests at its end because it starts on
        // the very widget that stops it.
        do {
            if (w->focusPolicy() & Qt::TabFocus) {
                chain << w->objectName();
            }
            w = w->nextInFocusChain();
        } while (w != form.TxtTO);
        // TxtDay and TxtTime come last although they stand at the top, since loading fills them.
        // All six options are in the chain; that the key stops only once in a group is the subject
        // of tabKey.
        QCOMPARE(chain, (QStringList{QStringLiteral("TxtTO"), QStringLiteral("TxtSec"),
                                     QStringLiteral("TxtName"), QStringLiteral("TxtTel"),
                                     QStringLiteral("OptTel"), QStringLiteral("OptVist"),
                                     QStringLiteral("OptCallBack"), QStringLiteral("OptReTel"),
                                     QStringLiteral("OptReVist"), QStringLiteral("OptMes"),
                                     QStringLiteral("TxtMes"), QStringLiteral("Command1"),
                                     QStringLiteral("Command2"), QStringLiteral("TxtDay"),
                                     QStringLiteral("TxtTime")}));
    }

    // The Tab key stops once in each option group: at the option last clicked, or at its first
    // one before any has been; Tab in the message box moves on rather than typing a tab.
    void tabKey_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("stops");
        // The stops after the option groups. The last one is TxtTO, where the test starts, so the
        // 11 stops of a row go once around the window.
        const QStringList ends{QStringLiteral("TxtMes"),   QStringLiteral("Command1"),
                               QStringLiteral("Command2"), QStringLiteral("TxtDay"),
                               QStringLiteral("TxtTime"),  QStringLiteral("TxtTO")};
        const QStringList boxes{QStringLiteral("TxtSec"), QStringLiteral("TxtName"),
                                QStringLiteral("TxtTel")};
        QTest::newRow("none selected")
            << QStringList{}
            << boxes + QStringList{QStringLiteral("OptTel"), QStringLiteral("OptCallBack")} + ends;
        QTest::newRow("OptVist and OptMes")
            << QStringList{QStringLiteral("OptVist"), QStringLiteral("OptMes")}
            << boxes + QStringList{QStringLiteral("OptVist"), QStringLiteral("OptMes")} + ends;
    }
    void tabKey() {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, stops);
        PhonForm& form = Shown();
        for (const QString& name : selected) {
            QTest::mouseClick(form.findChild<QRadioButton*>(name), Qt::LeftButton);
        }
        // The clicks above moved the focus to an option, so it is brought back to the start before
        // the presses are counted.
        form.TxtTO->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form.TxtTO);
        const QString before = form.TxtMes->toPlainText();
        QStringList seen;
        for (int i = 0; i < stops.size(); ++i) {
            // The key goes to whatever has the focus at that moment, so each press continues from
            // the stop before it, and one wrong stop shifts the rest of the list.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, stops);
        QCOMPARE(form.TxtMes->toPlainText(), before);
    }

    // Opened as the tray menu opens it: loaded, shown modally with the focus in TxtTO, and
    // gone once it has closed; the next opening is a fresh window that reads the store again.
    void opening() {
        QWidget host;
        platform::FormSlot<PhonForm> slot(&host);
        QPointer<PhonForm> during;
        QWidget* focused = nullptr;
        QWidget* modal = nullptr;
        // ShowModal does not return until the window closes, so these steps are queued beforehand
        // and run inside its event loop.
        QTimer::singleShot(0, [&] {
            during = slot.Loaded();
            if (during.isNull()) {
                return;
            }
            // The result is dropped on purpose. A failing check in here would leave the lambda
            // before the click that closes the window, and ShowModal would not return; the values
            // are therefore noted now and judged after it.
            static_cast<void>(
                QTest::qWaitFor([&] { return QApplication::focusWidget() == during->TxtTO; }));
            focused = QApplication::focusWidget();
            modal = QApplication::activeModalWidget();
            QTest::keyClicks(during->TxtTO, QStringLiteral("first"));
            // Copying closes the window, which ends the modal loop and lets ShowModal return.
            during->Command1->click();
        });
        slot.ShowModal();
        slot.Unload();  // finds the window gone
        QVERIFY(slot.Loaded() == nullptr);
        QVERIFY(focused != nullptr);
        QCOMPARE(focused->objectName(), QStringLiteral("TxtTO"));
        QCOMPARE(modal != nullptr ? modal->objectName() : QString(), QStringLiteral("phon"));
        QVERIFY(clipboard::GetText().contains(QStringLiteral("first  \u6BBF\r\n")));

        // Stored only after the first window has gone, so the second can show signature 3 only if
        // it reads the settings afresh.
        home_.Put(kDatas, QStringLiteral("TelSign"), QStringLiteral("3"));
        home_.Put(kDatas, QStringLiteral("Penmark3"), QStringLiteral("Third"));
        PhonForm& again = slot.Load();
        QVERIFY(&again != during.data());
        QCOMPARE(again.TxtTO->text(), QString());
        QCOMPARE(again.Fields().TxtMes, QStringLiteral("\r\n\r\nThird"));
        slot.Unload();
        // Unload does not remove the window at once, so the check is repeated while events run.
        QTRY_VERIFY(slot.Loaded() == nullptr);
    }

    // What Form_Load puts into the message box; the stored values are null when not stored.
    void loading_data() {
        QTest::addColumn<QString>("telSign");
        QTest::addColumn<QStringList>("signatures");  // Penmark1..3, a null entry not stored
        QTest::addColumn<QString>("message");         // as the memo takes it, CR LF breaks
        QTest::addColumn<int>("lines");               // lines the box shows

        // A null string means "not stored", while QLatin1String("") further down makes an empty
        // string that is stored. loading tells them apart with isNull(), so the two must not be
        // swapped.
        const QStringList none{QString(), QString(), QString()};
        const QStringList stored{QStringLiteral("One"),
                                 QStringLiteral("\u5C71\u7530\u3000\u592A\u90CE\r\n03-1234-5678"),
                                 QStringLiteral("Three")};
        // Without TelSign the window behaves as for 1. The message starts with two line breaks,
        // which leave room above the signature, so a signature of one line gives three lines.
        QTest::newRow("nothing stored")
            << QString() << none << QStringLiteral("\r\n\r\nPlease Type Your Penmark (Type 1)")
            << 3;
        QTest::newRow("TelSign missing, signature 1 stored")
            << QString() << stored << QStringLiteral("\r\n\r\nOne") << 3;
        QTest::newRow("TelSign 2")
            << QStringLiteral("2") << stored
            << QStringLiteral("\r\n\r\n\u5C71\u7530\u3000\u592A\u90CE\r\n03-1234-5678") << 4;
        // The value is read as a number and not compared as text: "2.0" selects signature 2, and
        // in a later row "3rd" selects 3 by its leading digit.
        QTest::newRow("TelSign 2.0")
            << QStringLiteral("2.0") << stored
            << QStringLiteral("\r\n\r\n\u5C71\u7530\u3000\u592A\u90CE\r\n03-1234-5678") << 4;
        QTest::newRow("TelSign 3, nothing stored")
            << QStringLiteral("3") << none
            << QStringLiteral("\r\n\r\nPlease Type Your Penmark (Type 3)") << 3;
        QTest::newRow("TelSign 2, nothing stored")
            << QStringLiteral("2") << none
            << QStringLiteral("\r\n\r\nPlease Type Your Penmark (Type 2)") << 3;
        QTest::newRow("TelSign 3 followed by text")
            << QStringLiteral("3rd") << stored << QStringLiteral("\r\n\r\nThree") << 3;
        // Values that select no signature, so the message is just the two line breaks. Note that
        // "2.5" is not rounded or cut to 2 and that the last value, a fullwidth digit two, does
        // not count as 2.
        for (const char* telSign : {"0", "4", "", "abc", "2.5", "-1", "\xEF\xBC\x92"}) {
            QTest::addRow("TelSign '%s'", telSign)
                << QString::fromUtf8(telSign) << stored << QStringLiteral("\r\n\r\n") << 3;
        }
        // An empty stored signature is kept as it is; the "Please Type" text stands in only where
        // nothing is stored.
        QTest::newRow("signature stored empty")
            << QStringLiteral("1") << QStringList{QLatin1String(""), QString(), QString()}
            << QStringLiteral("\r\n\r\n") << 3;
        // The closing break counts too: two leading breaks, one after the dashes and one after the
        // name make four, hence five lines.
        QTest::newRow("signature ending with a line break")
            << QStringLiteral("1")
            << QStringList{QStringLiteral("--\r\nTaro\r\n"), QString(), QString()}
            << QStringLiteral("\r\n\r\n--\r\nTaro\r\n") << 5;
        // Each lone LF or CR becomes a break of its own, so "a", "b" and "c" follow the two empty
        // lines and all breaks come out as CR LF.
        QTest::newRow("signature with lone LF and lone CR")
            << QStringLiteral("1") << QStringList{QStringLiteral("a\nb\rc"), QString(), QString()}
            << QStringLiteral("\r\n\r\na\r\nb\r\nc") << 5;
        // QPlainTextEdit::toPlainText() turns a no-break space into an ordinary one. This row
        // shows that Fields() keeps the character.
        QTest::newRow("signature with no-break space")
            << QStringLiteral("1") << QStringList{QStringLiteral("A\u00A0B"), QString(), QString()}
            << QStringLiteral("\r\n\r\nA\u00A0B") << 3;
    }
    void loading() {
        QFETCH(QString, telSign);
        QFETCH(QStringList, signatures);
        QFETCH(QString, message);
        QFETCH(int, lines);
        if (!telSign.isNull()) {
            home_.Put(kDatas, QStringLiteral("TelSign"), telSign);
        }
        for (int n = 1; n <= 3; ++n) {
            if (!signatures.at(n - 1).isNull()) {
                home_.Put(kDatas, QStringLiteral("Penmark%1").arg(n), signatures.at(n - 1));
            }
        }
        // Read after the settings are stored, so that only a write made by loading could cause a
        // difference.
        const QByteArray storedBefore = StoredFile();

        PhonForm& form = Loaded();
        QCOMPARE(form.Fields().TxtMes, message);
        // The document has one block more than it has line breaks, which checks the box itself and
        // not just the text taken from it.
        QCOMPARE(form.TxtMes->document()->blockCount(), lines);
        QCOMPARE(form.TxtTO->text(), QString());  // the designed text is gone
        QCOMPARE(form.TxtSec->text(), QString());
        QCOMPARE(form.TxtName->text(), QString());
        QCOMPARE(form.TxtTel->text(), QString());
        QCOMPARE(form.TxtDay->text(), QStringLiteral("11-08-1998"));
        QCOMPARE(form.TxtTime->text(), QStringLiteral("15:18"));
        QCOMPARE(CheckedOptions(form), QStringList());

        QCOMPARE(StoredFile(), storedBefore);  // loading writes nothing
    }

    void dateAndTimeOfLoading_data() {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("time");
        // One-digit parts are padded with a zero, and the 59 seconds are dropped without rounding
        // up: 9:07:59 gives 09:07. The evening row shows the 24-hour clock.
        QTest::newRow("morning") << QDateTime(QDate(2024, 1, 5), QTime(9, 7, 59))
                                 << QStringLiteral("01-05-2024") << QStringLiteral("09:07");
        QTest::newRow("evening") << QDateTime(QDate(2031, 12, 24), QTime(23, 0, 0))
                                 << QStringLiteral("12-24-2031") << QStringLiteral("23:00");
    }
    void dateAndTimeOfLoading() {
        QFETCH(QDateTime, moment);
        QFETCH(QString, day);
        QFETCH(QString, time);
        // The window takes the moment while it loads, so the clock has to be set first. It is put
        // back before the comparisons, because a failed one leaves the function and would pass
        // this clock on to later tests.
        platform::SetClock([moment] { return moment; });
        PhonForm& form = Loaded();
        platform::SetClock(LoadMoment);
        QCOMPARE(form.TxtDay->text(), day);
        QCOMPARE(form.TxtTime->text(), time);
        QCOMPARE(form.Fields().TxtDay, day);
        QCOMPARE(form.Fields().TxtTime, time);
    }

    // Options exclude each other within their frame only; once chosen, a group cannot go back
    // to none.
    void optionGroups() {
        PhonForm& form = Shown();
        QCOMPARE(CheckedOptions(form), QStringList());
        QTest::mouseClick(form.OptTel, Qt::LeftButton);
        QCOMPARE(CheckedOptions(form), QStringList{QStringLiteral("OptTel")});
        // This option is in the other frame, so OptTel stays checked. The next two clicks then
        // replace one option in each frame.
        QTest::mouseClick(form.OptReVist, Qt::LeftButton);
        QCOMPARE(CheckedOptions(form),
                 (QStringList{QStringLiteral("OptTel"), QStringLiteral("OptReVist")}));
        QTest::mouseClick(form.OptVist, Qt::LeftButton);
        QTest::mouseClick(form.OptMes, Qt::LeftButton);
        QCOMPARE(CheckedOptions(form),
                 (QStringList{QStringLiteral("OptVist"), QStringLiteral("OptMes")}));
        // Clicking or pressing Space on the selected option keeps it selected.
        QTest::mouseClick(form.OptVist, Qt::LeftButton);
        form.OptMes->setFocus();
        QTest::keyClick(form.OptMes, Qt::Key_Space);
        QCOMPARE(CheckedOptions(form),
                 (QStringList{QStringLiteral("OptVist"), QStringLiteral("OptMes")}));
        // The names above came from the buttons; here the window's own report has to agree for all
        // six.
        QCOMPARE(form.Selections().OptVist, true);
        QCOMPARE(form.Selections().OptMes, true);
        QCOMPARE(form.Selections().OptTel, false);
        QCOMPARE(form.Selections().OptCallBack, false);
        QCOMPARE(form.Selections().OptReTel, false);
        QCOMPARE(form.Selections().OptReVist, false);
    }

    // The typical memo, filled in through the window the way a user does it.
    void copyTypical() {
        // TelSign is left unset, which selects signature 1.
        home_.Put(kDatas, QStringLiteral("Penmark1"), QStringLiteral("Yamada"));
        const QByteArray storedBefore = StoredFile();
        PhonForm& form = Shown();
        QTest::keyClicks(form.TxtTO, QStringLiteral("Sato"));
        QTest::keyClicks(form.TxtSec, QStringLiteral("Acme"));
        QTest::keyClicks(form.TxtName, QStringLiteral("Suzuki"));
        QTest::keyClicks(form.TxtTel, QStringLiteral("012-345-678"));
        QTest::mouseClick(form.OptTel, Qt::LeftButton);
        QTest::mouseClick(form.OptCallBack, Qt::LeftButton);
        form.TxtMes->setFocus();
        // The loaded text begins with two line breaks, so typing at the start puts the words on
        // the first line, above the empty line and the signature.
        form.TxtMes->moveCursor(QTextCursor::Start);
        QTest::keyClicks(form.TxtMes, QStringLiteral("Urgent"));
        QCOMPARE(form.Fields().TxtMes, QStringLiteral("Urgent\r\n\r\nYamada"));

        QTest::mouseClick(form.Command1, Qt::LeftButton);
        // clipboard::GetText gives the lines with CR LF, while Qt's own clipboard below holds the
        // same text with LF only. Both ends are checked, as other programs see the second.
        QCOMPARE(clipboard::GetText(), expected::Typical());
        // On the desktop the lines end with LF.
        QString desktop = expected::Typical();
        desktop.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(QGuiApplication::clipboard()->text(), desktop);
        QVERIFY(asked_.isEmpty());
        QVERIFY(Gone());
        QCOMPARE(StoredFile(), storedBefore);  // the memo is not stored
    }

    // Shift+Enter in the message starts a new line as Enter does; a U+2028 or U+2029 or a NUL
    // that comes with a paste stays the character it is, in the message and in a one-line box.
    void pastedSeparatorsAndTypedBreaks() {
        home_.Put(kDatas, QStringLiteral("Penmark1"), QStringLiteral("Yamada"));
        PhonForm& form = Shown();
        form.TxtMes->setFocus();
        form.TxtMes->moveCursor(QTextCursor::Start);
        QTest::keyClicks(form.TxtMes, QStringLiteral("a"));
        // Left to itself, QPlainTextEdit would insert a U+2028 line separator for this key and not
        // start a new paragraph. The expected text below needs a real CR LF here.
        QTest::keyClick(form.TxtMes, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(form.TxtMes, QStringLiteral("b"));
        QTest::keyClick(form.TxtMes, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
        QString pasted = QStringLiteral("x\u2028y");
        pasted += QChar(0);
        clipboard::SetText(pasted);
        QTest::keyClick(form.TxtMes, Qt::Key_V, Qt::ControlModifier);
        // The text was "\r\n\r\nYamada" with the cursor at the start, so the typed "a", break,
        // "b", break and then the paste all stand before it. toPlainText() would turn the pasted
        // U+2028 into a line feed, so a pasted separator and a typed break have to be told apart.
        QCOMPARE(form.Fields().TxtMes,
                 QStringLiteral("a\r\nb\r\n") + pasted + QStringLiteral("\r\n\r\nYamada"));

        QString line = QStringLiteral("p\u2028q\u2029r");
        line += QChar(0);
        clipboard::SetText(line);
        form.TxtTO->setFocus();
        // Shift+Insert is the second paste shortcut, so this covers it along with Ctrl+V above.
        QTest::keyClick(form.TxtTO, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(form.Fields().TxtTO, line);
        QVERIFY(asked_.isEmpty());
    }

    // The context menu's Paste takes the text whole too, in a one-line box and in the message.
    void contextMenuPaste() {
        PhonForm& form = Shown();
        QString pasted = QStringLiteral("x\u2028y");
        pasted += QChar(0);
        clipboard::SetText(pasted);
        const auto pasteFromMenu = [](QWidget* target) {
            // Queued before the event is sent, so that it runs while the menu is open. The callers
            // compare the text as soon as sendEvent returns, without waiting.
            QTimer::singleShot(0, [] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu != nullptr);
                QAction* paste = nullptr;
                for (QAction* action : menu->actions()) {
                    // Only the beginning is compared, because Qt appends a tab and the shortcut to
                    // the menu text.
                    if (action->text().startsWith(QLatin1String("&Paste"))) {
                        paste = action;
                    }
                }
                QVERIFY(paste != nullptr);
                paste->trigger();
                menu->close();
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    target->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(target, &event);
        };
        form.TxtName->setFocus();
        pasteFromMenu(form.TxtName);
        QCOMPARE(form.Fields().TxtName, pasted);
        form.TxtMes->setFocus();
        form.TxtMes->moveCursor(QTextCursor::Start);
        // In a scroll area such as QPlainTextEdit the viewport receives the mouse and context menu
        // events, so the event is sent there and not to the box.
        pasteFromMenu(form.TxtMes->viewport());
        QVERIFY(form.Fields().TxtMes.startsWith(pasted + QStringLiteral("\r\n")));
    }

    // A clipboard that holds no text pastes nothing and says nothing, as the toolkit's paste.
    void pasteWithoutText() {
        PhonForm& form = Shown();
        // init has put the marker text on the clipboard; unless it is removed, it would be pasted.
        clipboard::Clear();
        QTest::qWait(0);
        form.TxtTO->setFocus();
        QTest::keyClick(form.TxtTO, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.Fields().TxtTO, QString());
        QVERIFY(asked_.isEmpty());
    }

    // "Copy to Clipbord" pressed as soon as the window is open.
    void copyAtOnce_data() {
        QTest::addColumn<QString>("telSign");
        QTest::addColumn<QString>("signature");  // Penmark1; null when not stored
        QTest::addColumn<QString>("memo");
        QTest::newRow("nothing stored") << QString() << QString() << expected::FreshWindow();
        // The message is two line breaks, and the memo closes it with one more, so it fills three
        // empty lines, 20 to 22.
        QTest::newRow("TelSign 0: the message is two empty lines")
            << QStringLiteral("0") << QString()
            << QString::fromUtf16(L_HEADING L_EMPTY L_EMPTY u"  \u6BBF\r\n" L_EMPTY
                                  u"11-08-1998\u65E5\u306E\u300015:18 \u9803\r\n" L_EMPTY
                                  u"\u3000\u306E\r\n"
                                  u"\u3000\u69D8\u304C\r\n"
                                  u"\u9023\u7D61\u5148\uFF08  \uFF09\r\n"  // 10
                                  L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY  // 11-16
                                      L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY);  // 17-22
        QTest::newRow("two-line signature")
            << QStringLiteral("1") << QStringLiteral("\u5C71\u7530\r\n03-1234")
            << QString::fromUtf16(L_HEADING L_EMPTY L_EMPTY u"  \u6BBF\r\n" L_EMPTY
                                  u"11-08-1998\u65E5\u306E\u300015:18 \u9803\r\n" L_EMPTY
                                  u"\u3000\u306E\r\n"
                                  u"\u3000\u69D8\u304C\r\n"
                                  u"\u9023\u7D61\u5148\uFF08  \uFF09\r\n"  // 10
                                  L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY  // 11-16
                                      L_EMPTY L_EMPTY L_EMPTY L_EMPTY L_EMPTY      // 17-21
                                          u"\u5C71\u7530\r\n03-1234\r\n");         // 22-23
    }
    void copyAtOnce() {
        QFETCH(QString, telSign);
        QFETCH(QString, signature);
        QFETCH(QString, memo);
        if (!telSign.isNull()) {
            home_.Put(kDatas, QStringLiteral("TelSign"), telSign);
        }
        if (!signature.isNull()) {
            home_.Put(kDatas, QStringLiteral("Penmark1"), signature);
        }
        PhonForm& form = Shown();
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        QCOMPARE(clipboard::GetText(), memo);
        // No carriage return may reach the desktop, although clipboard::GetText has just returned
        // the memo with CR LF.
        QVERIFY(!QGuiApplication::clipboard()->text().contains(QLatin1Char('\r')));
        QVERIFY(Gone());
    }

    // Line breaks typed into the message box come out as CR LF, whichever key made them.
    void lineBreaksTyped() {
        // TelSign 0 leaves no signature, so apart from what is typed the message holds only its
        // two line breaks.
        home_.Put(kDatas, QStringLiteral("TelSign"), QStringLiteral("0"));
        PhonForm& form = Shown();
        form.TxtMes->setFocus();
        form.TxtMes->moveCursor(QTextCursor::Start);
        QTest::keyClicks(form.TxtMes, QStringLiteral("a"));
        QTest::keyClick(form.TxtMes, Qt::Key_Return);
        QTest::keyClicks(form.TxtMes, QStringLiteral("b"));
        QTest::keyClick(form.TxtMes, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClicks(form.TxtMes, QStringLiteral("c"));
        QTest::keyClick(form.TxtMes, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(form.TxtMes, QStringLiteral("d"));
        QVERIFY(StillOpen());
        QCOMPARE(form.Fields().TxtMes, QStringLiteral("a\r\nb\r\nc\r\nd\r\n\r\n"));
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        // The message ends with the two breaks it was loaded with, and the memo adds one, which
        // makes three at the end. The two in front show that "a" starts its own line below an
        // empty one.
        QVERIFY(
            clipboard::GetText().endsWith(QStringLiteral("\r\n\r\na\r\nb\r\nc\r\nd\r\n\r\n\r\n")));
    }

    // Text pasted into a single-line box may carry line breaks; they reach the memo as CR LF.
    void pastedLineBreaks() {
        PhonForm& form = Shown();
        // Set through Qt and not through clipboard::SetText, so the text arrives with a bare LF as
        // it would from another program.
        QGuiApplication::clipboard()->setText(QStringLiteral("Acme\nSales"));
        form.TxtSec->setFocus();
        QTest::keyClick(form.TxtSec, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.Fields().TxtSec, QStringLiteral("Acme\r\nSales"));
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        QVERIFY(clipboard::GetText().contains(QStringLiteral("\r\nAcme\r\nSales\u3000\u306E\r\n")));
    }

    // A paste longer than a line edit's default limit of 32,767 characters reaches the memo
    // whole, in every single-line box.
    void longPaste_data() {
        QTest::addColumn<QString>("box");
        for (const char* name : {"TxtTO", "TxtDay", "TxtTime", "TxtSec", "TxtName", "TxtTel"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void longPaste() {
        QFETCH(QString, box);
        PhonForm& form = Shown();
        auto* edit = form.findChild<QLineEdit*>(box);
        QVERIFY(edit != nullptr);
        QString text;
        // A turn adds 9 characters, so 5000 turns make 45,000, well above the default limit. The
        // changing digit helps the last check notice a piece that is missing or out of place.
        for (int i = 0; i < 5000; ++i) {
            text += QStringLiteral("山田　Taro%1,").arg(i % 10);
        }
        QVERIFY(text.size() > 40000);
        QGuiApplication::clipboard()->setText(text);
        edit->setFocus();
        // TxtDay and TxtTime already hold text after loading. Selecting it makes the paste replace
        // it, so the sizes can be compared directly.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text().size(), text.size());
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        QVERIFY(clipboard::GetText().contains(text));
    }

    void cancel_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("OK") << platform::IDOK << true;
        QTest::newRow("Cancel") << platform::IDCANCEL << false;
    }
    void cancel() {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        // Has to be set before Command2 is clicked, since the replaced message box answers within
        // that click.
        answer_ = answer;
        PhonForm& form = Shown();
        QTest::keyClicks(form.TxtTO, QStringLiteral("Sato"));
        QTest::keyClicks(form.TxtMes, QStringLiteral("note"));
        QTest::mouseClick(form.OptVist, Qt::LeftButton);
        QTest::mouseClick(form.OptReTel, Qt::LeftButton);
        // Taken after all the input and before the question, so that it shows whether declining
        // leaves the typed texts and both options as they were.
        const QStringList before = Contents(form);

        QTest::mouseClick(form.Command2, Qt::LeftButton);
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_.at(0).text, QStringLiteral("Cancel?"));
        QCOMPARE(asked_.at(0).title, QStringLiteral("Cancel"));
        // Cancel is the second button, so MB_DEFBUTTON2 makes keeping the window the answer to a
        // plain Enter.
        QCOMPARE(asked_.at(0).style,
                 platform::MB_OKCANCEL | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2);
        QCOMPARE(clipboard::GetText(), kBefore);
        if (closes) {
            QVERIFY(Gone());
        } else {
            QVERIFY(StillOpen());
            QCOMPARE(Contents(form), before);
            // And the window still works.
            QTest::mouseClick(form.Command1, Qt::LeftButton);
            // After a declined question the copy still works and carries the name typed before it,
            // which shows that the window kept its text and can still close.
            QVERIFY(clipboard::GetText().startsWith(
                QString::fromUtf16(L_HEADING L_EMPTY L_EMPTY u"Sato  \u6BBF\r\n")));
            QVERIFY(Gone());
        }
    }

    void closeBox() {
        PhonForm& form = Shown();
        QTest::keyClicks(form.TxtTO, QStringLiteral("Sato"));
        // Connected before the close. The signal comes during close() itself, so it can be counted
        // at once, while the deletion has to be waited for with Gone.
        QSignalSpy unloaded(&form, &platform::Form::unloaded);
        form.close();
        QCOMPARE(unloaded.count(), 1);
        // Closing the window by its frame asks nothing, unlike Command2.
        QVERIFY(asked_.isEmpty());
        QCOMPARE(clipboard::GetText(), kBefore);
        QVERIFY(Gone());
    }

    // Enter in a single-line box and Escape anywhere neither copy nor close.
    void keysCloseNothing_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        for (const char* box : {"TxtTO", "TxtDay", "TxtTime", "TxtSec", "TxtName", "TxtTel"}) {
            QTest::addRow("Return in %s", box) << QString::fromLatin1(box) << int(Qt::Key_Return);
            QTest::addRow("Enter in %s", box) << QString::fromLatin1(box) << int(Qt::Key_Enter);
            QTest::addRow("Escape in %s", box) << QString::fromLatin1(box) << int(Qt::Key_Escape);
        }
        QTest::newRow("Escape in TxtMes") << QStringLiteral("TxtMes") << int(Qt::Key_Escape);
        QTest::newRow("Escape on OptTel") << QStringLiteral("OptTel") << int(Qt::Key_Escape);
        QTest::newRow("Return on OptMes") << QStringLiteral("OptMes") << int(Qt::Key_Return);
        QTest::newRow("Escape on Command1") << QStringLiteral("Command1") << int(Qt::Key_Escape);
    }
    void keysCloseNothing() {
        QFETCH(QString, control);
        QFETCH(int, key);
        PhonForm& form = Shown();
        // Gives the window some content of its own, so that a key which cleared or reloaded it
        // would show in the comparison.
        QTest::keyClicks(form.TxtSec, QStringLiteral("Acme"));
        const QStringList before = Contents(form);
        auto* target = form.findChild<QWidget*>(control);
        QVERIFY(target != nullptr);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, static_cast<Qt::Key>(key));
        // A close would delete the window only when events run, so this gives it the chance before
        // StillOpen looks.
        QTest::qWait(0);
        QVERIFY(StillOpen());
        QVERIFY(asked_.isEmpty());
        QCOMPARE(clipboard::GetText(), kBefore);
        QCOMPARE(Contents(form), before);
    }

    void enterInMessageStartsLine() {
        PhonForm& form = Shown();
        form.TxtMes->setFocus();
        form.TxtMes->moveCursor(QTextCursor::Start);
        QTest::keyClick(form.TxtMes, Qt::Key_Return);
        QVERIFY(StillOpen());
        QCOMPARE(clipboard::GetText(), kBefore);
        // The loaded message has three lines: two empty ones and the text that stands in for a
        // signature. The new break makes four.
        QCOMPARE(form.TxtMes->document()->blockCount(), 4);
        QCOMPARE(form.Fields().TxtMes,
                 QStringLiteral("\r\n\r\n\r\nPlease Type Your Penmark (Type 1)"));
    }

    // An input method composes in every text box: the composition stays out of the text until
    // it is committed, and Escape while a composition is open closes nothing.
    void inputMethod_data() {
        QTest::addColumn<QString>("box");
        for (const char* box :
             {"TxtTO", "TxtDay", "TxtTime", "TxtSec", "TxtName", "TxtTel", "TxtMes"}) {
            QTest::newRow(box) << QString::fromLatin1(box);
        }
    }
    void inputMethod() {
        QFETCH(QString, box);
        PhonForm& form = Shown();
        auto* target = form.findChild<QWidget*>(box);
        QVERIFY(target != nullptr);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QVERIFY(target->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(target->inputMethodQuery(Qt::ImEnabled).toBool());
        // Reads the box through Fields(), which is what the memo is made from, and so would notice
        // a composition that slipped into the memo without being committed.
        const auto boxText = [&form, &box] {
            const memo::MemoFields fields = form.Fields();
            return box == QLatin1String("TxtTO")     ? fields.TxtTO
                   : box == QLatin1String("TxtDay")  ? fields.TxtDay
                   : box == QLatin1String("TxtTime") ? fields.TxtTime
                   : box == QLatin1String("TxtSec")  ? fields.TxtSec
                   : box == QLatin1String("TxtName") ? fields.TxtName
                   : box == QLatin1String("TxtTel")  ? fields.TxtTel
                                                     : fields.TxtMes;
        };
        // TxtDay and TxtTime are filled by loading, so the one-line boxes are emptied first. The
        // message keeps its text and gets the cursor at its start; in both cases the committed
        // text has to come out in front of what was there.
        if (auto* line = qobject_cast<QLineEdit*>(target)) {
            line->clear();
        } else {
            form.TxtMes->moveCursor(QTextCursor::Start);
        }
        const QString before = boxText();

        // The first argument is the preedit text, which an input method shows while the user is
        // still choosing. The empty list means no formatting.
        QInputMethodEvent composing(QStringLiteral("にほん"), {});
        QApplication::sendEvent(target, &composing);
        QCOMPARE(boxText(), before);  // a composition is not yet text
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(StillOpen());

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("日本"));
        QApplication::sendEvent(target, &commit);
        // In TxtTO the result is just the committed word; in TxtMes it stands before the two line
        // breaks and the "Please Type" line. The composed text is gone, as the commit replaces it.
        QCOMPARE(boxText(), QStringLiteral("日本") + before);
        QVERIFY(asked_.isEmpty());
        QCOMPARE(clipboard::GetText(), kBefore);
    }
};

// Makes the QApplication that widgets need and runs the slots. The moc file is included after it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TstPhonForm)
#include "tst_phonform.moc"
