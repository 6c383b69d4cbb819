// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <QtTest>

#include <optional>

#include "settings/IniReader.h"
#include "settings/SettingsStore.h"

// A private settings location for one test program: XDG_CONFIG_HOME points into a temporary
// folder.
class ConfigHome {
  public:
    ConfigHome() { qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8()); }

    QString IniPath() const { return dir_.path() + QStringLiteral("/Penmark/Penmark.ini"); }

    // Removes every stored setting.
    void Clear() const { QFile::remove(IniPath()); }

    // Stores a value the way another run of the program would have left it.
    void Put(const QString& section, const QString& key, const QString& value) const {
        QVERIFY2(penmark::settings::SaveSetting(QStringLiteral("Penmark"), section, key, value),
                 qPrintable(IniPath()));
    }

    // The stored value, or a null string when the key does not exist.
    QString Stored(const QString& section, const QString& key) const {
        QFile file(IniPath());
        if (!file.open(QIODevice::ReadOnly)) {
            return QString();
        }
        const std::optional<QString> text =
            penmark::settings::ini::FindText(file.readAll(), section + QLatin1Char('/') + key);
        return text ? *text : QString();
    }

  private:
    QTemporaryDir dir_;
};
