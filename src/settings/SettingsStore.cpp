// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"

#include "settings/IniReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QVariant>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The store keeps its values with QSettings in INI format. Two things need more than QSettings:
//
// - A value that QSettings reads as something other than a string (a hand-edited line such as
//   "Penmark1=Regards, Taro" is a list to it) is read again from the file, as the text the line
//   holds (IniReader.h).
// - A file that QSettings cannot parse completely would lose its unreadable lines the next time
//   QSettings writes it. Before a write the file is checked (IniReader.h), and a damaged file is
//   copied aside first. QSettings itself reports the damage only to the QSettings object that
//   happens to parse the section first (it shares one parsed copy of the file among all objects
//   in the process), so its status cannot be relied on for this.

namespace penmark {

namespace {

// ---------------------------------------------------------------------------------------------
// Failures.

StoreFailureReporter& InstalledReporter() {
    static StoreFailureReporter reporter;
    return reporter;
}

void Report(const StoreFailure& failure) {
    // A copy: the reporter may install another one while it runs.
    const StoreFailureReporter reporter = InstalledReporter();
    if (reporter) {
        reporter(failure);
    } else {
        qWarning().noquote() << DescribeStoreFailure(failure);
    }
}

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Why fileName cannot be written, found out by doing what writing it needs: the folders, the
// file itself, a new file of the needed size beside it, and the lock file.
QString WhyNotWritable(const QString& fileName, qint64 bytesNeeded) {
    const QFileInfo info(fileName);
    const QString folder = info.absolutePath();

    QString path;
    const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString parent = path.isEmpty() ? QStringLiteral("/") : path;
        path += u'/' + part;
        struct stat st {};
        if (::stat(Native(path).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                return QStringLiteral("cannot create the folder \"%1\": %2 (\"%3\" is a file)")
                    .arg(folder, ErrnoText(ENOTDIR), path);
            }
            continue;
        }
        const int statError = errno;
        if (statError != ENOENT) {
            return QStringLiteral("cannot reach the folder \"%1\": %2")
                .arg(parent, ErrnoText(statError));
        }
        if (::mkdir(Native(path).constData(), 0777) != 0) {
            return QStringLiteral("cannot create the folder \"%1\": %2")
                .arg(path, ErrnoText(errno));
        }
    }

    struct stat st {};
    if (::lstat(Native(fileName).constData(), &st) == 0) {
        const int fd = ::open(Native(fileName).constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            return QStringLiteral("cannot open the file for writing: %1").arg(ErrnoText(errno));
        }
        ::close(fd);
    }

    QByteArray pattern =
        Native(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return QStringLiteral("cannot create a file in the folder \"%1\": %2")
            .arg(folder, ErrnoText(errno));
    }
    int writeError = 0;
    const QByteArray block(4096, 'x');
    for (qint64 left = bytesNeeded; left > 0 && writeError == 0;) {
        const auto chunk = static_cast<size_t>(qMin<qint64>(left, block.size()));
        const ssize_t written = ::write(fd, block.constData(), chunk);
        if (written < 0) {
            if (errno != EINTR) {
                writeError = errno;
            }
        } else {
            left -= written;
        }
    }
    if (writeError == 0 && ::fsync(fd) != 0) {
        writeError = errno;
    }
    if (::close(fd) != 0 && writeError == 0) {
        writeError = errno;
    }
    ::unlink(pattern.constData());
    if (writeError != 0) {
        return QStringLiteral("cannot write %1 bytes in the folder \"%2\": %3")
            .arg(bytesNeeded)
            .arg(folder, ErrnoText(writeError));
    }

    QLockFile lock(fileName + QStringLiteral(".lock"));
    if (!lock.tryLock(0)) {
        switch (lock.error()) {
            case QLockFile::LockFailedError:
                return QStringLiteral("the file is locked by another program (\"%1.lock\")")
                    .arg(fileName);
            case QLockFile::PermissionError:
                return QStringLiteral("cannot create the lock file \"%1.lock\"").arg(fileName);
            default:
                return QStringLiteral("cannot use the lock file \"%1.lock\"").arg(fileName);
        }
    }
    return QStringLiteral("the file could not be replaced, for a reason that could not be found");
}

// Copies the damaged file's data beside it as <file>.damaged, or .damaged.2, .3, ... when that
// name is taken: an earlier copy is never overwritten. Returns the copy's name, or the reason it
// could not be made.
struct SetAsideResult {
    QString keptAs;
    QString error;
};

SetAsideResult SetAside(const QString& fileName, const QByteArray& data) {
    const QString base = fileName + QStringLiteral(".damaged");
    for (int n = 1; n <= 10000; ++n) {
        const QString name = n == 1 ? base : base + u'.' + QString::number(n);
        QFile copy(name);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (QFileInfo::exists(name) || QFileInfo(name).isSymLink()) {
                continue;
            }
            return {QString(),
                    QStringLiteral("cannot create \"%1\": %2").arg(name, copy.errorString())};
        }
        // On the disk before the file it keeps is replaced.
        if (copy.write(data) != data.size() || !copy.flush() || ::fsync(copy.handle()) != 0) {
            const QString error = copy.errorString();
            copy.close();
            QFile::remove(name);
            return {QString(), QStringLiteral("cannot write \"%1\": %2").arg(name, error)};
        }
        copy.close();
        if (copy.error() != QFileDevice::NoError) {
            const QString error = copy.errorString();
            QFile::remove(name);
            return {QString(), QStringLiteral("cannot write \"%1\": %2").arg(name, error)};
        }
        return {name, QString()};
    }
    return {QString(), QStringLiteral("there are too many copies of it already")};
}

