// SPDX-License-Identifier: GPL-3.0-or-later
// One clipboard command on the real desktop clipboard, timed, for bench/run.sh:
//
//   bench_clipboard_driver quote   the default-symbol command (clipboard text quoted with ">>")
//   bench_clipboard_driver copy    the same clipboard transfers without quoting: the text is read
//                                  and put back unchanged
//
// Prints "done <seconds>" once the command has run, then stays up to hand
// the text to the next program that reads the clipboard, until it is terminated.

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "clipboard/Clipboard.h"
#include "textcmd/QuoteClipboard.h"

using namespace penmark;

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "quote") != 0 && std::strcmp(argv[1], "copy") != 0)) {
        std::fprintf(stderr, "usage: %s quote|copy\n", argv[0]);
        return 2;
    }
    const bool quote = std::strcmp(argv[1], "quote") == 0;
    QApplication app(argc, argv);
    QTimer::singleShot(0, [quote] {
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
        std::printf("done %.6f\n", seconds);
        std::fflush(stdout);
    });
    return app.exec();
}
