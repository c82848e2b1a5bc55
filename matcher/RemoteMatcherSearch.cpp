/*
 * Asks a configured web service for fonts like the sampled glyphs and turns its answer into rows
 * for the result list. The settings give a service, which yields a search address or a reason for
 * refusing, and the glyphs become a JSON body. The search posts that body, waits on the calling
 * thread, has the answer parsed and converts each match to a row. A match whose address fails the
 * download check is dropped, and one found in the local cache points to its file there.
 */
#include "matcher/RemoteMatcherSearch.h"
#include "platform/ProgramSettings.h"

#include "google/GoogleEndpoints.h"
#include "matcher/GoogleCacheLookup.h"
#include "platform/HttpCall.h"
#include "platform/Logger.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QSslConfiguration>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

namespace Kernova::Matcher {

namespace {

const char* const kErrorPrefix = "FontMatcherController: Google Fonts cloud matcher returned error: ";

}  // namespace

RemoteMatcherService RemoteMatcherService::fromSettings()
{
    const Kernova::Platform::ProgramSettings store;
    RemoteMatcherService service;
    service.host = store.value(QStringLiteral("Service/Host")).toString().trimmed();
    // Text that is not a number reads as 0, which searchUrl refuses as out of range.
    service.port = store.value(QStringLiteral("Service/Port"), 443).toInt();
    service.useTls = store.value(QStringLiteral("Service/UseTls"), true).toBool();
    return service;
}

QUrl RemoteMatcherService::searchUrl(QString* why) const
{
    // Each refusal returns an empty address; the reason is written only when the caller gave a
    // place for it, so `why` may be null.
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return QUrl();
    };
    if (host.isEmpty())
        return refuse(QStringLiteral("no web service host is configured"));
    if (port < 1 || port > 65535)
        return refuse(QStringLiteral("the web service port is out of range"));
    if (!useTls && !Platform::isLoopbackHost(host))
        return refuse(QStringLiteral("plain http is only used for this computer; switch Service/UseTls on"));
    QUrl url;
    url.setScheme(useTls ? QStringLiteral("https") : QStringLiteral("http"));
    // Strict parsing makes the address invalid when the host holds a character such as a slash,
    // instead of repairing it, and the check below then refuses it.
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
    // The high word comes first and each word starts at its top bit, so the text reads as one
    // 128-digit binary number. With hashHi 1 and hashLo 0 it is 63 zeros, a one, then 64 zeros.
    for (uint64_t word : {fingerprint.hashHi, fingerprint.hashLo})
        for (int bit = 63; bit >= 0; --bit)
            bits.push_back((word >> bit) & 1u ? '1' : '0');
    return bits;
}

