// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/plain/LineEnds.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace penmark::platform {

QString FromDesktopLineEnds(const QString& text) {
    const qsizetype n = text.size();
    const QChar* in = text.constData();
    qsizetype bare = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] == u'\n' && (i == 0 || in[i - 1] != u'\r')) {
            ++bare;
        }
    }
    if (bare == 0) {
        return text;
    }
    QString out(n + bare, Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] == u'\n' && (i == 0 || in[i - 1] != u'\r')) {
            *o++ = u'\r';
        }
        *o++ = in[i];
    }
    return out;
}

QString ToDesktopLineEnds(const QString& text) {
    const qsizetype n = text.size();
    const QChar* in = text.constData();
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (in[i] == u'\r' && in[i + 1] == u'\n') {
            ++pairs;
        }
    }
    if (pairs == 0) {
        return text;
    }
    QString out(n - pairs, Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] == u'\r' && i + 1 < n && in[i + 1] == u'\n') {
            continue;  // the LF that follows is copied on the next round
        }
        *o++ = in[i];
    }
    return out;
}

namespace {

// Appends piece to out with a CR before every LF that does not follow a CR; afterCr: whether the
// byte before piece was a CR, and after the call whether its last byte was.
void AppendProgramLineEnds(QByteArray& out, const char* piece, std::size_t size, bool& afterCr) {
    if (size == 0) {
        return;
    }
    // At most every byte an LF that takes a CR; what is not written is cut off below.
    const qsizetype start = out.size();
    out.resize(start + 2 * static_cast<qsizetype>(size));
    char* to = out.data() + start;
    const char* in = piece;
    const char* const end = piece + size;
    bool cr = afterCr;
    while (in < end) {
        const auto* lf =
            static_cast<const char*>(std::memchr(in, '\n', static_cast<std::size_t>(end - in)));
        if (lf == nullptr) {
            const auto run = static_cast<std::size_t>(end - in);
            std::memcpy(to, in, run);
            to += run;
            cr = end[-1] == '\r';
            break;
        }
        const auto run = static_cast<std::size_t>(lf - in);
        std::memcpy(to, in, run);
        to += run;
        if (run > 0) {
            cr = lf[-1] == '\r';
        }
        if (!cr) {
            *to++ = '\r';
        }
        *to++ = '\n';
        in = lf + 1;
        // A run of empty lines, as the quotation's results hold, without a search for each.
        while (in < end && *in == '\n') {
            *to++ = '\r';
            *to++ = '\n';
            ++in;
        }
        cr = false;
    }
    afterCr = cr;
    out.truncate(to - out.constData());
}

// From this many units on a text's pages are asked for ahead of its writing: below, the threads
// would cost more than they save.
constexpr qsizetype kAheadFrom = qsizetype{4} << 20;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Where the bytes begin that the next piece may finish: a first byte of a character of two to
// four bytes (0xC2 to 0xF4) with fewer continuation bytes after it than it needs, and nothing
// else. The decoder takes those at the end of its input for one U+FFFD each; with the rest of the
// character after them they are that character, or, where the rest is not what it needs, the
// same replacements as in the whole text. Anything else before the end decodes as in the whole.
std::size_t Unfinished(const char* bytes, std::size_t size) {
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if (IsContinuation(byte)) {
            continue;
        }
        const std::size_t needs = byte >= 0xC2 && byte < 0xE0   ? 2
                                  : byte >= 0xE0 && byte < 0xF0 ? 3
                                  : byte >= 0xF0 && byte < 0xF5 ? 4
                                                                : 0;
        return needs > back ? size - back : size;
    }
    return size;
}

}  // namespace

void ProgramTextFromDesktop::Reserve(std::size_t size) {
    // A unit a byte and a sixteenth more for the line ends' CRs (lines of mail and of Japanese
    // text are longer): what a text of several bytes a character leaves unused is never touched.
    if (text_.isEmpty() &&
        size < static_cast<std::size_t>(std::numeric_limits<qsizetype>::max() / 4)) {
        text_.reserve(static_cast<qsizetype>(size + size / 16 + 16));
    }
}

void ProgramTextFromDesktop::InHugePages() {
    if (text_.capacity() != advised_) {
        advised_ = text_.capacity();
        PreferHugePages(reinterpret_cast<char*>(text_.data()),
                        static_cast<std::size_t>(advised_) * sizeof(QChar));
    }
}

void ProgramTextFromDesktop::Append(const char* piece, std::size_t size) {
    AppendProgramLineEnds(piece_, piece, size, afterCr_);
    const auto whole = static_cast<std::size_t>(piece_.size());
    const std::size_t done = Unfinished(piece_.constData(), whole);
    Decode(piece_.constData(), done);
    piece_.remove(0, static_cast<qsizetype>(done));  // keeps its memory for the next piece
}

