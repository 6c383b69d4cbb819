// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/XSelection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Two connections to the X server. The reading one belongs to the user-interface thread and waits
// on its own socket, so that nothing else the program does can stall a read and a stalled owner
// can only make a read fail. The serving one belongs to a thread of its own, so that readers get
// the text at once whatever the user-interface thread is doing, the program's own toolkit among
// them (a paste into one of the program's boxes is a read like any other).

namespace penmark::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Texts up to this size go to a reader in one property; larger ones in chunks of this size, or of
// the largest request the server takes when that is smaller.
constexpr std::size_t kChunk = std::size_t{1} << 20;
// A reader that takes no chunk for this long is given up, and its text let go.
constexpr std::chrono::seconds kReaderTimeout{10};

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

int ResponseType(const xcb_generic_event_t* event) {
    return event->response_type & 0x7f;
}

// Returns the memory of a large text that is no longer held to the system.
void GiveBackMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// One connection with a window of its own and the atoms both sides use.
struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0, targets = 0, timestamp = 0, utf8 = 0, textPlainUtf8 = 0, text = 0,
               incr = 0, multiple = 0, atomPair = 0;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (c != nullptr) {
            xcb_disconnect(c);
        }
    }

    bool Broken() const { return c == nullptr || xcb_connection_has_error(c) != 0; }

    xcb_atom_t Intern(const char* name) const {
        Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    bool Open() {
        int screenNumber = 0;
        c = xcb_connect(nullptr, &screenNumber);
        if (Broken()) {
            return false;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int k = 0; k < screenNumber && screens.rem > 0; ++k) {
            xcb_screen_next(&screens);
        }
        if (screens.rem == 0) {
            return false;
        }
        window = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        clipboard = Intern("CLIPBOARD");
        targets = Intern("TARGETS");
        timestamp = Intern("TIMESTAMP");
        utf8 = Intern("UTF8_STRING");
        textPlainUtf8 = Intern("text/plain;charset=utf-8");
        text = Intern("TEXT");
        incr = Intern("INCR");
        multiple = Intern("MULTIPLE");
        atomPair = Intern("ATOM_PAIR");
        return !Broken();
    }
};

enum class Step { Done, Refused, TimedOut, OwnerGone, TooLarge, Stopped, Broken };

// Passes the pieces of a conversion on to a sink, as UTF-8 when the owner sent Latin-1 (STRING).
// Each piece's type is set before it is taken.
class Pieces final : public TextSink {
  public:
    explicit Pieces(TextSink& to) : to_(to) {}
    void Expect(std::size_t size) override { to_.Expect(size); }
    bool Take(const char* bytes, std::size_t size) override {
        if (type != XCB_ATOM_STRING) {
            return to_.Take(bytes, size);
        }
        const QByteArray utf8 = QString::fromLatin1(bytes, static_cast<qsizetype>(size)).toUtf8();
        return to_.Take(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    xcb_atom_t type = XCB_ATOM_NONE;

  private:
    TextSink& to_;
};

}  // namespace

// The serving side: owns the clipboard and answers readers on its own thread.
class XSelectionServer {
  public:
    bool Start() {
        if (!x_.Open()) {
            return false;
        }
        // A ChangeProperty request carries 24 bytes besides the text.
        const std::size_t largest = std::size_t{xcb_get_maximum_request_length(x_.c)} * 4;
        chunk_ = std::min(kChunk, largest > 4096 ? largest - 1024 : std::size_t{4096});
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_ < 0) {
            return false;
        }
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    ~XSelectionServer() {
        if (thread_.joinable()) {
            quit_ = true;
            Wake();
            thread_.join();
        }
        if (wake_ >= 0) {
            close(wake_);
        }
    }

