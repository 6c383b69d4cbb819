// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/TabControl.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

#include <algorithm>

namespace penmark::platform {

// Keys, shortcuts and clicks all end in SetTab, which swaps the visible page, repaints and emits
// TabChanged. Tab positions are not stored: TabRect works them out from the present width, font,
// style and current tab, and both painting and hit testing use it, so what is drawn and what is
// clicked agree. Choosing a tab in another row moves the rows, since RowFromTop turns them until
// the current one is lowest. pages_ gets one page per caption here and is not changed afterwards,
// so an index below Tabs() is valid for both lists.
TabControl::TabControl(const QStringList& captions, int tabsPerRow, QWidget* parent)
    : QWidget(parent), captions_(captions), tabsPerRow_(std::max(1, tabsPerRow)) {
    // The control takes the focus from the keyboard, and from the mouse only on a tab (see
    // mousePressEvent): a click on an empty part of a page leaves the focus where it is.
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, moves arrive only while a button is held, and hovered_ would not follow
    // the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    pages_.reserve(static_cast<std::size_t>(captions_.size()));
    for (qsizetype i = 0; i < captions_.size(); ++i) {
        // The page belongs to this widget as its child; pages_ only refers to it. Page 0 alone
        // starts visible, to match current_.
        auto* page = new QWidget(this);
        page->setGeometry(rect());
        page->setVisible(i == 0);
        pages_.push_back(page);
    }
    AddShortcut(Qt::CTRL | Qt::Key_Tab, +1);
    AddShortcut(Qt::CTRL | Qt::Key_PageDown, +1);
    // Qt reports Tab with Shift held as Key_Backtab, so the sequence has to name that key.
    AddShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1);
    AddShortcut(Qt::CTRL | Qt::Key_PageUp, -1);
}

TabControl::~TabControl() = default;

void TabControl::AddShortcut(const QKeySequence& keys, int delta) {
    auto* shortcut = new QShortcut(keys, this);
    // The keys work while the focus is on the control or inside it, so two tab controls in one
    // window do not compete for them.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, delta] { Step(delta, true); });
}

int TabControl::Rows() const {
    // Division rounded up: 7 tabs at 3 per row give (7 + 2) / 3 = 3 rows. No tabs still count as
    // one row, which keeps the modulo in RowFromTop from dividing by zero.
    return std::max(1, (Tabs() + tabsPerRow_ - 1) / tabsPerRow_);
}

QString TabControl::TabCaption(int index) const {
    return index >= 0 && index < Tabs() ? captions_[index] : QString();
}

