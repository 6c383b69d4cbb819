// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WaylandClipboard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "ext-data-control-v1-client-protocol.h"
#include "platform/widgets/ReadWait.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

// Two connections to the compositor, as on X11: the reading one belongs to the user-interface
// thread, which waits on it and on the owner's pipe with the event loop running; the serving one
// belongs to a thread of its own with an event loop of its own, which makes the program's text
// the selection and writes it to every reader.

namespace penmark::platform {

namespace {

using Clock = ReadClock;

// Pieces read from an owner's pipe, and the pipes made for reading and met when serving, are up
// to this size: fewer wake-ups for a large text.
constexpr std::size_t kPiece = std::size_t{1} << 20;
// A reader that takes nothing for this long is given up.
constexpr std::chrono::seconds kReaderTimeout{10};
// How long the connections may take to be made.
constexpr std::chrono::milliseconds kStartTimeout{1500};
// How long a write waits for the compositor to confirm it.
constexpr std::chrono::milliseconds kConfirmTimeout{3000};

QString Lost() {
    return QStringLiteral("The connection to the display is lost.");
}

void GiveBackMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// The requests and listeners of one of the two data-control protocols, which have the same
// interfaces, requests and events under different names.
struct DeviceEvents {
    void (*dataOffer)(void* data, wl_proxy* offer);
    void (*selection)(void* data, wl_proxy* offer);
    void (*finished)(void* data);
};
struct SourceEvents {
    void (*send)(void* data, wl_proxy* source, const char* mimeType, int32_t fd);
    void (*cancelled)(void* data, wl_proxy* source);
};
struct OfferEvents {
    void (*offer)(void* data, wl_proxy* offer, const char* mimeType);
};

struct Protocol {
    const wl_interface* manager;
    wl_proxy* (*createSource)(wl_proxy* manager);
    wl_proxy* (*getDevice)(wl_proxy* manager, wl_seat* seat);
    void (*destroyManager)(wl_proxy* manager);
    void (*setSelection)(wl_proxy* device, wl_proxy* source);
    void (*destroyDevice)(wl_proxy* device);
    void (*offer)(wl_proxy* source, const char* mimeType);
    void (*destroySource)(wl_proxy* source);
    void (*receive)(wl_proxy* offer, const char* mimeType, int32_t fd);
    void (*destroyOffer)(wl_proxy* offer);
    void (*listenDevice)(wl_proxy* device, void* data);
    void (*listenSource)(wl_proxy* source, void* data);
    void (*listenOffer)(wl_proxy* offer, void* data);
};

// Filled in for each protocol below: what the listeners call.
const DeviceEvents* deviceEvents = nullptr;
const SourceEvents* sourceEvents = nullptr;
const OfferEvents* offerEvents = nullptr;

template <typename T>
wl_proxy* P(T* object) {
    return reinterpret_cast<wl_proxy*>(object);
}

#define PENMARK_DATA_CONTROL(NAME, PREFIX)                                                         \
    const Protocol NAME = {                                                                        \
        &PREFIX##_manager_v1_interface,                                                            \
        [](wl_proxy* m) {                                                                          \
            return P(PREFIX##_manager_v1_create_data_source(                                       \
                reinterpret_cast<PREFIX##_manager_v1*>(m)));                                       \
        },                                                                                         \
        [](wl_proxy* m, wl_seat* seat) {                                                           \
            return P(PREFIX##_manager_v1_get_data_device(                                          \
                reinterpret_cast<PREFIX##_manager_v1*>(m), seat));                                 \
        },                                                                                         \
        [](wl_proxy* m) {                                                                          \
            PREFIX##_manager_v1_destroy(reinterpret_cast<PREFIX##_manager_v1*>(m));                \
        },                                                                                         \
        [](wl_proxy* d, wl_proxy* s) {                                                             \
            PREFIX##_device_v1_set_selection(reinterpret_cast<PREFIX##_device_v1*>(d),             \
                                             reinterpret_cast<PREFIX##_source_v1*>(s));            \
        },                                                                                         \
        [](wl_proxy* d) { PREFIX##_device_v1_destroy(reinterpret_cast<PREFIX##_device_v1*>(d)); }, \
        [](wl_proxy* s, const char* type) {                                                        \
            PREFIX##_source_v1_offer(reinterpret_cast<PREFIX##_source_v1*>(s), type);              \
        },                                                                                         \
        [](wl_proxy* s) { PREFIX##_source_v1_destroy(reinterpret_cast<PREFIX##_source_v1*>(s)); }, \
        [](wl_proxy* o, const char* type, int32_t fd) {                                            \
            PREFIX##_offer_v1_receive(reinterpret_cast<PREFIX##_offer_v1*>(o), type, fd);          \
        },                                                                                         \
        [](wl_proxy* o) { PREFIX##_offer_v1_destroy(reinterpret_cast<PREFIX##_offer_v1*>(o)); },   \
        [](wl_proxy* d, void* owner) {                                                             \
            static const PREFIX##_device_v1_listener listener = {                                  \
                [](void* data, PREFIX##_device_v1*, PREFIX##_offer_v1* offer) {                    \
                    deviceEvents->dataOffer(data, P(offer));                                       \
                },                                                                                 \
                [](void* data, PREFIX##_device_v1*, PREFIX##_offer_v1* offer) {                    \
                    deviceEvents->selection(data, P(offer));                                       \
                },                                                                                 \
                [](void* data, PREFIX##_device_v1*) { deviceEvents->finished(data); },             \
                [](void*, PREFIX##_device_v1*, PREFIX##_offer_v1*) {},                             \
            };                                                                                     \
            PREFIX##_device_v1_add_listener(reinterpret_cast<PREFIX##_device_v1*>(d), &listener,   \
                                            owner);                                                \
        },                                                                                         \
        [](wl_proxy* s, void* owner) {                                                             \
            static const PREFIX##_source_v1_listener listener = {                                  \
                [](void* data, PREFIX##_source_v1* source, const char* type, int32_t fd) {         \
                    sourceEvents->send(data, P(source), type, fd);                                 \
                },                                                                                 \
                [](void* data, PREFIX##_source_v1* source) {                                       \
                    sourceEvents->cancelled(data, P(source));                                      \
                },                                                                                 \
            };                                                                                     \
            PREFIX##_source_v1_add_listener(reinterpret_cast<PREFIX##_source_v1*>(s), &listener,   \
                                            owner);                                                \
        },                                                                                         \
        [](wl_proxy* o, void* owner) {                                                             \
            static const PREFIX##_offer_v1_listener listener = {                                   \
                [](void* data, PREFIX##_offer_v1* offer, const char* type) {                       \
                    offerEvents->offer(data, P(offer), type);                                      \
                },                                                                                 \
            };                                                                                     \
            PREFIX##_offer_v1_add_listener(reinterpret_cast<PREFIX##_offer_v1*>(o), &listener,     \
                                           owner);                                                 \
        },                                                                                         \
    }

PENMARK_DATA_CONTROL(kExt, ext_data_control);
PENMARK_DATA_CONTROL(kWlr, zwlr_data_control);
#undef PENMARK_DATA_CONTROL

// Whether fd becomes readable before deadline, waiting in poll alone.
bool PollFor(int fd, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(left.count()) + 1);
        if (n > 0) {
            return true;
        }
        if (n < 0 && errno != EINTR) {
            return false;
        }
    }
}

// An offer the compositor made, with the types it has.
struct Offer {
    wl_proxy* proxy = nullptr;
    QList<QByteArray> types;
};

// One connection with the seat's data device, following the seat's selection.
struct Link {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
    wl_proxy* device = nullptr;
    const Protocol* protocol = nullptr;
    std::vector<Offer*> offers;    // announced, not yet destroyed
    Offer* selection = nullptr;    // the seat's selection now; null for none
    std::uint64_t selections = 0;  // selection events so far
    uint32_t extName = 0, wlrName = 0, seatName = 0;
    uint32_t wlrVersion = 0;

