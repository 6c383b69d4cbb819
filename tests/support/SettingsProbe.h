// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// The settings tests' second process: settings_probe reads and writes the settings file as
// another run of the program would, and answers in lines "<tag>:<payload>" (ProbeCodec.h).
namespace penmark::probe {

struct ProbeRun {
    bool finished = false;
    int exitCode = -1;
    QStringList lines;
    QString errorOutput;

    // The payload of the first line "<tag>:...".
    std::optional<QString> Field(const QString& tag) const;
    // The same, decoded from hex.
    std::optional<QString> Text(const QString& tag) const;
    // The payloads of every line "<tag>:...".
    QStringList All(const QString& tag) const;
};

// Where the probe program is.
QString ProbeProgram();

// Runs the probe program in the given environment, the test's own by default.
ProbeRun RunProbe(const QStringList& arguments, const QProcessEnvironment& environment =
                                                    QProcessEnvironment::systemEnvironment());

// The test's environment with XDG_CONFIG_HOME set to configHome (unset when configHome is null),
// HOME set to home and LC_ALL to C.UTF-8.
QProcessEnvironment ProbeEnvironment(const QString& configHome, const QString& home);

// A stored value as another process reads it from the file, in the test's environment; nullopt
// when the key is absent. When the probe fails, a text beginning with U+0001 that says why.
std::optional<QString> OnDisk(const QString& section, const QString& key);

}  // namespace penmark::probe
