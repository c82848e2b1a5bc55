#pragma once

// The requests of the cloud library: the common profile (identity headers
// and query, TLS 1.2 or later, same-origin redirects only, a transfer
// time-out), the download address of a restore, and a reader that aborts a
// reply once it grows past its cap.

#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QNetworkReply;

namespace Kernova::Backup {

struct CloudIdentity {
    QString email;       // sent trimmed
    QString deviceId;    // sent trimmed
    QString appVersion;  // for the User-Agent
};

// Base address + path; for GET requests the query "email" and "hwid" (in
// that order) replace any query the path carried.
QNetworkRequest cloudRequest(const QString& baseUrl, const QString& path, const CloudIdentity& identity,
                             bool withQuery, int timeoutMs);
// The same for a whole address (a download address on the base's origin).
QNetworkRequest cloudRequest(const QUrl& address, const CloudIdentity& identity, bool withQuery, int timeoutMs);

// Whether `url` has the scheme, host and port of `baseUrl`.
bool sameOrigin(const QUrl& url, const QUrl& baseUrl);

// Where a restore downloads an offered backup: its "downloadUrl" when that
// lies on the service's origin, else base + "/api/v1/sync/download/<id>".
QUrl restoreDownloadAddress(const QString& baseUrl, const QVariantMap& offer);

// Collects a reply's body up to `maxBytes`; a larger reply (declared or
// streamed) is aborted at once. `done` runs once on the reply's thread with
// the body, or with `tooLarge` set.
class BoundedReplyReader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(QNetworkReply* reply, const QByteArray& body, bool tooLarge)>;
    BoundedReplyReader(QNetworkReply* reply, qint64 maxBytes, Done done);

private:
    void take();
    void finish();

    QNetworkReply* m_reply;
    qint64 m_max;
    Done m_done;
    QByteArray m_body;
    bool m_tooLarge = false;
    bool m_finished = false;
};

}  // namespace Kernova::Backup
