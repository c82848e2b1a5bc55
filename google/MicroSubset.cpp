/*
 * Fetches a tiny font holding just the characters of a given text, and keeps it in the font cache.
 * The file name made from family, style and text is the key for everything: the cached file, the
 * per-target lock and the failure count. A fetch asks the CSS service for a stylesheet, takes the
 * first font address on the static-file host, downloads it, checks it under a temporary name and
 * renames it into place. Failed replies are counted in memory, and a name that reaches the limit
 * is not requested again until the counts are cleared.
 */
#include "google/MicroSubset.h"

#include "google/FontFileCheck.h"
#include "google/GoogleEndpoints.h"
#include "google/GoogleFontCache.h"
#include "google/HttpTransfer.h"
#include "google/OfflineState.h"
#include "google/TargetLocks.h"
#include "fontfile/WeightNames.h"

#include <QCoreApplication>

#include <algorithm>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>

#include <atomic>
#include <filesystem>

namespace Kernova::Google {
namespace {

constexpr int kCssTimeoutMs = 1200;
constexpr int kFontTimeoutMs = 2000;
constexpr qint64 kMinimumFontBytes = 1000;
constexpr qint64 kMaxCssBytes = 256 * 1024;
constexpr qint64 kMaxFontBytes = 8 * 1024 * 1024;

// Failures per file name, so one text failing does not block another text of the same family. Hold
// mutex for each access to counts.
struct Memo {
    QMutex mutex;
    QHash<QString, int> counts;
};

Memo& memo()
{
    static Memo m;
    return m;
}

TargetLocks& locks()
{
    static TargetLocks l;
    return l;
}

void recordFailure(const QString& name)
{
    QMutexLocker lock(&memo().mutex);
    ++memo().counts[name];
}

// The first url(...) of the CSS that lies on the static-file host.
QString firstStaticFontUrl(const QString& css, const GoogleEndpoints& endpoints)
{
    // Accepts quoted and bare forms: url('a.ttf') and url( a.ttf ) both capture a.ttf.
    static const QRegularExpression urlCall(QStringLiteral(R"(url\(\s*['"]?([^)'"\s]+)['"]?\s*\))"));
    auto it = urlCall.globalMatch(css);
    while (it.hasNext()) {
        const QString candidate = it.next().captured(1);
        // StrictMode leaves a malformed address invalid instead of repairing it.
        const QUrl url(candidate, QUrl::StrictMode);
        if (endpoints.isStaticFile(url))
            return candidate;
    }
    return {};
}

}  // namespace

// The digest is the first 8 hex digits of the text's MD5, which keeps long or unusual text out of
// the file name. The text is hashed untrimmed, so a trailing space gives a different file.
// Changing this format orphans the files already cached.
QString microSubsetFileName(const QString& family, const QString& style, const QString& text)
{
    const QString styleKey = style.isEmpty() ? QStringLiteral("regular") : sanitizeFileName(style).toLower();
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().left(8);
    return QStringLiteral("micro_") + sanitizeFileName(family).toLower() + QLatin1Char('_') + styleKey
         + QLatin1Char('_') + QString::fromLatin1(digest) + QStringLiteral(".ttf");
}

// An unrecognised style name counts as 400, and a weight of 950 is lowered to 900.
int microSubsetWeight(const QString& style)
{
    // Google serves static weights up to 900.
    return std::min(900, weightOfStyleName(style.toStdString()).value_or(400));
}

bool microSubsetItalic(const QString& style)
{
    const QString s = style.toLower();
    return s.contains(QLatin1String("italic")) || s.contains(QLatin1String("oblique"));
}

// Takes no lock and uses no network. That works because the fetch renames a file to this name only
// after it is complete and checked.
QString findCachedMicroSubset(const QString& family, const QString& style, const QString& text)
{
    if (family.trimmed().isEmpty() || text.trimmed().isEmpty())
        return {};
    const QString path = cacheDirectory() + QLatin1Char('/') + microSubsetFileName(family, style, text);
    return QFileInfo(path).isFile() && isValidFontFile(path) ? path : QString();
}

QString fetchGoogleMicroSubset(const QString& family, const QString& style, const QString& text)
{
    if (family.trimmed().isEmpty() || text.trimmed().isEmpty())
        return {};
    if (!ensureCacheDirectory())
        return {};
    const QString name = microSubsetFileName(family, style, text);
    const QString dir = cacheDirectory();
    const QString path = dir + QLatin1Char('/') + name;
    // Taken before the cache check, so a caller that waited for the same name finds the finished
    // file instead of downloading it again.
    TargetLocks::Guard guard(locks(), name);

    if (QFileInfo(path).isFile() && isValidFontFile(path))
        return path;
    {
        // The inner scope releases the mutex before the network calls. recordFailure locks the
        // same non-recursive mutex, so holding it further would deadlock.
        QMutexLocker lock(&memo().mutex);
        if (memo().counts.value(name) >= kMicroSubsetFailureLimit)
            return {};
    }
    // Offline, the whole file's download is the one attempt a family gets.
    if (offlineState().isOffline())
        return {};

    const GoogleEndpoints endpoints = GoogleEndpoints::current();
    // Encoding keeps reserved characters inside their parameter: Open Sans becomes Open%20Sans,
    // and an ampersand in the text becomes %26.
    const QString f = QString::fromLatin1(QUrl::toPercentEncoding(family));
    const QString t = QString::fromLatin1(QUrl::toPercentEncoding(text));
    const QString weight = QString::number(microSubsetWeight(style));
    const QString italic = microSubsetItalic(style) ? QStringLiteral("1") : QStringLiteral("0");
    const QString base = endpoints.cssUrl() + QStringLiteral("?family=");
    // From most exact to loosest, since a family may lack an axis. Bold italic asks for
    // ital,wght@1,700, then wght@700, then names no style at all.
    const QStringList requests = {
        base + f + QStringLiteral(":ital,wght@") + italic + QLatin1Char(',') + weight + QStringLiteral("&text=") + t,
        base + f + QStringLiteral(":wght@") + weight + QStringLiteral("&text=") + t,
        base + f + QStringLiteral("&text=") + t,
    };
    QByteArray css;
    for (const QString& request : requests) {
        css = httpGet(request, kCssTimeoutMs, kMaxCssBytes);
        if (!css.isEmpty())
            break;
    }
    if (css.isEmpty()) {
        // One failure is recorded for the whole round of three requests, not one per request.
        recordFailure(name);
        return {};
    }
    const QString fontUrl = firstStaticFontUrl(QString::fromUtf8(css), endpoints);
    if (fontUrl.isEmpty()) {
        recordFailure(name);
        return {};
    }
    const QByteArray font = httpGet(fontUrl, kFontTimeoutMs, kMaxFontBytes);
    // Also catches a failed download, which httpGet returns as empty. 999 bytes fails, 1000 goes
    // on to the font check.
    if (font.size() < kMinimumFontBytes) {
        recordFailure(name);
        return {};
    }

    // The process id separates running programs and the counter separates calls within one, so two
    // writers never share a temporary file.
    static std::atomic<quint64> counter{0};
    const QString temp = dir + QStringLiteral("/temp_") + name + QLatin1Char('-')
                       + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
                       + QString::number(++counter) + QStringLiteral(".part");
    {
        QFile out(temp);
        // Trouble with the local disk, here or in the rename, is not recorded as a failure, so a
        // later call may try again.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        const bool written = out.write(font) == font.size() && out.flush();
        out.close();
        if (!written) {
            QFile::remove(temp);
            return {};
        }
    }
    // Checked before the rename, so a bad reply never appears under the final name.
    if (!isValidFontFile(temp)) {
        QFile::remove(temp);
        recordFailure(name);
        return {};
    }
    std::error_code ec;
    // Source and target share a directory, so this is a plain rename that also replaces an invalid
    // file left there. The error_code form reports failure without throwing.
    std::filesystem::rename(temp.toStdString(), path.toStdString(), ec);
    if (ec) {
        QFile::remove(temp);
        return {};
    }
    return QFileInfo(path).isFile() ? path : QString();
}

// Expects the name built by microSubsetFileName; an unknown name gives 0.
int microSubsetFailureCount(const QString& fileName)
{
    QMutexLocker lock(&memo().mutex);
    return memo().counts.value(fileName);
}

void clearMicroSubsetFailures()
{
    QMutexLocker lock(&memo().mutex);
    memo().counts.clear();
}

}  // namespace Kernova::Google