    // Takes the clipboard at time (the server's) with bytes.
    bool Own(QByteArray bytes, xcb_timestamp_t time) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = std::move(bytes);
            ownedSince_ = time;
            owning_ = true;
        }
        xcb_set_selection_owner(x_.c, x_.window, x_.clipboard, time);
        Owned<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
            x_.c, xcb_get_selection_owner(x_.c, x_.clipboard), nullptr));
        Wake();  // events the reply brought along are waiting in the queue
        if (!reply || reply->owner != x_.window) {
            LetGo();
            return false;
        }
        return true;
    }

    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!owning_) {
                return;
            }
            // The clear this brings (or that of a program that took the clipboard just before)
            // ends this ownership; it must not end the next one, which may be taken within the
            // same millisecond.
            ++expectedClears_;
        }
        xcb_set_selection_owner(x_.c, XCB_NONE, x_.clipboard, XCB_CURRENT_TIME);
        xcb_flush(x_.c);
        LetGo();
    }

    bool Owns() {
        std::lock_guard<std::mutex> lock(mutex_);
        return owning_;
    }

    // The held text, when the clipboard is held and owner (as the server has it now) is this
    // side's window: another program may have taken it a moment ago.
    bool Held(xcb_window_t owner, QByteArray& bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (owning_ && owner == x_.window) {
            bytes = held_;
            return true;
        }
        return false;
    }

  private:
    // An INCR transfer to one reader: the next chunk goes when the reader deletes the property.
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        QByteArray data;
        std::size_t offset;
        Clock::time_point last;
    };

    void Wake() const {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
    }

    void LetGo() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            owning_ = false;
            held_ = QByteArray();
        }
        GiveBackMemory();
    }

    void Run() {
        while (!quit_ && !x_.Broken()) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(x_.c)) {
                Owned<xcb_generic_event_t> event(raw);
                Dispatch(event.get());
            }
            Sweep();
            xcb_flush(x_.c);
            pollfd fds[] = {{xcb_get_file_descriptor(x_.c), POLLIN, 0}, {wake_, POLLIN, 0}};
            poll(fds, 2, transfers_.empty() ? -1 : 1000);
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = read(wake_, &count, sizeof count);
        }
    }

    void Dispatch(const xcb_generic_event_t* event) {
        switch (ResponseType(event)) {
            case XCB_SELECTION_REQUEST:
                Serve(reinterpret_cast<const xcb_selection_request_event_t*>(event));
                break;
            case XCB_SELECTION_CLEAR: {
                const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
                bool lost = false;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (clear->selection == x_.clipboard && expectedClears_ > 0) {
                        --expectedClears_;  // the end of an ownership given up already
                        break;
                    }
                    // A clear from before the clipboard was taken again is old news.
                    lost = owning_ && clear->selection == x_.clipboard &&
                           (ownedSince_ == XCB_CURRENT_TIME || clear->time >= ownedSince_);
                }
                if (lost) {
                    LetGo();
                }
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (p->state == XCB_PROPERTY_DELETE) {
                    NextChunk(p->window, p->atom);
                }
                break;
            }
            case XCB_DESTROY_NOTIFY:
                EndTransfers(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
                break;
            default:
                break;
        }
    }

    void Serve(const xcb_selection_request_event_t* request) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = XCB_NONE;
        const xcb_atom_t property =
            request->property != XCB_NONE ? request->property : request->target;
        QByteArray held;
        xcb_timestamp_t since = XCB_CURRENT_TIME;
        bool ours = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Requests are answered whatever their time: the toolkit of this very program
            // asks with the time of the last event it saw, often from before the text was taken.
            ours = owning_ && request->selection == x_.clipboard;
            held = held_;
            since = ownedSince_;
        }
        if (ours && request->target == x_.multiple && request->property != XCB_NONE) {
            if (AnswerEach(request->requestor, property, held, since)) {
                notify.property = property;
            }
        } else if (ours && Answer(request->requestor, request->target, property, held, since)) {
            notify.property = property;
        }
        xcb_send_event(x_.c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(x_.c);
    }

    // Puts the text as target into the requestor's property; false for a target not offered.
    bool Answer(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property,
                const QByteArray& held, xcb_timestamp_t since) {
        if (target == x_.targets) {
            const xcb_atom_t offered[] = {x_.targets,       x_.timestamp, x_.multiple,    x_.utf8,
                                          x_.textPlainUtf8, x_.text,      XCB_ATOM_STRING};
            xcb_change_property(x_.c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                                std::size(offered), offered);
        } else if (target == x_.timestamp) {
            xcb_change_property(x_.c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER,
                                32, 1, &since);
        } else if (target == x_.utf8 || target == x_.textPlainUtf8 || target == x_.text) {
            Put(requestor, property, target == x_.text ? x_.utf8 : target, held);
        } else if (target == XCB_ATOM_STRING) {
            Put(requestor, property, XCB_ATOM_STRING, QString::fromUtf8(held).toLatin1());
        } else {
            return false;
        }
        return true;
    }

    // MULTIPLE: the requestor's property lists pairs of a target and a property; each is
    // answered, and the property of a target not offered is set to None in the list.
    bool AnswerEach(xcb_window_t requestor, xcb_atom_t property, const QByteArray& held,
                    xcb_timestamp_t since) {
        Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x_.c,
            xcb_get_property(x_.c, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            nullptr));
        if (!reply || reply->format != 32) {
            return false;
        }
        const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4;
        std::vector<xcb_atom_t> pairs(count - count % 2);
        std::memcpy(pairs.data(), xcb_get_property_value(reply.get()), pairs.size() * 4);
        for (std::size_t k = 0; k < pairs.size(); k += 2) {
            if (pairs[k] == x_.multiple || pairs[k + 1] == XCB_NONE ||
                !Answer(requestor, pairs[k], pairs[k + 1], held, since)) {
                pairs[k + 1] = XCB_NONE;
            }
        }
        xcb_change_property(x_.c, XCB_PROP_MODE_REPLACE, requestor, property, reply->type, 32,
                            static_cast<uint32_t>(pairs.size()), pairs.data());
        return true;
    }

    void Put(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const QByteArray& data) {
        const auto size = static_cast<std::size_t>(data.size());
        if (size <= chunk_) {
            xcb_change_property(x_.c, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                                static_cast<uint32_t>(size), data.constData());
            return;
        }
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_.c, requestor, XCB_CW_EVENT_MASK, &mask);
        const auto hint = static_cast<uint32_t>(
            std::min<std::size_t>(size, std::numeric_limits<uint32_t>::max()));
        xcb_change_property(x_.c, XCB_PROP_MODE_REPLACE, requestor, property, x_.incr, 32, 1,
                            &hint);
        transfers_.push_back(Transfer{requestor, property, type, data, 0, Clock::now()});
    }

    void NextChunk(xcb_window_t requestor, xcb_atom_t property) {
        for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
            if (it->requestor != requestor || it->property != property) {
                continue;
            }
            const std::size_t length =
                std::min(chunk_, static_cast<std::size_t>(it->data.size()) - it->offset);
            xcb_change_property(x_.c, XCB_PROP_MODE_REPLACE, requestor, property, it->type, 8,
                                static_cast<uint32_t>(length), it->data.constData() + it->offset);
            xcb_flush(x_.c);
            if (length == 0) {
                transfers_.erase(it);
                StopWatching(requestor);
                GiveBackMemory();
            } else {
                it->offset += length;
                it->last = Clock::now();
            }
            return;
        }
    }

    void StopWatching(xcb_window_t requestor) {
        if (std::none_of(transfers_.begin(), transfers_.end(),
                         [requestor](const Transfer& t) { return t.requestor == requestor; })) {
            const uint32_t none = 0;
            xcb_change_window_attributes(x_.c, requestor, XCB_CW_EVENT_MASK, &none);
        }
    }

    void EndTransfers(xcb_window_t requestor) {
        const auto before = transfers_.size();
        transfers_.erase(
            std::remove_if(transfers_.begin(), transfers_.end(),
                           [requestor](const Transfer& t) { return t.requestor == requestor; }),
            transfers_.end());
        if (transfers_.size() != before) {
            GiveBackMemory();
        }
    }

    // Gives up readers that stopped taking chunks.
    void Sweep() {
        const auto now = Clock::now();
        std::vector<xcb_window_t> stalled;
        for (const Transfer& t : transfers_) {
            if (now - t.last > kReaderTimeout) {
                stalled.push_back(t.requestor);
            }
        }
        for (xcb_window_t requestor : stalled) {
            EndTransfers(requestor);
            StopWatching(requestor);
        }
    }

    Connection x_;
    std::size_t chunk_ = kChunk;
    int wake_ = -1;
    std::atomic<bool> quit_{false};
    std::thread thread_;
    std::vector<Transfer> transfers_;  // the serving thread's alone

    std::mutex mutex_;  // for the three below
    bool owning_ = false;
    xcb_timestamp_t ownedSince_ = XCB_CURRENT_TIME;
    int expectedClears_ = 0;
    QByteArray held_;
};

