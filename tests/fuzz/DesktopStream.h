// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstddef>

#include "FuzzInput.h"
#include "platform/plain/LineEnds.h"
#include "textcmd/MailDesktopText.h"

// The mail commands' streams on the desktop's bytes against the program's own functions.
namespace penmark::fuzz {

// text as the desktop's UTF-8 (a lone surrogate becomes what the conversion makes of it), fed to
// stream in two pieces cut at a place chosen by cut; the result must be what make (the program's
// function) gives on the program's text form of those bytes, or Unchanged when that is the text.
template <typename Stream, typename Make>
void CheckDesktopStream(Stream& stream, const QString& text, std::size_t cut, Make make) {
    const QByteArray bytes = text.toUtf8();
    const auto size = static_cast<std::size_t>(bytes.size());
    cut %= size + 1;
    // A byte-order mark first in the text is a character, as the quotation keeps it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString program = platform::FromDesktopLineEnds(decoder.decode(bytes));
    const QString expected = make(program);
    Fail(!stream.Add(bytes.constData(), cut) || !stream.Add(bytes.constData() + cut, size - cut));
    const textcmd::DesktopMailResult result = stream.Finish();
    if (expected == program) {
        Fail(result.outcome != textcmd::DesktopMailResult::Outcome::Unchanged);
    } else {
        Fail(result.outcome != textcmd::DesktopMailResult::Outcome::Changed ||
             result.text != platform::ToDesktopUtf8(expected));
    }
}

}  // namespace penmark::fuzz
