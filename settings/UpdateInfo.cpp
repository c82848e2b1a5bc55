/*
 * Turns the update service's JSON reply into an UpdateInfo and decides which addresses and
 * versions count. parseUpdateInfo() checks size, syntax and version first and then reads each
 * field leniently, so a field of the wrong type counts as absent instead of failing the reply.
 * updateEndpoint() picks the address to query and passes it through isAcceptableUpdateAddress().
 * Nothing here keeps state between calls.
 */
#include "settings/UpdateInfo.h"

#include "platform/HttpRules.h"
#include "platform/ProgramSettings.h"

#include <QRegularExpression>
#include <QSettings>

#include <nlohmann/json.hpp>

namespace Kernova::Settings {

namespace {

using Json = nlohmann::json;

// Returns a reference into `o`, or to a shared null value when the key is missing. Null fails
// every is_...() test, so callers need no separate check for absence. The reference is good only
// while `o` lives.
const Json& member(const Json& o, const char* key)
{
    static const Json absent;
    const auto it = o.find(key);
    return it == o.end() ? absent : *it;
}

// A text key holding another JSON type reads as an empty text.
QString text(const Json& o, const char* key)
{
    const Json& v = member(o, key);
    return v.is_string() ? QString::fromStdString(v.get_ref<const std::string&>()) : QString();
}

QString firstNonEmpty(const Json& o, const char* first, const char* second)
{
    const QString a = text(o, first);
    return a.isEmpty() ? text(o, second) : a;
}

// "v1.4-beta" loses its "v" and everything from the dash, then gives {1, 4, 0}. A part that is not
// a number counts as 0, so "1.x.3" gives {1, 0, 3}.
QList<qint64> versionParts(const QString& version)
{
    QString v = version.trimmed();
    if (v.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        v.remove(0, 1);
    const qsizetype dash = v.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        v.truncate(dash);
    QList<qint64> parts;
    for (const QString& part : v.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = part.toLongLong(&ok);
        parts.append(ok ? n : 0);
    }
    // Padding to three parts makes "1.4" equal to "1.4.0".
    while (parts.size() < 3)
        parts.append(0);
    return parts;
}

}  // namespace

bool isNewerVersion(const QString& a, const QString& b)
{
    const QList<qint64> pa = versionParts(a);
    const QList<qint64> pb = versionParts(b);
    const qsizetype n = std::min(pa.size(), pb.size());
    // The first differing part decides, compared as numbers: 1.10.0 is newer than 1.9.5 because 10
    // > 9.
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] != pb[i])
            return pa[i] > pb[i];
    }
    return pa.size() > pb.size();
}

QString normaliseSha256(const QString& text)
{
    // Not anchored, so a label before the digits, as in "sha256:", is dropped.
    static const QRegularExpression run(QStringLiteral("[A-Fa-f0-9]{64}"));
    const QRegularExpressionMatch m = run.match(text);
    return m.hasMatch() ? m.captured(0).toUpper() : text.trimmed();
}

