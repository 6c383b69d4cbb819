// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstring>

#include "platform/widgets/Handles.h"
#include "platform/widgets/Module1.h"
#include "platform/widgets/ProgramIcon.h"

using namespace penmark::platform;

namespace {
// Records the mouse-move events it receives.
// Like the main window, it tracks the mouse: a mouse move without a button pressed only reaches
// a window that does.
class Recorder : public QWidget {
  public:
    // Tracking must be on before the first event, since the moves sent to this window come with no
    // button held.
    Recorder() { setMouseTracking(true); }
    // The x positions in order of arrival. A tray message carries its number as the x of a mouse
    // move, so this list shows which messages came.
    QList<int> xs;

  protected:
    void mouseMoveEvent(QMouseEvent* event) override { xs.append(qRound(event->position().x())); }
};

// Builds a record for icon number 1 of the given window. The flags say which of the fields are
// valid; a test that leaves out NIF_MESSAGE still gets uCallbackMessage filled in, which shows
// that the flag decides and not the field.
NOTIFYICONDATA Record(std::uint32_t window,
                      std::uint32_t flags = NIF_MESSAGE | NIF_ICON | NIF_TIP) {
    // Value-initialised, so the part of szTip behind the text is zero. The byte test relies on
    // that.
    NOTIFYICONDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = 1;
    data.uFlags = flags;
    data.uCallbackMessage = WM_MOUSEMOVE;
    data.hIcon = IconHandle(ProgramIcon());
    // sizeof a literal counts its NUL, so 19 characters are copied as 20 bytes.
    std::memcpy(data.szTip, "Penmark Version 3.1", sizeof "Penmark Version 3.1");
    return data;
}
}  // namespace

