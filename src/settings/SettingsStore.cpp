// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"

#include <QByteArray>
#include <QDebug>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <optional>
#include <utility>

#include <sys/stat.h>

#include "platform/posix/SafeFile.h"
#include "settings/FileEncoding.h"
#include "settings/IniReader.h"
#include "settings/IniWriter.h"
#include "settings/Keys.h"

// The store reads and writes the INI file itself, in the form QSettings gives it (IniReader.h,
// IniWriter.h). A read reads the file as it is at that moment. A save reads the file afresh
// under the folder's lock, changes its keys, and replaces the whole file once
// (platform/posix/SafeFile.h); a failed save changes nothing, so nothing of its values is ever seen
// later.
//
// A file that the reader cannot take in full (lines that are not settings, bytes that are not
// UTF-8) is copied aside before it is written again: what the user or another program put
// there is never lost.

namespace penmark::settings {

namespace {

StoreFailureReporter& InstalledReporter() {
    static StoreFailureReporter reporter;
    return reporter;
}

void Report(const StoreFailure& failure) {
    // A copy: the reporter may install another one while it runs.
    const StoreFailureReporter reporter = InstalledReporter();
    if (reporter) {
        reporter(failure);
    } else {
        qWarning().noquote() << DescribeStoreFailure(failure);
    }
}

QString FullKey(const QString& section, const QString& key) {
    return section + u'/' + key;
}

// Why the file's data cannot be taken in full, or nullopt when it can.
std::optional<QString> Damage(const QByteArray& raw, const ini::ReadableData& readable,
                              const ini::IniContent& content) {
    QStringList reasons;
    switch (readable.encoding) {
        case ini::ReadableData::Encoding::Utf8:
            break;
        case ini::ReadableData::Encoding::ShiftJis:
            reasons.append(
                QStringLiteral("it is in Shift_JIS, not in UTF-8, and was read as "
                               "Shift_JIS"));
            break;
        case ini::ReadableData::Encoding::Invalid:
            reasons.append(QStringLiteral("line %1 is not in UTF-8")
                               .arg(ini::LineNumberAt(raw, readable.firstInvalid)));
            break;
    }
    if (content.damage) {
        reasons.append(*content.damage);
    }
    // A hand-made file may set a key twice; the program shows the last value, and the copy
    // keeps the others.
    if (!content.repeatedKeys.isEmpty()) {
        reasons.append(QStringLiteral("%1 \"%2\" %3 set on more than one line, and only the "
                                      "last value was kept")
                           .arg(content.repeatedKeys.size() == 1 ? QStringLiteral("the key")
                                                                 : QStringLiteral("the keys"),
                                content.repeatedKeys.join(QStringLiteral("\", \"")),
                                content.repeatedKeys.size() == 1 ? QStringLiteral("is")
                                                                 : QStringLiteral("are")));
    }
    if (reasons.isEmpty()) {
        return std::nullopt;
    }
    return reasons.join(QStringLiteral("; "));
}

// Where a save writes: the file, or the file a symbolic link at its place points to (a
// settings folder kept elsewhere and linked in stays linked).
QString WriteTarget(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.isSymLink()) {
        return fileName;
    }
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

struct SaveOutcome {
    std::optional<QString> error;             // why the save failed
    std::optional<StoreFailure> keptDamaged;  // the damaged file that was copied aside
};

SaveOutcome Save(const QString& fileName, const QList<SettingValue>& values) {
    SaveOutcome outcome;
    const QFileInfo target(WriteTarget(fileName));
    platform::LockedFolder folder;
    if (QString error = folder.Open(target.absolutePath()); !error.isEmpty()) {
        outcome.error = error;
        return outcome;
    }
    bool exists = false;
    QByteArray raw;
    mode_t mode = 0;
    if (QString error = folder.Read(target.fileName(), exists, raw, mode); !error.isEmpty()) {
        outcome.error = error;
        return outcome;
    }
    const ini::ReadableData readable = ini::Readable(raw);
    // Values already in the written form are copied as they are: a large file is saved at the
    // speed of a copy. A file that is not UTF-8 has its values read and written anew.
    ini::IniContent content =
        ini::ReadContent(readable.data, readable.encoding != ini::ReadableData::Encoding::Invalid);
    QList<ini::StoredSetting>& settings = content.settings;
    for (const SettingValue& value : values) {
        ini::Put(settings, FullKey(value.section, value.key), value.value);
    }
    QByteArray data = ini::WriteAll(settings);
    std::optional<QString> damage = Damage(raw, readable, content);
    // A hand-made key that the file's form cannot hold again ("Sign1/=x") is damage as well: it
    // stays in the copy, and the file is written without it.
    if (const QStringList lost = ini::LostInWriting(settings); !lost.isEmpty()) {
        for (const SettingValue& value : values) {
            if (lost.contains(FullKey(value.section, value.key))) {
                // Only a text with half of a surrogate pair can come here.
                outcome.error = QStringLiteral(
                                    "the text for \"%1\" holds a character that "
                                    "cannot be stored")
                                    .arg(value.key);
                return outcome;
            }
        }
        const QString keys = QStringLiteral("the key \"%1\" cannot be written again")
                                 .arg(lost.join(QStringLiteral("\", \"")));
        damage = damage ? *damage + QStringLiteral("; ") + keys : keys;
        settings.removeIf(
            [&lost](const ini::StoredSetting& setting) { return lost.contains(setting.fullKey); });
        data = ini::WriteAll(settings);
    }
    if (damage) {
        QString keptAs;
        if (QString error = folder.KeepCopy(target.fileName(), raw, keptAs); !error.isEmpty()) {
            outcome.error = QStringLiteral(
                                "the file is damaged (%1) and a copy of it could not be kept, so "
                                "it was left as it is: %2")
                                .arg(*damage, error);
            return outcome;
        }
        StoreFailure kept;
        kept.kind = StoreFailure::Kind::DamagedFileSetAside;
        kept.file = fileName;
        kept.reason = *damage;
        kept.keptAs = keptAs;
        outcome.keptDamaged = kept;
    }
    if (QString error = folder.Replace(target.fileName(), data, exists ? int(mode) : -1);
        !error.isEmpty()) {
        outcome.error = error;
    }
    return outcome;
}

}  // namespace

QString SettingsFilePath(const QString& appName) {
    // Where QSettings keeps the user's INI file for organisation and application appName.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           appName + u'/' + appName + QStringLiteral(".ini");
}

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue) {
    QByteArray raw;
    if (!platform::ReadWholeFile(SettingsFilePath(appName), raw)) {
        return defaultValue;
    }
    return ini::FindText(ini::Readable(raw).data, FullKey(section, key)).value_or(defaultValue);
}

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   int defaultNumber) {
    return GetSetting(appName, section, key, QString::number(defaultNumber));
}