// The reading side, on the user-interface thread.
struct XSelection::State {
    Connection x;
    xcb_atom_t property = 0;
    xcb_atom_t clock = 0;
    int propertySerial = 0;
    XSelectionServer server;

    // The property a read receives the text in. After a read that failed a new one is taken, so
    // that what a late owner still sends cannot mix with the next read.
    void NewProperty() {
        const QByteArray name = "_PENMARK_SELECTION_" + QByteArray::number(propertySerial++);
        property = x.Intern(name.constData());
    }

    // Waits for the first event that wanted accepts, dropping the others (nothing else happens
    // on this connection); null at the deadline or when the connection is gone.
    Owned<xcb_generic_event_t> Wait(const std::function<bool(const xcb_generic_event_t*)>& wanted,
                                    Clock::time_point deadline) {
        xcb_flush(x.c);
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(x.c)) {
                Owned<xcb_generic_event_t> event(raw);
                if (wanted(event.get())) {
                    return event;
                }
            }
            if (x.Broken()) {
                return nullptr;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return nullptr;
            }
            pollfd fd{xcb_get_file_descriptor(x.c), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()) + 1);
        }
    }

    // Drops what earlier reads left behind.
    void Drain() {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(x.c)) {
            std::free(raw);
        }
    }

    static bool IsDestroyOf(const xcb_generic_event_t* event, xcb_window_t window) {
        return ResponseType(event) == XCB_DESTROY_NOTIFY &&
               reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == window;
    }

    // The whole property, deleted as it is read.
    Owned<xcb_get_property_reply_t> TakeProperty() const {
        return Owned<xcb_get_property_reply_t>(xcb_get_property_reply(
            x.c,
            xcb_get_property(x.c, 1, x.window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             std::numeric_limits<uint32_t>::max() / 4),
            nullptr));
    }

    Step Lost() const { return x.Broken() ? Step::Broken : Step::TimedOut; }

    // Asks owner for the clipboard as target and hands what it sends to pieces, chunk by chunk.
    // pieces.type is what the owner calls the bytes (for INCR, that of the chunks).
    Step Convert(xcb_window_t owner, xcb_atom_t target, std::size_t limit, Pieces& pieces) {
        xcb_delete_property(x.c, x.window, property);
        xcb_convert_selection(x.c, x.window, x.clipboard, target, property, XCB_CURRENT_TIME);
        Owned<xcb_generic_event_t> event = Wait(
            [&](const xcb_generic_event_t* e) {
                if (IsDestroyOf(e, owner)) {
                    return true;
                }
                if (ResponseType(e) != XCB_SELECTION_NOTIFY) {
                    return false;
                }
                const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
                return n->requestor == x.window && n->selection == x.clipboard;
            },
            Clock::now() + kStallTimeout);
        if (!event) {
            return Lost();
        }
        if (IsDestroyOf(event.get(), owner)) {
            return Step::OwnerGone;
        }
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property ==
            XCB_NONE) {
            return Step::Refused;
        }
        Owned<xcb_get_property_reply_t> reply = TakeProperty();
        if (!reply) {
            return x.Broken() ? Step::Broken : Step::Refused;
        }
        pieces.type = reply->type;
        if (reply->type != x.incr) {
            const auto length =
                static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
            if (length > limit) {
                return Step::TooLarge;
            }
            pieces.Expect(length);
            const bool taken =
                length == 0 ||
                pieces.Take(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
            return taken ? Step::Done : Step::Stopped;
        }

        // INCR: the owner sends chunks, each after the last one is deleted, and ends with an
        // empty one. Deleting the INCR property (done above) asked for the first; each chunk is
        // deleted as it is read, so the owner makes the next one while this one is handed on.
        std::size_t hint = 0;
        if (xcb_get_property_value_length(reply.get()) >= 4) {
            uint32_t size = 0;
            std::memcpy(&size, xcb_get_property_value(reply.get()), 4);
            hint = size;
        }
        if (hint > limit) {
            return Step::TooLarge;
        }
        pieces.Expect(hint);
        std::size_t taken = 0;
        for (;;) {
            event = Wait(
                [&](const xcb_generic_event_t* e) {
                    if (IsDestroyOf(e, owner)) {
                        return true;
                    }
                    if (ResponseType(e) != XCB_PROPERTY_NOTIFY) {
                        return false;
                    }
                    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                    return p->window == x.window && p->atom == property &&
                           p->state == XCB_PROPERTY_NEW_VALUE;
                },
                Clock::now() + kStallTimeout);
            if (!event) {
                return Lost();
            }
            if (IsDestroyOf(event.get(), owner)) {
                return Step::OwnerGone;
            }
            reply = TakeProperty();
            if (!reply) {
                return Lost();
            }
            const auto length =
                static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
            if (length == 0) {
                return Step::Done;
            }
            if (length > limit - taken) {
                return Step::TooLarge;
            }
            taken += length;
            pieces.type = reply->type;
            if (!pieces.Take(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             length)) {
                return Step::Stopped;
            }
        }
    }

    // The server's time now, for taking the clipboard: a property changed on the own window
    // reports it.
    xcb_timestamp_t ServerTime() {
        xcb_change_property(x.c, XCB_PROP_MODE_APPEND, x.window, clock, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        Owned<xcb_generic_event_t> event = Wait(
            [&](const xcb_generic_event_t* e) {
                if (ResponseType(e) != XCB_PROPERTY_NOTIFY) {
                    return false;
                }
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                return p->window == x.window && p->atom == clock;
            },
            Clock::now() + kStallTimeout);
        if (!event) {
            return XCB_CURRENT_TIME;
        }
        return reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
    }
};