    Link() = default;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link() {
        if (display == nullptr) {
            return;
        }
        for (Offer* offer : offers) {
            protocol->destroyOffer(offer->proxy);
            delete offer;
        }
        if (device != nullptr) {
            protocol->destroyDevice(device);
        }
        if (manager != nullptr) {
            protocol->destroyManager(manager);
        }
        if (seat != nullptr) {
            wl_seat_destroy(seat);
        }
        if (registry != nullptr) {
            wl_registry_destroy(registry);
        }
        wl_display_disconnect(display);
    }

    bool Broken() const {
        return display == nullptr || device == nullptr || wl_display_get_error(display) != 0;
    }
    int Fd() const { return wl_display_get_fd(display); }

    static void Global(void* data, wl_registry*, uint32_t name, const char* interface,
                       uint32_t version) {
        auto* link = static_cast<Link*>(data);
        if (std::strcmp(interface, ext_data_control_manager_v1_interface.name) == 0) {
            link->extName = name;
        } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
            link->wlrName = name;
            link->wlrVersion = version;
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && link->seatName == 0) {
            link->seatName = name;
        }
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}

    // Connects to the session's compositor and takes its seat's data device; false when there is
    // none, it offers no data control, or it does not answer within the start's bound.
    bool Open() {
        display = wl_display_connect(nullptr);
        if (display == nullptr) {
            return false;
        }
        const auto deadline = Clock::now() + kStartTimeout;
        static const wl_registry_listener listener = {Global, GlobalRemove};
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &listener, this);
        if (!Roundtrip(deadline, Waiting::Blocked) || seatName == 0 ||
            (extName == 0 && wlrName == 0)) {
            return false;
        }
        protocol = extName != 0 ? &kExt : &kWlr;
        manager = static_cast<wl_proxy*>(
            wl_registry_bind(registry, extName != 0 ? extName : wlrName, protocol->manager, 1));
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, seatName, &wl_seat_interface, 1));
        device = protocol->getDevice(manager, seat);
        protocol->listenDevice(device, this);
        // The device tells the selection there is now.
        return Roundtrip(deadline, Waiting::Blocked) && !Broken();
    }

    // How a wait passes the time: with the event loop running (a read), or blocked, where the
    // connections are made: that happens inside the first clipboard command, which must find
    // the program as it was (the focus, the windows) when it asked, and a compositor that does
    // not answer holds the program only once, for the start's bound.
    enum class Waiting { EventLoop, Blocked };

    // Sends what is queued and dispatches everything the compositor sends until it has answered
    // a sync; false at the deadline or when the connection is lost.
    bool Roundtrip(Clock::time_point deadline, Waiting waiting) {
        bool done = false;
        wl_callback* sync = wl_display_sync(display);
        static const wl_callback_listener syncListener = {
            [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
        wl_callback_add_listener(sync, &syncListener, &done);
        bool ok = true;
        while (!done && ok) {
            ok = WaitOnce(deadline, waiting);
        }
        wl_callback_destroy(sync);
        return ok;
    }

    // Waits once for what the compositor sends and dispatches it.
    bool WaitOnce(Clock::time_point deadline, Waiting waiting) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return false;
            }
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        const bool ready = waiting == Waiting::EventLoop
                               ? WaitForFd(Fd(), POLLIN, deadline) == WaitResult::Ready
                               : PollFor(Fd(), deadline);
        if (!ready) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0) {
            return false;
        }
        return wl_display_dispatch_pending(display) >= 0 && wl_display_get_error(display) == 0;
    }

    Offer* Find(wl_proxy* proxy) const {
        for (Offer* offer : offers) {
            if (offer->proxy == proxy) {
                return offer;
            }
        }
        return nullptr;
    }

    static void DataOffer(void* data, wl_proxy* proxy) {
        auto* link = static_cast<Link*>(data);
        auto* offer = new Offer{proxy, {}};
        link->offers.push_back(offer);
        link->protocol->listenOffer(proxy, offer);
    }
    static void OfferType(void* data, wl_proxy*, const char* type) {
        static_cast<Offer*>(data)->types.push_back(QByteArray(type));
    }
    static void Selection(void* data, wl_proxy* proxy) {
        auto* link = static_cast<Link*>(data);
        Offer* now = proxy != nullptr ? link->Find(proxy) : nullptr;
        // Every earlier offer is done with: a new selection replaces it.
        for (Offer* offer : link->offers) {
            if (offer != now) {
                link->protocol->destroyOffer(offer->proxy);
                delete offer;
            }
        }
        link->offers.clear();
        if (now != nullptr) {
            link->offers.push_back(now);
        }
        link->selection = now;
        ++link->selections;
    }
    static void Finished(void* data) {
        auto* link = static_cast<Link*>(data);
        link->protocol->destroyDevice(link->device);
        link->device = nullptr;
    }

    // Reads and dispatches what the compositor sent; for a socket notifier that saw it readable.
    void DispatchReady() {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return;
            }
        }
        if (wl_display_read_events(display) < 0) {
            return;
        }
        wl_display_dispatch_pending(display);
        wl_display_flush(display);
    }
};

