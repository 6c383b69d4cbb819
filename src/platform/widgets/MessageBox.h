// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// The desktop's modal message box. A style combines one button set, one icon and the default
// button; the answer is the button pressed (Escape and the close box answer IDCANCEL where there
// is a Cancel button).
namespace penmark::platform {

inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_DEFBUTTON1 = 0x0;
inline constexpr int MB_DEFBUTTON2 = 0x100;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

int MessageBox(const QString& text, const QString& title, int style);
// The same, and onOk runs when the user answers OK, while the box is still open and has the
// focus (on Wayland a compositor takes a clipboard write only from the program with the focus).
int MessageBox(const QString& text, const QString& title, int style,
               const std::function<void()>& onOk);

// The confirmation that the configuration and memo windows ask before they close without saving
// or copying: "Cancel?" titled "Cancel", OK and Cancel, the warning icon, Cancel the default
// button. True when the user answers OK.
bool ConfirmCancel();

// Tests answer message boxes with a function of their own; an empty one restores the real box.
using MessageBoxFunction = std::function<int(const QString& text, const QString& title, int style)>;
void SetMessageBoxFunction(MessageBoxFunction function);

}  // namespace penmark::platform
