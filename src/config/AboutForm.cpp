// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/AboutForm.h"

#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>

#include "Version.h"
#include "config/CaptionLabels.h"
#include "config/WindowPosition.h"
#include "platform/widgets/DesignFonts.h"
#include "platform/widgets/Screen.h"

namespace penmark::config {

namespace {

// The captions stand at the top left of their labels, in the proportional gothic; a label paints
// no background of its own.
constexpr Qt::Alignment kCaption = Qt::AlignLeft | Qt::AlignTop;

QFont CaptionFont(double points) {
    return platform::DesignFont(platform::ProportionalGothicFamily(), points);
}

// The frame that the window system has put round a top-level window; empty before the window
// has been framed, and where windows have no frame.
QMargins FrameOf(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

}  // namespace

AboutForm::AboutForm(QWidget* parent) : Form(parent) {
    SetUpWindow();
    AddControls();
    connect(Command1, &QPushButton::clicked, this, &AboutForm::Command1_Click);
}

void AboutForm::SetUpWindow() {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About Penmark"));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(192, 255, 192));
    setPalette(colours);
    setAutoFillBackground(true);
    SetClientSize(2325, 2235);
}

void AboutForm::AddControls() {
    Label1 = PlainCaption(
        Add<QLabel>(this, "Label1", {120, 240, 2052, 612}, QStringLiteral("Penmark")), kCaption);
    Label1->setFont(CaptionFont(25.5));
    Label2 = PlainCaption(Add<QLabel>(this, "Label2", {840, 840, 1452, 372},
                                      QStringLiteral("Version " PENMARK_VERSION)),
                          kCaption);
    Label2->setFont(CaptionFont(13.5));
    Command1 = Add<QPushButton>(this, "Command1", {720, 1800, 852, 372}, QStringLiteral("Ok"));
    Command1->setDefault(true);
    FitCaption(Label1, size());
    FitCaption(Label2, size());
}

AboutForm::~AboutForm() = default;

void AboutForm::Form_Load() {
    Centre();
}

void AboutForm::Command1_Click() {
    Unload();
}

QSize AboutForm::OuterSize() const {
    return size().grownBy(centredWithFrame_);
}

void AboutForm::Centre() {
    // Until the window system has framed this window, its frame is taken to be the one round
    // the window that opened it, which normally has the same decoration.
    centredWithFrame_ = FrameOf(*this);
    if (centredWithFrame_.isNull() && parentWidget() != nullptr &&
        parentWidget()->window()->isVisible()) {
        centredWithFrame_ = FrameOf(*parentWidget()->window());
    }
    const QSize outer = OuterSize();
    const int twipsPerPixel = TwipsPerPixel();
    SetLeft(CentredEdge(platform::ScreenWidthTwips(),
                        static_cast<float>(outer.width() * twipsPerPixel)));
    SetTop(CentredEdge(platform::ScreenHeightTwips(),
                       static_cast<float>(outer.height() * twipsPerPixel)));
}

void AboutForm::showEvent(QShowEvent* event) {
    // The window exists now, though it is not on the screen yet; where the window system knows
    // the frame already, the window is centred with it before it appears.
    RecentreOnceFramed();
    Form::showEvent(event);
}

bool AboutForm::event(QEvent* event) {
    const bool handled = Form::event(event);
    // On X11 the frame is known only once the window manager has framed the shown window; the
    // window then moves (its client area now lies inside the frame).
    if (event->type() == QEvent::Move && isVisible()) {
        RecentreOnceFramed();
    }
    return handled;
}

void AboutForm::RecentreOnceFramed() {
    if (frameKnown_) {
        return;
    }
    const QMargins frame = FrameOf(*this);
    if (frame.isNull()) {
        return;
    }
    frameKnown_ = true;
    if (frame != centredWithFrame_) {
        Centre();
    }
}

}  // namespace penmark::config