QByteArray remoteMatcherRequestBody(const std::vector<TargetGlyphInput>& targets, const std::string& category)
{
    nlohmann::json glyphs = nlohmann::json::array();
    for (const TargetGlyphInput& target : targets) {
        std::string hex;
        hex.reserve(1024);
        for (int row = 0; row < 64; ++row) {
            // Rows the bitmap lacks are sent as zero, so the text is 64 rows of 16 digits, 1024
            // characters, whatever the bitmap's size. A row of value 255 gives "00000000000000ff";
            // the 17th char of the buffer holds the terminator.
            const uint64_t value = std::size_t(row) < target.bitmap.size() ? target.bitmap[std::size_t(row)] : 0;
            char digits[17];
            std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
            hex += digits;
        }
        // The two hash words go as decimal strings because a JSON reader that holds numbers as
        // doubles is exact only up to 2^53 and would lose their low bits.
        glyphs.push_back({{"character", target.character},
                          {"code_point", target.codePoint},
                          {"char_code", target.codePoint},
                          {"aspect", int(target.fingerprint.aspect)},
                          {"density", int(target.fingerprint.density)},
                          {"holes", int(target.fingerprint.holes)},
                          {"hash_hi", std::to_string(target.fingerprint.hashHi)},
                          {"hash_lo", std::to_string(target.fingerprint.hashLo)},
                          {"dct_hash", fingerprintBitString(target.fingerprint)},
                          {"bitmask_hex", std::move(hex)}});
    }
    const nlohmann::json body = {
        {"glyphs", std::move(glyphs)}, {"category", category}, {"max_results", kRemoteMatcherMaxResults}};
    // With the replace handler, invalid UTF-8 in a character or the category is written as the
    // replacement character; the default handler would throw here.
    return QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<QVariantMap> remoteResultRow(const RemoteMatch& match, const RemoteRowContext& context)
{
    const QString family = QString::fromStdString(match.family);
    QString subfamily = QString::fromStdString(match.subfamily);
    if (subfamily.isEmpty())
        subfamily = QStringLiteral("Regular");
    // The file path stands in when the answer has no download address, and it must pass the same
    // checks below.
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
    // For a wide sample, a family or style named as narrow keeps 35% of its score, rounded down:
    // 90 becomes 31. The break applies the cut once, even when several of the words occur.
    if (context.stats.wideSample) {
        for (const char* word : {"condensed", "narrow", "compressed"}) {
            if (lowerFamily.contains(QLatin1String(word)) || lowerSub.contains(QLatin1String(word))) {
                score = int(score * 0.35);
                break;
            }
        }
    }
    QString scoreFormatted = QString::fromStdString(match.scoreFormatted);
    // This fallback is built after the cut above, so it shows the lowered score.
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

    // The lookup gets the style name from the answer, with "Regular" for an empty one; the row's
    // own style may still be replaced below.
    const CachedCopy copy = findCachedGoogleFile(context.cacheDir, family, subfamily, downloadUrl, context.library);
    if (copy.path.isEmpty()) {
        // Without a cached copy `filePath` holds the web address, so readers of the row need
        // `isDownloaded` to know whether it is a local file.
        row.insert(QStringLiteral("filePath"), downloadUrl);
        row.insert(QStringLiteral("isDownloaded"), false);
        row.insert(QStringLiteral("isActivated"), false);
        row.insert(QStringLiteral("isFavorite"), false);
    } else {
        row.insert(QStringLiteral("filePath"), copy.path);
        row.insert(QStringLiteral("isDownloaded"), true);
        // The library may be null; the file then counts as neither active nor favourite.
        row.insert(QStringLiteral("isActivated"), context.library ? context.library->isFontActive(copy.path) : false);
        row.insert(QStringLiteral("isFavorite"), context.library ? context.library->isFavorite(copy.path) : false);
        row.insert(QStringLiteral("isVariable"), copy.isVariable);
        // Inserting an existing key replaces its value, so for a variable font these lines must
        // come after the general ones. The row then takes the weight estimated from the sample
        // instead of the service's: an estimate of 600 gives weight 600, the axis query "wght=600"
        // and the style name for 600.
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
    // The manager is declared before the call that uses it, so it is destroyed after that call on
    // every return path.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kernova-Desktop/1.0"));
    // Each search goes to the network instead of a cached answer, and cookies are neither sent nor
    // stored.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    if (url.scheme() == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        request.setSslConfiguration(tls);
    }
    // The service answers itself: redirects stay on its origin.
    Platform::HttpPolicy policy;
    policy.allowed = [url](const QUrl& to) { return Platform::sameHttpOrigin(to, url); };
    // The download limit equals the parser's size limit, so a body within it is not refused there
    // for its size.
    policy.maxBytes = qint64(kRemoteReplyMaxBytes);
    policy.timeoutMs = timeoutMs;

    const std::unique_ptr<Platform::HttpCall> call(Platform::HttpCall::post(manager, request, body, policy));
    // The thread blocks here until the call ends or `abandon` stops it; a false result means the
    // wait was refused on the GUI thread. Failures return an empty list, just like a search
    // without matches, and only the log tells them apart.
    if (!Platform::waitForHttpCall(*call, abandon)) {
        Logger::getInstance().log("WARN", std::string(kErrorPrefix) + "not searched on the GUI thread");
        return {};
    }
    if (!call->succeeded()) {
        // A cancelled call is not logged as an error, since giving up a search is a normal
        // outcome.
        if (call->failure() != Platform::HttpCall::Failure::Cancelled)
            Logger::getInstance().log("WARN", std::string(kErrorPrefix) + call->failureText().toStdString());
        return {};
    }
    const QByteArray& answer = call->body();
    QVariantList rows;
    // The parser reads the answer's bytes in place, which works because `call` owns them until
    // this function returns. Rows keep the order of the answer, and a dropped match is not
    // replaced, so there may be fewer rows than the limit.
    for (const RemoteMatch& match :
         parseRemoteMatcherReply(std::string_view(answer.constData(), std::size_t(answer.size())),
                                 std::size_t(kRemoteMatcherMaxResults))) {
        if (auto row = remoteResultRow(match, context))
            rows.append(*row);
    }
    return rows;
}

}  // namespace Kernova::Matcher
