// SPDX-License-Identifier: GPL-3.0-or-later
// Another program on the X clipboard, for the tests: it takes the CLIPBOARD selection and then
// behaves as told.
//
//   selection_owner hang          takes the clipboard and never answers anyone
//   selection_owner die           offers text, starts handing it over in chunks and ends after
//                                 the second one
//   selection_owner picture       offers only a PNG picture
//   selection_owner serve FILE    offers the bytes of FILE as UTF-8 text, in chunks of 64 KiB
//                                 when larger
//   selection_owner serve-latin1 FILE   the same as Latin-1 text (STRING) alone
//   selection_owner manager FILE  a clipboard manager: asked to save the clipboard
//                                 (SAVE_TARGETS), fetches its UTF-8 text with MULTIPLE, writes
//                                 it to FILE, takes the clipboard and says so
//   selection_owner manager-hang  a clipboard manager that never answers
//   selection_owner trickle       hands over an endless text slowly: a chunk of 4 KiB every
//                                 300 ms
//   selection_owner flood SIZE    announces SIZE bytes (0: no size) and sends chunks of 64 KiB
//                                 without end, as fast as they are taken
//   selection_owner busy MS FILE  serves FILE, but drops every request that comes within MS
//                                 milliseconds of its start, as an owner busy with another
//                                 reader does (xclip)
//   selection_owner refuse        offers UTF-8 text and refuses to convert it
//   selection_owner wrong-type    offers UTF-8 text and answers with 32-bit INTEGER data
//   selection_owner restore       a clipboard manager's reflex: takes no clipboard at first,
//                                 watches who holds it (XFixes), prints "owner" at every change
//                                 and "emptied" when nobody holds it, and then takes it itself
//                                 with the text "restored" (printing "restored")
//
// Prints "ready" once it holds the clipboard (CLIPBOARD_MANAGER for the managers, the watch for
// restore); ends when another program takes it (printing "lost"), except in hang, restore and the
// managers.

#include <xcb/xcb.h>
#if defined(SELECTION_OWNER_XFIXES)
#include <xcb/xfixes.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

xcb_connection_t* c;

xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

constexpr std::size_t kChunk = 64 * 1024;

// The answer to request, telling that the text is in property (None: refused).
xcb_selection_notify_event_t Answer(const xcb_selection_request_event_t* request,
                                    xcb_atom_t property) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = property;
    return notify;
}

xcb_generic_event_t* WaitFor(int wanted) {
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7f) == wanted) {
            return event;
        }
        std::free(event);
    }
    return nullptr;
}

xcb_get_property_reply_t* Take(xcb_window_t window, xcb_atom_t property) {
    return xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 28),
        nullptr);
}

// Saves the clipboard's UTF-8 text as a clipboard manager does: MULTIPLE with the one target,
// the text read in chunks when the owner sends it so. False when it could not be had.
bool Save(xcb_window_t window, const char* path) {
    const xcb_atom_t clipboard = Atom("CLIPBOARD");
    const xcb_atom_t multiple = Atom("MULTIPLE");
    const xcb_atom_t pairType = Atom("ATOM_PAIR");
    const xcb_atom_t incr = Atom("INCR");
    const xcb_atom_t pairs[] = {Atom("UTF8_STRING"), Atom("_SAVED_TEXT")};
    const xcb_atom_t list = Atom("_SAVED_LIST");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, list, pairType, 32, 2, pairs);
    xcb_convert_selection(c, window, clipboard, multiple, list, XCB_CURRENT_TIME);
    xcb_flush(c);
    xcb_generic_event_t* notify = WaitFor(XCB_SELECTION_NOTIFY);
    const bool answered = notify != nullptr &&
                          reinterpret_cast<xcb_selection_notify_event_t*>(notify)->property == list;
    std::free(notify);
    xcb_get_property_reply_t* answer = answered ? Take(window, list) : nullptr;
    const bool given = answer != nullptr && xcb_get_property_value_length(answer) == 8 &&
                       static_cast<const xcb_atom_t*>(xcb_get_property_value(answer))[1] != 0;
    std::free(answer);
    if (!given) {
        return false;
    }
    std::string text;
    xcb_get_property_reply_t* reply = Take(window, pairs[1]);
    xcb_flush(c);
    const bool chunked = reply != nullptr && reply->type == incr;
    if (reply != nullptr && !chunked) {
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    while (chunked) {
        xcb_generic_event_t* event = WaitFor(XCB_PROPERTY_NOTIFY);
        const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (event == nullptr) {
            return false;
        }
        const bool chunk = p->atom == pairs[1] && p->state == XCB_PROPERTY_NEW_VALUE;
        std::free(event);
        if (!chunk) {
            continue;
        }
        reply = Take(window, pairs[1]);
        xcb_flush(c);
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
        text.append(static_cast<const char*>(xcb_get_property_value(reply)), length);
        std::free(reply);
        if (length == 0) {
            break;
        }
    }
    std::ofstream(path, std::ios::binary) << text;
    // The manager holds the clipboard from now on, as the real ones do.
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    return true;
}

