#include "platform/SingleInstanceGuard.h"

#include "platform/DataPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Kernova::Platform {
namespace {

constexpr int kReplyWaitMs = 2000;
constexpr qint64 kMaxCommandBytes = 32;
// Between two tries of a lock or a connection that is busy.
constexpr int kRetryMs = 10;

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

void pause(int ms)
{
    ::poll(nullptr, 0, ms);
}

bool fillAddress(const QByteArray& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

bool peerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

// A folder only this user can enter: owned by us, not a link, no access for
// group or others.
bool isPrivateFolder(const QByteArray& dir)
{
    struct stat st{};
    if (::lstat(dir.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

enum class ConnectOutcome { Delivered, NoListener, NoSocket, NoAnswer, Failed };

// Connects without blocking, sends the command and waits for the answer, all
// before `deadline`. A listener whose queue stays full, or that takes the
// connection but never answers, is NoAnswer.
ConnectOutcome sendCommand(const QByteArray& path, const QByteArray& command, Clock::time_point deadline)
{
    sockaddr_un addr{};
    if (!fillAddress(path, addr))
        return ConnectOutcome::Failed;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return ConnectOutcome::Failed;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            break;
        const int err = errno;
        if (err == ECONNREFUSED)
            return ConnectOutcome::NoListener;
        if (err == ENOENT)
            return ConnectOutcome::NoSocket;
        if (err == EINTR)
            continue;
        if (err == EAGAIN) {
            // The listener's queue is full: it is not taking connections.
            if (millisecondsLeft(deadline) == 0)
                return ConnectOutcome::NoAnswer;
            pause(kRetryMs);
            continue;
        }
        if (err == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, millisecondsLeft(deadline)) <= 0)
                return ConnectOutcome::NoAnswer;
            int soError = 0;
            socklen_t len = sizeof soError;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0)
                return soError == ECONNREFUSED ? ConnectOutcome::NoListener : ConnectOutcome::Failed;
            break;
        }
        return ConnectOutcome::Failed;
    }
    // The listener must be one of our own processes.
    if (!peerIsSameUser(fd))
        return ConnectOutcome::Failed;
    const QByteArray line = command + '\n';
    const ssize_t written = ::send(fd, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL);
    if (written != line.size())
        return ConnectOutcome::NoAnswer;
    // The running instance answers once its event loop takes the command.
    // Any answer, or a close, shows it alive; silence until the deadline
    // does not.
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ConnectOutcome::NoAnswer;
        char reply[8];
        const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return ConnectOutcome::Delivered;
    }
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(QString socketPath, QObject* parent)
    : QObject(parent), m_path(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath))
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

QString SingleInstanceGuard::defaultSocketPath()
{
    if (const std::filesystem::path runtime = userRuntimeFolder(); !runtime.empty())
        return QString::fromStdString((runtime / "kernova-instance.sock").string());
    const QString dir = QDir::tempPath() + QStringLiteral("/kernova-") + QString::number(::getuid());
    ::mkdir(QFile::encodeName(dir).constData(), 0700);
    return dir + QStringLiteral("/kernova-instance.sock");
}

QString SingleInstanceGuard::notRespondingMessage()
{
    return QStringLiteral("Another instance of Kernova is running but is not responding. "
                          "Close it (or end its process) and start Kernova again.");
}

bool SingleInstanceGuard::isKnownCommand(const QString& command)
{
    return command == QLatin1String("restore") || command == QLatin1String("toggle");
}

SingleInstanceGuard::Result SingleInstanceGuard::acquire(const QString& command)
{
    const QByteArray path = QFile::encodeName(m_path);
    const QByteArray dir = QFile::encodeName(QFileInfo(m_path).path());
    if (!isPrivateFolder(dir))
        return Result::Unguarded;

    // Starts that race each other take turns: the check, the removal of a
    // stale socket and the bind happen under one file lock, so a socket that
    // is bound but not yet listening is never taken for a stale one.
    const QByteArray lockPath = path + ".lock";
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_handshakeTimeoutMs);
    const int lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return Result::Unguarded;
    // Another start holds the lock while it talks to the running instance;
    // one that keeps it past the deadline is stuck.
    while (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || millisecondsLeft(deadline) == 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(lockFd);
            return busy ? Result::NotResponding : Result::Unguarded;
        }
        pause(kRetryMs);
    }
    struct LockRelease {
        int fd;
        ~LockRelease()
        {
            ::flock(fd, LOCK_UN);
            ::close(fd);
        }
    } lockRelease{lockFd};

    bool stale = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (sendCommand(path, command.toUtf8(), deadline)) {
        case ConnectOutcome::Delivered:
            return Result::Forwarded;
        case ConnectOutcome::NoAnswer:
            return Result::NotResponding;
        case ConnectOutcome::NoListener:
            // Left behind by an instance that ended without closing it.
            ::unlink(path.constData());
            stale = true;
            break;
        case ConnectOutcome::NoSocket:
            break;
        case ConnectOutcome::Failed:
            return Result::Unguarded;
        }

        sockaddr_un addr{};
        if (!fillAddress(path, addr))
            return Result::Unguarded;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return Result::Unguarded;
        const mode_t oldMask = ::umask(077);
        const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        const int bindErr = errno;
        ::umask(oldMask);
        if (bound == 0 && ::listen(fd, 8) == 0) {
            struct stat st{};
            if (::stat(path.constData(), &st) == 0)
                m_socketInode = st.st_ino;
            m_listenFd = fd;
            return stale ? Result::PrimaryAfterStale : Result::Primary;
        }
        ::close(fd);
        // Another instance bound it between our two calls: try it once more.
        if (bound != 0 && bindErr != EADDRINUSE)
            return Result::Unguarded;
    }
    return Result::Unguarded;
}

bool SingleInstanceGuard::startServing()
{
    if (m_listenFd < 0 || m_server)
        return false;
    m_server = new QLocalServer(this);
    if (!m_server->listen(static_cast<qintptr>(m_listenFd))) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    // The server owns the descriptor from here on and closes it (and removes
    // the socket file) in close().
    m_listenFd = -1;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::onNewConnection);
    return true;
}

void SingleInstanceGuard::onNewConnection()
{
    while (QLocalSocket* client = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(static_cast<int>(client->socketDescriptor()))) {
            client->abort();
            client->deleteLater();
            continue;
        }
        connect(client, &QLocalSocket::readyRead, this, [this, client] { onClientReadable(client); });
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        // A client that says nothing is dropped.
        QTimer::singleShot(kReplyWaitMs, client, [client] { client->abort(); });
    }
}

void SingleInstanceGuard::onClientReadable(QLocalSocket* client)
{
    if (!client->canReadLine()) {
        if (client->bytesAvailable() > kMaxCommandBytes)
            client->abort();
        return;
    }
    const QString command = QString::fromUtf8(client->readLine(kMaxCommandBytes + 1)).trimmed();
    if (!isKnownCommand(command)) {
        client->abort();
        return;
    }
    client->write("ok\n");
    client->flush();
    client->disconnectFromServer();
    emit commandReceived(command);
}

void SingleInstanceGuard::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        // Remove the socket only when it is still ours, never a newer
        // instance's.
        const QByteArray path = QFile::encodeName(m_path);
        struct stat st{};
        if (::stat(path.constData(), &st) == 0 && st.st_ino == m_socketInode)
            ::unlink(path.constData());
    }
}

}  // namespace Kernova::Platform
