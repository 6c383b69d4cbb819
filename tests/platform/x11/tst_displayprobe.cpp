// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/x11/DisplayProbe.h"

using penmark::platform::DisplayCandidate;
using penmark::platform::DisplayCandidatesFor;
using penmark::platform::WaylandDisplayProblem;
using penmark::platform::XDisplayProblem;
using Candidates = QList<DisplayCandidate>;

// Tests how display candidates are derived from four settings, and how the Wayland and X probes
// describe a display they cannot use. The candidate test passes its inputs as plain arguments and
// compares the resulting list in order. The Wayland test sets up real Unix sockets in a temporary
// directory, with a thread playing the compositor where the row needs a reply or a hang-up. The X
// test compares whole messages for displays that cannot be reached.
Q_DECLARE_METATYPE(Candidates)

namespace {
// Handed to each probe call. In the wayland-mute row no reply ever comes, so there the probe has
// to give up by itself.
constexpr std::chrono::milliseconds kTimeout(300);

// A socket bound at path; listening or not as asked. Closed (not removed) at the end.
int BoundSocket(const QByteArray& path, bool listening) {
    // SOCK_CLOEXEC keeps the descriptor out of programs started by a child process.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The braces zero sun_path, which supplies the NUL after the path bytes copied in below
    // without one.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    // A socket bound but not listening leaves a file that refuses connections. With listen, the
    // kernel completes a connection before accept is called, so a client can connect although
    // nobody serves it.
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        (listening && ::listen(fd, 4) != 0)) {
        // qFatal ends the program, so callers need not check the descriptor they get.
        qFatal("cannot make the socket %s", path.constData());
    }
    // The caller owns the descriptor. The socket's file stays after close, until the temporary
    // directory goes.
    return fd;
}

// A compositor's side of one connection: reads the client's first request and answers with
// reply bytes (none: closes at once).
void Serve(int listening, QByteArray reply) {
    // Blocks until a client connects. wayland() joins this thread, so a row that starts it needs a
    // probe that does connect.
    const int client = ::accept(listening, nullptr, nullptr);
    if (client < 0) {
        return;
    }
    // An empty reply means hanging up without reading the request.
    if (!reply.isEmpty()) {
        // A Wayland message starts with an 8-byte header; a request that carries just one new
        // object id adds 4 bytes, hence 12.
        char request[12];
        std::size_t got = 0;
        // A stream may deliver the request in pieces, say 8 bytes and then 4, so reading goes on
        // until the 12 are there or the client stops sending.
        while (got < sizeof(request)) {
            const ssize_t read = ::recv(client, request + got, sizeof(request) - got, 0);
            if (read <= 0) {
                break;
            }
            got += static_cast<std::size_t>(read);
        }
        // A failed send is just a warning here; the row's check of the probe's result decides the
        // test.
        if (::send(client, reply.constData(), static_cast<std::size_t>(reply.size()), 0) < 0) {
            qWarning("the answer was not sent");
        }
    }
    ::close(client);
}
}  // namespace

