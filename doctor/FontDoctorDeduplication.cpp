// The deduplication jobs: every cluster's redundant copies archived by one
// worker with progress, pause and cancel, or one cluster's by a job of its
// own; the preferred-copy choice and the duplicates folder.
#include "doctor/DoctorPaths.h"
#include "doctor/FontDoctorController.h"
#include "platform/Logger.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

using namespace Kernova;

namespace {

const QString kPausedText = QStringLiteral("Deduplication paused by user");
const QString kResumingText = QStringLiteral("Resuming duplicate archival...");

bool usableFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && info.size() > 0;
}

// True when `path` is the very file `preferred` is (links followed): moving
// it away would leave the kept copy dangling.
bool sameFile(const std::string& path, const std::string& preferred)
{
    struct stat a {}, b {};
    return ::stat(path.c_str(), &a) == 0 && ::stat(preferred.c_str(), &b) == 0 && a.st_dev == b.st_dev
           && a.st_ino == b.st_ino;
}

std::vector<DuplicateArchiveItem> itemsOf(const QVariantMap& cluster, const char* reason)
{
    std::vector<DuplicateArchiveItem> items;
    const std::string preferred = cluster.value(QStringLiteral("preferredPath")).toString().toStdString();
    for (const QVariant& value : cluster.value(QStringLiteral("redundantList")).toList()) {
        const std::string path = value.toMap().value(QStringLiteral("path")).toString().toStdString();
        if (path.empty() || isProtectedDoctorPath(path))
            continue;
        if (sameFile(path, preferred)) {
            logWarn("FontDoctor: Not archiving " + path + ": it is the kept copy " + preferred + " itself");
            continue;
        }
        items.push_back({path, reason});
    }
    return items;
}

}  // namespace

DuplicateArchiveServices FontDoctorController::archiveServices() const
{
    DuplicateArchiveServices services;
    if (const auto link = library())
        services.duplicatesFolder = link->duplicatesDirectory();
    services.activator = m_services.activator;
    services.forgetArchived = m_services.forgetArchived;
    services.afterItem = m_services.dedupAfterItem;
    return services;
}

void FontDoctorController::emitDedupFlags()
{
    emit isDeduplicationPausedChanged();
    emit deduplicateStatusTextChanged();
}

void FontDoctorController::deduplicateAll()
{
    if (m_duplicates.isEmpty() || m_isDeduplicating.load())
        return;
    m_isDeduplicating = true;
    m_dedupCancelRequested = false;
    m_dedupPauseRequested = false;
    m_isDeduplicationPaused = false;
    m_deduplicateProgress = 0;
    m_deduplicateStatusText = QStringLiteral("Preparing duplicate font clusters for archival...");
    if (m_services.pauseWatcher)
        m_services.pauseWatcher();
    emit isDeduplicatingChanged();
    emit isDeduplicationPausedChanged();
    emit deduplicateProgressChanged();
    emit deduplicateStatusTextChanged();
    if (m_dedupThread.joinable())
        m_dedupThread.join();

    std::vector<DuplicateArchiveItem> items;
    for (const QVariant& value : m_duplicates) {
        const QVariantMap cluster = value.toMap();
        const QString preferred = cluster.value(QStringLiteral("preferredPath")).toString();
        if (!usableFile(preferred)) {
            logWarn(QStringLiteral("FontDoctor: Skipping duplicate cluster '%1' - preferred master font is missing on "
                                   "disk (%2)!")
                        .arg(cluster.value(QStringLiteral("family")).toString(), preferred)
                        .toStdString());
            continue;
        }
        for (DuplicateArchiveItem& item : itemsOf(cluster, "Batch Deduplicated by Font Doctor"))
            items.push_back(std::move(item));
    }
    const int clusterCount = int(m_duplicates.size());
    const DuplicateArchiveServices services = archiveServices();
    m_dedupThread = std::thread([this, items = std::move(items), clusterCount, services] {
        logInfo("FontDoctorController: Starting background batch deduplication for " + std::to_string(items.size())
                + " files across " + std::to_string(clusterCount) + " clusters.");
        if (m_services.clearFaceCache)
            m_services.clearFaceCache();
        std::vector<std::string> archived;
        const uint64_t count = FontDoctorEngine::archiveDuplicates(
            items, &m_dedupCancelRequested, &m_dedupPauseRequested,
            [this](const FontDoctorEngine::DuplicateBatchProgress& p) {
                const QString name = QString::fromStdString(p.currentFile);
                const uint64_t processed = p.processed, total = p.total;
                QMetaObject::invokeMethod(
                    this, [this, processed, total, name] { applyDedupProgress(processed, total, name); },
                    Qt::QueuedConnection);
            },
            archived, services);
        QMetaObject::invokeMethod(
            this,
            [this, clusterCount, count, archived = std::move(archived)] {
                finishDeduplicateAll(clusterCount, count, archived);
            },
            Qt::QueuedConnection);
    });
}

