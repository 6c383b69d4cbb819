// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcmd/MailCheck.h"

#include <QChar>
#include <QHash>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/ucnv.h>

#include "textcmd/CharacterClasses.h"

// What fits is asked of ICU's encoders once for every character of the Basic Multilingual Plane
// (the first check builds a table of a byte a character from them, 64 KiB, of which a text
// touches the lines of the characters it has) and, for the few characters beyond it that
// come up, once each. A check then runs over the text sixteen units at a time: a block of
// printable ASCII and line ends is passed over at once, any other block is looked up in the
// table unit by unit without a branch, and only a block with a character that does not fit is
// looked at again. Lines and columns are counted only up to the findings that are listed.

namespace penmark::textcmd {

namespace {

using namespace chars;

// JIS X 0208's own rows: 1 to 8 (signs, letters, kana) and 16 to 84 (kanji).
bool IsJisRow(int row) {
    return (row >= 1 && row <= 8) || (row >= 16 && row <= 84);
}

class Encoders {
  public:
    Encoders() {
        iso2022jp_ = Open("ISO-2022-JP");
        eucJis_ = Open("ibm-954_P101-2007");
    }
    ~Encoders() {
        ucnv_close(iso2022jp_);
        ucnv_close(eucJis_);
    }
    Encoders(const Encoders&) = delete;
    Encoders& operator=(const Encoders&) = delete;

    bool Fits(char32_t c) {
        if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            return false;
        }
        UChar units[2];
        int32_t length = 0;
        if (c < 0x10000) {
            units[length++] = static_cast<UChar>(c);
        } else {
            units[length++] = static_cast<UChar>(0xD800 + ((c - 0x10000) >> 10));
            units[length++] = static_cast<UChar>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        unsigned char out[32];
        const int32_t written = Encode(iso2022jp_, units, length, out, sizeof out);
        if (c < 0x80) {
            return written == 1 && out[0] == c;
        }
        // ESC ( J: JIS X 0201 Roman (¥, ‾); ESC $ B: JIS X 0208.
        if (written >= 4 && out[0] == 0x1B && out[1] == '(' && out[2] == 'J') {
            return true;
        }
        if (written >= 5 && out[0] == 0x1B && out[1] == '$' && out[2] == 'B' &&
            IsJisRow(out[3] - 0x20)) {
            return true;
        }
        const int32_t euc = Encode(eucJis_, units, length, out, sizeof out);
        return euc == 2 && out[0] >= 0xA1 && out[0] <= 0xFE && out[1] >= 0xA1 && out[1] <= 0xFE &&
               IsJisRow(out[0] - 0xA0);
    }

  private:
    static UConverter* Open(const char* name) {
        UErrorCode error = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(name, &error);
        if (U_FAILURE(error) || converter == nullptr) {
            qFatal("ICU has no %s converter: %s", name, u_errorName(error));
        }
        ucnv_setFallback(converter, false);
        ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                              &error);
        return converter;
    }

    // The bytes of units as converter writes them, or -1 when it cannot.
    static int32_t Encode(UConverter* converter, const UChar* units, int32_t length,
                          unsigned char* out, std::size_t capacity) {
        ucnv_reset(converter);
        UErrorCode error = U_ZERO_ERROR;
        const int32_t written =
            ucnv_fromUChars(converter, reinterpret_cast<char*>(out), static_cast<int32_t>(capacity),
                            units, length, &error);
        return U_SUCCESS(error) ? written : -1;
    }

    UConverter* iso2022jp_;
    UConverter* eucJis_;
};

// The encoders and what they said, shared by every check.
class FitTable {
  public:
    FitTable() {
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (encoders_.Fits(c)) {
                fits_[c] = 1;
            }
        }
    }
    // 1 when the unit is a character of the plane that fits, else 0 (surrogates included).
    std::uint8_t Unit(char16_t c) const { return fits_[c]; }

