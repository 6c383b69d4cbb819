// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>

// Whether the display the toolkit is about to start on is there and answers, asked before the
// application object is made. The toolkit aborts with a page of text on a display it cannot
// reach, and waits for ever on one that accepts the connection but never answers (a stopped or
// wedged server); the program says instead in one line which display it is and what is wrong.
namespace penmark::platform {

// One window system the toolkit will try, in its order: "xcb" or "wayland", and the display's
// name ($DISPLAY, $WAYLAND_DISPLAY; "wayland-0" when that is unset).
struct DisplayCandidate {
    QByteArray system;
    QByteArray name;
    bool operator==(const DisplayCandidate& other) const {
        return system == other.system && name == other.name;
    }
};

// The window systems the toolkit will try for these environment values, in order; empty when it
// will start on something that needs no display server (offscreen, a platform this program does
// not know), which is then not probed. qpaPlatform is QT_QPA_PLATFORM as the program leaves it
// (a list separated by ';'), sessionType XDG_SESSION_TYPE.
QList<DisplayCandidate> DisplayCandidatesFor(const QByteArray& qpaPlatform,
                                             const QByteArray& waylandDisplay,
                                             const QByteArray& x11Display,
                                             const QByteArray& sessionType);

// Empty when the Wayland compositor of display (a name in runtimeDir, or an absolute path)
// answers a round trip within timeout; else what is wrong, in a few words that name it.
QString WaylandDisplayProblem(const QByteArray& display, const QByteArray& runtimeDir,
                              std::chrono::milliseconds timeout);

// Empty when the X server of display accepts this user's connection and answers a request
// within timeout; else what is wrong, in a few words that name it. The connection is made in a
// child process, which is ended when the server does not answer in time.
QString XDisplayProblem(const QByteArray& display, std::chrono::milliseconds timeout);

// Probes the candidates of this process's environment in order. Empty when one answers (and
// then QT_QPA_PLATFORM is set to it when an earlier one did not, so that the toolkit goes
// straight there) or when there is nothing to probe; else one line that names the displays and
// what is wrong with each. A display that accepts but does not answer ends the search: the
// toolkit would wait on it for ever.
QString UnreachableDisplay(std::chrono::milliseconds timeout);

}  // namespace penmark::platform
