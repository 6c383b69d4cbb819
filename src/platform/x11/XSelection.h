// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/widgets/DesktopClipboard.h"
#include "platform/widgets/ReadWait.h"

// The X clipboard (the CLIPBOARD selection) read and served by the program itself, on an X
// connection of its own, as UTF-8 bytes.
//
// Reading asks the owner for its text and hands it on as it arrives, the chunks of an INCR
// transfer one by one. It waits for the owner with the program's event loop running (WaitForFd)
// and within a ReadBudget: an owner that does not answer, sends too slowly or too long, ends
// during the transfer, refuses, hands over something that is not text or more than it announced,
// makes the read fail and leaves the clipboard as it is. An owner that has not answered at all is
// asked again until the overall bound (it may be serving another reader). Serving hands readers
// the bytes as they are held, in chunks when they are large, from a thread of its own.
namespace penmark::platform {

class XSelection final : public QObject {
    Q_OBJECT

  public:
    // How long the program waits for the server's answer to a request outside a read.
    static constexpr std::chrono::milliseconds kStallTimeout{1500};

    // The program's connection, made at the first call; null when the program does not run on X
    // or the display cannot be opened.
    static XSelection* Instance();

    ~XSelection() override;

    // The clipboard's text, handed to sink piece by piece as the owner sends it (a text in
    // Latin-1 as UTF-8). A text larger than limit bytes is not read on (Failed).
    ReadOutcome Read(std::size_t limit, TextSink& sink);
    // The bounds the reads are judged by (the defaults of ReadLimits unless set).
    void SetReadLimits(const ReadLimits& limits);

    // Takes the clipboard and serves bytes (UTF-8) to every reader until another program takes
    // it. False when the X server did not give it.
    bool Own(QByteArray bytes);
    // Whether this connection owns the clipboard now.
    bool Owns() const;
    // Whether the server has a window of the toolkit's own as the clipboard's owner. The
    // toolkit's idea of it lags: it learns that another program took the clipboard only when
    // its event loop runs.
    bool ToolkitOwns();
    // Gives the clipboard up (nobody owns it afterwards) and lets go of the text.
    void Release();
    // Before the program ends: when it owns the clipboard and the desktop runs a clipboard
    // manager, asks the manager to save the text (SAVE_TARGETS) and goes on serving it until the
    // manager says it is done, or within has passed. True when the manager took the text.
    bool HandOver(std::chrono::milliseconds within);

  private:
    struct State;
    explicit XSelection(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

}  // namespace penmark::platform