const DeviceEvents kDeviceEvents = {Link::DataOffer, Link::Selection, Link::Finished};
const OfferEvents kOfferEvents = {Link::OfferType};

bool HasType(const Offer* offer, const QByteArray& type) {
    return offer != nullptr && offer->types.contains(type);
}

void SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
}

}  // namespace

QList<QByteArray> WaylandTextTypes() {
    return {QByteArrayLiteral("text/plain;charset=utf-8"), QByteArrayLiteral("UTF8_STRING"),
            QByteArrayLiteral("text/plain"), QByteArrayLiteral("TEXT"),
            QByteArrayLiteral("STRING")};
}

QByteArray WaylandTextType(const QList<QByteArray>& offered) {
    // MIME types and their parameters are named without regard to case.
    for (const QByteArray& type : WaylandTextTypes()) {
        for (const QByteArray& one : offered) {
            if (one.compare(type, Qt::CaseInsensitive) == 0) {
                return one;
            }
        }
    }
    return {};
}

bool WaylandTypeIsLatin1(const QByteArray& type) {
    return type.compare("STRING", Qt::CaseInsensitive) == 0;
}

QByteArray WaylandOwnSourceType(std::int64_t pid, std::uint64_t serial) {
    return QByteArrayLiteral("application/x-penmark-source-") + QByteArray::number(pid) + '-' +
           QByteArray::number(serial);
}

