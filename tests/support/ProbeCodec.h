// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Texts pass between the settings tests and the probe program as the hexadecimal digits of their
// UTF-16 code units, four per unit, so that every character (CR, LF, NUL, blanks, surrogates)
// crosses the process boundary unchanged.
namespace penmark::probe {

inline QString ToHex(QStringView text) {
    QString hex;
    hex.reserve(text.size() * 4);
    for (const QChar c : text) {
        hex += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return hex;
}

inline std::optional<QString> FromHex(QStringView hex) {
    if (hex.size() % 4 != 0) {
        return std::nullopt;
    }
    QString text;
    text.reserve(hex.size() / 4);
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        bool ok = false;
        const ushort unit = hex.sliced(i, 4).toUShort(&ok, 16);
        if (!ok) {
            return std::nullopt;
        }
        text += QChar(unit);
    }
    return text;
}

// The keys that the configuration window saves together.
inline QStringList ConfigurationKeys() {
    return {QStringLiteral("Penmark1"),  QStringLiteral("Penmark2"),  QStringLiteral("Penmark3"),
            QStringLiteral("Sign1Menu"), QStringLiteral("Sign2Menu"), QStringLiteral("Sign3Menu"),
            QStringLiteral("ADSymbol"),  QStringLiteral("DSymbol"),   QStringLiteral("TelSign")};
}

// The value that the probe's save number generation gives key: long enough that a save takes a
// moment, and different in every save.
inline QString CycleValue(const QString& key, int generation) {
    return QStringLiteral("%1 #%2\r\n").arg(key).arg(generation) +
           QString(3000, QChar(u'あ' + generation % 50));
}

}  // namespace penmark::probe
