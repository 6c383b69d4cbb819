// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/widgets/DesignFonts.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/TextInput.h"
#include "support/CompositionChecks.h"

using namespace penmark::platform;

namespace {
// A window with a one-line box of the design's height (270 twips) and a multi-line box.
class Probe : public Form {
  public:
    Probe() {
        line = new QLineEdit(this);
        line->setObjectName(QStringLiteral("line"));
        lines = new QPlainTextEdit(this);
        lines->setObjectName(QStringLiteral("lines"));
        SetClientSize(3480, 1800);
        Place(line, 0, 0, 3015, 270);
        Place(lines, 0, 400, 3015, 1200);
    }
    QLineEdit* line;
    QPlainTextEdit* lines;
};

QString TextOf(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        return line->text();
    }
    return static_cast<QPlainTextEdit*>(box)->toPlainText();
}
}  // namespace

class TstTextInput : public QObject {
    Q_OBJECT

    Probe* form_ = nullptr;

    QWidget* Box(const QString& name) const { return form_->findChild<QWidget*>(name); }

  private Q_SLOTS:
    // The windows' fonts as the program maps them (the CJK gothic where it is installed).
    void initTestCase() { InstallFontSubstitutions(); }

    void init() {
        form_ = new Probe;
        form_->Load();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_));
    }

    void cleanup() { delete form_; }

    void boxes_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("one-line box") << QStringLiteral("line");
        QTest::newRow("multi-line box") << QStringLiteral("lines");
    }

    // Cancelled: the box shows nothing of it, and a command reads only what was committed.
    void cancelledCompositionIsGone_data() { boxes_data(); }
    void cancelledCompositionIsGone() {
        QFETCH(QString, box);
        QWidget* target = Box(box);
        target->setFocus();
        CommitText(target, QStringLiteral("佐藤"));
        ShowComposition(target, QStringLiteral("さと"));
        QCOMPARE(ShownComposition(target), QStringLiteral("さと"));
        HideComposition(target);
        QCOMPARE(ShownComposition(target), QString());
        CommitComposition();
        QCOMPARE(TextOf(target), QStringLiteral("佐藤"));
        // The focus moves on, and comes back: nothing returns.
        (box == u"line" ? static_cast<QWidget*>(form_->lines) : form_->line)->setFocus();
        target->setFocus();
        QCOMPARE(TextOf(target), QStringLiteral("佐藤"));
    }

    // A command takes what the box shows: the open composition is committed first, once.
    void commandCommitsTheOpenComposition_data() { boxes_data(); }
    void commandCommitsTheOpenComposition() {
        QFETCH(QString, box);
        QWidget* target = Box(box);
        target->setFocus();
        CommitText(target, QStringLiteral("東京"));
        ShowComposition(target, QStringLiteral("たなか"));
        CommitComposition();
        QCOMPARE(TextOf(target), QStringLiteral("東京たなか"));
        QCOMPARE(ShownComposition(target), QString());
        CommitComposition();
        QCOMPARE(TextOf(target), QStringLiteral("東京たなか"));
    }

    // A committed composition is text like any other; the box shows no composition after it.
    void commitEndsTheComposition() {
        form_->line->setFocus();
        ShowComposition(form_->line, QStringLiteral("とうきょう"));
        CommitText(form_->line, QStringLiteral("東京"));
        QCOMPARE(ShownComposition(form_->line), QString());
        QCOMPARE(form_->line->text(), QStringLiteral("東京"));
    }

    // Only the focused box can hold a composition a command would commit.
    void nothingToCommitWithoutFocusedBox() {
        form_->line->setText(QStringLiteral("ab"));
        form_->lines->setFocus();
        CommitComposition();
        QCOMPARE(form_->line->text(), QStringLiteral("ab"));
        QCOMPARE(form_->lines->toPlainText(), QString());
    }

    // The one-line box keeps its design height, and a composition's underline shows in it.
    void underlineShowsInOneLineBox() {
        QCOMPARE(form_->line->geometry(), QRect(0, 0, 201, 18));
        form_->line->setFocus();
        QString why;
        QVERIFY2(UnderlineInsideFrame(form_->line, &why), qPrintable(why));
    }

    void guardingTwiceChangesNothing() {
        GuardTextInput(form_->line);
        QCOMPARE(form_->line->findChildren<QObject*>(QStringLiteral("TextInputGuard")).size(), 1);
    }
};

QTEST_MAIN(TstTextInput)
#include "tst_textinput.moc"
