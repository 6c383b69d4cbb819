// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// The per-user settings store: a handful of strings under an application name, a section and a
// key. Held as an INI file at $XDG_CONFIG_HOME/<app>/<app>.ini (~/.config/Penmark/Penmark.ini).
// Every operation opens the file, reads or writes, and closes it again; nothing is cached between
// calls, and a write is on disk (the whole file atomically replaced) when SaveSetting returns.
namespace penmark::settings {

// The stored value, or defaultValue when the key does not exist. A key stored with the empty text
// gives the empty text, not the default.
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue);
// Same, with a numeric default that is returned as its text (0 gives "0", 1 gives "1").
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   int defaultNumber);
// GetSetting of a key in the program's own [Datas] section (keys::App(), keys::DatasSection()):
// the signatures, their names, the quotation symbols, the memo's signature.
QString GetDatasSetting(const QString& key, const QString& defaultValue);

// The values of the file as one reading of it finds them, for a window that shows many at
// once: Get gives what GetSetting gives for the same key at the moment of Read.
class StoredValues {
  public:
    static StoredValues Read(const QString& appName);
    QString Get(const QString& section, const QString& key, const QString& defaultValue) const;

  private:
    QHash<QString, QString> values_;
};

// Stores value, creating file, section and key as needed. Returns false when the value could not
// be written; the failure has then been passed to the failure reporter, and the file is as it
// was.
bool SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value);

// One value to store.
struct SettingValue {
    QString section;
    QString key;
    QString value;
};

// Stores all the values in one replacement of the file: afterwards the file holds either all of
// them or, when the save fails (false, reported), none.
bool SaveSettings(const QString& appName, const QList<SettingValue>& values);

// Path of the file that holds the settings of appName.
QString SettingsFilePath(const QString& appName);

struct StoreFailure {
    enum class Kind {
        WriteFailed,         // a value could not be written; reason says why
        DamagedFileSetAside  // the file could not be parsed and was copied to keptAs first
    };
    Kind kind = Kind::WriteFailed;
    QString file;    // the settings file
    QString reason;  // human-readable cause, e.g. "Not a directory" or "No space left on device"
    QString keptAs;  // for DamagedFileSetAside: where the damaged file was copied to
};

// What to do with a failure. The program installs one that tells the user in a message box; the
// default writes a warning to the log. Passing an empty function restores the default.
using StoreFailureReporter = std::function<void(const StoreFailure&)>;
void SetStoreFailureReporter(StoreFailureReporter reporter);

// The one-line message the user is shown for a failure (names the file and the reason).
QString DescribeStoreFailure(const StoreFailure& failure);

}  // namespace penmark::settings
