// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QList>
#include <QString>
#include <QStyle>
#include <QTextCharFormat>
#include <QWidget>

#include <cmath>

// What an input method sends while the user types: a composition (pre-edit) shown in a box, and
// its end.
inline void ShowComposition(QWidget* box, const QString& text, bool underlined = true) {
    QList<QInputMethodEvent::Attribute> attributes;
    if (underlined) {
        QTextCharFormat underline;
        underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0,
                                                   static_cast<int>(text.size()), underline);
    }
    // A cursor of length 0 is hidden, so that no blink tells two pictures apart.
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor,
                                               static_cast<int>(text.size()), 0, QVariant());
    QInputMethodEvent event(text, attributes);
    QCoreApplication::sendEvent(box, &event);
}

// The composition disappears without being committed, as when the user cancels it.
inline void HideComposition(QWidget* box) {
    QInputMethodEvent event(QString(), {});
    QCoreApplication::sendEvent(box, &event);
}

// The composition is committed as text.
inline void CommitText(QWidget* box, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(box, &event);
}

// The pixel rows of the box (device pixels, from its top) where an underlined composition
// differs from the same composition without its underline: where the underline shows. The
// box is left without a composition.
inline QList<int> UnderlineRows(QWidget* box) {
    const QString text = QStringLiteral("さとう");
    ShowComposition(box, text, true);
    const QImage with = box->grab().toImage();
    ShowComposition(box, text, false);
    const QImage without = box->grab().toImage();
    HideComposition(box);
    QList<int> rows;
    for (int y = 0; y < with.height() && y < without.height(); ++y) {
        for (int x = 0; x < with.width() && x < without.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                rows << y;
                break;
            }
        }
    }
    return rows;
}

// True when the underline shows and lies wholly inside the box's frame.
inline bool UnderlineInsideFrame(QWidget* box, QString* why) {
    const QList<int> rows = UnderlineRows(box);
    const double ratio = box->devicePixelRatioF();
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
    const int first = static_cast<int>(std::floor(frame * ratio));
    const int last = static_cast<int>(std::ceil((box->height() - frame) * ratio)) - 1;
    if (rows.isEmpty()) {
        *why = QStringLiteral("%1: the underline does not show").arg(box->objectName());
        return false;
    }
    if (rows.first() < first || rows.last() > last) {
        *why = QStringLiteral("%1: the underline lies on rows %2 to %3, outside %4 to %5")
                   .arg(box->objectName())
                   .arg(rows.first())
                   .arg(rows.last())
                   .arg(first)
                   .arg(last);
        return false;
    }
    return true;
}
