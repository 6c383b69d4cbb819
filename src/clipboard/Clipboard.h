// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

#include "platform/DesktopClipboard.h"

// The clipboard as the commands use it: every command that writes calls Clear, then SetText, once,
// after its whole result is built; the quotation commands read it once before anything else.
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
