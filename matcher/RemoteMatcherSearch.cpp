#include "matcher/RemoteMatcherSearch.h"
#include "platform/ProgramSettings.h"

#include "google/GoogleEndpoints.h"
#include "matcher/GoogleCacheLookup.h"
#include "platform/Logger.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>

namespace Kernova::Matcher {

namespace {

const char* const kErrorPrefix = "FontMatcherController: Google Fonts cloud matcher returned error: ";

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

RemoteMatcherService RemoteMatcherService::fromSettings()
{
    const Kernova::Platform::ProgramSettings store;
    RemoteMatcherService service;
    service.host = store.value(QStringLiteral("Service/Host")).toString().trimmed();
    service.port = store.value(QStringLiteral("Service/Port"), 443).toInt();
    service.useTls = store.value(QStringLiteral("Service/UseTls"), true).toBool();
    return service;
}

QUrl RemoteMatcherService::searchUrl(QString* why) const
{
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return QUrl();
    };
    if (host.isEmpty())
        return refuse(QStringLiteral("no web service host is configured"));
    if (port < 1 || port > 65535)
        return refuse(QStringLiteral("the web service port is out of range"));
    if (!useTls && !isLoopbackHost(host))
        return refuse(QStringLiteral("plain http is only used for this computer; switch Service/UseTls on"));
    QUrl url;
    url.setScheme(useTls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return refuse(QStringLiteral("the web service host is not a host name"));
    if (port != 80 && port != 443)
        url.setPort(port);
    url.setPath(QStringLiteral("/api/v1/matcher/search"));
    return url;
}

std::string fingerprintBitString(const GlyphFingerprint& fingerprint)
{
    std::string bits;
    bits.reserve(128);
    for (uint64_t word : {fingerprint.hashHi, fingerprint.hashLo})
        for (int bit = 63; bit >= 0; --bit)
            bits.push_back((word >> bit) & 1u ? '1' : '0');
    return bits;
}

QByteArray remoteMatcherRequestBody(const std::vector<TargetGlyphInput>& targets, const std::string& category)
{
    QJsonArray glyphs;
    for (const TargetGlyphInput& target : targets) {
        QJsonObject glyph;
        glyph.insert(QStringLiteral("character"), QString::fromStdString(target.character));
        glyph.insert(QStringLiteral("code_point"), target.codePoint);
        glyph.insert(QStringLiteral("char_code"), target.codePoint);
        glyph.insert(QStringLiteral("aspect"), int(target.fingerprint.aspect));
        glyph.insert(QStringLiteral("density"), int(target.fingerprint.density));
        glyph.insert(QStringLiteral("holes"), int(target.fingerprint.holes));
        glyph.insert(QStringLiteral("hash_hi"), QString::number(target.fingerprint.hashHi));
        glyph.insert(QStringLiteral("hash_lo"), QString::number(target.fingerprint.hashLo));
        glyph.insert(QStringLiteral("dct_hash"), QString::fromStdString(fingerprintBitString(target.fingerprint)));
        QString hex;
        hex.reserve(1024);
        for (int row = 0; row < 64; ++row) {
            const uint64_t value = std::size_t(row) < target.bitmap.size() ? target.bitmap[std::size_t(row)] : 0;
            hex += QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
        }
        glyph.insert(QStringLiteral("bitmask_hex"), hex);
        glyphs.append(glyph);
    }
    QJsonObject body;
    body.insert(QStringLiteral("glyphs"), glyphs);
    body.insert(QStringLiteral("category"), QString::fromStdString(category));
    body.insert(QStringLiteral("max_results"), kRemoteMatcherMaxResults);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

std::optional<QVariantMap> remoteResultRow(const RemoteMatch& match, const RemoteRowContext& context)
{
    const QString family = QString::fromStdString(match.family);
    QString subfamily = QString::fromStdString(match.subfamily);
    if (subfamily.isEmpty())
        subfamily = QStringLiteral("Regular");
    QString downloadUrl = QString::fromStdString(match.downloadUrl);
    if (downloadUrl.isEmpty())
        downloadUrl = QString::fromStdString(match.filePath);

    // The address is only ever a download from the Google hosts, and the
    // file it names only ever a plain name inside the cache.
    const Google::GoogleEndpoints endpoints = Google::GoogleEndpoints::current();
    const QUrl address(downloadUrl, QUrl::StrictMode);
    if (downloadUrl.isEmpty() || !address.isValid() || !endpoints.isAllowed(address)
        || plainFileNameOfUrl(downloadUrl).isEmpty()) {
        Logger::getInstance().log("WARN", "FontMatcherController: dropped a cloud match of \"" + match.family
                                              + "\" whose address is not a Google Fonts download");
        return std::nullopt;
    }

    int score = match.score;
    const QString lowerFamily = family.toLower();
    const QString lowerSub = subfamily.toLower();
    if (context.stats.wideSample) {
        for (const char* word : {"condensed", "narrow", "compressed"}) {
            if (lowerFamily.contains(QLatin1String(word)) || lowerSub.contains(QLatin1String(word))) {
                score = int(score * 0.35);
                break;
            }
        }
    }
    QString scoreFormatted = QString::fromStdString(match.scoreFormatted);
    if (scoreFormatted.isEmpty())
        scoreFormatted = QString::number(score) + QLatin1Char('%');

    QVariantMap row;
    row.insert(QStringLiteral("family"), family);
    row.insert(QStringLiteral("subfamily"), subfamily);
    row.insert(QStringLiteral("score"), score);
    row.insert(QStringLiteral("scoreFormatted"), scoreFormatted);
    row.insert(QStringLiteral("downloadUrl"), downloadUrl);
    row.insert(QStringLiteral("format"), QString::fromStdString(match.format));
    row.insert(QStringLiteral("category"), QString::fromStdString(match.category));
    row.insert(QStringLiteral("matchedChars"), QString::fromStdString(match.matchedChars));
    row.insert(QStringLiteral("weight"), match.weight);
    row.insert(QStringLiteral("glyphCount"), 0);
    row.insert(QStringLiteral("isVariable"), false);
    row.insert(QStringLiteral("isColor"), false);
    row.insert(QStringLiteral("isGoogle"), true);
    row.insert(QStringLiteral("sourceOrigin"), QStringLiteral("GOOGLE"));

    const CachedCopy copy = findCachedGoogleFile(context.cacheDir, family, subfamily, downloadUrl, context.library);
    if (copy.path.isEmpty()) {
        row.insert(QStringLiteral("filePath"), downloadUrl);
        row.insert(QStringLiteral("isDownloaded"), false);
        row.insert(QStringLiteral("isActivated"), false);
        row.insert(QStringLiteral("isFavorite"), false);
    } else {
        row.insert(QStringLiteral("filePath"), copy.path);
        row.insert(QStringLiteral("isDownloaded"), true);
        row.insert(QStringLiteral("isActivated"), context.library ? context.library->isFontActive(copy.path) : false);
        row.insert(QStringLiteral("isFavorite"), context.library ? context.library->isFavorite(copy.path) : false);
        row.insert(QStringLiteral("isVariable"), copy.isVariable);
        if (copy.isVariable) {
            row.insert(QStringLiteral("weight"), context.stats.estimatedWeight);
            row.insert(QStringLiteral("varAxesQuery"), QStringLiteral("wght=%1").arg(context.stats.estimatedWeight));
            row.insert(QStringLiteral("subfamily"), weightName(context.stats.estimatedWeight));
        }
    }
    row.insert(QStringLiteral("previewText"), context.previewWord.isEmpty() ? family : context.previewWord);
    return row;
}

QVariantList searchRemoteMatcher(const QUrl& url, const QByteArray& body, const RemoteRowContext& context,
                                 int timeoutMs, const std::atomic<bool>* abandon)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kernova-Desktop/1.0"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    if (url.scheme() == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        request.setSslConfiguration(tls);
    }

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(manager.post(request, body),
                                                                     [](QNetworkReply* r) { r->deleteLater(); });
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QTimer watch;  // notices an abandoned run
    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (abandon && abandon->load())
            loop.quit();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > qint64(kRemoteReplyMaxBytes) || total > qint64(kRemoteReplyMaxBytes)) {
            tooLarge = true;
            loop.quit();
        }
    });
    timer.start(timeoutMs);
    watch.start(50);
    loop.exec();
    timer.stop();
    watch.stop();

    const bool abandoned = abandon && abandon->load() && !reply->isFinished();
    if (!reply->isFinished() || tooLarge || reply->error() != QNetworkReply::NoError) {
        QString error = reply->errorString();
        if (tooLarge)
            error = QStringLiteral("the answer is larger than %1 bytes").arg(kRemoteReplyMaxBytes);
        else if (!reply->isFinished())
            error = abandoned ? QStringLiteral("the search was cancelled")
                              : QStringLiteral("no answer within %1 ms").arg(timeoutMs);
        reply->abort();
        if (!abandoned)
            Logger::getInstance().log("WARN", std::string(kErrorPrefix) + error.toStdString());
        return {};
    }
    const QByteArray answer = reply->read(qint64(kRemoteReplyMaxBytes) + 1);
    QVariantList rows;
    for (const RemoteMatch& match :
         parseRemoteMatcherReply(std::string_view(answer.constData(), std::size_t(answer.size())),
                                 std::size_t(kRemoteMatcherMaxResults))) {
        if (auto row = remoteResultRow(match, context))
            rows.append(*row);
    }
    return rows;
}

}  // namespace Kernova::Matcher
