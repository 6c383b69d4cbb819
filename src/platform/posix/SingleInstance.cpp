// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace penmark::platform {

namespace {
// How long a later copy waits for the running copy to take its request, and for a copy that
// is just starting to begin listening.
constexpr int kAnswerTimeoutMs = 5000;
constexpr int kRetryMs = 25;
constexpr qsizetype kMaxLine = 256;
// How long a later copy waits, once the request is carried out, for its end (a clipboard read
// has bounds of its own, and may wait for another read first).
constexpr int kOutcomeTimeoutMs = 60000;
// When the later copy asks itself whether the display answers.
constexpr int kSlowAnswerMs = 500;
const QByteArray kTaken = QByteArrayLiteral("ok\n");
const QByteArray kStarted = QByteArrayLiteral("started");
// The running copy's answer to a request it does not carry out, and to one that failed: this,
// then why, in one line.
const QByteArray kRefused = QByteArrayLiteral("refused ");
const QByteArray kFailed = QByteArrayLiteral("failed ");
constexpr qsizetype kMaxAnswer = 1024;
const QByteArray kCommandPrefix = QByteArrayLiteral("command ");

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

QString ModeText(mode_t mode) {
    return QStringLiteral("0%1").arg(mode & 07777, 3, 8, QLatin1Char('0'));
}

bool FillAddress(const QString& path, sockaddr_un& address) {
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (encoded.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    return true;
}

// Waits until fd is ready for events or the deadline passes; false on time-out.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int left = static_cast<int>(qMax<qint64>(0, deadline.remainingTime()));
        const int ready = ::poll(&entry, 1, left);
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// One later copy talking to the running copy: it sends one line and is answered "refused" and
// the reason that check gives, or "started" once the request is carried out and then "ok" or
// "failed" and why. A request whose reply nobody took is answered "ok" at once.
class Peer : public QObject {
  public:
    Peer(int fd, QObject* parent, std::function<QByteArray(const QByteArray&)> check,
         std::function<bool(const QByteArray&, QObject*)> onLine)
        : QObject(parent),
          fd_(fd),
          check_(std::move(check)),
          onLine_(std::move(onLine)),
          notifier_(fd, QSocketNotifier::Read, this) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
        // A peer that connects and then says nothing is dropped.
        silence_.setSingleShot(true);
        connect(&silence_, &QTimer::timeout, this, [this] { Finish(); });
        silence_.start(kAnswerTimeoutMs);
    }
    ~Peer() override { ::close(fd_); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Whether the later copy has stopped waiting: it sends nothing after its line, so anything
    // readable is its end.
    bool Gone() const {
        char byte = 0;
        const ssize_t got = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got >= 0 || (errno != EAGAIN && errno != EINTR);
    }
    bool Finished() const { return finished_; }
    void Send(const QByteArray& answer) {
        ::send(fd_, answer.constData(), static_cast<size_t>(answer.size()),
               MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    void Answer(const QByteArray& answer) {
        if (!finished_) {
            Send(answer);
            Finish();
        }
    }

  private:
    void Read() {
        char chunk[kMaxLine];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        if (got <= 0) {
            Finish();
            return;
        }
        buffer_.append(chunk, static_cast<qsizetype>(got));
        const qsizetype end = buffer_.indexOf('\n');
        if (end >= 0) {
            // Nothing more is read: the answer is what remains.
            notifier_.setEnabled(false);
            silence_.stop();
            const QByteArray line = buffer_.left(end);
            const QByteArray refusal = check_(line);
            if (!refusal.isEmpty()) {
                Answer(kRefused + refusal + '\n');
            } else if (!onLine_(line, this)) {
                Answer(kTaken);
            }
        } else if (buffer_.size() > kMaxLine) {
            Finish();
        }
    }
    void Finish() {
        finished_ = true;
        notifier_.setEnabled(false);
        silence_.stop();
        deleteLater();
    }

    int fd_;
    std::function<QByteArray(const QByteArray&)> check_;
    std::function<bool(const QByteArray&, QObject*)> onLine_;
    QSocketNotifier notifier_;
    QTimer silence_;
    QByteArray buffer_;
    bool finished_ = false;
};

Peer* Live(const QPointer<QObject>& peer) {
    auto* live = static_cast<Peer*>(peer.data());
    return live != nullptr && !live->Finished() ? live : nullptr;
}

// Reads the next line of an answer from fd into line, without its end, waiting no longer than
// deadline. buffer keeps what came after it.
enum class Got { Line, Silence, End };
Got ReadLine(int fd, QByteArray& buffer, QByteArray& line, const QDeadlineTimer& deadline) {
    for (;;) {
        const qsizetype end = buffer.indexOf('\n');
        if (end >= 0) {
            line = buffer.left(end);
            buffer.remove(0, end + 1);
            return Got::Line;
        }
        if (buffer.size() > kMaxAnswer || !WaitFor(fd, POLLIN, deadline)) {
            return buffer.size() > kMaxAnswer ? Got::End : Got::Silence;
        }
        char chunk[256];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (got <= 0) {
            return Got::End;
        }
        buffer.append(chunk, static_cast<qsizetype>(got));
    }
}
}  // namespace

bool RequestReply::Start() const {
    Peer* peer = Live(peer_);
    if (peer == nullptr || peer->Gone()) {
        return false;
    }
    peer->Send(kStarted + '\n');
    return true;
}

void RequestReply::Done() const {
    if (Peer* peer = Live(peer_)) {
        peer->Answer(kTaken);
    }
}

void RequestReply::Fail(const QString& why) const {
    if (Peer* peer = Live(peer_)) {
        QByteArray line = why.toUtf8();
        line.replace('\n', ' ');
        peer->Answer(kFailed + line + '\n');
    }
}

QByteArray SingleInstance::ActivateRequest() {
    return QByteArrayLiteral("activate");
}

QByteArray SingleInstance::CommandRequest(const QByteArray& command) {
    return kCommandPrefix + command;
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
    StopServing();
    if (listenFd_ >= 0) {
        // Still holding the lock, the socket is ours to remove; the next copy would replace
        // it anyway.
        ::unlink(QFile::encodeName(SocketPath()).constData());
        CloseFd(listenFd_);
    }
    if (lockFd_ >= 0) {
        // Removed while it is still held: a copy that opened it meanwhile sees that it has
        // lost its name once it gets the lock, and tries again.
        ::unlinkat(folderFd_, QFile::encodeName(name_ + QStringLiteral(".lock")).constData(), 0);
    }
    CloseFd(lockFd_);
    CloseFd(folderFd_);
}

QString SingleInstance::DefaultName() {
    // A user may have several desktops at once (a second X display, a nested Wayland session);
    // each gets its own copy.
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("DISPLAY");
    }
    // Only characters that are safe in a file name; a plain loop, so that the regular
    // expression library is not paged in for this alone.
    for (QChar& c : display) {
        const char16_t u = c.unicode();
        const bool safe = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                          (u >= u'0' && u <= u'9') || u == u'.' || u == u'_' || u == u'-';
        if (!safe) {
            c = u'_';
        }
    }
    return QStringLiteral("penmark-") + (display.isEmpty() ? QStringLiteral("nodisplay") : display);
}

QString SingleInstance::ErrorString() const {
    return error_;
}

QString SingleInstance::Folder() const {
    return folder_;
}

QString SingleInstance::SocketPath() const {
    return folder_.isEmpty() ? QString()
                             : folder_ + QLatin1Char('/') + name_ + QStringLiteral(".socket");
}

namespace {

// "another user (name, uid 1001)", or with the uid alone when it has no name here.
QString OwnerText(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    if (entry != nullptr && entry->pw_name != nullptr) {
        return QStringLiteral("another user (%1, uid %2)")
            .arg(QString::fromLocal8Bit(entry->pw_name))
            .arg(uid);
    }
    return QStringLiteral("another user (uid %1)").arg(uid);
}

// A folder of the user's own at path, made 0700 when missing. Returns its descriptor, or -1
// with taken saying why the place is someone else's (or not a folder at all), or with error
// saying what else is wrong with it (a folder of the user's own that others can enter).
int OpenOwnFolder(const QString& path, QString& taken, QString& error) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        taken = QStringLiteral("cannot be created (%1)").arg(ErrnoText(errno));
        return -1;
    }
    struct stat link {};
    if (::lstat(native.constData(), &link) != 0) {
        taken = QStringLiteral("cannot be examined (%1)").arg(ErrnoText(errno));
        return -1;
    }
    const bool others = link.st_uid != ::geteuid();
    if (S_ISLNK(link.st_mode)) {
        taken = others ? QStringLiteral("is a symbolic link that belongs to %1")
                             .arg(OwnerText(link.st_uid))
                       : QStringLiteral("is a symbolic link");
        return -1;
    }
    if (!S_ISDIR(link.st_mode)) {
        taken = others ? QStringLiteral("is a file that belongs to %1").arg(OwnerText(link.st_uid))
                       : QStringLiteral("is a file, not a folder");
        return -1;
    }
    if (others) {
        taken = QStringLiteral("belongs to %1").arg(OwnerText(link.st_uid));
        return -1;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
        // Replaced by someone else since the look above.
        taken = QStringLiteral("changed while it was opened");
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    if ((info.st_mode & 077) != 0) {
        error = QStringLiteral("the folder %1 is open to other users (mode %2); it must be 0700")
                    .arg(path, ModeText(info.st_mode));
        ::close(fd);
        return -1;
    }
    return fd;
}

// The user's cache folder: XDG_CACHE_HOME, or ~/.cache.
QString CacheFolder() {
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (QDir::isAbsolutePath(cache)) {
        return QDir::cleanPath(cache);
    }
    return QDir::homePath() + QStringLiteral("/.cache");
}

}  // namespace

bool SingleInstance::OpenFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) {
        return OpenFallbackFolder();
    }
    folder_ = QDir::cleanPath(runtime);
    if (!QDir::isAbsolutePath(runtime)) {
        error_ = QStringLiteral("XDG_RUNTIME_DIR is not an absolute path: %1").arg(runtime);
        return false;
    }
    // The session's folder may be a link.
    folderFd_ = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        error_ = QStringLiteral("cannot open the folder %1: %2").arg(folder_, ErrnoText(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(folderFd_, &info) != 0) {
        error_ = QStringLiteral("cannot examine the folder %1: %2").arg(folder_, ErrnoText(errno));
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        error_ = QStringLiteral("the folder %1 belongs to %2; it must be your own")
                     .arg(folder_, OwnerText(info.st_uid));
        return false;
    }
    if ((info.st_mode & 077) != 0) {
        error_ = QStringLiteral("the folder %1 is open to other users (mode %2); it must be 0700")
                     .arg(folder_, ModeText(info.st_mode));
        return false;
    }
    return true;
}

