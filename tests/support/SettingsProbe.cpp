// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SettingsProbe.h"

#include <QDebug>
#include <QProcess>

#include "support/ProbeCodec.h"

namespace penmark::probe {

// The colon is part of the match, so the tag "value" does not pick up a line "values:...". A line
// with nothing after the colon gives an empty text; nullopt means that no line has the tag.
std::optional<QString> ProbeRun::Field(const QString& tag) const {
    for (const QString& line : lines) {
        if (line.startsWith(tag + u':')) {
            return line.mid(tag.size() + 1);
        }
    }
    return std::nullopt;
}

std::optional<QString> ProbeRun::Text(const QString& tag) const {
    const std::optional<QString> hex = Field(tag);
    // nullopt stands both for a missing line and for a payload that FromHex rejects, so a caller
    // that needs to tell them apart has to ask Field as well.
    return hex ? FromHex(*hex) : std::nullopt;
}

QStringList ProbeRun::All(const QString& tag) const {
    QStringList result;
    for (const QString& line : lines) {
        if (line.startsWith(tag + u':')) {
            result.append(line.mid(tag.size() + 1));
        }
    }
    return result;
}

QString ProbeProgram() {
    return QStringLiteral(PENMARK_SETTINGS_PROBE);
}

ProbeRun RunProbe(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(ProbeProgram(), arguments);
    ProbeRun run;
    // Both halves are needed: the wait fails when the program does not start or runs longer than
    // 60 seconds, and the exit status tells a crash from a normal end. The exit code means
    // something only when finished is true.
    run.finished = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    // Hex digits are ASCII, so Latin-1 reads them without loss. The split leaves an empty last
    // entry after a final line feed, which matches no tag.
    run.lines = QString::fromLatin1(process.readAllStandardOutput()).split(u'\n');
    run.errorOutput = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QProcessEnvironment ProbeEnvironment(const QString& configHome, const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable may be inherited from the test's own environment, so it is removed first;
    // otherwise a null configHome would leave the inherited one in force.
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    if (!configHome.isNull()) {
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    }
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

std::optional<QString> OnDisk(const QString& section, const QString& key) {
    // Sent along with the request and compared below with the decoded answer. Equality becomes
    // nullopt, which keeps an absent key apart from one stored with an empty value.
    const QString absent = QStringLiteral("\x01absent");
    const ProbeRun run =
        RunProbe({QStringLiteral("get"), ToHex(section), ToHex(key), ToHex(absent)});
    // A failure must not come back as nullopt, which a test would read as "the key is absent". The
    // marked text makes the test's comparison fail and shows the reason in its output.
    if (!run.finished || run.exitCode != 0) {
        qWarning() << "settings_probe failed" << run.errorOutput;
        return QStringLiteral("\x01probe failed");
    }
    // No value here means that the probe ended normally but printed no "value" line, or one whose
    // payload is not valid hex; its whole output is then handed back.
    const std::optional<QString> value = run.Text(QStringLiteral("value"));
    if (!value) {
        return QStringLiteral("\x01probe said ") + run.lines.join(u'\n').trimmed();
    }
    if (*value == absent) {
        return std::nullopt;
    }
    return value;
}

}  // namespace penmark::probe
