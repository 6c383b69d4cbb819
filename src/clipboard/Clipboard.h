// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

#include "platform/widgets/DesktopClipboard.h"

// The clipboard as the commands use it, and the one statement of its contract:
// - A command that writes the clipboard is run through MainForm::WithClipboard, where the desktop
//   takes a write (on Wayland itself, without the focus, on the OK press of a message box).
// - It writes once, after its whole result is built: Clear, then SetText (or SetDesktopText).
// - A command that reads the clipboard reads it once, before anything else: Read for the text in
//   the program's form, or, for a large text worked on as bytes where HoldsDesktopBytes,
//   ReadDesktopText into a sink. A read that Failed is told to the user and leaves the clipboard
//   as it was; one that found NoText (nothing, or a picture) changes nothing; Ended (the program
//   is ending) is told to nobody. GetText hides failures: it is for the tests.
// The types below are the desktop layer's (platform/widgets/DesktopClipboard.h), where each is
// described.
namespace penmark::clipboard {

using platform::ClipboardStatus;
using platform::DesktopText;
using platform::ProgramText;
using platform::ReadOutcome;
using platform::TextSink;

// Empties the clipboard of all formats, at the end of the event loop's present turn (a read in
// this program sees it at once). A SetText before then replaces the clipboard's text in one change
// of its owner, so that the desktop never sees an empty clipboard between the two.
void Clear();
// Puts text on the clipboard as plain text; an empty text is put as an empty text. When the desktop
// refuses it, the user is told so in a message, and the result is false.
bool SetText(const QString& text);
// The clipboard's plain text, or the empty text when it holds none.
QString GetText();
// The clipboard's plain text with what the read found: a text, no text, or a failure.
ProgramText Read();
// The same for a text of at most limit bytes as the desktop holds it (UTF-8, its line ends); a
// larger one Failed ("The text on the clipboard is too large."), read no further than the limit.
ProgramText Read(std::size_t limit);

// Whether the text as the desktop holds it (UTF-8 with the desktop's line ends) is at hand, for
// commands that work on large texts without converting them.
bool HoldsDesktopBytes();
// The text as the desktop holds it; a text larger than limit bytes is not read.
DesktopText ReadDesktopText(std::size_t limit);
// The same, handed to sink piece by piece as it arrives.
ReadOutcome ReadDesktopText(std::size_t limit, TextSink& sink);
// Puts text as the desktop holds it on the clipboard; a refusal as with SetText.
bool SetDesktopText(QByteArray text);

}  // namespace penmark::clipboard
