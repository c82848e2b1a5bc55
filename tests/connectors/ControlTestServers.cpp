/*
 * Two loopback servers stand in for the applications that the connector clients control, and
 * record what they are sent. The first speaks HTTP: a GET opens an event stream that stays open,
 * and a POST is acknowledged at once while its real answer travels over the streams. The second
 * exchanges JSON objects, one per line, over plain TCP. Both store a request before passing it to
 * a replaceable callback, and the actAs functions install callbacks that give an application's
 * usual answers. They work through signals, so the thread that owns them must run its event loop
 * for anything to be answered.
 */
#include "tests/connectors/ControlTestServers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace Kernova::Test {

// The signal is connected before listening starts. Port 0 lets the system choose a free one, and a
// port that cannot be bound leaves the server not listening.
SseTestServer::SseTestServer(const QHostAddress& address, quint16 port) : m_address(address)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SseTestServer::onConnection);
    m_server.listen(address, port);
}

QString SseTestServer::streamUrl() const
{
    const QString host = m_address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + m_address.toString() + QLatin1Char(']')
                             : m_address.toString();
    return QStringLiteral("http://%1:%2/sse").arg(host).arg(port());
}

void SseTestServer::onConnection()
{
    // One signal can stand for several waiting connections, so all of them are taken.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The buffers are keyed by the socket's address. Without this, a later socket at the same
        // address would begin with another one's leftover bytes.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
    }
}

void SseTestServer::onReadable(QTcpSocket* socket)
{
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    // A read may bring half a request or several at once. The loop handles the complete ones and
    // returns with the rest still in the buffer for the next read.
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = buffer.left(headerEnd);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        qsizetype length = 0;
        // The header name is compared in lower case, as HTTP allows any. It is 15 characters long
        // with its colon, and trimming drops the carriage return left by the split. Without the
        // header the length stays 0.
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // The 4 is the blank line after the headers. With headerEnd 100 and a length of 20, the
        // request is complete at 124 bytes.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        const QByteArray method = requestLine.value(0);
        const QString target = QString::fromLatin1(requestLine.value(1));
        // The path is not checked. The response has no length, so the client keeps reading it as a
        // stream, and the socket joins those that push() writes to.
        if (method == "GET") {
            ++m_gets;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n\r\n");
            m_streams << socket;
            // A test can empty endpointData to hold back the event that tells the client where to
            // post.
            if (!endpointData.isEmpty())
                socket->write("event: endpoint\r\ndata: " + endpointData.toUtf8() + "\r\n\r\n");
            socket->flush();
            continue;
        }
        // The acknowledgement has no body and goes out before the callback runs, so it is written
        // ahead of the answer that the callback pushes to the streams.
        socket->write("HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n");
        socket->flush();
        Post post{target, body, QJsonDocument::fromJson(body).object()};
        // Stored before the callback, which can therefore already find it in the list. A body that
        // is not a JSON object is kept as raw bytes with an empty object.
        m_posts << post;
        if (onPost)
            onPost(post);
    }
}

void SseTestServer::push(const QByteArray& raw)
{
    // The sockets delete themselves after disconnecting, which turns their QPointer null. Dead and
    // closing streams are passed over, and the rest all get the same bytes.
    for (const QPointer<QTcpSocket>& socket : m_streams)
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(raw);
            socket->flush();
        }
}

void SseTestServer::pushEvent(const QString& name, const QByteArray& data)
{
    // There is one data line, so `data` must not contain a line break. The blank line at the end
    // completes the event.
    push("event: " + name.toUtf8() + "\r\ndata: " + data + "\r\n\r\n");
}

void SseTestServer::closeStreams()
{
    for (const QPointer<QTcpSocket>& socket : m_streams)
        if (socket)
            socket->disconnectFromHost();
    // Safe to clear right away, because disconnected sockets delete themselves later and do not
    // depend on this list.
    m_streams.clear();
}

int SseTestServer::streamCount() const
{
    int count = 0;
    for (const QPointer<QTcpSocket>& socket : m_streams)
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++count;
    return count;
}

QList<QJsonObject> SseTestServer::postsOf(const QString& method) const
{
    // The result keeps the order of arrival, so its last element is the latest request.
    QList<QJsonObject> out;
    for (const Post& post : m_posts)
        if (post.json.value(QStringLiteral("method")).toString() == method)
            out << post.json;
    return out;
}

