// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/posix/SingleInstance.h"

using penmark::platform::RequestReply;
using penmark::platform::SingleInstance;
using Claim = SingleInstance::Claim;

namespace {
// A second process that claims the name and keeps it until it is killed, or hands its request
// to the copy that holds the claim.
class Holder {
  public:
    explicit Holder(const QString& name, const QString& command = QString(),
                    const QString& slowCheck = QString()) {
        QStringList arguments{name};
        if (!command.isEmpty()) {
            arguments.append(command);
        }
        if (!slowCheck.isNull()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOLDER_SLOW_CHECK"), slowCheck);
            process_.setProcessEnvironment(environment);
        }
        process_.start(QStringLiteral(SINGLEINSTANCE_HOLDER), arguments);
    }
    ~Holder() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // The first line it prints: claimed, forwarded or failed: ... The event loop runs
    // meanwhile, for a claim of this process that it asks.
    QByteArray First() {
        if (first_.isEmpty()) {
            QDeadlineTimer deadline(15000);
            while (!process_.canReadLine() && !deadline.hasExpired() &&
                   process_.state() != QProcess::NotRunning) {
                QTest::qWait(10);
            }
            first_ = process_.readLine().trimmed();
        }
        return first_;
    }
    // Ends it the hard way: no chance to remove its lock or socket.
    void Kill() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        QVERIFY(process_.waitForFinished(5000));
    }
    void Signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
    bool WaitForLine(const QByteArray& line) {
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            while (process_.canReadLine()) {
                if (process_.readLine().trimmed() == line) {
                    return true;
                }
            }
            QTest::qWait(10);
        }
        return false;
    }

  private:
    QProcess process_;
    QByteArray first_;
};

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

bool IsRoot() {
    return ::geteuid() == 0;
}

// Runs a command; empty on success, else what went wrong.
QString RunCommand(const QStringList& command) {
    QProcess process;
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return command.join(u' ') + QStringLiteral(": ") +
               QString::fromLocal8Bit(process.readAllStandardError()).trimmed() +
               process.errorString();
    }
    return QString();
}
}  // namespace

class TstSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(runtime_.isValid());
        QFile::setPermissions(runtime_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    }

    void secondCopyIsRefusedAndRaisesTheFirst() {
        SingleInstance first(QStringLiteral("one"));
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QCOMPARE(first.TryClaim(), Claim::Claimed);
        first.Serve();
        Holder second(QStringLiteral("one"));
        QCOMPARE(second.First(), QByteArray("forwarded"));
        QTRY_COMPARE(asked.count(), 1);
    }

    void runningCopyInAnotherProcessIsAsked() {
        Holder first(QStringLiteral("two"));
        QCOMPARE(first.First(), QByteArray("claimed"));
        SingleInstance second(QStringLiteral("two"));
        QCOMPARE(second.TryClaim(), Claim::Forwarded);
        QVERIFY(first.WaitForLine("activated"));
    }

    void commandsReachTheRunningCopy() {
        Holder first(QStringLiteral("commands"));
        QCOMPARE(first.First(), QByteArray("claimed"));
        for (const QByteArray command : {"signature 2", "quote", "memo"}) {
            SingleInstance later(QStringLiteral("commands"));
            QCOMPARE(later.TryClaim(SingleInstance::CommandRequest(command)), Claim::Forwarded);
            QVERIFY2(first.WaitForLine("command " + command), command.constData());
        }
        // In this process too, and no activation comes with a command.
        SingleInstance running(QStringLiteral("commands-here"));
        QSignalSpy commands(&running, &SingleInstance::commandRequested);
        QSignalSpy asked(&running, &SingleInstance::activationRequested);
        QCOMPARE(running.TryClaim(), Claim::Claimed);
        running.Serve();
        Holder later(QStringLiteral("commands-here"), QStringLiteral("about"));
        QCOMPARE(later.First(), QByteArray("forwarded"));
        QTRY_COMPARE(commands.count(), 1);
        QCOMPARE(commands.at(0).at(0).toByteArray(), QByteArray("about"));
        QCOMPARE(asked.count(), 0);
    }

    // The running copy may refuse a command as it arrives: the later copy ends with the reason,
    // in one line, and the command is not run; other commands and a plain start are taken.
    void runningCopyRefusesACommandWithItsReason() {
        SingleInstance running(QStringLiteral("refusing"));
        QSignalSpy commands(&running, &SingleInstance::commandRequested);
        QSignalSpy asked(&running, &SingleInstance::activationRequested);
        QByteArrayList checked;
        running.SetCommandCheck([&checked](const QByteArray& command) {
            checked.append(command);
            return command == "memo"
                       ? QStringLiteral("the window 「設定」 is open:\nclose it first")
                       : QString();
        });
        QCOMPARE(running.TryClaim(), Claim::Claimed);
        running.Serve();
        {
            Holder later(QStringLiteral("refusing"), QStringLiteral("memo"));
            QCOMPARE(
                later.First(),
                QStringLiteral("refused: the window 「設定」 is open: close it first").toUtf8());
        }
        {
            Holder later(QStringLiteral("refusing"), QStringLiteral("quote"));
            QCOMPARE(later.First(), QByteArray("forwarded"));
        }
        {
            Holder later(QStringLiteral("refusing"));
            QCOMPARE(later.First(), QByteArray("forwarded"));
        }
        QTRY_COMPARE(commands.count(), 1);
        QCOMPARE(commands.at(0).at(0).toByteArray(), QByteArray("quote"));
        QTRY_COMPARE(asked.count(), 1);
        QCOMPARE(checked, (QByteArrayList{"memo", "quote"}));
    }

    // A running copy that takes the reply tells the later copy what became of its request; the
    // later copy waits for it, and asks its own check when the running copy is slow to begin.
    void replyTellsWhatBecameOfTheRequest_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("slowCheck");
        QTest::addColumn<QByteArray>("first");
        QTest::newRow("not taken: carried out at once")
            << QStringLiteral("untaken") << QString() << QByteArray("forwarded");
        QTest::newRow("started, then done")
            << QStringLiteral("start done") << QString() << QByteArray("forwarded");
        QTest::newRow("started, then failed")
            << QStringLiteral("start fail") << QString()
            << QStringLiteral("refused: the read failed: 「設定」 line two").toUtf8();
        QTest::newRow("failed before it started")
            << QStringLiteral("fail") << QString()
            << QStringLiteral("refused: the read failed: 「設定」 line two").toUtf8();
        QTest::newRow("slow to start, the check finds nothing wrong, then done")
            << QStringLiteral("late start done") << QString() << QByteArray("forwarded");
        QTest::newRow("slow to start, the check says why")
            << QStringLiteral("never") << QStringLiteral("the display :9 does not answer")
            << QByteArray("failed: the display :9 does not answer");
        QTest::newRow("slow to start, the check says why, but it failed meanwhile")
            << QStringLiteral("late fail") << QStringLiteral("the display :9 does not answer")
            << QStringLiteral("refused: the read failed: 「設定」 line two").toUtf8();
        QTest::newRow("started, then the running copy stops serving")
            << QStringLiteral("start stop") << QString() << QByteArray("failed: Penmark");
    }
    void replyTellsWhatBecameOfTheRequest() {
        QFETCH(QString, how);
        QFETCH(QString, slowCheck);
        QFETCH(QByteArray, first);
        const QString name =
            QStringLiteral("reply-%1")
                .arg(QString::number(QTest::currentDataTag()[0]) + QString::number(qHash(how)));
        SingleInstance running(name);
        QCOMPARE(running.TryClaim(), Claim::Claimed);
        running.Serve();
        const QString why = QStringLiteral("the read failed:\n「設定」 line two");
        RequestReply kept;
        QObject::connect(&running, &SingleInstance::commandRequested, &running,
                         [&](const QByteArray&) {
                             if (how == QLatin1String("untaken")) {
                                 return;
                             }
                             const RequestReply reply = running.TakeReply();
                             kept = reply;
                             const auto go = [&running, how, why, reply] {
                                 if (how.contains(QLatin1String("start"))) {
                                     QVERIFY(reply.Start());
                                 }
                                 if (how.endsWith(QLatin1String("done"))) {
                                     reply.Done();
                                 } else if (how.endsWith(QLatin1String("fail"))) {
                                     reply.Fail(why);
                                 } else if (how.endsWith(QLatin1String("stop"))) {
                                     running.StopServing();
                                 }
                             };
                             if (how.startsWith(QLatin1String("late"))) {
                                 // While the later copy's check (a second from half a second
                                 // on) runs.
                                 QTimer::singleShot(1000, &running, go);
                             } else if (how != QLatin1String("never")) {
                                 go();
                             }
                         });
        Holder later(name, QStringLiteral("quote"), slowCheck);
        QVERIFY2(later.First().startsWith(first), later.First().constData());
        // Once answered, the rest of a reply is nothing, and it cannot start again.
        kept.Done();
        kept.Fail(why);
        QVERIFY(!kept.Start());
    }

    // A later copy that has stopped waiting (here it is killed) is never told that its request
    // starts: the request must not be carried out behind its back.
    void replyDoesNotStartOnceTheLaterCopyHasGone() {
        SingleInstance running(QStringLiteral("reply-gone"));
        QCOMPARE(running.TryClaim(), Claim::Claimed);
        running.Serve();
        RequestReply kept;
        bool asked = false;
        QObject::connect(&running, &SingleInstance::commandRequested, &running,
                         [&](const QByteArray&) {
                             kept = running.TakeReply();
                             asked = true;
                         });
        Holder later(QStringLiteral("reply-gone"), QStringLiteral("quote"));
        QTRY_VERIFY(asked);
        later.Kill();
        QTRY_VERIFY(!kept.Start());
        // Outside an emission there is no reply to take.
        QVERIFY(!running.TakeReply().Start());
    }

    void leftoversOfAKilledCopyDoNotBlock() {
        {
            Holder crashed(QStringLiteral("three"));
            QCOMPARE(crashed.First(), QByteArray("claimed"));
            crashed.Kill();
        }
        QVERIFY(QFile::exists(runtime_.filePath(QStringLiteral("three.lock"))));
        QVERIFY(QFile::exists(runtime_.filePath(QStringLiteral("three.socket"))));
        SingleInstance next(QStringLiteral("three"));
        QSignalSpy asked(&next, &SingleInstance::activationRequested);
        QCOMPARE(next.TryClaim(), Claim::Claimed);
        next.Serve();
        Holder later(QStringLiteral("three"));  // and the new claim works as a claim
        QCOMPARE(later.First(), QByteArray("forwarded"));
        QTRY_COMPARE(asked.count(), 1);
    }

    // Whatever lies where the lock and the socket go, nobody holding them, the start goes on.
    void plantedFilesDoNotBlock_data() {
        QTest::addColumn<QByteArray>("lock");
        QTest::addColumn<QByteArray>("socket");
        QTest::newRow("empty lock file") << QByteArray("") << QByteArray();
        QTest::newRow("garbage lock file")
            << QByteArray("\xff\xfe garbage\0\n\n", 13) << QByteArray();
        // What an older copy's lock file held: its process number (here one that is alive),
        // the program's name and the host's.
        QTest::newRow("lock file naming a live process")
            << QByteArray::number(::getppid()) + "\npenmark\nhost\n"
            << QByteArray();
        QTest::newRow("plain file for a socket") << QByteArray() << QByteArray("not a socket");
        QTest::newRow("both") << QByteArray("1\n") << QByteArray("");
    }
    void plantedFilesDoNotBlock() {
        QFETCH(QByteArray, lock);
        QFETCH(QByteArray, socket);
        const QString name = QStringLiteral("planted-%1")
                                 .arg(QLatin1String(QTest::currentDataTag()))
                                 .replace(u' ', u'-');
        if (!lock.isNull()) {
            WriteFile(runtime_.filePath(name + QStringLiteral(".lock")), lock);
        }
        if (!socket.isNull()) {
            WriteFile(runtime_.filePath(name + QStringLiteral(".socket")), socket);
        }
        SingleInstance first(name);
        QCOMPARE(first.TryClaim(), Claim::Claimed);
        first.Serve();
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        Holder later(name);
        QCOMPARE(later.First(), QByteArray("forwarded"));
        QTRY_COMPARE(asked.count(), 1);
    }

    // Starts at the same moment: one copy runs, every other one hands over to it.
    void simultaneousStartsMakeOneCopy() {
        std::vector<std::unique_ptr<Holder>> holders;
        for (int i = 0; i < 6; ++i) {
            holders.push_back(std::make_unique<Holder>(QStringLiteral("race")));
        }
        int claimed = 0;
        int forwarded = 0;
        for (const auto& holder : holders) {
            const QByteArray first = holder->First();
            claimed += first == "claimed" ? 1 : 0;
            forwarded += first == "forwarded" ? 1 : 0;
        }
        QCOMPARE(claimed, 1);
        QCOMPARE(forwarded, 5);
    }

    // The lock is held and nobody answers: fail, naming the holder; never a second copy.
    void lockHeldWithoutAnAnswerFails() {
        const QString path = runtime_.filePath(QStringLiteral("silent.lock"));
        WriteFile(path, "4242\n");
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        SingleInstance later(QStringLiteral("silent"));
        QCOMPARE(later.TryClaim(), Claim::Failed);
        ::close(fd);
        QVERIFY2(later.ErrorString().contains(QStringLiteral("process 4242")),
                 qPrintable(later.ErrorString()));
        QVERIFY2(later.ErrorString().contains(runtime_.filePath(QStringLiteral("silent.socket"))),
                 qPrintable(later.ErrorString()));
    }

    // A running copy that hangs takes the connection (the kernel queues it) but never answers.
    void hungRunningCopyFails() {
        Holder hung(QStringLiteral("hung"));
        QCOMPARE(hung.First(), QByteArray("claimed"));
        hung.Signal(SIGSTOP);
        SingleInstance later(QStringLiteral("hung"));
        QCOMPARE(later.TryClaim(), Claim::Failed);
        QVERIFY2(later.ErrorString().contains(QStringLiteral("did not answer")),
                 qPrintable(later.ErrorString()));
        hung.Signal(SIGCONT);
        // Woken up, it answers again (the later copy's request was already given up).
        SingleInstance again(QStringLiteral("hung"));
        QCOMPARE(again.TryClaim(), Claim::Forwarded);
    }

    // A runtime folder that others can enter or that is not the user's is refused, with a
    // message that names it, and nothing is created in it.
    void unsafeFolderIsRefused_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0755") << 0755 << false << QStringLiteral("mode 0755");
        QTest::newRow("0711") << 0711 << false << QStringLiteral("mode 0711");
        QTest::newRow("0770") << 0770 << false << QStringLiteral("mode 0770");
        QTest::newRow("1777") << 01777 << false << QStringLiteral("mode 01777");
        QTest::newRow("another user's") << 0700 << true << QStringLiteral("another user");
    }
    void unsafeFolderIsRefused() {
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), static_cast<mode_t>(mode)),
                 0);
        if (otherOwner) {
            if (!IsRoot()) {
                QSKIP("giving a folder to another user needs root");
            }
            QCOMPARE(::chown(QFile::encodeName(folder.path()).constData(), 65534, 65534), 0);
        }
        ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path().toUtf8());
        SingleInstance instance(QStringLiteral("unsafe"));
        QCOMPARE(instance.TryClaim(), Claim::Failed);
        QVERIFY2(instance.ErrorString().contains(folder.path()),
                 qPrintable(instance.ErrorString()));
        QVERIFY2(instance.ErrorString().contains(expected), qPrintable(instance.ErrorString()));
        QVERIFY(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void missingOrRelativeFolderFails_data() {
        QTest::addColumn<QByteArray>("runtime");
        QTest::newRow("missing") << QByteArray("/nonexistent/penmark-runtime");
        QTest::newRow("relative") << QByteArray("run/user");
        QTest::newRow("a file") << QByteArray(SINGLEINSTANCE_HOLDER);
    }
    void missingOrRelativeFolderFails() {
        QFETCH(QByteArray, runtime);
        ScopedEnv environment("XDG_RUNTIME_DIR", runtime);
        SingleInstance instance(QStringLiteral("nowhere"));
        QCOMPARE(instance.TryClaim(), Claim::Failed);
        QVERIFY2(instance.ErrorString().contains(QString::fromUtf8(runtime)),
                 qPrintable(instance.ErrorString()));
    }

    // No XDG_RUNTIME_DIR: a folder of the user's own in the temporary folder, made 0700; one
    // of the user's own that others can enter is refused; a link or a file at its place is
    // passed over for a folder in the user's cache (another user's there: tests/e2e's
    // runtime_folder_taken).
    void fallbackFolderIsPrivate() {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray());
        ScopedEnv tmpdir("TMPDIR", temp.path().toUtf8());
        const QString own = temp.filePath(QStringLiteral("penmark-runtime-%1").arg(::geteuid()));
        {
            SingleInstance first(QStringLiteral("fallback"));
            QCOMPARE(first.TryClaim(), Claim::Claimed);
            QCOMPARE(first.Folder(), own);
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(own).constData(), &info), 0);
            QCOMPARE(info.st_mode & 07777, 0700u);
            first.Serve();
            Holder later(QStringLiteral("fallback"));
            QCOMPARE(later.First(), QByteArray("forwarded"));
        }
        QCOMPARE(::chmod(QFile::encodeName(own).constData(), 0755), 0);
        {
            SingleInstance opened(QStringLiteral("fallback"));
            QCOMPARE(opened.TryClaim(), Claim::Failed);
            QVERIFY2(opened.ErrorString().contains(QStringLiteral("mode 0755")),
                     qPrintable(opened.ErrorString()));
        }
        // A link in its place (to a folder of the user's own, even) is not followed, nor is a
        // file there taken for the folder: the folder is made in the user's cache instead.
        QVERIFY(QDir(own).removeRecursively());
        QTemporaryDir elsewhere;
        QTemporaryDir cache;
        ScopedEnv cacheHome("XDG_CACHE_HOME", cache.path().toUtf8());
        const QString inCache = cache.path() + QStringLiteral("/penmark/runtime");
        QVERIFY(QFile::link(elsewhere.path(), own));
        {
            SingleInstance linked(QStringLiteral("fallback"));
            QCOMPARE(linked.TryClaim(), Claim::Claimed);
            QCOMPARE(linked.Folder(), inCache);
            linked.Serve();
            // A later copy finds the same place and the running copy there.
            Holder later(QStringLiteral("fallback"));
            QCOMPARE(later.First(), QByteArray("forwarded"));
        }
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(inCache).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, 0700u);
        QVERIFY(QFile::remove(own));
        QVERIFY(QFile(own).open(QIODevice::WriteOnly));
        SingleInstance filed(QStringLiteral("fallback"));
        QCOMPARE(filed.TryClaim(), Claim::Claimed);
        QCOMPARE(filed.Folder(), inCache);
    }

    // A copy leaves nothing in the runtime folder when it ends, and removes what copies of
    // other names (other displays, copies that were killed) left there, but never a lock that
    // is held.
    void noLeftoversInTheFolder() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 0700), 0);
        ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path().toUtf8());
        const auto entries = [&folder] {
            QStringList names =
                QDir(folder.path())
                    .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
            names.sort();
            return names;
        };
        for (const QString& name : {QStringLiteral("penmark-_0"), QStringLiteral("penmark-_1"),
                                    QStringLiteral("penmark-wayland-0")}) {
            SingleInstance instance(name);
            QCOMPARE(instance.TryClaim(), Claim::Claimed);
        }
        QCOMPARE(entries(), QStringList());

        Holder held(QStringLiteral("penmark-held"));
        QCOMPARE(held.First(), QByteArray("claimed"));
        Holder killed(QStringLiteral("penmark-killed"));
        QCOMPARE(killed.First(), QByteArray("claimed"));
        killed.Kill();
        QCOMPARE(entries(), (QStringList{QStringLiteral("penmark-held.lock"),
                                         QStringLiteral("penmark-held.socket"),
                                         QStringLiteral("penmark-killed.lock"),
                                         QStringLiteral("penmark-killed.socket")}));
        {
            SingleInstance instance(QStringLiteral("penmark-_0"));
            QCOMPARE(instance.TryClaim(), Claim::Claimed);
            QCOMPARE(entries(), (QStringList{QStringLiteral("penmark-_0.lock"),
                                             QStringLiteral("penmark-_0.socket"),
                                             QStringLiteral("penmark-held.lock"),
                                             QStringLiteral("penmark-held.socket")}));
        }
        // The held name still works.
        SingleInstance later(QStringLiteral("penmark-held"));
        QCOMPARE(later.TryClaim(), Claim::Forwarded);
    }

    // The runtime folder full or read-only. A full disk does not matter (the lock is the
    // kernel's, not the file's bytes); with no room for a file at all, or no writing, the
    // start fails with a message rather than running unguarded.
    void fullOrReadOnlyFolder_data() {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<bool>("works");
        QTest::newRow("no byte left")
            << QStringLiteral("size=64k,mode=0700") << QStringLiteral("bytes") << true;
        QTest::newRow("no inode left")
            << QStringLiteral("nr_inodes=3,mode=0700") << QStringLiteral("inodes") << false;
        QTest::newRow("read-only")
            << QStringLiteral("size=64k,mode=0700") << QStringLiteral("readonly") << false;
    }
    void fullOrReadOnlyFolder() {
        QFETCH(QString, options);
        QFETCH(QString, fill);
        QFETCH(bool, works);
        if (!IsRoot()) {
            QSKIP("mounting a small file system needs root");
        }
        QTemporaryDir point;
        QVERIFY(point.isValid());
        const QString mounted =
            RunCommand({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"),
                        QStringLiteral("-o"), options, QStringLiteral("tmpfs"), point.path()});
        if (!mounted.isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: ") + mounted));
        }
        const auto unmount = qScopeGuard([&point] {
            RunCommand({QStringLiteral("umount"), point.path()});
        });
        if (fill == QStringLiteral("bytes")) {
            QFile filler(point.filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        } else if (fill == QStringLiteral("inodes")) {
            for (int i = 0; i < 8; ++i) {
                QFile(point.filePath(QStringLiteral("f%1").arg(i))).open(QIODevice::WriteOnly);
            }
        } else {
            QCOMPARE(RunCommand({QStringLiteral("mount"), QStringLiteral("-o"),
                                 QStringLiteral("remount,ro"), point.path()}),
                     QString());
        }
        ScopedEnv runtime("XDG_RUNTIME_DIR", point.path().toUtf8());
        SingleInstance instance(QStringLiteral("full"));
        if (works) {
            QCOMPARE(instance.TryClaim(), Claim::Claimed);
            instance.Serve();
            Holder later(QStringLiteral("full"));
            QCOMPARE(later.First(), QByteArray("forwarded"));
        } else {
            QCOMPARE(instance.TryClaim(), Claim::Failed);
            QVERIFY2(instance.ErrorString().contains(point.path()),
                     qPrintable(instance.ErrorString()));
            Holder later(QStringLiteral("full"));  // and no later copy runs either
            QVERIFY(later.First().startsWith("failed: "));
        }
    }

    void tooLongASocketPathFails() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path().toUtf8());
        SingleInstance instance(QString(sizeof(sockaddr_un::sun_path), u'n'));
        QCOMPARE(instance.TryClaim(), Claim::Failed);
        QVERIFY2(instance.ErrorString().contains(QStringLiteral("too long")),
                 qPrintable(instance.ErrorString()));
    }

    void namesAreSeparate() {
        SingleInstance a(QStringLiteral("four"));
        SingleInstance b(QStringLiteral("five"));
        QCOMPARE(a.TryClaim(), Claim::Claimed);
        QCOMPARE(b.TryClaim(), Claim::Claimed);
    }

    void defaultNameFollowsTheDisplay() {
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
