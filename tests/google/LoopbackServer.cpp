/*
 * Serves canned HTTP answers to the tests from a socket that lives on a thread of its own, so a
 * test can block on a transfer while the server keeps answering. A connection's bytes are gathered
 * until one whole request is there; it is then recorded, matched to a route and answered, at once
 * or after a delay, and the connection is closed. The test thread changes routes and reads records
 * while the server thread uses them, so both go through m_mutex, and the in-flight counts are
 * atomic. The remaining functions point the Google endpoints and the TLS trust at this server.
 */
#include "tests/google/LoopbackServer.h"

#include "google/GoogleEndpoints.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <thread>

namespace Kernova::Test {

namespace {

QByteArray tlsFile(const char* name)
{
    QFile f(QString::fromLatin1(KERNOVA_GOOGLE_TLS_DIR) + QLatin1Char('/') + QLatin1String(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

void trustLoopbackCertificate()
{
    // Works on a copy of the default configuration, so it takes effect only when set back, and
    // only for connections set up afterwards.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(QSslCertificate(tlsFile("loopback-cert.pem"), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(conf);
}

LoopbackServer::LoopbackServer(Transport transport) : m_transport(transport)
{
    m_thread.setObjectName(QStringLiteral("LoopbackServer"));
    m_thread.start();
    // Create and open the listening socket on the server thread.
    QObject context;
    // The lambda runs on the thread its context object belongs to. The server is therefore created
    // on m_thread, and its signals and sockets are handled there. The blocking call returns after
    // the lambda has finished, so m_port is already set when the constructor ends.
    context.moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        &context,
        [this] {
            if (m_transport == Transport::Tls) {
                auto* tls = new QSslServer();
                QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
                conf.setLocalCertificate(QSslCertificate(tlsFile("loopback-cert.pem"), QSsl::Pem));
                conf.setPrivateKey(QSslKey(tlsFile("loopback-key.pem"), QSsl::Rsa, QSsl::Pem));
                tls->setSslConfiguration(conf);
                m_server = tls;
            } else {
                m_server = new QTcpServer();
            }
            // Port 0 lets the system pick a free port, so the real number can be read only after
            // listening has begun.
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
            // A TLS connection becomes pending only after its handshake.
            QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, m_server, [this] {
                while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                    // A request may arrive in several pieces, so each connection keeps its own
                    // buffer, owned by the readyRead handler.
                    auto buffer = std::make_shared<QByteArray>();
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                        buffer->append(socket->readAll());
                        const int end = buffer->indexOf("\r\n\r\n");
                        if (end < 0 || buffer->isEmpty())
                            return;
                        const QList<QByteArray> head = buffer->left(end).split('\n');
                        // Splitting at '\n' leaves a '\r' on each line, which trimming removes:
                        // "GET /raw/a HTTP/1.1\r" gives the method "GET" and the target "/raw/a".
                        const QList<QByteArray> line = head.value(0).trimmed().split(' ');
                        RecordedRequest request;
                        request.method = line.value(0);
                        request.target = line.size() >= 2 ? QString::fromLatin1(line[1]) : QString();
                        for (qsizetype i = 1; i < head.size(); ++i) {
                            const qsizetype colon = head[i].indexOf(':');
                            if (colon > 0)
                                request.headers.insert(head[i].left(colon).trimmed().toLower(),
                                                       head[i].mid(colon + 1).trimmed());
                        }
                        // A missing header reads as 0, so a request without a body is complete at
                        // the blank line. With `end` at 100 and a length of 20, the buffer must
                        // hold 124 bytes, 4 of them the blank line's.
                        const qsizetype length = request.headers.value("content-length").toLongLong();
                        if (buffer->size() < end + 4 + length)
                            return;  // the rest of the body is still coming
                        request.body = buffer->mid(end + 4, length);
                        // Emptied so that a later readyRead does not answer the same request
                        // again.
                        buffer->clear();
                        const QString target = request.target;
                        record(request);
                        const Route r = lookup(target);
                        const int now = ++m_inFlight;
                        int seen = m_maxInFlight.load();
                        // Raises the maximum to `now` unless it is already as high. A failed
                        // exchange reloads `seen`, so the comparison is made again with the
                        // current value; resetCounters() may write it from another thread.
                        while (now > seen && !m_maxInFlight.compare_exchange_weak(seen, now)) {
                        }
                        const QByteArray port = QByteArray::number(m_port);
                        // Holds its own copy of the route, so changing or clearing routes during
                        // the delay does not alter this answer.
                        auto respond = [this, socket, r, port] {
                            QByteArray body = r.body;
                            body.replace("{PORT}", port);
                            int status = r.status;
                            QByteArray head;
                            if (!r.redirectTo.isEmpty()) {
                                // 200 is the route's default and counts as "not set" here; a
                                // status such as 301 is kept.
                                if (status == 200)
                                    status = 302;
                                QByteArray location = r.redirectTo.toLatin1();
                                location.replace("{PORT}", port);
                                head += "Location: " + location + "\r\n";
                            }
                            QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" + head;
                            if (!r.omitLength)
                                out += "Content-Length: "
                                       + QByteArray::number(r.declaredLength >= 0 ? r.declaredLength : body.size()) + "\r\n";
                            out += "Connection: close\r\n\r\n";
                            // The length above is that of the whole body: with closeMidBody a
                            // 1000-byte body is announced as 1000 and 500 bytes are sent.
                            out += r.closeMidBody ? body.left(body.size() / 2) : body;
                            socket->write(out);
                            --m_inFlight;
                            // write() only queues the bytes, so the connection is closed once the
                            // queue has drained.
                            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
                                if (socket->bytesToWrite() == 0)
                                    socket->disconnectFromHost();
                            });
                        };
                        // The timer leaves the thread free during the delay, so other requests are
                        // taken in meanwhile and the in-flight maximum can rise above 1.
                        if (r.delayMs > 0)
                            QTimer::singleShot(r.delayMs, socket, respond);
                        else
                            respond();
                    });
                }
            });
        },
        Qt::BlockingQueuedConnection);
}

