// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

#include "platform/posix/MemoryAhead.h"

// The program's texts use CR LF; the desktop's text convention on Linux is LF. These two
// functions are the only place where one is turned into the other.
namespace penmark::platform {

// Text from the desktop: every LF that does not follow a CR becomes CR LF. A lone CR is kept.
QString FromDesktopLineEnds(const QString& text);

// Text for the desktop: every CR LF becomes LF. A lone CR and a lone LF are kept.
QString ToDesktopLineEnds(const QString& text);

// FromDesktopLineEnds(QString::fromUtf8(bytes)) on the desktop's UTF-8 bytes as they arrive,
// piece by piece, so that the bytes are never held whole: every LF byte that does not follow a CR
// byte gets a CR before it (in UTF-8 the bytes of CR and LF stand for those characters alone),
// and each piece is made UTF-16 as it comes. The last bytes of a piece that begin a character
// the next piece may finish wait for it, so that bytes that are not UTF-8 come out as
// QString::fromUtf8 makes them of the whole text. A large text is kept in huge pages, asked for
// ahead of the decoding (MemoryAhead), while the pieces are awaited.
class ProgramTextFromDesktop {
  public:
    // Room for a text of size bytes.
    void Reserve(std::size_t size);
    void Append(const char* piece, std::size_t size);
    // The text so far; the converter starts again empty.
    QString Take();
    // Lets go of the text so far; the converter starts again empty.
    void Drop();

  private:
    void Decode(const char* bytes, std::size_t size);
    void InHugePages();

    QString text_;
    QByteArray piece_;  // the piece with the program's line ends, and the bytes that wait
    bool afterCr_ = false;
    bool started_ = false;   // whether the text's first bytes have been made UTF-16
    qsizetype advised_ = 0;  // the capacity whose pages were asked for in huge pages
    MemoryAhead ahead_;      // a large text's pages asked for ahead of the decoding
};

// ToDesktopLineEnds on UTF-8 bytes, in place: every CR byte followed by an LF byte is dropped.
void ToDesktopLineEndBytes(QByteArray& bytes);

// ToDesktopLineEnds(text).toUtf8(), made without a second copy of the text: the UTF-8 first,
// where it is large in huge pages asked for ahead of the writing, and its line ends in place.
QByteArray ToDesktopUtf8(const QString& text);

}  // namespace penmark::platform
