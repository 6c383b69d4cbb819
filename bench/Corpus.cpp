// SPDX-License-Identifier: GPL-3.0-or-later
#include "Corpus.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/plain/LineEnds.h"

namespace penmark::bench {

namespace {

// A small generator with a fixed seed: the same text on every machine and every run.
class Random {
  public:
    // A 64-bit xorshift step, returning the upper half of the state. A non-zero state never
    // becomes zero, whereas zero would yield zeros for good.
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(state_ >> 32);
    }
    // Gives 0 to n - 1; n must not be zero.
    std::size_t Below(std::size_t n) { return Next() % n; }

  private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

const std::array<const char*, 40> kWords = {
    "the",     "meeting", "on",       "Thursday", "is",     "moved",    "to",       "room",
    "B",       "please",  "send",     "me",       "your",   "comments", "before",   "noon",
    "thanks",  "for",     "quick",    "reply",    "we",     "will",     "check",    "schedule",
    "and",     "let",     "you",      "know",     "budget", "report",   "attached", "draft",
    "version", "2.1",     "customer", "asked",    "about",  "delivery", "date",     "regards"};

// Appends one line without its line feed. Of the 100 kinds, 9 are empty, 18 quoted and 73 plain.
void AppendMailLine(QByteArray& out, Random& random) {
    const std::size_t kind = random.Below(100);
    if (kind < 9) {
        return;  // an empty line
    }
    if (kind < 27) {
        out += "> ";  // a line of the mail being answered
    }
    // From 20 to 75 characters, not counting the quote mark or full stop. A word begun just below
    // the target is finished, so the words can reach 83.
    const std::size_t target = 20 + random.Below(56);
    std::size_t length = 0;
    bool first = true;
    while (length < target) {
        const char* word = kWords[random.Below(kWords.size())];
        if (!first) {
            out += ' ';
            ++length;
        }
        out += word;
        length += std::strlen(word);
        first = false;
    }
    out += random.Below(4) == 0 ? "." : "";
}

// Kanji, kana and punctuation as they come in office mail, all outside ASCII.
const char16_t kJapanese[] =
    u"お世話になっております。本日の会議は第二会議室に変更となりました。資料を添付いたします"
    u"のでご確認ください。よろしくお願いいたします。見積書、請求書、納品書、打ち合わせ、"
    u"株式会社営業部総務課山田田中鈴木佐藤電話連絡来週月曜日午後三時までにご返信ください"
    u"アイウエオカタカナテストサーバーメンテナンス";

void AppendJapaneseLine(QByteArray& out, Random& random) {
    const std::size_t kind = random.Below(100);
    if (kind < 9) {
        return;
    }
    QString line;
    if (kind < 20) {
        line += u'\u3000';  // indented with an ideographic space
    }
    // Leaves out the literal's terminating null.
    const std::size_t pool = std::size(kJapanese) - 1;
    // From 12 to 39 characters of three UTF-8 bytes each, so 36 to 117 bytes before any indent.
    const std::size_t length = 12 + random.Below(28);
    for (std::size_t k = 0; k < length; ++k) {
        // Every character in the pool is a single UTF-16 unit, so picking units at random can't
        // split a surrogate pair.
        line += QChar(kJapanese[random.Below(pool)]);
    }
    out += line.toUtf8();
}

}  // namespace

const char* CorpusName(Corpus corpus) {
    switch (corpus) {
        case Corpus::Mail:
            return "mail";
        case Corpus::Japanese:
            return "japanese";
        case Corpus::Empty:
            return "empty";
    }
    return "";
}

bool CorpusFromName(const char* name, Corpus& corpus) {
    for (Corpus c : {Corpus::Mail, Corpus::Japanese, Corpus::Empty}) {
        // Comparing with CorpusName keeps both directions in step, but a new corpus must also join
        // the list in this loop. Without a match, corpus is left unchanged.
        if (std::strcmp(name, CorpusName(c)) == 0) {
            corpus = c;
            return true;
        }
    }
    return false;
}

QByteArray DesktopText(Corpus corpus, std::size_t bytes) {
    QByteArray text;
    text.reserve(static_cast<qsizetype>(bytes));
    // Each call starts from the same seed, so for one corpus a shorter text is the beginning of a
    // longer one.
    Random random;
    QByteArray line;
    for (;;) {
        line.clear();
        switch (corpus) {
            case Corpus::Mail:
                AppendMailLine(line, random);
                break;
            case Corpus::Japanese:
                AppendJapaneseLine(line, random);
                break;
            case Corpus::Empty:
                break;
        }
        line += '\n';
        // Checked before appending, so the text never exceeds bytes, and the first line that
        // doesn't fit ends it. Empty with bytes 3 gives exactly three line feeds; bytes 0 gives an
        // empty text.
        if (static_cast<std::size_t>(text.size() + line.size()) > bytes) {
            break;
        }
        text += line;
    }
    return text;
}

QString ProgramText(const QByteArray& desktopText) {
    return platform::FromDesktopLineEnds(QString::fromUtf8(desktopText));
}

}  // namespace penmark::bench
