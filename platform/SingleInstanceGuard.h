#pragma once

#include <QObject>
#include <QString>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace Kernova::Platform {

// One running instance per user session. The instance lock is a Unix socket
// in the user's private runtime folder: the first instance binds it and
// listens; a later start connects, asks the running instance to restore (or
// toggle) its window and ends. A socket left behind by a dead instance is
// removed and the new start takes its place.
//
// The server accepts only the fixed commands "restore" and "toggle", only
// from processes of the same user (checked with the peer's credentials).
//
// Every wait of the handshake (the start-up lock, the connection, the
// running instance's answer) ends by one deadline: an instance that is
// stopped or stuck makes a later start report NotResponding instead of
// blocking it.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Result {
        Primary,           // this process holds the lock
        PrimaryAfterStale, // a dead instance's socket was removed; this process holds the lock
        Forwarded,         // a running instance took the command; this process should end
        Unguarded,         // no private folder or socket available; runs without a lock
        NotResponding,     // another instance holds the lock but did not answer in time; end
    };

    // socketPath empty means defaultSocketPath().
    explicit SingleInstanceGuard(QString socketPath = QString(), QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // $XDG_RUNTIME_DIR/kernova-instance.sock, or a private folder in /tmp
    // when the runtime folder is not set.
    static QString defaultSocketPath();

    // Before the application object exists: reach a running instance with
    // `command`, or take the lock.
    Result acquire(const QString& command = QStringLiteral("restore"));

    // Once the application object exists: answer later starts. Commands
    // arrive as commandReceived on this object's thread.
    bool startServing();

    // Closes the lock so that a new instance can start.
    void release();

    const QString& socketPath() const { return m_path; }

    // The longest acquire() waits for the lock and the running instance's
    // answer, all together.
    static constexpr int kDefaultHandshakeTimeoutMs = 10000;
    void setHandshakeTimeout(int milliseconds) { m_handshakeTimeoutMs = milliseconds; }

    // What the user is told when acquire() gives NotResponding.
    static QString notRespondingMessage();

    // The commands the server accepts.
    static bool isKnownCommand(const QString& command);

signals:
    void commandReceived(const QString& command);

private:
    void onNewConnection();
    void onClientReadable(QLocalSocket* client);

    QString m_path;
    int m_handshakeTimeoutMs = kDefaultHandshakeTimeoutMs;
    int m_listenFd = -1;
    ino_t m_socketInode = 0;
    QLocalServer* m_server = nullptr;
};

}  // namespace Kernova::Platform
