// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextBoxes.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>

#include <limits>
#include <memory>

#include "platform/DesktopClipboard.h"
#include "platform/MessageBox.h"
#include "platform/TextBoxLines.h"

namespace penmark::platform {

namespace {

// Puts the clipboard's text into box at its cursor, as the toolkit's paste does.
void PasteInto(QWidget* box) {
    const QPointer<QWidget> guard(box);
    const ProgramText read = DesktopClipboardReadText();
    if (guard.isNull()) {
        return;  // closed while the clipboard was read
    }
    // Failure is tested before the no-text case; otherwise a failed read would pass silently for
    // an empty clipboard.
    if (read.status == ClipboardStatus::Failed) {
        MessageBox(read.failure + QStringLiteral("\nNothing was pasted."),
                   QStringLiteral("Penmark"), MB_OK | MB_ICONWARNING);
        return;
    }
    if (read.status != ClipboardStatus::Text || read.text.isEmpty()) {
        return;  // nothing that is text: the toolkit's paste does nothing either
    }
    const QString text = ToBoxText(read.text);
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        // Read-only stops the user's editing but not insert called from code, so it is tested
        // here. The same holds for the multi-line box below.
        if (!line->isReadOnly()) {
            line->insert(text);
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        if (!plain->isReadOnly()) {
            plain->insertPlainText(text);
            // A long paste can leave the cursor outside the visible part.
            plain->ensureCursorVisible();
        }
    }
}

// The box's own context menu, with its Paste through PasteInto.
template <class Box>
void ShowMenu(Box* box, const QPoint& at) {
    // The caller owns the menu that Qt creates; it is deleted when this function returns, after
    // exec has ended.
    const std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
    for (QAction* action : menu->actions()) {
        // The Paste action is recognised by its object name. When no action carries it, the menu
        // is shown as the toolkit built it.
        if (action->objectName() == QLatin1String("edit-paste")) {
            // Drops the toolkit's own paste connection; with it still in place, one click would
            // paste twice.
            action->disconnect();
            QObject::connect(action, &QAction::triggered, box, [box] { PasteInto(box); });
        }
    }
    menu->exec(at);
}

// On a box (key presses) and, for a multi-line box, on its viewport (the context menu).
class BoxFilter : public QObject {
  public:
    // The box is the parent, so the filter is destroyed with it and needs no other owner.
    BoxFilter(QWidget* box, bool lineBreaks, bool paste)
        : QObject(box), box_(box), lineBreaks_(lineBreaks), paste_(paste) {}

    // Returning true keeps the event from the box. The two flags work independently: a filter from
    // TypedLineBreaks leaves pasting and menus to the toolkit, and one from PasteWholeText leaves
    // line breaks to it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && watched == box_) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (lineBreaks_ && key->matches(QKeySequence::InsertLineSeparator)) {
                // Shift+Enter is replayed as a plain Return, so the box starts a new paragraph
                // instead of inserting U+2028. The replayed event passes through this filter
                // again, but without Shift it no longer matches InsertLineSeparator and goes on to
                // the box.
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return,
                                key->modifiers() & ~Qt::ShiftModifier, QStringLiteral("\r"));
                // sendEvent delivers before it returns, which is why the event may live on the
                // stack.
                QCoreApplication::sendEvent(box_, &enter);
                return true;
            }
            if (paste_ && key->matches(QKeySequence::Paste)) {
                PasteInto(box_);
                return true;
            }
        }
        if (paste_ && event->type() == QEvent::ContextMenu) {
            const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
            // ShowMenu needs the concrete box type, since createStandardContextMenu is not a
            // member of QWidget.
            if (auto* line = qobject_cast<QLineEdit*>(box_)) {
                ShowMenu(line, at);
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box_)) {
                ShowMenu(plain, at);
            }
            return true;
        }
        return false;
    }

  private:
    QWidget* box_;
    bool lineBreaks_;
    bool paste_;
};

void Filter(QWidget* box, bool lineBreaks, bool paste) {
    auto* filter = new BoxFilter(box, lineBreaks, paste);
    box->installEventFilter(filter);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        plain->viewport()->installEventFilter(filter);
    }
}

}  // namespace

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
    // Paragraphs "a" and "b" come as a, U+2029, b and leave as a, CR LF, b. FromBoxText would not
    // do here, because it keeps U+2029 as an ordinary character.
    return FromDocumentText(box->document()->toRawText());
}

QLineEdit* WithoutLengthLimit(QLineEdit* box) {
    // A QLineEdit starts with a limit of 32767 characters and cuts off what goes beyond it.
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

QPlainTextEdit* TypedLineBreaks(QPlainTextEdit* box) {
    // Installs a filter of its own, so this can be combined with PasteWholeText on the same box.
    Filter(box, true, false);
    return box;
}

QLineEdit* PasteWholeText(QLineEdit* box) {
    Filter(box, false, true);
    return box;
}

QPlainTextEdit* PasteWholeText(QPlainTextEdit* box) {
    Filter(box, false, true);
    return box;
}

}  // namespace penmark::platform
