// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a tray program and measures, in this one process, the time from its start until its
// icon stands in the tray: after the fork it asks the X server every millisecond, on one
// connection, whether a viewable window with the program's _NET_WM_PID lies in the tray's panel.
// No process is started per look, so the figure is the program's and not the poll's.
//
//   bench_tray_start PANEL_WINDOW PROGRAM [ARG...]
//
// Prints "icon PID SECONDS" once the icon is up, then waits for the program to end (the caller
// ends it by its pid) and ends with its status. DISPLAY names the X server.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

template <typename T>
struct Reply {
    T* p;
    explicit Reply(T* reply) : p(reply) {}
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() { std::free(p); }
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply.p != nullptr ? reply.p->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Whether window, or a window below it, is viewable and carries pid as its _NET_WM_PID.
bool HoldsIcon(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom, std::uint32_t pid) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (tree.p == nullptr) {
        return false;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.p);
    const int count = xcb_query_tree_children_length(tree.p);
    // All the children's questions first, then the answers: one round trip for each level.
    std::vector<xcb_get_property_cookie_t> pids;
    std::vector<xcb_get_window_attributes_cookie_t> states;
    for (int i = 0; i < count; ++i) {
        pids.push_back(xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1));
        states.push_back(xcb_get_window_attributes(c, children[i]));
    }
    bool found = false;
    for (int i = 0; i < count; ++i) {
        Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(c, pids[i], nullptr));
        Reply<xcb_get_window_attributes_reply_t> state(
            xcb_get_window_attributes_reply(c, states[i], nullptr));
        if (found || property.p == nullptr || state.p == nullptr) {
            continue;
        }
        const bool ours =
            xcb_get_property_value_length(property.p) == 4 &&
            *static_cast<const std::uint32_t*>(xcb_get_property_value(property.p)) == pid;
        found = ours && state.p->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    for (int i = 0; i < count && !found; ++i) {
        found = HoldsIcon(c, children[i], pidAtom, pid);
    }
    return found;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_tray_start PANEL_WINDOW PROGRAM [ARG...]\n");
        return 2;
    }
    const auto panel = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "bench_tray_start: cannot connect to the X display\n");
        return 1;
    }
    const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        execv(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    while (!HoldsIcon(c, panel, pidAtom, static_cast<std::uint32_t>(child))) {
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "bench_tray_start: %s ended before its icon was up\n", argv[2]);
            return 1;
        }
        const timespec step{0, 1'000'000};
        nanosleep(&step, nullptr);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("icon %d %.6f\n", static_cast<int>(child), took.count());
    std::fflush(stdout);
    xcb_disconnect(c);
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
