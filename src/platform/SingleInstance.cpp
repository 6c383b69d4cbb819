// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtGlobal>

#include <utility>

namespace penmark::platform {

namespace {
constexpr int kAnswerTimeoutMs = 2000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");
}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent),
      name_(std::move(name)),
      folder_(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)) {
    if (folder_.isEmpty()) {
        folder_ = QDir::tempPath();
    }
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::DefaultName() {
    // A user may have several desktops at once (a second X display, a nested Wayland session);
    // each gets its own copy.
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("DISPLAY");
    }
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return QStringLiteral("penmark-") + (display.isEmpty() ? QStringLiteral("nodisplay") : display);
}

QString SingleInstance::SocketPath() const {
    return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".socket");
}

bool SingleInstance::Claim() {
    QDir().mkpath(folder_);
    lock_ =
        std::make_unique<QLockFile>(folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock"));
    // Never stale by age: only a lock whose process is gone is taken over.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError) {
            AskRunningCopy();
            lock_.reset();
            return false;
        }
        // The runtime folder cannot hold a lock (not writable, say): run without the guard
        // rather than not at all.
        qWarning("Penmark: cannot create %s; not checking for another running copy",
                 qPrintable(lock_->fileName()));
        lock_.reset();
        return true;
    }
    // Holding the lock, any socket file is left over from a copy that ended without removing it.
    QLocalServer::removeServer(SocketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(SocketPath())) {
        qWarning("Penmark: cannot listen on %s: %s", qPrintable(SocketPath()),
                 qPrintable(server_->errorString()));
        return true;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // The only message there is; anything else is ignored.
                if (peer->canReadLine() && peer->readLine(64) == kActivate) {
                    Q_EMIT activationRequested();
                }
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::AskRunningCopy() const {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(kAnswerTimeoutMs)) {
        return false;
    }
    socket.write(kActivate);
    const bool sent = socket.waitForBytesWritten(kAnswerTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kAnswerTimeoutMs);
    }
    return sent;
}

}  // namespace penmark::platform
