// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What the text targets share: the input read as UTF-16, and the end of a run whose check failed.
namespace penmark::fuzz {

// The input's bytes as UTF-16 code units, low byte first (any units: CR, LF, NUL, lone
// surrogates); an odd last byte is left out.
inline QString Utf16(const uint8_t* data, size_t size) {
    QString text;
    text.reserve(static_cast<qsizetype>(size / 2));
    for (size_t i = 0; i + 1 < size; i += 2) {
        text += QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    return text;
}

// The input read from a place on, part after part.
class Parts {
  public:
    Parts(const uint8_t* data, size_t size, size_t from) : data_(data), size_(size), pos_(from) {}

    // The next units UTF-16 units, fewer where the input ends.
    QString Take(size_t units) {
        const size_t bytes = 2 * units < size_ - pos_ ? 2 * units : size_ - pos_;
        const QString part = Utf16(data_ + pos_, bytes);
        pos_ += bytes;
        return part;
    }
    // All that is left.
    QString Rest() { return Take((size_ - pos_) / 2); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_;
};

// Ends the run when a check failed, saying which line of the target it was.
inline void Fail(bool failed, int line = __builtin_LINE()) {
    if (failed) {
        std::fprintf(stderr, "check at line %d failed\n", line);
        std::abort();
    }
}

}  // namespace penmark::fuzz
