// SPDX-License-Identifier: GPL-3.0-or-later
// QuoteText over texts of 1, 10 and 100 MB, each timed against a plain copy of the same UTF-16
// buffer into a destination that is already in memory. Every iteration does both, so the ratio
// x_copy compares the two under the same conditions.
//
// Two memory regimes:
//   warm  the allocator hands QuoteText memory that the process has used before (freed memory is
//         kept and reused), so QuoteText, like the plain copy, writes into pages that are already
//         there: this compares the work of quoting with the work of copying;
//   cold  every output of 128 KiB or more is fresh memory from the system, as for the first large
//         quote in a process: the page faults are counted in. x_fresh_copy compares with a plain
//         copy into fresh memory of the same size in the system's small pages, x_fresh_huge_copy
//         with one into huge pages, asked for as QuoteDesktopText asks for them.
// QuoteDesktopText runs on the desktop's bytes (UTF-8, LF) at once, DesktopQuoteStream on the same
// bytes given in pieces of 1 MiB as the X clipboard delivers them.
// Three symbol sources: fixed (the engine alone), default (the default-symbol command's source,
// reading the settings file at the first ask of every run), typed (the quotation symbol window's
// source, reading a text box at every ask).
//
//   bench_quotetext [benchmark options]        runs the benchmarks
//   bench_quotetext --write-corpus <folder>    writes the texts as the desktop has them
//                                              (<corpus>-<n>MB.txt, UTF-8, LF line ends)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "AllocationMeter.h"
#include "Corpus.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"
#include "textcmd/QuoteClipboard.h"
#include "textcmd/QuoteDesktopText.h"
#include "textcmd/QuoteText.h"

using namespace penmark;
using bench::Corpus;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMB = std::size_t{1} << 20;
const std::size_t kSizes[] = {1, 10, 100};
// The pieces the X clipboard delivers a large text in.
constexpr std::size_t kPiece = kMB;
const Corpus kCorpora[] = {Corpus::Mail, Corpus::Japanese, Corpus::Empty};

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The text of the benchmark that is running; made when it starts, kept until the next one.
struct Texts {
    Corpus corpus = Corpus::Mail;
    std::size_t bytes = 0;
    QByteArray desktop;
    QString program;
};

const Texts& TextsFor(Corpus corpus, std::size_t bytes) {
    static Texts texts;
    if (texts.corpus != corpus || texts.bytes != bytes) {
        texts = Texts();
        texts.corpus = corpus;
        texts.bytes = bytes;
        texts.desktop = bench::DesktopText(corpus, bytes);
        texts.program = bench::ProgramText(texts.desktop);
    }
    return texts;
}

enum class Regime { Warm, Cold };
// QuoteText on the program's text (UTF-16, CR LF), or QuoteDesktopText on the desktop's bytes
// (UTF-8, LF), which is what the quotation commands run on X11, or the same bytes given to a
// DesktopQuoteStream in pieces of 1 MiB, as the X clipboard delivers a large text.
enum class Engine { Program, Desktop, DesktopStream };
enum class Source { Fixed, Default, Typed };

const char* RegimeName(Regime regime) {
    return regime == Regime::Warm ? "warm" : "cold";
}

const char* SourceName(Source source) {
    switch (source) {
        case Source::Fixed:
            return "fixed";
        case Source::Default:
            return "default";
        case Source::Typed:
            return "typed";
    }
    return "";
}

void UseRegime(Regime regime) {
    if (regime == Regime::Warm) {
        mallopt(M_MMAP_MAX, 0);  // large blocks from the heap, where freed ones are reused
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    } else {
        mallopt(M_MMAP_MAX, 65536);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);  // fixed: every large block is mapped afresh
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        malloc_trim(0);
    }
}

QLineEdit* TypedBox() {
    static QLineEdit* box = [] {
        auto* edit = new QLineEdit;
        edit->setText(QStringLiteral(">>"));
        return edit;
    }();
    return box;
}

// The quoted text and its size in bytes.
struct Quoted {
    QString program;
    QByteArray desktop;
    const void* Data() const {
        return program.isNull() ? static_cast<const void*>(desktop.constData())
                                : program.constData();
    }
    std::size_t Bytes() const {
        return program.isNull() ? static_cast<std::size_t>(desktop.size())
                                : static_cast<std::size_t>(program.size()) * sizeof(char16_t);
    }
};

