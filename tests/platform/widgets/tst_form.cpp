// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QLineEdit>
#include <QPushButton>

#include "platform/widgets/Form.h"

using namespace penmark::platform;

namespace {
// Counts its handlers; a button "Ok" that is not the default one, and a text box.
class Probe : public Form {
  public:
    // Both children get the form as parent, so Qt deletes them with it. Place and SetClientSize
    // take twips, and at 15 twips to a pixel the 3480 x 330 client area becomes 232 x 22 pixels,
    // the size geometryInTwips checks.
    explicit Probe(QWidget* parent = nullptr) : Form(parent) {
        box = new QLineEdit(this);
        ok = new QPushButton(QStringLiteral("Ok"), this);
        connect(ok, &QPushButton::clicked, this, [this] { ++clicks; });
        SetClientSize(3480, 330);
        Place(box, 0, 0, 3015, 270);
        Place(ok, 3000, 0, 495, 255);
    }
    // The two handler counts are static so that they can still be read after the form that raised
    // them has been destroyed.
    static inline int loads = 0;
    static inline int unloads = 0;
    int clicks = 0;
    QLineEdit* box;
    QPushButton* ok;

  protected:
    void Form_Load() override { ++loads; }
    void Form_Unload() override { ++unloads; }
};
}  // namespace

// The tests drive a Probe directly or through a FormSlot and then read the counts its handlers
// leave behind. Modal cases act from a timer, because ShowModal holds the caller until the form
// unloads.
class TstForm : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // QtTest runs this before each test function, so counts left in the statics by one test don't
    // reach the next.
    void init() {
        Probe::loads = 0;
        Probe::unloads = 0;
    }

    void loadAndUnloadRunHandlersOnce() {
        auto* form = new Probe;
        // The form is deleted some time after Unload, so a raw pointer can't tell when. The
        // QPointer turns null at that moment, which the last check waits for.
        QPointer<Probe> alive(form);
        form->Load();
        form->Load();
        QCOMPARE(Probe::loads, 1);
        QVERIFY(form->IsLoaded());
        QSignalSpy unloaded(form, &Form::unloaded);
        form->Unload();
        form->Unload();
        QCOMPARE(Probe::unloads, 1);
        QCOMPARE(unloaded.count(), 1);
        QVERIFY(!form->IsLoaded());
        form->Load();  // an unloaded form is not loaded again
        QCOMPARE(Probe::loads, 1);
        QTRY_VERIFY(alive.isNull());  // destroyed once back in the event loop
    }

    void unloadWithoutLoadDoesNothing() {
        Probe form;
        form.Unload();
        QCOMPARE(Probe::unloads, 0);
    }

    void closeBoxUnloads() {
        auto* form = new Probe;
        form->Load();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->close();
        QCOMPARE(Probe::unloads, 1);
        QVERIFY(!form->isVisible());
    }

    void modalShowReturnsWhenTheFormUnloadsItself() {
        FormSlot<Probe> slot;
        // The timer is set before ShowModal and fires inside its event loop. Its Unload is what
        // lets ShowModal return; without it the test would hang there.
        QTimer::singleShot(0, [&slot] {
            QVERIFY(slot.Loaded() != nullptr);
            QVERIFY(slot.Loaded()->isVisible());
            QVERIFY(slot.Loaded()->isModal());
            slot.Loaded()->Unload();
        });
        slot.ShowModal();
        QCOMPARE(Probe::loads, 1);
        QCOMPARE(Probe::unloads, 1);
        QVERIFY(slot.Loaded() == nullptr);
        slot.Unload();  // the caller's unload finds it gone
        QCOMPARE(Probe::unloads, 1);
    }

    void everyOpeningLoadsAFreshForm() {
        FormSlot<Probe> slot;
        // The typed text is a mark on the first form. If the slot handed out the same form again,
        // the second Load would still show it.
        slot.Load().box->setText(QStringLiteral("typed"));
        slot.Unload();
        QCOMPARE(slot.Load().box->text(), QString());
        QCOMPARE(Probe::loads, 2);
        slot.Unload();
    }

    void modalOverParentBlocksOnlyThatWindow() {
        Probe owner;
        owner.Load();
        owner.show();
        FormSlot<Probe> slot(&owner);
        // With an owner given to the slot the modality is Qt::WindowModal, which blocks that owner
        // and leaves unrelated windows usable.
        QTimer::singleShot(0, [&slot] {
            QCOMPARE(slot.Loaded()->windowModality(), Qt::WindowModal);
            slot.Loaded()->Unload();
        });
        slot.ShowModal();
        owner.Unload();
    }

    void enterAndEscapeActOnNothing() {
        Probe form;
        form.Load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.box->setFocus();
        // Qt has separate codes for the main Return key and the keypad Enter, so both are tried.
        QTest::keyClick(form.box, Qt::Key_Return);
        QTest::keyClick(form.box, Qt::Key_Enter);
        QCOMPARE(form.clicks, 0);
        form.ok->setFocus();
        QTest::keyClick(form.ok, Qt::Key_Return);
        QCOMPARE(form.clicks, 0);
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QVERIFY(form.IsLoaded());
        form.Unload();
    }

    void defaultButtonTakesEnter() {
        Probe form;
        form.ok->setDefault(true);
        form.Load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.box->setFocus();
        QTest::keyClick(form.box, Qt::Key_Return);
        QCOMPARE(form.clicks, 1);
        form.Unload();
    }

    void geometryInTwips() {
        Probe form;
        // An inch has 1440 twips, so 1440 / 96 = 15.
        QCOMPARE(form.TwipsPerPixel(), 15);  // the offscreen screen has 96 dpi
        QCOMPARE(form.size(), QSize(232, 22));
        QCOMPARE(form.ok->geometry(), QRect(200, 0, 33, 17));
        // 1365 / 15 = 91 and 2025 / 15 = 135. Both values are multiples of 15, so they come back
        // from Left and Top without rounding.
        form.SetLeft(1365);
        form.SetTop(2025);
        QCOMPARE(form.pos(), QPoint(91, 135));
        QCOMPARE(form.Left(), 1365.0f);
        QCOMPARE(form.Top(), 2025.0f);
        // A position left of the screen's origin is kept, not clamped to zero: -300 twips are -20
        // pixels.
        form.SetLeft(-300);
        QCOMPARE(form.Left(), -300.0f);
    }
};

QTEST_MAIN(TstForm)
#include "tst_form.moc"
