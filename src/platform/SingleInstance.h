// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One copy of the program per desktop session. The first copy holds a lock file and listens on a
// local socket, both in the user's runtime folder; a later copy finds the lock held, asks the
// running copy through the socket to come to the front, and ends. A lock or socket left behind
// by a copy that crashed or was killed does not count: the lock names a process that is gone.
namespace penmark::platform {

class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // name: what the lock file and the socket are called; DefaultName() is one per user and
    // display.
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString DefaultName();

    // True when this is the only copy; it then listens for later copies. False when another copy
    // runs; it has been asked to come to the front.
    bool Claim();

    // The socket the running copy listens on (a full path).
    QString SocketPath() const;

  Q_SIGNALS:
    // A later copy was started and asks this one to show itself.
    void activationRequested();

  private:
    bool AskRunningCopy() const;

    QString name_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace penmark::platform
