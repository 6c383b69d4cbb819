// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// The mail commands on the clipboard: its text is read once, worked on, and put back in place of
// everything the clipboard held, as the quotation commands do. Each tells the user in one message
// why the clipboard was left as it was: it could not be read, it holds no text, there was nothing
// to do, or the result would be too large. Where the program reads the clipboard itself, Unquote
// and Wrap for Mail work on its bytes as they arrive (MailDesktopText.h), with the same result.
namespace penmark::textcmd {

// The command "Unquote (default)": one level of the stored default symbol ("DSymbol" in
// "Datas", ">>" when none is stored) taken off the clipboard's text.
void UnquoteClipboardWithDefaultSymbol();

// The command "Wrap for Mail": the clipboard's long lines broken at the stored width
// ("WrapWidth" in "Datas", 70 when none is stored), a quoted line keeping the leading run of the
// stored default and typed symbols ("DSymbol" and "ADSymbol") on every piece.
void WrapClipboardForMail();

// The stored wrap width, or nullopt and the sentence that says what is wrong with it.
std::optional<int> StoredWrapWidth(QString& problem);

// The clipboard's text for the mail check: nullopt when the read failed (the user has been told,
// with what followed: "Nothing was checked."); the empty text when it holds none.
std::optional<QString> ClipboardTextToCheck();

}  // namespace penmark::textcmd