bool SingleInstance::OpenFallbackFolder() {
    // No runtime folder from the session: one of our own in the temporary folder, made for
    // this user alone. Anyone can make that name first (the temporary folder is open to all);
    // then a folder of the user's own in the user's cache is used instead, which nobody else
    // can make or take.
    const QString shared = QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/penmark-runtime-") +
                           QString::number(::geteuid());
    QString taken;
    folderFd_ = OpenOwnFolder(shared, taken, error_);
    if (folderFd_ >= 0) {
        folder_ = shared;
        return true;
    }
    if (taken.isEmpty()) {
        return false;
    }
    const QString cache = CacheFolder();
    const QString own = cache + QStringLiteral("/penmark/runtime");
    QString takenToo;
    QString errorToo;
    if (!QDir().mkpath(cache + QStringLiteral("/penmark"))) {
        takenToo = QStringLiteral("cannot be created");
    } else {
        folderFd_ = OpenOwnFolder(own, takenToo, errorToo);
    }
    if (folderFd_ < 0) {
        error_ = QStringLiteral("cannot use the folder %1, which %2, nor %3: %4")
                     .arg(shared, taken, own,
                          errorToo.isEmpty() ? QStringLiteral("it %1").arg(takenToo) : errorToo);
        return false;
    }
    folder_ = own;
    notice_ = QStringLiteral("the folder %1 %2; Penmark uses %3 instead").arg(shared, taken, own);
    return true;
}

