/*
 * Decides, from the values of one row, whether a font file is already on disk, and otherwise
 * fetches it for activation. existingRowFile tries sources in order of preference, and
 * fileForActivation falls back to the blocking resolver when that gives nothing. Failure memory
 * lives in the resolver and in offlineState(), so a retry has to clear both. The offline state
 * also picks the wording the user sees.
 */
#include "google/GoogleRowDownloads.h"

#include "google/GoogleFontCache.h"
#include "google/GoogleFontResolver.h"
#include "google/OfflineState.h"

#include <QFileInfo>

namespace Kernova::Google {

QString usableLocalCopy(const QString& url, const QString& alternateUrl, const QString& family, const QString& style)
{
    const QString path = resolveLocalFontFile(url, alternateUrl, family, style);
    return !path.isEmpty() && fileHasAtLeast(path, kUsableCopyBytes) ? path : QString();
}

QString existingRowFile(const QString& localPath, const QString& filePath, const QString& remoteUrl,
                        const QString& family, const QString& style)
{
    // The recorded copy wins without the kUsableCopyBytes test; it only has to exist inside the
    // cache.
    if (!localPath.isEmpty() && isInsideCache(localPath) && QFileInfo(localPath).isFile())
        return localPath;
    if (const QString cached = usableLocalCopy(filePath, remoteUrl, family, style); !cached.isEmpty())
        return cached;
    // Reached when no usable copy was found, so a cache file below the size floor is still
    // accepted here. An empty filePath fails isFile() and falls through to the empty result.
    if (!isRemoteAddress(filePath) && isInsideCache(filePath) && QFileInfo(filePath).isFile())
        return filePath;
    return {};
}

void forgetFailuresForRetry(const QString& filePath, const QString& remoteUrl, const QString& family)
{
    // Both spellings are forgotten: the address as stored and the form an attempt really uses. The
    // style is empty here, so addresses named for a particular style are left to the family-wide
    // clearing below.
    if (!filePath.isEmpty()) {
        forgetFailedDownload(filePath);
        forgetFailedDownload(normalisedDownloadUrl(filePath, family, QString()));
    }
    if (!remoteUrl.isEmpty()) {
        forgetFailedDownload(remoteUrl);
        forgetFailedDownload(normalisedDownloadUrl(remoteUrl, family, QString()));
    }
    clearFailedDownloads(family);
    offlineState().forgetFamily(family);
}

QString fileForActivation(const QString& url, const QString& alternateUrl, const QString& family,
                          const QString& style, QString* failure)
{
    // A style has no recorded local copy, so the first test in existingRowFile is skipped.
    QString path = existingRowFile(QString(), url, alternateUrl, family, style);
    if (path.isEmpty())
        path = resolveFontPath(url, alternateUrl, family, style);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return path;
    // failure may be null, and it is left untouched on success.
    if (failure)
        *failure = offlineState().isOffline()
                       ? QStringLiteral("Could not download ") + family
                             + QStringLiteral(" to activate it: the computer appears to be offline.")
                       : QStringLiteral("Could not download ") + family + QStringLiteral(" to activate it.");
    return {};
}

QString downloadStatusText(const QString& family) { return QStringLiteral("Downloading Google Font: ") + family + QStringLiteral("..."); }

QString downloadFinishedToast(const QString& family, bool success)
{
    return success ? QStringLiteral("Downloaded ") + family + QStringLiteral(" successfully")
                   : offlineState().failureNotice(family);
}

}  // namespace Kernova::Google
