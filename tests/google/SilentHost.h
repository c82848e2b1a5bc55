/*
 * Runs a small TCP server on a thread of its own, so it can answer while the test thread waits for
 * a transfer. The server and its sockets are used on that thread only; the list of targets is
 * shared with the test and guarded by a mutex.
 */
#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace Kernova::Test {

// A host that takes every connection, reads its request line and hangs up
// without an answer: what a transfer sees with no network (no HTTP status).
// Records each request target, so attempts can be counted.
class SilentHost {
public:
    SilentHost()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        // Blocks until the server listens and m_port is set, so base() is valid once the
        // constructor returns.
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_server = new QTcpServer();
                // Port 0 lets the system choose a free port, which is read back below.
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                            // The request line may arrive in pieces; wait for its line end.
                            if (!socket->canReadLine())
                                return;
                            const QList<QByteArray> parts = socket->readLine().split(' ');
                            {
                                // Recorded before the hang-up, so a client that sees its transfer
                                // fail is already counted.
                                QMutexLocker lock(&m_mutex);
                                m_targets << QString::fromLatin1(parts.value(1));
                            }
                            socket->abort();
                            // Deleted later because this runs inside the socket's own signal.
                            socket->deleteLater();
                        });
                    }
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~SilentHost()
    {
        // The server is deleted on the thread it lives on, while that thread's event loop still
        // runs; only then may the thread quit.
        QMetaObject::invokeMethod(&m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int countContaining(const QString& part) const
    {
        QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const QString& t : m_targets)
            n += t.contains(part) ? 1 : 0;
        return n;
    }
    QStringList targets() const
    {
        QMutexLocker lock(&m_mutex);
        return m_targets;
    }
    int total() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_targets.size());
    }

private:
    QThread m_thread;
    QObject m_context;  // lives on m_thread, with the server
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QStringList m_targets;
};

}  // namespace Kernova::Test
