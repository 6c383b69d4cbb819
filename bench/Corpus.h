// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// The texts the benchmarks quote, made the same way every time so that runs can be compared.
namespace penmark::bench {

enum class Corpus {
    Mail,      // mail-like ASCII lines: words, empty lines, lines already quoted, a signature
    Japanese,  // Japanese lines: kanji, kana, punctuation, ideographic spaces
    Empty,     // empty lines only
};

const char* CorpusName(Corpus corpus);  // "mail", "japanese", "empty"
bool CorpusFromName(const char* name, Corpus& corpus);

// The text as it is on the desktop's clipboard: UTF-8, LF line ends, whole lines, bytes bytes
// long or a line shorter.
QByteArray DesktopText(Corpus corpus, std::size_t bytes);

// The same text as the program holds it after reading the clipboard: UTF-16 with CR LF.
QString ProgramText(const QByteArray& desktopText);

}  // namespace penmark::bench