void SingleInstance::RemoveLeftovers() const {
    // The lock and socket of every other name in the folder (other displays, copies that were
    // killed) whose lock nobody holds: such a name is free to remove while its lock is ours.
    DIR* folder = ::fdopendir(::dup(folderFd_));
    if (folder == nullptr) {
        return;
    }
    const QByteArray own = QFile::encodeName(name_ + QStringLiteral(".lock"));
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith("penmark-") && name.endsWith(".lock") && name != own) {
            names.append(name);
        }
    }
    ::closedir(folder);
    for (const QByteArray& name : names) {
        const int fd = ::openat(folderFd_, name.constData(),
                                O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && IsNamed(fd, name)) {
            const QByteArray socket = name.chopped(5) + ".socket";
            ::unlinkat(folderFd_, socket.constData(), 0);
            ::unlinkat(folderFd_, name.constData(), 0);
        }
        ::close(fd);
    }
}

bool SingleInstance::IsNamed(int fd, const QByteArray& name) const {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 &&
           ::fstatat(folderFd_, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

SingleInstance::Claim SingleInstance::TryClaim(const QByteArray& request) {
    if (lockFd_ >= 0) {
        return Claim::Claimed;
    }
    if (folderFd_ < 0 && !OpenFolder()) {
        CloseFd(folderFd_);
        return Claim::Failed;
    }
    const QString lockName = name_ + QStringLiteral(".lock");
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    for (;;) {
        // A copy that answers is the running one, whatever became of its lock file.
        switch (AskRunningCopy(request)) {
            case Ask::Taken:
                return Claim::Forwarded;
            case Ask::Refused:
                return Claim::Refused;
            case Ask::Failed:
                return Claim::Failed;
            case Ask::NoListener:
                break;
        }
        const int fd = ::openat(folderFd_, QFile::encodeName(lockName).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd < 0) {
            error_ = QStringLiteral("cannot create the lock file %1/%2: %3")
                         .arg(folder_, lockName, ErrnoText(errno));
            return Claim::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // A copy that ended removed the name while holding the lock: the file locked here
            // may be one that no longer has it, and the next try opens the file by its name.
            if (!IsNamed(fd, QFile::encodeName(lockName))) {
                ::close(fd);
                continue;
            }
            lockFd_ = fd;
            // Who holds it, for the messages of later copies; the lock itself is the flock,
            // so a write that fails (a full disk) changes nothing.
            const QByteArray pid = QByteArray::number(::getpid()) + '\n';
            if (::ftruncate(fd, 0) == 0) {
                [[maybe_unused]] const ssize_t written =
                    ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0);
            }
            if (!Listen()) {
                CloseFd(lockFd_);
                return Claim::Failed;
            }
            RemoveLeftovers();
            if (!notice_.isEmpty()) {
                std::fprintf(stderr, "Penmark: %s.\n", notice_.toLocal8Bit().constData());
            }
            return Claim::Claimed;
        }
        const int lockError = errno;
        ::close(fd);
        if (lockError != EWOULDBLOCK && lockError != EINTR) {
            error_ = QStringLiteral("cannot lock %1/%2: %3")
                         .arg(folder_, lockName, ErrnoText(lockError));
            return Claim::Failed;
        }
        // Held by a copy that is starting and not listening yet, or that is ending.
        if (deadline.hasExpired()) {
            error_ = QStringLiteral("Penmark is running%1 but does not answer on %2")
                         .arg(RunningCopy(), SocketPath());
            return Claim::Failed;
        }
        QThread::msleep(kRetryMs);
    }
}

QString SingleInstance::RunningCopy() const {
    QFile lock(folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock"));
    if (!lock.open(QIODevice::ReadOnly)) {
        return QString();
    }
    bool number = false;
    const qint64 pid = lock.readLine(32).trimmed().toLongLong(&number);
    return number && pid > 0 ? QStringLiteral(" (process %1)").arg(pid) : QString();
}

SingleInstance::Ask SingleInstance::AskRunningCopy(const QByteArray& request) {
    sockaddr_un address{};
    if (!FillAddress(SocketPath(), address)) {
        error_ = QStringLiteral("the socket path %1 is too long").arg(SocketPath());
        return Ask::Failed;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error_ = QStringLiteral("cannot open a local socket: %1").arg(ErrnoText(errno));
        return Ask::Failed;
    }
    const auto fail = [&](const QString& why) {
        ::close(fd);
        error_ = QStringLiteral("Penmark is running%1 but %2").arg(RunningCopy(), why);
        return Ask::Failed;
    };
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN) {
            // No socket, or one that nobody listens on: left over from a copy that ended.
            ::close(fd);
            return Ask::NoListener;
        }
        // The running copy's queue of new connections is full.
        int result = 0;
        socklen_t length = sizeof result;
        if (!WaitFor(fd, POLLOUT, deadline) ||
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) != 0 || result != 0) {
            return fail(QStringLiteral("does not take connections on %1").arg(SocketPath()));
        }
    }
    const QByteArray line = request + '\n';
    if (::send(fd, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL) !=
        line.size()) {
        return fail(QStringLiteral("closed %1: %2").arg(SocketPath(), ErrnoText(errno)));
    }
    // The running copy answers once it begins (its display has answered it), and again once it
    // has carried the request out; a copy of an earlier version answered "ok" at once.
    QByteArray buffer;
    QByteArray answer;
    bool started = false;
    bool slowAsked = !slowCheck_;
    QDeadlineTimer outcome;
    const QDeadlineTimer slow(kSlowAnswerMs);
    for (;;) {
        const QDeadlineTimer& until = started ? outcome : slowAsked ? deadline : slow;
        const Got got = ReadLine(fd, buffer, answer, until);
        if (got == Got::Silence && !slowAsked) {
            slowAsked = true;
            const QString why = slowCheck_();
            // Unless the running copy has begun meanwhile.
            if (!why.isEmpty() && ReadLine(fd, buffer, answer, QDeadlineTimer(0)) != Got::Line) {
                ::close(fd);
                error_ = why;
                return Ask::Failed;
            }
            if (why.isEmpty()) {
                continue;
            }
        } else if (got == Got::Silence) {
            return started ? fail(QStringLiteral("did not say within %1 s whether it carried the "
                                                 "request out")
                                      .arg(kOutcomeTimeoutMs / 1000))
                           : fail(QStringLiteral("did not answer on %1 within %2 s")
                                      .arg(SocketPath())
                                      .arg(kAnswerTimeoutMs / 1000));
        } else if (got == Got::End) {
            if (started) {
                ::close(fd);
                error_ = QStringLiteral("Penmark%1 ended before it carried the request out")
                             .arg(RunningCopy());
                return Ask::Failed;
            }
            break;
        }
        if (answer == kStarted && !started) {
            started = true;
            outcome = QDeadlineTimer(kOutcomeTimeoutMs);
            continue;
        }
        break;
    }
    for (const QByteArray& no : {kRefused, kFailed}) {
        if (answer.startsWith(no)) {
            ::close(fd);
            error_ = QString::fromUtf8(answer.mid(no.size()));
            return Ask::Refused;
        }
    }
    if (answer + '\n' != kTaken) {
        return fail(QStringLiteral("did not take the request on %1 (a copy of another version? "
                                   "Quit it and start Penmark again)")
                        .arg(SocketPath()));
    }
    ::close(fd);
    return Ask::Taken;
}

