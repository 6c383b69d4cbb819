// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include "platform/SingleInstance.h"

using penmark::platform::SingleInstance;

namespace {
// A second process that claims the name and keeps it until it is killed.
class Holder {
  public:
    // Returns once the helper's first line is in first_. A failed QVERIFY returns from this
    // constructor only and leaves first_ empty, so the caller's comparison with "claimed" or
    // "refused" fails as well.
    explicit Holder(const QString& name) {
        process_.start(QStringLiteral(SINGLEINSTANCE_HOLDER), {name});
        QVERIFY(process_.waitForStarted(5000));
        QVERIFY(process_.waitForReadyRead(5000));
        first_ = process_.readLine().trimmed();
    }
    // A refused helper exits by itself and Kill() has already waited for its process, so this kill
    // is for a helper that still holds its claim.
    ~Holder() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QByteArray First() const { return first_; }
    // Ends it the hard way: no chance to remove its lock or socket.
    void Kill() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        // Waits until the process is really gone, so that a claim made after Kill() meets only
        // what it left on disk.
        QVERIFY(process_.waitForFinished(5000));
    }
    // Reads on until the line turns up or five seconds have passed. Other lines are dropped on the
    // way, so a later call cannot find them.
    bool WaitForLine(const QByteArray& line) {
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            // Buffered lines come first: the wanted one may have arrived together with the
            // helper's first line, and waitForReadyRead() reports only new data.
            while (process_.canReadLine()) {
                if (process_.readLine().trimmed() == line) {
                    return true;
                }
            }
            process_.waitForReadyRead(100);
        }
        return false;
    }

  private:
    QProcess process_;
    QByteArray first_;
};
}  // namespace

// Each test claims names of its own, because all of them share one runtime directory and a killed
// helper leaves its files there.
class TstSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(runtime_.isValid());
        QFile::setPermissions(runtime_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Must be set before the first claim. The helpers inherit it, so both processes look for
        // the lock and socket in the same directory.
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    }

    void secondCopyIsRefusedAndRaisesTheFirst() {
        SingleInstance first(QStringLiteral("one"));
        // The spy listens before the claim is made, so no request can slip past it.
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QVERIFY(first.Claim());
        Holder second(QStringLiteral("one"));
        QCOMPARE(second.First(), QByteArray("refused"));
        // The helper's "refused" can be read before this process has handled the request.
        // QTRY_COMPARE runs the event loop until the signal arrives, which the waits in Holder do
        // not.
        QTRY_COMPARE(asked.count(), 1);
    }

    // The roles are reversed here: the helper owns the name, and its "activated" line shows that
    // the failed Claim() reached it.
    void runningCopyInAnotherProcessIsAsked() {
        Holder first(QStringLiteral("two"));
        QCOMPARE(first.First(), QByteArray("claimed"));
        SingleInstance second(QStringLiteral("two"));
        QVERIFY(!second.Claim());
        QVERIFY(first.WaitForLine("activated"));
    }

    void leftoversOfAKilledCopyDoNotBlock() {
        {
            Holder crashed(QStringLiteral("three"));
            QCOMPARE(crashed.First(), QByteArray("claimed"));
            crashed.Kill();
        }
        // Without these two checks the test could pass with nothing left behind, and would then
        // say nothing about stale files.
        QVERIFY(QFile::exists(runtime_.filePath(QStringLiteral("three.lock"))));
        QVERIFY(QFile::exists(runtime_.filePath(QStringLiteral("three.socket"))));
        SingleInstance next(QStringLiteral("three"));
        QSignalSpy asked(&next, &SingleInstance::activationRequested);
        QVERIFY(next.Claim());
        Holder later(QStringLiteral("three"));  // and the new claim works as a claim
        QCOMPARE(later.First(), QByteArray("refused"));
        QTRY_COMPARE(asked.count(), 1);
    }

    void namesAreSeparate() {
        SingleInstance a(QStringLiteral("four"));
        SingleInstance b(QStringLiteral("five"));
        QVERIFY(a.Claim());
        QVERIFY(b.Claim());
    }

    void defaultNameFollowsTheDisplay() {
        // WAYLAND_DISPLAY wins over DISPLAY when both are set. Colons and slashes become
        // underscores while dots stay, so "../../x" gives ".._.._x", which cannot lead out of a
        // directory.
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        const QByteArray x = qgetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("DISPLAY", ":77.0");
        QCOMPARE(SingleInstance::DefaultName(), QStringLiteral("penmark-_77.0"));
        qputenv("WAYLAND_DISPLAY", "wayland-1");
        QCOMPARE(SingleInstance::DefaultName(), QStringLiteral("penmark-wayland-1"));
        qputenv("WAYLAND_DISPLAY", "../../x");
        QCOMPARE(SingleInstance::DefaultName(), QStringLiteral("penmark-.._.._x"));
        qputenv("WAYLAND_DISPLAY", wayland);
        qputenv("DISPLAY", x);
    }
};

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_singleinstance.moc"
