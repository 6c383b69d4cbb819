// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The file operations of the settings store, on the folder that holds the file:
//
// - a save holds an advisory lock (flock) on the folder itself, which the kernel drops when the
//   process ends however it ends, so a killed program never leaves a lock behind;
// - the new data goes to an unnamed file in the same folder (O_TMPFILE), is synced, gets a name
//   and is renamed over the file, and the folder is synced: the file is always either the old
//   or the new one, whole. Where the file system has no unnamed files, a named temporary file
//   is used. Either name, left by a kill in the short moment before the rename, is removed by
//   the next save (which holds the lock, so no other save can be using it).
//
// Every error is returned as a text for the user, with the system's reason.
namespace penmark::platform {

// The settings folder, opened and locked; unlocked and closed when destroyed.
class LockedFolder {
  public:
    LockedFolder() = default;
    ~LockedFolder();
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    // Creates the folder (and those above it) as needed, opens and locks it. Waits a short
    // while for another program's save to end. Returns the error, or the empty text.
    QString Open(const QString& folder);

    // The current content of the file name in the folder. exists is false when there is no
    // such file; anything but a regular file is an error.
    QString Read(const QString& name, bool& exists, QByteArray& data, mode_t& mode) const;

    // Replaces the file name by data (mode: the permissions to give it; -1 keeps the default
    // for a new file).
    QString Replace(const QString& name, const QByteArray& data, int mode) const;

    // Writes data to a new file "<name>.damaged", or ".damaged.2", ".3", ... when that name is
    // taken; an existing copy is never replaced. keptAs receives the path of the copy.
    QString KeepCopy(const QString& name, const QByteArray& data, QString& keptAs) const;

    // The name the file gets before it is renamed over name.
    static QString TemporaryName(const QString& name);

  private:
    QString folder_;
    int fd_ = -1;
};

// Reads a whole file without waiting on it: nothing but a regular file is read. Returns false
// when the file cannot be read (missing, a folder, a pipe, no permission).
bool ReadWholeFile(const QString& path, QByteArray& data);

}  // namespace penmark::platform