std::optional<UpdateInfo> parseUpdateInfo(const QByteArray& body, QString* error)
{
    // Every refusal goes through here, so a caller that passes no `error` is served too.
    auto fail = [&](const QString& why) -> std::optional<UpdateInfo> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Checked before parsing, so an oversized body costs no parse; exactly 1,048,576 bytes still
    // passes.
    if (body.size() > kMaxUpdateReplyBytes)
        return fail(QStringLiteral("The update information is larger than 1 MiB."));
    Json o;
    try {
        o = Json::parse(body.constBegin(), body.constEnd());
    } catch (const Json::exception& e) {  // not JSON, or a number out of range
        return fail(QStringLiteral("The update information is not JSON: ") + QString::fromUtf8(e.what()));
    }
    if (!o.is_object())
        return fail(QStringLiteral("The update information is not a JSON object."));

    UpdateInfo info;
    info.version = text(o, "version");
    if (info.version.isEmpty())
        return fail(QStringLiteral("The update information names no version."));
    info.downloadUrl = text(o, "download_url");
    info.releaseNotes = text(o, "release_notes");
    if (const QString h = text(o, "headline"); !h.isEmpty())
        info.headline = h;
    // ["Faster", 3, " "] gives the one entry "Faster". An array with no usable entry still sets an
    // empty list, which replaces the earlier changelog in UpdateCheckState::take(); without an
    // array the earlier one stays.
    if (const Json& c = member(o, "changelog"); c.is_array()) {
        QStringList list;
        for (const Json& e : c) {
            const QString entry = e.is_string() ? QString::fromStdString(e.get_ref<const std::string&>()).trimmed()
                                                : QString();
            if (!entry.isEmpty())
                list.append(entry);
        }
        info.changelog = list;
    }
    // The "selective" key wins; the plain one is read only when the first is empty or not a text.
    info.packageUrl = firstNonEmpty(o, "selective_download_url", "package_url");
    if (const QString size = firstNonEmpty(o, "selective_file_size_human", "package_size_human"); !size.isEmpty())
        info.packageSizeHuman = size;
    if (const QString sha = firstNonEmpty(o, "installer_sha256", "sha256"); !sha.isEmpty())
        info.installerSha256 = normaliseSha256(sha);
    // Tests for the key, not for a value: a present but empty hash sets an empty text, which
    // clears the hash held from an earlier answer.
    if (o.contains("selective_sha256"))
        info.packageSha256 = normaliseSha256(text(o, "selective_sha256"));
    const QByteArray sig = text(o, "selective_signature").trimmed().toLatin1();
    // One invalid character fails the whole decoding, so the signature stays empty rather than
    // partly decoded.
    if (auto decoded = QByteArray::fromBase64Encoding(sig, QByteArray::AbortOnBase64DecodingErrors))
        info.packageSignature = *decoded;
    if (const Json& no = member(o, "notice"); no.is_object()) {
        ServerNotice notice;
        const Json& active = member(no, "active");
        // Only a JSON true counts; 1 or "true" leaves the notice inactive.
        notice.active = active.is_boolean() && active.get<bool>();
        // Without a text here the default "promo" stays.
        if (member(no, "type").is_string())
            notice.type = text(no, "type");
        notice.title = text(no, "title");
        notice.message = text(no, "message");
        notice.actionLabel = text(no, "action_label");
        notice.actionUrl = text(no, "action_url");
        info.notice = notice;
    }
    return info;
}

bool isAcceptableUpdateAddress(const QUrl& url)
{
    return Kernova::Platform::httpRefusal(Kernova::Platform::HttpPolicy{}, url).isEmpty();
}

// Unlike in parseUpdateInfo(), `error` must not be null here, as it is written without a test.
QUrl updateEndpoint(QString* error)
{
    const QString override = QString::fromUtf8(qgetenv("KERNOVA_UPDATE_URL")).trimmed();
    QUrl url;
    if (!override.isEmpty()) {
        // Strict mode reports a malformed override as invalid instead of repairing it.
        url = QUrl(override, QUrl::StrictMode);
    } else {
        const Kernova::Platform::ProgramSettings store;
        const QString host = store.value(QStringLiteral("Service/Host")).toString().trimmed();
        if (host.isEmpty()) {
            *error = QStringLiteral("No update service is configured.");
            return {};
        }
        const bool tls = store.value(QStringLiteral("Service/UseTls"), true).toBool();
        url.setScheme(tls ? QStringLiteral("https") : QStringLiteral("http"));
        url.setHost(host);
        url.setPort(store.value(QStringLiteral("Service/Port"), 443).toInt());
        url.setPath(QStringLiteral("/api/v1/app/version"));
    }
    // Both sources pass this test, so the override variable is no way around the address rules.
    // The message drops a user name and password from the address.
    if (!isAcceptableUpdateAddress(url)) {
        *error = QStringLiteral("The update service address must use https: ") + url.toString(QUrl::RemoveUserInfo);
        return {};
    }
    return url;
}

}  // namespace Kernova::Settings
