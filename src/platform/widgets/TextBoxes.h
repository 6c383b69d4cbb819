// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;

// The windows' text boxes. A box holds Qt's line breaks, the program's texts CR LF
// (TextBoxLines.h): every stored or composed text goes into a box and comes out of it through
// PutText and TextOf.
namespace penmark::platform {

void PutText(QLineEdit* box, const QString& text);
// A large text goes into a multi-line box in pieces, one per turn of the event loop, so that
// the window opens at once; the box is read-only until all of it is in, and TextOf gives the
// whole text meanwhile.
void PutText(QPlainTextEdit* box, const QString& text);
// The first chars characters of TextOf(box), without the rest of a large text.
QString TextStartOf(const QPlainTextEdit* box, qsizetype chars);
// Whether a large text is still going into the box.
bool IsFilling(const QPlainTextEdit* box);
QString TextOf(const QLineEdit* box);
// The raw text of the box's document keeps every character as typed (the plain-text form would
// turn a no-break space into a space, and a U+2028 into a line break); its blocks are separated
// by U+2029.
QString TextOf(const QPlainTextEdit* box);

// A multi-line box whose text the program takes: Shift+Enter starts a new line as Enter does
// (Qt's boxes would put a U+2028 there, which the program keeps as a character, as it keeps one
// that comes with a paste).
QPlainTextEdit* TypedLineBreaks(QPlainTextEdit* box);

// A box whose paste (Ctrl+V, Shift+Insert, the context menu's Paste) takes the clipboard's text
// as the program reads it for its commands, every character included: the toolkit's own paste
// drops a NUL at the end of the text. A clipboard that cannot be read is told in a message.
QLineEdit* PasteWholeText(QLineEdit* box);
QPlainTextEdit* PasteWholeText(QPlainTextEdit* box);

// Lifts a one-line box's length limit, so that a long paste reaches the program whole.
QLineEdit* WithoutLengthLimit(QLineEdit* box);

}  // namespace penmark::platform
