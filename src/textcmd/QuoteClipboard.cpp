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
    if (!read_) {
        symbol_ = GetSetting(keys::App(), keys::DatasSection(), keys::DSymbolKey(),
                             keys::SymbolDefault());
        read_ = true;
    }
    return symbol_;
}

void QuoteClipboardWithDefaultSymbol() {
    DefaultSymbolSource stored;
    QuoteClipboard(stored);
}

}  // namespace penmark::textcmd