    bool Fits(char32_t c) {
        if (c < 0x10000) {
            return Unit(static_cast<char16_t>(c)) != 0;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto known = beyond_.find(c);
        if (known != beyond_.end()) {
            return known->second;
        }
        const bool fits = encoders_.Fits(c);
        beyond_.emplace(c, fits);
        return fits;
    }

  private:
    Encoders encoders_;
    std::array<std::uint8_t, 0x10000> fits_{};
    std::mutex mutex_;
    std::unordered_map<char32_t, bool> beyond_;
};

FitTable& Table() {
    static FitTable table;
    return table;
}

// Whether every unit of block[0, 16) is printable ASCII, a tab or a line end.
bool PlainBlock(const char16_t* block) {
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8));
    const __m128i high = _mm_set1_epi16(0x7E);
    const __m128i low = _mm_set1_epi16(0x20);
    auto outside = [&](__m128i v) {
        // Above 0x7E, or below 0x20 and neither CR, LF nor tab.
        const __m128i above = _mm_subs_epu16(v, high);
        const __m128i below = _mm_subs_epu16(low, v);
        const __m128i allowed =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'\r')),
                                      _mm_cmpeq_epi16(v, _mm_set1_epi16(u'\n'))),
                         _mm_cmpeq_epi16(v, _mm_set1_epi16(u'\t')));
        return _mm_or_si128(above, _mm_andnot_si128(allowed, below));
    };
    const __m128i bad = _mm_or_si128(outside(a), outside(b));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(bad, _mm_setzero_si128())) == 0xFFFF;
#else
    for (int k = 0; k < 16; ++k) {
        const char16_t c = block[k];
        if (c > 0x7E || (c < 0x20 && c != u'\r' && c != u'\n' && c != u'\t')) {
            return false;
        }
    }
    return true;
#endif
}

// The first unit at or after from that starts a character the mail cannot carry; n when none.
qsizetype NextUnfit(FitTable& table, const char16_t* in, qsizetype n, qsizetype from,
                    qsizetype& units) {
    qsizetype i = from;
    while (true) {
        for (; i + 16 <= n; i += 16) {
            if (PlainBlock(in + i)) {
                continue;
            }
            std::uint8_t all = 1;
            for (int k = 0; k < 16; ++k) {
                all &= table.Unit(in[i + k]);
            }
            if (all == 0) {
                break;
            }
        }
        const qsizetype blockEnd = std::min(n, i + 16);
        for (; i < blockEnd; ++i) {
            if (table.Unit(in[i]) != 0) {
                continue;
            }
            const char32_t c = CodePointAt(QStringView(in, n), i, units);
            if (units == 1 || !table.Fits(c)) {
                return i;
            }
            ++i;  // a pair that fits
        }
        if (i >= n) {
            units = 0;
            return n;
        }
    }
}

bool IsHalfWidthKana(char32_t c) {
    return c >= 0xFF66 && c <= 0xFF9D;
}

// The units of the finding that starts at p with a character of first units: the marks and
// joined characters after it.
qsizetype FindingLength(QStringView text, qsizetype p, qsizetype first) {
    const char32_t base = CodePointAt(text, p, first);
    qsizetype end = p + first;
    std::uint8_t before = ClassOf(base);
    while (end < text.size()) {
        qsizetype units = 1;
        const char32_t c = CodePointAt(text, end, units);
        const std::uint8_t classes = ClassOf(c);
        const bool soundMark = (c == 0xFF9E || c == 0xFF9F) && IsHalfWidthKana(base);
        // A joiner joins the character after it, but never a line end, nor an LF.
        const bool lineEnd = c == u'\r' || c == u'\n';
        if (lineEnd || ((classes & kExtending) == 0 && (before & kJoiner) == 0 && !soundMark)) {
            break;
        }
        end += units;
        before = classes;
    }
    return end - p;
}

bool AllFit(QStringView text) {
    FitTable& table = Table();
    for (qsizetype i = 0; i < text.size();) {
        qsizetype units = 1;
        const char32_t c = CodePointAt(text, i, units);
        if (!table.Fits(c)) {
            return false;
        }
        i += units;
    }
    return true;
}

// Replacements from one check, asked once for each finding's characters.
class Replacements {
  public:
    QString For(const QString& characters) {
        auto known = known_.constFind(characters);
        if (known == known_.cend()) {
            known = known_.insert(characters, MailReplacement(characters));
        }
        return known.value();
    }

  private:
    QHash<QString, QString> known_;
};

// Signs whose compatibility form the mail cannot carry, or has none, but another form of which
// it can: the full-width signs of JIS X 0208 for the Latin-1 ones, the spacing sound marks for
// the half-width ones standing alone.
char32_t TableReplacement(char32_t c) {
    switch (c) {
        case 0x00A2:
            return 0xFFE0;  // ¢ → ￠
        case 0x00A3:
            return 0xFFE1;  // £ → ￡
        case 0x00AC:
            return 0xFFE2;  // ¬ → ￢
        case 0xFF9E:
            return 0x309B;  // ﾞ → ゛
        case 0xFF9F:
            return 0x309C;  // ﾟ → ゜
        default:
            return 0;
    }
}

