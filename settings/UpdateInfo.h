#pragma once

// The reply of the update-version endpoint and the rules around it: version
// comparison, hash normalisation, and which addresses an update may come
// from. Plain functions over bytes and texts, so they are tested and fuzzed
// without a controller or a network.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace Kernova::Settings {

struct ServerNotice {
    bool active = false;
    QString type = QStringLiteral("promo");
    QString title;
    QString message;
    QString actionLabel;
    QString actionUrl;
};

// One good reply. Fields the reply leaves to the previous state are
// optional; the others are always set.
struct UpdateInfo {
    QString version;
    QString downloadUrl;        // installer page; empty when the reply gives none
    QString releaseNotes;
    std::optional<QString> headline;
    std::optional<QStringList> changelog;
    QString packageUrl;         // empty: no package
    QString packageSizeHuman = QStringLiteral("~10 MB");
    std::optional<QString> installerSha256;
    std::optional<QString> packageSha256;  // set whenever the key is present
    QByteArray packageSignature;           // raw bytes of "selective_signature"; empty when absent or not base64
    std::optional<ServerNotice> notice;
};

// The largest reply body read.
inline constexpr qint64 kMaxUpdateReplyBytes = 1 << 20;

// Parses a reply body; nothing (with `error` set) unless it is a JSON object
// whose "version" is a non-empty text.
std::optional<UpdateInfo> parseUpdateInfo(const QByteArray& body, QString* error = nullptr);

// True when version `a` is newer than version `b`.
bool isNewerVersion(const QString& a, const QString& b);

// The first run of 64 hexadecimal digits in upper case, else the text trimmed.
QString normaliseSha256(const QString& text);

// Whether updates may be fetched from `url`: https, or plain http to this
// computer (the tests' loopback server); never with user information.
bool isAcceptableUpdateAddress(const QUrl& url);

// Where the version query goes: KERNOVA_UPDATE_URL when set, else the web
// service of the "Service/..." settings with "/api/v1/app/version". An
// invalid URL with `error` set when no service is configured or the address
// is not acceptable.
QUrl updateEndpoint(QString* error);

}  // namespace Kernova::Settings
