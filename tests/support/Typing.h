// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QtTest>

// Typing into the windows' boxes in the window tests.

// Types text into a widget a character at a time, as key presses carrying the character (also
// for characters that no key of the test keyboard has).
inline void TypeKeys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Types text into the focused box: ASCII as key presses, everything else (Japanese, U+3000) as
// an input method commits it.
inline void Type(QWidget* box, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(box, c.toLatin1());
        } else if (c == u' ') {
            QTest::keyClick(box, Qt::Key_Space, Qt::NoModifier);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(box, &commit);
        }
    }
}

// Replaces what a single-line box holds as the user would: select all, type.
inline void Retype(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    Type(box, text);
}

// Types lines into a signature box at its end, Enter between them.
inline void TypeLines(QPlainTextEdit* box, const QStringList& lines) {
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            QTest::keyClick(box, Qt::Key_Return);
        }
        Type(box, lines[i]);
    }
}
