// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/SafeFile.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace penmark::platform {

namespace {

// How long a save waits for another program's save to finish; a save takes milliseconds.
constexpr int kLockWaitMs = 500;
constexpr int kLockRetryMs = 10;

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

void CloseKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// Writes all of data; returns 0 or the error.
int WriteAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        p += written;
        left -= written;
    }
    return 0;
}

// Writes all of data and syncs fd; returns 0 or the first error.
int WriteSync(int fd, const QByteArray& data) {
    const int error = WriteAll(fd, data);
    if (error == 0 && ::fsync(fd) != 0) {
        return errno;
    }
    return error;
}

// Writes, syncs and closes fd; returns 0 or the first error.
int WriteSyncClose(int fd, const QByteArray& data) {
    int error = WriteSync(fd, data);
    if (::close(fd) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    return error;
}

QByteArray ProcPath(int fd) {
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// An unnamed file in the folder, or -1 with errno set. EOPNOTSUPP, EISDIR or EINVAL mean that
// the file system (or kernel) has no unnamed files, or that they cannot be given a name here
// (no /proc to link them through).
int OpenUnnamed(int folderFd, mode_t mode) {
    const int fd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 && ::access(ProcPath(fd).constData(), F_OK) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the unnamed file fd the name in the folder; fails with EEXIST when it is taken.
int LinkUnnamed(int fd, int folderFd, const QByteArray& name) {
    if (::linkat(AT_FDCWD, ProcPath(fd).constData(), folderFd, name.constData(),
                 AT_SYMLINK_FOLLOW) != 0) {
        return errno;
    }
    return 0;
}

QString CannotWrite(qsizetype bytes, const QString& folder, int error) {
    return QStringLiteral("cannot write %1 bytes in the folder \"%2\": %3")
        .arg(bytes)
        .arg(folder, ErrnoText(error));
}

QString CannotCreate(const QString& folder, int error) {
    return QStringLiteral("cannot create a file in the folder \"%1\": %2")
        .arg(folder, ErrnoText(error));
}

// Creates folder and every folder above it that is missing.
QString CreateFolders(const QString& folder) {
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
        if (::mkdir(Native(path).constData(), 0777) != 0 && errno != EEXIST) {
            return QStringLiteral("cannot create the folder \"%1\": %2")
                .arg(path, ErrnoText(errno));
        }
    }
    return QString();
}

void SleepMs(int ms) {
    struct timespec pause {};
    pause.tv_nsec = static_cast<long>(ms) * 1000000L;
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Opens name in the folder for reading without waiting (a pipe or a device would block).
int OpenForReading(int folderFd, const char* name) {
    return ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

// Reads the rest of fd, of which expected bytes are likely (its size), straight into data;
// returns 0 or the error.
int ReadRest(int fd, QByteArray& data, qsizetype expected) {
    data.clear();
    qsizetype got = 0;
    for (;;) {
        // Room for the expected size and a little more, so that the end is seen in one read.
        if (data.size() - got < 16384) {
            data.resize(std::max(got + 16384, expected + 1));
        }
        const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            data.clear();
            return errno;
        }
        if (n == 0) {
            data.truncate(got);
            return 0;
        }
        got += n;
    }
}

}  // namespace

LockedFolder::~LockedFolder() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

QString LockedFolder::Open(const QString& folder) {
    folder_ = folder;
    if (QString error = CreateFolders(folder); !error.isEmpty()) {
        return error;
    }
    fd_ = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        return QStringLiteral("cannot open the folder \"%1\": %2").arg(folder, ErrnoText(errno));
    }
    for (int waited = 0;; waited += kLockRetryMs) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            return QString();
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error != EWOULDBLOCK) {
            // A file system without locks (some network ones): the rename still keeps the file
            // whole; only two saves at the same moment could lose one of them.
            return QString();
        }
        if (waited >= kLockWaitMs) {
            return QStringLiteral("another program holds the lock on the folder \"%1\"")
                .arg(folder);
        }
        SleepMs(kLockRetryMs);
    }
}