// The serving side, on a thread of its own.
class WaylandServer final : public QObject {
  public:
    explicit WaylandServer(std::unique_ptr<Link> link) : link_(std::move(link)) {}

    // The outcome of the write of serial once the compositor has confirmed or refused it.
    struct Outcome {
        std::uint64_t serial = 0;
        bool taken = false;
    };

    int OutcomeFd() const { return outcomeFd_; }

    bool Prepare() {
        outcomeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return outcomeFd_ >= 0;
    }

    ~WaylandServer() override {
        if (outcomeFd_ >= 0) {
            close(outcomeFd_);
        }
    }

    // In the thread, before anything else.
    void Start() {
        // A reader that goes away makes a write fail with EPIPE instead of ending the program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        notifier_ =
            new QSocketNotifier(static_cast<qintptr>(link_->Fd()), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { Dispatch(); });
        sweep_ = new QTimer(this);
        sweep_->setInterval(1000);
        connect(sweep_, &QTimer::timeout, this, [this] { Sweep(); });
        wl_display_flush(link_->display);
    }

    // In the thread, at the end: every reader is let go, and every source.
    void Stop() {
        while (!transfers_.empty()) {
            End(transfers_.begin());
        }
        for (Source* source : std::exchange(sources_, {})) {
            link_->protocol->destroySource(source->proxy);
            delete source;
        }
        wl_display_flush(link_->display);
        delete notifier_;
        notifier_ = nullptr;
        delete sweep_;
        sweep_ = nullptr;
    }

    // In the thread: makes bytes the selection, as the write serial.
    void Own(QByteArray bytes, std::uint64_t serial) {
        if (link_->Broken()) {
            Tell({serial, false});
            return;
        }
        auto* source = new Source{link_->protocol->createSource(link_->manager), std::move(bytes),
                                  serial, false, QByteArray()};
        sources_.push_back(source);
        link_->protocol->listenSource(source->proxy, this);
        for (const QByteArray& type : WaylandTextTypes()) {
            link_->protocol->offer(source->proxy, type.constData());
        }
        source->mark = WaylandOwnSourceType(QCoreApplication::applicationPid(), serial);
        link_->protocol->offer(source->proxy, source->mark.constData());
        link_->protocol->setSelection(link_->device, source->proxy);
        // The compositor deals with the request before it answers the sync that follows: by then
        // the device has heard of the new selection, or the source that it was refused.
        wl_callback* sync = wl_display_sync(link_->display);
        static const wl_callback_listener listener = {
            [](void* data, wl_callback* callback, uint32_t) {
                auto* self = static_cast<WaylandServer*>(data);
                wl_callback_destroy(callback);
                self->Confirm();
            }};
        pendingConfirms_.push_back(serial);
        wl_callback_add_listener(sync, &listener, this);
        wl_display_flush(link_->display);
    }