QString GetDatasSetting(const QString& key, const QString& defaultValue) {
    return GetSetting(keys::App(), keys::DatasSection(), key, defaultValue);
}

StoredValues StoredValues::Read(const QString& appName) {
    StoredValues stored;
    QByteArray raw;
    if (platform::ReadWholeFile(SettingsFilePath(appName), raw)) {
        for (ini::StoredSetting& setting : ini::ReadAll(ini::Readable(raw).data)) {
            stored.values_.insert(setting.fullKey, std::move(setting.text));
        }
    }
    return stored;
}

QString StoredValues::Get(const QString& section, const QString& key,
                          const QString& defaultValue) const {
    return values_.value(FullKey(section, key), defaultValue);
}

bool SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value) {
    return SaveSettings(appName, {{section, key, value}});
}

bool SaveSettings(const QString& appName, const QList<SettingValue>& values) {
    const QString fileName = SettingsFilePath(appName);
    const SaveOutcome outcome = Save(fileName, values);
    // The user hears of the copy once the save is over, so that a reporter that waits for the
    // user does not hold the folder locked.
    if (outcome.keptDamaged) {
        Report(*outcome.keptDamaged);
    }
    if (!outcome.error) {
        return true;
    }
    StoreFailure failure;
    failure.kind = StoreFailure::Kind::WriteFailed;
    failure.file = fileName;
    failure.reason = *outcome.error;
    Report(failure);
    return false;
}

void SetStoreFailureReporter(StoreFailureReporter reporter) {
    InstalledReporter() = std::move(reporter);
}

QString DescribeStoreFailure(const StoreFailure& failure) {
    switch (failure.kind) {
        case StoreFailure::Kind::DamagedFileSetAside:
            return QStringLiteral(
                       "The settings file \"%1\" could not be read in full (%2), so it was copied "
                       "to \"%3\" before being saved again.")
                .arg(failure.file, failure.reason, failure.keptAs);
        case StoreFailure::Kind::WriteFailed:
            break;
    }
    return QStringLiteral("The settings could not be saved to \"%1\": %2.")
        .arg(failure.file, failure.reason);
}

}  // namespace penmark::settings
