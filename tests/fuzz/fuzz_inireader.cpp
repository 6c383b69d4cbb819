// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the settings file reader: any bytes as a settings file. Reading must not
// fail, and every key read must come back unchanged through the writer: the data written for
// what was read reads the same again.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "settings/FileEncoding.h"
#include "settings/IniReader.h"
#include "settings/IniWriter.h"

namespace {

// Keys that QSettings itself does not give back as they were read, and that the program never
// writes (the store counts a file with such keys as damaged, through LostInWriting): a lone
// surrogate has no UTF-8 form; a section called "general" in any case comes back as "General";
// an empty name between slashes, or a slash at the end (written as a backslash, which then
// escapes the "="), do not come back.
bool ComesBackAsItWas(const penmark::settings::ini::StoredSetting& setting) {
    const QString& key = setting.fullKey;
    const qsizetype slash = key.indexOf(u'/');
    if (key.startsWith(u'/') || key.endsWith(u'/') || key.contains(QLatin1String("//"))) {
        return false;
    }
    if (slash > 0 && key.left(slash).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    return !penmark::settings::ini::HasLoneSurrogate(key) &&
           !penmark::settings::ini::HasLoneSurrogate(setting.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const penmark::settings::ini::ReadableData readable = penmark::settings::ini::Readable(file);
    (void)penmark::settings::ini::FindDamage(readable.data);
    (void)penmark::settings::ini::FindText(readable.data, QStringLiteral("Datas/Penmark1"));

    QList<penmark::settings::ini::StoredSetting> kept;
    for (const penmark::settings::ini::StoredSetting& setting :
         penmark::settings::ini::ReadAll(readable.data)) {
        if (ComesBackAsItWas(setting)) {
            kept.append(setting);
        }
    }
    // The store's check finds no loss where there is none.
    const QByteArray written = penmark::settings::ini::WriteAll(kept);
    if (!penmark::settings::ini::LostInWriting(kept).isEmpty()) {
        std::abort();
    }
    if (penmark::settings::ini::FindDamage(written) ||
        penmark::settings::ini::ScanUtf8(written).invalid != 0) {
        std::abort();
    }
    QHash<QString, QString> again;
    for (const penmark::settings::ini::StoredSetting& setting :
         penmark::settings::ini::ReadAll(written)) {
        again.insert(setting.fullKey, setting.text);
    }
    if (again.size() != kept.size()) {
        std::abort();
    }
    for (const penmark::settings::ini::StoredSetting& setting : kept) {
        const auto found = again.constFind(setting.fullKey);
        if (found == again.constEnd() || *found != setting.text) {
            std::abort();
        }
    }
    // A save copies the values already in their written form as they are: the same bytes as
    // reading and writing every value anew.
    if (readable.encoding != penmark::settings::ini::ReadableData::Encoding::Invalid &&
        penmark::settings::ini::WriteAll(
            penmark::settings::ini::ReadContent(readable.data, true).settings) !=
            penmark::settings::ini::WriteAll(penmark::settings::ini::ReadAll(readable.data))) {
        std::abort();
    }
    return 0;
}