bool SingleInstance::Listen() {
    sockaddr_un address{};
    if (!FillAddress(SocketPath(), address)) {
        error_ = QStringLiteral("the socket path %1 is too long").arg(SocketPath());
        return false;
    }
    // Holding the lock, any socket file is left over from a copy that ended without removing
    // it.
    const QByteArray socketName = QFile::encodeName(name_ + QStringLiteral(".socket"));
    if (::unlinkat(folderFd_, socketName.constData(), 0) != 0 && errno != ENOENT) {
        error_ = QStringLiteral("cannot remove the old socket %1: %2")
                     .arg(SocketPath(), ErrnoText(errno));
        return false;
    }
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) {
        error_ = QStringLiteral("cannot open a local socket: %1").arg(ErrnoText(errno));
        return false;
    }
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, SOMAXCONN) != 0) {
        error_ = QStringLiteral("cannot listen on %1: %2").arg(SocketPath(), ErrnoText(errno));
        CloseFd(listenFd_);
        return false;
    }
    return true;
}

void SingleInstance::Serve() {
    if (listenFd_ < 0 || notifier_ != nullptr) {
        return;
    }
    notifier_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { AcceptPending(); });
    // Copies that connected before the event loop ran are waiting already.
    QTimer::singleShot(0, this, [this] { AcceptPending(); });
}