void ProgramTextFromDesktop::Decode(const char* bytes, std::size_t size) {
    if (size == 0) {
        return;
    }
    // As QString::fromUtf8: a byte-order mark dropped at the start of the text alone, a U+FFFD
    // for what is not UTF-8.
    const QStringDecoder::Flags later =
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
    QStringDecoder decoder(
        QStringDecoder::Utf8,
        started_ ? later : QStringDecoder::Flags(QStringDecoder::Flag::Stateless));
    started_ = true;
    const qsizetype start = text_.size();
    const qsizetype most = start + static_cast<qsizetype>(size);  // a byte makes at most one unit
    if (most > text_.capacity()) {
        ahead_.Stop();  // the block may move
    }
    text_.resize(most);
    InHugePages();
    QChar* const end = decoder.appendToBuffer(text_.data() + start,
                                              QByteArrayView(bytes, static_cast<qsizetype>(size)));
    text_.truncate(end - text_.constData());
    if (text_.capacity() >= kAheadFrom) {
        ahead_.Ahead(reinterpret_cast<char*>(text_.data()),
                     static_cast<std::size_t>(text_.size()) * sizeof(QChar),
                     static_cast<std::size_t>(text_.capacity()) * sizeof(QChar));
    }
}

void ProgramTextFromDesktop::Drop() {
    ahead_.Stop();
    text_ = QString();
    piece_ = QByteArray();
    afterCr_ = false;
    started_ = false;
    advised_ = 0;
}

QString ProgramTextFromDesktop::Take() {
    Decode(piece_.constData(), static_cast<std::size_t>(piece_.size()));
    ahead_.Stop();
    piece_ = QByteArray();
    afterCr_ = false;
    started_ = false;
    advised_ = 0;
    if (text_.capacity() - text_.size() > text_.size() / 8) {
        text_.squeeze();  // the system moves a large block's pages: nothing is copied
    }
    QString taken = std::move(text_);
    text_ = QString();
    return taken;
}

void ToDesktopLineEndBytes(QByteArray& bytes) {
    const qsizetype n = bytes.size();
    const char* in = bytes.constData();
    const auto* cr = static_cast<const char*>(std::memchr(in, '\r', static_cast<std::size_t>(n)));
    // The first CR LF pair, if any: nothing before it moves.
    while (cr != nullptr && !(cr + 1 < in + n && cr[1] == '\n')) {
        cr = static_cast<const char*>(
            std::memchr(cr + 1, '\r', static_cast<std::size_t>(in + n - cr - 1)));
    }
    if (cr == nullptr) {
        return;
    }
    char* data = bytes.data();  // the text is written over itself, shorter
    const char* const end = data + n;
    const char* from = data + (cr - in);
    char* to = data + (cr - in);
    while (from < end) {
        const auto* next =
            static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(end - from)));
        if (next == nullptr) {
            const auto run = static_cast<std::size_t>(end - from);
            std::memmove(to, from, run);
            to += run;
            break;
        }
        const auto run = static_cast<std::size_t>(next - from);
        std::memmove(to, from, run);
        to += run;
        if (next + 1 < end && next[1] == '\n') {
            from = next + 1;  // the CR is dropped, the LF copied with the next run
        } else {
            *to++ = '\r';
            from = next + 1;
        }
    }
    bytes.truncate(to - data);
}

QByteArray ToDesktopUtf8(const QString& text) {
    // A UTF-16 unit makes at most three bytes; the pages of what is not written are never touched.
    QByteArray bytes;
    bytes.resize(text.size() * 3);
    PreferHugePages(bytes.data(), static_cast<std::size_t>(bytes.size()));
    // As QString::toUtf8: no byte-order mark. In steps, so that the pages ahead are asked for
    // beside the writing; a step never ends between the two halves of a surrogate pair.
    constexpr qsizetype kStep = qsizetype{1} << 20;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    MemoryAhead ahead;
    char* end = bytes.data();
    const QStringView view(text);
    for (qsizetype at = 0; at < view.size();) {
        qsizetype to = std::min(view.size(), at + kStep);
        if (to < view.size() && view[to - 1].isHighSurrogate()) {
            ++to;
        }
        end = encoder.appendToBuffer(end, view.sliced(at, to - at));
        at = to;
        if (text.size() >= kAheadFrom) {
            ahead.Ahead(bytes.data(), static_cast<std::size_t>(end - bytes.constData()),
                        static_cast<std::size_t>(bytes.size()));
        }
    }
    ahead.Stop();
    if (encoder.hasError()) {
        bytes = text.toUtf8();  // a lone surrogate, which the encoder makes U+FFFD and toUtf8 "?"
    } else {
        bytes.truncate(end - bytes.constData());
    }
    ToDesktopLineEndBytes(bytes);
    bytes.squeeze();  // the system moves a large block's pages: nothing is copied
    return bytes;
}

}  // namespace penmark::platform
