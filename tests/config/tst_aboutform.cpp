// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QLabel>
#include <QPushButton>

#include "Version.h"
#include "config/AboutForm.h"
#include "config/WindowPosition.h"
#include "platform/widgets/DesignFonts.h"
#include "platform/widgets/ProgramIcon.h"
#include "platform/widgets/Screen.h"
#include "support/WindowChecks.h"

using penmark::config::AboutForm;
namespace platform = penmark::platform;

namespace {
// A control's rectangle in pixels at 15 twips per pixel, with its edges rounded.
QRect Pixels(int left, int top, int width, int height) {
    const auto px = [](int twips) { return qRound(twips / 15.0); };
    return QRect(QPoint(px(left), px(top)), QPoint(px(left + width) - 1, px(top + height) - 1));
}
}  // namespace

class TstAboutForm : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { platform::InstallFontSubstitutions(); }  // as the program does

    void design() {
        AboutForm about;
        about.Load();
        QCOMPARE(about.objectName(), QStringLiteral("About"));
        QCOMPARE(about.windowTitle(), QStringLiteral("About Penmark"));
        QCOMPARE(about.TwipsPerPixel(), 15);
        QCOMPARE(about.size(), QSize(155, 149));  // 2325 x 2235 twips
        QVERIFY(HasFixedSingleBorder(about));
        QVERIFY(!about.windowIcon().isNull());
        QCOMPARE(about.windowIcon().cacheKey(), platform::ProgramIcon().cacheKey());

        struct Caption {
            QLabel* label;
            const char* name;
            const char* text;
            double points;
            QRect at;
        };
        const Caption captions[] = {
            {about.Label1, "Label1", "Penmark", 25.5, Pixels(120, 240, 2052, 612)},
            {about.Label2, "Label2", "Version " PENMARK_VERSION, 13.5,
             Pixels(840, 840, 1452, 372)}};
        for (const Caption& c : captions) {
            QCOMPARE(c.label->objectName(), QLatin1String(c.name));
            QCOMPARE(c.label->text(), QLatin1String(c.text));
            QCOMPARE(c.label->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
            QCOMPARE(c.label->font().pointSizeF(), c.points);
            // Placed as designed; grown where the font needs it, within the window.
            QCOMPARE(c.label->y(), c.at.top());
            QVERIFY(c.label->x() <= c.at.left());
            QVERIFY(c.label->sizeHint().width() <= c.label->width());
            QVERIFY(c.label->width() >= c.at.width());
            QVERIFY(c.label->height() >= c.at.height());
            QVERIFY(c.label->geometry().right() < about.width());
            QVERIFY(c.label->width() <= std::max(c.at.width(), c.label->sizeHint().width()));
            QVERIFY(!c.label->autoFillBackground());  // transparent on the green
        }
        QCOMPARE(about.Command1->objectName(), QStringLiteral("Command1"));
        QCOMPARE(about.Command1->text(), QStringLiteral("Ok"));
        QCOMPARE(about.Command1->geometry(), Pixels(720, 1800, 852, 372));
        QVERIFY(about.Command1->isDefault());
        QCOMPARE(about.Label1->x(), 8);  // the name fits to the right of its place
    }

    void paleGreenBackground() {
        AboutForm about;
        about.Load();
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QImage image = about.grab().toImage();
        const QColor green(192, 255, 192);
        QCOMPARE(about.palette().color(QPalette::Window), green);
        // Corners, and the gap between the version and the button, show the background.
        for (const QPoint at : {QPoint(2, 2), QPoint(150, 2), QPoint(2, 145), QPoint(70, 100)}) {
            QCOMPARE(image.pixelColor(at), green);
        }
        about.Unload();
    }

    // Centred from its outer size. The offscreen screen is 12000 x 12000 twips and puts a frame
    // of 2 pixels round a window once it exists. Loaded, the window has no frame yet:
    // (12000 - 2325) / 2 = 4837.5 and (12000 - 2235) / 2 = 4882.5 twips. Shown, it is centred
    // with its frame: (12000 - 2385) / 2 = 4807.5 and (12000 - 2295) / 2 = 4852.5.
    void centredOnTheScreen() {
        QCOMPARE(platform::ScreenWidthTwips(), 12000.0f);
        QCOMPARE(platform::ScreenHeightTwips(), 12000.0f);
        AboutForm about;
        about.move(10, 10);
        about.Load();
        QCOMPARE(about.OuterWidth(), 2325.0f);
        QCOMPARE(about.pos(), QPoint(323, 326));  // 322.5 and 325.5 pixels, rounded
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.OuterWidth(), 2385.0f);
        QCOMPARE(about.OuterHeight(), 2295.0f);
        QCOMPARE(about.frameGeometry().topLeft(), QPoint(321, 324));  // 320.5 and 323.5
        about.Unload();
    }

    // Each showing loads a fresh window that centres itself again.
    void everyShowingIsCentred() {
        platform::FormSlot<AboutForm> slot;
        for (int showing = 0; showing < 2; ++showing) {
            QPoint shownAt;
            QTimer::singleShot(0, [&] {
                AboutForm* about = slot.Loaded();
                QVERIFY(about != nullptr);
                shownAt = about->pos();
                about->move(0, 0);  // the user drags it away
                about->Command1->click();
            });
            slot.ShowModal();
            QCOMPARE(shownAt, QPoint(321, 324));  // see centredOnTheScreen
            QVERIFY(slot.Loaded() == nullptr);
        }
    }

    void closing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ok clicked") << QStringLiteral("click");
        QTest::newRow("Enter") << QStringLiteral("enter");
        QTest::newRow("Return in the window") << QStringLiteral("return");
        QTest::newRow("close box") << QStringLiteral("close");
    }
    void closing() {
        QFETCH(QString, how);
        platform::FormSlot<AboutForm> slot;
        bool modal = false;
        QTimer::singleShot(0, [&] {
            AboutForm* about = slot.Loaded();
            QVERIFY(about != nullptr);
            modal = about->isModal() && QApplication::activeModalWidget() == about;
            about->activateWindow();
            if (how == QLatin1String("click")) {
                QTest::mouseClick(about->Command1, Qt::LeftButton);
            } else if (how == QLatin1String("enter")) {
                QTest::keyClick(about, Qt::Key_Enter);
            } else if (how == QLatin1String("return")) {
                QTest::keyClick(about, Qt::Key_Return);
            } else {
                about->close();
            }
        });
        slot.ShowModal();
        QVERIFY(modal);
        QVERIFY(slot.Loaded() == nullptr);  // it unloaded itself
    }

    void escapeDoesNotClose() {
        AboutForm about;
        about.Load();
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(about.IsLoaded());
        QVERIFY(about.isVisible());
        about.Unload();
    }
};

QTEST_MAIN(TstAboutForm)
#include "tst_aboutform.moc"
