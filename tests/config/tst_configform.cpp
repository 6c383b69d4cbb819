// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <limits>
#include <optional>
#include <vector>

#include "Version.h"
#include "clipboard/Clipboard.h"
#include "config/AboutForm.h"
#include "config/CaptionFit.h"
#include "config/ConfigForm.h"
#include "platform/plain/TextBoxLines.h"
#include "platform/widgets/DesignFonts.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TabControl.h"
#include "platform/widgets/TextBoxes.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"
#include "support/ConfigHome.h"
#include "support/SettingsProbe.h"
#include "support/Typing.h"
#include "support/WindowChecks.h"
#include "textcmd/SignatureCopy.h"

using namespace penmark;
using namespace penmark::settings;
using config::ConfigForm;
using probe::OnDisk;

namespace {
// The two sections of the settings file the tests use: the form's nine values are under the first,
// the window position under the second.
const QString kDatas = QStringLiteral("Datas");
const QString kStartup = QStringLiteral("Startup");
// Empty but not null. The tables use a null QString for "absent" or "untouched" and test it with
// isNull(), so a value that is present and empty has to be this one.
const QString kEmpty = QString(QLatin1String(""));
// Marks a coordinate that position() leaves unchecked. It is compared per axis, so a row can
// combine one real coordinate with kAny's other one.
const QPoint kAny(std::numeric_limits<int>::min(), std::numeric_limits<int>::min());

// The order matters: the expected lists in the "O    K" tests are matched to these keys by index,
// with ADSymbol ahead of DSymbol and TelSign last.
const QStringList kDatasKeys = {
    QStringLiteral("Penmark1"),  QStringLiteral("Penmark2"),  QStringLiteral("Penmark3"),
    QStringLiteral("Sign1Menu"), QStringLiteral("Sign2Menu"), QStringLiteral("Sign3Menu"),
    QStringLiteral("ADSymbol"),  QStringLiteral("DSymbol"),   QStringLiteral("TelSign")};

// The signature a slot shows while the store has none for it, and which "O    K" then writes out
// as the stored text. Slots count from 1.
QString Default(int slot) {
    return QStringLiteral("Please Type Your Penmark (Type %1)").arg(slot);
}

// The menu name of a slot without a stored one; the first three tabs carry the same captions.
QString Name(int slot) {
    return QStringLiteral("Signature Type %1").arg(slot);
}

// Reads the document block by block. An empty box still has one block and gives one empty string,
// and a U+2028 inside a block does not split it, so the result shows which breaks are real line
// breaks.
QStringList Lines(const QPlainTextEdit* box) {
    QStringList lines;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        lines << block.text();
    }
    return lines;
}

QStringList Entries(const QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        entries << list->itemText(i);
    }
    return entries;
}

// Message boxes answered by the test; every question is recorded.
struct Questions {
    // The arguments of one call, kept as they were passed so that a test can compare the wording
    // and the style bits.
    struct Asked {
        QString text;
        QString title;
        int style;
    };
    std::vector<Asked> asked;
    // Returned for each question until a test changes it; declining is the start value.
    int answer = platform::IDCANCEL;

    Questions() {
        // The function captures this, so the object has to stay where it was built for as long as
        // it is installed. Tests create it as a local after the form is shown, so only questions
        // from then on are recorded.
        platform::SetMessageBoxFunction(
            [this](const QString& text, const QString& title, int style) {
                asked.push_back({text, title, style});
                return answer;
            });
    }
    // Takes the function out again; otherwise the next message box would call into a destroyed
    // object.
    ~Questions() { platform::SetMessageBoxFunction({}); }
};

// Failures the store reports.
struct Failures {
    std::vector<StoreFailure> reported;
    // Installed and removed like the message box function in Questions: the reporter captures this
    // and is valid only during the object's lifetime.
    Failures() {
        SetStoreFailureReporter([this](const StoreFailure& f) { reported.push_back(f); });
    }
    ~Failures() { SetStoreFailureReporter({}); }
};
}  // namespace

// Drives the configuration window as a user would and checks what it shows, writes and leaves
// alone. A typical test puts values into the store, builds the window through Loaded() or Shown(),
// types, picks and clicks, then reads the settings back. init() empties the store and the
// clipboard before each table row and cleanup() deletes the window after it, so rows do not depend
// on each other. Stored values have to be in place before the window is built, because it reads
// them while loading.
class TstConfigForm : public QObject {
    Q_OBJECT

    ConfigHome home_;
    // A guarded pointer, because the window can be deleted after it unloads. It then reads null,
    // and tests that go on after "O    K" ask this pointer instead of their reference.
    QPointer<ConfigForm> form_;

    // Builds and loads the window without showing it, which is enough for checks of geometry and
    // properties. The new pointer replaces the old one without deleting it, so an earlier window
    // has to be gone before this is called again in the same test.
    ConfigForm& Loaded() {
        form_ = new ConfigForm(nullptr);
        form_->Load();
        return *form_;
    }

    // For tests that type or click: keyboard focus needs an active window, so this waits until the
    // window has become active.
    ConfigForm& Shown() {
        ConfigForm& config = Loaded();
        config.show();
        config.activateWindow();
        // QVERIFY returns without a value when it fails, which does not compile in a function that
        // returns a reference. The lambda gives it a void function to leave.
        [&] { QVERIFY(QTest::qWaitForWindowActive(&config)); }();
        return config;
    }