// The directory is shared by the tests and lives as long as this object. Socket files stay in it,
// and bind fails on a path that exists, so each socket needs a name of its own.
class TstDisplayProbe : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;

    // Socket addresses take bytes, so the path is converted to the file system's encoding.
    QByteArray Runtime() const { return QFile::encodeName(runtime_.path()); }

  private Q_SLOTS:
    // If this fails, Qt Test skips the test functions, which could not make their sockets.
    void initTestCase() { QVERIFY(runtime_.isValid()); }

    void candidates_data() {
        // The first four columns are the arguments of DisplayCandidatesFor, in its order.
        QTest::addColumn<QByteArray>("qpa");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("x11");
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<Candidates>("expected");
        const QByteArray xcb("xcb");
        const QByteArray way("wayland");
        QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray(":0")
                                     << QByteArray("x11") << Candidates{{xcb, ":0"}};
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                                     << Candidates{{xcb, ""}};
        // Wayland comes first, and xcb stays as the fallback even with an empty display name.
        QTest::newRow("stale Wayland, no DISPLAY")
            << QByteArray() << QByteArray("wayland-1") << QByteArray() << QByteArray()
            << Candidates{{way, "wayland-1"}, {xcb, ""}};
        // The session type alone is enough to try Wayland, under the name wayland-0.
        QTest::newRow("Wayland session, no WAYLAND_DISPLAY")
            << QByteArray() << QByteArray() << QByteArray(":1") << QByteArray("wayland")
            << Candidates{{way, "wayland-0"}, {xcb, ":1"}};
        // A platform asked for by name drops the other one, although WAYLAND_DISPLAY is set.
        QTest::newRow("xcb asked for") << xcb << QByteArray("wayland-1") << QByteArray(":2")
                                       << QByteArray() << Candidates{{xcb, ":2"}};
        QTest::newRow("wayland asked for") << way << QByteArray("/run/w") << QByteArray(":2")
                                           << QByteArray() << Candidates{{way, "/run/w"}};
        // The list's order is kept, wayland-egl counts as wayland, and what follows the colon in
        // xcb:nograb is not part of the result.
        QTest::newRow("a list, with arguments")
            << QByteArray("wayland-egl;xcb:nograb") << QByteArray() << QByteArray(":3")
            << QByteArray() << Candidates{{way, "wayland-0"}, {xcb, ":3"}};
        QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray("wayland-1")
                                   << QByteArray(":0") << QByteArray() << Candidates{};
        // One platform that is neither xcb nor Wayland empties the result, even after xcb.
        QTest::newRow("xcb, then vnc") << QByteArray("xcb;vnc") << QByteArray() << QByteArray(":0")
                                       << QByteArray() << Candidates{};
    }
    void candidates() {
        QFETCH(QByteArray, qpa);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, x11);
        QFETCH(QByteArray, session);
        QFETCH(Candidates, expected);
        const Candidates found = DisplayCandidatesFor(qpa, wayland, x11, session);
        // Compared first: a failed QCOMPARE leaves the function, so the loop never indexes past
        // the end of expected.
        QCOMPARE(found.size(), expected.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            QCOMPARE(found[i].system, expected[i].system);
            QCOMPARE(found[i].name, expected[i].name);
        }
    }

    // Every way a compositor's socket can be: absent, left by a compositor that is gone, one
    // that accepts and never answers, one that hangs up, one that answers.
    void wayland_data() {
        // The name also selects the socket's state in wayland(). A new name without a branch there
        // gets a listening socket that nobody serves, like wayland-mute.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("problem");  // a part of it; empty: no problem
        QTest::newRow("no socket") << QByteArray("wayland-absent")
                                   << QStringLiteral(
                                          "cannot connect to the Wayland display "
                                          "wayland-absent (WAYLAND_DISPLAY) at ");
        QTest::newRow("compositor gone")
            << QByteArray("wayland-stale") << QStringLiteral("Connection refused");
        QTest::newRow("compositor stopped")
            << QByteArray("wayland-mute")
            << QStringLiteral("the Wayland display wayland-mute (WAYLAND_DISPLAY) does not answer");
        QTest::newRow("compositor hangs up")
            << QByteArray("wayland-hangs-up") << QStringLiteral("closed the connection");
        QTest::newRow("compositor answers") << QByteArray("wayland-answers") << QString();
    }
    void wayland() {
        QFETCH(QByteArray, name);
        QFETCH(QString, problem);
        const QByteArray path = Runtime() + '/' + name;
        int fd = -1;
        std::thread compositor;
        if (name == "wayland-stale") {
            ::close(BoundSocket(path, false));
        } else if (name != "wayland-absent") {
            // For wayland-mute this is the whole setup: connecting works, and no thread answers.
            fd = BoundSocket(path, true);
        }
        if (name == "wayland-hangs-up") {
            compositor = std::thread(Serve, fd, QByteArray());
        } else if (name == "wayland-answers") {
            // The callback's done event: object 2, event 0, 12 bytes, a serial.
            const std::uint32_t done[3] = {2U, 12U << 16, 7U};
            // 12U << 16 puts the size in the upper half of the second word and leaves event 0 in
            // the lower. The length is passed explicitly because the message contains zero bytes.
            compositor = std::thread(Serve, fd,
                                     QByteArray(reinterpret_cast<const char*>(done), sizeof(done)));
        }
        const QString found = WaylandDisplayProblem(name, Runtime(), kTimeout);
        // Joined before the checks, since a failing check returns at once and destroying a
        // joinable std::thread terminates the program. It also has to precede closing fd, on which
        // the thread accepts.
        if (compositor.joinable()) {
            compositor.join();
        }
        if (fd >= 0) {
            ::close(fd);
        }
        if (problem.isEmpty()) {
            QCOMPARE(found, QString());
        } else {
            // Matched in part, because a message may contain the temporary directory's path, which
            // differs from run to run.
            QVERIFY2(found.contains(problem), qPrintable(found));
            QVERIFY(!found.contains(u'\n'));
        }
    }

    // An absolute path works without a runtime directory and gets as far as a refused connection;
    // a bare name fails with a message about the missing directory.
    void waylandByPathAndWithoutRuntime() {
        const QByteArray path = Runtime() + "/wayland-by-path";
        ::close(BoundSocket(path, false));
        QVERIFY(WaylandDisplayProblem(path, QByteArray(), kTimeout)
                    .contains(QLatin1String("Connection refused")));
        QCOMPARE(WaylandDisplayProblem("wayland-0", QByteArray(), kTimeout),
                 QStringLiteral("cannot find the Wayland display wayland-0 (WAYLAND_DISPLAY): "
                                "XDG_RUNTIME_DIR is not set"));
    }

    void x11_data() {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QString>("problem");
        QTest::newRow("not set") << QByteArray()
                                 << QStringLiteral("no X display to start on: DISPLAY is not set");
        QTest::newRow("nobody there")
            << QByteArray(":4711")
            << QStringLiteral("cannot connect to the X display :4711 (DISPLAY)");
        // Asked by the library itself, in a child process.
        QTest::newRow("nobody there, over TCP")
            << QByteArray("localhost:4711")
            << QStringLiteral("cannot connect to the X display localhost:4711 (DISPLAY)");
        QTest::newRow("not a display name")
            << QByteArray("no number")
            << QStringLiteral("cannot connect to the X display no number (DISPLAY)");
    }
    void x11() {
        QFETCH(QByteArray, display);
        QFETCH(QString, problem);
        // Compared whole, so any added detail, such as a reason from the library, fails the row.
        QCOMPARE(XDisplayProblem(display, kTimeout), problem);
    }
};

// Runs with a QCoreApplication, so the test itself needs no display.
QTEST_GUILESS_MAIN(TstDisplayProbe)
#include "tst_displayprobe.moc"
