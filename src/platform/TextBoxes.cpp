// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextBoxes.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <limits>

#include "platform/TextBoxLines.h"

namespace penmark::platform {

void PutText(QLineEdit* box, const QString& text) {
    box->setText(ToBoxText(text));
}

void PutText(QPlainTextEdit* box, const QString& text) {
    box->setPlainText(ToBoxText(text));
}

QString TextOf(const QLineEdit* box) {
    return FromBoxText(box->text());
}

QString TextOf(const QPlainTextEdit* box) {
    return FromBoxText(box->document()->toRawText());
}

QLineEdit* WithoutLengthLimit(QLineEdit* box) {
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

}  // namespace penmark::platform
