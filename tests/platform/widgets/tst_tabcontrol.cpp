// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/widgets/TabControl.h"

using penmark::platform::TabControl;

namespace {
// Five captions at three to a row make a full row and a row of two, so the tests get both a second
// row and an empty place in it.
const QStringList kCaptions = {QStringLiteral("Signature Type 1"),
                               QStringLiteral("Signature Type 2"),
                               QStringLiteral("Signature Type 3"), QStringLiteral("Telephone Memo"),
                               QStringLiteral("Quotation Symbol")};

// A window with a button before the tab control and one text box on each page; the box on the
// first page holds several lines.
struct Window {
    // The window is a plain member and the parent of the button and the tab control, so its
    // destructor deletes them and the pages with their boxes. The pointers below own nothing.
    QWidget window;
    QPushButton* before;
    TabControl* tabs;
    QWidget* boxes[5];

    Window() {
        before = new QPushButton(QStringLiteral("before"), &window);
        before->setGeometry(0, 0, 80, 24);
        tabs = new TabControl(kCaptions, 3, &window);
        // The width of 441 divides evenly into three columns of 147 pixels, the figure behind the
        // positions checked in tabsInTwoRows.
        tabs->setGeometry(8, 32, 441, 361);
        for (int i = 0; i < 5; ++i) {
            QWidget* page = tabs->Page(i);
            // The first box is a multi-line editor, which handles more keys itself than a line
            // edit does, so the keyboard tests can check both kinds. The casts give the two
            // branches a common type.
            QWidget* box = i == 0 ? static_cast<QWidget*>(new QPlainTextEdit(page))
                                  : static_cast<QWidget*>(new QLineEdit(page));
            box->setObjectName(QStringLiteral("box%1").arg(i));
            box->setGeometry(8, 90, 300, i == 0 ? 200 : 24);
            boxes[i] = box;
        }
        window.resize(460, 400);
    }

