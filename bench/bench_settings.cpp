// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store against the size of its file: a file whose first signature is one large
// pasted text (mail-like and Japanese lines, CR LF), the other keys as the program writes them.
//
//   save_position    the close-time save of the window's corner (both keys in one save)
//   save_ok          "O K" of the configuration window: its nine keys in one save
//   read_one         one value read (what every command reads before it runs)
//   config_load      the configuration window made and loaded from the file (offscreen)
//   config_shown     the same, then shown and drawn once
//   copy             the file's bytes read, written to a new file, synced and renamed over a
//                    copy: what any whole replacement of the file costs at least
//
// Every case runs on its own temporary settings folder (XDG_CONFIG_HOME). The sizes are the
// file's in MiB.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "Corpus.h"
#include "config/ConfigForm.h"
#include "settings/Keys.h"
#include "settings/SettingsStore.h"

using namespace penmark;

namespace {

// A signature text of about bytes bytes in the file: half mail lines, half Japanese lines.
QString SignatureText(std::size_t bytes) {
    const QByteArray mail = bench::DesktopText(bench::Corpus::Mail, bytes / 2);
    const QByteArray japanese = bench::DesktopText(bench::Corpus::Japanese, bytes / 2);
    return bench::ProgramText(mail + japanese);
}

// A settings folder of its own with a file of about mib MiB.
class StoreFixture {
  public:
    explicit StoreFixture(std::size_t mib) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
        const QString app = settings::keys::App();
        const QString datas = settings::keys::DatasSection();
        settings::SaveSettings(
            app, {{datas, settings::keys::SignatureKey(1), SignatureText(mib << 20)},
                  {datas, settings::keys::SignatureKey(2), QStringLiteral("Taro\r\nYamada")},
                  {datas, settings::keys::SignatureNameKey(1), QStringLiteral("Pasted")},
                  {datas, settings::keys::DSymbolKey(), QStringLiteral(">>")},
                  {settings::keys::StartupSection(), settings::keys::PositionXKey(),
                   QStringLiteral("1500")},
                  {settings::keys::StartupSection(), settings::keys::PositionYKey(),
                   QStringLiteral("1200")}});
        path_ = settings::SettingsFilePath(app);
        fileBytes_ = QFileInfo(path_).size();
    }
    const QString& Path() const { return path_; }
    qint64 FileBytes() const { return fileBytes_; }

  private:
    QTemporaryDir dir_;
    QString path_;
    qint64 fileBytes_ = 0;
};

void Count(benchmark::State& state, const StoreFixture& store) {
    state.counters["file_MiB"] = double(store.FileBytes()) / (1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations()) * store.FileBytes());
}

void BM_SavePosition(benchmark::State& state) {
    const StoreFixture store(std::size_t(state.range(0)));
    int x = 0;
    for (auto _ : state) {
        ++x;
        const bool saved = settings::SaveSettings(
            settings::keys::App(), {{settings::keys::StartupSection(),
                                     settings::keys::PositionXKey(), QString::number(x * 15)},
                                    {settings::keys::StartupSection(),
                                     settings::keys::PositionYKey(), QString::number(x * 30)}});
        if (!saved) {
            state.SkipWithError("the save failed");
        }
    }
    Count(state, store);
}

void BM_SaveOk(benchmark::State& state) {
    const StoreFixture store(std::size_t(state.range(0)));
    const QString datas = settings::keys::DatasSection();
    const QString signature = settings::GetSetting(settings::keys::App(), datas,
                                                   settings::keys::SignatureKey(1), QString());
    int n = 0;
    for (auto _ : state) {
        ++n;
        QList<settings::SettingValue> values;
        values.append({datas, settings::keys::SignatureKey(1), signature});
        for (int slot = 2; slot <= 3; ++slot) {
            values.append({datas, settings::keys::SignatureKey(slot), QString::number(n)});
        }
        for (int slot = 1; slot <= 3; ++slot) {
            values.append({datas, settings::keys::SignatureNameKey(slot), QString::number(slot)});
        }
        values.append({datas, settings::keys::ADSymbolKey(), QStringLiteral(">")});
        values.append({datas, settings::keys::DSymbolKey(), QStringLiteral(">>")});
        values.append({datas, settings::keys::TelSignKey(), QStringLiteral("1")});
        if (!settings::SaveSettings(settings::keys::App(), values)) {
            state.SkipWithError("the save failed");
        }
    }
    Count(state, store);
}

void BM_ReadOne(benchmark::State& state) {
    const StoreFixture store(std::size_t(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(settings::GetSetting(settings::keys::App(),
                                                      settings::keys::DatasSection(),
                                                      settings::keys::DSymbolKey(), QString()));
    }
    Count(state, store);
}

void BM_ConfigLoad(benchmark::State& state) {
    const StoreFixture store(std::size_t(state.range(0)));
    for (auto _ : state) {
        auto form = std::make_unique<config::ConfigForm>();
        form->Load();
        benchmark::DoNotOptimize(form.get());
        form.reset();
    }
    Count(state, store);
}

void BM_ConfigShown(benchmark::State& state) {
    const StoreFixture store(std::size_t(state.range(0)));
    for (auto _ : state) {
        auto form = std::make_unique<config::ConfigForm>();
        form->Load();
        form->show();
        QCoreApplication::processEvents();
        // Every page drawn once, as the user sees them on opening and when turning to them.
        benchmark::DoNotOptimize(form->grab());
        form.reset();
    }
    Count(state, store);
}

void BM_Copy(benchmark::State& state) {
    const StoreFixture store(std::size_t(state.range(0)));
    const QByteArray source = QFile::encodeName(store.Path());
    const QByteArray target = source + ".copy";
    const QByteArray temporary = source + ".copy.new";
    for (auto _ : state) {
        QFile in(store.Path());
        if (!in.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the file");
            break;
        }
        const QByteArray data = in.readAll();
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        qsizetype done = 0;
        while (fd >= 0 && done < data.size()) {
            const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
            if (n <= 0) {
                break;
            }
            done += n;
        }
        if (fd < 0 || done != data.size() || ::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(temporary.constData(), target.constData()) != 0) {
            state.SkipWithError("cannot write the copy");
            break;
        }
    }
    Count(state, store);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const int mib : {0, 1, 4, 16, 50}) {
        b->Arg(mib);
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_SavePosition)->Apply(Sizes);
BENCHMARK(BM_SaveOk)->Apply(Sizes);
BENCHMARK(BM_ReadOne)->Apply(Sizes);
BENCHMARK(BM_ConfigLoad)->Apply(Sizes);
BENCHMARK(BM_ConfigShown)->Apply(Sizes);
BENCHMARK(BM_Copy)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