XSelection* XSelection::Instance() {
    static QPointer<XSelection> instance;
    static bool tried = false;
    if (tried || QCoreApplication::instance() == nullptr) {
        return instance.data();
    }
    tried = true;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto state = std::make_unique<State>();
    if (!state->x.Open() || !state->server.Start()) {
        return nullptr;
    }
    state->clock = state->x.Intern("_PENMARK_TIME");
    state->NewProperty();
    instance = new XSelection(std::move(state));
    instance->setParent(QCoreApplication::instance());
    return instance.data();
}

XSelection::XSelection(std::unique_ptr<State> state) : state_(std::move(state)) {}

XSelection::~XSelection() = default;

ReadOutcome XSelection::Read(std::size_t limit, TextSink& sink) {
    State& s = *state_;
    const auto fail = [&](Step step) {
        ReadOutcome result{ClipboardStatus::Failed, QString()};
        switch (step) {
            case Step::TimedOut:
                result.failure = QStringLiteral(
                    "The program that holds the clipboard did not hand over its text.");
                break;
            case Step::OwnerGone:
                result.failure = QStringLiteral(
                    "The program that held the clipboard ended while it handed over its text.");
                break;
            case Step::Refused:
                result.failure = QStringLiteral(
                    "The program that holds the clipboard refused to hand over its text.");
                break;
            case Step::TooLarge:
                result.failure = QStringLiteral("The text on the clipboard is too large.");
                break;
            case Step::Stopped:
                break;  // the sink's own reason
            case Step::Broken:
            case Step::Done:
                result.failure = QStringLiteral("The connection to the display is lost.");
                break;
        }
        s.NewProperty();
        return result;
    };
    const ReadOutcome text{ClipboardStatus::Text, QString()};
    if (s.x.Broken()) {
        return fail(Step::Broken);
    }
    s.Drain();
    Owned<xcb_get_selection_owner_reply_t> ownerReply(xcb_get_selection_owner_reply(
        s.x.c, xcb_get_selection_owner(s.x.c, s.x.clipboard), nullptr));
    if (!ownerReply) {
        return fail(Step::Broken);
    }
    const xcb_window_t owner = ownerReply->owner;
    if (owner == XCB_NONE) {
        return {};  // nobody holds anything
    }
    QByteArray held;
    if (s.server.Held(owner, held)) {
        const auto size = static_cast<std::size_t>(held.size());
        if (size > limit) {
            return fail(Step::TooLarge);
        }
        sink.Expect(size);
        return size == 0 || sink.Take(held.constData(), size) ? text : fail(Step::Stopped);
    }
    // The owner's end is seen at once, not only when it stops answering.
    const uint32_t watch = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(s.x.c, owner, XCB_CW_EVENT_MASK, &watch);
    const auto unwatch = [&] {
        const uint32_t none = 0;
        xcb_change_window_attributes(s.x.c, owner, XCB_CW_EVENT_MASK, &none);
        xcb_flush(s.x.c);
    };

    TextCollector list;
    Pieces listPieces(list);
    std::vector<xcb_atom_t> choices;
    Step step = s.Convert(owner, s.x.targets, 64 * 1024, listPieces);
    if (step == Step::Done && listPieces.type == XCB_ATOM_ATOM) {
        std::vector<xcb_atom_t> offered(static_cast<std::size_t>(list.bytes.size()) / 4);
        std::memcpy(offered.data(), list.bytes.constData(), offered.size() * 4);
        for (xcb_atom_t wanted : {s.x.utf8, s.x.textPlainUtf8, xcb_atom_t{XCB_ATOM_STRING}}) {
            if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) {
                choices.push_back(wanted);
            }
        }
        if (choices.empty()) {
            unwatch();
            return {};  // a picture, or something else that is not text
        }
    } else if (step == Step::Done || step == Step::Refused || step == Step::TooLarge) {
        choices = {s.x.utf8, XCB_ATOM_STRING};  // an owner that lists nothing: ask anyway
    } else {
        unwatch();
        return fail(step);
    }

    Pieces pieces(sink);
    for (xcb_atom_t target : choices) {
        step = s.Convert(owner, target, limit, pieces);
        if (step == Step::Refused) {
            continue;  // refused before any bytes came: the sink has taken nothing
        }
        unwatch();
        return step == Step::Done ? text : fail(step);
    }
    unwatch();
    return {};  // every text form refused: there is no text to have
}