// Calls found(position, length) for every finding of text, in order.
template <typename Found>
void ForEachFinding(QStringView text, Found found) {
    FitTable& table = Table();
    qsizetype i = 0;
    while (true) {
        qsizetype units = 0;
        const qsizetype p = NextUnfit(table, text.utf16(), text.size(), i, units);
        if (p >= text.size()) {
            return;
        }
        const qsizetype length = FindingLength(text, p, units);
        i = p + length;
        found(p, length);
    }
}

}  // namespace

bool FitsIso2022Jp(char32_t c) {
    return Table().Fits(c);
}

QString MailReplacement(QStringView characters) {
    if (characters.isEmpty()) {
        return QString();
    }
    qsizetype units = 1;
    const char32_t first = CodePointAt(characters, 0, units);
    QString candidate;
    if (const char32_t sign = TableReplacement(first); sign != 0 && units == characters.size()) {
        candidate = QString::fromUcs4(&sign, 1);
    } else {
        const QString compatible = characters.toString().normalized(QString::NormalizationForm_KC);
        if (QChar::decompositionTag(first) == QChar::Circle) {
            candidate = QLatin1Char('(') + compatible + QLatin1Char(')');
        } else if (compatible != characters) {
            candidate = compatible;
        }
    }
    if (candidate.isEmpty() || !AllFit(candidate)) {
        return QString();
    }
    return candidate;
}

MailCheckResult MailCheck(const QString& text, qsizetype listLimit) {
    MailCheckResult result;
    const QStringView view(text);
    const char16_t* const in = view.utf16();
    const qsizetype n = text.size();
    Replacements replacements;

    // Lines counted up to counted: line, and the start of that line.
    qsizetype counted = 0;
    qsizetype line = 1;
    qsizetype lineStart = 0;
    // The column of columnAt, in the line that starts at lineStart.
    qsizetype columnAt = 0;
    qsizetype column = 1;

    ForEachFinding(view, [&](qsizetype p, qsizetype length) {
        ++result.total;
        const QString characters = view.sliced(p, length).toString();
        const QString replacement = replacements.For(characters);
        if (!replacement.isEmpty()) {
            ++result.replaceable;
        }
        if (static_cast<qsizetype>(result.findings.size()) >= listLimit) {
            return;
        }
        for (qsizetype cr = view.indexOf(QChar(u'\r'), counted); cr >= 0 && cr < p;
             cr = view.indexOf(QChar(u'\r'), cr + 1)) {
            ++line;
            lineStart = cr + 1 < n && in[cr + 1] == u'\n' ? cr + 2 : cr + 1;
        }
        counted = p;
        if (columnAt < lineStart) {
            columnAt = lineStart;
            column = 1;
        }
        for (; columnAt < p; ++columnAt) {
            const bool secondOfPair = in[columnAt] >= 0xDC00 && in[columnAt] < 0xE000 &&
                                      columnAt > lineStart && in[columnAt - 1] >= 0xD800 &&
                                      in[columnAt - 1] < 0xDC00;
            if (!secondOfPair) {
                ++column;
            }
        }
        MailFinding finding;
        finding.position = p;
        finding.length = length;
        finding.line = line;
        finding.column = column;
        finding.text = characters;
        finding.replacement = replacement;
        result.findings.push_back(std::move(finding));
    });
    return result;
}

QString ReplaceForMail(const QString& text) {
    const QStringView view(text);
    Replacements replacements;
    QString out;
    bool replaced = false;
    qsizetype copied = 0;
    ForEachFinding(view, [&](qsizetype p, qsizetype length) {
        const QString replacement = replacements.For(view.sliced(p, length).toString());
        if (replacement.isEmpty()) {
            return;
        }
        if (!replaced) {
            out.reserve(text.size() + text.size() / 16);
            replaced = true;
        }
        out.append(view.sliced(copied, p - copied));
        out.append(replacement);
        copied = p + length;
    });
    if (!replaced) {
        return text;
    }
    out.append(view.sliced(copied));
    return out;
}

}  // namespace penmark::textcmd