    // Needed before anything that checks visibility or focus: a child of a hidden window doesn't
    // count as visible, and QApplication::focusWidget() is about the active window.
    void ShowActive() {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};
}  // namespace

// Each test builds its own Window, sets the current tab through SetTab, the "Tab" property, a key
// or a click, and then compares the tab number, the visible page, the focus and the tab
// rectangles. Tests that depend on focus or visibility call ShowActive first. Geometry can be read
// without showing the window.
class TstTabControl : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void captionsAndPages() {
        Window w;
        QCOMPARE(w.tabs->Tabs(), 5);
        QCOMPARE(w.tabs->TabsPerRow(), 3);
        QCOMPARE(w.tabs->Rows(), 2);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(w.tabs->TabCaption(i), kCaptions[i]);
            QVERIFY(w.tabs->Page(i) != nullptr);
            QCOMPARE(w.tabs->Page(i)->parentWidget(), w.tabs);
        }
        // Numbers on either side of the range give a null page, and a caption asked for past the
        // end is empty.
        QVERIFY(w.tabs->Page(5) == nullptr);
        QVERIFY(w.tabs->Page(-1) == nullptr);
        QCOMPARE(w.tabs->TabCaption(5), QString());
    }

    void firstTabAtStart() {
        Window w;
        QCOMPARE(w.tabs->Tab(), 0);
        QCOMPARE(w.tabs->property("Tab").toInt(), 0);
        // Until now the boxes would have counted as hidden whatever the current tab was, so
        // visibility is checked after showing.
        w.ShowActive();
        QVERIFY(w.boxes[0]->isVisible());
        for (int i = 1; i < 5; ++i) {
            QVERIFY(!w.boxes[i]->isVisible());
        }
    }

    // A control on a page is placed relative to the tab control's top-left corner.
    void pagesCoverTheControl() {
        Window w;
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(w.tabs->Page(i)->pos(), QPoint(0, 0));
            QCOMPARE(w.boxes[i]->mapTo(w.tabs, QPoint(0, 0)), QPoint(8, 90));
        }
        w.ShowActive();
        QCOMPARE(w.tabs->Page(0)->geometry(), w.tabs->rect());
        w.tabs->resize(500, 300);
        QCOMPARE(w.tabs->Page(0)->geometry(), QRect(0, 0, 500, 300));
        // Page 3 was hidden when the control was resized. It must still have the new size once it
        // becomes current.
        w.tabs->SetTab(3);
        QCOMPARE(w.tabs->Page(3)->geometry(), QRect(0, 0, 500, 300));
    }

    // Three tabs to a row, two rows; the row of the current tab stands next to the page.
    void tabsInTwoRows_data() {
        QTest::addColumn<int>("current");
        for (int i = 0; i < 5; ++i) {
            QTest::addRow("tab %d current", i) << i;
        }
    }
    void tabsInTwoRows() {
        QFETCH(int, current);
        Window w;
        w.tabs->SetTab(current);
        // Integer division gives the row: tabs 0 to 2 are in row 0, tabs 3 and 4 in row 1.
        const int currentRow = current / 3;
        const int height = w.tabs->TabRect(0).height();
        QVERIFY(height > w.tabs->fontMetrics().height());
        QCOMPARE(w.tabs->HeaderHeight(), 2 * height);
        // The page may reach up to 4 pixels into the header, so its frame can meet the tabs, but
        // it must not leave a gap below them.
        QVERIFY(w.tabs->PageRect().top() <= w.tabs->HeaderHeight());
        QVERIFY(w.tabs->PageRect().top() >= w.tabs->HeaderHeight() - 4);
        QCOMPARE(w.tabs->PageRect().bottom(), w.tabs->rect().bottom());
        for (int i = 0; i < 5; ++i) {
            const QRect tab = w.tabs->TabRect(i);
            const int column = i % 3;
            QCOMPARE(tab.height(), height);
            // The left edges are 0, 147 and 294. QRect::right() is the last pixel inside, so 1 is
            // added to get the edge where the next column starts.
            QCOMPARE(tab.left(), column * 441 / 3);
            QCOMPARE(tab.right() + 1, (column + 1) * 441 / 3);
            // The current row at the bottom of the header, the other above it.
            const int expectedTop = i / 3 == currentRow ? height : 0;
            // The rows trade places with the current tab. With tab 4 current, tabs 3 and 4 have
            // their top at one tab height and tabs 0 to 2 at 0; with tab 1 current it is the other
            // way round.
            QCOMPARE(tab.top(), expectedTop);
            QCOMPARE(w.tabs->TabAt(tab.center()), i);
        }
        QCOMPARE(w.tabs->TabRect(current).bottom() + 1, w.tabs->HeaderHeight());
        // The row of two leaves the third place empty.
        const QRect empty(w.tabs->TabRect(4).right() + 1, w.tabs->TabRect(4).top(), 10, height);
        // Tab 4 ends at pixel 294, so the middle of this strip lies in the third column, where its
        // row has no tab.
        QCOMPARE(w.tabs->TabAt(empty.center()), -1);
        QCOMPARE(w.tabs->TabAt(QPoint(200, 200)), -1);
    }

    void eachPageShowsOnlyItsOwnControls_data() {
        QTest::addColumn<int>("tab");
        for (int i = 0; i < 5; ++i) {
            QTest::addRow("tab %d", i) << i;
        }
    }
    void eachPageShowsOnlyItsOwnControls() {
        QFETCH(int, tab);
        Window w;
        w.ShowActive();
        QSignalSpy changed(w.tabs, &TabControl::TabChanged);
        // setProperty returns true only for a property declared in the class, so this also catches
        // a missing or misspelt "Tab" property.
        QVERIFY(w.tabs->setProperty("Tab", tab));
        QCOMPARE(w.tabs->Tab(), tab);
        // Tab 0 is current from the start, and setting it again sends no signal.
        QCOMPARE(changed.count(), tab == 0 ? 0 : 1);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(w.boxes[i]->isVisible(), i == tab);
            QCOMPARE(w.tabs->Page(i)->isVisible(), i == tab);
        }
    }

    void outOfRangeIsIgnored() {
        Window w;
        // The real change is made before the spy exists, so the count below covers just the three
        // calls that must do nothing.
        w.tabs->SetTab(2);
        QSignalSpy changed(w.tabs, &TabControl::TabChanged);
        w.tabs->SetTab(5);
        w.tabs->SetTab(-1);
        // Setting the tab that is already current isn't out of range, but it must be just as
        // silent.
        w.tabs->SetTab(2);
        QCOMPARE(w.tabs->Tab(), 2);
        QCOMPARE(changed.count(), 0);
    }

    void takesTheFocusFromTheKeyboard() {
        Window w;
        w.ShowActive();
        QVERIFY(w.tabs->focusPolicy() & Qt::TabFocus);
        w.before->setFocus();
        // The real Tab key is used here, not setFocus, so the test covers the focus order: button,
        // tabs, then the box on the visible page.
        QTest::keyClick(w.before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.tabs);
        QTest::keyClick(w.tabs, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.boxes[0]);  // then the current page's box
    }

    void keyboard_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("inPage");  // the key goes to the current page's box
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("expected");
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        // Plain arrows step by one and stop at both ends. The Ctrl combinations further down wrap
        // round: from 4 forward to 0, and from 0 back to 4.
        QTest::newRow("Right") << 0 << false << int(Qt::Key_Right) << none << 1;
        // Down steps to the next tab, not to the tab below: 2 to 3 crosses from the first row to
        // the second.
        QTest::newRow("Down") << 2 << false << int(Qt::Key_Down) << none << 3;
        QTest::newRow("Left") << 3 << false << int(Qt::Key_Left) << none << 2;
        QTest::newRow("Up") << 1 << false << int(Qt::Key_Up) << none << 0;
        QTest::newRow("Left at the first") << 0 << false << int(Qt::Key_Left) << none << 0;
        QTest::newRow("Right at the last") << 4 << false << int(Qt::Key_Right) << none << 4;
        QTest::newRow("Home") << 3 << false << int(Qt::Key_Home) << none << 0;
        QTest::newRow("End") << 1 << false << int(Qt::Key_End) << none << 4;
        QTest::newRow("Ctrl+Tab") << 1 << false << int(Qt::Key_Tab) << ctrl << 2;
        QTest::newRow("Ctrl+Tab wraps") << 4 << false << int(Qt::Key_Tab) << ctrl << 0;
        // Qt reports Shift+Tab as Key_Backtab, so the key isn't Key_Tab here.
        QTest::newRow("Ctrl+Shift+Tab") << 3 << false << int(Qt::Key_Backtab) << ctrlShift << 2;
        QTest::newRow("Ctrl+Shift+Tab wraps")
            << 0 << false << int(Qt::Key_Backtab) << ctrlShift << 4;
        QTest::newRow("Ctrl+PageDown") << 2 << false << int(Qt::Key_PageDown) << ctrl << 3;
        QTest::newRow("Ctrl+PageUp") << 0 << false << int(Qt::Key_PageUp) << ctrl << 4;
        // With the focus in a box the Ctrl combinations must still reach the tab control, even
        // from an editor that would handle the Tab key itself.
        QTest::newRow("Ctrl+Tab in a signature box") << 0 << true << int(Qt::Key_Tab) << ctrl << 1;
        QTest::newRow("Ctrl+PageDown in a signature box")
            << 0 << true << int(Qt::Key_PageDown) << ctrl << 1;
        QTest::newRow("Ctrl+Shift+Tab in a signature box")
            << 0 << true << int(Qt::Key_Backtab) << ctrlShift << 4;
        QTest::newRow("Ctrl+Tab in a line box") << 3 << true << int(Qt::Key_Tab) << ctrl << 4;
        QTest::newRow("Ctrl+PageUp in a line box") << 3 << true << int(Qt::Key_PageUp) << ctrl << 2;
        // Keys without Ctrl belong to the box that has the focus, so the expected tab is the one
        // the row started with.
        QTest::newRow("Right in a line box moves the cursor")
            << 3 << true << int(Qt::Key_Right) << none << 3;
        QTest::newRow("End in a line box moves the cursor")
            << 1 << true << int(Qt::Key_End) << none << 1;
    }
    void keyboard() {
        QFETCH(int, start);
        QFETCH(bool, inPage);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, expected);
        Window w;
        w.tabs->SetTab(start);
        w.ShowActive();
        QWidget* target = inPage ? w.boxes[start] : static_cast<QWidget*>(w.tabs);
        target->setFocus();
        // Makes sure the key will go to the intended widget; otherwise a row that expects no
        // change could pass without testing anything.
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, static_cast<Qt::Key>(key),
                        static_cast<Qt::KeyboardModifiers>(modifiers));
        QCOMPARE(w.tabs->Tab(), expected);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(w.boxes[i]->isVisible(), i == expected);
        }
        // The focus stays in the tab control: on the box if its page is still shown, on the
        // tabs otherwise.
        QWidget* focus = QApplication::focusWidget();
        // The box that had the focus is hidden with its page, so after a change the focus has to
        // go to a widget that is still visible.
        QCOMPARE(focus, expected == start ? target : static_cast<QWidget*>(w.tabs));
    }

    void mouse_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("clicked");
        // The start tab decides which row is in front, so the second and third rows click a tab in
        // the row that is further from the page.
        QTest::newRow("same row") << 0 << 2;
        QTest::newRow("the row behind") << 1 << 4;
        QTest::newRow("back again") << 3 << 0;
        QTest::newRow("current tab") << 2 << 2;
    }
    void mouse() {
        QFETCH(int, start);
        QFETCH(int, clicked);
        Window w;
        w.tabs->SetTab(start);
        w.ShowActive();
        // The focus starts in a box, so the check after the click shows that clicking moves it to
        // the tabs, even when the clicked tab is already current.
        w.boxes[start]->setFocus();
        // The rectangle is read after SetTab, because a change of row moves the tabs and an
        // earlier rectangle could point at another one.
        QTest::mouseClick(w.tabs, Qt::LeftButton, {}, w.tabs->TabRect(clicked).center());
        QCOMPARE(w.tabs->Tab(), clicked);
        QCOMPARE(QApplication::focusWidget(), w.tabs);
        QVERIFY(w.boxes[clicked]->isVisible());
        // The clicked row now stands next to the page.
        QCOMPARE(w.tabs->TabRect(clicked).bottom() + 1, w.tabs->HeaderHeight());
    }

    void clickBesideTheTabsChangesNothing() {
        Window w;
        w.tabs->SetTab(4);
        w.ShowActive();
        w.boxes[4]->setFocus();
        const QRect last = w.tabs->TabRect(4);
        // The click goes to the page, which covers the whole control from the same corner, so the
        // control's coordinates apply unchanged. Twenty pixels past tab 4 is the empty third place
        // of its row.
        QTest::mouseClick(w.tabs->Page(4), Qt::LeftButton, {},
                          QPoint(last.right() + 20, last.center().y()));
        QTest::mouseClick(w.tabs->Page(4), Qt::LeftButton, {}, QPoint(400, 300));
        QCOMPARE(w.tabs->Tab(), 4);
        // This one does hit a tab, but with the right button, which must not select it.
        QTest::mouseClick(w.tabs, Qt::RightButton, {}, w.tabs->TabRect(0).center());
        QCOMPARE(w.tabs->Tab(), 4);
    }

    void tabHeight_data() {
        QTest::addColumn<int>("requested");
        QTest::addColumn<bool>("raised");  // too small for the font: raised to a line and a bit
        // 0 asks for the height the style gives, so the test can only require that it is more than
        // a line of text.
        QTest::newRow("the style's own") << 0 << false;
        QTest::newRow("taller than a line") << 40 << false;
        QTest::newRow("smaller than a line") << 5 << true;
    }
    void tabHeight() {
        QFETCH(int, requested);
        QFETCH(bool, raised);
        Window w;
        w.tabs->SetTabHeight(requested);
        const int lineHeight = w.tabs->fontMetrics().height();
        const int height = w.tabs->TabHeight();
        if (raised) {
            // Too small a request is replaced by the line height plus 4, so with a line of 15
            // pixels a request for 5 gives 19.
            QCOMPARE(height, lineHeight + 4);
        } else if (requested > 0) {
            QCOMPARE(height, requested);
        } else {
            QVERIFY(height > lineHeight);
        }
        // The height must take effect in the tab rectangles and the header too, not just in the
        // value reported.
        QCOMPARE(w.tabs->TabRect(2).height(), height);
        QCOMPARE(w.tabs->HeaderHeight(), 2 * height);
    }

    // A tab is drawn within its row: nothing of the current tab spills onto the page below it.
    void tabsStayInTheirRows_data() {
        QTest::addColumn<int>("current");
        QTest::newRow("first row") << 0;
        QTest::newRow("second row") << 4;
    }
    void tabsStayInTheirRows() {
        QFETCH(int, current);
        Window w;
        w.tabs->SetTabHeight(25);
        w.tabs->SetTab(current);
        // The boxes would show up in the grabbed image below the tabs. Once hidden explicitly,
        // they stay hidden when the window is shown.
        for (QWidget* box : w.boxes) {
            box->hide();
        }
        w.ShowActive();
        const QImage image = w.tabs->grab().toImage();
        const QRect tab = w.tabs->TabRect(current);
        // The neighbour has to be in the current row, since that row borders the page: tab 1 next
        // to tab 0, tab 3 next to tab 4.
        const int other = current == 0 ? 1 : 3;  // a tab of the same row, not current
        const QRect beside = w.tabs->TabRect(other);
        QCOMPARE(tab.top(), beside.top());
        // Samples six heights, from 6 to 51 pixels below the tab, and leaves out the first few
        // pixels, where the frame is. At each height the page must have the same colour under the
        // current tab as under its neighbour; a difference would mean that the current tab was
        // drawn too far down.
        for (int below = 6; below < 60; below += 9) {
            const int y = tab.bottom() + below;
            QCOMPARE(image.pixelColor(tab.center().x(), y),
                     image.pixelColor(beside.center().x(), y));
        }
    }

    // The header is drawn from the current tab: another tab, or the focus, gives another image.
    void drawsTheCurrentTab() {
        Window w;
        w.ShowActive();
        // Puts the focus on the button, so the first two images differ by the current tab alone
        // and not by a focus mark.
        w.before->setFocus();
        const QRect header(0, 0, w.tabs->width(), w.tabs->HeaderHeight());
        const QImage first = w.tabs->grab(header).toImage();
        w.tabs->SetTab(1);
        const QImage second = w.tabs->grab(header).toImage();
        QVERIFY(first != second);
        QTest::keyClick(w.before, Qt::Key_Tab);  // the focus, shown as it comes from the keyboard
        QCOMPARE(QApplication::focusWidget(), w.tabs);
        const QImage focused = w.tabs->grab(header).toImage();
        QVERIFY(focused != second);
        w.tabs->SetTab(0);
        w.before->setFocus();
        // With the tab and the focus back where they were, the image must match the first pixel
        // for pixel, so nothing from the earlier states is left in the drawing.
        QCOMPARE(w.tabs->grab(header).toImage(), first);
    }
};

// Widgets need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TstTabControl)
#include "tst_tabcontrol.moc"