bool XSelection::Own(QByteArray bytes) {
    State& s = *state_;
    if (s.x.Broken()) {
        return false;
    }
    return s.server.Own(std::move(bytes), s.ServerTime());
}

bool XSelection::Owns() const {
    return state_->server.Owns();
}

void XSelection::Release() {
    state_->server.Release();
}

bool XSelection::HandOver(std::chrono::milliseconds within) {
    State& s = *state_;
    const auto deadline = Clock::now() + within;
    if (s.x.Broken() || !s.server.Owns()) {
        return false;
    }
    const xcb_atom_t manager = s.x.Intern("CLIPBOARD_MANAGER");
    const xcb_atom_t saveTargets = s.x.Intern("SAVE_TARGETS");
    Owned<xcb_get_selection_owner_reply_t> ownerReply(
        xcb_get_selection_owner_reply(s.x.c, xcb_get_selection_owner(s.x.c, manager), nullptr));
    if (!ownerReply || ownerReply->owner == XCB_NONE) {
        return false;  // no clipboard manager: the text ends with the program, as on any desktop
    }
    const xcb_window_t managerWindow = ownerReply->owner;
    s.Drain();
    const uint32_t watch = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(s.x.c, managerWindow, XCB_CW_EVENT_MASK, &watch);
    // No list of targets in the property: the manager saves every one offered. Meanwhile the
    // serving thread answers the manager's requests.
    xcb_delete_property(s.x.c, s.x.window, s.property);
    xcb_convert_selection(s.x.c, s.x.window, manager, saveTargets, s.property, XCB_CURRENT_TIME);
    Owned<xcb_generic_event_t> event = s.Wait(
        [&](const xcb_generic_event_t* e) {
            if (State::IsDestroyOf(e, managerWindow)) {
                return true;
            }
            if (ResponseType(e) != XCB_SELECTION_NOTIFY) {
                return false;
            }
            const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
            return n->requestor == s.x.window && n->selection == manager;
        },
        deadline);
    const bool saved =
        event && ResponseType(event.get()) == XCB_SELECTION_NOTIFY &&
        reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property != XCB_NONE;
    if (!s.x.Broken()) {
        const uint32_t none = 0;
        xcb_change_window_attributes(s.x.c, managerWindow, XCB_CW_EVENT_MASK, &none);
        xcb_flush(s.x.c);
    }
    return saved;
}

}  // namespace penmark::platform
