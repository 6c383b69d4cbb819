// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RunCommand.h"

#include <QApplication>

#include "app/MainForm.h"

namespace penmark::app {

namespace {
bool OpensAWindow(Command command) {
    switch (command) {
        case Command::QuoteWith:
        case Command::Memo:
        case Command::Configure:
        case Command::About:
            return true;
        case Command::None:
        case Command::Signature1:
        case Command::Signature2:
        case Command::Signature3:
        case Command::Quote:
            return false;
    }
    return false;
}
}  // namespace

void RunCommand(MainForm& main, Command command) {
    if (OpensAWindow(command) && QApplication::activeModalWidget() != nullptr) {
        main.BringToFront();
        return;
    }
    switch (command) {
        case Command::None:
            break;
        case Command::Signature1:
            main.menuSig1_Click();
            break;
        case Command::Signature2:
            main.menuSig2_Click();
            break;
        case Command::Signature3:
            main.menuSig3_Click();
            break;
        case Command::Quote:
            main.menuRefDef_Click();
            break;
        case Command::QuoteWith:
            main.menuRef_Click();
            break;
        case Command::Memo:
            main.menuTel_Click();
            break;
        case Command::Configure:
            main.menuCfg_Click();
            break;
        case Command::About:
            main.menuAbout_Click();
            break;
    }
}

}  // namespace penmark::app
