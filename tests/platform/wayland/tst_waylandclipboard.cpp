// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "platform/wayland/WaylandClipboard.h"

using namespace penmark::platform;

using Types = QList<QByteArray>;

// The slots with a _data partner run once per row of its table, and an empty expected type there
// means that no text can be had. The last test needs a real socket and plays the compositor
// itself.
class TstWaylandClipboard : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void textType_data() {
        QTest::addColumn<Types>("offered");
        QTest::addColumn<QByteArray>("asked");
        // The best type stands last in the offer, so taking the first known one would give
        // "STRING" and fail.
        QTest::newRow("every text type: UTF-8 first")
            << Types{"STRING", "TEXT", "text/plain", "UTF8_STRING", "text/plain;charset=utf-8"}
            << QByteArray("text/plain;charset=utf-8");
        // TARGETS is X11's request for the list of formats, not a format of text, so it has to be
        // passed over.
        QTest::newRow("an X11 program through Xwayland")
            << Types{"TARGETS", "STRING", "UTF8_STRING"} << QByteArray("UTF8_STRING");
        QTest::newRow("plain text before TEXT")
            << Types{"TEXT", "text/plain"} << QByteArray("text/plain");
        QTest::newRow("Latin-1 alone") << Types{"STRING"} << QByteArray("STRING");
        // The match ignores case, but the answer keeps the offered spelling, since that string is
        // what the offering program is asked for.
        QTest::newRow("the charset in capitals, spelled as offered")
            << Types{"text/html", "text/plain;charset=UTF-8"}
            << QByteArray("text/plain;charset=UTF-8");
        QTest::newRow("a picture") << Types{"image/png"} << QByteArray();
        QTest::newRow("HTML only") << Types{"text/html"} << QByteArray();
        // A match on the "text/plain" prefix alone would take this type, and its bytes would then
        // be read in the wrong encoding.
        QTest::newRow("another charset is not UTF-8")
            << Types{"text/plain;charset=iso-8859-1"} << QByteArray();
        QTest::newRow("nothing offered") << Types{} << QByteArray();
    }
    void textType() {
        QFETCH(Types, offered);
        QFETCH(QByteArray, asked);
        QCOMPARE(WaylandTextType(offered), asked);
    }

    // The answer decides how the bytes are decoded: "é" is the single byte E9 in Latin-1 but C3 A9
    // in UTF-8.
    void latin1_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("latin1");
        QTest::newRow("STRING") << QByteArray("STRING") << true;
        QTest::newRow("UTF8_STRING") << QByteArray("UTF8_STRING") << false;
        QTest::newRow("text/plain") << QByteArray("text/plain") << false;
        QTest::newRow("TEXT") << QByteArray("TEXT") << false;
    }
    void latin1() {
        QFETCH(QByteArray, type);
        QFETCH(bool, latin1);
        QCOMPARE(WaylandTypeIsLatin1(type), latin1);
    }

    // The mark of a write names that write alone, and no reader takes it for text.
    void ownSourceType() {
        const QByteArray first = WaylandOwnSourceType(4242, 1);
        QCOMPARE(WaylandOwnSourceType(4242, 1), first);
        QVERIFY(WaylandOwnSourceType(4242, 2) != first);
        QVERIFY(WaylandOwnSourceType(4243, 1) != first);
        // Both pairs give the digits 42421 when simply run together, so the two numbers must be
        // kept apart in the mark.
        QVERIFY(WaylandOwnSourceType(42, 421) != WaylandOwnSourceType(4242, 1));
        QCOMPARE(WaylandTextType({first}), QByteArray());
    }

    // The platform is given by Qt's plugin name, and variants such as "wayland-egl" count as well
    // as the plain one.
    void servedPlatforms_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("served");
        QTest::newRow("X11 (Xwayland)") << QStringLiteral("xcb") << true;
        QTest::newRow("Wayland") << QStringLiteral("wayland") << true;
        QTest::newRow("Wayland with EGL") << QStringLiteral("wayland-egl") << true;
        QTest::newRow("the window tests' offscreen") << QStringLiteral("offscreen") << false;
        QTest::newRow("no window system") << QStringLiteral("minimal") << false;
    }
    void servedPlatforms() {
        QFETCH(QString, platform);
        QFETCH(bool, served);
        QCOMPARE(WaylandClipboardServes(platform), served);
    }

    // A compositor that takes the connection and never answers: the program does without data
    // control instead of waiting for it.
    void silentCompositor() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("silent")));
        const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listening >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, so that at least one zero byte of the cleared address remains to end the
        // path.
        QVERIFY(static_cast<std::size_t>(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        QCOMPARE(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // Nothing ever calls accept(). The kernel completes the connection from the backlog, so
        // the client can connect and send, but no reply comes.
        QCOMPARE(listen(listening, 4), 0);
        // An absolute path is used as the socket itself instead of being looked up in
        // XDG_RUNTIME_DIR.
        qputenv("WAYLAND_DISPLAY", path);

        QVERIFY(WaylandClipboard::Connect() == nullptr);
        // The socket stays open until Connect() has returned. Closed earlier, it would show the
        // client a broken connection instead of a silent one.
        close(listening);
    }
};

QTEST_MAIN(TstWaylandClipboard)
#include "tst_waylandclipboard.moc"
