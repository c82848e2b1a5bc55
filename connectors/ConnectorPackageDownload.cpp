/*
 * Downloads a connector package and then its signature, one request after the other, and writes
 * the cache file only once the signature has been verified. start() sends the first request; each
 * reply handler either takes the next step or ends with finish(false). The package body waits in
 * m_package between the two replies. Two free functions read the server address and the public key
 * from the settings, with the built-in key as fallback.
 */
#include "connectors/ConnectorPackageDownload.h"
#include "platform/ProgramSettings.h"

#include "platform/AtomicFile.h"
#include "platform/HttpCall.h"
#include "platform/Logger.h"
#include "platform/UpdateSignature.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSettings>

#include <string_view>

namespace Kernova::Connectors {

QUrl connectorDownloadBase()
{
    const Kernova::Platform::ProgramSettings settings;
    const QString text = settings.value(QStringLiteral("hostConnectors/downloadBaseUrl")).toString().trimmed();
    if (text.isEmpty())
        return {};
    const QUrl url(text, QUrl::StrictMode);
    if (!Platform::httpRefusal(Platform::HttpPolicy{}, url).isEmpty() || url.hasQuery() || url.hasFragment()) {
        logWarn("HostConnectorController: the download server address is not an https address; not used");
        return {};
    }
    return url;
}

QByteArray connectorSigningKey()
{
    const Kernova::Platform::ProgramSettings settings;
    const QByteArray configured = settings.value(QStringLiteral("hostConnectors/packageSigningKey")).toString().toUtf8();
    // Trimming serves the test only: a setting of nothing but white space counts as unset, while a
    // real key is returned exactly as stored.
    if (!configured.trimmed().isEmpty())
        return configured;
    const std::string_view builtIn = Platform::builtInUpdatePublicKey();
    return QByteArray(builtIn.data(), qsizetype(builtIn.size()));
}

// Only stores its arguments; nothing is sent before start(). The network manager is a child of
// this object and is deleted with it.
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

Platform::HttpCall* ConnectorPackageDownload::get(const QString& path, qint64 maxBytes)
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
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The whole answer within the time, not only some bytes now and then; a
    // body past the cap is never read whole.
    Platform::HttpPolicy policy;
    // A copy for the lambda to hold, so that the policy does not refer back to this object.
    const QUrl server = m_base;
    policy.allowed = [server](const QUrl& url) { return Platform::sameHttpOrigin(url, server); };
    policy.maxBytes = maxBytes;
    policy.timeoutMs = kTimeoutMs;
    policy.stallMs = kTimeoutMs;
    return Platform::HttpCall::get(*m_network, request, policy, this);
}

// Connect to `finished` before calling this: without a key the signal is emitted before start()
// returns.
void ConnectorPackageDownload::start()
{
    if (m_publicKey.trimmed().isEmpty()) {
        logWarn("HostConnectorController: no key to check downloaded connector packages with; not downloading");
        finish(false);
        return;
    }
    Platform::HttpCall* call = get(m_downloadPath, kMaximumPackageBytes);
    connect(call, &Platform::HttpCall::finished, this, [this, call] { onPackageReply(call); });
}

void ConnectorPackageDownload::onPackageReply(Platform::HttpCall* call)
{
    // Deleted later because this runs inside the call's own signal; the call is still read below.
    call->deleteLater();
    if (call->failure() != Platform::HttpCall::Failure::None) {
        logWarn("HostConnectorController: CDN download timed out or network error: " + call->failureText().toStdString());
        finish(false);
        return;
    }
    const int status = call->status();
    m_package = call->body();
    // The size limit is inclusive: 500 bytes are refused, 501 go on. Any status but 200 is
    // refused, other 2xx codes included.
    if (status != 200 || m_package.size() <= kMinimumPackageBytes) {
        logWarn("HostConnectorController: CDN returned status " + std::to_string(status) + " or empty payload.");
        finish(false);
        return;
    }
    // Asked for only after a usable package has arrived, so a failed download costs no second
    // request.
    Platform::HttpCall* signature = get(m_downloadPath + QStringLiteral(".sig"), kMaximumSignatureBytes);
    connect(signature, &Platform::HttpCall::finished, this, [this, signature] { onSignatureReply(signature); });
}

void ConnectorPackageDownload::onSignatureReply(Platform::HttpCall* call)
{
    call->deleteLater();
    // A failed request becomes an empty signature and goes through the same check as a wrong one,
    // so there is one place where a package is refused.
    const QByteArray signature = call->succeeded() && call->status() == 200 ? call->body() : QByteArray();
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
    // Must stay after the signature check: a refused package then leaves whatever is in the cache
    // file as it was.
    if (!Platform::writeFileAtomically(m_cacheFile.toStdString(),
                                       std::string_view(m_package.constData(), std::size_t(m_package.size())))) {
        logWarn("HostConnectorController: cannot keep the downloaded package at " + m_cacheFile.toStdString());
        finish(false);
        return;
    }
    // Logged before finish(), which clears m_package and would make the size 0.
    logInfo("HostConnectorController: Successfully downloaded " + std::to_string(m_package.size())
            + " bytes from R2 CDN to " + m_cacheFile.toStdString());
    finish(true);
}

void ConnectorPackageDownload::finish(bool downloaded)
{
    // Only the first outcome is reported, so an object serves one download. The flag is set and
    // the package memory released before the signal, because a connected slot may call back into
    // this object.
    if (m_done)
        return;
    m_done = true;
    m_package.clear();
    emit finished(downloaded);
}

}  // namespace Kernova::Connectors
