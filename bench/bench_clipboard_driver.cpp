// SPDX-License-Identifier: GPL-3.0-or-later
// One clipboard command on the real desktop clipboard, timed, for bench/run.sh:
//
//   bench_clipboard_driver quote   the default-symbol command (clipboard text quoted with ">>")
//   bench_clipboard_driver copy    the same clipboard transfers without quoting: the text is read
//                                  and put back unchanged
//
// Prints "done <seconds> <idle kB> <peak kB>" once the command has run: its time, the resident
// size before it, and the highest resident size while it ran. Then stays up to hand the text to
// the next program that reads the clipboard, until it is terminated.

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "clipboard/Clipboard.h"
#include "textcmd/QuoteClipboard.h"

using namespace penmark;

namespace {

// A line of /proc/self/status in kB, such as "VmRSS" or "VmHWM".
long StatusKilobytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Starts the count of the highest resident size afresh.
void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) {
        refs.write("5");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "quote") != 0 && std::strcmp(argv[1], "copy") != 0)) {
        std::fprintf(stderr, "usage: %s quote|copy\n", argv[0]);
        return 2;
    }
    const bool quote = std::strcmp(argv[1], "quote") == 0;
    QApplication app(argc, argv);
    QTimer::singleShot(0, [quote] {
        // The clipboard connections are made before the idle size is taken, as in the program,
        // whose first command finds them made.
        clipboard::HoldsDesktopBytes();
        const long idle = StatusKilobytes("VmRSS");
        ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        if (quote) {
            textcmd::QuoteClipboardWithDefaultSymbol();
        } else {
            const QString text = clipboard::GetText();
            clipboard::Clear();
            clipboard::SetText(text);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("done %.6f %ld %ld\n", seconds, idle, StatusKilobytes("VmHWM"));
        std::fflush(stdout);
    });
    return app.exec();
}