void FontDoctorController::applyDedupProgress(uint64_t processed, uint64_t total, const QString& fileName)
{
    if (m_isDeduplicationPaused.load())
        return;
    m_deduplicateProgress = int(processed * 100 / (total == 0 ? 1 : total));
    m_deduplicateStatusText =
        QStringLiteral("Archiving duplicate fonts (%1/%2): %3").arg(processed).arg(total).arg(fileName);
    emit deduplicateProgressChanged();
    emit deduplicateStatusTextChanged();
}

bool FontDoctorController::clusterResolved(const QVariantMap& cluster,
                                           const std::unordered_set<std::string>& archived) const
{
    // Resolved when the kept copy is there and every copy the job could take
    // was archived or has gone; a cluster with nothing it could take stays.
    if (!usableFile(cluster.value(QStringLiteral("preferredPath")).toString()))
        return false;
    int takeable = 0;
    for (const QVariant& value : cluster.value(QStringLiteral("redundantList")).toList()) {
        const QString path = value.toMap().value(QStringLiteral("path")).toString();
        if (isProtectedDoctorPath(path))
            continue;
        ++takeable;
        if (archived.count(path.toStdString()) == 0 && QFileInfo::exists(path))
            return false;
    }
    return takeable > 0;
}

void FontDoctorController::afterDeduplication(const std::vector<std::string>& archived)
{
    recomputeHealthScore();
    refreshReports();
    saveStateToDisk();
    if (m_services.refreshUnclassifiedCount)
        m_services.refreshUnclassifiedCount();
    if (m_services.catalogueRemoved && !archived.empty())
        m_services.catalogueRemoved(archived);
}

void FontDoctorController::finishDeduplicateAll(int clusterCount, uint64_t archivedCount,
                                                const std::vector<std::string>& archived)
{
    if (m_services.resumeWatcher)
        m_services.resumeWatcher();
    m_isDeduplicating = false;
    m_dedupPauseRequested = false;
    m_isDeduplicationPaused = false;
    // Only the clusters this run resolved leave the list: a cancel, a skipped
    // cluster or a copy that could not be moved keeps its cluster.
    const std::unordered_set<std::string> archivedSet(archived.begin(), archived.end());
    QVariantList remaining;
    int resolved = 0;
    {
        std::lock_guard lock(m_duplicatesMutex);
        for (const QVariant& value : m_duplicates) {
            QVariantMap cluster = value.toMap();
            if (clusterResolved(cluster, archivedSet)) {
                ++resolved;
                continue;
            }
            cluster.insert(QStringLiteral("groupIndex"), int(remaining.size()));
            remaining.append(cluster);
        }
        m_duplicates = remaining;
    }
    m_duplicateCount = int(remaining.size());
    afterDeduplication(archived);
    emit isDeduplicatingChanged();
    emit isDeduplicationPausedChanged();
    emit duplicatesChanged();
    emit actionCompleted(QStringLiteral("Resolved %1 duplicate clusters. %2 redundant files safely archived to "
                                        "Duplicates Vault.")
                             .arg(resolved)
                             .arg(archivedCount),
                         remaining.isEmpty());
    emit deduplicationFinished(clusterCount, int(archivedCount), duplicatesDirectory());
    logInfo("FontDoctorController: Deduplication completed. " + std::to_string(archivedCount) + " files moved.");
}

