/*
 * Builds requests to the cloud service, picks the download address for a restore, and sends
 * requests through Platform::HttpCall. sameOrigin() is the shared rule: it filters the address
 * offered by the service and is also the policy given to each call. Results arrive later through
 * the done callback as a CloudAnswer.
 */
#include "backup/CloudRequests.h"

#include "platform/HttpCall.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrlQuery>

namespace Kernova::Backup {

QNetworkRequest cloudRequest(const QUrl& address, const CloudIdentity& identity, bool withQuery, int timeoutMs)
{
    QUrl url = address;
    if (withQuery) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("email"), identity.email.trimmed());
        query.addQueryItem(QStringLiteral("hwid"), identity.deviceId.trimmed());
        // Replaces the whole query, so one already in the address is lost when withQuery is set.
        // The headers carry the identity in either case.
        url.setQuery(query);
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kernova-Desktop/") + identity.appVersion);
    request.setRawHeader("X-Kernova-Email", identity.email.trimmed().toUtf8());
    request.setRawHeader("X-Kernova-HWID", identity.deviceId.trimmed().toUtf8());
    request.setTransferTimeout(timeoutMs);
    if (url.scheme() == QLatin1String("https")) {
        // Starts from the default configuration to keep its certificate settings and raises only
        // the protocol floor.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        request.setSslConfiguration(tls);
    }
    return request;
}

QNetworkRequest cloudRequest(const QString& baseUrl, const QString& path, const CloudIdentity& identity,
                             bool withQuery, int timeoutMs)
{
    return cloudRequest(QUrl(baseUrl + path), identity, withQuery, timeoutMs);
}

bool sameOrigin(const QUrl& url, const QUrl& baseUrl)
{
    return Platform::sameHttpOrigin(url, baseUrl) && url.userInfo().isEmpty();
}

QUrl restoreDownloadAddress(const QString& baseUrl, const QVariantMap& offer)
{
    const QUrl base(baseUrl);
    // Strict mode makes a malformed address invalid instead of repairing it. Such an address, a
    // relative one or one of another origin leads to the address built from "backupId".
    const QUrl given(offer.value(QStringLiteral("downloadUrl")).toString(), QUrl::StrictMode);
    if (!given.isEmpty() && given.isValid() && !given.isRelative() && sameOrigin(given, base))
        return given;
    return QUrl(baseUrl + QStringLiteral("/api/v1/sync/download/%1").arg(offer.value(QStringLiteral("backupId")).toInt()));
}

void sendCloudRequest(QNetworkAccessManager& network, const QNetworkRequest& request, const QString& baseUrl,
                      qint64 maxBytes, CloudDone done,
                      const std::function<QNetworkReply*(QNetworkAccessManager&, const QNetworkRequest&)>& send)
{
    Platform::HttpPolicy policy;
    const QUrl base(baseUrl);
    // The base is captured by value because the call outlives this function.
    policy.allowed = [base](const QUrl& url) { return sameOrigin(url, base); };
    policy.maxBytes = maxBytes;
    // The timeout given to cloudRequest() thus also sets the stall limit.
    policy.stallMs = request.transferTimeout();
    const Platform::HttpCall::Send get = [](QNetworkAccessManager& n, const QNetworkRequest& r) { return n.get(r); };
    Platform::HttpCall* call = Platform::HttpCall::send(network, request, policy, send ? send : get);
    QObject::connect(call, &Platform::HttpCall::finished, call, [call, done = std::move(done)] {
        // Deleted later, not at once, because this runs inside the call's own signal; the call can
        // still be read below.
        call->deleteLater();
        CloudAnswer answer;
        answer.ok = call->succeeded();
        answer.tooLarge = call->failure() == Platform::HttpCall::Failure::TooLarge;
        // The body is handed over only on success. Otherwise the reply's own error text is used
        // when there is a reply and the failure is None or Transfer, and the call's text for the
        // rest, such as a body over the limit.
        if (answer.ok)
            answer.body = call->body();
        else if (call->reply() && (call->failure() == Platform::HttpCall::Failure::None
                                   || call->failure() == Platform::HttpCall::Failure::Transfer))
            answer.error = call->reply()->errorString();  // what the service or the network said
        else
            answer.error = call->failureText();
        if (done)
            done(answer);
    });
}

}  // namespace Kernova::Backup