QWidget* TabControl::Page(int index) const {
    return index >= 0 && index < Tabs() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

void TabControl::SetTab(int index) {
    if (index < 0 || index >= Tabs() || index == current_) {
        return;
    }
    QWidget* oldPage = Page(current_);
    // A control on the page that goes away would hand the focus to whatever comes next in the
    // window; it stays in the tab control instead.
    QWidget* focus = window()->focusWidget();
    // This has to come before the old page is hidden, because hiding it is what makes Qt move the
    // focus on.
    if (focus != nullptr && oldPage->isAncestorOf(focus)) {
        setFocus(Qt::OtherFocusReason);
    }
    current_ = index;
    Page(index)->setVisible(true);
    oldPage->setVisible(false);
    update();
    // Emitted last, so that a slot finds the new tab and page in place and may itself call SetTab.
    Q_EMIT TabChanged(index);
}

void TabControl::Step(int delta, bool wrap) {
    const int n = Tabs();
    if (n == 0) {
        return;
    }
    int next = current_ + delta;
    if (wrap) {
        // The remainder of a negative number is negative in C++: from tab 0 of 4, a step of -1
        // gives -1, then -1 + 4 = 3, the last tab.
        next = ((next % n) + n) % n;
    }
    SetTab(std::clamp(next, 0, n - 1));
}

int TabControl::RowFromTop(int row) const {
    const int rows = Rows();
    // With 3 rows and the current tab in row 1, row 1 lands at 2 (the bottom), row 2 at 1 and row
    // 0 at 0. Adding rows keeps the left side of the modulo from going negative.
    return rows - 1 - ((row - RowOf(current_) + rows) % rows);
}

void TabControl::InitTabOption(QStyleOptionTab* option, int index) const {
    option->initFrom(this);
    // initFrom copies the state of the whole control; focus and hover are put back below for the
    // one tab each concerns.
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option->shape = QTabBar::RoundedNorth;
    option->text = TabCaption(index);
    option->row = RowOf(index);
    // An index of -1 asks for an option that only serves to measure. It must stop here: TabRect
    // calls TabHeight, which calls this method again.
    if (index < 0) {
        return;
    }
    option->rect = TabRect(index);
    const int first = RowOf(index) * tabsPerRow_;
    // The last row may be short: 7 tabs at 3 per row leave tab 6 alone in it, both first and last.
    const int last = std::min(first + tabsPerRow_, Tabs()) - 1;
    if (first == last) {
        option->position = QStyleOptionTab::OnlyOneTab;
    } else if (index == first) {
        option->position = QStyleOptionTab::Beginning;
    } else if (index == last) {
        option->position = QStyleOptionTab::End;
    } else {
        option->position = QStyleOptionTab::Middle;
    }
    // Neighbours by number may stand in different rows, as tabs 2 and 3 do at 3 per row, so the
    // row is compared too.
    if (RowOf(current_) == RowOf(index) && current_ == index - 1) {
        option->selectedPosition = QStyleOptionTab::PreviousIsSelected;
    } else if (RowOf(current_) == RowOf(index) && current_ == index + 1) {
        option->selectedPosition = QStyleOptionTab::NextIsSelected;
    } else {
        option->selectedPosition = QStyleOptionTab::NotAdjacent;
    }
    if (index == current_) {
        option->state |= QStyle::State_Selected;
        if (hasFocus()) {
            option->state |= QStyle::State_HasFocus;
        }
    }
    if (index == hovered_ && isEnabled()) {
        option->state |= QStyle::State_MouseOver;
    }
}

void TabControl::SetTabHeight(int pixels) {
    tabHeight_ = std::max(0, pixels);
    update();
}

int TabControl::TabHeight() const {
    if (tabHeight_ > 0) {
        return std::max(tabHeight_, fontMetrics().height() + 4);
    }
    QStyleOptionTab option;
    InitTabOption(&option, -1);
    const QFontMetrics metrics = fontMetrics();
    int textWidth = 0;
    for (const QString& caption : captions_) {
        // The widest caption stands for all of them, so that every row gets the same height.
        textWidth = std::max(textWidth, metrics.horizontalAdvance(caption));
    }
    const QSize contents(
        textWidth + style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this),
        metrics.height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this));
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this).height();
}

int TabControl::HeaderHeight() const {
    return Rows() * TabHeight();
}

QRect TabControl::TabRect(int index) const {
    if (index < 0 || index >= Tabs()) {
        return {};
    }
    const int column = index % tabsPerRow_;
    // Both edges are computed from the full width, so rounding leaves no gaps: 100 pixels in 3
    // columns give edges 0, 33, 66 and 100. A short last row keeps these column widths.
    const int left = column * width() / tabsPerRow_;
    const int right = (column + 1) * width() / tabsPerRow_;
    const int height = TabHeight();
    return {left, RowFromTop(RowOf(index)) * height, right - left, height};
}

QRect TabControl::PageRect() const {
    // The frame reaches up under the header by the style's overlap, so that the current tab joins
    // it.
    const int top = std::max(
        0, HeaderHeight() - style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this));
    return {0, top, width(), std::max(0, height() - top)};
}

