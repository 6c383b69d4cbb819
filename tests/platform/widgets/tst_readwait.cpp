// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>

#include "platform/widgets/ReadWait.h"

using namespace penmark::platform;
using namespace std::chrono_literals;

namespace {
// The verdicts are held as int because the test data columns are declared as int and must be read
// back with the same type.
constexpr int going = int(ReadBudget::Verdict::Going);
constexpr int silent = int(ReadBudget::Verdict::Silent);
constexpr int tooLong = int(ReadBudget::Verdict::TooLong);
constexpr int tooSlow = int(ReadBudget::Verdict::TooSlow);

// A pipe that closes both ends when its test leaves scope. Tests wait on the read end, fds[0], and
// make it readable by writing to fds[1].
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { QVERIFY(pipe2(fds, O_CLOEXEC) == 0); }
    ~Pipe() {
        close(fds[0]);
        close(fds[1]);
    }
    // A copy would close the same two descriptors a second time, so copying is ruled out.
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
};
}  // namespace

// The first tests check ReadBudget with made-up times, so no real waiting is involved and bounds
// can be tested to the millisecond. The later ones run WaitForFd on a real pipe, with timers that
// act while the wait is turning the event loop.
class TstReadWait : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A budget judged at moments after its start, with the bytes that had arrived by then.
    void budget_data() {
        QTest::addColumn<int>("lastStepMs");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("nowMs");
        QTest::addColumn<int>("verdict");
        QTest::newRow("just started") << 0 << 0 << 10 << going;
        QTest::newRow("silent up to the bound") << 0 << 0 << 1499 << going;
        // The bound itself counts as silence: 1499 ms still passes and 1500 ms doesn't.
        QTest::newRow("silent at the bound") << 0 << 0 << 1500 << silent;
        // Silence is measured from the last step: 2400 - 1000 = 1400 ms, still under 1500.
        QTest::newRow("a step resets the silence") << 1000 << 4096 << 2400 << going;
        QTest::newRow("slow start is forgiven") << 2900 << 4096 << 2950 << going;
        // The last step is 100 ms old, so silence can't be the reason; 4 * 65536 = 262144 bytes in
        // 4 seconds is too low a rate.
        QTest::newRow("trickle after the grace") << 3900 << 4 * 65536 << 4000 << tooSlow;
        QTest::newRow("fast enough after the grace") << 3900 << 2 << 4000 << going;
        // One byte in 15 seconds is also too slow, so this row shows in addition that TooLong
        // takes precedence over TooSlow.
        QTest::newRow("steady but endless") << 14999 << 1 << 15000 << tooLong;
    }
    void budget() {
        QFETCH(int, lastStepMs);
        QFETCH(int, bytes);
        QFETCH(int, nowMs);
        QFETCH(int, verdict);
        // The clock's zero point serves as start. Only differences from it matter, so it needn't
        // be a real time.
        const ReadClock::time_point start{};
        ReadBudget budget({}, start);
        // bytes == 2 stands for "plenty": a fast owner's 100 MB.
        budget.Progress(bytes == 2 ? std::size_t(100) << 20 : std::size_t(bytes),
                        start + std::chrono::milliseconds(lastStepMs));
        QCOMPARE(int(budget.Check(start + std::chrono::milliseconds(nowMs))), verdict);
    }

    // An owner busy with another reader is asked again: the silence bound starts again, and
    // the rate counts from its first answer; the overall bound stays where it was.
    void askedAgainAndAnswered_data() {
        QTest::addColumn<int>("askedAgainMs");
        QTest::addColumn<int>("answeredMs");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("nowMs");
        QTest::addColumn<int>("verdict");
        // The silence restarts at 1500 ms: at 2900 it has lasted 1400 ms, and at 3000, in the next
        // row, the full 1500.
        QTest::newRow("asked again, silent since") << 1500 << -1 << 0 << 2900 << going;
        QTest::newRow("asked again, silent too long") << 1500 << -1 << 0 << 3000 << silent;
        // At 7000 ms the answer is 1000 ms old. No bytes have come yet, and the rate isn't held
        // against the owner so early.
        QTest::newRow("answered late, grace from then") << 1500 << 6000 << 0 << 7000 << going;
        QTest::newRow("answered late, slow after its grace")
            << 1500 << 6000 << 65536 << 9100 << tooSlow;
        QTest::newRow("answered late, fast after its grace") << 1500 << 6000 << 2 << 9100 << going;
        // The answer came only 500 ms earlier, yet 15000 ms after the start the read is over,
        // however fast it is.
        QTest::newRow("the overall bound counts from the start")
            << 14000 << 14500 << 2 << 15000 << tooLong;
    }
    void askedAgainAndAnswered() {
        QFETCH(int, askedAgainMs);
        QFETCH(int, answeredMs);
        QFETCH(int, bytes);
        QFETCH(int, nowMs);
        QFETCH(int, verdict);
        const ReadClock::time_point start{};
        ReadBudget budget({}, start);
        budget.AskedAgain(start + std::chrono::milliseconds(askedAgainMs));
        // A negative time in the data means the owner never answered, so neither Answered nor
        // Progress is called.
        if (answeredMs >= 0) {
            const auto answered = start + std::chrono::milliseconds(answeredMs);
            budget.Answered(answered);
            // The last step is put 100 ms before the check but never before the answer, so silence
            // can't decide these rows. For a check at 9100 ms it falls at 9000.
            budget.Progress(bytes == 2 ? std::size_t(100) << 20 : std::size_t(bytes),
                            std::max(answered, start + std::chrono::milliseconds(nowMs - 100)));
        }
        QCOMPARE(int(budget.Check(start + std::chrono::milliseconds(nowMs))), verdict);
    }

    void deadlineIsTheEarlierBound() {
        const ReadClock::time_point start{};
        ReadBudget budget({}, start);
        QCOMPARE(budget.Deadline(), start + 1500ms);
        budget.Progress(10, start + 14000ms);
        // After a step at 14000 ms the silence bound would be 15500, so the overall bound of 15000
        // comes first.
        QCOMPARE(budget.Deadline(), start + 15000ms);
    }

    void failureSentences() {
        QVERIFY(!ReadBudgetFailure(ReadBudget::Verdict::Silent).isEmpty());
        QVERIFY(ReadBudgetFailure(ReadBudget::Verdict::TooSlow) !=
                ReadBudgetFailure(ReadBudget::Verdict::Silent));
        QVERIFY(ReadBudgetFailure(ReadBudget::Verdict::Going).isEmpty());
    }

    void readyAtOnceWhenDataWaits() {
        Pipe p;
        QCOMPARE(write(p.fds[1], "x", 1), ssize_t(1));
        // The byte is in the pipe before the wait starts. The 5 seconds are just an upper limit
        // for the case that the wait fails to notice it.
        QCOMPARE(WaitForFd(p.fds[0], POLLIN, ReadClock::now() + 5s), WaitResult::Ready);
        QVERIFY(!ReadUnderWay());
    }

    void timesOutAtTheDeadline() {
        Pipe p;
        // The deadline is a point in time, not a duration, so the same start value serves for
        // setting it and for measuring the wait.
        const auto before = ReadClock::now();
        QCOMPARE(WaitForFd(p.fds[0], POLLIN, before + 50ms), WaitResult::TimedOut);
        QVERIFY(ReadClock::now() - before >= 50ms);
    }

    // The point of the wait: the program's own events (a tray click, a forwarded command) are
    // handled while the owner is silent, and they see that a read is under way.
    void eventsRunWhileWaiting() {
        Pipe p;
        bool ranDuringWait = false;
        bool sawRead = false;
        // The timer can fire only if WaitForFd turns the event loop. Its write then makes the pipe
        // readable, so the wait ends through work done during the wait.
        QTimer::singleShot(20ms, [&] {
            ranDuringWait = true;
            sawRead = ReadUnderWay();
            QCOMPARE(write(p.fds[1], "x", 1), ssize_t(1));
        });
        QCOMPARE(WaitForFd(p.fds[0], POLLIN, ReadClock::now() + 5s), WaitResult::Ready);
        QVERIFY(ranDuringWait);
        QVERIFY(sawRead);
        QVERIFY(!ReadUnderWay());
    }

    // What is asked to wait for the read's end runs after it, in order, once the event loop
    // turns; at once when no read is under way; not at all when its context is gone.
    void deferredUntilTheReadEnds() {
        Pipe p;
        QStringList ran;
        auto gone = std::make_unique<QObject>();
        QObject context;
        // No wait has begun yet, so the function runs inside this call.
        WhenNoRead(&context, [&] { ran << QStringLiteral("now"); });
        QCOMPARE(ran, QStringList{QStringLiteral("now")});
        QTimer::singleShot(20ms, [&] {
            WhenNoRead(&context, [&] { ran << QStringLiteral("first"); });
            WhenNoRead(gone.get(), [&] { ran << QStringLiteral("gone"); });
            WhenNoRead(&context, [&] { ran << QStringLiteral("second"); });
            // The context is destroyed while its function is still queued, so "gone" must never
            // appear in the list.
            gone.reset();
            // Started from the first timer, this one fires later in the same wait. The queue is
            // therefore complete before the byte is written and the wait ends.
            QTimer::singleShot(20ms, [&] {
                ran << QStringLiteral("write");
                QCOMPARE(write(p.fds[1], "x", 1), ssize_t(1));
            });
        });
        QCOMPARE(WaitForFd(p.fds[0], POLLIN, ReadClock::now() + 5s), WaitResult::Ready);
        // A second wait of the same read: still not run.
        char byte = 0;
        // Empties the pipe again; otherwise the second wait would be Ready at once and its timer
        // would get no chance to run.
        QCOMPARE(read(p.fds[0], &byte, 1), ssize_t(1));
        QTimer::singleShot(20ms,
                           [&] { WhenNoRead(&context, [&] { ran << QStringLiteral("third"); }); });
        QCOMPARE(WaitForFd(p.fds[0], POLLIN, ReadClock::now() + 400ms), WaitResult::TimedOut);
        // The second wait turned the event loop for up to 400 ms with "first" and "second" queued,
        // and they still haven't run: a loop turning inside a wait doesn't count as the read's
        // end.
        QCOMPARE(ran, (QStringList{QStringLiteral("now"), QStringLiteral("write")}));
        QTRY_COMPARE(ran, (QStringList{QStringLiteral("now"), QStringLiteral("write"),
                                       QStringLiteral("first"), QStringLiteral("second"),
                                       QStringLiteral("third")}));
    }

    void endingProgramEndsTheWait() {
        Pipe p;
        // exit() is called during the wait, which must give up with its own result instead of
        // holding the program until the 5 seconds are over.
        QTimer::singleShot(20ms, [] { QCoreApplication::exit(0); });
        QCOMPARE(WaitForFd(p.fds[0], POLLIN, ReadClock::now() + 5s), WaitResult::Ending);
    }
};

// Timers and descriptors need an event loop but no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstReadWait)
#include "tst_readwait.moc"