void SingleInstance::StopServing() {
    // The notifier and every peer still talking are children.
    qDeleteAll(children());
    notifier_ = nullptr;
}

void SingleInstance::AcceptPending() {
    for (;;) {
        const int peer = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            return;  // none left (EAGAIN), or one that gave up meanwhile
        }
        // The folder is closed to others already; a peer of another user is not listened to.
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
            credentials.uid != ::geteuid()) {
            ::close(peer);
            continue;
        }
        new Peer(
            peer, this, [this](const QByteArray& line) { return Refusal(line); },
            [this](const QByteArray& line, QObject* asking) { return Dispatch(line, asking); });
    }
}

void SingleInstance::SetSlowAnswerCheck(std::function<QString()> check) {
    slowCheck_ = std::move(check);
}

RequestReply SingleInstance::TakeReply() {
    if (asking_ == nullptr) {
        return RequestReply();
    }
    replyTaken_ = true;
    return RequestReply(asking_);
}

void SingleInstance::SetCommandCheck(std::function<QString(const QByteArray&)> check) {
    check_ = std::move(check);
}

QByteArray SingleInstance::Refusal(const QByteArray& line) const {
    if (!check_ || !line.startsWith(kCommandPrefix)) {
        return {};
    }
    // One line, whatever the check says.
    QByteArray why = check_(line.mid(kCommandPrefix.size())).toUtf8();
    why.replace('\n', ' ');
    return why;
}

bool SingleInstance::Dispatch(const QByteArray& line, QObject* peer) {
    asking_ = peer;
    replyTaken_ = false;
    if (line == ActivateRequest()) {
        Q_EMIT activationRequested();
    } else if (line.startsWith(kCommandPrefix)) {
        Q_EMIT commandRequested(line.mid(kCommandPrefix.size()));
    }
    asking_ = nullptr;
    return replyTaken_;
}

}  // namespace penmark::platform