    // In the thread: gives up the program's own text.
    void Release(std::uint64_t upTo) {
        for (auto it = sources_.begin(); it != sources_.end();) {
            Source* source = *it;
            if (source->serial <= upTo) {
                link_->protocol->destroySource(source->proxy);
                delete source;
                it = sources_.erase(it);
            } else {
                ++it;
            }
        }
        wl_display_flush(link_->display);
        GiveBackMemory();
    }

    // From any thread: the text held as serial, when it is the selection as far as this side
    // knows.
    bool Held(std::uint64_t serial, QByteArray& bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (owning_ && ownSerial_ == serial) {
            bytes = held_;
            return true;
        }
        return false;
    }
    bool Owns() {
        std::lock_guard<std::mutex> lock(mutex_);
        return owning_;
    }
    // From the user-interface thread: the text is given up now; the thread lets it go after.
    void Disown() {
        std::lock_guard<std::mutex> lock(mutex_);
        owning_ = false;
        held_ = QByteArray();
    }
    // From the user-interface thread: takes what the thread has decided.
    std::vector<Outcome> TakeOutcomes() {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(outcomeFd_, &count, sizeof count);
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(outcomes_, {});
    }

    static void Send(void* data, wl_proxy* proxy, const char* type, int32_t fd) {
        static_cast<WaylandServer*>(data)->Serve(proxy, QByteArray(type), fd);
    }
    static void Cancelled(void* data, wl_proxy* proxy) {
        static_cast<WaylandServer*>(data)->Cancel(proxy);
    }

  private:
    struct Source {
        wl_proxy* proxy;
        QByteArray bytes;
        std::uint64_t serial;
        bool cancelled;
        QByteArray mark;
    };
    // One reader's pipe, written as it takes the text.
    struct Transfer {
        int fd;
        QByteArray data;
        std::size_t offset;
        Clock::time_point last;
        QSocketNotifier* notifier;
    };

    void Dispatch() {
        link_->DispatchReady();
        if (link_->Broken()) {
            notifier_->setEnabled(false);
            // Nobody hears of the writes under way any more: they were not taken.
            for (std::uint64_t serial : std::exchange(pendingConfirms_, {})) {
                Tell({serial, false});
            }
            Disown();
        }
    }

