// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reading the settings file's INI text the way QSettings reads it, for what the store needs
// beyond QSettings.
namespace penmark::settings::ini {

// The text that the file's data gives fullKey ("Datas/Penmark1"), from the last line that sets
// it, or nullopt when no line does. The value is unescaped as QSettings unescapes it ("\r\n",
// quotes, "@@" for "@", ...), except that a comma outside quotes stays a comma: the line
// "Penmark1=Regards, Taro", a list to QSettings, gives "Regards, Taro".
std::optional<QString> FindText(QByteArrayView data, const QString& fullKey);

// One key of the file as QSettings reads it: the full key ("Datas/Penmark1") and its text (as
// FindText gives it).
struct StoredSetting {
    QString fullKey;
    QString text;
    // From ReadContent with keepWritten: the value's bytes in the data, when they are exactly
    // what WriteAll writes for its text; text is then left empty, and WriteAll copies these
    // bytes. Valid while the data is.
    std::optional<QByteArrayView> written;
};

// Every key of the file, each once, with its last value.
QList<StoredSetting> ReadAll(QByteArrayView data);

// Where QSettings would report a format error for the data (a section header without "]", a
// line that is neither a setting nor a comment), described for the user ("line 3 is neither a
// setting nor a comment"); nullopt when QSettings can parse all of it. QSettings drops such lines
// when it writes the file again.
std::optional<QString> FindDamage(QByteArrayView data);

// What one reading of the file finds: ReadAll's keys, FindDamage's verdict, and the keys that
// more than one line sets (each once, in the order of their first repetition); of those only
// the last line's value is in settings.
struct IniContent {
    QList<StoredSetting> settings;
    std::optional<QString> damage;
    QStringList repeatedKeys;
};
// With keepWritten, a value whose bytes are already in the form WriteAll gives it (most are) is
// not unescaped: written holds its bytes (for a save, which writes it again as it is).
IniContent ReadContent(QByteArrayView data, bool keepWritten = false);

// Line number (from 1) of the byte at pos; CR LF, LF and a lone CR each end a line.
int LineNumberAt(QByteArrayView data, qsizetype pos);

}  // namespace penmark::settings::ini
