#pragma once
// Loopback stand-ins for Affinity's MCP server (HTTP with an event stream)
// and for Drawvane's control port (JSON lines), on the test's own thread.
#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

namespace Kernova::Test {

// Answers GET with an open event stream and POST with 202, recording each
// POST's path and body. `onPost` may push events on the open stream.
class SseTestServer : public QObject {
public:
    struct Post {
        QString path;
        QByteArray body;
        QJsonObject json;
    };

    // Port 0 takes a free port. False from listening() when the address
    // cannot be bound (no IPv6 loopback here).
    SseTestServer(const QHostAddress& address, quint16 port = 0);

    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString streamUrl() const;  // http://<host>:<port>/sse

    // The "endpoint" event sent when a stream opens (empty: none).
    QString endpointData = QStringLiteral("/messages?session=1");
    // Called for every POST; default: none.
    std::function<void(const Post&)> onPost;

    void push(const QByteArray& raw);  // on every open stream
    void pushEvent(const QString& name, const QByteArray& data);
    void closeStreams();
    int streamCount() const;
    int getCount() const { return m_gets; }
    const QList<Post>& posts() const { return m_posts; }
    // The bodies of POSTs whose "method" is `method`.
    QList<QJsonObject> postsOf(const QString& method) const;

    // A scripted MCP server: answers "initialize" (server version 2.1.0),
    // the documentation call, listing scripts with `listing` and other
    // scripts with `applyOutput`.
    void actAsMcpServer();
    QByteArray listing = R"({"docs":[]})";
    QByteArray applyOutput = R"({"success":true,"doc":"Poster"})";
    void answer(long long id, const QJsonObject& result);
    void answerText(long long id, const QByteArray& text);

private:
    void onConnection();
    void onReadable(QTcpSocket* socket);

    QHostAddress m_address;
    QList<QPointer<QTcpSocket>> m_streams;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<Post> m_posts;
    int m_gets = 0;
    QTcpServer m_server;  // last: its sockets go first
};

// Reads JSON lines and records them; `onLine` may answer through reply().
class LineTestServer : public QObject {
public:
    LineTestServer(const QHostAddress& address, quint16 port = 0);
    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }

    std::function<void(const QJsonObject& request, const QByteArray& line)> onLine;
    void reply(const QByteArray& line);  // adds the LF
    void sendRaw(const QByteArray& bytes);
    void closeClients();
    bool hasClient() const;
    const QList<QByteArray>& lines() const { return m_lines; }
    QList<QJsonObject> requestsOf(const QString& command) const;  // "engine.execute" by inner command

    // Answers the handshake and, for text.setStyle, {"id":..,"ok":<applyOk>}.
    void actAsDrawvane();
    bool applyOk = true;
    QByteArray fontsResult = R"([])";  // the "result" of text.fonts

private:
    QList<QPointer<QTcpSocket>> m_clients;
    QByteArray m_buffer;
    QList<QByteArray> m_lines;
    QTcpServer m_server;  // last: its sockets go first
};

}  // namespace Kernova::Test
