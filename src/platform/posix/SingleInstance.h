// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QSocketNotifier;

// One copy of the program per user and desktop. The first copy holds an advisory lock (flock)
// on a file in a folder of the user's own, closed to everyone else, and listens on a local
// socket next to it; a later copy finds the socket answering (or the lock held), hands its
// request to the running copy and ends. The kernel releases the lock when its holder ends in
// any way, so neither a copy that was killed nor whatever a lock file contains can block a
// start, and a socket file without a listener is only a name.
namespace penmark::platform {

// The answer a later copy waits for while the running copy carries its request out: first that
// the request is being carried out, then that it was, or why it failed. Copies of a reply are
// the same reply; once it is done or has failed, the rest is nothing.
class RequestReply {
  public:
    RequestReply() = default;

    // Tells the later copy that the request is carried out now. False when that copy has
    // stopped waiting (it has said that the request failed) or the channel is gone: the request
    // must then not be carried out.
    bool Start() const;
    // The request was carried out; the later copy ends with status 0.
    void Done() const;
    // It failed: the later copy ends with why, in one line, and status 1.
    void Fail(const QString& why) const;

  private:
    friend class SingleInstance;
    explicit RequestReply(QObject* peer) : peer_(peer) {}
    QPointer<QObject> peer_;
};

class SingleInstance : public QObject {
    Q_OBJECT

  public:
    enum class Claim {
        Claimed,    // this is the only copy; call Serve() once the event loop can run
        Forwarded,  // another copy runs and has carried the request out
        Refused,    // another copy runs and refused the request, or it failed there;
                    // ErrorString() says why
        Failed,     // the guard could not be set up or the running copy did not answer
    };

    // The request a plain start sends: bring the running copy to the front.
    static QByteArray ActivateRequest();
    // The request that asks the running copy to run command (commandRequested there).
    static QByteArray CommandRequest(const QByteArray& command);

    // name: what the lock file and the socket are called; DefaultName() is one per user and
    // display.
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    static QString DefaultName();

    // Takes the claim, or hands request (one line of text without a line end) to the copy
    // that holds it and waits for its answer. Needs no application object. On Failed,
    // ErrorString() says why in one sentence that names the folder or the file.
    Claim TryClaim(const QByteArray& request = ActivateRequest());
    // Asked once when the running copy has not begun the request within half a second (its
    // display may not answer it): a text that is not empty ends the wait as Failed, with that
    // text as ErrorString(), unless the running copy has begun meanwhile.
    void SetSlowAnswerCheck(std::function<QString()> check);
    QString ErrorString() const;

    // Starts answering later copies on the event loop; only after Claimed.
    void Serve();
    // Asked about every command a later copy sends, as it arrives: an empty text takes it
    // (commandRequested), a reason refuses it, and the later copy ends with that reason.
    void SetCommandCheck(std::function<QString(const QByteArray& command)> check);
    // Stops answering, before the application object goes; the claim is kept until the end.
    void StopServing();
    // Only while activationRequested or commandRequested is emitted: the receiver takes the
    // later copy's answer into its own hands, and that copy waits until the reply is done or
    // has failed. A request whose reply nobody takes is answered as carried out at once.
    RequestReply TakeReply();

    // The folder of the lock and the socket: XDG_RUNTIME_DIR, or when that is not set a
    // folder of the user's own in the temporary folder, or when another user has taken that
    // name, <cache>/penmark/runtime (the copy that claims says so once, on standard error).
    // Empty until TryClaim() has run. A copy removes its lock file when it ends, and the locks
    // and sockets of other names that nobody holds when it claims.
    QString Folder() const;
    // The socket the running copy listens on (a full path). Empty until TryClaim() has run.
    QString SocketPath() const;

  Q_SIGNALS:
    // A later copy was started without a command and asks this one to show itself.
    void activationRequested();
    // A later copy was started with a command for this one to run.
    void commandRequested(const QByteArray& command);

  private:
    enum class Ask { Taken, Refused, NoListener, Failed };
    bool OpenFolder();
    bool OpenFallbackFolder();
    void RemoveLeftovers() const;
    bool IsNamed(int fd, const QByteArray& name) const;
    Ask AskRunningCopy(const QByteArray& request);
    bool Listen();
    void AcceptPending();
    QByteArray Refusal(const QByteArray& line) const;
    bool Dispatch(const QByteArray& line, QObject* peer);
    QString RunningCopy() const;

    QString name_;
    QString folder_;
    QString error_;
    QString notice_;  // which folder is used instead of the usual one, and why
    int folderFd_ = -1;
    int lockFd_ = -1;
    int listenFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::function<QString(const QByteArray&)> check_;
    std::function<QString()> slowCheck_;
    QObject* asking_ = nullptr;  // the peer whose request is emitted now
    bool replyTaken_ = false;
};

}  // namespace penmark::platform
