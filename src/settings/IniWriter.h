// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "settings/IniReader.h"

// Writing the settings file's INI text byte for byte as QSettings in Qt 6.4 writes it, so that
// a file written here reads the same to QSettings and to ReadAll, and a file that QSettings
// wrote comes out unchanged where its values are unchanged.
namespace penmark::settings::ini {

// The file's data for these settings: the sections in the order of their names, the general
// section (keys without a section) as "[General]", each section's keys in the order of their
// names, every value as a text.
QByteArray WriteAll(const QList<StoredSetting>& settings);

// The keys of settings that WriteAll's data for them does not give back as they are: keys that
// QSettings cannot write either, such as one that ends with "/", and texts or keys that hold a
// lone surrogate.
QStringList LostInWriting(const QList<StoredSetting>& settings);

// Whether text holds half of a surrogate pair, which has no UTF-8 form.
bool HasLoneSurrogate(QStringView text);

// Replaces the text of fullKey in settings, or adds it as a new key.
void Put(QList<StoredSetting>& settings, const QString& fullKey, const QString& text);

}  // namespace penmark::settings::ini
