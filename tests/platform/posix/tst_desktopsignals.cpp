// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QProcess>

#include <csignal>

#include <sys/types.h>

namespace {

// A started child that has installed its handlers.
bool StartChild(QProcess& child, const QString& mode, bool hangupIgnored) {
    if (hangupIgnored) {
        // As nohup starts a program.
        child.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    }
    child.start(QStringLiteral(DESKTOPSIGNALS_CHILD), {mode});
    if (!child.waitForStarted(10000)) {
        return false;
    }
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(10000)) {
            return false;
        }
    }
    return child.readLine().trimmed() == "ready";
}

void Signal(QProcess& child, int signal) {
    ::kill(static_cast<pid_t>(child.processId()), signal);
}

}  // namespace

class TstDesktopSignals : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void closeSignalRunsTheHandler_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void closeSignalRunsTheHandler() {
        QFETCH(int, signal);
        QProcess child;
        QVERIFY(StartChild(child, QStringLiteral("quits"), false));
        Signal(child, signal);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray("closing\n"));
    }

    // A handler that does not return (a message box waiting for a click) does not keep the
    // program: it ends by itself a moment later, and says why.
    void hungCloseEndsAnyway() {
        QProcess child;
        QVERIFY(StartChild(child, QStringLiteral("hangs"), false));
        Signal(child, SIGTERM);
        // Far less than the handler's ten seconds.
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 128 + SIGTERM);
        QVERIFY(child.readAllStandardError().contains("not closed down within a second"));
    }

    // The close-time save is not held to the deadline: a save that takes longer than it ends,
    // and the program with it; what comes after the save still has only the rest of the
    // deadline.
    void saveIsNotHeldToTheDeadline_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("status");
        QTest::newRow("then ends") << QStringLiteral("slowsave") << 0;
        QTest::newRow("then hangs") << QStringLiteral("slowsave-hangs") << 128 + SIGTERM;
    }
    void saveIsNotHeldToTheDeadline() {
        QFETCH(QString, mode);
        QFETCH(int, status);
        QProcess child;
        QVERIFY(StartChild(child, mode, false));
        Signal(child, SIGTERM);
        QVERIFY(child.waitForFinished(8000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), status);
        QCOMPARE(child.readAllStandardError().contains("not closed down within a second"),
                 status != 0);
    }

    // Asked twice, the program ends at once, without waiting for the deadline.
    void secondSignalEndsAtOnce() {
        QProcess child;
        QVERIFY(StartChild(child, QStringLiteral("hangs"), false));
        Signal(child, SIGTERM);
        QVERIFY(child.waitForReadyRead(10000));  // "closing": the handler runs
        Signal(child, SIGTERM);
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitCode(), 128 + SIGTERM);
        QVERIFY(!child.readAllStandardError().contains("not closed down within a second"));
    }

    // Started with SIGHUP ignored (nohup), the program lets a hang-up pass.
    void ignoredHangupStaysIgnored() {
        QProcess child;
        QVERIFY(StartChild(child, QStringLiteral("quits"), true));
        Signal(child, SIGHUP);
        QVERIFY(!child.waitForFinished(500));
        QCOMPARE(child.state(), QProcess::Running);
        Signal(child, SIGTERM);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray("closing\n"));
    }
};

QTEST_GUILESS_MAIN(TstDesktopSignals)
#include "tst_desktopsignals.moc"