int TabControl::TabAt(const QPoint& point) const {
    for (int i = 0; i < Tabs(); ++i) {
        if (TabRect(i).contains(point)) {
            return i;
        }
    }
    return -1;
}

QSize TabControl::sizeHint() const {
    QStyleOptionTab option;
    InitTabOption(&option, -1);
    const QFontMetrics metrics = fontMetrics();
    int tabWidth = 0;
    for (const QString& caption : captions_) {
        tabWidth = std::max(tabWidth, metrics.horizontalAdvance(caption));
    }
    tabWidth += style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
    // Every column is given the width of the widest caption, and the pages ten lines of text.
    return {tabsPerRow_ * tabWidth, HeaderHeight() + 10 * metrics.height()};
}

QSize TabControl::minimumSizeHint() const {
    return {tabsPerRow_ * fontMetrics().averageCharWidth() * 4, HeaderHeight()};
}

void TabControl::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::EnabledChange:
        case QEvent::PaletteChange:
            update();
            break;
        default:
            break;
    }
    QWidget::changeEvent(event);
}

void TabControl::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);

    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.state &= ~QStyle::State_HasFocus;
    frame.rect = PageRect();
    frame.shape = QTabBar::RoundedNorth;
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    frame.tabBarSize = QSize(width(), HeaderHeight());
    frame.tabBarRect = QRect(0, 0, width(), HeaderHeight());
    frame.selectedTabRect = TabRect(current_);
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);

    // The current tab last: it stands over its neighbours and over the page frame's top edge.
    for (int i = 0; i < Tabs(); ++i) {
        if (i != current_) {
            DrawTab(painter, i);
        }
    }
    // False only when there are no tabs, as current_ is then still 0.
    if (current_ < Tabs()) {
        DrawTab(painter, current_);
    }
}

void TabControl::DrawTab(QStylePainter& painter, int index) const {
    QStyleOptionTab tab;
    InitTabOption(&tab, index);
    // A tab is drawn within its own row, as a tab bar would draw it within its bounds: styles
    // may paint beyond the tab's rectangle (Fusion fills below a selected tab).
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarTabOverlap, &tab, this);
    painter.save();
    painter.setClipRect(tab.rect.adjusted(-overlap, 0, overlap, 0));
    painter.drawControl(QStyle::CE_TabBarTab, tab);
    painter.restore();
}

void TabControl::resizeEvent(QResizeEvent* event) {
    for (QWidget* page : pages_) {
        // Hidden pages are resized as well, so SetTab has only to show one.
        page->setGeometry(rect());
    }
    QWidget::resizeEvent(event);
}

void TabControl::keyPressEvent(QKeyEvent* event) {
    // Shift alone is let through; the other modifiers leave the key to shortcuts and parent
    // widgets.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            Step(-1, false);
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            Step(+1, false);
            break;
        case Qt::Key_Home:
            SetTab(0);
            break;
        case Qt::Key_End:
            // With no tabs this passes -1, which SetTab ignores.
            SetTab(Tabs() - 1);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void TabControl::mousePressEvent(QMouseEvent* event) {
    // The pages cover the header, but a plain QWidget ignores a press and Qt then offers it to the
    // parent, which is how it arrives here.
    const int index = event->button() == Qt::LeftButton ? TabAt(event->position().toPoint()) : -1;
    if (index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    SetTab(index);
    event->accept();
}

void TabControl::mouseMoveEvent(QMouseEvent* event) {
    const int index = TabAt(event->position().toPoint());
    // Repaints only when the pointer crosses to another tab, not on every move.
    if (index != hovered_) {
        hovered_ = index;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void TabControl::leaveEvent(QEvent* event) {
    if (hovered_ != -1) {
        hovered_ = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void TabControl::focusInEvent(QFocusEvent* event) {
    // The focus mark is drawn as part of the current tab, so gaining or losing the focus needs a
    // repaint.
    update();
    QWidget::focusInEvent(event);
}

void TabControl::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

}  // namespace penmark::platform
