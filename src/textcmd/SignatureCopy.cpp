// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/SignatureCopy.h"

#include "clipboard/Clipboard.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"

namespace penmark::textcmd {

// Maps n to a settings key, reads that setting with a fallback text, and only then replaces the
// clipboard's content.
void CopySignature(int n) {
    const QString key = settings::keys::SignatureKey(n);
    // With no key the call ends before Clear, so the clipboard keeps what it held.
    if (key.isEmpty()) {
        return;
    }
    const QString text = settings::GetDatasSetting(key, settings::keys::SignatureCopyDefault());
    clipboard::Clear();
    clipboard::SetText(text);
}

}  // namespace penmark::textcmd