LoopbackServer::~LoopbackServer()
{
    QObject context;
    context.moveToThread(&m_thread);
    // The server is deleted on the thread it lives on, while that thread's event loop still runs;
    // only then may the thread be told to quit and be waited for.
    QMetaObject::invokeMethod(&context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString LoopbackServer::base() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_transport == Transport::Tls ? "https" : "http").arg(m_port);
}

void LoopbackServer::route(const QString& target, Route r)
{
    QMutexLocker lock(&m_mutex);
    m_routes.insert(target, std::move(r));
}

void LoopbackServer::clearRoutes()
{
    QMutexLocker lock(&m_mutex);
    m_routes.clear();
}

// Returns a copy, so the caller can use the route after the lock is released. A route for
// "/css/css2" answers that path with whatever query has no route of its own; a target with no
// match gets a 404 with an HTML body.
Route LoopbackServer::lookup(const QString& target) const
{
    QMutexLocker lock(&m_mutex);
    if (const auto it = m_routes.constFind(target); it != m_routes.constEnd())
        return *it;
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    if (const auto it = m_routes.constFind(path); it != m_routes.constEnd())
        return *it;
    Route missing;
    missing.status = 404;
    missing.body = "<!DOCTYPE html><html>not found</html>";
    return missing;
}

// Called before the answer is sent, so a client that has its response already finds its request in
// both lists.
void LoopbackServer::record(const RecordedRequest& request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request.target);
    m_recorded.append(request);
}

QList<RecordedRequest> LoopbackServer::recordedRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_recorded;
}

QStringList LoopbackServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

int LoopbackServer::requestCount(const QString& target) const
{
    QMutexLocker lock(&m_mutex);
    return int(m_requests.count(target));
}

void LoopbackServer::resetCounters()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    m_recorded.clear();
    // m_inFlight is left alone, because requests still waiting for their answer will lower it
    // themselves.
    m_maxInFlight = 0;
}

void pointGoogleEndpointsAt(const LoopbackServer& server)
{
    Google::GoogleEndpoints e;
    e.metadataBase = server.base() + QStringLiteral("/meta");
    e.rawBase = server.base() + QStringLiteral("/raw");
    e.cdnBase = server.base() + QStringLiteral("/cdn");
    e.cssBase = server.base() + QStringLiteral("/css");
    e.staticBase = server.base() + QStringLiteral("/static");
    Google::GoogleEndpoints::setCurrent(e);
}

void offGuiThread(const std::function<void()>& work)
{
    // Joining before returning lets `work` capture the caller's locals by reference. An exception
    // leaving `work` would end the program.
    std::thread t(work);
    t.join();
}

QByteArray validFontBytes()
{
    QFile font(QString::fromStdString(fixturePath("fonts/DejaVuSansMono-Bold.ttf").string()));
    font.open(QIODevice::ReadOnly);
    return font.readAll();
}

}  // namespace Kernova::Test
