// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/widgets/DesktopClipboard.h"

// The Wayland clipboard read and served by the program itself over the compositor's data-control
// protocol (ext-data-control-v1, or wlr-data-control-unstable-v1 where only that is offered), on
// connections of its own to the session's compositor. Data control lets a program that has no
// window in the focus read and replace the clipboard, as a command from a panel's menu or a later
// start must, whether the program's windows are on Xwayland or on Wayland itself.
//
// Reading asks the offer's owner for its text through a pipe and hands the text on as it arrives,
// waiting with the event loop running and within a ReadBudget: an owner that does not answer
// makes the read fail and leaves the clipboard as it is. Serving answers every reader from a
// thread of its own, writing to the reader's pipe in chunks as it takes them, so that neither a
// large text nor a reader in this very program (the toolkit pasting into a box) waits for the
// user-interface thread.
namespace penmark::platform {

// The MIME types that are text, in the order a read prefers them.
QList<QByteArray> WaylandTextTypes();
// The type a read asks an offer of these types for: the first of WaylandTextTypes() offered (in
// any case, spelled as offered), or empty when the offer has no text (a picture).
QByteArray WaylandTextType(const QList<QByteArray>& offered);
// Whether a text sent as type is Latin-1 (STRING) rather than UTF-8.
bool WaylandTypeIsLatin1(const QByteArray& type);
// The extra type a source of this program offers for the write serial of process pid: the offer
// that the compositor makes of it again names the write, so that the program knows its own text
// when it sees it.
QByteArray WaylandOwnSourceType(std::int64_t pid, std::uint64_t serial);

// Whether the program's own Wayland clipboard is for a program on this Qt platform: on X11
// (Xwayland) and on Wayland itself, not on the offscreen platform of the window tests, whose
// clipboard is the toolkit's own even in a Wayland session.
bool WaylandClipboardServes(const QString& platformName);

class WaylandClipboard final : public QObject {
    Q_OBJECT

  public:
    // The program's connections, made at the first call; null when the program's platform is not
    // served (WaylandClipboardServes), or Connect finds none.
    static WaylandClipboard* Instance();
    // New connections to the session's compositor, whatever the platform; null when the session
    // has no Wayland compositor (no WAYLAND_DISPLAY), it cannot be reached or does not answer
    // within a short while, or it offers no data control.
    static std::unique_ptr<WaylandClipboard> Connect();

    ~WaylandClipboard() override;

    // The clipboard's text, handed to sink piece by piece as the owner sends it (a text in
    // Latin-1 as UTF-8). A text larger than limit bytes is not read on (Failed).
    ReadOutcome Read(std::size_t limit, TextSink& sink);

    // Makes bytes (UTF-8) the clipboard's text, served to every reader until another program
    // takes the clipboard. True only when the compositor took it: its own selection afterwards is
    // this text.
    bool Own(QByteArray bytes);
    // Whether the clipboard holds the program's text now, as far as the program has heard.
    bool Owns() const;
    // Gives up the program's own text (the clipboard is then empty); another program's is left.
    void Release();

  private:
    struct State;
    explicit WaylandClipboard(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

}  // namespace penmark::platform
