// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/XSelection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>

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

#include "platform/widgets/ReadWait.h"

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

enum class Step {
    Done,
    Refused,     // the owner said no
    TimedOut,    // the owner's next step did not come within the silence bound
    NotStarted,  // the owner did not answer at all within the overall bound
    TooSlow,     // below the slowest rate a working owner has
    TooLong,     // past the overall bound
    OwnerGone,
    WrongType,  // a text asked for, something else handed over
    TooLarge,   // more than the read may take
    Overflow,   // more than the owner announced
    Stopped,    // by the sink
    Ending,     // the program ends
    Broken,
};

// A read's progress: its budget, and whether the owner has answered yet.
struct ReadRun {
    explicit ReadRun(const ReadLimits& limits) : budget(limits) {}
    void Answered() {
        if (!answered) {
            budget.Answered();
            answered = true;
        } else {
            budget.Progress(0);
        }
    }
    ReadBudget budget;
    bool answered = false;
};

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
    uint8_t format = 0;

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
                    // A clear from before the clipboard was taken again is old news, and so is
                    // one of the same millisecond: the clear that the taking itself brought the
                    // program that held it before, which this thread may see only after the
                    // taking. (A read asks the server who holds the clipboard in any case.) The
                    // ownership is ended under the same lock as the judgement, so that a taking
                    // in between is never ended by a clear that was not about it.
                    lost = owning_ && clear->selection == x_.clipboard &&
                           (ownedSince_ == XCB_CURRENT_TIME || clear->time > ownedSince_);
                    if (lost) {
                        owning_ = false;
                        held_ = QByteArray();
                    }
                }
                if (lost) {
                    GiveBackMemory();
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
    using Wanted = std::function<bool(const xcb_generic_event_t*)>;

    Connection x;
    xcb_atom_t property = 0;
    xcb_atom_t clock = 0;
    int propertySerial = 0;
    bool reading = false;
    ReadLimits limits;
    XSelectionServer server;

    // The property a read receives the text in. After a read that failed, and before a request
    // is sent again, a new one is taken, so that what a late owner still sends cannot mix with
    // the next answer.
    void NewProperty() {
        const QByteArray name = "_PENMARK_SELECTION_" + QByteArray::number(propertySerial++);
        property = x.Intern(name.constData());
    }

    // The first queued event that wanted accepts, dropping the others (nothing else happens on
    // this connection); null when none has come.
    Owned<xcb_generic_event_t> Queued(const Wanted& wanted) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(x.c)) {
            Owned<xcb_generic_event_t> event(raw);
            if (wanted(event.get())) {
                return event;
            }
        }
        return nullptr;
    }

    // Waits for the first event that wanted accepts, blocking the thread; null at the deadline
    // or when the connection is gone. For the short waits outside a read: the server's time, and
    // the hand-over as the program ends.
    Owned<xcb_generic_event_t> Wait(const Wanted& wanted, Clock::time_point deadline) {
        xcb_flush(x.c);
        for (;;) {
            if (Owned<xcb_generic_event_t> event = Queued(wanted)) {
                return event;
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

    // The same for a read, with the program's event loop running meanwhile; how says why no
    // event came (TimedOut, Ending; Ready when the connection is gone).
    Owned<xcb_generic_event_t> Await(const Wanted& wanted, ReadClock::time_point deadline,
                                     WaitResult& how) {
        xcb_flush(x.c);
        for (;;) {
            how = WaitResult::Ready;
            if (Owned<xcb_generic_event_t> event = Queued(wanted)) {
                return event;
            }
            if (x.Broken()) {
                return nullptr;
            }
            how = WaitForFd(xcb_get_file_descriptor(x.c), POLLIN, deadline);
            if (how == WaitResult::TimedOut && ReadClock::now() < deadline) {
                continue;  // a timer that came a little early
            }
            if (how != WaitResult::Ready) {
                return nullptr;
            }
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

    // The clipboard's owner as the server has it now (None: nobody); false when the connection
    // is gone.
    bool Owner(xcb_window_t& owner) const {
        Owned<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(x.c, xcb_get_selection_owner(x.c, x.clipboard), nullptr));
        owner = reply ? reply->owner : xcb_window_t{XCB_NONE};
        return reply != nullptr;
    }

    // Whether a property holds text: 8-bit UTF-8 or Latin-1 (STRING).
    bool IsText(const xcb_get_property_reply_t& reply) const {
        return reply.format == 8 && (reply.type == x.utf8 || reply.type == x.textPlainUtf8 ||
                                     reply.type == XCB_ATOM_STRING);
    }

    // The property, deleted as it is read, when it holds at most allowed bytes; Over (and no
    // more than allowed and a word read) when it holds more. A property of no type was never set.
    Step TakeProperty(std::size_t allowed, Step over, Owned<xcb_get_property_reply_t>& reply) {
        const std::size_t words =
            std::min<std::size_t>(allowed / 4 + 2, std::numeric_limits<uint32_t>::max() / 4);
        reply.reset(xcb_get_property_reply(
            x.c,
            xcb_get_property(x.c, 1, x.window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             static_cast<uint32_t>(words)),
            nullptr));
        if (!reply) {
            return x.Broken() ? Step::Broken : Step::Refused;
        }
        if (reply->type == XCB_NONE) {
            return Step::Refused;
        }
        if (reply->type != x.incr &&
            (reply->bytes_after > 0 ||
             static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) > allowed)) {
            return over;
        }
        return Step::Done;
    }

    // Asks owner for the clipboard as target and waits for its answer. An owner that has not
    // answered anything in this read may be serving another reader and have dropped the request
    // (xclip does): it is asked again at every silence bound, until the overall bound.
    Step Request(xcb_window_t owner, xcb_atom_t target, ReadRun& run) {
        for (;;) {
            xcb_delete_property(x.c, x.window, property);
            xcb_convert_selection(x.c, x.window, x.clipboard, target, property, XCB_CURRENT_TIME);
            WaitResult how = WaitResult::Ready;
            const xcb_atom_t asked = property;
            Owned<xcb_generic_event_t> event = Await(
                [&](const xcb_generic_event_t* e) {
                    if (IsDestroyOf(e, owner)) {
                        return true;
                    }
                    if (ResponseType(e) != XCB_SELECTION_NOTIFY) {
                        return false;
                    }
                    const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
                    // An answer to an earlier request, sent before this one, is not this one's.
                    return n->requestor == x.window && n->selection == x.clipboard &&
                           (n->property == asked || n->property == XCB_NONE);
                },
                run.budget.Deadline(), how);
            if (event) {
                if (IsDestroyOf(event.get(), owner)) {
                    return Step::OwnerGone;
                }
                run.Answered();
                return reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())
                                   ->property == XCB_NONE
                           ? Step::Refused
                           : Step::Done;
            }
            const Step stop = Stopped(how, run);
            if (stop != Step::TimedOut || run.answered) {
                return stop;
            }
            NewProperty();
            run.budget.AskedAgain();
        }
    }

    // Why a wait for the owner ended without its step: the program ends, the connection is gone,
    // or the budget's verdict. Before the owner's first answer only the overall bound ends a read
    // (NotStarted); until then silence means a request to make again (TimedOut).
    Step Stopped(WaitResult how, const ReadRun& run) const {
        if (how == WaitResult::Ending) {
            return Step::Ending;
        }
        if (x.Broken()) {
            return Step::Broken;
        }
        switch (run.budget.Check()) {
            case ReadBudget::Verdict::TooLong:
                return run.answered ? Step::TooLong : Step::NotStarted;
            case ReadBudget::Verdict::TooSlow:
                return run.answered ? Step::TooSlow : Step::TimedOut;
            case ReadBudget::Verdict::Silent:
            case ReadBudget::Verdict::Going:
                break;
        }
        return Step::TimedOut;
    }

    // Waits for the next chunk of an INCR transfer and takes it, when it holds at most allowed
    // bytes.
    Step NextChunk(xcb_window_t owner, std::size_t allowed, Step over, ReadRun& run,
                   Owned<xcb_get_property_reply_t>& chunk) {
        WaitResult how = WaitResult::Ready;
        Owned<xcb_generic_event_t> event = Await(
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
            run.budget.Deadline(), how);
        if (!event) {
            return Stopped(how, run);
        }
        if (IsDestroyOf(event.get(), owner)) {
            return Step::OwnerGone;
        }
        const Step step = TakeProperty(allowed, over, chunk);
        // A chunk that is not there (deleted again by its owner) is a stalled transfer.
        return step == Step::Refused ? Step::TimedOut : step;
    }

    // A text in one property.
    Step TakeWhole(const xcb_get_property_reply_t& reply, bool text, Pieces& pieces, ReadRun& run) {
        if (text && !IsText(reply)) {
            return Step::WrongType;
        }
        pieces.type = reply.type;
        pieces.format = reply.format;
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(&reply));
        run.budget.Progress(length);
        pieces.Expect(length);
        const bool taken =
            length == 0 ||
            pieces.Take(static_cast<const char*>(xcb_get_property_value(&reply)), length);
        return taken ? Step::Done : Step::Stopped;
    }

    // An INCR transfer: the owner sends chunks, each after the last one is deleted, and ends with
    // an empty one. Deleting the INCR property asked for the first; each chunk is deleted as it is
    // read, so the owner makes the next one while this one is handed on. No more is taken than
    // the size the owner announced, nor than limit.
    Step TakeChunks(xcb_window_t owner, const xcb_get_property_reply_t& incr, std::size_t limit,
                    bool text, Pieces& pieces, ReadRun& run) {
        std::size_t announced = 0;
        if (xcb_get_property_value_length(&incr) >= 4) {
            uint32_t size = 0;
            std::memcpy(&size, xcb_get_property_value(&incr), 4);
            announced = size;
        }
        if (announced > limit) {
            return Step::TooLarge;
        }
        const std::size_t allowed = announced > 0 ? announced : limit;
        const Step over = announced > 0 ? Step::Overflow : Step::TooLarge;
        pieces.Expect(announced);
        std::size_t taken = 0;
        for (;;) {
            Owned<xcb_get_property_reply_t> chunk;
            const Step step = NextChunk(owner, allowed - taken, over, run, chunk);
            if (step != Step::Done) {
                return step;
            }
            const auto length =
                static_cast<std::size_t>(xcb_get_property_value_length(chunk.get()));
            if (length == 0) {
                return Step::Done;
            }
            if (text && !IsText(*chunk)) {
                return Step::WrongType;
            }
            taken += length;
            run.budget.Progress(length);
            pieces.type = chunk->type;
            pieces.format = chunk->format;
            if (!pieces.Take(static_cast<const char*>(xcb_get_property_value(chunk.get())),
                             length)) {
                return Step::Stopped;
            }
            const ReadBudget::Verdict verdict = run.budget.Check();
            if (verdict == ReadBudget::Verdict::TooSlow) {
                return Step::TooSlow;
            }
            if (verdict == ReadBudget::Verdict::TooLong) {
                return Step::TooLong;
            }
        }
    }

    // Asks owner for the clipboard as target and hands what it sends to pieces, chunk by chunk.
    // pieces.type is what the owner calls the bytes (for INCR, that of the chunks). A text target
    // must be answered with text.
    Step Convert(xcb_window_t owner, xcb_atom_t target, std::size_t limit, Pieces& pieces,
                 ReadRun& run) {
        Step step = Request(owner, target, run);
        if (step != Step::Done) {
            return step;
        }
        const bool text = target != x.targets;
        Owned<xcb_get_property_reply_t> reply;
        step = TakeProperty(limit, Step::TooLarge, reply);
        if (step != Step::Done) {
            return step;
        }
        if (reply->type == x.incr) {
            return TakeChunks(owner, *reply, limit, text, pieces, run);
        }
        return TakeWhole(*reply, text, pieces, run);
    }

    // The text forms owner offers, best first; an owner that lists nothing is asked for UTF-8
    // and Latin-1 anyway. None (Done) when it holds no text, a picture say.
    Step TextTargets(xcb_window_t owner, ReadRun& run, std::vector<xcb_atom_t>& choices) {
        TextCollector list;
        Pieces listPieces(list);
        const Step step = Convert(owner, x.targets, 64 * 1024, listPieces, run);
        if (step == Step::Done && listPieces.type == XCB_ATOM_ATOM && listPieces.format == 32) {
            std::vector<xcb_atom_t> offered(static_cast<std::size_t>(list.bytes.size()) / 4);
            std::memcpy(offered.data(), list.bytes.constData(), offered.size() * 4);
            for (xcb_atom_t wanted : {x.utf8, x.textPlainUtf8, xcb_atom_t{XCB_ATOM_STRING}}) {
                if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) {
                    choices.push_back(wanted);
                }
            }
            return Step::Done;
        }
        if (step == Step::Done || step == Step::Refused || step == Step::TooLarge) {
            choices = {x.utf8, XCB_ATOM_STRING};
            return Step::Done;
        }
        return step;
    }

    // The outcome of a read that ended at step; the next read takes a new property.
    ReadOutcome Failure(Step step) {
        ReadOutcome result{ClipboardStatus::Failed, QString()};
        switch (step) {
            case Step::TimedOut:
                result.failure = ReadBudgetFailure(ReadBudget::Verdict::Silent);
                break;
            case Step::NotStarted:
                result.failure =
                    QStringLiteral(
                        "The program that holds the clipboard did not hand over its text: it did "
                        "not "
                        "answer for %1 seconds, perhaps busy with another program. Try again in a "
                        "moment.")
                        .arg(std::chrono::duration_cast<std::chrono::seconds>(limits.overall)
                                 .count());
                break;
            case Step::TooSlow:
                result.failure = ReadBudgetFailure(ReadBudget::Verdict::TooSlow);
                break;
            case Step::TooLong:
                result.failure = ReadBudgetFailure(ReadBudget::Verdict::TooLong);
                break;
            case Step::OwnerGone:
                result.failure = QStringLiteral(
                    "The program that held the clipboard ended while it handed over its text.");
                break;
            case Step::Refused:
                result.failure = QStringLiteral(
                    "The program that holds the clipboard refused to hand over its text.");
                break;
            case Step::WrongType:
                result.failure = QStringLiteral(
                    "The program that holds the clipboard handed over something that is not "
                    "text.");
                break;
            case Step::TooLarge:
                result.failure = QStringLiteral("The text on the clipboard is too large.");
                break;
            case Step::Overflow:
                result.failure = QStringLiteral(
                    "The program that holds the clipboard sent more text than it announced.");
                break;
            case Step::Stopped:
                break;  // the sink's own reason
            case Step::Ending:
                result.status = ClipboardStatus::Ended;
                break;
            case Step::Broken:
            case Step::Done:
                result.failure = QStringLiteral("The connection to the display is lost.");
                break;
        }
        NewProperty();
        return result;
    }

    // The owner's end is seen at once, not only when it stops answering, while this lives.
    class OwnerWatch {
      public:
        OwnerWatch(const Connection& x, xcb_window_t owner) : x_(x), owner_(owner) {
            const uint32_t watch = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(x_.c, owner_, XCB_CW_EVENT_MASK, &watch);
        }
        ~OwnerWatch() {
            if (!x_.Broken()) {
                const uint32_t none = 0;
                xcb_change_window_attributes(x_.c, owner_, XCB_CW_EVENT_MASK, &none);
                xcb_flush(x_.c);
            }
        }
        OwnerWatch(const OwnerWatch&) = delete;
        OwnerWatch& operator=(const OwnerWatch&) = delete;

      private:
        const Connection& x_;
        xcb_window_t owner_;
    };

    // The server's time now, for taking the clipboard: a property changed on the own window
    // reports it.
    xcb_timestamp_t ServerTime() {
        const xcb_void_cookie_t change = xcb_change_property(x.c, XCB_PROP_MODE_APPEND, x.window,
                                                             clock, XCB_ATOM_STRING, 8, 0, nullptr);
        Owned<xcb_generic_event_t> event = Wait(
            [&](const xcb_generic_event_t* e) {
                if (ResponseType(e) != XCB_PROPERTY_NOTIFY) {
                    return false;
                }
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                // Only this change's own notice: one that an earlier wait gave up on carries an
                // older time, and the server would refuse a taking of the clipboard dated with
                // it when another program took it in between.
                return p->window == x.window && p->atom == clock &&
                       static_cast<int32_t>(e->full_sequence - change.sequence) >= 0;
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

void XSelection::SetReadLimits(const ReadLimits& limits) {
    state_->limits = limits;
}

ReadOutcome XSelection::Read(std::size_t limit, TextSink& sink) {
    State& s = *state_;
    if (s.x.Broken()) {
        return s.Failure(Step::Broken);
    }
    if (s.reading) {
        // A read waits with the event loop running; nothing in the program starts a second one
        // meanwhile, and one that did would take the first one's events.
        return {ClipboardStatus::Failed,
                QStringLiteral("Penmark is still reading the clipboard for another command.")};
    }
    s.reading = true;
    const auto done = qScopeGuard([&s] { s.reading = false; });
    s.Drain();
    xcb_window_t owner = XCB_NONE;
    if (!s.Owner(owner)) {
        return s.Failure(Step::Broken);
    }
    if (owner == XCB_NONE) {
        return {};  // nobody holds anything
    }
    const ReadOutcome text{ClipboardStatus::Text, QString()};
    QByteArray held;
    if (s.server.Held(owner, held)) {
        const auto size = static_cast<std::size_t>(held.size());
        if (size > limit) {
            return s.Failure(Step::TooLarge);
        }
        sink.Expect(size);
        return size == 0 || sink.Take(held.constData(), size) ? text : s.Failure(Step::Stopped);
    }
    const State::OwnerWatch watch(s.x, owner);
    ReadRun run(s.limits);
    std::vector<xcb_atom_t> choices;
    Step step = s.TextTargets(owner, run, choices);
    if (step != Step::Done) {
        return s.Failure(step);
    }
    if (choices.empty()) {
        return {};  // a picture, or something else that is not text
    }
    Pieces pieces(sink);
    for (xcb_atom_t target : choices) {
        step = s.Convert(owner, target, limit, pieces, run);
        if (step == Step::Refused && target != choices.back()) {
            continue;  // refused before any bytes came: the sink has taken nothing
        }
        return step == Step::Done ? text : s.Failure(step);
    }
    return {};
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

bool XSelection::ToolkitOwns() {
    State& s = *state_;
    xcb_window_t owner = XCB_NONE;
    if (s.x.Broken() || !s.Owner(owner) || owner == XCB_NONE) {
        return false;
    }
    // The toolkit's windows have ids from its own connection's range.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(x11->connection());
    return (owner & ~setup->resource_id_mask) == setup->resource_id_base;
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
