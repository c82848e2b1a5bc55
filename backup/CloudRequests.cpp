#include "backup/CloudRequests.h"

#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrlQuery>

namespace Kernova::Backup {

namespace {

int effectivePort(const QUrl& url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

}  // namespace

QNetworkRequest cloudRequest(const QUrl& address, const CloudIdentity& identity, bool withQuery, int timeoutMs)
{
    QUrl url = address;
    if (withQuery) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("email"), identity.email.trimmed());
        query.addQueryItem(QStringLiteral("hwid"), identity.deviceId.trimmed());
        url.setQuery(query);
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kernova-Desktop/") + identity.appVersion);
    request.setRawHeader("X-Kernova-Email", identity.email.trimmed().toUtf8());
    request.setRawHeader("X-Kernova-HWID", identity.deviceId.trimmed().toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    if (url.scheme() == QLatin1String("https")) {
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
    return url.isValid() && baseUrl.isValid() && url.scheme() == baseUrl.scheme() &&
           url.host().compare(baseUrl.host(), Qt::CaseInsensitive) == 0 && effectivePort(url) == effectivePort(baseUrl) &&
           url.userInfo().isEmpty();
}

QUrl restoreDownloadAddress(const QString& baseUrl, const QVariantMap& offer)
{
    const QUrl base(baseUrl);
    const QUrl given(offer.value(QStringLiteral("downloadUrl")).toString(), QUrl::StrictMode);
    if (!given.isEmpty() && given.isValid() && !given.isRelative() && sameOrigin(given, base))
        return given;
    return QUrl(baseUrl + QStringLiteral("/api/v1/sync/download/%1").arg(offer.value(QStringLiteral("backupId")).toInt()));
}

BoundedReplyReader::BoundedReplyReader(QNetworkReply* reply, qint64 maxBytes, Done done)
    : QObject(reply), m_reply(reply), m_max(maxBytes), m_done(std::move(done))
{
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_max) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, &BoundedReplyReader::take);
    connect(reply, &QNetworkReply::finished, this, &BoundedReplyReader::finish);
}

void BoundedReplyReader::take()
{
    if (m_tooLarge)
        return;
    const qint64 room = m_max - m_body.size();
    if (m_reply->bytesAvailable() > room) {
        m_tooLarge = true;
        m_body.clear();
        m_reply->abort();
        return;
    }
    m_body += m_reply->readAll();
}

void BoundedReplyReader::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (!m_tooLarge)
        take();
    if (m_tooLarge)
        m_body.clear();
    m_reply->deleteLater();
    if (m_done)
        m_done(m_reply, m_body, m_tooLarge);
}

}  // namespace Kernova::Backup
