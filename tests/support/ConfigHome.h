// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// A private settings location for one test program: XDG_CONFIG_HOME points into a temporary
// folder. Create it before anything reads a setting, since the settings path is fixed on first
// use.
class ConfigHome {
  public:
    ConfigHome() { qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8()); }

    QString IniPath() const { return dir_.path() + QStringLiteral("/Penmark/Penmark.ini"); }

    // Removes every stored setting.
    void Clear() const {
        QFile::remove(IniPath());
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Penmark"),
                  QStringLiteral("Penmark"))
            .clear();
    }

    // Stores a value the way another run of the program would have left it.
    void Put(const QString& section, const QString& key, const QString& value) const {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Penmark"),
                        QStringLiteral("Penmark"));
        store.setValue(section + QLatin1Char('/') + key, value);
        store.sync();
    }

    // The stored value, or a null string when the key does not exist.
    QString Stored(const QString& section, const QString& key) const {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Penmark"),
                        QStringLiteral("Penmark"));
        const QVariant value = store.value(section + QLatin1Char('/') + key);
        return value.isValid() ? value.toString() : QString();
    }

  private:
    QTemporaryDir dir_;
};