    // The user picks an entry of the list from its popup.
    static void Pick(QComboBox* list, int index) {
        // The pick goes through the popup with a mouse click because setCurrentIndex() emits
        // nothing for the entry already selected, a case sampleChangesOnlyWhenPicked() needs. The
        // list's tab has to be the current one.
        list->showPopup();
        QAbstractItemView* view = list->view();
        // The popup may open and close with a delay, so both states are polled; the entry's
        // rectangle is read only once the view is visible.
        QTRY_VERIFY(view->isVisible());
        const QRect entry = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, entry.center());
        QTRY_VERIFY(!view->isVisible());
    }

    // Checks that the settings file does not exist at all, so it suits only tests that have put
    // nothing into the store themselves.
    void ExpectNothingWritten() {
        QVERIFY2(!QFile::exists(home_.IniPath()), "the settings file was created");
    }

  private Q_SLOTS:
    void initTestCase() { platform::InstallFontSubstitutions(); }  // as the program does
    // Qt Test runs this before each row of a table, not just once per test function.
    void init() {
        home_.Clear();
        clipboard::Clear();
    }
    void cleanup() {
        // Does nothing when the window has already been deleted, since the guarded pointer is null
        // then.
        delete form_.data();
        // Runs the events still pending, deferred deletions among them, so that nothing left from
        // this row is delivered during the next one.
        QTest::qWait(0);
    }

    void design() {
        ConfigForm& config = Loaded();
        QCOMPARE(config.objectName(), QStringLiteral("Config"));
        QCOMPARE(config.windowTitle(), QStringLiteral("Penmark [Configulation]"));
        QCOMPARE(config.TwipsPerPixel(), 15);
        QCOMPARE(config.size(), QSize(457, 407));  // 6855 x 6105 twips
        QVERIFY(HasFixedSingleBorder(config));
        QVERIFY(!config.windowIcon().isNull());

        // Five tabs at three per row make two rows; the vertical room those rows take is checked
        // against the first control further down.
        platform::TabControl* tabs = config.SSTab1;
        QCOMPARE(tabs->objectName(), QStringLiteral("SSTab1"));
        QCOMPARE(tabs->geometry(), QRect(8, 8, 441, 361));
        QCOMPARE(tabs->Tabs(), 5);
        QCOMPARE(tabs->TabsPerRow(), 3);
        QCOMPARE(tabs->Rows(), 2);
        const QStringList captions = {Name(1), Name(2), Name(3), QStringLiteral("Telephone Memo"),
                                      QStringLiteral("Quotation Symbol")};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(tabs->TabCaption(i), captions[i]);
        }
        QCOMPARE(tabs->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(tabs->font().pointSizeF(), 9.0);
        // The pages' first controls stand below the two rows of tabs.
        QVERIFY(tabs->PageRect().top() < config.mSigN3->y());
        // mSigN3 is the highest control on the first three pages, at 825 twips against 840 for the
        // other two name boxes, so it is the one the tab rows would cover first.
        QVERIFY(tabs->HeaderHeight() <= config.mSigN3->y());
    }

    // Every control at its place: relative to the client area, to the tab control's corner
    // (on its page) or to its frame; edges rounded to pixels at 15 twips per pixel.
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("where");  // -1 client area, 0..4 a tab's page, 11/12 Frame1/2
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips");
        // The name serves twice: as the label of the table row and as the object name layout()
        // searches for. Left, top, width and height are in twips.
        const auto row = [](const char* name, const char* kind, int where, const QString& caption,
                            int l, int t, int w, int h) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << where
                                << caption << QRect(l, t, w, h);
        };
        row("Label1", "QLabel", -1, QStringLiteral("Penmark"), 120, 5640, 1455, 495);
        row("Label2", "QLabel", -1, QStringLiteral("Version " PENMARK_VERSION), 1680, 5760, 975,
            255);
        row("Command2", "QPushButton", -1, QStringLiteral("O    K"), 3000, 5640, 855, 375);
        row("Command1", "QPushButton", -1, QStringLiteral("Cancel"), 3960, 5640, 975, 375);
        row("Command3", "QPushButton", -1, QStringLiteral("About"), 5880, 5640, 855, 375);
        // A null caption means that a label's text is not checked; for kinds other than labels,
        // buttons and frames the column is not read.
        row("SSTab1", "penmark::platform::TabControl", -1, QString(), 120, 120, 6615, 5415);
        row("Label5", "QLabel", 0, QStringLiteral("Menu Status"), 960, 855, 1095, 255);
        row("mSigN1", "QLineEdit", 0, QString(), 2040, 840, 4215, 270);
        row("Penmark1", "QPlainTextEdit", 0, QString(), 120, 1320, 6255, 3975);
        row("Label4", "QLabel", 1, QStringLiteral("Menu Status"), 960, 855, 1095, 255);
        row("mSigN2", "QLineEdit", 1, QString(), 2040, 840, 4215, 270);
        row("Penmark2", "QPlainTextEdit", 1, QString(), 120, 1320, 6255, 3975);
        row("Label3", "QLabel", 2, QStringLiteral("Menu Status"), 960, 840, 1095, 255);
        row("mSigN3", "QLineEdit", 2, QString(), 2040, 825, 4215, 270);
        row("Penmark3", "QPlainTextEdit", 2, QString(), 120, 1320, 6255, 3975);
        row("Defult", "QLabel", 3, QStringLiteral("Default Signature"), 600, 2640, 1455, 255);
        row("CmbSign", "QComboBox", 3, QString(), 2040, 2520, 3615, 300);
        row("Label8", "QLabel", 3, QStringLiteral("Sample"), 600, 3000, 1455, 255);
        // The sample's text depends on the stored signatures, so its caption is left null here.
        row("SampleSign", "QLabel", 3, QString(), 600, 3480, 5175, 1575);
        row("Frame2", "QGroupBox", 4, QStringLiteral("Any Quatatuin Symbol"), 240, 960, 6015, 1935);
        // The indexes cross: Label6_1 stands in Frame2 and Label6_0 in Frame1.
        row("Label6_1", "QLabel", 12, QStringLiteral("Default Additional Quotation Symbol"), 240,
            480, 3495, 255);
        row("TextADSymbol", "QLineEdit", 12, QString(), 1200, 1080, 4455, 270);
        row("Frame1", "QGroupBox", 4, QStringLiteral("Default Setting"), 240, 3240, 6015, 1815);
        row("Label6_0", "QLabel", 11, QStringLiteral("Default Quotation symbol"), 240, 480, 2055,
            255);
        row("TextDSymbol", "QLineEdit", 11, QString(), 1200, 960, 4455, 270);
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(int, where);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        ConfigForm& config = Loaded();
        // Searches the whole tree below the window, so the name is found on whichever page or
        // frame the control stands. The container is checked separately further down.
        QWidget* control = config.findChild<QWidget*>(name);
        QVERIFY2(control != nullptr, qPrintable(name));
        // Compares the exact class, so a control replaced by a subclass with its own meta-object
        // fails even though it would pass a cast.
        QCOMPARE(QLatin1String(control->metaObject()->className()), kind);
        if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && !caption.isNull()) {
            QCOMPARE(label->text(), caption);
        }
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), caption);
        }
        if (auto* frame = qobject_cast<QGroupBox*>(control)) {
            QCOMPARE(frame->title(), caption);
        }

        QWidget* container = &config;
        // The page has to own the control, but the coordinates are measured from the tab control's
        // corner, so that becomes the container for mapTo().
        if (where >= 0 && where <= 4) {
            container = config.SSTab1;
            QVERIFY(config.SSTab1->Page(where)->isAncestorOf(control));
        } else if (where == 11) {
            container = config.Frame1;
        } else if (where == 12) {
            container = config.Frame2;
        }
        QVERIFY(container->isAncestorOf(control));
        // Both corners are converted and the size is their difference, so controls that meet in
        // twips also meet in pixels. Label5 at 960, 855 with 1095 x 255 goes from (64, 57) to
        // (137, 74), which is 73 x 17.
        const auto px = [](int t) { return qRound(t / 15.0); };
        const QPoint topLeft(px(twips.left()), px(twips.top()));
        const QPoint bottomRight(px(twips.left() + twips.width()),
                                 px(twips.top() + twips.height()));
        const QSize designed(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y());
        auto* label = qobject_cast<QLabel*>(control);
        // Everything but a caption has to match to the pixel. SampleSign is a label too, but it
        // cuts its text off instead of growing, so it belongs with the fixed controls.
        if (label == nullptr || label == config.SampleSign) {
            QCOMPARE(control->mapTo(container, QPoint(0, 0)), topLeft);
            QCOMPARE(control->size(), designed);
            return;
        }
        // A caption keeps its place where its text fits; where the desktop's font needs more
        // room than the design's, it grows to the right, and moves left only as far as its
        // text needs: all of it shows.
        const QRect placed(label->mapTo(container, QPoint(0, 0)), label->size());
        QCOMPARE(placed.top(), topLeft.y());
        QVERIFY(placed.left() <= topLeft.x());
        QVERIFY(placed.width() >= designed.width());
        QVERIFY(placed.height() >= designed.height());
        // sizeHint() is what the text needs in the font really in use; the checks below also set
        // an upper bound, so a caption may not grow beyond the larger of design and need.
        QVERIFY2(label->sizeHint().width() <= placed.width(), qPrintable(label->text()));
        QVERIFY(placed.width() <= std::max(designed.width(), label->sizeHint().width()));
        QVERIFY(placed.height() <= std::max(designed.height(), label->sizeHint().height()));
        // Its text ends the caption gap short of any control to its right in the same rows.
        for (const QWidget* sibling :
             label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Only direct children of the label's parent are looked at, so both geometries are in
            // the same coordinates and can be compared without mapping.
            const QRect other = sibling->geometry();
            // bottom() is the last row inside a rectangle, so a difference above 1 means at least
            // three shared rows. Controls that touch by a row of rounding are not taken for
            // neighbours. Defult has rows 176 to 192 by design and CmbSign 168 to 187: they share
            // 176 to 187, so that pair is checked.
            if (sibling != label && other.left() > label->x() &&
                std::min(other.bottom(), label->geometry().bottom()) -
                        std::max(other.top(), label->y()) >
                    1) {
                // Uses the width of the text, not of the label: the label's rectangle may run up
                // to the neighbour as long as the text in it ends earlier.
                QVERIFY2(
                    label->x() + label->sizeHint().width() + config::kCaptionGap <= other.left(),
                    qPrintable(label->text() + QStringLiteral(" touches ") +
                               sibling->objectName()));
            }
        }
        if (placed.left() < topLeft.x()) {
            // Moved left because the next control to the right begins within the gap of where
            // it ends.
            bool blocked = false;
            for (const QWidget* sibling :
                 label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // right() is the last column inside, so one is added to get the first free column;
                // 0 then means that the sibling begins directly after the label.
                const int after = sibling->x() - (label->geometry().right() + 1);
                // A negative distance is a sibling that begins before the label's end and does not
                // explain the move; one further away than the gap would have left room to grow to
                // the right.
                blocked = blocked || (after >= 0 && after <= config::kCaptionGap);
            }
            QVERIFY(blocked);
        }
    }

    void controlKinds() {
        ConfigForm& config = Loaded();
        QCOMPARE(config.Label1->font().family(), QStringLiteral("Century"));
        QCOMPARE(config.Label1->font().pointSizeF(), 15.75);
        for (QPlainTextEdit* box : {config.Penmark1, config.Penmark2, config.Penmark3}) {
            QCOMPARE(box->font().family(), QStringLiteral("ＭＳ ゴシック"));
            QCOMPARE(box->font().pointSizeF(), 9.0);
            QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QVERIFY(!box->isReadOnly());
        }
        // QLineEdit stops at 32767 characters unless told otherwise, and a longer stored value
        // would be cut when shown and then written back short.
        for (QLineEdit* box : {config.mSigN1, config.mSigN2, config.mSigN3, config.TextADSymbol,
                               config.TextDSymbol}) {
            QCOMPARE(box->maxLength(), std::numeric_limits<int>::max());  // no length limit
        }
        QVERIFY(!config.CmbSign->isEditable());
        // The array index is part of the object name, which is how the layout table can tell the
        // two labels apart.
        QCOMPARE(config.Label6[0]->objectName(), QStringLiteral("Label6_0"));
        QCOMPARE(config.Label6[1]->objectName(), QStringLiteral("Label6_1"));
        QCOMPARE(config.SampleSign->textFormat(), Qt::PlainText);
        // Neither "O    K" nor "Cancel" is the default button: Enter and Escape act on neither.
        for (QPushButton* button : config.findChildren<QPushButton*>()) {
            // Both properties count: in a dialog, an auto-default button becomes the default one
            // as soon as it has the focus, even if it was not set as such.
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
    }

    // An absent key is replaced by a default in each control, and TelSign falls back to slot 1,
    // which is entry 0 of the list and the signature shown as the sample.
    void emptyStore() {
        ConfigForm& config = Shown();
        for (int slot = 1; slot <= 3; ++slot) {
            QPlainTextEdit* box =
                config.findChild<QPlainTextEdit*>(QStringLiteral("Penmark%1").arg(slot));
            QCOMPARE(Lines(box), QStringList{Default(slot)});
            QCOMPARE(config.findChild<QLineEdit*>(QStringLiteral("mSigN%1").arg(slot))->text(),
                     Name(slot));
        }
        QCOMPARE(config.TextADSymbol->text(), QStringLiteral(">>"));
        QCOMPARE(config.TextDSymbol->text(), QStringLiteral(">>"));
        QCOMPARE(Entries(config.CmbSign), (QStringList{Name(1), Name(2), Name(3)}));
        QCOMPARE(config.CmbSign->currentIndex(), 0);
        QCOMPARE(config.CmbSign->currentText(), Name(1));
        QCOMPARE(config.SampleSign->text(), Default(1));
        QCOMPARE(config.SSTab1->Tab(), 0);
        // The design position: the client area's corner at 3270, 2010 twips.
        QCOMPARE(config.geometry().topLeft(), QPoint(218, 134));
        ExpectNothingWritten();  // loading reads only
    }

    void okAtOnceWritesTheNineKeys() {
        ConfigForm& config = Shown();
        // The unload signal tells a real unload from a window that was only hidden; it has to come
        // exactly once.
        QSignalSpy unloaded(&config, &platform::Form::unloaded);
        QTest::mouseClick(config.Command2, Qt::LeftButton);
        QCOMPARE(unloaded.count(), 1);
        QVERIFY(!config.isVisible());
        // The defaults shown on loading become stored values although nothing was edited. The list
        // follows the order of kDatasKeys.
        const QStringList expected = {Default(1),
                                      Default(2),
                                      Default(3),
                                      Name(1),
                                      Name(2),
                                      Name(3),
                                      QStringLiteral(">>"),
                                      QStringLiteral(">>"),
                                      QStringLiteral("1")};
        for (qsizetype i = 0; i < kDatasKeys.size(); ++i) {
            QCOMPARE(OnDisk(kDatas, kDatasKeys[i]), std::optional<QString>(expected[i]));
        }
        // The window reads its position from these two keys, but saving must not create them.
        QCOMPARE(OnDisk(kStartup, QStringLiteral("Config_X1")), std::nullopt);
        QCOMPARE(OnDisk(kStartup, QStringLiteral("Config_Y1")), std::nullopt);
        // From now on the signature commands copy the stored text, not their own default.
        textcmd::CopySignature(1);
        // The clipboard was emptied by init(), so this text can only come from the copy command
        // just run.
        QCOMPARE(clipboard::GetText(), Default(1));
    }

    // Every value is written exactly as its control holds it: nothing trimmed, empty texts
    // stored empty, the lines of a signature joined with CR LF.
    void okWritesWhatTheControlsHold() {
        ConfigForm& config = Shown();
        // TypeLines() adds to what is in the box, so the default text is cleared first. The empty
        // second entry becomes a blank line, seen below as two CR LF in a row.
        config.Penmark1->clear();
        TypeLines(config.Penmark1,
                  {QStringLiteral("山田\u3000太郎 "), QString(), QStringLiteral("  03-0000-0000")});
        // A control on a hidden page cannot take the focus, so the page is brought forward before
        // typing into it.
        config.SSTab1->SetTab(1);
        // The first entry continues the last line that is there; being empty, it leaves that line
        // alone, and "added" follows on a new line.
        TypeLines(config.Penmark2, {QString(), QStringLiteral("added")});
        config.SSTab1->SetTab(2);
        config.Penmark3->selectAll();
        QTest::keyClick(config.Penmark3, Qt::Key_Delete);
        Retype(config.mSigN3, kEmpty);
        config.SSTab1->SetTab(0);
        Retype(config.mSigN1, QStringLiteral(" 会社 & 自宅 "));
        config.SSTab1->SetTab(4);
        Retype(config.TextADSymbol, QStringLiteral("\u3000> "));
        Retype(config.TextDSymbol, kEmpty);
        QTest::mouseClick(config.Command2, Qt::LeftButton);
        // The window may already be deleted at this point, so the guarded pointer is asked, not
        // the reference config.
        QVERIFY(form_.isNull() || !form_->IsLoaded());

        // Slot 2's name was not touched and is written with its default. TextADSymbol comes before
        // TextDSymbol, as in kDatasKeys. TelSign stays 1, since renaming slot 1 does not change
        // the selection.
        const QStringList expected = {QStringLiteral("山田\u3000太郎 \r\n\r\n  03-0000-0000"),
                                      Default(2) + QStringLiteral("\r\nadded"),
                                      kEmpty,
                                      QStringLiteral(" 会社 & 自宅 "),
                                      Name(2),
                                      kEmpty,
                                      QStringLiteral("\u3000> "),
                                      kEmpty,
                                      QStringLiteral("1")};
        for (qsizetype i = 0; i < kDatasKeys.size(); ++i) {
            QCOMPARE(OnDisk(kDatas, kDatasKeys[i]), std::optional<QString>(expected[i]));
        }
    }

    // Stored texts are shown line by line and written back unchanged by "O    K".
    void storedTextsShownExactly_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("writtenBack");
        QTest::newRow("lines") << QStringLiteral("山田 太郎\r\n03-0000-0000")
                               << QStringList{QStringLiteral("山田 太郎"),
                                              QStringLiteral("03-0000-0000")}
                               << QStringLiteral("山田 太郎\r\n03-0000-0000");
        // Three CR LF separate four lines, so the break at the end shows as one more empty line.
        // Dropping that line would lose the last break when saving.
        QTest::newRow("blank lines and a last line break")
            << QStringLiteral("\r\n a \r\n\r\n")
            << QStringList{QString(), QStringLiteral(" a "), QString(), QString()}
            << QStringLiteral("\r\n a \r\n\r\n");
        // An empty text is one empty line, not a list without lines, because a text document has
        // at least one block.
        QTest::newRow("empty") << kEmpty << QStringList{QString()} << kEmpty;
        QTest::newRow("ideographic space and no-break space")
            << QStringLiteral("\u3000様\u00a0") << QStringList{QStringLiteral("\u3000様\u00a0")}
            << QStringLiteral("\u3000様\u00a0");
        // A hand-edited file: a lone LF or CR is a line break, written back as CR LF.
        QTest::newRow("lone LF and CR")
            << QStringLiteral("a\nb\rc")
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}
            << QStringLiteral("a\r\nb\r\nc");
    }
    void storedTextsShownExactly() {
        QFETCH(QString, stored);
        QFETCH(QStringList, lines);
        QFETCH(QString, writtenBack);
        // Slot 2 and not slot 1, with TelSign naming it: the same stored text then appears both in
        // its box and in the sample, and a mix-up with the default slot would be noticed.
        home_.Put(kDatas, QStringLiteral("Penmark2"), stored);
        home_.Put(kDatas, QStringLiteral("TelSign"), QStringLiteral("2"));
        ConfigForm& config = Shown();
        QCOMPARE(Lines(config.Penmark2), lines);
        // The label separates lines with a single LF, whereas the stored text uses CR LF.
        QCOMPARE(config.SampleSign->text(), lines.join(QLatin1Char('\n')));
        QTest::mouseClick(config.Command2, Qt::LeftButton);
        QCOMPARE(OnDisk(kDatas, QStringLiteral("Penmark2")), std::optional<QString>(writtenBack));
    }

    void storedNamesAndSymbolsShownExactly() {
        // A key that is present with an empty value counts as the user's choice and must not be
        // replaced by the default. Sign3Menu is left absent here and does show its default name.
        home_.Put(kDatas, QStringLiteral("Sign1Menu"), kEmpty);
        home_.Put(kDatas, QStringLiteral("Sign2Menu"), QStringLiteral(" 会社\u3000"));
        // The blank after the bar is part of the symbol and must survive loading.
        home_.Put(kDatas, QStringLiteral("DSymbol"), QStringLiteral("| "));
        home_.Put(kDatas, QStringLiteral("ADSymbol"), kEmpty);
        ConfigForm& config = Shown();
        QCOMPARE(config.mSigN1->text(), kEmpty);
        QCOMPARE(config.mSigN2->text(), QStringLiteral(" 会社\u3000"));
        QCOMPARE(config.TextDSymbol->text(), QStringLiteral("| "));
        QCOMPARE(config.TextADSymbol->text(), kEmpty);
        QCOMPARE(Entries(config.CmbSign),
                 (QStringList{kEmpty, QStringLiteral(" 会社\u3000"), Name(3)}));
    }

    // Entry k of the list is slot k, whatever the names: picking an entry shows that slot's
    // signature as it stands in its box, and "O    K" stores that slot.
    void listEntryIsItsSlot_data() {
        QTest::addColumn<QStringList>("names");     // stored Sign1Menu..Sign3Menu
        QTest::addColumn<QString>("telSign");       // stored TelSign
        QTest::addColumn<QString>("renameSecond");  // typed into mSigN2 (null: untouched)
        QTest::addColumn<int>("pick");              // entry picked (-1: none)
        QTest::addColumn<int>("sampleSlot");        // whose signature the sample shows
        QTest::addColumn<QString>("written");       // TelSign written by "O    K"
        const QStringList defaults = {Name(1), Name(2), Name(3)};
        const QStringList mail = {QStringLiteral("Mail"), QStringLiteral("Mail"), Name(3)};
        // The list still shows the old name at entry 1 after the rename; picking it gives slot 2
        // although no box holds that name any more.
        QTest::newRow("renamed, then its old name picked")
            << defaults << QStringLiteral("1") << QStringLiteral("Office") << 1 << 2
            << QStringLiteral("2");
        QTest::newRow("renamed, third picked")
            << defaults << QStringLiteral("1") << QStringLiteral("Office") << 2 << 3
            << QStringLiteral("3");
        QTest::newRow("two names Mail, second picked")
            << mail << QStringLiteral("1") << QString() << 1 << 2 << QStringLiteral("2");
        QTest::newRow("two names Mail, first picked")
            << mail << QStringLiteral("2") << QString() << 0 << 1 << QStringLiteral("1");
        // Looking the selection up by name would find the first "Mail" and turn slot 2 into slot 1
        // without the user doing anything.
        QTest::newRow("two names Mail, TelSign 2 untouched")
            << mail << QStringLiteral("2") << QString() << -1 << 2 << QStringLiteral("2");
        // With three equal names only the index can tell the third entry from the others.
        QTest::newRow("three equal names, third stored")
            << QStringList{QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x")}
            << QStringLiteral("3") << QString() << -1 << 3 << QStringLiteral("3");
        QTest::newRow("empty names, second picked")
            << QStringList{kEmpty, kEmpty, kEmpty} << QStringLiteral("1") << QString() << 1 << 2
            << QStringLiteral("2");
    }
    void listEntryIsItsSlot() {
        QFETCH(QStringList, names);
        QFETCH(QString, telSign);
        QFETCH(QString, renameSecond);
        QFETCH(int, pick);
        QFETCH(int, sampleSlot);
        QFETCH(QString, written);
        for (int slot = 1; slot <= 3; ++slot) {
            home_.Put(kDatas, QStringLiteral("Sign%1Menu").arg(slot), names[slot - 1]);
            // Each signature carries its slot number twice, since arg() replaces both %1, so the
            // sample shows beyond doubt which slot it came from.
            home_.Put(kDatas, QStringLiteral("Penmark%1").arg(slot),
                      QStringLiteral("署名%1\r\n内線 %1").arg(slot));
        }
        home_.Put(kDatas, QStringLiteral("TelSign"), telSign);
        ConfigForm& config = Shown();
        // TelSign counts from 1 and the list from 0.
        QCOMPARE(config.CmbSign->currentIndex(), telSign.toInt() - 1);
        // Null means that the row does not rename; an empty string would be typed as a real new
        // name.
        if (!renameSecond.isNull()) {
            config.SSTab1->SetTab(1);
            Retype(config.mSigN2, renameSecond);
            QCOMPARE(Entries(config.CmbSign), names);  // the list keeps the names as loaded
        }
        config.SSTab1->SetTab(3);
        if (pick >= 0) {
            Pick(config.CmbSign, pick);
            QCOMPARE(config.CmbSign->currentIndex(), pick);
        }
        QCOMPARE(config.SampleSign->text(), QStringLiteral("署名%1\n内線 %1").arg(sampleSlot));
        QTest::mouseClick(config.Command2, Qt::LeftButton);
        QCOMPARE(OnDisk(kDatas, QStringLiteral("TelSign")), std::optional<QString>(written));
        // The box is what gets stored, so a rename reaches the file even though the list went on
        // showing the old name.
        const QString secondName = renameSecond.isNull() ? names[1] : renameSecond;
        QCOMPARE(OnDisk(kDatas, QStringLiteral("Sign2Menu")), std::optional<QString>(secondName));
    }

    // The sample follows a pick only: editing a box changes neither the list nor the sample,
    // and the next pick shows the box as it stands.
    void sampleChangesOnlyWhenPicked() {
        ConfigForm& config = Shown();
        config.SSTab1->SetTab(0);
        // Adds a line to the default signature, which gives the sample something to be out of date
        // against.
        TypeLines(config.Penmark1, {QString(), QStringLiteral("new line")});
        Retype(config.mSigN1, QStringLiteral("Renamed"));
        // The sample and the list entry still hold what was loaded; the boxes are not watched
        // while the user types.
        QCOMPARE(config.SampleSign->text(), Default(1));
        QCOMPARE(config.CmbSign->itemText(0), Name(1));
        config.SSTab1->SetTab(3);
        Pick(config.CmbSign, 0);  // the entry that is already selected
        // Picking the selected entry again has to refresh the sample, so the form cannot rely on a
        // change of the current index alone.
        QCOMPARE(config.SampleSign->text(), Default(1) + QStringLiteral("\nnew line"));
        ExpectNothingWritten();
    }

    void storedTelSign_data() {
        QTest::addColumn<QString>("telSign");  // null: absent
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("written");
        // An absent value is treated as slot 1, and that 1 is then written.
        QTest::newRow("absent") << QString() << 0 << Default(1) << QStringLiteral("1");
        QTest::newRow("3") << QStringLiteral("3") << 2 << Default(3) << QStringLiteral("3");
        // The stored text is read as a number: 2.0 selects entry 1 and is written back in the
        // plain form 2, even if nothing was picked.
        QTest::newRow("2.0") << QStringLiteral("2.0") << 1 << Default(2) << QStringLiteral("2");
        // There is no slot 7, so nothing is selected and the sample is empty. Saving puts the
        // original text back; deriving the value from index -1 would give 0 and lose it.
        QTest::newRow("7") << QStringLiteral("7") << -1 << kEmpty << QStringLiteral("7");
        // Present but empty differs from absent: it selects nothing and stays empty in the file.
        QTest::newRow("empty") << kEmpty << -1 << kEmpty << kEmpty;
        QTest::newRow("0") << QStringLiteral("0") << -1 << kEmpty << QStringLiteral("0");
        QTest::newRow("text") << QStringLiteral("two") << -1 << kEmpty << QStringLiteral("two");
    }
    void storedTelSign() {
        QFETCH(QString, telSign);
        QFETCH(int, selected);
        QFETCH(QString, sample);
        QFETCH(QString, written);
        // A null column leaves the key out of the store; putting an empty value there would test a
        // different case.
        if (!telSign.isNull()) {
            home_.Put(kDatas, QStringLiteral("TelSign"), telSign);
        }
        ConfigForm& config = Shown();
        QCOMPARE(config.CmbSign->currentIndex(), selected);
        QCOMPARE(config.SampleSign->text(), sample);
        QTest::mouseClick(config.Command2, Qt::LeftButton);
        const std::optional<QString> stored = OnDisk(kDatas, QStringLiteral("TelSign"));
        QCOMPARE(stored, std::optional<QString>(written));
    }

    // A stored value that names no slot is preserved only while nothing is selected. Once an entry
    // is picked, entry 2 here, its slot number 3 replaces the 7.
    void pickAfterNoSelection() {
        home_.Put(kDatas, QStringLiteral("TelSign"), QStringLiteral("7"));
        ConfigForm& config = Shown();
        config.SSTab1->SetTab(3);
        Pick(config.CmbSign, 2);
        QCOMPARE(config.SampleSign->text(), Default(3));
        QTest::mouseClick(config.Command2, Qt::LeftButton);
        QCOMPARE(OnDisk(kDatas, QStringLiteral("TelSign")),
                 std::optional<QString>(QStringLiteral("3")));
    }

    void cancel_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("answered OK") << platform::IDOK << true;
        QTest::newRow("answered Cancel") << platform::IDCANCEL << false;
    }
    void cancel() {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        // Gives the file a known value, so that an edit written by mistake shows up as a
        // difference.
        home_.Put(kDatas, QStringLiteral("Sign1Menu"), QStringLiteral("Before"));
        ConfigForm& config = Shown();
        Retype(config.mSigN1, QStringLiteral("Edited"));
        Questions questions;
        // Set before the click, because the question is asked and answered while mouseClick() is
        // still running.
        questions.answer = answer;
        QSignalSpy unloaded(&config, &platform::Form::unloaded);
        QTest::mouseClick(config.Command1, Qt::LeftButton);
        QCOMPARE(questions.asked.size(), std::size_t{1});
        QCOMPARE(questions.asked[0].text, QStringLiteral("Cancel?"));
        QCOMPARE(questions.asked[0].title, QStringLiteral("Cancel"));
        QCOMPARE(questions.asked[0].style,
                 platform::MB_OKCANCEL | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2);
        // The same style as a number: 0x1 for the OK and Cancel buttons, 0x30 for the warning icon
        // and 0x100 for the second button as default. It pins the values behind the names as well.
        QCOMPARE(questions.asked[0].style, 0x131);
        QCOMPARE(unloaded.count(), closes ? 1 : 0);
        // The controls are read only in the case where the window stays, since after unloading
        // they may be gone.
        if (!closes) {
            QVERIFY(config.isVisible());
            QCOMPARE(config.mSigN1->text(), QStringLiteral("Edited"));
        }
        QCOMPARE(OnDisk(kDatas, QStringLiteral("Sign1Menu")),
                 std::optional<QString>(QStringLiteral("Before")));
        // The other keys must not appear either, whichever answer was given.
        QCOMPARE(OnDisk(kDatas, QStringLiteral("Penmark1")), std::nullopt);
    }

    // With the real message box, Enter chooses its default button, Cancel.
    void cancelThenEnterKeepsTheWindow() {
        ConfigForm& config = Shown();
        Retype(config.mSigN2, QStringLiteral("Edited"));
        QPointer<QWidget> box;
        QString boxText;
        // The click below does not return until the message box closes, so the answer has to be
        // queued first. The timer fires inside the box's own event loop, and the captured locals
        // are still alive because this function is waiting there.
        QTimer::singleShot(0, [&] {
            box = QApplication::activeModalWidget();
            // If some other window is modal, nothing is pressed and boxText stays empty, which the
            // comparison below reports.
            if (auto* message = qobject_cast<QMessageBox*>(box.data())) {
                boxText = message->text();
                QTest::keyClick(message, Qt::Key_Return);
            }
        });
        QTest::mouseClick(config.Command1, Qt::LeftButton);
        QCOMPARE(boxText, QStringLiteral("Cancel?"));
        QVERIFY(config.IsLoaded());
        QVERIFY(config.isVisible());
        QCOMPARE(config.mSigN2->text(), QStringLiteral("Edited"));
        ExpectNothingWritten();
    }

    void closeBoxWritesNothingAndAsksNothing() {
        ConfigForm& config = Shown();
        Retype(config.mSigN1, QStringLiteral("Edited"));
        // Installed so that a question asked by mistake is recorded and answered at once instead
        // of opening a real box that would block the test.
        Questions questions;
        QSignalSpy unloaded(&config, &platform::Form::unloaded);
        // The close request takes another path than the Cancel button: no question, and still
        // exactly one unload.
        config.close();
        QCOMPARE(unloaded.count(), 1);
        QVERIFY(questions.asked.empty());
        ExpectNothingWritten();
    }

    void enterAndEscapeCloseNothing() {
        ConfigForm& config = Shown();
        config.mSigN1->setFocus();
        // The keys go to a line edit first, as when the user is typing, and Escape then also to
        // the window itself, so neither route may reach a button or close the form.
        QTest::keyClick(config.mSigN1, Qt::Key_Return);
        QTest::keyClick(config.mSigN1, Qt::Key_Escape);
        QTest::keyClick(&config, Qt::Key_Escape);
        QVERIFY(config.IsLoaded());
        QVERIFY(config.isVisible());
        ExpectNothingWritten();
    }

    void aboutKeepsUnsavedEdits() {
        ConfigForm& config = Shown();
        Retype(config.mSigN1, QStringLiteral("Unsaved"));
        TypeLines(config.Penmark1, {QString(), QStringLiteral("more")});
        QPointer<config::AboutForm> about;
        bool blocksConfig = false;
        QPoint aboutAt;
        // Queued before the click for the same reason as in cancelThenEnterKeepsTheWindow(): the
        // About window is modal and the click returns only when it has closed.
        QTimer::singleShot(0, [&] {
            about = qobject_cast<config::AboutForm*>(QApplication::activeModalWidget());
            // blocksConfig then stays false and the check after the click fails, instead of a null
            // pointer being used here.
            if (about.isNull()) {
                return;
            }
            // Being modal is not enough: the About window has to belong to this window and be the
            // active modal one, so that the configuration cannot be used meanwhile.
            blocksConfig = about->parentWidget() == &config && about->isModal() &&
                           QApplication::activeModalWidget() == about.data();
            // Read while the window is open. pos() is the corner of the outer frame: on 800 x 800
            // pixels with an outer size of 159 x 153 the centre gives 320.5 and 323.5, rounded up
            // to 321 and 324.
            aboutAt = about->pos();
            QTest::mouseClick(about->Command1, Qt::LeftButton);
        });
        QTest::mouseClick(config.Command3, Qt::LeftButton);
        QVERIFY(blocksConfig);
        // Centred on the screen (12000 x 12000 twips), not on the configuration window, from its
        // outer size with the offscreen frame of 2 pixels: 2385 x 2295 twips.
        QCOMPARE(aboutAt, QPoint(321, 324));
        // Polled, since the closed window may be deleted only when the event loop runs again.
        QTRY_VERIFY(about.isNull());
        QVERIFY(config.IsLoaded());
        QCOMPARE(config.mSigN1->text(), QStringLiteral("Unsaved"));
        QCOMPARE(Lines(config.Penmark1), (QStringList{Default(1), QStringLiteral("more")}));
        ExpectNothingWritten();
    }

    // A save that fails keeps the window open with every edit; the store's one report tells
    // the user which file and why. Once the cause is gone, "O    K" saves everything.
    void failedSaveKeepsTheWindowAndTheEdits() {
        // The stored slot differs from the one picked below, so the test can tell the kept
        // selection from the value first loaded.
        home_.Put(kDatas, QStringLiteral("TelSign"), QStringLiteral("3"));
        ConfigForm& config = Shown();
        Retype(config.mSigN1, QStringLiteral("Kept"));
        TypeLines(config.Penmark2, {QString(), QStringLiteral("typed")});
        Retype(config.TextDSymbol, QStringLiteral("|"));
        config.SSTab1->SetTab(3);
        // The list has to be used after Penmark2 was edited: the pick is what brings the typed
        // line into the sample compared below.
        Pick(config.CmbSign, 1);

        // The settings folder becomes a file: nothing can be written there, not even by root.
        const QString folder = QFileInfo(home_.IniPath()).absolutePath();
        // Removes the settings file along with the folder; what was stored is then held only by
        // the open window.
        QVERIFY(QDir(folder).removeRecursively());
        {
            // The inner block closes the file before the save is tried. It takes the folder's
            // path, so the settings file cannot be created below it.
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        Failures failures;
        Questions questions;
        QSignalSpy unloaded(&config, &platform::Form::unloaded);
        QTest::mouseClick(config.Command2, Qt::LeftButton);

        // Nine values are to be saved, but the user gets a single report for the whole save.
        QCOMPARE(failures.reported.size(), std::size_t{1});
        // Refers into the vector, so it is valid only until another failure is appended; it is not
        // used after the second click.
        const StoreFailure& failure = failures.reported[0];
        QCOMPARE(failure.kind, StoreFailure::Kind::WriteFailed);
        QCOMPARE(failure.file, home_.IniPath());
        QVERIFY(!failure.reason.isEmpty());
        QVERIFY(DescribeStoreFailure(failure).contains(home_.IniPath()));
        QVERIFY(questions.asked.empty());  // no second message of the window's own
        QCOMPARE(unloaded.count(), 0);
        QVERIFY(config.IsLoaded());
        QVERIFY(config.isVisible());
        // The failed save must not have reset or reloaded anything: the texts, the selection and
        // the sample are checked separately, as each lives in its own control.
        QCOMPARE(config.mSigN1->text(), QStringLiteral("Kept"));
        QCOMPARE(Lines(config.Penmark2), (QStringList{Default(2), QStringLiteral("typed")}));
        QCOMPARE(config.TextDSymbol->text(), QStringLiteral("|"));
        QCOMPARE(config.CmbSign->currentIndex(), 1);
        QCOMPARE(config.SampleSign->text(), Default(2) + QStringLiteral("\ntyped"));

        // The path holds a plain file now, so it is removed as one. The next save has to create
        // the folder again by itself.
        QVERIFY(QFile::remove(folder));
        QTest::mouseClick(config.Command2, Qt::LeftButton);
        // The count is unchanged: the second save reported nothing, and the window unloads only
        // now.
        QCOMPARE(failures.reported.size(), std::size_t{1});
        QCOMPARE(unloaded.count(), 1);
        // One value of each sort is checked: a name, a signature with an added line, a symbol and
        // the slot picked before the failure.
        QCOMPARE(OnDisk(kDatas, QStringLiteral("Sign1Menu")),
                 std::optional<QString>(QStringLiteral("Kept")));
        QCOMPARE(OnDisk(kDatas, QStringLiteral("Penmark2")),
                 std::optional<QString>(Default(2) + QStringLiteral("\r\ntyped")));
        QCOMPARE(OnDisk(kDatas, QStringLiteral("DSymbol")),
                 std::optional<QString>(QStringLiteral("|")));
        QCOMPARE(OnDisk(kDatas, QStringLiteral("TelSign")),
                 std::optional<QString>(QStringLiteral("2")));
    }

    // The stored corner is the outer frame's; a key that is absent, or no number, leaves that
    // edge where the design puts it, the client area's corner at 3270, 2010 twips. (The
    // offscreen screen puts a frame of 2 pixels round a shown window.)
    void position_data() {
        QTest::addColumn<QString>("x");  // null: absent
        QTest::addColumn<QString>("y");
        QTest::addColumn<QPoint>("frameAt");   // kAny: not checked
        QTest::addColumn<QPoint>("clientAt");  // kAny: not checked
        const QPoint any = kAny;
        // 3270 / 15 = 218 and 2010 / 15 = 134. This is the client corner, whereas stored values
        // give the frame's corner, hence the two columns.
        QTest::newRow("both absent") << QString() << QString() << any << QPoint(218, 134);
        // Neither a word nor an empty value is a number, so each edge is treated as if its key
        // were absent.
        QTest::newRow("not numbers") << QStringLiteral("left") << kEmpty << any << QPoint(218, 134);
        // 1365 / 15 = 91 and 2025 / 15 = 135, both exact.
        QTest::newRow("stored corner")
            << QStringLiteral("1365") << QStringLiteral("2025") << QPoint(91, 135) << any;
        // 1372.5 / 15 = 91.5 rounds to 92, and -7.4 / 15 is about -0.49 and rounds to 0: fractions
        // are kept until the conversion to pixels.
        QTest::newRow("fractions")
            << QStringLiteral("1372.5") << QStringLiteral("-7.4") << QPoint(92, 0) << any;
        // The position is taken as stored, -2000 and 6000 pixels, and is not moved back onto the
        // screen.
        QTest::newRow("off the screen")
            << QStringLiteral("-30000") << QStringLiteral("90000") << QPoint(-2000, 6000) << any;
        // The edges are read independently: one valid key is used even when the other is absent.
        QTest::newRow("only the left edge")
            << QStringLiteral("1365") << QString() << QPoint(91, kAny.y()) << any;
        QTest::newRow("only the top edge")
            << QString() << QStringLiteral("2025") << QPoint(kAny.x(), 135) << any;
    }
    void position() {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QPoint, frameAt);
        QFETCH(QPoint, clientAt);
        if (!x.isNull()) {
            home_.Put(kStartup, QStringLiteral("Config_X1"), x);
        }
        if (!y.isNull()) {
            home_.Put(kStartup, QStringLiteral("Config_Y1"), y);
        }
        ConfigForm& config = Loaded();
        config.show();
        // The frame's size is known only once the window is on the screen, so the geometry is read
        // after it has been exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&config));
        const QPoint frame = config.frameGeometry().topLeft();
        const QPoint client = config.geometry().topLeft();
        // Confirms the frame width that the expected corners rely on; with another frame the two
        // columns could not be compared.
        QCOMPARE(frame + QPoint(2, 2), client);
        // Each axis is tested by itself, because a row can leave one of them open.
        if (frameAt.x() != kAny.x()) {
            QCOMPARE(frame.x(), frameAt.x());
        }
        if (frameAt.y() != kAny.y()) {
            QCOMPARE(frame.y(), frameAt.y());
        }
        // Compared as a whole point, so a row gives either both client coordinates or neither.
        if (clientAt != kAny) {
            QCOMPARE(client, clientAt);
        }
        // Saving is the moment at which a position could be written by accident; the checks after
        // it expect the two keys exactly as they were put, absent ones included.
        QTest::mouseClick(config.Command2, Qt::LeftButton);
        // This window never writes the position.
        QCOMPARE(OnDisk(kStartup, QStringLiteral("Config_X1")),
                 x.isNull() ? std::nullopt : std::optional<QString>(x));
        QCOMPARE(OnDisk(kStartup, QStringLiteral("Config_Y1")),
                 y.isNull() ? std::nullopt : std::optional<QString>(y));
    }

    void everyOpeningShowsTheFirstTab() {
        // The slot owns the windows here and form_ stays null, so cleanup() has nothing to delete.
        platform::FormSlot<ConfigForm> slot;
        ConfigForm& first = slot.Load();
        first.show();
        // Leaves the window on the last tab, so that a selection carried over to the next opening
        // would be noticed.
        first.SSTab1->SetTab(4);
        // Ends the first window; the reference first must not be used from here on.
        slot.Unload();
        ConfigForm& second = slot.Load();
        QCOMPARE(second.SSTab1->Tab(), 0);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        // One control of the first page and one of the last: the page shown has to agree with the
        // tab number, not just the number be reset.
        QVERIFY(second.mSigN1->isVisible());
        QVERIFY(!second.TextDSymbol->isVisible());
        slot.Unload();
    }

    void eachTabShowsOnlyItsOwnControls_data() {
        QTest::addColumn<int>("tab");
        for (int i = 0; i < 5; ++i) {
            QTest::addRow("tab %d", i) << i;
        }
    }
    void eachTabShowsOnlyItsOwnControls() {
        QFETCH(int, tab);
        ConfigForm& config = Shown();
        // Outer index is the tab number. Label6[1] stands with Frame2 and Label6[0] with Frame1,
        // as in the layout table.
        const std::vector<std::vector<QWidget*>> pages = {
            {config.Label5, config.mSigN1, config.Penmark1},
            {config.Label4, config.mSigN2, config.Penmark2},
            {config.Label3, config.mSigN3, config.Penmark3},
            {config.Defult, config.CmbSign, config.Label8, config.SampleSign},
            {config.Frame2, config.Label6[1], config.TextADSymbol, config.Frame1, config.Label6[0],
             config.TextDSymbol}};
        config.SSTab1->SetTab(tab);
        for (int page = 0; page < 5; ++page) {
            for (QWidget* control : pages[static_cast<std::size_t>(page)]) {
                // isVisible() also takes the parents into account, so a control inside a frame
                // counts as hidden when the page around the frame is.
                QCOMPARE(control->isVisible(), page == tab);
            }
        }
        // The casts give the list a single element type: labels and buttons have different pointer
        // types, from which the loop could not deduce one.
        for (QWidget* control :
             {static_cast<QWidget*>(config.Label1), static_cast<QWidget*>(config.Command2),
              static_cast<QWidget*>(config.Command1), static_cast<QWidget*>(config.Command3)}) {
            QVERIFY(control->isVisible());
        }
    }

    // Shift+Enter in a signature box starts a new line as Enter does; a U+2028 that comes with
    // a paste stays the character it is.
    void signatureLineBreaks() {
        ConfigForm& config = Shown();
        config.Penmark2->setFocus();
        config.Penmark2->selectAll();
        QTest::keyClicks(config.Penmark2, QStringLiteral("a"));
        // QPlainTextEdit by itself inserts U+2028 for this key, so the box has to treat it
        // specially for the text to be stored with CR LF.
        QTest::keyClick(config.Penmark2, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(config.Penmark2, QStringLiteral("b"));
        QTest::keyClick(config.Penmark2, Qt::Key_Return);
        // Inserted in one piece and not typed, as a paste would be, so the handling of keys does
        // not touch the character.
        config.Penmark2->insertPlainText(QStringLiteral("c\u2028d"));
        QTest::mouseClick(config.Command2, Qt::LeftButton);
        QCOMPARE(GetSetting(keys::App(), kDatas, QStringLiteral("Penmark2"), QString()),
                 QStringLiteral("a\r\nb\r\nc\u2028d"));
    }

    // A signature of megabytes: the window opens with the start of it in the box and fills the
    // rest in while it is open, the box read-only until then; "O    K" pressed at once stores
    // the whole text, and so does one pressed once the box is full, after an edit.
    void largeSignatureFillsInWhileOpen() {
        QString large;
        // size() counts UTF-16 units, so the text has a little over three million of them. Each
        // line also holds a U+2028 before its CR LF, which must not be turned into a line break on
        // the way.
        for (int i = 0; large.size() < 3 * 1024 * 1024; ++i) {
            large += QStringLiteral("行 %1 of a pasted signature 山田\u3000太郎\u2028\r\n").arg(i);
        }
        home_.Put(kDatas, QStringLiteral("Penmark1"), large);
        {
            // The reference ends with this block, because the window behind it is deleted before
            // the second one is opened.
            ConfigForm& config = Shown();
            QVERIFY(platform::IsFilling(config.Penmark1));
            QVERIFY(config.Penmark1->isReadOnly());
            // The whole text is available although the box holds only a part so far. Reading the
            // document directly would give the start alone, and saving that would cut the
            // signature short.
            QCOMPARE(platform::TextOf(config.Penmark1), large);
            QTest::mouseClick(config.Command2, Qt::LeftButton);
            // Waits for the first window to be deleted; Loaded() overwrites form_ and would
            // otherwise lose track of it.
            QTRY_VERIFY(form_.isNull());
        }
        QCOMPARE(GetSetting(keys::App(), kDatas, QStringLiteral("Penmark1"), QString()), large);

        ConfigForm& config = Shown();
        // The default limit of five seconds may be too short for filling in this much text, so the
        // wait is extended to a minute.
        QTRY_VERIFY_WITH_TIMEOUT(!platform::IsFilling(config.Penmark1), 60000);
        QVERIFY(!config.Penmark1->isReadOnly());
        QCOMPARE(platform::TextOf(config.Penmark1), large);
        // Filling in must leave nothing to undo, or the user could take away parts of the loaded
        // signature with undo.
        QVERIFY(!config.Penmark1->document()->isUndoAvailable());
        // The text ends with a line break, so the cursor lands on the empty last line and the
        // typed word follows directly after the stored text.
        config.Penmark1->moveCursor(QTextCursor::End);
        config.Penmark1->setFocus();
        QTest::keyClicks(config.Penmark1, QStringLiteral("end"));
        QTest::mouseClick(config.Command2, Qt::LeftButton);
        // The edit proves that the text is now taken from the box itself, with each U+2028 and
        // line break still in place.
        QCOMPARE(GetSetting(keys::App(), kDatas, QStringLiteral("Penmark1"), QString()),
                 large + QStringLiteral("end"));
    }

    // The sample keeps its size; a signature longer than it is cut off, not shown elsewhere.
    void sampleCutOff() {
        QString longText;
        // Thirty lines are far more than the sample's 105 pixels of height can show.
        for (int i = 1; i <= 30; ++i) {
            longText +=
                QStringLiteral("line %1 of a long signature that goes on and on\r\n").arg(i);
        }
        home_.Put(kDatas, QStringLiteral("Penmark1"), longText);
        ConfigForm& config = Shown();
        config.SSTab1->SetTab(3);
        // 5175 / 15 = 345 and 1575 / 15 = 105.
        const QSize designed(345, 105);
        QCOMPARE(config.SampleSign->size(), designed);
        // The label keeps the full text; only the drawing is cut off.
        QCOMPARE(config.SampleSign->text(), platform::ToBoxText(longText));
        // Makes sure that the case is a real one: at this width the text needs more height than
        // the sample has, whatever font is in use.
        QVERIFY(config.SampleSign->heightForWidth(designed.width()) > designed.height());
        QCOMPARE(config.SampleSign->size(), designed);
        // Nothing of the sample is drawn below it: the page there shows its plain background.
        const QImage page = config.SSTab1->grab().toImage();
        // Eight pixels below the sample and ten inside its left edge, where an overflowing line
        // would be drawn. By design the sample ends at 232 + 105 = 337, so row 345 is still inside
        // the tab control's 361.
        const QPoint below =
            config.SampleSign->mapTo(config.SSTab1, QPoint(10, designed.height() + 8));
        // The same row, ten pixels left of the sample, where its text cannot reach; it supplies
        // the background colour, so no fixed colour has to be assumed.
        const QPoint beside =
            config.SampleSign->mapTo(config.SSTab1, QPoint(-10, designed.height() + 8));
        QCOMPARE(page.pixelColor(below), page.pixelColor(beside));
    }
};

// Creates the application object that widgets, fonts and the clipboard need, unlike the caption
// arithmetic tests, which run without one.
QTEST_MAIN(TstConfigForm)
#include "tst_configform.moc"
