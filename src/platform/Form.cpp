// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Form.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/DesignFonts.h"
#include "platform/Handles.h"
#include "platform/ProgramIcon.h"
#include "platform/Screen.h"
#include "platform/TextInput.h"
#include "platform/Twips.h"

namespace penmark::platform {

// A dialog whose places and sizes are given in twips and converted with twipsPerPixel_, read once
// at construction. Load prepares the child controls and then calls Form_Load; Unload calls
// Form_Unload, hides the window, emits unloaded and schedules deletion. The flags loaded_ and
// unloaded_ let this happen once per object, and both ShowModal and closing the window go through
// it.
Form::Form(QWidget* parent) : QDialog(parent), twipsPerPixel_(TwipsPerPixelX()) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(ProgramIcon());
    setFont(DesignFont(ProportionalGothicFamily(), 9));
    setSizeGripEnabled(false);
}

Form::~Form() = default;

void Form::Load() {
    if (loaded_ || unloaded_) {
        return;
    }
    // Set before Form_Load runs, so that a Load call made from inside it returns at once.
    loaded_ = true;
    // Enter acts only on a button that a window makes its default one.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (!button->isDefault()) {
            button->setAutoDefault(false);
        }
    }
    // Typing through an input method: what a box shows is what the window takes, and a
    // composition shows as one in every one-line box.
    for (QLineEdit* box : findChildren<QLineEdit*>()) {
        GuardTextInput(box);
        FitOneLineBox(box);
    }
    for (QPlainTextEdit* box : findChildren<QPlainTextEdit*>()) {
        GuardTextInput(box);
    }
    // The loops above have run by now, so buttons and boxes first created in Form_Load get none of
    // their treatment.
    Form_Load();
}

void Form::Unload() {
    if (!loaded_) {
        return;
    }
    // Both flags change before Form_Unload, so an Unload or a close that happens inside it does
    // nothing more.
    loaded_ = false;
    unloaded_ = true;
    Form_Unload();
    hide();  // ends a modal show
    Q_EMIT unloaded();
    // Deletion waits for the event loop, because closeEvent or exec may still be running on this
    // object. The form must therefore be created with new.
    deleteLater();
}

void Form::ShowModal() {
    Load();
    // False when the form was unloaded earlier or when Form_Load itself called Unload; such a form
    // is not shown.
    if (!loaded_) {
        return;
    }
    setWindowModality(parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    exec();
}

std::uint32_t Form::hWnd() {
    return WindowHandle(this);
}

std::uint32_t Form::hIcon() const {
    return IconHandle(windowIcon());
}

float Form::Left() const {
    return PixelsToTwips(pos().x(), twipsPerPixel_);
}

float Form::Top() const {
    return PixelsToTwips(pos().y(), twipsPerPixel_);
}

void Form::SetLeft(float twips) {
    move(TwipsToPixels(twips, twipsPerPixel_), pos().y());
}

void Form::SetTop(float twips) {
    move(pos().x(), TwipsToPixels(twips, twipsPerPixel_));
}

float Form::OuterWidth() const {
    return PixelsToTwips(frameGeometry().width(), twipsPerPixel_);
}

float Form::OuterHeight() const {
    return PixelsToTwips(frameGeometry().height(), twipsPerPixel_);
}

int Form::Pixels(double twips) const {
    return TwipsToPixels(twips, twipsPerPixel_);
}

void Form::SetClientSize(int widthTwips, int heightTwips) {
    setFixedSize(Pixels(widthTwips), Pixels(heightTwips));
}

void Form::SetClientPosition(int leftTwips, int topTwips) {
    // setGeometry places the area inside the frame, whereas move, used by SetLeft and SetTop,
    // places the frame's corner.
    setGeometry(Pixels(leftTwips), Pixels(topTwips), width(), height());
}

void Form::Place(QWidget* control, int leftTwips, int topTwips, int widthTwips,
                 int heightTwips) const {
    // Edges are rounded, not lengths, so that controls that touch in the design still touch.
    const int left = Pixels(leftTwips);
    const int top = Pixels(topTwips);
    // At 15 twips per pixel, left 100 and width 100 give edges 7 and 13, so 6 pixels; a neighbour
    // starting at 200 begins at 13. A width rounded alone would be 7 and overlap it.
    control->setGeometry(left, top, Pixels(leftTwips + widthTwips) - left,
                         Pixels(topTwips + heightTwips) - top);
}

void Form::closeEvent(QCloseEvent* event) {
    event->accept();
    Unload();
}

void Form::keyPressEvent(QKeyEvent* event) {
    // QDialog would answer Escape with reject().
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // Escape closes no window
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace penmark::platform
