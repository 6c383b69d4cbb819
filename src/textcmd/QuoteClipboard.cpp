// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/QuoteClipboard.h"

#include "clipboard/Clipboard.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"

namespace penmark::textcmd {

void QuoteClipboard(SymbolSource& source) {
    QString text = clipboard::GetText();
    const QString quoted = QuoteText(text, source);
    text = QString();  // the clipboard's copy is no longer needed while the result is handed over
    clipboard::Clear();
    clipboard::SetText(quoted);
}

QStringView DefaultSymbolSource::Symbol() {
    // Asked once per line: the reading is kept apart, so that the later asks cost a return.
    if (Q_UNLIKELY(!read_)) {
        Read();
    }
    return symbol_;
}

Q_NEVER_INLINE void DefaultSymbolSource::Read() {
    symbol_ =
        GetSetting(keys::App(), keys::DatasSection(), keys::DSymbolKey(), keys::SymbolDefault());
    read_ = true;
}

void QuoteClipboardWithDefaultSymbol() {
    DefaultSymbolSource stored;
    QuoteClipboard(stored);
}

}  // namespace penmark::textcmd
