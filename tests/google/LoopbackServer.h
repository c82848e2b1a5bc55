#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class QTcpServer;

namespace Kernova::Test {

// One answer of the loopback server.
struct Route {
    int status = 200;
    QByteArray body{};
    int delayMs = 0;          // before the response starts
    bool closeMidBody = false;  // declare the whole length, send half, close
    bool omitLength = false;  // no Content-Length header
    QString redirectTo{};     // Location header ({PORT} replaced); status 302 unless set
    qint64 declaredLength = -1;  // the Content-Length to announce instead of the body's
};

// One request as the server received it.
struct RecordedRequest {
    QByteArray method;
    QString target;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body{};
};

// An HTTP/1.1 server on 127.0.0.1 (a free port) running on its own thread.
// Routes are looked up by the full request target (path and query), then by
// the path alone; "{PORT}" in a body or redirect is replaced by the port.
// Every request target is recorded, and the most requests in flight at
// once (received, not yet answered) is kept.
class LoopbackServer {
public:
    enum class Transport { Plain, Tls };
    // Tls serves HTTPS with the certificate in tests/google/tls; call
    // trustLoopbackCertificate() so the client accepts it.
    explicit LoopbackServer(Transport transport = Transport::Plain);
    ~LoopbackServer();

    quint16 port() const { return m_port; }
    QString base() const;  // "http://127.0.0.1:<port>" (https for Tls)

    void route(const QString& target, Route r);
    void clearRoutes();

    QStringList requests() const;
    // Every request with its method, headers and body (a body is read up to
    // its Content-Length before the answer starts).
    QList<RecordedRequest> recordedRequests() const;
    int requestCount(const QString& target) const;
    int maxInFlight() const { return m_maxInFlight.load(); }
    void resetCounters();

private:
    struct Handler;
    Route lookup(const QString& target) const;
    void record(const RecordedRequest& request);

    QThread m_thread;
    QTcpServer* m_server = nullptr;  // lives on m_thread
    quint16 m_port = 0;
    Transport m_transport;
    mutable QMutex m_mutex;
    QHash<QString, Route> m_routes;
    QStringList m_requests;
    QList<RecordedRequest> m_recorded;
    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_maxInFlight{0};
};

// Points every Google base URL at `server` ("/meta", "/raw", "/cdn", "/css",
// "/static" below its address).
void pointGoogleEndpointsAt(const LoopbackServer& server);

// Adds the loopback certificate to the process's default TLS configuration.
void trustLoopbackCertificate();

// Runs `work` on a thread of its own and waits for it (the transfers refuse
// the GUI thread).
void offGuiThread(const std::function<void()>& work);

// A real font the check accepts (a committed fixture).
QByteArray validFontBytes();

}  // namespace Kernova::Test
