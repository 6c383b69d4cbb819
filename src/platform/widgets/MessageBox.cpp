// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

#include "platform/widgets/OutcomeWatch.h"
#include "platform/widgets/ProgramIcon.h"

namespace penmark::platform {

namespace {
// Asks the user a question in a modal box, or passes it to a replacement function when one is set.
// The full MessageBox overload first reports the text through TellFailure or TellWaitingForUser,
// then looks at the function held here; an empty one leads to ShowMessageBox. Both ways give IDOK
// or IDCANCEL and run onOk on an OK press.
MessageBoxFunction& Override() {
    static MessageBoxFunction function;
    return function;
}

// The style's hex digits are separate fields: 0x131 is button set 0x1, icon 0x30 and default
// button 0x100.
QMessageBox::Icon IconFor(int style) {
    switch (style & 0xF0) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

int ShowMessageBox(const QString& text, const QString& title, int style,
                   const std::function<void()>& onOk) {
    // An open modal window comes first, so the box belongs to the window that holds the input.
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr) {
        parent = QApplication::activeWindow();
    }
    QMessageBox box(IconFor(style), title, text, QMessageBox::NoButton, parent);
    box.setWindowIcon(ProgramIcon());
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    QPushButton* cancel = nullptr;
    if ((style & 0xF) == MB_OKCANCEL) {
        cancel = box.addButton(QMessageBox::Cancel);
        box.setEscapeButton(cancel);
    } else {
        // With OK as the only button, Escape answers IDOK.
        box.setEscapeButton(ok);
    }
    // MB_DEFBUTTON2 counts only when there is a Cancel button; otherwise OK is the default.
    box.setDefaultButton((style & 0xF00) == MB_DEFBUTTON2 && cancel != nullptr ? cancel : ok);
    // Capturing onOk by reference works because exec() returns before this function does.
    if (onOk) {
        // The box tells of the press before it closes.
        QObject::connect(&box, &QMessageBox::buttonClicked, &box, [ok, &onOk](QAbstractButton* b) {
            if (b == ok) {
                onOk();
            }
        });
    }
    box.exec();
    return box.clickedButton() == ok ? IDOK : IDCANCEL;
}
}  // namespace

int MessageBox(const QString& text, const QString& title, int style) {
    return MessageBox(text, title, style, {});
}

int MessageBox(const QString& text, const QString& title, int style,
               const std::function<void()>& onOk) {
    const int icon = style & 0xF0;
    if (icon == MB_ICONWARNING || icon == MB_ICONERROR) {
        TellFailure(text);
    } else {
        TellWaitingForUser();
    }
    if (Override()) {
        const int answer = Override()(text, title, style);
        // No real box emits a button press here, so onOk is run from the answer.
        if (answer == IDOK && onOk) {
            onOk();
        }
        return answer;
    }
    return ShowMessageBox(text, title, style, onOk);
}

bool ConfirmCancel() {
    return MessageBox(QStringLiteral("Cancel?"), QStringLiteral("Cancel"),
                      MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDOK;
}

void SetMessageBoxFunction(MessageBoxFunction function) {
    Override() = std::move(function);
}

}  // namespace penmark::platform