    void Tell(Outcome outcome) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            outcomes_.push_back(outcome);
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(outcomeFd_, &one, sizeof one);
    }

    Source* FindSource(wl_proxy* proxy) const {
        for (Source* source : sources_) {
            if (source->proxy == proxy) {
                return source;
            }
        }
        return nullptr;
    }

    // The sync after the oldest pending write has come back.
    void Confirm() {
        if (pendingConfirms_.empty()) {
            return;
        }
        const std::uint64_t serial = pendingConfirms_.front();
        pendingConfirms_.erase(pendingConfirms_.begin());
        Source* source = nullptr;
        for (Source* s : sources_) {
            if (s->serial == serial) {
                source = s;
            }
        }
        // Taken: the source stands, and the selection the device heard of last is its offer.
        const bool taken =
            source != nullptr && !source->cancelled && HasType(link_->selection, source->mark);
        if (taken) {
            std::lock_guard<std::mutex> lock(mutex_);
            owning_ = true;
            ownSerial_ = serial;
            held_ = source->bytes;
        } else if (source != nullptr) {
            // Refused: it must not become the selection later, nor serve anyone.
            sources_.erase(std::find(sources_.begin(), sources_.end(), source));
            link_->protocol->destroySource(source->proxy);
            delete source;
            wl_display_flush(link_->display);
        }
        Tell({serial, taken});
    }

    void Cancel(wl_proxy* proxy) {
        Source* source = FindSource(proxy);
        if (source == nullptr) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (owning_ && ownSerial_ == source->serial) {
                owning_ = false;
                held_ = QByteArray();
            }
        }
        // A write still waiting for its confirmation sees the flag; the source goes then.
        if (std::find(pendingConfirms_.begin(), pendingConfirms_.end(), source->serial) !=
            pendingConfirms_.end()) {
            source->cancelled = true;
            return;
        }
        sources_.erase(std::find(sources_.begin(), sources_.end(), source));
        link_->protocol->destroySource(proxy);
        delete source;
        wl_display_flush(link_->display);
        GiveBackMemory();
    }

    void Serve(wl_proxy* proxy, const QByteArray& type, int fd) {
        Source* source = FindSource(proxy);
        if (source == nullptr || !WaylandTextTypes().contains(type)) {
            close(fd);  // the mark, or a type never offered: nothing
            return;
        }
        QByteArray data =
            WaylandTypeIsLatin1(type) ? QString::fromUtf8(source->bytes).toLatin1() : source->bytes;
        SetNonBlocking(fd);
        if (static_cast<std::size_t>(data.size()) > 64 * 1024) {
            fcntl(fd, F_SETPIPE_SZ, static_cast<int>(kPiece));  // where the system allows it
        }
        transfers_.push_back(Transfer{fd, std::move(data), 0, Clock::now(), nullptr});
        auto it = std::prev(transfers_.end());
        if (Write(it)) {
            return;
        }
        it->notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Write, this);
        connect(it->notifier, &QSocketNotifier::activated, this, [this, fd] {
            for (auto t = transfers_.begin(); t != transfers_.end(); ++t) {
                if (t->fd == fd) {
                    Write(t);
                    return;
                }
            }
        });
        if (!sweep_->isActive()) {
            sweep_->start();
        }
    }

    // Writes what the reader's pipe takes now; true when the transfer has ended (and is gone).
    bool Write(std::list<Transfer>::iterator it) {
        Transfer& t = *it;
        const auto size = static_cast<std::size_t>(t.data.size());
        while (t.offset < size) {
            const ssize_t n =
                write(t.fd, t.data.constData() + t.offset, std::min(size - t.offset, kPiece));
            if (n > 0) {
                t.offset += static_cast<std::size_t>(n);
                t.last = Clock::now();
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return false;
            }
            break;  // the reader went away
        }
        End(it);
        return true;
    }

    void End(std::list<Transfer>::iterator it) {
        if (it->notifier != nullptr) {
            it->notifier->setEnabled(false);
            it->notifier->deleteLater();
        }
        close(it->fd);
        // The signal of a write to a pipe without a reader is taken, so that it never reaches
        // the program once the thread ends.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec now{0, 0};
        while (sigtimedwait(&pipe, nullptr, &now) > 0) {
        }
        const bool large = it->data.size() > 64 * 1024;
        transfers_.erase(it);
        if (transfers_.empty() && sweep_ != nullptr) {
            sweep_->stop();
        }
        if (large) {
            GiveBackMemory();
        }
    }

    void Sweep() {
        const auto now = Clock::now();
        for (auto it = transfers_.begin(); it != transfers_.end();) {
            auto next = std::next(it);
            if (now - it->last >= kReaderTimeout) {
                End(it);
            }
            it = next;
        }
    }

    std::unique_ptr<Link> link_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* sweep_ = nullptr;
    std::vector<Source*> sources_;
    std::vector<std::uint64_t> pendingConfirms_;
    std::list<Transfer> transfers_;
    int outcomeFd_ = -1;

    std::mutex mutex_;  // for the five below
    bool owning_ = false;
    std::uint64_t ownSerial_ = 0;
    QByteArray held_;
    std::vector<Outcome> outcomes_;
};

namespace {
const SourceEvents kSourceEvents = {WaylandServer::Send, WaylandServer::Cancelled};
}  // namespace

// The reading side, on the user-interface thread, and the serving thread.
struct WaylandClipboard::State {
    std::unique_ptr<Link> link;
    QSocketNotifier* notifier = nullptr;
    WaylandServer* server = nullptr;
    QThread thread;
    std::uint64_t serial = 0;  // of the last write
    bool busy = false;         // a read or a write is under way
    bool stopped = false;      // the serving thread has ended

    ~State() {
        // Before the connection it watches is closed.
        delete notifier;
        Shutdown();
        delete server;
    }

