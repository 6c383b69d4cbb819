// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniReader.h"

#include <QHash>
#include <QList>
#include <QStringDecoder>

#include <algorithm>

// This reads the file the way the INI reader of QSettings in Qt 6.4 does (qsettings.cpp:
// readIniLine, readIniFile, readIniSection, iniUnescapedKey, iniUnescapedStringList,
// stringToVariant): the same line ends, comments, quotes, section and key names, escapes and
// format errors. tst_inireader holds it against QSettings itself. The one difference is meant:
// where QSettings splits a value at its commas into a list, this reader keeps the commas.

namespace penmark::settings::ini {

namespace {

bool IsIniSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes a line's scan stops at, in a table: a large value is scanned at memory speed.
struct SpecialTable {
    bool special[256] = {};
    constexpr SpecialTable() {
        for (const char c : {'\n', '\r', '"', ';', '=', '\\'}) {
            special[static_cast<unsigned char>(c)] = true;
        }
    }
};
constexpr SpecialTable kSpecial;

bool IsIniSpecial(char c) {
    return kSpecial.special[static_cast<unsigned char>(c)];
}

// The bytes that WriteAll copies into a value as they are: UTF-8 of every character from
// U+0020 on but '"', '\\' and the ';', ',' and '=' that make it quote the value.
struct PlainTable {
    bool plain[256] = {};
    constexpr PlainTable() {
        for (int c = 0x20; c < 256; ++c) {
            plain[c] = c != '"' && c != '\\' && c != ';' && c != ',' && c != '=';
        }
    }
};
constexpr PlainTable kPlain;

// Whether raw, a value's bytes in data that is all UTF-8, is exactly what WriteAll writes for
// the text it reads as: plain bytes and the escapes \\r, \\n, \\t, \\a, \\b, \\f, \\v, \\" and
// \\\\, neither beginning with "@" nor beginning or ending with a space. Anything else (quotes, hex
// and octal escapes, ...) is unescaped and written again.
bool IsWrittenForm(QByteArrayView raw) {
    const qsizetype size = raw.size();
    if (size > 0 && (raw[0] == '@' || raw[0] == ' ' || raw[size - 1] == ' ')) {
        return false;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (kPlain.plain[c]) {
            continue;
        }
        if (c != '\\' || i + 1 == size) {
            return false;
        }
        switch (raw[++i]) {
            case 'r':
            case 'n':
            case 't':
            case 'a':
            case 'b':
            case 'f':
            case 'v':
            case '"':
            case '\\':
                break;
            default:
                return false;
        }
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The character that a backslash and c stand for ("\\n": LF), or 0 when c is none of these.
char SimpleEscape(char c) {
    static constexpr char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                           {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                           {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    for (const auto& escape : kEscapes) {
        if (escape[0] == c) {
            return escape[1];
        }
    }
    return 0;
}

int OctValue(char c) {
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

struct IniLine {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equalsPos = -1;  // offset of the '=' that ends the key, relative to start; -1: none
};

// Passes over the character after a backslash at data[i]; an escaped CR LF or LF CR counts as
// one character. Returns the index after it.
qsizetype SkipEscapedCharacter(QByteArrayView data, qsizetype i) {
    const qsizetype size = data.size();
    if (i < size) {
        const char escaped = data[i++];
        if (i < size) {
            const char next = data[i];
            if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n')) {
                ++i;
            }
        }
    }
    return i;
}

// Passes over the rest of a comment line from data[i] on and the blanks after it. Returns where
// the next line starts.
qsizetype SkipComment(QByteArrayView data, qsizetype i) {
    const qsizetype size = data.size();
    while (i < size && data[i] != '\n' && data[i] != '\r') {
        ++i;
    }
    while (i < size && IsIniSpace(data[i])) {
        ++i;
    }
    return i;
}

// The next logical line from pos on. A line ends at a line break outside quotes; a ';' outside
// quotes ends it too, and a line that begins with ';' is a comment and is skipped. Returns false
// at the end of the data.
bool NextIniLine(QByteArrayView data, qsizetype& pos, IniLine& line) {
    const qsizetype size = data.size();
    bool inQuotes = false;
    qsizetype equalsPos = -1;
    qsizetype start = pos;
    while (start < size && IsIniSpace(data[start])) {
        ++start;
    }
    qsizetype i = start;
    bool ended = false;
    while (!ended) {
        while (i < size && !IsIniSpecial(data[i])) {
            ++i;
        }
        if (i == size) {
            break;
        }
        const char c = data[i++];
        const bool firstOfLine = i == start + 1;
        if (c == '=') {
            if (!inQuotes && equalsPos == -1) {
                equalsPos = i - 1;
            }
        } else if (c == '\\') {
            i = SkipEscapedCharacter(data, i);
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (firstOfLine) {
            // A line break at the start of the line is passed over; a ';' there begins a comment.
            start = c == ';' ? SkipComment(data, i) : start + 1;
            i = std::max(i, start);
        } else if (!inQuotes) {
            // A line break or a ';' outside quotes ends the line.
            --i;
            ended = true;
        }
    }
    pos = i;
    line.start = start;
    line.length = i - start;
    line.equalsPos = equalsPos == -1 ? -1 : equalsPos - start;
    return line.length > 0;
}

// A section or key name from the file: UTF-8 with %XX and %UXXXX escapes, and '\' for '/'.
QString UnescapeIniKey(QByteArrayView key) {
    const QString decoded = QString::fromUtf8(key);
    const qsizetype size = decoded.size();
    QString result;
    result.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const QChar c = decoded[i];
        if (c == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i == size - 1) {
            result += c;
            ++i;
            continue;
        }
        qsizetype firstDigit = i + 1;
        qsizetype digits = 2;
        if (decoded[i + 1] == u'U') {
            ++firstDigit;
            digits = 4;
        }
        if (firstDigit + digits > size) {
            result += u'%';
            ++i;
            continue;
        }
        bool ok = false;
        const ushort code = QStringView(decoded).sliced(firstDigit, digits).toUShort(&ok, 16);
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = firstDigit + digits;
    }
    return result;
}

// The name a section header gives its keys ("Datas/"), empty for the general section.
QString SectionPrefix(QByteArrayView header) {
    const QByteArrayView name = header.trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0) {
        return QString();
    }
    if (name.compare("%general", Qt::CaseInsensitive) == 0) {
        return QString::fromLatin1(name.sliced(1)) + u'/';
    }
    return UnescapeIniKey(name) + u'/';
}

void ChopTrailingBlanks(QString& text, qsizetype limit) {
    qsizetype n = text.size();
    while (n > limit && (text[n - 1] == u' ' || text[n - 1] == u'\t')) {
        --n;
    }
    text.truncate(n);
}

// \x and the hexadecimal digits after it, from raw[i] on: one UTF-16 unit, the digits taken as
// far as they go (only the last four count). \x without a digit stands for nothing. Returns the
// index after the escape.
qsizetype AppendHexEscape(QByteArrayView raw, qsizetype i, QString& result) {
    if (i < raw.size() && HexValue(raw[i]) != -1) {
        char16_t code = 0;
        while (i < raw.size() && HexValue(raw[i]) != -1) {
            code = static_cast<char16_t>((code << 4) + HexValue(raw[i]));
            ++i;
        }
        result += QChar(code);
    }
    return i;
}

// An octal escape whose first digit was first, the rest from raw[i] on.
qsizetype AppendOctalEscape(QByteArrayView raw, qsizetype i, int first, QString& result) {
    char16_t code = static_cast<char16_t>(first);
    while (i < raw.size() && OctValue(raw[i]) != -1) {
        code = static_cast<char16_t>((code << 3) + OctValue(raw[i]));
        ++i;
    }
    result += QChar(code);
    return i;
}

// An escaped line break continues the value on the next line: the break stands for nothing, and
// a CR LF or LF CR counts as one. lineBreak is the escaped character, raw[i] the one after it.
qsizetype SkipEscapedLineBreak(QByteArrayView raw, qsizetype i, char lineBreak) {
    if (i < raw.size()) {
        const char next = raw[i];
        if ((next == '\n' || next == '\r') && next != lineBreak) {
            ++i;
        }
    }
    return i;
}

// The escape after a backslash, from raw[i] on: appends what it stands for and returns the index
// after it. A backslash at the end of the value stands for nothing, and so does one before a
// character that is no escape (both are dropped).
qsizetype AppendEscape(QByteArrayView raw, qsizetype i, QString& result) {
    if (i >= raw.size()) {
        return i;
    }
    const char e = raw[i++];
    if (const char simple = SimpleEscape(e); simple != 0) {
        result += QLatin1Char(simple);
        return i;
    }
    if (e == 'x') {
        return AppendHexEscape(raw, i, result);
    }
    if (const int digit = OctValue(e); digit != -1) {
        return AppendOctalEscape(raw, i, digit, result);
    }
    if (e == '\n' || e == '\r') {
        return SkipEscapedLineBreak(raw, i, e);
    }
    return i;
}

// The text of a value as the INI reader unescapes it, but with a comma as an ordinary character:
// quotes group, blanks around the value are dropped unless quoted, backslash escapes (\n, \r, \t,
// \", \\, \xHH.., octal, ...) stand for their characters, the rest is UTF-8.
QString UnescapeIniText(QByteArrayView raw) {
    QString result;
    result.reserve(raw.size());
    // Stateless: a sequence cut short at the end of the value becomes U+FFFD instead of vanishing.
    // A U+FEFF is a character of the value like any other, wherever it stands.
    QStringDecoder fromUtf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                      QStringConverter::Flag::ConvertInitialBom);
    const qsizetype size = raw.size();
    qsizetype i = 0;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype chopLimit = 0;

    const auto skipBlanks = [&] {
        while (i < size && (raw[i] == ' ' || raw[i] == '\t')) {
            ++i;
        }
    };

    skipBlanks();
    while (i < size) {
        const char c = raw[i];
        if (c == '\\') {
            i = AppendEscape(raw, i + 1, result);
            // Blanks before an escape, or made by one, are part of the value.
            chopLimit = result.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = result.size();
            }
        } else {
            qsizetype j = i + 1;
            while (j < size && raw[j] != '\\' && raw[j] != '"') {
                ++j;
            }
            // Decoded in place: UTF-8 never gives more UTF-16 units than it has bytes.
            const qsizetype before = result.size();
            result.resize(before + (j - i));
            const QChar* end =
                fromUtf8.appendToBuffer(result.data() + before, raw.sliced(i, j - i));
            result.truncate(end - result.constData());
            i = j;
        }
    }
    if (!quoted) {
        ChopTrailingBlanks(result, chopLimit);
    }
    return result;
}

// The text a stored value stands for: "@@" at the start is an escaped "@", "@String(...)" holds
// a text with NUL characters. Any other value is taken as written.
QString StoredText(const QString& unescaped) {
    if (unescaped.startsWith(u'@')) {
        if (unescaped.startsWith(QLatin1String("@String(")) && unescaped.endsWith(u')')) {
            return unescaped.sliced(8).chopped(1);
        }
        if (unescaped.startsWith(QLatin1String("@@"))) {
            return unescaped.sliced(1);
        }
    }
    return unescaped;
}

// A stretch of the file whose lines belong to one section. QSettings first finds the section
// headers, then reads the lines of each section on their own.
struct SectionPart {
    QString prefix;           // "Datas/", empty for the general section
    qsizetype firstLine = 0;  // index of its first line in ParsedIni::lines
    qsizetype endLine = 0;    // index after its last line
};

// The file's lines, read once: every line that is not a section header (offsets into the whole
// data), and the sections they belong to in file order.
struct ParsedIni {
    QList<IniLine> lines;
    QList<SectionPart> parts;
    qsizetype unclosedHeader = -1;  // where the first header without "]" starts, or -1
};

// The lines of data from pos on, up to end, appended to lines; header lines are passed to
// onHeader(line, posAfter) instead.
template <typename OnHeader>
void ScanLines(QByteArrayView data, qsizetype pos, QList<IniLine>& lines, OnHeader onHeader) {
    IniLine line;
    while (NextIniLine(data, pos, line)) {
        if (data[line.start] == '[') {
            onHeader(line, pos);
        } else {
            lines.append(line);
        }
    }
}

ParsedIni Parse(QByteArrayView data) {
    ParsedIni parsed;
    QString prefix;
    qsizetype firstLine = 0;
    qsizetype generalEnd = data.size();
    // A UTF-8 byte order mark is passed over when looking for headers, yet it stays at the start
    // of the general section's lines: "\xef\xbb\xbf[Datas]" is a header and a line without "=".
    const bool byteOrderMark = data.startsWith("\xef\xbb\xbf");
    ScanLines(data, byteOrderMark ? 3 : 0, parsed.lines, [&](const IniLine& header, qsizetype) {
        if (parsed.parts.isEmpty()) {
            generalEnd = header.start;
        }
        parsed.parts.append({prefix, firstLine, parsed.lines.size()});
        const QByteArrayView text = data.sliced(header.start, header.length);
        qsizetype close = text.indexOf(']');
        if (close < 0) {
            if (parsed.unclosedHeader < 0) {
                parsed.unclosedHeader = header.start;
            }
            close = text.size();
        }
        prefix = SectionPrefix(text.first(close).sliced(1));
        firstLine = parsed.lines.size();
    });
    parsed.parts.append({prefix, firstLine, parsed.lines.size()});
    if (byteOrderMark) {
        // The general section's lines again, from the mark on.
        QList<IniLine> general;
        ScanLines(data.first(generalEnd), 0, general, [](const IniLine&, qsizetype) {});
        const qsizetype shift = general.size() - parsed.parts.first().endLine;
        parsed.lines.remove(0, parsed.parts.first().endLine);
        parsed.lines = general + parsed.lines;
        for (qsizetype i = 0; i < parsed.parts.size(); ++i) {
            if (i > 0) {
                parsed.parts[i].firstLine += shift;
            }
            parsed.parts[i].endLine += shift;
        }
    }
    return parsed;
}

// Calls visit(fullKey, rawValue) for every setting line of the data, in the order in which
// QSettings reads them: the sections in the order of their names, so that of two lines for one
// key the later call is the one that counts.
template <typename Visit>
void ForEachSettingLine(QByteArrayView data, const ParsedIni& parsed, Visit visit) {
    QList<SectionPart> parts = parsed.parts;
    std::stable_sort(parts.begin(), parts.end(), [](const SectionPart& a, const SectionPart& b) {
        return a.prefix < b.prefix;
    });
    for (const SectionPart& part : parts) {
        for (qsizetype i = part.firstLine; i < part.endLine; ++i) {
            const IniLine& line = parsed.lines[i];
            if (line.equalsPos < 0) {
                continue;
            }
            const QByteArrayView text = data.sliced(line.start, line.length);
            visit(part.prefix + UnescapeIniKey(text.first(line.equalsPos).trimmed()),
                  text.sliced(line.equalsPos + 1));
        }
    }
}

std::optional<QString> FindDamage(QByteArrayView data, const ParsedIni& parsed) {
    qsizetype badLine = -1;
    for (const IniLine& line : parsed.lines) {
        if (line.equalsPos < 0 && data[line.start] != ';') {
            badLine = line.start;
            break;
        }
    }
    if (parsed.unclosedHeader >= 0 && (badLine < 0 || parsed.unclosedHeader < badLine)) {
        return QStringLiteral("line %1 begins a section without a closing \"]\"")
            .arg(LineNumberAt(data, parsed.unclosedHeader));
    }
    if (badLine >= 0) {
        return QStringLiteral("line %1 is neither a setting nor a comment")
            .arg(LineNumberAt(data, badLine));
    }
    return std::nullopt;
}

QString ValueText(QByteArrayView rawValue) {
    return StoredText(UnescapeIniText(rawValue));
}

}  // namespace

IniContent ReadContent(QByteArrayView data, bool keepWritten) {
    IniContent content;
    const ParsedIni parsed = Parse(data);
    QHash<QString, qsizetype> indexOfKey;
    ForEachSettingLine(data, parsed, [&](const QString& key, QByteArrayView rawValue) {
        std::optional<QByteArrayView> written;
        QString value;
        if (keepWritten && IsWrittenForm(rawValue)) {
            written = rawValue;
        } else {
            value = ValueText(rawValue);
        }
        const auto found = indexOfKey.constFind(key);
        if (found != indexOfKey.constEnd()) {
            content.settings[*found].text = std::move(value);
            content.settings[*found].written = written;
            if (!content.repeatedKeys.contains(key)) {
                content.repeatedKeys.append(key);
            }
        } else {
            indexOfKey.insert(key, content.settings.size());
            content.settings.append({key, std::move(value), written});
        }
    });
    content.damage = FindDamage(data, parsed);
    return content;
}

QList<StoredSetting> ReadAll(QByteArrayView data) {
    return ReadContent(data).settings;
}

std::optional<QString> FindText(QByteArrayView data, const QString& fullKey) {
    // A key can come from two sections only through a general-section line such as
    // "Datas\\Penmark1=...", which a line in [Datas] overrides wherever it stands. Only the
    // value that counts is unescaped.
    std::optional<QByteArrayView> found;
    ForEachSettingLine(data, Parse(data), [&](const QString& key, QByteArrayView rawValue) {
        if (key == fullKey) {
            found = rawValue;
        }
    });
    if (!found) {
        return std::nullopt;
    }
    return ValueText(*found);
}

std::optional<QString> FindDamage(QByteArrayView data) {
    return FindDamage(data, Parse(data));
}

int LineNumberAt(QByteArrayView data, qsizetype pos) {
    int number = 1;
    for (qsizetype i = 0; i < pos && i < data.size(); ++i) {
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n'))) {
            ++number;
        }
    }
    return number;
}

}  // namespace penmark::settings::ini
