// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The clipboard as the commands use it: every command that writes calls Clear, then SetText, once,
// after its whole result is built; the quotation commands call GetText once before anything else.
namespace penmark::clipboard {

// Empties the clipboard of all formats.
void Clear();
// Puts text on the clipboard as plain text; an empty text is put as an empty text.
void SetText(const QString& text);
// The clipboard's plain text, or the empty text when it holds no text.
QString GetText();

}  // namespace penmark::clipboard