    // Ends the serving thread, once: its readers and sources are let go in the thread, or, when
    // its event loop no longer takes calls (the program is being taken down), here once it has
    // ended.
    void Shutdown() {
        if (server == nullptr || stopped) {
            return;
        }
        stopped = true;
        bool ran = false;
        if (thread.isRunning()) {
            QMetaObject::invokeMethod(
                server,
                [this, &ran] {
                    server->Stop();
                    ran = true;
                },
                Qt::BlockingQueuedConnection);
            thread.quit();
            thread.wait();
        }
        if (!ran) {
            server->Stop();
        }
    }

    // Asks the compositor for everything it has to tell first; false when it does not answer.
    // The notifier stays out of the way while the wait reads the connection itself.
    bool Sync(Clock::time_point deadline) {
        notifier->setEnabled(false);
        const bool answered =
            link->Roundtrip(deadline, Link::Waiting::EventLoop) && !link->Broken();
        notifier->setEnabled(!link->Broken());
        return answered;
    }
};

bool WaylandClipboardServes(const QString& platformName) {
    return platformName == QLatin1String("xcb") ||
           platformName.startsWith(QLatin1String("wayland"));
}

WaylandClipboard* WaylandClipboard::Instance() {
    static QPointer<WaylandClipboard> instance;
    static bool tried = false;
    if (tried || QCoreApplication::instance() == nullptr) {
        return instance.data();
    }
    tried = true;
    if (!WaylandClipboardServes(QGuiApplication::platformName())) {
        return nullptr;
    }
    instance = Connect().release();
    if (instance != nullptr) {
        instance->setParent(QCoreApplication::instance());
    }
    return instance.data();
}

std::unique_ptr<WaylandClipboard> WaylandClipboard::Connect() {
    // Without a compositor named, the library would try a default one.
    if (QCoreApplication::instance() == nullptr || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return nullptr;
    }
    deviceEvents = &kDeviceEvents;
    sourceEvents = &kSourceEvents;
    offerEvents = &kOfferEvents;
    auto reading = std::make_unique<Link>();
    auto serving = std::make_unique<Link>();
    if (!reading->Open() || !serving->Open()) {
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->link = std::move(reading);
    state->server = new WaylandServer(std::move(serving));
    if (!state->server->Prepare()) {
        delete state->server;
        state->server = nullptr;
        return nullptr;
    }
    state->server->moveToThread(&state->thread);
    state->thread.setObjectName(QStringLiteral("WaylandClipboard"));
    state->thread.start();
    WaylandServer* server = state->server;
    QMetaObject::invokeMethod(
        server, [server] { server->Start(); }, Qt::QueuedConnection);
    State* s = state.get();
    std::unique_ptr<WaylandClipboard> clipboard(new WaylandClipboard(std::move(state)));
    s->notifier = new QSocketNotifier(static_cast<qintptr>(s->link->Fd()), QSocketNotifier::Read,
                                      clipboard.get());
    connect(s->notifier, &QSocketNotifier::activated, clipboard.get(), [s] {
        s->link->DispatchReady();
        if (s->link->Broken()) {
            s->notifier->setEnabled(false);
        }
    });
    // While the program is still whole: the text it serves goes with it.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, clipboard.get(),
            [s] { s->Shutdown(); });
    return clipboard;
}

WaylandClipboard::WaylandClipboard(std::unique_ptr<State> state) : state_(std::move(state)) {}

WaylandClipboard::~WaylandClipboard() = default;