#if defined(SELECTION_OWNER_XFIXES)
// Watches the clipboard as a clipboard manager does, and takes it whenever it is left empty.
int Restore(xcb_window_t window) {
    const xcb_atom_t clipboard = Atom("CLIPBOARD");
    const xcb_atom_t targets = Atom("TARGETS");
    const xcb_atom_t utf8 = Atom("UTF8_STRING");
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (fixes == nullptr || !fixes->present) {
        std::fprintf(stderr, "selection_owner: no XFixes\n");
        return 1;
    }
    std::free(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    xcb_xfixes_select_selection_input(c, window, clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    std::free(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);
    const std::string restored = "restored";
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const int type = event->response_type & 0x7f;
        if (type == fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* n = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            std::printf("owner %u\n", n->owner);
            if (n->owner == XCB_NONE) {
                std::printf("emptied\n");
                xcb_set_selection_owner(c, window, clipboard, n->timestamp);
                std::printf("restored\n");
            }
            std::fflush(stdout);
            xcb_flush(c);
        } else if (type == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            xcb_selection_notify_event_t notify = Answer(request, request->property);
            if (request->target == targets) {
                const xcb_atom_t offered[] = {targets, utf8};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                    XCB_ATOM_ATOM, 32, 2, offered);
            } else if (request->target == utf8) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                    utf8, 8, static_cast<uint32_t>(restored.size()),
                                    restored.data());
            } else {
                notify.property = XCB_NONE;
            }
            xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&notify));
            xcb_flush(c);
        }
        std::free(event);
    }
    return 0;
}
#else
int Restore(xcb_window_t) {
    std::fprintf(stderr, "selection_owner: built without XFixes (libxcb-xfixes0-dev)\n");
    return 77;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s hang|die|picture|serve FILE|serve-latin1 FILE|manager FILE|"
                     "manager-hang|trickle|flood SIZE|busy MS FILE|refuse|wrong-type|restore\n",
                     argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    std::string data = "a text that never arrives whole\n";
    // An endless transfer: chunk after chunk of data, each chunkDelay after the last was taken.
    bool endless = false;
    std::size_t chunk = kChunk;
    std::chrono::milliseconds chunkDelay{0};
    uint32_t announced = 0;
    // Requests that come before then are dropped.
    std::chrono::milliseconds busyFor{0};
    if (mode == "serve" || mode == "serve-latin1" || mode == "busy") {
        const int fileArgument = mode == "busy" ? 3 : 2;
        if (argc != fileArgument + 1) {
            return 2;
        }
        if (mode == "busy") {
            busyFor = std::chrono::milliseconds(std::atol(argv[2]));
        }
        std::ifstream file(argv[fileArgument], std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } else if (mode == "trickle" || mode == "flood") {
        if (mode == "flood" && argc != 3) {
            return 2;
        }
        endless = true;
        chunk = mode == "trickle" ? 4096 : kChunk;
        chunkDelay = std::chrono::milliseconds(mode == "trickle" ? 300 : 0);
        announced = mode == "trickle" ? 1u << 30 : static_cast<uint32_t>(std::atol(argv[2]));
        data.clear();
        while (data.size() < chunk) {
            data += "a line that comes again and again\n";
        }
        data.resize(chunk);
    } else if (mode == "die") {
        data.clear();
        while (data.size() < 4 * kChunk) {
            data += "a line of a text that never arrives whole\n";
        }
    }

    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "selection_owner: no display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &changes);
    if (mode == "restore") {
        return Restore(window);
    }
    const bool manager = mode == "manager" || mode == "manager-hang";
    if (manager) {
        if (mode == "manager" && argc != 3) {
            return 2;
        }
        const xcb_atom_t selection = Atom("CLIPBOARD_MANAGER");
        xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
        std::free(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
        std::printf("ready\n");
        std::fflush(stdout);
        xcb_generic_event_t* request = mode == "manager" ? WaitFor(XCB_SELECTION_REQUEST) : nullptr;
        if (request == nullptr) {
            for (;;) {
                pause();
            }
        }
        auto* asked = reinterpret_cast<xcb_selection_request_event_t*>(request);
        const bool saved = asked->target == Atom("SAVE_TARGETS") && Save(window, argv[2]);
        const xcb_selection_notify_event_t notify =
            Answer(asked, saved ? asked->property : xcb_atom_t{XCB_NONE});
        xcb_send_event(c, 0, asked->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(c);
        std::printf(notify.property != XCB_NONE ? "saved\n" : "not saved\n");
        std::fflush(stdout);
        for (;;) {
            pause();
        }
    }
    const xcb_atom_t clipboard = Atom("CLIPBOARD");
    const xcb_atom_t targets = Atom("TARGETS");
    const xcb_atom_t utf8 = Atom("UTF8_STRING");
    const xcb_atom_t png = Atom("image/png");
    const xcb_atom_t incr = Atom("INCR");
    const xcb_atom_t text = mode == "serve-latin1" ? xcb_atom_t{XCB_ATOM_STRING} : utf8;
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    // Held once the server says so, not merely once asked for.
    std::free(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);
    if (mode == "hang") {
        for (;;) {
            pause();
        }
    }
    const auto busyUntil = std::chrono::steady_clock::now() + busyFor;

    xcb_window_t incrWindow = XCB_NONE;
    xcb_atom_t incrProperty = XCB_NONE;
    std::size_t sent = 0;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const int type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            std::printf("lost\n");
            return 0;
        }
        if (type == XCB_SELECTION_REQUEST && std::chrono::steady_clock::now() < busyUntil) {
            std::printf("dropped\n");
            std::fflush(stdout);
        } else if (type == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            xcb_selection_notify_event_t notify = Answer(request, request->property);
            if (request->target == targets) {
                const xcb_atom_t offered[] = {targets, mode == "picture" ? png : text};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                    XCB_ATOM_ATOM, 32, 2, offered);
            } else if (request->target == png && mode == "picture") {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                    png, 8, 8, "\x89PNG\r\n\x1a\n");
            } else if (request->target == text && mode == "refuse") {
                notify.property = XCB_NONE;
            } else if (request->target == text && mode == "wrong-type") {
                const uint32_t numbers[] = {1, 2, 3, 4};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                    XCB_ATOM_INTEGER, 32, 4, numbers);
            } else if (request->target == text && mode != "picture") {
                if (data.size() <= kChunk && mode != "die" && !endless) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor,
                                        request->property, text, 8,
                                        static_cast<uint32_t>(data.size()), data.data());
                } else {
                    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &mask);
                    const auto size = endless ? announced : static_cast<uint32_t>(data.size());
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor,
                                        request->property, incr, 32, 1, &size);
                    incrWindow = request->requestor;
                    incrProperty = request->property;
                    sent = 0;
                }
            } else {
                notify.property = XCB_NONE;
            }
            xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&notify));
            xcb_flush(c);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (p->window == incrWindow && p->atom == incrProperty &&
                p->state == XCB_PROPERTY_DELETE) {
                if (mode == "die" && sent >= 2 * kChunk) {
                    _exit(0);  // in the middle of the transfer
                }
                if (endless) {
                    std::this_thread::sleep_for(chunkDelay);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, incrWindow, incrProperty, text, 8,
                                        static_cast<uint32_t>(chunk), data.data());
                    xcb_flush(c);
                    std::free(event);
                    continue;
                }
                const std::size_t length = std::min(kChunk, data.size() - sent);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, incrWindow, incrProperty, text, 8,
                                    static_cast<uint32_t>(length), data.data() + sent);
                xcb_flush(c);
                sent += length;
                if (length == 0) {
                    incrWindow = XCB_NONE;
                }
            }
        }
        std::free(event);
    }
    return 0;
}