Quoted QuoteWith(const Texts& texts, Engine engine, textcmd::SymbolSource& source) {
    Quoted quoted;
    constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
    if (engine == Engine::Program) {
        quoted.program = textcmd::QuoteText(texts.program, source);
    } else if (engine == Engine::Desktop) {
        quoted.desktop = textcmd::QuoteDesktopText(texts.desktop, source, kNoLimit).text;
    } else {
        textcmd::DesktopQuoteStream stream(source, kNoLimit);
        const auto size = static_cast<std::size_t>(texts.desktop.size());
        for (std::size_t at = 0; at < size; at += kPiece) {
            stream.Add(texts.desktop.constData() + at, std::min(kPiece, size - at));
        }
        quoted.desktop = stream.Finish().text;
    }
    return quoted;
}

Quoted Quote(const Texts& texts, Engine engine, Source kind) {
    switch (kind) {
        case Source::Fixed: {
            textcmd::FixedSymbolSource fixed(QStringLiteral(">>"));
            return QuoteWith(texts, engine, fixed);
        }
        case Source::Default: {
            textcmd::DefaultSymbolSource stored;
            return QuoteWith(texts, engine, stored);
        }
        case Source::Typed: {
            QLineEdit* box = TypedBox();
            textcmd::FunctionSymbolSource typed([box] { return box->text(); });
            return QuoteWith(texts, engine, typed);
        }
    }
    return Quoted();
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The process's resident size, from /proc/self/statm.
std::size_t ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toULongLong() * static_cast<std::size_t>(getpagesize())
                             : 0;
}

// The pages a fresh block is given: the system's small ones, or huge ones where asked for, as
// QuoteDesktopText asks for them for a large result. Told explicitly, so that the baseline does
// not depend on what the system happens to give.
enum class Pages { Small, Huge };

// A plain copy of bytes into a block fresh from the system: mapped for the copy, never from the
// allocator, which may hand out a block whose pages were kept.
double FreshCopySeconds(const void* input, std::size_t bytes, Pages pages) {
    const Clock::time_point start = Clock::now();
    void* fresh = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) {
        return 0;
    }
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(fresh) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(fresh) + bytes) & ~(kHuge - 1);
    if (end > begin) {
        madvise(reinterpret_cast<void*>(begin), end - begin,
                pages == Pages::Huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    }
    std::memcpy(fresh, input, bytes);
    benchmark::DoNotOptimize(fresh);
    benchmark::ClobberMemory();
    const double seconds = Seconds(start, Clock::now());
    munmap(fresh, bytes);
    return seconds;
}

void BM_Quote(benchmark::State& state, Engine engine, Regime regime, Source kind, Corpus corpus,
              std::size_t megabytes) {
    // The texts are made with every large block mapped on its own, so that neither they nor what
    // making them takes leave free space in the heap for a cold quote's blocks to be carved from.
    UseRegime(Regime::Cold);
    const Texts& texts = TextsFor(corpus, megabytes * kMB);
    const void* const input = engine == Engine::Program
                                  ? static_cast<const void*>(texts.program.constData())
                                  : static_cast<const void*>(texts.desktop.constData());
    const std::size_t bytes =
        engine == Engine::Program
            ? static_cast<std::size_t>(texts.program.size()) * sizeof(char16_t)
            : static_cast<std::size_t>(texts.desktop.size());
    std::vector<char> copy(bytes, 'x');  // the plain copy's destination, touched beforehand
    UseRegime(regime);
    Quote(texts, engine, kind);  // a first run, so that the warm regime has memory to reuse

    double copySeconds = 0;
    double freshCopySeconds = 0;
    double freshHugeCopySeconds = 0;
    double quoteSeconds = 0;
    std::size_t peakExtra = 0;
    double faults = 0;
    double residentGrowth = 0;
    std::size_t outputBytes = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        std::memcpy(copy.data(), input, bytes);
        benchmark::ClobberMemory();
        copySeconds += Seconds(start, Clock::now());

        if (regime == Regime::Cold) {
            freshCopySeconds += FreshCopySeconds(input, bytes, Pages::Small);
            freshHugeCopySeconds += FreshCopySeconds(input, bytes, Pages::Huge);
        }

        const std::size_t heldBefore = bench::AllocatedBytes();
        const long faultsBefore = MinorFaults();
        const std::size_t residentBefore = ResidentBytes();
        bench::ResetPeak();
        start = Clock::now();
        Quoted quoted = Quote(texts, engine, kind);
        benchmark::DoNotOptimize(quoted.Data());
        const double seconds = Seconds(start, Clock::now());
        state.SetIterationTime(seconds);
        quoteSeconds += seconds;
        peakExtra = std::max(peakExtra, bench::PeakAllocatedBytes() - heldBefore);
        outputBytes = quoted.Bytes();
        faults += static_cast<double>(MinorFaults() - faultsBefore);
        residentGrowth +=
            static_cast<double>(ResidentBytes()) - static_cast<double>(residentBefore);
    }
    UseRegime(Regime::Warm);

    const double megabytesQuoted =
        static_cast<double>(texts.desktop.size()) / kMB * static_cast<double>(state.iterations());
    const double inputBytes = static_cast<double>(bytes);
    state.counters["MB/s"] = megabytesQuoted / quoteSeconds;
    state.counters["copy_MB/s"] = megabytesQuoted / copySeconds;
    state.counters["x_copy"] = quoteSeconds / copySeconds;
    if (regime == Regime::Cold) {
        state.counters["x_fresh_copy"] = quoteSeconds / freshCopySeconds;
        state.counters["x_fresh_huge_copy"] = quoteSeconds / freshHugeCopySeconds;
    }
    state.counters["out/in"] = static_cast<double>(outputBytes) / inputBytes;
    state.counters["extra/in"] = static_cast<double>(peakExtra) / inputBytes;
    state.counters["beyond_out/in"] =
        (static_cast<double>(peakExtra) - static_cast<double>(outputBytes)) / inputBytes;
    // The pages the quote touched: the faults it took, and how much the process's resident
    // memory grew while it ran, over the result's size.
    const double iterations = static_cast<double>(state.iterations());
    state.counters["faults"] = faults / iterations;
    state.counters["rss/out"] = residentGrowth / iterations / static_cast<double>(outputBytes);
    state.counters["lines"] = static_cast<double>(texts.desktop.count('\n'));
}