// The tests fill a NOTIFYICONDATA, pass it to Shell_NotifyIconA and look at the QSystemTrayIcon
// that NotifyIcon finds for the same window handle and icon number. Results are 1 for success and
// 0 for refusal. Tests that add an icon delete it again before their window goes out of scope.
class TstModule1 : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void layout() {
        // Six fields of four bytes take 24 bytes and the tip text the other 64, so 24 + 64 = 88.
        // Padding or a wider handle type would change the size.
        QCOMPARE(sizeof(NOTIFYICONDATA), std::size_t{88});
        QCOMPARE(offsetof(NOTIFYICONDATA, cbSize), std::size_t{0});
        QCOMPARE(offsetof(NOTIFYICONDATA, hWnd), std::size_t{4});
        QCOMPARE(offsetof(NOTIFYICONDATA, uID), std::size_t{8});
        QCOMPARE(offsetof(NOTIFYICONDATA, uFlags), std::size_t{12});
        QCOMPARE(offsetof(NOTIFYICONDATA, uCallbackMessage), std::size_t{16});
        QCOMPARE(offsetof(NOTIFYICONDATA, hIcon), std::size_t{20});
        QCOMPARE(offsetof(NOTIFYICONDATA, szTip), std::size_t{24});
    }

    void bytes() {
        // Both handles are fixed numbers here, because real ones come from the running program and
        // couldn't be compared with a byte table.
        NOTIFYICONDATA data = Record(0x00010004);
        data.hIcon = 0x00800000;
        unsigned char raw[88];
        std::memcpy(raw, &data, sizeof raw);
        // Numbers are stored low byte first: the window 0x00010004 becomes 04 00 01 00. The 7 is
        // the three default flags combined, and 00 02 is WM_MOUSEMOVE.
        const unsigned char head[24] = {88, 0, 0, 0, 0x04, 0x00, 0x01, 0x00, 1, 0, 0,    0,
                                        7,  0, 0, 0, 0x00, 0x02, 0x00, 0x00, 0, 0, 0x80, 0};
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(raw), 24),
                 QByteArray(reinterpret_cast<const char*>(head), 24));
        // This QByteArray constructor stops at the first NUL, so it compares the text alone; the
        // loop below covers the rest of the field.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(raw + 24)),
                 QByteArray("Penmark Version 3.1"));
        for (int i = 24 + 19; i < 88; ++i) {
            QCOMPARE(raw[i], static_cast<unsigned char>(0));
        }
    }

    void handles() {
        QWidget a;
        QWidget b;
        const auto ha = WindowHandle(&a);
        QVERIFY(ha != 0);
        // Asking twice for the same widget must give the same number, since callers use the handle
        // to find the window and its icon again.
        QCOMPARE(WindowHandle(&a), ha);
        QVERIFY(WindowHandle(&b) != ha);
        QCOMPARE(WindowFromHandle(ha), &a);
        const auto hi = IconHandle(ProgramIcon());
        QVERIFY(hi != 0 && hi != ha);
        // QIcon has no equality operator; equal cache keys mean that both share the same icon
        // data.
        QCOMPARE(IconFromHandle(hi).cacheKey(), ProgramIcon().cacheKey());
        // Window and icon handles are not interchangeable: a window's handle looked up as an icon
        // gives a null icon.
        QCOMPARE(IconFromHandle(ha).isNull(), true);
        std::uint32_t gone = 0;
        {
            QWidget c;
            // The handle outlives its widget as a plain number. Looking it up afterwards must give
            // null and not a dangling pointer.
            gone = WindowHandle(&c);
        }
        QCOMPARE(WindowFromHandle(gone), static_cast<QWidget*>(nullptr));
    }

    void addShowsIconWithTooltip() {
        Recorder window;
        const NOTIFYICONDATA data = Record(WindowHandle(&window));
        QCOMPARE(Shell_NotifyIconA(NIM_ADD, &data), 1);
        QSystemTrayIcon* icon = NotifyIcon(data.hWnd, 1);
        QVERIFY(icon != nullptr);
        QCOMPARE(icon->toolTip(), QStringLiteral("Penmark Version 3.1"));
        QCOMPARE(icon->icon().cacheKey(), ProgramIcon().cacheKey());
        QVERIFY(icon->isVisible());
        QCOMPARE(Shell_NotifyIconA(NIM_ADD, &data), 0);  // already there
        QCOMPARE(Shell_NotifyIconA(NIM_DELETE, &data), 1);
        QCOMPARE(NotifyIcon(data.hWnd, 1), static_cast<QSystemTrayIcon*>(nullptr));
        // The icon is already gone, so a second delete reports 0.
        QCOMPARE(Shell_NotifyIconA(NIM_DELETE, &data), 0);
    }

    void refusesBadRecords() {
        Recorder window;
        NOTIFYICONDATA data = Record(0x7fff0000);  // no such window
        QCOMPARE(Shell_NotifyIconA(NIM_ADD, &data), 0);
        data = Record(WindowHandle(&window));
        // A size other than that of the record is refused, even though the window is now a real
        // one.
        data.cbSize = 40;
        QCOMPARE(Shell_NotifyIconA(NIM_ADD, &data), 0);
        QCOMPARE(Shell_NotifyIconA(NIM_ADD, nullptr), 0);
    }

    void tooltipFillingTheWholeField() {
        Recorder window;
        NOTIFYICONDATA data = Record(WindowHandle(&window));
        // The reader of the tip must stop at the end of the field: 64 characters are expected,
        // with nothing taken from behind the record.
        std::memset(data.szTip, 'x', sizeof data.szTip);  // no NUL at all
        QCOMPARE(Shell_NotifyIconA(NIM_ADD, &data), 1);
        QCOMPARE(NotifyIcon(data.hWnd, 1)->toolTip(), QString(64, QLatin1Char('x')));
        Shell_NotifyIconA(NIM_DELETE, &data);
    }

    void activationsArriveAsMouseMessages_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("x");
        // The second value is the x expected in the mouse move, a different number for each kind
        // of activation.
        QTest::newRow("left press") << int(QSystemTrayIcon::Trigger) << 513;
        QTest::newRow("right press") << int(QSystemTrayIcon::Context) << 516;
        QTest::newRow("double-click") << int(QSystemTrayIcon::DoubleClick) << 515;
        QTest::newRow("middle press") << int(QSystemTrayIcon::MiddleClick) << 519;
    }
    void activationsArriveAsMouseMessages() {
        QFETCH(int, reason);
        QFETCH(int, x);
        Recorder window;
        const NOTIFYICONDATA data = Record(WindowHandle(&window));
        QCOMPARE(Shell_NotifyIconA(NIM_ADD, &data), 1);
        // The signal is emitted by hand, as no real tray click can be made in a test.
        Q_EMIT NotifyIcon(data.hWnd, 1)
            ->activated(static_cast<QSystemTrayIcon::ActivationReason>(reason));
        QVERIFY(window.xs.isEmpty());  // queued, like any other window message
        QCoreApplication::processEvents();
        QCOMPARE(window.xs, QList<int>{x});
        Shell_NotifyIconA(NIM_DELETE, &data);
    }

    void noMessagesWithoutCallback() {
        Recorder window;
        const NOTIFYICONDATA data = Record(WindowHandle(&window), NIF_ICON | NIF_TIP);
        QCOMPARE(Shell_NotifyIconA(NIM_ADD, &data), 1);
        Q_EMIT NotifyIcon(data.hWnd, 1)->activated(QSystemTrayIcon::Context);
        QCoreApplication::processEvents();
        QVERIFY(window.xs.isEmpty());
        Shell_NotifyIconA(NIM_DELETE, &data);
    }

    void modifyChangesTooltip() {
        Recorder window;
        NOTIFYICONDATA data = Record(WindowHandle(&window));
        QCOMPARE(Shell_NotifyIconA(NIM_MODIFY, &data), 0);  // not added yet
        QCOMPARE(Shell_NotifyIconA(NIM_ADD, &data), 1);
        // Six bytes are written over the start of the old text, whose tail stays behind the new
        // NUL. The tooltip must end at that NUL.
        std::memcpy(data.szTip, "Other", sizeof "Other");
        QCOMPARE(Shell_NotifyIconA(NIM_MODIFY, &data), 1);
        QCOMPARE(NotifyIcon(data.hWnd, 1)->toolTip(), QStringLiteral("Other"));
        Shell_NotifyIconA(NIM_DELETE, &data);
    }

    void foregroundWindow() {
        Recorder window;
        const auto handle = WindowHandle(&window);
        QCOMPARE(SetForegroundWindow(handle), 0);  // not shown
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(SetForegroundWindow(handle), 1);
        // A handle with no window behind it is refused just like a hidden window.
        QCOMPARE(SetForegroundWindow(0x7fff0000), 0);
    }
};

QTEST_MAIN(TstModule1)
#include "tst_module1.moc"