bool FontDoctorController::deduplicateGroup(int groupIndex)
{
    if (groupIndex < 0 || groupIndex >= m_duplicates.size() || m_isDeduplicating.load())
        return false;
    const QVariantMap cluster = m_duplicates[groupIndex].toMap();
    const QString family = cluster.value(QStringLiteral("family")).toString();
    const QString preferred = cluster.value(QStringLiteral("preferredPath")).toString();
    if (!usableFile(preferred)) {
        logError(QStringLiteral("FontDoctor: Deduplication ABORTED for group '%1'. Preferred font '%2' is missing or "
                                "zero bytes on disk!")
                     .arg(family, preferred)
                     .toStdString());
        emit actionCompleted(QStringLiteral("Aborted: Preferred master font for '%1' is missing on disk. Redundant "
                                            "copies preserved to prevent data loss.")
                                 .arg(family),
                             false);
        return false;
    }
    std::vector<DuplicateArchiveItem> items = itemsOf(cluster, "Deduplicated by Font Doctor");
    if (items.empty()) {
        emit actionCompleted(QStringLiteral("No redundant user files found in this cluster."), false);
        return false;
    }
    m_isDeduplicating = true;
    emit isDeduplicatingChanged();
    if (m_groupThread.joinable())
        m_groupThread.join();
    m_groupCancel = false;
    const DuplicateArchiveServices services = archiveServices();
    m_groupThread = std::thread([this, items = std::move(items), preferred, family, services] {
        if (m_services.pauseWatcher)
            m_services.pauseWatcher();
        if (m_services.clearFaceCache)
            m_services.clearFaceCache();
        std::vector<std::string> archived;
        const uint64_t count = FontDoctorEngine::archiveDuplicates(items, &m_groupCancel, {}, archived, services);
        if (m_services.resumeWatcher)
            m_services.resumeWatcher();
        QMetaObject::invokeMethod(
            this,
            [this, preferred, family, count, archived = std::move(archived)] {
                finishDeduplicateGroup(preferred, family, count, archived);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void FontDoctorController::finishDeduplicateGroup(const QString& preferredPath, const QString& family,
                                                  uint64_t archivedCount, const std::vector<std::string>& archived)
{
    // The cluster is found by its kept copy: a scan may have replaced the
    // list while the job ran. Gone, or not resolved, nothing is removed.
    const std::unordered_set<std::string> archivedSet(archived.begin(), archived.end());
    bool resolved = false;
    {
        std::lock_guard lock(m_duplicatesMutex);
        for (int i = 0; i < m_duplicates.size(); ++i) {
            const QVariantMap cluster = m_duplicates[i].toMap();
            if (cluster.value(QStringLiteral("preferredPath")).toString() != preferredPath)
                continue;
            if (clusterResolved(cluster, archivedSet)) {
                m_duplicates.removeAt(i);
                resolved = true;
            }
            break;
        }
        for (int i = 0; i < m_duplicates.size(); ++i) {
            QVariantMap cluster = m_duplicates[i].toMap();
            cluster.insert(QStringLiteral("groupIndex"), i);
            m_duplicates[i] = cluster;
        }
    }
    m_duplicateCount = int(m_duplicates.size());
    afterDeduplication(archived);
    m_isDeduplicating = false;
    emit isDeduplicatingChanged();
    emit duplicatesChanged();
    emit actionCompleted(
        QStringLiteral("Deduplicated '%1'. %2 redundant files archived to Duplicates Vault.").arg(family).arg(archivedCount),
        resolved);
    emit deduplicationFinished(1, int(archivedCount), duplicatesDirectory());
}

void FontDoctorController::pauseDeduplication()
{
    if (!m_isDeduplicating.load())
        return;
    m_dedupPauseRequested = true;
    m_isDeduplicationPaused = true;
    m_deduplicateStatusText = kPausedText;
    emitDedupFlags();
}

void FontDoctorController::resumeDeduplication()
{
    if (!m_isDeduplicating.load())
        return;
    m_dedupPauseRequested = false;
    m_isDeduplicationPaused = false;
    m_deduplicateStatusText = kResumingText;
    emitDedupFlags();
}

void FontDoctorController::togglePauseDeduplication()
{
    if (!m_isDeduplicating.load())
        return;
    const bool paused = !m_dedupPauseRequested.load();
    m_dedupPauseRequested = paused;
    m_isDeduplicationPaused = paused;
    m_deduplicateStatusText = paused ? kPausedText : kResumingText;
    emitDedupFlags();
}

void FontDoctorController::cancelDeduplication()
{
    m_dedupCancelRequested = true;
    m_dedupPauseRequested = false;
    m_isDeduplicationPaused = false;
    if (m_services.resumeWatcher)
        m_services.resumeWatcher();
    m_deduplicateStatusText = QStringLiteral("Cancelling deduplication...");
    emitDedupFlags();
}

bool FontDoctorController::setPreferredDuplicate(int groupIndex, int redundantIndex)
{
    {
        std::lock_guard lock(m_duplicatesMutex);
        if (groupIndex < 0 || groupIndex >= m_duplicates.size())
            return false;
        QVariantMap cluster = m_duplicates[groupIndex].toMap();
        QVariantList redundant = cluster.value(QStringLiteral("redundantList")).toList();
        if (redundantIndex < 0 || redundantIndex >= redundant.size())
            return false;
        const QString oldPath = cluster.value(QStringLiteral("preferredPath")).toString();
        const QVariantMap former{
            {QStringLiteral("path"), oldPath},
            {QStringLiteral("fileName"), QFileInfo(oldPath).fileName()},
            {QStringLiteral("format"), cluster.value(QStringLiteral("preferredFormat"))},
            {QStringLiteral("sizeFormatted"), cluster.value(QStringLiteral("preferredSize"))},
            {QStringLiteral("version"), cluster.value(QStringLiteral("preferredVersion"))},
            {QStringLiteral("rawVersion"), cluster.value(QStringLiteral("preferredRawVersion"))},
            {QStringLiteral("reason"), QStringLiteral("Duplicate identical font clone")},
        };
        const QVariantMap chosen = redundant[redundantIndex].toMap();
        cluster.insert(QStringLiteral("preferredPath"), chosen.value(QStringLiteral("path")));
        cluster.insert(QStringLiteral("preferredFormat"), chosen.value(QStringLiteral("format")));
        cluster.insert(QStringLiteral("preferredSize"), chosen.value(QStringLiteral("sizeFormatted")));
        cluster.insert(QStringLiteral("preferredVersion"), chosen.value(QStringLiteral("version")));
        cluster.insert(QStringLiteral("preferredRawVersion"), chosen.value(QStringLiteral("rawVersion")));
        redundant[redundantIndex] = former;
        cluster.insert(QStringLiteral("redundantList"), redundant);
        m_duplicates[groupIndex] = cluster;
    }
    emit duplicatesChanged();
    return true;
}

void FontDoctorController::setDuplicatesDirectory(const QString& path)
{
    const auto link = library();
    if (path.isEmpty() || !link)
        return;
    link->setCustomDuplicatesDirectory(QDir::toNativeSeparators(path).toStdString());
    emit duplicatesDirectoryChanged();
}

QString FontDoctorController::chooseCustomDuplicatesFolder()
{
    const auto link = library();
    const QString current = duplicatesDirectory();
    if (!link)
        return current;
    const std::string chosen =
        link->browseForFolder(current.toStdString(), "Select Duplicates Archive Folder");
    if (chosen.empty())
        return current;
    const QString folder = QDir::toNativeSeparators(QString::fromStdString(chosen));
    setDuplicatesDirectory(folder);
    return folder;
}
