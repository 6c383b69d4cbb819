// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/DisplayProbe.h"

#include <QStringList>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace penmark::platform {

namespace {
using Clock = std::chrono::steady_clock;

QString Seconds(std::chrono::milliseconds timeout) {
    return QString::number(static_cast<double>(timeout.count()) / 1000.0, 'g', 3);
}

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a file descriptor when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// Milliseconds left until deadline, at least 0, for poll().
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// What a probe found: nothing (the display answers), or a problem; a display that accepts the
// connection and then says nothing is mute.
struct Finding {
    QString problem;
    bool mute = false;
};

Finding Mute(const QString& problem) {
    return {problem, true};
}

// The child's exit statuses.
constexpr int kXAnswered = 0;
constexpr int kXRefused = 3;
constexpr int kXClosed = 4;
}  // namespace

QList<DisplayCandidate> DisplayCandidatesFor(const QByteArray& qpaPlatform,
                                             const QByteArray& waylandDisplay,
                                             const QByteArray& x11Display,
                                             const QByteArray& sessionType) {
    const DisplayCandidate wayland{
        QByteArrayLiteral("wayland"),
        waylandDisplay.isEmpty() ? QByteArrayLiteral("wayland-0") : waylandDisplay};
    const DisplayCandidate x11{QByteArrayLiteral("xcb"), x11Display};
    if (qpaPlatform.isEmpty()) {
        // The toolkit's own order: Wayland first in a Wayland session, X11 after it.
        if (!waylandDisplay.isEmpty() || sessionType == "wayland") {
            return {wayland, x11};
        }
        return {x11};
    }
    QList<DisplayCandidate> candidates;
    for (const QByteArray& entry : qpaPlatform.split(';')) {
        // The platform's own arguments follow a colon ("xcb:...").
        const QByteArray name = entry.split(':').first().trimmed();
        if (name == "xcb") {
            candidates.append(x11);
        } else if (name.startsWith("wayland")) {
            candidates.append(wayland);
        } else if (!name.isEmpty()) {
            // offscreen, vnc and the like: nothing this program can ask beforehand.
            return {};
        }
    }
    return candidates;
}

namespace {
// A connection to a local socket, made without waiting.
struct Connected {
    int fd = -1;
    int error = 0;  // errno of the failed connect
};
Connected ConnectLocal(const QByteArray& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;  // an abstract name starts with a NUL byte
    if (static_cast<std::size_t>(path.size()) + offset >= sizeof(address.sun_path)) {
        return {-1, ENAMETOOLONG};
    }
    std::memcpy(address.sun_path + offset, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return {-1, errno};
    }
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address),
                  abstract ? length : sizeof(address)) != 0) {
        const int error = errno;
        ::close(fd);
        return {-1, error};
    }
    return {fd, 0};
}

enum class Exchange { Answered, Mute, Closed };

// Sends request on a connected socket and waits up to timeout for want bytes of answer.
Exchange Ask(int fd, const void* request, std::size_t size, std::size_t want,
             std::chrono::milliseconds timeout) {
    if (::send(fd, request, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        return Exchange::Closed;
    }
    const Clock::time_point deadline = Clock::now() + timeout;
    char answer[64];
    std::size_t got = 0;
    while (got < want) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, MillisecondsLeft(deadline));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled == 0) {
            return Exchange::Mute;
        }
        const ssize_t read = ::recv(fd, answer, std::min(sizeof(answer), want - got), 0);
        if (read < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (read <= 0) {
            return Exchange::Closed;
        }
        got += static_cast<std::size_t>(read);
    }
    return Exchange::Answered;
}

Finding Silent(const QString& named, std::chrono::milliseconds timeout) {
    return Mute(
        QStringLiteral("%1 does not answer (nothing within %2 s)").arg(named, Seconds(timeout)));
}

Finding ProbeWayland(const QByteArray& display, const QByteArray& runtimeDir,
                     std::chrono::milliseconds timeout) {
    const QString named = QStringLiteral("the Wayland display %1 (WAYLAND_DISPLAY)")
                              .arg(QString::fromLocal8Bit(display));
    QByteArray path = display;
    if (!display.startsWith('/')) {
        if (runtimeDir.isEmpty()) {
            return {QStringLiteral("cannot find %1: XDG_RUNTIME_DIR is not set").arg(named)};
        }
        path = runtimeDir + '/' + display;
    }
    const Connected connected = ConnectLocal(path, false);
    if (connected.fd < 0) {
        // A compositor so busy that its queue of connections is full is not one that answers.
        if (connected.error == EAGAIN) {
            return Mute(
                QStringLiteral("%1 does not answer (its queue of connections is full)").arg(named));
        }
        return {QStringLiteral("cannot connect to %1 at %2: %3")
                    .arg(named, QString::fromLocal8Bit(path), SystemError(connected.error))};
    }
    const Descriptor socket(connected.fd);
    // wl_display.sync (object 1, request 0, 12 bytes) with the new callback object 2; the
    // compositor answers with the callback's done event, 12 bytes.
    const std::uint32_t sync[3] = {1U, (12U << 16) | 0U, 2U};
    switch (Ask(socket.get(), sync, sizeof(sync), 12, timeout)) {
        case Exchange::Answered:
            return {};
        case Exchange::Mute:
            return Silent(named, timeout);
        case Exchange::Closed:
            break;
    }
    return {QStringLiteral("%1 closed the connection without answering").arg(named)};
}