QString LockedFolder::Read(const QString& name, bool& exists, QByteArray& data,
                           mode_t& mode) const {
    exists = false;
    data.clear();
    const int fd = OpenForReading(fd_, Native(name).constData());
    if (fd < 0) {
        if (errno == ENOENT) {
            return QString();
        }
        return QStringLiteral("cannot read the file: %1").arg(ErrnoText(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        CloseKeepingErrno(fd);
        return QStringLiteral("cannot read the file: %1").arg(ErrnoText(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return QStringLiteral("cannot read the file: %1 (it is a folder)").arg(ErrnoText(EISDIR));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return QStringLiteral("cannot read the file: it is not a regular file");
    }
    const int error = ReadRest(fd, data, static_cast<qsizetype>(st.st_size));
    ::close(fd);
    if (error != 0) {
        return QStringLiteral("cannot read the file: %1").arg(ErrnoText(error));
    }
    exists = true;
    mode = st.st_mode & 07777;
    return QString();
}

QString LockedFolder::TemporaryName(const QString& name) {
    return u'.' + name + QStringLiteral(".new");
}

QString LockedFolder::Replace(const QString& name, const QByteArray& data, int mode) const {
    const QByteArray target = Native(name);
    const QByteArray temporary = Native(TemporaryName(name));
    // Left by a save that was killed before its rename; no other save runs while the lock is
    // held.
    ::unlinkat(fd_, temporary.constData(), 0);

    const mode_t createMode = mode >= 0 ? static_cast<mode_t>(mode) : 0666;
    int fd = OpenUnnamed(fd_, createMode);
    bool named = false;
    if (fd < 0 && NoUnnamedFiles(errno)) {
        fd = ::openat(fd_, temporary.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
        named = true;
    }
    if (fd < 0) {
        return CannotCreate(folder_, errno);
    }
    // The permissions of the file it replaces, whatever the umask.
    if (mode >= 0) {
        ::fchmod(fd, static_cast<mode_t>(mode));
    }
    if (named) {
        const int error = WriteSyncClose(fd, data);
        if (error != 0) {
            ::unlinkat(fd_, temporary.constData(), 0);
            return CannotWrite(data.size(), folder_, error);
        }
    } else {
        int error = WriteSync(fd, data);
        if (error != 0) {
            ::close(fd);
            return CannotWrite(data.size(), folder_, error);
        }
        error = LinkUnnamed(fd, fd_, temporary);
        ::close(fd);
        if (error != 0) {
            return CannotCreate(folder_, error);
        }
    }
    if (::renameat(fd_, temporary.constData(), fd_, target.constData()) != 0) {
        const int error = errno;
        ::unlinkat(fd_, temporary.constData(), 0);
        return QStringLiteral("cannot replace the file: %1").arg(ErrnoText(error));
    }
    // The rename is on the disk once the folder is; a file system that cannot sync folders
    // (EINVAL) has nothing to do here. A disk that fails here may lose the rename on a crash:
    // the save is not done.
    if (::fsync(fd_) != 0 && errno != EINVAL) {
        return QStringLiteral(
                   "the file was replaced, but the folder \"%1\" could not be written to the "
                   "disk: %2")
            .arg(folder_, ErrnoText(errno));
    }
    return QString();
}

QString LockedFolder::KeepCopy(const QString& name, const QByteArray& data, QString& keptAs) const {
    const QString base = name + QStringLiteral(".damaged");
    const auto candidate = [&base](int n) {
        return n == 1 ? base : base + u'.' + QString::number(n);
    };
    const auto cannot = [this](const QString& copy, int error) {
        return QStringLiteral("cannot create \"%1\": %2")
            .arg(folder_ + u'/' + copy, ErrnoText(error));
    };
    int fd = OpenUnnamed(fd_, 0600);
    if (fd >= 0) {
        // The copy is written whole before it gets its name: a kill leaves no half copy.
        int error = WriteSync(fd, data);
        if (error != 0) {
            ::close(fd);
            return QStringLiteral("cannot write \"%1\": %2")
                .arg(folder_ + u'/' + base, ErrnoText(error));
        }
        for (int n = 1; n <= 10000; ++n) {
            error = LinkUnnamed(fd, fd_, Native(candidate(n)));
            if (error == EEXIST) {
                continue;
            }
            ::close(fd);
            if (error != 0) {
                return cannot(candidate(n), error);
            }
            ::fsync(fd_);
            keptAs = folder_ + u'/' + candidate(n);
            return QString();
        }
        ::close(fd);
        return QStringLiteral("there are too many copies of it already");
    }
    if (!NoUnnamedFiles(errno)) {
        return cannot(base, errno);
    }
    for (int n = 1; n <= 10000; ++n) {
        const QByteArray copy = Native(candidate(n));
        fd = ::openat(fd_, copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return cannot(candidate(n), errno);
        }
        const int error = WriteSyncClose(fd, data);
        if (error != 0) {
            ::unlinkat(fd_, copy.constData(), 0);
            return QStringLiteral("cannot write \"%1\": %2")
                .arg(folder_ + u'/' + candidate(n), ErrnoText(error));
        }
        ::fsync(fd_);
        keptAs = folder_ + u'/' + candidate(n);
        return QString();
    }
    return QStringLiteral("there are too many copies of it already");
}

bool ReadWholeFile(const QString& path, QByteArray& data) {
    const int fd = OpenForReading(AT_FDCWD, Native(path).constData());
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const int error = ReadRest(fd, data, static_cast<qsizetype>(st.st_size));
    ::close(fd);
    return error == 0;
}

}  // namespace penmark::platform