QString FullKey(const QString& section, const QString& key) {
    return section + u'/' + key;
}

// The QSettings object for the user's file alone. QSettings(IniFormat, UserScope, app, app) would
// also read $XDG_CONFIG_HOME/<app>.ini and the system-wide files under /etc/xdg: their values would
// stand in for missing keys, and their errors would show in status().
std::unique_ptr<QSettings> OpenStore(const QString& fileName) {
    auto settings = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    settings->setAtomicSyncRequired(true);
    return settings;
}

}  // namespace

QString SettingsFilePath(const QString& appName) {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, appName, appName).fileName();
}

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue) {
    const QString fileName = SettingsFilePath(appName);
    const std::unique_ptr<QSettings> settings = OpenStore(fileName);
    const QString fullKey = FullKey(section, key);
    if (!settings->contains(fullKey)) {
        return defaultValue;
    }
    const QVariant value = settings->value(fullKey);
    if (value.typeId() == QMetaType::QString) {
        return value.toString();
    }
    // Not written by this program: a hand-edited line that QSettings reads as a list (commas)
    // or as another type ("@..."). The user meant the text on the line.
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        if (const std::optional<QString> text = ini::FindText(file.readAll(), fullKey)) {
            return *text;
        }
    }
    return value.toString();
}

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   int defaultNumber) {
    return GetSetting(appName, section, key, QString::number(defaultNumber));
}

bool SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value) {
    const QString fileName = SettingsFilePath(appName);
    const std::unique_ptr<QSettings> settings = OpenStore(fileName);
    const QString fullKey = FullKey(section, key);

    // Parse every section now, so that QSettings reports any damage it finds before writing.
    settings->allKeys();
    const bool qtSawDamage = settings->status() == QSettings::FormatError;

    QByteArray oldData;
    QFile oldFile(fileName);
    if (oldFile.open(QIODevice::ReadOnly)) {
        oldData = oldFile.readAll();
        oldFile.close();
    }
    std::optional<QString> damage = ini::FindDamage(oldData);
    if (!damage && qtSawDamage) {
        damage = QStringLiteral("its format was not recognised");
    }
    // The copy is made before the write replaces the file; the user hears of it once the write
    // is over, so that a reporter that waits for the user does not hold the store half-done.
    std::optional<StoreFailure> setAside;
    if (damage) {
        const SetAsideResult copy = SetAside(fileName, oldData);
        if (copy.keptAs.isEmpty()) {
            StoreFailure failure;
            failure.kind = StoreFailure::Kind::WriteFailed;
            failure.file = fileName;
            failure.reason = QStringLiteral(
                                 "the file is damaged (%1) and a copy of it could not be kept, so "
                                 "it was left as it is: %2")
                                 .arg(*damage, copy.error);
            Report(failure);
            return false;
        }
        setAside.emplace();
        setAside->kind = StoreFailure::Kind::DamagedFileSetAside;
        setAside->file = fileName;
        setAside->reason = *damage;
        setAside->keptAs = copy.keptAs;
    }

    settings->setValue(fullKey, value);
    settings->sync();
    bool saved = settings->status() == QSettings::NoError;
    if (!saved && settings->status() == QSettings::FormatError) {
        // QSettings keeps the first error it met, so the parse error hides whether the write
        // went through: look at the file.
        QFile written(fileName);
        saved =
            written.open(QIODevice::ReadOnly) && ini::FindText(written.readAll(), fullKey) == value;
    }
    if (setAside) {
        Report(*setAside);
    }
    if (saved) {
        return true;
    }

    StoreFailure failure;
    failure.kind = StoreFailure::Kind::WriteFailed;
    failure.file = fileName;
    const qint64 bytesNeeded = oldData.size() + 2 * value.toUtf8().size() + fullKey.size() + 64;
    failure.reason = WhyNotWritable(fileName, bytesNeeded);
    Report(failure);
    return false;
}

void SetStoreFailureReporter(StoreFailureReporter reporter) {
    InstalledReporter() = std::move(reporter);
}

QString DescribeStoreFailure(const StoreFailure& failure) {
    switch (failure.kind) {
        case StoreFailure::Kind::DamagedFileSetAside:
            return QStringLiteral(
                       "The settings file \"%1\" could not be read in full (%2), so it was copied "
                       "to \"%3\" before being saved again.")
                .arg(failure.file, failure.reason, failure.keptAs);
        case StoreFailure::Kind::WriteFailed:
            break;
    }
    return QStringLiteral("The settings could not be saved to \"%1\": %2.")
        .arg(failure.file, failure.reason);
}

}  // namespace penmark