void Register(Regime regime, Source source, Corpus corpus, std::size_t megabytes,
              Engine engine = Engine::Program) {
    const char* const engineName = engine == Engine::Program   ? "QuoteText/"
                                   : engine == Engine::Desktop ? "QuoteDesktopText/"
                                                               : "DesktopQuoteStream/";
    const std::string name = std::string(engineName) + RegimeName(regime) + "/" +
                             SourceName(source) + "/" + bench::CorpusName(corpus) + "/" +
                             std::to_string(megabytes) + "MB";
    benchmark::RegisterBenchmark(name.c_str(), BM_Quote, engine, regime, source, corpus, megabytes)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(megabytes >= 100 ? 1.0 : 0.3);
}

void RegisterAll() {
    for (Regime regime : {Regime::Warm, Regime::Cold}) {
        for (Corpus corpus : kCorpora) {
            for (std::size_t megabytes : kSizes) {
                Register(regime, Source::Fixed, corpus, megabytes);
            }
        }
    }
    for (Corpus corpus : kCorpora) {
        for (std::size_t megabytes : kSizes) {
            Register(Regime::Warm, Source::Default, corpus, megabytes);
        }
        Register(Regime::Warm, Source::Typed, corpus, 10);
    }
    // The quotation commands on X11: the default source on the desktop's bytes.
    for (Regime regime : {Regime::Warm, Regime::Cold}) {
        for (Corpus corpus : kCorpora) {
            for (std::size_t megabytes : kSizes) {
                Register(regime, Source::Default, corpus, megabytes, Engine::Desktop);
            }
            for (std::size_t megabytes : kSizes) {
                Register(regime, Source::Default, corpus, megabytes, Engine::DesktopStream);
            }
        }
    }
}

int WriteCorpus(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    for (Corpus corpus : kCorpora) {
        for (std::size_t megabytes : kSizes) {
            const QString name = QStringLiteral("%1/%2-%3MB.txt")
                                     .arg(folder, QLatin1String(bench::CorpusName(corpus)))
                                     .arg(megabytes);
            QFile file(name);
            const QByteArray text = bench::DesktopText(corpus, megabytes * kMB);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(text) != text.size() || !file.flush()) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-corpus") == 0) {
        return WriteCorpus(QString::fromLocal8Bit(argv[2]));
    }

    // A private store holding the default symbol, so that every run reads a real settings file.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    settings::SaveSetting(settings::keys::App(), settings::keys::DatasSection(),
                          settings::keys::DSymbolKey(), QStringLiteral(">>"));

    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
