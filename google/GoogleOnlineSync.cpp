/*
 * Runs one metadata check from start to finish on the calling thread. The reply goes to a shared
 * temporary file, is read into memory and counted, then merged with the current catalogue into a
 * new stored one. Early returns for a failed download or read keep the result's default outcome,
 * DownloadFailed. Synced is set before the catalogue is written, so callers must read
 * catalogueWritten to learn whether the new list was stored.
 */
#include "google/GoogleOnlineSync.h"

#include "google/GoogleCatalog.h"
#include "google/GoogleCatalogDocument.h"
#include "google/GoogleEndpoints.h"
#include "google/HttpTransfer.h"
#include "platform/AtomicFile.h"
#include "platform/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace Kernova::Google {
namespace {

constexpr int kMetadataTimeoutMs = 15000;

std::mutex& checkMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace

MetadataCheckResult checkGoogleMetadataOnline(const std::atomic<bool>* cancel)
{
    MetadataCheckResult result;
    // Held until return, because concurrent checks would share the one temporary path. try_to_lock
    // makes a second caller leave at once instead of waiting.
    std::unique_lock lock(checkMutex(), std::try_to_lock);
    if (!lock.owns_lock()) {
        result.outcome = MetadataCheck::Busy;
        return result;
    }
    const GoogleEndpoints endpoints = GoogleEndpoints::current();
    const QString temp = metadataTempPath();
    QDir().mkpath(QFileInfo(temp).absolutePath());
    const bool downloaded = httpDownloadToFile(endpoints.metadataUrl(), temp, kMetadataTimeoutMs, cancel);
    // The limit itself is refused: 50000 bytes fails, 50001 passes.
    if (!downloaded || !QFileInfo(temp).isFile() || QFileInfo(temp).size() <= kMinimumMetadataBytes) {
        QFile::remove(temp);
        return result;
    }
    logInfo("Google Fonts online metadata successfully downloaded.");
    QByteArray bytes;
    const bool read = readWholeDocument(temp, bytes);
    QFile::remove(temp);
    if (!read)
        return result;
    // A view into bytes, which must stay unchanged until catalogFromMetadata has run.
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    const auto count = countMetadataFamilies(text);
    if (!count) {
        logError("syncGoogleFontsOnline error: the reply is not a font metadata document");
        result.outcome = MetadataCheck::NotMetadata;
        return result;
    }
    logInfo(QStringLiteral("Parsed %1 remote Google Font families.").arg(qulonglong(*count)).toStdString());
    result.outcome = MetadataCheck::Synced;
    result.familyCount = *count;

    QByteArray current;
    readWholeDocument(chosenCatalogPath(), current);
    const std::string cdnRoot = (endpoints.cdnBase + QStringLiteral("/gh/google/fonts@main/")).toStdString();
    const auto catalog = catalogFromMetadata(text, std::string_view(current.constData(), std::size_t(current.size())), cdnRoot);
    // A count of zero still reports Synced but leaves the stored catalogue as it was.
    if (catalog && qint64(catalog->size()) > kStoredCatalogMinimumBytes && *count > 0) {
        result.catalogueWritten = Platform::writeFileAtomically(storedCatalogPath().toStdString(), *catalog);
        if (!result.catalogueWritten)
            logError(("syncGoogleFontsOnline error: cannot write " + storedCatalogPath()).toStdString());
        else
            resetGoogleCatalogFamilies();
    }
    return result;
}

}  // namespace Kernova::Google