ReadOutcome WaylandClipboard::Read(std::size_t limit, TextSink& sink) {
    State& s = *state_;
    const auto fail = [](QString why) { return ReadOutcome{ClipboardStatus::Failed, why}; };
    const QString silent = ReadBudgetFailure(ReadBudget::Verdict::Silent);
    if (s.busy) {
        return fail(QStringLiteral("The clipboard is being read or written already."));
    }
    if (s.link->Broken()) {
        return fail(Lost());
    }
    s.busy = true;
    struct Idle {
        bool& busy;
        ~Idle() { busy = false; }
    } idle{s.busy};

    ReadBudget budget;
    if (!s.Sync(budget.Deadline())) {
        return fail(s.link->Broken() ? Lost() : silent);
    }
    const Offer* offer = s.link->selection;
    if (offer == nullptr) {
        return {};  // nobody holds anything
    }
    // The program's own text, from the serving side's hands.
    for (const QByteArray& type : offer->types) {
        if (type == WaylandOwnSourceType(QCoreApplication::applicationPid(), s.serial)) {
            QByteArray held;
            if (s.server->Held(s.serial, held)) {
                const auto size = static_cast<std::size_t>(held.size());
                if (size > limit) {
                    return fail(QStringLiteral("The text on the clipboard is too large."));
                }
                sink.Expect(size);
                if (size > 0 && !sink.Take(held.constData(), size)) {
                    return fail(QString());
                }
                return {ClipboardStatus::Text, QString()};
            }
        }
    }
    const QByteArray type = WaylandTextType(offer->types);
    if (type.isEmpty()) {
        return {};  // a picture, or something else that is not text
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return fail(QStringLiteral("The clipboard cannot be read: %1.")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    fcntl(ends[0], F_SETPIPE_SZ, static_cast<int>(kPiece));  // where the system allows it
    s.link->protocol->receive(offer->proxy, type.constData(), ends[1]);
    wl_display_flush(s.link->display);
    close(ends[1]);
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{ends[0]};

    const bool latin1 = WaylandTypeIsLatin1(type);
    QByteArray buffer(static_cast<qsizetype>(kPiece), Qt::Uninitialized);
    std::size_t taken = 0;
    for (;;) {
        const ssize_t n = read(ends[0], buffer.data(), kPiece);
        if (n == 0) {
            return {ClipboardStatus::Text, QString()};
        }
        if (n > 0) {
            const auto size = static_cast<std::size_t>(n);
            if (size > limit - taken) {
                return fail(QStringLiteral("The text on the clipboard is too large."));
            }
            taken += size;
            budget.Progress(size);
            bool going;
            if (latin1) {
                const QByteArray utf8 =
                    QString::fromLatin1(buffer.constData(), static_cast<qsizetype>(n)).toUtf8();
                going = sink.Take(utf8.constData(), static_cast<std::size_t>(utf8.size()));
            } else {
                going = sink.Take(buffer.constData(), size);
            }
            if (!going) {
                return fail(QString());
            }
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return fail(QStringLiteral(
                "The program that holds the clipboard refused to hand over its text."));
        }
        const ReadBudget::Verdict verdict = budget.Check();
        if (verdict != ReadBudget::Verdict::Going) {
            return fail(ReadBudgetFailure(verdict));
        }
        if (WaitForFd(ends[0], POLLIN, budget.Deadline()) == WaitResult::Ending) {
            return ReadOutcome{ClipboardStatus::Ended, QString()};
        }
    }
}

bool WaylandClipboard::Own(QByteArray bytes) {
    State& s = *state_;
    if (s.busy || s.stopped || s.link->Broken()) {
        return false;
    }
    s.busy = true;
    struct Idle {
        bool& busy;
        ~Idle() { busy = false; }
    } idle{s.busy};
    const std::uint64_t serial = ++s.serial;
    WaylandServer* server = s.server;
    QMetaObject::invokeMethod(
        server,
        [server, bytes = std::move(bytes), serial]() mutable {
            server->Own(std::move(bytes), serial);
        },
        Qt::QueuedConnection);
    const auto deadline = Clock::now() + kConfirmTimeout;
    for (;;) {
        for (const WaylandServer::Outcome& outcome : server->TakeOutcomes()) {
            if (outcome.serial == serial) {
                return outcome.taken;
            }
        }
        if (WaitForFd(server->OutcomeFd(), POLLIN, deadline) != WaitResult::Ready) {
            // Unconfirmed: withdrawn, so that it never stands as a write that failed.
            QMetaObject::invokeMethod(
                server, [server, serial] { server->Release(serial); }, Qt::QueuedConnection);
            return false;
        }
    }
}

bool WaylandClipboard::Owns() const {
    return state_->server->Owns();
}

void WaylandClipboard::Release() {
    State& s = *state_;
    s.server->Disown();
    if (s.stopped) {
        return;
    }
    WaylandServer* server = s.server;
    const std::uint64_t upTo = s.serial;
    QMetaObject::invokeMethod(
        server, [server, upTo] { server->Release(upTo); }, Qt::QueuedConnection);
}

}  // namespace penmark::platform
