// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Keys.h"

namespace penmark::settings::keys {

namespace {

bool IsSlot(int slot) {
    return slot >= 1 && slot <= 3;
}

}  // namespace

// SettingsFilePath makes both the folder and the file name from this, so another value means
// another settings file.
QString App() {
    return QStringLiteral("Penmark");
}
// Must hold no "/", since WriteAll splits a full key such as "Datas/Penmark1" at the first one.
QString DatasSection() {
    return QStringLiteral("Datas");
}
QString StartupSection() {
    return QStringLiteral("Startup");
}

// For slot 4 the empty key would make the full key "Datas/", which LostInWriting reports, so a
// save of it fails.
QString SignatureKey(int slot) {
    return IsSlot(slot) ? QStringLiteral("Penmark%1").arg(slot) : QString();
}

QString SignatureNameKey(int slot) {
    return IsSlot(slot) ? QStringLiteral("Sign%1Menu").arg(slot) : QString();
}

QString DSymbolKey() {
    return QStringLiteral("DSymbol");
}
QString ADSymbolKey() {
    return QStringLiteral("ADSymbol");
}
QString TelSignKey() {
    return QStringLiteral("TelSign");
}
QString WrapWidthKey() {
    return QStringLiteral("WrapWidth");
}
QString PositionXKey() {
    return QStringLiteral("Config_X1");
}
QString PositionYKey() {
    return QStringLiteral("Config_Y1");
}

// Has no slot number, unlike SignatureEditDefault, so the two texts differ for the same unset
// signature.
QString SignatureCopyDefault() {
    return QStringLiteral("Please Type Your Penmark.");
}

QString SignatureEditDefault(int slot) {
    return IsSlot(slot) ? QStringLiteral("Please Type Your Penmark (Type %1)").arg(slot)
                        : QString();
}

QString SignatureNameDefault(int slot) {
    return IsSlot(slot) ? QStringLiteral("Signature Type %1").arg(slot) : QString();
}

// GetSetting falls back to this only when the key is missing; a symbol stored as empty stays
// empty.
QString SymbolDefault() {
    return QStringLiteral(">>");
}

}  // namespace penmark::settings::keys
