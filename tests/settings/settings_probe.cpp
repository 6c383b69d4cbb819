// SPDX-License-Identifier: GPL-3.0-or-later
// A second process for the settings tests: QSettings shares one parsed copy of a file among all
// its objects in a process, so only another process shows what really is in the file.
//
//   settings_probe path                      prints "path:" and the settings file's path
//   settings_probe get SECTION KEY DEFAULT   prints "value:" and GetSetting's result
//   settings_probe set SECTION KEY VALUE     prints a "failure:" line per reported failure and
//                                            "saved:1" or "saved:0"; exits with 0 or 3
//   settings_probe status                    prints "status:" and the QSettings status after
//                                            parsing the whole file afresh (needs
//                                            XDG_CONFIG_HOME)
//   settings_probe cycle                     saves the nine keys of the configuration with
//                                            CycleValue(key, 0), (key, 1), ... until killed
//
// Every text, in arguments and output, is in the hex form of ProbeCodec.h. The settings
// location comes from the environment (XDG_CONFIG_HOME, HOME).

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <cstdio>

#include "settings/Keys.h"
#include "settings/SettingsStore.h"
#include "support/ProbeCodec.h"

namespace {

void PrintLine(const QString& line) {
    std::fputs(line.toLatin1().constData(), stdout);
    std::fputc('\n', stdout);
}

int Usage() {
    std::fputs("usage: settings_probe path | get S K D | set S K V | status (texts in hex)\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    using penmark::probe::FromHex;
    using penmark::probe::ToHex;

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        return Usage();
    }
    const QString command = args.first();
    const QString appName = penmark::settings::keys::App();

    if (command == QLatin1String("path") && args.size() == 1) {
        PrintLine(QStringLiteral("path:") + ToHex(penmark::settings::SettingsFilePath(appName)));
        return 0;
    }
    if (command == QLatin1String("cycle") && args.size() == 1) {
        for (int generation = 0;; ++generation) {
            QList<penmark::settings::SettingValue> values;
            for (const QString& key : penmark::probe::ConfigurationKeys()) {
                values.append({penmark::settings::keys::DatasSection(), key,
                               penmark::probe::CycleValue(key, generation)});
            }
            if (!penmark::settings::SaveSettings(appName, values)) {
                return 3;
            }
        }
    }
    if (command == QLatin1String("status") && args.size() == 1) {
        // Not through SettingsFilePath: the QSettings object that finds the file's name parses
        // the file first and would keep any parse error to itself.
        QSettings settings(qEnvironmentVariable("XDG_CONFIG_HOME") + u'/' + appName + u'/' +
                               appName + QStringLiteral(".ini"),
                           QSettings::IniFormat);
        settings.allKeys();
        PrintLine(QStringLiteral("status:%1").arg(static_cast<int>(settings.status())));
        return 0;
    }
    if (args.size() != 4) {
        return Usage();
    }
    const auto section = FromHex(args[1]);
    const auto key = FromHex(args[2]);
    const auto text = FromHex(args[3]);
    if (!section || !key || !text) {
        return Usage();
    }
    if (command == QLatin1String("get")) {
        PrintLine(QStringLiteral("value:") +
                  ToHex(penmark::settings::GetSetting(appName, *section, *key, *text)));
        return 0;
    }
    if (command == QLatin1String("set")) {
        penmark::settings::SetStoreFailureReporter(
            [](const penmark::settings::StoreFailure& failure) {
                const bool damaged =
                    failure.kind == penmark::settings::StoreFailure::Kind::DamagedFileSetAside;
                PrintLine(QStringLiteral("failure:%1:%2:%3:%4")
                              .arg(damaged ? QStringLiteral("DamagedFileSetAside")
                                           : QStringLiteral("WriteFailed"),
                                   ToHex(failure.file), ToHex(failure.reason),
                                   ToHex(failure.keptAs)));
            });
        const bool saved = penmark::settings::SaveSetting(appName, *section, *key, *text);
        PrintLine(QStringLiteral("saved:%1").arg(saved ? 1 : 0));
        return saved ? 0 : 3;
    }
    return Usage();
}
