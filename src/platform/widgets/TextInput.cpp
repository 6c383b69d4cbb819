// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/TextInput.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>

#include <cmath>

#include "platform/plain/TextInputGeometry.h"

namespace penmark::platform {

namespace {

class TextInputGuard : public QObject {
  public:
    explicit TextInputGuard(QWidget* box) : QObject(box), box_(box) {
        setObjectName(QStringLiteral("TextInputGuard"));
        box->installEventFilter(this);
    }

    const QString& Shown() const { return shown_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_) {
            return false;
        }
        switch (event->type()) {
            case QEvent::InputMethod:
                Composing(*static_cast<QInputMethodEvent*>(event));
                return false;
            case QEvent::InputMethodQuery:
                return Query(static_cast<QInputMethodQueryEvent*>(event));
            default:
                return false;
        }
    }

  private:
    void Composing(const QInputMethodEvent& event) {
        const bool cancelled = !shown_.isEmpty() && event.preeditString().isEmpty() &&
                               event.commitString().isEmpty() && event.replacementLength() == 0;
        shown_ = event.preeditString();
        if (cancelled && QGuiApplication::focusObject() == box_) {
            // The composition went without being committed: the input method must forget it
            // too, or a plugin that kept it commits it when the focus moves.
            QGuiApplication::inputMethod()->reset();
        }
    }

    // Answers the query itself where the cursor must be given in device pixels.
    bool Query(QInputMethodQueryEvent* query) {
        if (!(query->queries() & Qt::ImCursorRectangle)) {
            return false;
        }
        QWindow* window = box_->window()->windowHandle();
        const double ratio = window != nullptr ? window->devicePixelRatio() : 1.0;
        static const QString module = qEnvironmentVariable("QT_IM_MODULE");
        static const QStringList version = QString::fromLatin1(qVersion()).split(QLatin1Char('.'));
        const int major = version.value(0).toInt();
        const int minor = version.value(1).toInt();
        if (!CursorNeedsDevicePixels(module, QGuiApplication::platformName(), major, minor,
                                     ratio)) {
            return false;
        }
        // The box answers first, then its cursor is moved to where the plugin's arithmetic
        // (the window's position plus the box's cursor, unscaled) lands on device pixels.
        static_cast<QObject*>(box_)->event(query);
        const QRectF cursor = query->value(Qt::ImCursorRectangle).toRectF();
        if (!cursor.isValid()) {
            return true;
        }
        const QScreen* screen = box_->screen();
        const QPointF origin =
            screen != nullptr ? QPointF(screen->geometry().topLeft()) : QPointF();
        const QRectF global(box_->mapToGlobal(cursor.topLeft()), cursor.size());
        const QRectF device = DevicePixelCursor(global, origin, ratio);
        query->setValue(Qt::ImCursorRectangle,
                        QRectF(box_->mapFromGlobal(device.topLeft()), device.size()));
        return true;
    }

    QWidget* box_;
    QString shown_;
};

TextInputGuard* GuardOf(const QWidget* box) {
    return box != nullptr ? box->findChild<TextInputGuard*>(QStringLiteral("TextInputGuard"),
                                                            Qt::FindDirectChildrenOnly)
                          : nullptr;
}

// The line of text of a box in its font, in whole pixels.
LineMetrics MetricsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const QFontMetricsF exact(font);
    // Kanji and kana reach highest; the tight box of a few of them is their ink.
    const QRectF ink = exact.tightBoundingRect(QStringLiteral("漢字藤あさ"));
    LineMetrics line;
    line.ascent = metrics.ascent();
    line.descent = metrics.descent();
    line.inkAbove = static_cast<int>(std::ceil(-ink.top()));
    line.underlineBelow =
        static_cast<int>(std::ceil(exact.underlinePos() + std::max<qreal>(1.0, exact.lineWidth())));
    return line;
}

QRect ContentsOf(const QLineEdit* box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
}

}  // namespace

void GuardTextInput(QWidget* box) {
    if (box != nullptr && GuardOf(box) == nullptr) {
        new TextInputGuard(box);
    }
}

QString ShownComposition(const QWidget* box) {
    const TextInputGuard* guard = GuardOf(box);
    return guard != nullptr ? guard->Shown() : QString();
}

void CommitComposition() {
    QWidget* box = QApplication::focusWidget();
    const TextInputGuard* guard = GuardOf(box);
    if (guard == nullptr || guard->Shown().isEmpty()) {
        return;
    }
    const QString shown = guard->Shown();
    QGuiApplication::inputMethod()->commit();
    if (!guard->Shown().isEmpty()) {
        // The input method did not commit it (or there is none that could): the box commits
        // what it shows, and the input method forgets the composition.
        QInputMethodEvent commit;
        commit.setCommitString(shown);
        QCoreApplication::sendEvent(box, &commit);
        QGuiApplication::inputMethod()->reset();
    }
}

double FitOneLineBox(QLineEdit* box) {
    const QRect contents = ContentsOf(box);
    QFont font = box->font();
    const double design = font.pointSizeF();
    for (double points = design; points >= 5.0; points -= 0.25) {
        font.setPointSizeF(points);
        const std::optional<int> margin =
            BottomTextMargin(contents.top(), contents.bottom() + 1, MetricsOf(font));
        if (margin) {
            if (points != design) {
                box->setFont(font);
            }
            box->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
            box->setTextMargins(0, 0, 0, *margin);
            return points;
        }
    }
    return box->font().pointSizeF();
}

}  // namespace penmark::platform
