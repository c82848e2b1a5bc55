// The cloud requests' profile, the download address of a restore, and the
// cap on reply bodies, against a loopback server that records what arrives.
#include "backup/CloudRequests.h"
#include "tests/support/WaitFor.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace Kernova::Backup;
using Kernova::Test::waitFor;

// Answers every request with `answer` (written in pieces of `chunk` bytes
// while the client reads) and keeps the raw request heads.
class RecordingServer {
public:
    RecordingServer()
    {
        // Port 0 lets the system pick a free port, which base() then reads back. Server and client
        // share the test's thread, so nothing is answered until the test waits and events are
        // handled.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            // A request head may arrive in several pieces, so each connection has its own buffer,
            // which lives until the disconnected handler deletes it.
            auto* head = new QByteArray;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                head->append(socket->readAll());
                // The blank line marks the end of the request head. Until it has come, nothing is
                // recorded or answered.
                if (!head->contains("\r\n\r\n") || head->isEmpty())
                    return;
                heads.append(*head);
                head->clear();
                // With an empty header and no body this writes nothing and leaves the connection
                // open, which is how the silent service is played.
                socket->write(header);
                // The count belongs to the server and not to the connection, so only one answer
                // can be under way at a time.
                m_remaining = bodyBytes;
                pump(socket);
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { pump(socket); });
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, head] {
                delete head;
                socket->deleteLater();
            });
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    QByteArray header = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n";
    qint64 bodyBytes = 2;
    QList<QByteArray> heads;
    // Counts body bytes handed to the socket, not those the client has read.
    qint64 sent = 0;

private:
    // Queues at most 64 KiB per call and nothing while more than 256 KiB is unsent, so about 320
    // KiB of body can wait in Qt's buffer. Each bytesWritten signal calls it again, which ties the
    // sending to the pace of the reader.
    void pump(QTcpSocket* socket)
    {
        if (m_remaining <= 0 || socket->bytesToWrite() > 256 * 1024)
            return;
        const qint64 n = std::min<qint64>(m_remaining, 64 * 1024);
        socket->write(QByteArray(static_cast<int>(n), '{'));
        m_remaining -= n;
        sent += n;
        // Without a Content-Length the client can tell the end of the body only from the closed
        // connection. The disconnect waits until queued data has been written.
        if (m_remaining <= 0 && !header.contains("Content-Length"))
            socket->disconnectFromHost();
    }
    QTcpServer m_server;
    qint64 m_remaining = 0;
};