// The X server of a local display, asked without the toolkit's library, which waits without a
// limit: the connection's opening request, which every server answers (with its setup, or with
// a refusal such as "no authorization"), whoever asks. Nullopt when the display is not a local
// one (a host name, a path), which ProbeXInChild asks.
std::optional<Finding> ProbeLocalX(const QByteArray& display, const QString& named,
                                   std::chrono::milliseconds timeout) {
    char* host = nullptr;
    int number = 0;
    if (xcb_parse_display(display.constData(), &host, &number, nullptr) == 0) {
        return Finding{QStringLiteral("cannot connect to %1").arg(named)};
    }
    const bool local = host == nullptr || host[0] == '\0' || std::strcmp(host, "unix") == 0;
    std::free(host);
    if (!local) {
        return std::nullopt;
    }
    // As the library connects: the abstract socket first, then the file.
    const QByteArray path = QByteArrayLiteral("/tmp/.X11-unix/X") + QByteArray::number(number);
    Connected connected = ConnectLocal(path, true);
    if (connected.fd < 0) {
        connected = ConnectLocal(path, false);
    }
    if (connected.fd < 0) {
        if (connected.error == EAGAIN) {
            return Mute(
                QStringLiteral("%1 does not answer (its queue of connections is full)").arg(named));
        }
        return Finding{QStringLiteral("cannot connect to %1").arg(named)};
    }
    const Descriptor socket(connected.fd);
    // Byte order (this machine's), protocol 11.0, no authorization; the answer's first 8 bytes
    // say which it is.
    unsigned char setup[12] = {};
    setup[0] = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 'l' : 'B';
    const std::uint16_t major = 11;
    std::memcpy(setup + 2, &major, sizeof(major));
    switch (Ask(socket.get(), setup, sizeof(setup), 8, timeout)) {
        case Exchange::Answered:
            break;
        case Exchange::Mute:
            return Silent(named, timeout);
        case Exchange::Closed:
            return Finding{QStringLiteral("%1 closed the connection without answering").arg(named)};
    }
    // It answers: now as the toolkit will connect, with this user's authorization.
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool refused = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (refused) {
        return Finding{QStringLiteral("cannot connect to %1").arg(named)};
    }
    return Finding{};
}

Finding ProbeXInChild(const QString& named, const QByteArray& display,
                      std::chrono::milliseconds timeout);

Finding ProbeX(const QByteArray& display, std::chrono::milliseconds timeout) {
    if (display.isEmpty()) {
        return {QStringLiteral("no X display to start on: DISPLAY is not set")};
    }
    const QString named =
        QStringLiteral("the X display %1 (DISPLAY)").arg(QString::fromLocal8Bit(display));
    if (std::optional<Finding> local = ProbeLocalX(display, named, timeout)) {
        return *local;
    }
    return ProbeXInChild(named, display, timeout);
}

// A display on another host: xcb connects in a child, which is ended when the server does not
// answer in time.
Finding ProbeXInChild(const QString& named, const QByteArray& display,
                      std::chrono::milliseconds timeout) {
    // xcb waits without a limit for the server's first answer, so the child waits for it.
    const pid_t child = ::fork();
    if (child < 0) {
        return {QStringLiteral("cannot ask %1: %2").arg(named, SystemError(errno))};
    }
    if (child == 0) {
        xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
        int status = kXRefused;
        if (xcb_connection_has_error(connection) == 0) {
            // One request and its reply: the server reads what it is sent.
            xcb_get_input_focus_reply_t* focus =
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
            status = focus != nullptr ? kXAnswered : kXClosed;
            std::free(focus);
        }
        ::_exit(status);
    }
    const Clock::time_point deadline = Clock::now() + timeout;
    int status = 0;
    while (true) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            return {QStringLiteral("cannot ask %1: %2").arg(named, SystemError(errno))};
        }
        if (Clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return Mute(QStringLiteral("%1 does not answer (nothing within %2 s)")
                            .arg(named, Seconds(timeout)));
        }
        const timespec step{0, 2'000'000};
        ::nanosleep(&step, nullptr);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kXAnswered) {
        return {};
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kXClosed) {
        return {QStringLiteral("%1 closed the connection without answering").arg(named)};
    }
    return {QStringLiteral("cannot connect to %1").arg(named)};
}
}  // namespace

QString WaylandDisplayProblem(const QByteArray& display, const QByteArray& runtimeDir,
                              std::chrono::milliseconds timeout) {
    return ProbeWayland(display, runtimeDir, timeout).problem;
}

QString XDisplayProblem(const QByteArray& display, std::chrono::milliseconds timeout) {
    return ProbeX(display, timeout).problem;
}

QString UnreachableDisplay(std::chrono::milliseconds timeout) {
    const QList<DisplayCandidate> candidates =
        DisplayCandidatesFor(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"),
                             qgetenv("DISPLAY"), qgetenv("XDG_SESSION_TYPE"));
    // A compositor's connection handed over by whoever started the program.
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET")) {
        return QString();
    }
    QStringList problems;
    for (const DisplayCandidate& candidate : candidates) {
        const bool wayland = candidate.system == "wayland";
        const Finding found =
            wayland ? ProbeWayland(candidate.name, qgetenv("XDG_RUNTIME_DIR"), timeout)
                    : ProbeX(candidate.name, timeout);
        if (found.problem.isEmpty()) {
            if (!problems.isEmpty()) {
                qputenv("QT_QPA_PLATFORM", candidate.system);
            }
            return QString();
        }
        problems.append(found.problem);
        if (found.mute) {
            break;
        }
    }
    return problems.join(QStringLiteral("; "));
}

}  // namespace penmark::platform
