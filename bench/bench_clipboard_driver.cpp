// SPDX-License-Identifier: GPL-3.0-or-later
// One clipboard command on the real desktop clipboard, timed, for bench/run.sh:
//
//   bench_clipboard_driver quote      the default-symbol command (clipboard text quoted with ">>")
//   bench_clipboard_driver copy       the same clipboard transfers without quoting: the text is
//                                     read and put back unchanged
//   bench_clipboard_driver unquote    "Unquote (default)"
//   bench_clipboard_driver wrap       "Wrap for Mail", at the stored width and symbols
//   bench_clipboard_driver mailcheck  the mail check's work without its window: the clipboard's
//                                     text read and checked; the clipboard is left as it is
//   bench_clipboard_driver wrap-file IN OUT   IN (UTF-8, LF) wrapped as "Wrap for Mail" does it
//                                     with nothing stored, into OUT: what the clipboard should
//                                     hold after the command
//
// Prints "done <seconds> <idle kB> <peak kB>" once the command has run: its time, the resident
// size before it, and the highest resident size while it ran. Then stays up to hand the text to
// the next program that reads the clipboard, until it is terminated. A message the command
// shows (nothing to do: the clipboard is left as it was) goes to standard error, answered at
// once.

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "clipboard/Clipboard.h"
#include "platform/plain/LineEnds.h"
#include "platform/widgets/MessageBox.h"
#include "settings/Keys.h"
#include "textcmd/MailCheck.h"
#include "textcmd/MailClipboard.h"
#include "textcmd/QuoteClipboard.h"
#include "textcmd/WrapForMail.h"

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

// IN wrapped into OUT, line ends the desktop's; false when a file cannot be read or written.
bool WrapFile(const char* in, const char* out) {
    QFile input(QString::fromLocal8Bit(in));
    QFile output(QString::fromLocal8Bit(out));
    if (!input.open(QIODevice::ReadOnly) || !output.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QString text = platform::FromDesktopLineEnds(QString::fromUtf8(input.readAll()));
    const QString symbol = settings::keys::SymbolDefault();
    const QString wrapped =
        textcmd::WrapForMail(text, settings::keys::kWrapWidthDefault, {symbol, symbol});
    return output.write(platform::ToDesktopLineEnds(wrapped).toUtf8()) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "wrap-file") == 0) {
        return WrapFile(argv[2], argv[3]) ? 0 : 1;
    }
    const char* const commands[] = {"quote", "copy", "unquote", "wrap", "mailcheck"};
    int command = -1;
    for (int k = 0; argc == 2 && k < 5; ++k) {
        if (std::strcmp(argv[1], commands[k]) == 0) {
            command = k;
        }
    }
    if (command < 0) {
        std::fprintf(stderr, "usage: %s quote|copy|unquote|wrap|mailcheck | wrap-file IN OUT\n",
                     argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    platform::SetMessageBoxFunction([](const QString& text, const QString&, int) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return platform::IDOK;
    });
    QTimer::singleShot(0, [command] {
        // The clipboard connections are made before the idle size is taken, as in the program,
        // whose first command finds them made.
        clipboard::HoldsDesktopBytes();
        const long idle = StatusKilobytes("VmRSS");
        ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        long found = 0;
        switch (command) {
            case 0:
                textcmd::QuoteClipboardWithDefaultSymbol();
                break;
            case 1: {
                const QString text = clipboard::GetText();
                clipboard::Clear();
                clipboard::SetText(text);
                break;
            }
            case 2:
                textcmd::UnquoteClipboardWithDefaultSymbol();
                break;
            case 3:
                textcmd::WrapClipboardForMail();
                break;
            default:
                if (const auto text = textcmd::ClipboardTextToCheck()) {
                    found = static_cast<long>(textcmd::MailCheck(*text).total);
                }
                break;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("done %.6f %ld %ld\n", seconds, idle, StatusKilobytes("VmHWM"));
        std::fflush(stdout);
        if (found > 0) {
            std::fprintf(stderr, "mail check: %ld findings\n", found);
        }
    });
    return app.exec();
}
