// SPDX-License-Identifier: GPL-3.0-or-later
// The mail commands' text functions over the benchmark texts, each timed against QuoteText on the
// same text in the same iteration: x_quote is the command's time over the quotation's.
//
//   Unquote            the text as it is (most lines have nothing to take off)
//   Unquote/quoted     the text quoted once with ">>", every line losing its symbol again; the
//                      baseline is the quotation of the text itself, which made it
//   WrapForMail        at 70 columns with the symbols ">>" and "> "
//   MailCheck          the characters ISO-2022-JP cannot carry, listed up to the usual limit
//   ReplaceForMail     the same characters replaced where they have a form
//
// and the two that change the text as the commands run them on X11, on the desktop's bytes in the
// clipboard's pieces of 1 MiB, each timed against DesktopQuoteStream on the same bytes and pieces:
//
//   DesktopUnquote, DesktopUnquote/quoted, DesktopWrap
//
// The warm regime of bench_quotetext: the allocator reuses the memory of earlier runs.
//
//   bench_mailcommands [benchmark options]

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

#include <malloc.h>

#include "Corpus.h"
#include "settings/Keys.h"
#include "textcmd/MailCheck.h"
#include "textcmd/MailDesktopText.h"
#include "textcmd/QuoteDesktopText.h"
#include "textcmd/QuoteText.h"
#include "textcmd/Unquote.h"
#include "textcmd/WrapForMail.h"

using namespace penmark;
using bench::Corpus;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMB = std::size_t{1} << 20;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

enum class Command {
    Unquote,
    UnquoteQuoted,
    Wrap,
    Check,
    Replace,
    DesktopUnquote,
    DesktopUnquoteQuoted,
    DesktopWrap
};

bool OnBytes(Command command) {
    return command == Command::DesktopUnquote || command == Command::DesktopUnquoteQuoted ||
           command == Command::DesktopWrap;
}

const char* CommandName(Command command) {
    switch (command) {
        case Command::Unquote:
            return "Unquote";
        case Command::UnquoteQuoted:
            return "Unquote/quoted";
        case Command::Wrap:
            return "WrapForMail";
        case Command::Check:
            return "MailCheck";
        case Command::Replace:
            return "ReplaceForMail";
        case Command::DesktopUnquote:
            return "DesktopUnquote";
        case Command::DesktopUnquoteQuoted:
            return "DesktopUnquote/quoted";
        case Command::DesktopWrap:
            return "DesktopWrap";
    }
    return "";
}

// Gives the bytes to stream in the clipboard's pieces.
template <typename Stream>
void InPieces(Stream& stream, const QByteArray& bytes) {
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype{1} << 20) {
        stream.Add(bytes.constData() + at,
                   static_cast<std::size_t>(std::min(bytes.size() - at, qsizetype{1} << 20)));
    }
}

QByteArray QuoteBytes(const QByteArray& bytes) {
    textcmd::FixedSymbolSource source(QStringLiteral(">>"));
    textcmd::DesktopQuoteStream stream(source, std::size_t{1} << 40);
    InPieces(stream, bytes);
    return stream.Finish().text;
}

qsizetype RunOnBytes(Command command, const QByteArray& bytes) {
    static const QStringList symbols{QStringLiteral(">>"), QStringLiteral("> ")};
    if (command == Command::DesktopWrap) {
        textcmd::DesktopWrapStream stream(settings::keys::kWrapWidthDefault, symbols);
        InPieces(stream, bytes);
        return stream.Finish().text.size();
    }
    textcmd::DesktopUnquoteStream stream(QStringLiteral(">>"));
    InPieces(stream, bytes);
    return stream.Finish().text.size();
}

QString Quote(const QString& text) {
    textcmd::FixedSymbolSource source(QStringLiteral(">>"));
    return textcmd::QuoteText(text, source);
}

// Runs the command and gives a size of what it made, so that nothing is left out.
qsizetype Run(Command command, const QString& text) {
    static const QString symbol = QStringLiteral(">>");
    static const QStringList symbols{QStringLiteral(">>"), QStringLiteral("> ")};
    switch (command) {
        case Command::Unquote:
        case Command::UnquoteQuoted:
            return textcmd::Unquote(text, symbol).size();
        case Command::Wrap:
            return textcmd::WrapForMail(text, settings::keys::kWrapWidthDefault, symbols).size();
        case Command::Check:
            return textcmd::MailCheck(text).total;
        case Command::Replace:
            return textcmd::ReplaceForMail(text).size();
        case Command::DesktopUnquote:
        case Command::DesktopUnquoteQuoted:
        case Command::DesktopWrap:
            break;
    }
    return 0;
}

// Times run against quote in the same iterations: each gives a size of what it made, so that
// nothing is left out.
template <typename Quote, typename Run>
void Measure(benchmark::State& state, Quote quote, Run run) {
    benchmark::DoNotOptimize(run());  // a first run: the tables are built here
    benchmark::DoNotOptimize(quote());

    double quoteSeconds = 0;
    double commandSeconds = 0;
    qsizetype made = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(quote());
        quoteSeconds += Seconds(start, Clock::now());
        start = Clock::now();
        made = run();
        benchmark::DoNotOptimize(made);
        const double seconds = Seconds(start, Clock::now());
        state.SetIterationTime(seconds);
        commandSeconds += seconds;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["quote_ms"] = quoteSeconds / iterations * 1000;
    state.counters["x_quote"] = commandSeconds / quoteSeconds;
    state.counters["made"] = static_cast<double>(made);
}

void BM_Command(benchmark::State& state, Command command, Corpus corpus, std::size_t megabytes) {
    mallopt(M_MMAP_MAX, 0);  // large blocks from the heap, where freed ones are reused
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (OnBytes(command)) {
        // On the desktop's bytes, against the quotation on them.
        const QByteArray text = bench::DesktopText(corpus, megabytes * kMB);
        const QByteArray input = command == Command::DesktopUnquoteQuoted ? QuoteBytes(text) : text;
        Measure(
            state, [&] { return QuoteBytes(text).size(); },
            [&] { return RunOnBytes(command, input); });
        return;
    }
    const QString text = bench::ProgramText(bench::DesktopText(corpus, megabytes * kMB));
    const QString input = command == Command::UnquoteQuoted ? Quote(text) : text;
    Measure(
        state, [&] { return Quote(text).size(); }, [&] { return Run(command, input); });
}

void RegisterAll() {
    for (Command command :
         {Command::Unquote, Command::UnquoteQuoted, Command::Wrap, Command::Check, Command::Replace,
          Command::DesktopUnquote, Command::DesktopUnquoteQuoted, Command::DesktopWrap}) {
        for (Corpus corpus : {Corpus::Mail, Corpus::Japanese, Corpus::Empty}) {
            for (std::size_t megabytes : {std::size_t{10}, std::size_t{100}}) {
                const std::string name = std::string(CommandName(command)) + "/" +
                                         bench::CorpusName(corpus) + "/" +
                                         std::to_string(megabytes) + "MB";
                benchmark::RegisterBenchmark(name.c_str(), BM_Command, command, corpus, megabytes)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(megabytes >= 100 ? 1.0 : 0.3);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
