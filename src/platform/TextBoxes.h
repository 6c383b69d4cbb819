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
void PutText(QPlainTextEdit* box, const QString& text);
QString TextOf(const QLineEdit* box);
// The raw text of the box's document keeps every character as typed (the plain-text form would
// turn a no-break space into a space); its blocks are separated by U+2029.
QString TextOf(const QPlainTextEdit* box);

// Lifts a one-line box's length limit, so that a long paste reaches the program whole.
QLineEdit* WithoutLengthLimit(QLineEdit* box);

}  // namespace penmark::platform