TEST(CloudRequests, ProfileOfEveryRequest)
{
    RecordingServer server;
    QNetworkAccessManager network;
    // Email and device id carry spaces at both ends on purpose: the query and the headers below
    // must show them trimmed.
    const CloudIdentity identity{QStringLiteral(" me@example.com "), QStringLiteral(" dev1 "), QStringLiteral("1.2.3")};
    // The path brings its own query, x=1. With the flag set, the identity replaces it instead of
    // being added to it, as the request line below shows.
    QNetworkReply* reply =
        network.get(cloudRequest(server.base(), QStringLiteral("/api/v1/sync/list?x=1"), identity, true, 10000));
    ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }, 10000));
    reply->deleteLater();
    ASSERT_EQ(server.heads.size(), 1);
    const QByteArray head = server.heads[0];
    EXPECT_TRUE(head.startsWith("GET /api/v1/sync/list?email=me@example.com&hwid=dev1 HTTP/1.1\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("User-Agent: Kernova-Desktop/1.2.3\r\n"));
    EXPECT_TRUE(head.contains("X-Kernova-Email: me@example.com\r\n"));
    EXPECT_TRUE(head.contains("X-Kernova-HWID: dev1\r\n"));
    // With the flag off the address has no query, so the identity stays out of it. This request is
    // only built and looked at, never sent.
    const QNetworkRequest request = cloudRequest(QStringLiteral("https://h"), QStringLiteral("/p"), identity, false, 20000);
    EXPECT_EQ(request.sslConfiguration().protocol(), QSsl::TlsV1_2OrLater);
    EXPECT_EQ(request.transferTimeout(), 20000);
    EXPECT_EQ(request.url().query(), QString());
}

TEST(CloudRequests, RestoreDownloadsOnlyFromTheServiceOrigin)
{
    const QString base = QStringLiteral("https://sync.example.com");
    // An offered address is used only if scheme, host and port match the service. Port 443 written
    // out equals the https default and is kept as given, while 8443 is another origin. A user name
    // in the address, a relative path or an empty text is refused too, and the address is then
    // built from the base and the backup id 7.
    const struct {
        const char* downloadUrl;
        const char* expected;
    } cases[] = {
        {"https://sync.example.com/files/9.knbackup", "https://sync.example.com/files/9.knbackup"},
        {"https://sync.example.com:443/files/9", "https://sync.example.com:443/files/9"},
        {"https://evil.example.com/files/9", "https://sync.example.com/api/v1/sync/download/7"},
        {"http://sync.example.com/files/9", "https://sync.example.com/api/v1/sync/download/7"},
        {"https://sync.example.com:8443/files/9", "https://sync.example.com/api/v1/sync/download/7"},
        {"https://user@sync.example.com/files/9", "https://sync.example.com/api/v1/sync/download/7"},
        {"/files/9", "https://sync.example.com/api/v1/sync/download/7"},
        {"", "https://sync.example.com/api/v1/sync/download/7"},
    };
    for (const auto& c : cases) {
        const QVariantMap offer{{QStringLiteral("downloadUrl"), QString::fromLatin1(c.downloadUrl)},
                                {QStringLiteral("backupId"), 7}};
        EXPECT_EQ(restoreDownloadAddress(base, offer).toString(), QString::fromLatin1(c.expected)) << c.downloadUrl;
    }
}

// Every cloud request under the service's rules: a redirect off its origin
// is not followed, an answer past the cap is aborted early, a silent service
// gives up after the transfer time-out, and an address off this computer
// over plain http is never sent.
TEST(CloudRequests, AnswersUnderTheServicesRules)
{
    QNetworkAccessManager network;
    const CloudIdentity identity{QStringLiteral("a@b.c"), QStringLiteral("d"), QStringLiteral("1")};
    const qint64 cap = 4 * 1024 * 1024;
    // Stands for the foreign origin and lives through all the cases. Its list of heads must stay
    // empty, which proves that the redirect was not followed.
    RecordingServer elsewhere;
    const QByteArray away = "HTTP/1.1 302 Found\r\nLocation: " + elsewhere.base().toLatin1()
                          + "/x\r\nContent-Length: 0\r\n\r\n";
    const struct {
        const char* what;
        QByteArray header;
        // The first row declares 100 MiB but sends only 1024 bytes, so it must be stopped by the
        // declared length. The second sends 128 MiB with no length, so only counting what arrives
        // can stop it at the 4 MiB cap.
        qint64 bodyBytes;
        bool ok;
        bool tooLarge;
        QString base = {};  // the server's own unless given
    } cases[] = {
        {"declared 100 MiB", "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n", 1024, false, true},
        {"streamed without a length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 128LL * 1024 * 1024, false,
         true},
        {"within the cap", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n", 1000, true, false},
        {"redirected to another origin", away, 0, false, false},
        {"silent", QByteArray(), 0, false, false},
        {"plain http off this computer", QByteArray(), 0, false, false, QStringLiteral("http://sync.example.invalid")},
    };
    for (const auto& c : cases) {
        RecordingServer server;
        server.header = c.header;
        server.bodyBytes = c.bodyBytes;
        const QString base = c.base.isEmpty() ? server.base() : c.base;
        // Stays empty until the callback runs, which keeps "no answer yet" apart from a failed
        // answer. The callback writes to this local, so the wait must end before the iteration
        // does.
        std::optional<CloudAnswer> answer;
        sendCloudRequest(network, cloudRequest(base, QStringLiteral("/x"), identity, true, 1000), base, cap,
                         [&](const CloudAnswer& a) { answer = a; });
        // The request itself gives up after 1000 ms, so the silent case ends through that time-out
        // and well within this wait.
        ASSERT_TRUE(waitFor([&] { return answer.has_value(); }, 30000)) << c.what;
        EXPECT_EQ(answer->ok, c.ok) << c.what;
        EXPECT_EQ(answer->tooLarge, c.tooLarge) << c.what;
        EXPECT_EQ(answer->error.isEmpty(), c.ok) << c.what << ": " << answer->error.toStdString();
        if (c.tooLarge) {
            EXPECT_TRUE(answer->body.isEmpty());
            // Stopped long before the end: what the server wrote also counts the
            // loopback socket buffers, which a loaded machine fills before the
            // reader runs.
            EXPECT_LT(server.sent, 32 * 1024 * 1024) << c.what;
        } else {
            // A failed answer hands over no body, even if some bytes had arrived. The one good
            // case delivers exactly its 1000 bytes.
            EXPECT_EQ(answer->body.size(), c.ok ? 1000 : 0) << c.what;
        }
        EXPECT_TRUE(elsewhere.heads.isEmpty()) << c.what;
        // A row with its own base aims at a plain http address elsewhere, so this iteration's
        // server must not have been contacted either.
        if (!c.base.isEmpty())
            EXPECT_TRUE(server.heads.isEmpty()) << c.what;
    }
}

}  // namespace
