#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches one connector package from the download server and keeps it only
// when its detached Ed25519 signature (the download path + ".sig", 64 raw
// bytes) verifies against the product's public key. Runs on the thread that
// owns it, driven by the network replies, never blocking. `finished` comes
// once: true when the verified package is in the cache file, false (with the
// reason already logged) when the caller falls back to a local package.
namespace Kernova::Connectors {

// The download server: the setting "hostConnectors/downloadBaseUrl", used
// only when it is an https address or http on 127.0.0.1 (tests); empty
// otherwise, and empty by default (no product server in this build).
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

    ConnectorPackageDownload(const QUrl& base, const QString& downloadPath, const QString& cacheFile,
                             const QByteArray& publicKeyPem, QObject* parent = nullptr);
    void start();

signals:
    void finished(bool downloaded);

private:
    QNetworkReply* get(const QString& path);
    void onPackageReply(QNetworkReply* reply);
    void onSignatureReply(QNetworkReply* reply);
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
