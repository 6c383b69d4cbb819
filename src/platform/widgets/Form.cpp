// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "platform/plain/Twips.h"
#include "platform/widgets/DesignFonts.h"
#include "platform/widgets/Handles.h"
#include "platform/widgets/OutcomeWatch.h"
#include "platform/widgets/ProgramIcon.h"
#include "platform/widgets/Screen.h"
#include "platform/widgets/TextInput.h"

namespace penmark::platform {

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
    Form_Load();
}

void Form::Unload() {
    if (!loaded_) {
        return;
    }
    loaded_ = false;
    unloaded_ = true;
    Form_Unload();
    hide();  // ends a modal show
    Q_EMIT unloaded();
    deleteLater();
}

void Form::ShowModal() {
    Load();
    if (!loaded_) {
        return;
    }
    setWindowModality(parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    ShowOverProgram();
    TellWaitingForUser();
    exec();
}

void Form::ShowOverProgram() {
    // An X11 window manager may attach a modal window to the window it is transient for
    // (GNOME's does by default): it puts it under that window's title bar and moves it along,
    // not where the form places itself. So the form is shown transient for the program's group
    // of windows, which it stays above as well; the toolkit marks it so when the form has no
    // transient parent as it is shown. Right after, the parent is given back: the toolkit
    // blocks the windows that a window-modal form is transient for, and works out which those
    // are when a window shows or its transient parent changes.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    winId();
    QWindow* window = windowHandle();
    QPointer<QWindow> owner = window != nullptr ? window->transientParent() : nullptr;
    if (owner.isNull()) {
        return;
    }
    window->setTransientParent(nullptr);
    // Windows transient for the group stand in no order among themselves: a click on a form
    // under this one would raise it over this one. The form comes back over it.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this, window](QWindow* focus) {
        for (QWindow* under = window->transientParent(); under != nullptr && focus != nullptr;
             under = under->transientParent()) {
            if (under == focus && isVisible() && QApplication::activeModalWidget() == this) {
                raise();
                activateWindow();
                return;
            }
        }
    });
    QTimer::singleShot(0, this, [window, owner] {
        if (owner.isNull()) {
            return;
        }
        window->setTransientParent(owner);
        for (QWindow* blocked = owner; blocked != nullptr; blocked = blocked->transientParent()) {
            blocked->setTransientParent(blocked->transientParent());
        }
    });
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

QLabel* Form::PlainCaption(QLabel* label, Qt::Alignment alignment) {
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    label->setWordWrap(false);  // a caption that does not fit is cut off, not pushed out of sight
    return label;
}

int Form::Pixels(double twips) const {
    return TwipsToPixels(twips, twipsPerPixel_);
}

void Form::SetClientSize(int widthTwips, int heightTwips) {
    setFixedSize(Pixels(widthTwips), Pixels(heightTwips));
}

void Form::SetClientPosition(int leftTwips, int topTwips) {
    setGeometry(Pixels(leftTwips), Pixels(topTwips), width(), height());
}

void Form::Place(QWidget* control, int leftTwips, int topTwips, int widthTwips,
                 int heightTwips) const {
    // Edges are rounded, not lengths, so that controls that touch in the design still touch.
    const int left = Pixels(leftTwips);
    const int top = Pixels(topTwips);
    control->setGeometry(left, top, Pixels(leftTwips + widthTwips) - left,
                         Pixels(topTwips + heightTwips) - top);
}

void Form::closeEvent(QCloseEvent* event) {
    event->accept();
    Unload();
}

void Form::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // Escape closes no window
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace penmark::platform
