#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace Kernova::Platform {
class HttpCall;
}

// Fetches one connector package from the download server and keeps it only
// when its detached Ed25519 signature (the download path + ".sig", 64 raw
// bytes) verifies against the product's public key. Runs on the thread that
// owns it, driven by the network replies, never blocking. `finished` comes
// once: true when the verified package is in the cache file, false (with the
// reason already logged) when the caller falls back to a local package.
namespace Kernova::Connectors {

// The download server: the setting "hostConnectors/downloadBaseUrl", used
// only when it is an https address or plain http to this computer (tests);
// empty otherwise, and empty by default (no product server in this build).
QUrl connectorDownloadBase();
// The public key downloaded packages must be signed with: the PEM text of
// the setting "hostConnectors/packageSigningKey" when set, else the key the
// program was built with (empty when it has none).
QByteArray connectorSigningKey();

class ConnectorPackageDownload : public QObject {
    Q_OBJECT
public:
    // Bodies of at most this many bytes count as no package.
    static constexpr qint64 kMinimumPackageBytes = 500;
    static constexpr qint64 kMaximumPackageBytes = 128LL * 1024 * 1024;
    static constexpr int kTimeoutMs = 6000;
    // A detached signature is 64 bytes; anything much longer is no signature.
    static constexpr qint64 kMaximumSignatureBytes = 4096;

    ConnectorPackageDownload(const QUrl& base, const QString& downloadPath, const QString& cacheFile,
                             const QByteArray& publicKeyPem, QObject* parent = nullptr);
    void start();

signals:
    void finished(bool downloaded);

private:
    // A GET below the server, on its origin only (redirects too).
    Platform::HttpCall* get(const QString& path, qint64 maxBytes);
    void onPackageReply(Platform::HttpCall* call);
    void onSignatureReply(Platform::HttpCall* call);
    void finish(bool downloaded);

    QUrl m_base;
    QString m_downloadPath;
    QString m_cacheFile;
    QByteArray m_publicKey;
    QByteArray m_package;
    QNetworkAccessManager* m_network = nullptr;
    bool m_done = false;
};

}  // namespace Kernova::Connectors
