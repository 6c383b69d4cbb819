// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the mail check: the input is a text in UTF-16 (any code units: CR, LF,
// lone surrogates, marks, joiners, emoji). Asked through Qt's own encoders and decoders, whether
// each character survives a trip through ISO-2022-JP as ASCII, JIS X 0201 Roman or JIS X 0208 in
// its own rows (or through EUC-JP in JIS's mapping, in those rows): every finding must begin with a
// character that does not, every character outside the findings must, each finding's line and
// column must be where it is, every replacement must survive whole, and the text with the
// replacements made must be found to hold just the findings that have none.

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include "FuzzInput.h"
#include "textcmd/MailCheck.h"

namespace {

using penmark::fuzz::Fail;
using penmark::fuzz::Utf16;
using namespace penmark::textcmd;

bool JisRow(int row) {
    return (row >= 1 && row <= 8) || (row >= 16 && row <= 84);
}

// Whether the code point goes through the encoder called name and back through its decoder
// unchanged, as the bytes accepted says.
template <typename Accepted>
bool RoundTrip(const char* name, const QString& character, Accepted accepted) {
    QStringEncoder encoder(name, QStringConverter::Flag::Stateless);
    QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
    if (!encoder.isValid() || !decoder.isValid()) {
        std::abort();  // this Qt has no such converter: nothing could be checked
    }
    const QByteArray bytes = encoder.encode(character);
    if (encoder.hasError() || !accepted(bytes)) {
        return false;
    }
    const QString back = decoder.decode(bytes);
    return !decoder.hasError() && back == character;
}

bool Carried(char32_t c) {
    static std::unordered_map<char32_t, bool> known;
    const auto found = known.find(c);
    if (found != known.end()) {
        return found->second;
    }
    bool carried = false;
    const QString character = QString::fromUcs4(&c, 1);
    if (c < 0x80) {
        // ASCII as itself; the encoding's own controls (ESC, SO, SI) are refused.
        carried = RoundTrip("ISO-2022-JP", character, [c](const QByteArray& bytes) {
            return bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) == c;
        });
    } else if (!(c >= 0xD800 && c < 0xE000)) {
        carried = RoundTrip("ISO-2022-JP", character, [](const QByteArray& bytes) {
            // ESC ( J: JIS X 0201 Roman; ESC $ B: JIS X 0208, in its own rows.
            if (bytes.startsWith("\x1b(J")) {
                return true;
            }
            return bytes.size() >= 5 && bytes.startsWith("\x1b$B") &&
                   JisRow(static_cast<unsigned char>(bytes[3]) - 0x20);
        });
        carried = carried || RoundTrip("ibm-954_P101-2007", character, [](const QByteArray& bytes) {
                      if (bytes.size() != 2) {
                          return false;
                      }
                      const auto lead = static_cast<unsigned char>(bytes[0]);
                      const auto trail = static_cast<unsigned char>(bytes[1]);
                      return lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE &&
                             JisRow(lead - 0xA0);
                  });
    }
    known.emplace(c, carried);
    return carried;
}

// The code point at i, and its units (a lone surrogate is one).
char32_t At(QStringView text, qsizetype i, qsizetype& units) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1].unicode());
    }
    units = 1;
    return c;
}

bool AllCarried(QStringView text) {
    for (qsizetype i = 0; i < text.size();) {
        qsizetype units = 1;
        if (!Carried(At(text, i, units))) {
            return false;
        }
        i += units;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = Utf16(data, size);
    const MailCheckResult result = MailCheck(text, kMailListDefault);
    Fail(result.total != static_cast<qsizetype>(result.findings.size()));

    // The text walked once: lines, columns, and the findings in turn.
    qsizetype line = 1;
    qsizetype column = 1;
    size_t next = 0;  // the next finding
    qsizetype replaceable = 0;
    QString replaced;  // the text with the replacements made
    QString left;      // the findings without one, one after another
    for (qsizetype i = 0; i < text.size();) {
        if (next < result.findings.size() && result.findings[next].position == i) {
            const MailFinding& finding = result.findings[next++];
            qsizetype units = 1;
            Fail(finding.length < 1 || i + finding.length > text.size());
            Fail(Carried(At(text, i, units)) || units > finding.length);
            Fail(finding.line != line || finding.column != column);
            Fail(finding.text != QStringView(text).sliced(i, finding.length));
            if (!finding.replacement.isEmpty()) {
                Fail(!AllCarried(finding.replacement));
                ++replaceable;
                replaced += finding.replacement;
            } else {
                replaced += finding.text;
                left += finding.text;
            }
            // Its characters' columns; no line end is part of a finding.
            for (qsizetype k = i; k < i + finding.length;) {
                qsizetype kUnits = 1;
                At(text, k, kUnits);
                Fail(text[k] == u'\r');
                ++column;
                k += kUnits;
            }
            i += finding.length;
            continue;
        }
        qsizetype units = 1;
        Fail(!Carried(At(text, i, units)));
        replaced += QStringView(text).sliced(i, units);
        if (text[i] == u'\r') {
            ++line;
            column = 1;
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                replaced += QChar(u'\n');
                ++i;
            }
        } else {
            ++column;
        }
        i += units;
    }
    Fail(next != result.findings.size() || replaceable != result.replaceable);

    // Replacing leaves just the findings without a replacement.
    const QString out = ReplaceForMail(text);
    Fail(out != replaced);
    QString found;
    for (const MailFinding& finding : MailCheck(out, kMailListDefault).findings) {
        found += finding.text;
    }
    Fail(found != left);
    return 0;
}