void SseTestServer::answer(long long id, const QJsonObject& result)
{
    // The id is turned into a double, which holds whole numbers exactly up to 2^53.
    const QJsonObject message{{"jsonrpc", "2.0"}, {"id", static_cast<double>(id)}, {"result", result}};
    pushEvent(QStringLiteral("message"), QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void SseTestServer::answerText(long long id, const QByteArray& text)
{
    // Tool output is wrapped as a content list with one text item, the form an MCP tool result
    // has.
    const QJsonArray content{QJsonObject{{"type", "text"}, {"text", QString::fromUtf8(text)}}};
    answer(id, QJsonObject{{"content", content}});
}

void SseTestServer::actAsMcpServer()
{
    // Replaces any callback set before. Methods not named here get the plain acknowledgement and
    // no event.
    onPost = [this](const Post& post) {
        const QString method = post.json.value(QStringLiteral("method")).toString();
        const long long id = post.json.value(QStringLiteral("id")).toInteger(-1);
        if (method == QLatin1String("initialize")) {
            answer(id, QJsonObject{{"serverInfo", QJsonObject{{"name", "affinity"}, {"version", "2.1.0"}}}});
        } else if (method == QLatin1String("tools/call")) {
            const QJsonObject params = post.json.value(QStringLiteral("params")).toObject();
            const QString script =
                params.value(QStringLiteral("arguments")).toObject().value(QStringLiteral("script")).toString();
            // A tool other than execute_script gets a fixed text. Scripts are told apart by their
            // content: one with enumerateFontNames gets the listing, others the apply output. Both
            // texts are read at answer time, so a test can change them in between.
            if (params.value(QStringLiteral("name")).toString() != QLatin1String("execute_script"))
                answerText(id, "preamble");
            else if (script.contains(QLatin1String("enumerateFontNames")))
                answerText(id, listing);
            else
                answerText(id, applyOutput);
        }
    };
}

LineTestServer::LineTestServer(const QHostAddress& address, quint16 port)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            m_clients << socket;
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // The buffer belongs to the server, not to a socket, so lines stay whole as long
                // as one client talks at a time.
                m_buffer += socket->readAll();
                int end;
                // Takes out complete lines and leaves the rest: "a\nb" gives the line "a" and
                // keeps "b" until its newline arrives.
                while ((end = m_buffer.indexOf('\n')) >= 0) {
                    const QByteArray line = m_buffer.left(end);
                    m_buffer.remove(0, end + 1);
                    m_lines << line;
                    if (onLine)
                        onLine(QJsonDocument::fromJson(line).object(), line);
                }
            });
        }
    });
    m_server.listen(address, port);
}

// Adds the newline itself, so callers pass the line without one. sendRaw() sends bytes as they
// are, which also allows partial lines.
void LineTestServer::reply(const QByteArray& line) { sendRaw(line + '\n'); }

void LineTestServer::sendRaw(const QByteArray& bytes)
{
    for (const QPointer<QTcpSocket>& socket : m_clients)
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(bytes);
            socket->flush();
        }
}

void LineTestServer::closeClients()
{
    for (const QPointer<QTcpSocket>& socket : m_clients)
        if (socket)
            socket->disconnectFromHost();
    m_clients.clear();
}

bool LineTestServer::hasClient() const
{
    for (const QPointer<QTcpSocket>& socket : m_clients)
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            return true;
    return false;
}

QList<QJsonObject> LineTestServer::requestsOf(const QString& command) const
{
    QList<QJsonObject> out;
    for (const QByteArray& line : m_lines) {
        const QJsonObject request = QJsonDocument::fromJson(line).object();
        // Matches the command inside "params" and not the outer "method", since Drawvane's text
        // commands are named there.
        if (request.value(QStringLiteral("params")).toObject().value(QStringLiteral("command")).toString() == command)
            out << request;
    }
    return out;
}

void LineTestServer::actAsDrawvane()
{
    // Replaces any callback set before. Requests that match none of the cases are recorded but get
    // no reply.
    onLine = [this](const QJsonObject& request, const QByteArray&) {
        const long long id = request.value(QStringLiteral("id")).toInteger(-1);
        const QString method = request.value(QStringLiteral("method")).toString();
        const QString command = request.value(QStringLiteral("params")).toObject().value(QStringLiteral("command")).toString();
        if (method == QLatin1String("engine.commands"))
            reply(R"({"id":)" + QByteArray::number(id) + R"(,"result":["text.setStyle"]})");
        else if (command == QLatin1String("text.setStyle"))
            reply(R"({"id":)" + QByteArray::number(id) + (applyOk ? R"(,"ok":true})" : R"(})"));
        else if (command == QLatin1String("text.fonts"))
            reply(R"({"id":)" + QByteArray::number(id) + R"(,"result":)" + fontsResult + "}");
    };
}

}  // namespace Kernova::Test
