// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RunCommand.h"

#include <QAction>

#include "app/MainForm.h"

namespace penmark::app {

namespace {
QAction* MenuEntry(const MainForm& main, Command command) {
    switch (command) {
        case Command::None:
            return nullptr;
        case Command::Signature1:
            return main.menuSig1;
        case Command::Signature2:
            return main.menuSig2;
        case Command::Signature3:
            return main.menuSig3;
        case Command::Quote:
            return main.menuRefDef;
        case Command::QuoteWith:
            return main.menuRef;
        case Command::Memo:
            return main.menuTel;
        case Command::Configure:
            return main.menuCfg;
        case Command::About:
            return main.menuAbout;
    }
    return nullptr;
}
}  // namespace

void RunCommand(MainForm& main, Command command) {
    if (QAction* entry = MenuEntry(main, command)) {
        entry->trigger();
    }
}

}  // namespace penmark::app
