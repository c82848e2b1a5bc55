#pragma once

// The requests of the cloud library: the common profile (identity headers
// and query, TLS 1.2 or later, a transfer time-out), the download address of
// a restore, and the sending under the service's rules (its origin only, a
// cap on the answer).

#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QNetworkAccessManager;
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

// What a cloud request came back with.
struct CloudAnswer {
    bool ok = false;     // a whole answer with a 2xx status
    bool tooLarge = false;
    QString error;       // why not, for a log line or a toast
    QByteArray body;     // empty unless ok
};

// Sends one request of the cloud library (platform/HttpCall): to the
// service's origin only, redirects too; an answer past `maxBytes` is
// aborted at once. `done` runs once, later, on the calling thread.
// `send` defaults to a GET.
using CloudDone = std::function<void(const CloudAnswer& answer)>;
void sendCloudRequest(QNetworkAccessManager& network, const QNetworkRequest& request, const QString& baseUrl,
                      qint64 maxBytes, CloudDone done,
                      const std::function<QNetworkReply*(QNetworkAccessManager&, const QNetworkRequest&)>& send = {});

}  // namespace Kernova::Backup
