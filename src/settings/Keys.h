// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's key table: application "Penmark", sections "Datas" and "Startup", twelve keys,
// and the default that each reader passes.
namespace penmark::settings::keys {

QString App();             // "Penmark"
QString DatasSection();    // "Datas"
QString StartupSection();  // "Startup"

// Slot 1, 2 or 3. Outside that range the functions return the empty text.
QString SignatureKey(int slot);      // "Penmark1" .. "Penmark3"
QString SignatureNameKey(int slot);  // "Sign1Menu" .. "Sign3Menu"

QString DSymbolKey();    // "DSymbol"
QString ADSymbolKey();   // "ADSymbol"
QString TelSignKey();    // "TelSign"
QString WrapWidthKey();  // "WrapWidth": the columns "Wrap for Mail" breaks lines at
QString PositionXKey();  // "Config_X1"
QString PositionYKey();  // "Config_Y1"

// Defaults passed by the readers.
QString SignatureCopyDefault();          // "Please Type Your Penmark." (signature copy commands)
QString SignatureEditDefault(int slot);  // "Please Type Your Penmark (Type n)" (config, memo)
QString SignatureNameDefault(int slot);  // "Signature Type n"
QString SymbolDefault();                 // ">>" (DSymbol and ADSymbol)
constexpr int kTelSignDefault = 1;       // the number 1
constexpr int kPositionDefault = 0;      // the number 0 (main window start-up)
constexpr int kWrapWidthDefault = 70;    // the number 70: 35 full-width characters

}  // namespace penmark::settings::keys
