#include "connectors/ConnectorPackageDownload.h"
#include "platform/ProgramSettings.h"

#include "platform/AtomicFile.h"
#include "platform/Logger.h"
#include "platform/UpdateSignature.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>

#include <string_view>

namespace Kernova::Connectors {

QUrl connectorDownloadBase()
{
    const Kernova::Platform::ProgramSettings settings;
    const QString text = settings.value(QStringLiteral("hostConnectors/downloadBaseUrl")).toString().trimmed();
    if (text.isEmpty())
        return {};
    const QUrl url(text, QUrl::StrictMode);
    const bool secure = url.scheme() == QLatin1String("https") && !url.host().isEmpty();
    const bool loopback = url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
    if (!url.isValid() || (!secure && !loopback) || url.hasQuery() || url.hasFragment()) {
        logWarn("HostConnectorController: the download server address is not an https address; not used");
        return {};
    }
    return url;
}

QByteArray connectorSigningKey()
{
    const Kernova::Platform::ProgramSettings settings;
    const QByteArray configured = settings.value(QStringLiteral("hostConnectors/packageSigningKey")).toString().toUtf8();
    if (!configured.trimmed().isEmpty())
        return configured;
    const std::string_view builtIn = Platform::builtInUpdatePublicKey();
    return QByteArray(builtIn.data(), qsizetype(builtIn.size()));
}

ConnectorPackageDownload::ConnectorPackageDownload(const QUrl& base, const QString& downloadPath,
                                                   const QString& cacheFile, const QByteArray& publicKeyPem,
                                                   QObject* parent)
    : QObject(parent)
    , m_base(base)
    , m_downloadPath(downloadPath)
    , m_cacheFile(cacheFile)
    , m_publicKey(publicKeyPem)
    , m_network(new QNetworkAccessManager(this))
{
}

QNetworkReply* ConnectorPackageDownload::get(const QString& path)
{
    QString base = m_base.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The query keeps caches on the way from answering with an old package.
    const QUrl address(base + path + QStringLiteral("?t=") + QString::number(QDateTime::currentMSecsSinceEpoch()),
                       QUrl::TolerantMode);
    logInfo("HostConnectorController: Trying online download from CDN: " + address.toString().toStdString());
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kernova-Desktop/1.0"));
    request.setRawHeader("Cache-Control", "no-cache, no-store, must-revalidate");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    // The whole answer within the time, not only some bytes now and then.
    QTimer::singleShot(kTimeoutMs, reply, [reply] { reply->abort(); });
    // A body past the cap is never read whole.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaximumPackageBytes)
            reply->abort();
    });
    return reply;
}

void ConnectorPackageDownload::start()
{
    if (m_publicKey.trimmed().isEmpty()) {
        logWarn("HostConnectorController: no key to check downloaded connector packages with; not downloading");
        finish(false);
        return;
    }
    QNetworkReply* reply = get(m_downloadPath);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onPackageReply(reply); });
}

void ConnectorPackageDownload::onPackageReply(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        logWarn("HostConnectorController: CDN download timed out or network error: "
                + reply->errorString().toStdString());
        finish(false);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_package = reply->readAll();
    if (status != 200 || m_package.size() <= kMinimumPackageBytes) {
        logWarn("HostConnectorController: CDN returned status " + std::to_string(status) + " or empty payload.");
        finish(false);
        return;
    }
    QNetworkReply* signature = get(m_downloadPath + QStringLiteral(".sig"));
    connect(signature, &QNetworkReply::finished, this, [this, signature] { onSignatureReply(signature); });
}

void ConnectorPackageDownload::onSignatureReply(QNetworkReply* reply)
{
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray signature = reply->error() == QNetworkReply::NoError && status == 200 ? reply->read(65)
                                                                                            : QByteArray();
    const Platform::SignatureCheck check = Platform::verifyDetachedSignature(
        std::string_view(m_package.constData(), std::size_t(m_package.size())),
        std::string_view(signature.constData(), std::size_t(signature.size())),
        std::string_view(m_publicKey.constData(), std::size_t(m_publicKey.size())));
    if (!check.ok) {
        logWarn("HostConnectorController: the downloaded connector package was refused and discarded: "
                + check.error);
        finish(false);
        return;
    }
    if (!Platform::writeFileAtomically(m_cacheFile.toStdString(),
                                       std::string_view(m_package.constData(), std::size_t(m_package.size())))) {
        logWarn("HostConnectorController: cannot keep the downloaded package at " + m_cacheFile.toStdString());
        finish(false);
        return;
    }
    logInfo("HostConnectorController: Successfully downloaded " + std::to_string(m_package.size())
            + " bytes from R2 CDN to " + m_cacheFile.toStdString());
    finish(true);
}

void ConnectorPackageDownload::finish(bool downloaded)
{
    if (m_done)
        return;
    m_done = true;
    m_package.clear();
    emit finished(downloaded);
}

}  // namespace Kernova::Connectors
