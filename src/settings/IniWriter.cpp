// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniWriter.h"

#include <QHash>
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

// A text as QSettings writes a string value: "@" doubled at the start, NUL characters kept
// through "@String(...)", C escapes for control characters, quotes when the text holds ';', ','
// or '=' or begins or ends with a space, the rest in UTF-8.
void AppendEscapedText(const QString& text, QByteArray& out) {
    QString value = text;
    if (value.contains(QChar(0))) {
        value = QStringLiteral("@String(") + value + u')';
    } else if (value.startsWith(u'@')) {
        value.prepend(u'@');
    }
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QChar qc : value) {
        const char16_t c = qc.unicode();
        if (c == u';' || c == u',' || c == u'=') {
            needsQuotes = true;
        }
        if (escapeNextIfHexDigit && IsHexDigit(c)) {
            AppendHexEscape(c, out);
            continue;
        }
        escapeNextIfHexDigit = false;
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
            default:
                if (c <= 0x1F) {
                    AppendHexEscape(c, out);
                    escapeNextIfHexDigit = true;
                } else {
                    out += toUtf8(QStringView(&qc, 1));
                }
        }
    }
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

}  // namespace

void Put(QList<StoredSetting>& settings, const QString& fullKey, const QString& text) {
    for (StoredSetting& setting : settings) {
        if (setting.fullKey == fullKey) {
            setting.text = text;
            return;
        }
    }
    settings.append({fullKey, text});
}

QByteArray WriteAll(const QList<StoredSetting>& settings) {
    // Sections in the order of their names, each with its keys in the order of their names.
    QMap<QString, QMap<QString, QString>> sections;
    for (const StoredSetting& setting : settings) {
        QString section;
        QString key = setting.fullKey;
        const qsizetype slash = key.indexOf(u'/');
        if (slash != -1) {
            section = key.left(slash);
            key.remove(0, slash + 1);
        }
        sections[section].insert(key, setting.text);
    }
    QByteArray out;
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
            AppendEscapedText(key.value(), out);
            out += '\n';
        }
    }
    return out;
}

QStringList LostInWriting(const QList<StoredSetting>& settings, const QByteArray& written) {
    QHash<QString, QString> readBack;
    for (const StoredSetting& setting : ReadAll(written)) {
        readBack.insert(setting.fullKey, setting.text);
    }
    QStringList lost;
    for (const StoredSetting& setting : settings) {
        const auto found = readBack.constFind(setting.fullKey);
        if (found == readBack.constEnd() || *found != setting.text) {
            lost.append(setting.fullKey);
        }
    }
    return lost;
}

}  // namespace penmark::settings::ini
