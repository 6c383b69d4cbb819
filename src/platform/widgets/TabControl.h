// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

class QKeySequence;
class QStyleOptionTab;
class QStylePainter;

// A tab control (TabDlg.SSTab): a header of tabs standing in rows over a stack of pages, one
// page per tab. The row that holds the current tab stands next to the pages; the other rows
// stand above it. Only the current tab's page is shown.
//
// Every page covers the whole control (it takes the control's size when the control is shown or
// resized), so a control put on a page is placed relative to the tab control's top-left corner. The
// header is drawn on the control itself, beneath the pages: nothing should be put on a page where
// the header is.
//
// Keyboard: the control takes the focus (the focus is shown on the current tab); the arrow keys,
// Home and End move between tabs while it has the focus; Ctrl+Tab and Ctrl+PageDown go to the
// next tab, Ctrl+Shift+Tab and Ctrl+PageUp to the previous one, from anywhere inside the
// control, wrapping round at the ends.
namespace penmark::platform {

class TabControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tab READ Tab WRITE SetTab NOTIFY TabChanged)

  public:
    // One tab per caption, tabsPerRow of them in each row (at least one). The captions are fixed.
    TabControl(const QStringList& captions, int tabsPerRow, QWidget* parent = nullptr);
    ~TabControl() override;

    // The current tab, from 0. A new control shows the first tab.
    int Tab() const { return current_; }
    // Makes a tab current and shows its page; an index out of range is ignored.
    void SetTab(int index);

    int Tabs() const { return static_cast<int>(pages_.size()); }
    int TabsPerRow() const { return tabsPerRow_; }
    int Rows() const;
    QString TabCaption(int index) const;

    // The page of a tab, to put its controls on; nullptr for an index out of range.
    QWidget* Page(int index) const;

    // Height of each row of tabs in pixels. 0, the default, takes the height the desktop style
    // gives a tab; a height too small for a line of the control's font is raised to it.
    void SetTabHeight(int pixels);
    int TabHeight() const;

    // Where a tab stands in the header and the framed page area, in the control's coordinates.
    QRect TabRect(int index) const;
    QRect PageRect() const;
    int HeaderHeight() const;
    // The tab at a point of the control, or -1.
    int TabAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  Q_SIGNALS:
    void TabChanged(int index);

  protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    int RowOf(int index) const { return index / tabsPerRow_; }
    // Position of a row counted from the top of the header.
    int RowFromTop(int row) const;
    void InitTabOption(QStyleOptionTab* option, int index) const;
    void DrawTab(QStylePainter& painter, int index) const;
    void Step(int delta, bool wrap);
    void AddShortcut(const QKeySequence& keys, int delta);

    QStringList captions_;
    int tabsPerRow_;
    std::vector<QWidget*> pages_;
    int current_ = 0;
    int hovered_ = -1;
    int tabHeight_ = 0;
};

}  // namespace penmark::platform
