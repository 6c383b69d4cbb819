// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/FileEncoding.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstring>

namespace penmark::settings::ini {

namespace {

// Stateless makes a two-byte character cut off at the end of the input an error instead of a state
// kept for the next call, so a truncated file fails the hasError() test in Readable.
QStringDecoder ShiftJisDecoder() {
    return QStringDecoder("Shift_JIS", QStringConverter::Flag::Stateless);
}

}  // namespace

Utf8Scan ScanUtf8(QByteArrayView data) {
    Utf8Scan scan;
    const qsizetype size = data.size();
    qsizetype i = 0;
    const auto invalidAt = [&scan](qsizetype pos) {
        if (scan.firstInvalid < 0) {
            scan.firstInvalid = pos;
        }
        ++scan.invalid;
    };
    while (i < size) {
        // ASCII eight bytes at a time.
        if (i + 8 <= size) {
            std::uint64_t word = 0;
            std::memcpy(&word, data.data() + i, sizeof word);
            // The mask tests the top bit of each byte, so byte order does not matter; memcpy
            // allows any alignment. A word with a non-ASCII byte falls through to the single-byte
            // path.
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const auto lead = static_cast<unsigned char>(data[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        // Smallest code point that needs this length; a lower result is an overlong form: C0 AF
        // decodes to 0x2F, below 0x80.
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
            minimum = 0x10000;
        } else {
            // A stray continuation byte or a lead from 0xF8 up counts as one place on its own.
            invalidAt(i++);
            continue;
        }
        int continuation = 1;
        while (continuation < length && i + continuation < size &&
               (static_cast<unsigned char>(data[i + continuation]) & 0xC0) == 0x80) {
            code = (code << 6) | (static_cast<unsigned char>(data[i + continuation]) & 0x3F);
            ++continuation;
        }
        if (continuation < length || code < minimum || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            // One damaged place: the lead byte and the continuation bytes that follow it.
            invalidAt(i);
            // Resumes at the byte that broke the sequence, so E3 81 41 is one invalid place and
            // the 41 is still read as ASCII.
            i += continuation;
            continue;
        }
        ++scan.multibyte;
        i += length;
    }
    return scan;
}

bool CanReadShiftJis() {
    return ShiftJisDecoder().isValid();
}

ReadableData Readable(const QByteArray& file) {
    ReadableData result;
    const Utf8Scan scan = ScanUtf8(file);
    result.firstInvalid = scan.firstInvalid;
    // A mark settles the encoding as UTF-8, so Shift_JIS is not tried. firstInvalid still counts
    // the mark's three bytes, while data starts after them.
    if (file.startsWith("\xef\xbb\xbf")) {
        result.byteOrderMark = true;
        result.data = file.sliced(3);
        if (scan.invalid != 0) {
            result.encoding = ReadableData::Encoding::Invalid;
        }
        return result;
    }
    if (scan.invalid == 0) {
        result.data = file;
        return result;
    }
    // Shift_JIS text is seldom also well-formed UTF-8 here and there; a UTF-8 file that was cut
    // or damaged in a few places mostly is.
    QStringDecoder shiftJis = ShiftJisDecoder();
    // A tie goes to Shift_JIS. The bytes 82 A0 give invalid 2 and multibyte 0, so they are tried.
    if (scan.multibyte <= scan.invalid && shiftJis.isValid()) {
        // Decoding runs on conversion to QString, so hasError() is meaningful only after this
        // line.
        const QString text = shiftJis(file);
        if (!shiftJis.hasError()) {
            result.encoding = ReadableData::Encoding::ShiftJis;
            // firstInvalid remains an offset into the original file, not into this converted text.
            result.data = text.toUtf8();
            return result;
        }
    }
    result.encoding = ReadableData::Encoding::Invalid;
    result.data = file;
    return result;
}

}  // namespace penmark::settings::ini
