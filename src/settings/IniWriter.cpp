// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniWriter.h"

#include <QMap>
#include <QStringEncoder>

// The escapes and the order are those of qsettings.cpp in Qt 6.4 (iniEscapedKey,
// iniEscapedString, variantToString, writeIniFile); tst_iniwriter holds them against QSettings.
// QSettings of Qt 6.4 writes the sections, and the keys in each, in the order of their names.

namespace penmark::settings::ini {

namespace {

bool IsAsciiLetterOrDigit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

void AppendEscapedKey(const QString& key, QByteArray& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if (IsAsciiLetterOrDigit(c) || c == u'_' || c == u'-' || c == u'.') {
            out += static_cast<char>(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += kHex[c / 16];
            out += kHex[c % 16];
        } else {
            out += "%U";
            out += kHex[(c >> 12) & 0xF];
            out += kHex[(c >> 8) & 0xF];
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        }
    }
}

void AppendHexEscape(char16_t c, QByteArray& out) {
    out += "\\x";
    out += QByteArray::number(static_cast<uint>(c), 16);
}

// Whether the writer passes c on as UTF-8 as it is (no escape, no effect on quoting).
bool IsPlain(char16_t c) {
    return c > 0x1F && c != u'"' && c != u'\\' && c != u';' && c != u',' && c != u'=';
}

// A text as QSettings writes a string value: "@" doubled at the start, NUL characters kept
// through "@String(...)", C escapes for control characters, quotes when the text holds ';', ','
// or '=' or begins or ends with a space, the rest in UTF-8. Runs of plain characters go into the
// output at once, so that a large value is written at the speed of its conversion to UTF-8.
void AppendEscapedText(const QString& text, QByteArray& out) {
    QStringView value = text;
    QString wrapped;
    if (value.contains(QChar(0))) {
        wrapped = QStringLiteral("@String(") + text + u')';
        value = wrapped;
    } else if (value.startsWith(u'@')) {
        wrapped = u'@' + text;
        value = wrapped;
    }
    const bool needsQuotes = value.contains(u';') || value.contains(u',') || value.contains(u'=');
    const qsizetype start = out.size();
    if (needsQuotes) {
        out += '"';
    }
    out.reserve(out.size() + value.size() + value.size() / 2 + 2);
    bool escapeNextIfHexDigit = false;
    // One encoder for the whole value: a surrogate pair that an escape does not split is one
    // character, whatever run it falls in.
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    const qsizetype size = value.size();
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = value[i].unicode();
        if (escapeNextIfHexDigit && IsHexDigit(c)) {
            AppendHexEscape(c, out);
            ++i;
            continue;
        }
        escapeNextIfHexDigit = false;
        if (IsPlain(c)) {
            qsizetype j = i + 1;
            while (j < size && IsPlain(value[j].unicode())) {
                ++j;
            }
            out += toUtf8(value.sliced(i, j - i));
            i = j;
            continue;
        }
        ++i;
        switch (c) {
            case u'\0':
                out += "\\0";
                escapeNextIfHexDigit = true;
                break;
            case u'\a':
                out += "\\a";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            case u'\v':
                out += "\\v";
                break;
            case u'"':
            case u'\\':
                out += '\\';
                out += static_cast<char>(c);
                break;
            case u';':
            case u',':
            case u'=':
                out += static_cast<char>(c);
                break;
            default:
                AppendHexEscape(c, out);
                escapeNextIfHexDigit = true;
        }
    }
    if (needsQuotes) {
        out += '"';
    } else if (start < out.size() && (out.at(start) == ' ' || out.back() == ' ')) {
        out.insert(start, '"');
        out += '"';
    }
}

}  // namespace

void Put(QList<StoredSetting>& settings, const QString& fullKey, const QString& text) {
    for (StoredSetting& setting : settings) {
        if (setting.fullKey == fullKey) {
            setting.text = text;
            setting.written.reset();
            return;
        }
    }
    settings.append({fullKey, text, std::nullopt});
}

QByteArray WriteAll(const QList<StoredSetting>& settings) {
    // Sections in the order of their names, each with its keys in the order of their names.
    QMap<QString, QMap<QString, const StoredSetting*>> sections;
    for (const StoredSetting& setting : settings) {
        QString section;
        QString key = setting.fullKey;
        const qsizetype slash = key.indexOf(u'/');
        if (slash != -1) {
            section = key.left(slash);
            key.remove(0, slash + 1);
        }
        sections[section].insert(key, &setting);
    }
    QByteArray out;
    qsizetype estimate = 0;
    for (const StoredSetting& setting : settings) {
        estimate += setting.fullKey.size() + 2 +
                    (setting.written ? setting.written->size() : setting.text.size() * 3);
    }
    out.reserve(estimate + 64 * sections.size());
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        QByteArray header;
        AppendEscapedKey(section.key(), header);
        if (header.isEmpty()) {
            header = "[General]";
        } else if (header.compare("general", Qt::CaseInsensitive) == 0) {
            header = "[%General]";
        } else {
            header = '[' + header + ']';
        }
        if (section != sections.cbegin()) {
            out += '\n';
        }
        out += header;
        out += '\n';
        for (auto key = section->cbegin(); key != section->cend(); ++key) {
            AppendEscapedKey(key.key(), out);
            out += '=';
            if (const StoredSetting* setting = key.value(); setting->written) {
                out += *setting->written;
            } else {
                AppendEscapedText(setting->text, out);
            }
            out += '\n';
        }
    }
    return out;
}

bool HasLoneSurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return true;
        }
    }
    return false;
}

QStringList LostInWriting(const QList<StoredSetting>& settings) {
    // Every text without half of a surrogate pair comes back as it was written (the escapes
    // above cover every other character); a key is tried on its own, with no text, so that a
    // large file is not read back whole.
    QStringList lost;
    for (const StoredSetting& setting : settings) {
        const QList<StoredSetting> back =
            ReadAll(WriteAll({{setting.fullKey, QString(), std::nullopt}}));
        if (back.size() != 1 || back.first().fullKey != setting.fullKey ||
            (!setting.written && HasLoneSurrogate(setting.text))) {
            lost.append(setting.fullKey);
        }
    }
    return lost;
}

}  // namespace penmark::settings::ini
