// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/TextBoxes.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "platform/plain/TextBoxLines.h"
#include "platform/widgets/DesktopClipboard.h"
#include "platform/widgets/MessageBox.h"

namespace penmark::platform {

namespace {

// Puts the clipboard's text into box at its cursor, as the toolkit's paste does.
void PasteInto(QWidget* box) {
    const QPointer<QWidget> guard(box);
    const ProgramText read = DesktopClipboardReadText();
    if (guard.isNull()) {
        return;  // closed while the clipboard was read
    }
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
        if (!line->isReadOnly()) {
            line->insert(text);
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        if (!plain->isReadOnly()) {
            plain->insertPlainText(text);
            plain->ensureCursorVisible();
        }
    }
}

// Whether action is the Paste of a box's own context menu: by its name where the toolkit gives
// it one, else by its text, translated as the toolkit translates it (context: the class that
// makes the menu).
bool IsPasteAction(const QAction* action, const char* context) {
    return action->objectName() == QLatin1String("edit-paste") ||
           action->text().section(u'\t', 0, 0) == QCoreApplication::translate(context, "&Paste");
}

// The box's own context menu, with its Paste through PasteInto.
template <class Box>
void ShowMenu(Box* box, const QPoint& at, const char* context) {
    const std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
    for (QAction* action : menu->actions()) {
        if (IsPasteAction(action, context)) {
            action->disconnect();
            QObject::connect(action, &QAction::triggered, box, [box] { PasteInto(box); });
        }
    }
    menu->exec(at);
}

// On a box (key presses) and, for a multi-line box, on its viewport (the context menu).
class BoxFilter : public QObject {
  public:
    BoxFilter(QWidget* box, bool lineBreaks, bool paste)
        : QObject(box), box_(box), lineBreaks_(lineBreaks), paste_(paste) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && watched == box_) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (lineBreaks_ && key->matches(QKeySequence::InsertLineSeparator)) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return,
                                key->modifiers() & ~Qt::ShiftModifier, QStringLiteral("\r"));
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
            if (auto* line = qobject_cast<QLineEdit*>(box_)) {
                ShowMenu(line, at, "QLineEdit");
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box_)) {
                ShowMenu(plain, at, "QWidgetTextControl");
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

// A box text from this size on goes in in pieces, one per turn of the event loop: a text
// document takes some microseconds for every line, and a window whose box holds a signature of
// many megabytes opens at once and fills its box while the user can already look around.
constexpr qsizetype kPieceChars = 128 * 1024;

// Where the piece of text that starts at from ends: after kPieceChars characters, never
// between the halves of a surrogate pair or of a CR LF.
qsizetype PieceEnd(QStringView text, qsizetype from) {
    qsizetype end = std::min(text.size(), from + kPieceChars);
    if (end < text.size() &&
        (text[end - 1].isHighSurrogate() || (text[end - 1] == u'\r' && text[end] == u'\n'))) {
        ++end;
    }
    return end;
}

// What is still to go into a box (in the program's form, converted a piece at a time), a child
// of the box: the box is read-only until it is in.
class PendingText : public QObject {
  public:
    PendingText(QPlainTextEdit* box, QString rest)
        : QObject(box), box_(box), rest_(std::move(rest)), wasReadOnly_(box->isReadOnly()) {
        setObjectName(QLatin1String(kName));
        box_->setReadOnly(true);
        box_->document()->setUndoRedoEnabled(false);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
        timer_.start();
    }

    static constexpr char kName[] = "penmark-pending-text";

    // Gives the box back as it was: once all of the text is in, or before this is deleted with
    // the rest not in (a new text put into the box).
    void Restore() {
        timer_.stop();
        box_->document()->setUndoRedoEnabled(true);
        box_->document()->setModified(false);
        box_->setReadOnly(wasReadOnly_);
    }

    // The text that is not in the box yet, in the program's form.
    QStringView Rest() const { return QStringView(rest_).sliced(at_); }

  private:
    void Step() {
        const qsizetype end = PieceEnd(rest_, at_);
        QTextCursor cursor(box_->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(ToBoxText(QStringView(rest_).sliced(at_, end - at_)));
        at_ = end;
        if (at_ < rest_.size()) {
            return;
        }
        Restore();
        deleteLater();
        // Gone from the box's children at once: TextOf no longer adds the rest.
        setParent(nullptr);
    }

    QPlainTextEdit* box_;
    QString rest_;
    qsizetype at_ = 0;
    bool wasReadOnly_;
    QTimer timer_;
};

PendingText* PendingOf(const QPlainTextEdit* box) {
    // A plain class without a meta-object of its own: found by its name.
    return dynamic_cast<PendingText*>(
        box->findChild<QObject*>(QLatin1String(PendingText::kName), Qt::FindDirectChildrenOnly));
}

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
    if (PendingText* pending = PendingOf(box)) {
        pending->Restore();
        delete pending;
    }
    const qsizetype first = PieceEnd(text, 0);
    box->setPlainText(ToBoxText(QStringView(text).first(first)));
    if (first < text.size()) {
        new PendingText(box, text.sliced(first));
    }
}

QString TextOf(const QLineEdit* box) {
    return FromBoxText(box->text());
}

QString TextOf(const QPlainTextEdit* box) {
    QString text = FromDocumentText(box->document()->toRawText());
    if (const PendingText* pending = PendingOf(box)) {
        text += FromBoxText(pending->Rest());  // every line break as CR LF, as from the box
    }
    return text;
}

QString TextStartOf(const QPlainTextEdit* box, qsizetype chars) {
    QString start;
    for (QTextBlock block = box->document()->firstBlock(); block.isValid() && start.size() < chars;
         block = block.next()) {
        if (block != box->document()->firstBlock()) {
            start += QLatin1String("\r\n");
        }
        start += FromBoxText(block.text());
    }
    if (const PendingText* pending = PendingOf(box); pending != nullptr && start.size() < chars) {
        start += FromBoxText(pending->Rest().first(std::min(pending->Rest().size(), chars)));
    }
    return start.left(chars);
}

bool IsFilling(const QPlainTextEdit* box) {
    return PendingOf(box) != nullptr;
}

QLineEdit* WithoutLengthLimit(QLineEdit* box) {
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

QPlainTextEdit* TypedLineBreaks(QPlainTextEdit* box) {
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
