// The deduplication jobs: every cluster's redundant copies archived by one
// worker with progress, pause and cancel, or one cluster's by a job of its
// own; the preferred-copy choice and the duplicates folder.
#include "doctor/DoctorNotices.h"
#include "doctor/DoctorPaths.h"
#include "doctor/FontDoctorController.h"
#include "fontfile/FaceKey.h"
#include "platform/Logger.h"
#include "platform/Wording.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

using namespace Kernova;

namespace {

const QString kPausedText = QStringLiteral("Deduplication paused by user");
const QString kResumingText = QStringLiteral("Resuming duplicate archival...");

// The file a copy's face key names.
QString fileOfKey(const QString& key)
{
    return QString::fromStdString(faceKeyPath(key.toStdString()));
}

// A copy counts as usable when its key names something on disk that holds at least one byte. Both
// job starters test the preferred copy with this before they archive anything, because a missing
// or zero-byte master would leave the family without a good file once its duplicates are moved.
bool usableFile(const QString& key)
{
    const QFileInfo info(fileOfKey(key));
    return !key.isEmpty() && info.exists() && info.size() > 0;
}

// True when `path` is the very file `preferred` is (links followed): moving
// it away would leave the kept copy dangling.
bool sameFile(const std::string& path, const std::string& preferred)
{
    struct stat a {}, b {};
    // Device and inode together identify a file, and stat follows links, so a symlink or a hard
    // link to the preferred file matches even though its path differs. If either stat fails the
    // answer is false, which means a path that is not there does not count as the kept copy.
    return ::stat(path.c_str(), &a) == 0 && ::stat(preferred.c_str(), &b) == 0 && a.st_dev == b.st_dev
           && a.st_ino == b.st_ino;
}

// The files a cluster's redundant copies may move, each once: a collection
// is moved whole and only when the scan found all its faces redundant.
std::vector<DuplicateArchiveItem> itemsOf(const QVariantMap& cluster, const char* reason,
                                          std::unordered_set<std::string>& taken)
{
    std::vector<DuplicateArchiveItem> items;
    const std::string preferred = faceKeyPath(cluster.value(QStringLiteral("preferredPath")).toString().toStdString());
    for (const QVariant& value : cluster.value(QStringLiteral("redundantList")).toList()) {
        const QVariantMap copy = value.toMap();
        const std::string path = fileOfKey(copy.value(QStringLiteral("path")).toString()).toStdString();
        // An empty path, a protected location and a file already listed are passed over without a
        // log line.
        if (path.empty() || isProtectedDoctorPath(path) || taken.count(path) != 0)
            continue;
        // A missing "movable" entry reads as true, so only a copy explicitly marked false is held
        // back here.
        if (!copy.value(QStringLiteral("movable"), true).toBool()) {
            logInfo("FontDoctor: Not archiving " + path + ": other faces of this collection are not redundant");
            continue;
        }
        if (sameFile(path, preferred)) {
            logWarn("FontDoctor: Not archiving " + path + ": it is the kept copy " + preferred + " itself");
            continue;
        }
        // The path is recorded only once it has passed the tests above, so a file refused for this
        // cluster is tested again if another cluster lists it.
        taken.insert(path);
        items.push_back({path, reason});
    }
    return items;
}

}  // namespace

// Gathers what the archiver needs into one value while still on the caller's side, so the worker
// gets its own copy and does not have to ask for the library itself. When library() gives nothing,
// the folder keeps its default value.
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

// Announces the pause state and the status text together. Callers set both members first, since
// listeners may read them back as soon as the signals fire.
void FontDoctorController::emitDedupFlags()
{
    emit isDeduplicationPausedChanged();
    emit deduplicateStatusTextChanged();
}

// Starts the batch job and returns at once; the outcome arrives through finishDeduplicateAll. It
// does nothing when there are no clusters or when a batch or single-cluster job is running. The
// item list is built here, before the thread exists, so the worker does not read m_duplicates.
void FontDoctorController::deduplicateAll()
{
    if (m_duplicates.isEmpty() || m_isDeduplicating.load())
        return;
    // The running flag goes up first, which turns away a second start. Cancel and pause are
    // cleared next, because the cancel flag keeps its value after a cancelled run and would
    // otherwise stop this one too.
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
    // A finished std::thread stays joinable, and assigning over a joinable one ends the program.
    // The wait is short: the running flag was down on entry, and it goes down in a call the old
    // worker posts as its last step.
    if (m_dedupThread.joinable())
        m_dedupThread.join();

    std::vector<DuplicateArchiveItem> items;
    // One set serves all clusters of the batch, so a file shared between clusters is queued once.
    std::unordered_set<std::string> taken;
    for (const QVariant& value : m_duplicates) {
        const QVariantMap cluster = value.toMap();
        const QString preferred = cluster.value(QStringLiteral("preferredPath")).toString();
        // A cluster without a usable master is left out whole: its copies stay where they are and
        // the cluster remains in the list after the job.
        if (!usableFile(preferred)) {
            logWarn(QStringLiteral("FontDoctor: Skipping duplicate cluster '%1' - preferred master font is missing on "
                                   "disk (%2)!")
                        .arg(cluster.value(QStringLiteral("family")).toString(), preferred)
                        .toStdString());
            continue;
        }
        for (DuplicateArchiveItem& item : itemsOf(cluster, "Batch Deduplicated by Font Doctor", taken))
            items.push_back(std::move(item));
    }
    // Counts the clusters found at the start, skipped ones included; it is used for the log and
    // the finished signal, not for the number resolved.
    const int clusterCount = int(m_duplicates.size());
    const DuplicateArchiveServices services = archiveServices();
    // The items move into the thread and the services are copied, so nothing on this function's
    // stack is used after it returns. The cancel and pause flags are passed by address instead, so
    // that a change made while the job runs reaches the archiver.
    m_dedupThread = std::thread([this, items = std::move(items), clusterCount, services] {
        logInfo("FontDoctorController: Starting background batch deduplication for " + std::to_string(items.size())
                + " files across " + std::to_string(clusterCount) + " clusters.");
        if (m_services.clearFaceCache)
            m_services.clearFaceCache();
        std::vector<std::string> archived;
        const uint64_t count = FontDoctorEngine::archiveDuplicates(
            items, &m_dedupCancelRequested, &m_dedupPauseRequested,
            [this](const FontDoctorEngine::DuplicateBatchProgress& p) {
                // The values are copied out of `p` because the queued call runs later, in the
                // controller's thread, when the progress record may be gone.
                const QString name = QString::fromStdString(p.currentFile);
                const uint64_t processed = p.processed, total = p.total;
                QMetaObject::invokeMethod(
                    this, [this, processed, total, name] { applyDedupProgress(processed, total, name); },
                    Qt::QueuedConnection);
            },
            archived, services);
        // Queued calls from one thread to one object are delivered in order, so the finish runs
        // after the progress updates this worker posted before it.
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
    // Updates still in the queue when the user pauses are dropped, so they do not replace the
    // paused text. The next update after a resume carries absolute numbers, so nothing has to be
    // caught up.
    if (m_isDeduplicationPaused.load())
        return;
    // Whole percent, rounded down: 3 of 8 gives 300 / 8 = 37. An empty job has a total of 0 and
    // divides by 1 instead, giving 0.
    m_deduplicateProgress = int(processed * 100 / (total == 0 ? 1 : total));
    // The file name is filled in last, so a name that itself contains something like "%1" is not
    // taken for a placeholder.
    m_deduplicateStatusText =
        QStringLiteral("Archiving duplicate fonts (%1/%2): %3").arg(processed).arg(total).arg(fileName);
    emit deduplicateProgressChanged();
    emit deduplicateStatusTextChanged();
}

// Removes archived files from the cluster list and returns how many clusters vanished. Matching is
// by file, not by face key, so one archived collection takes its faces out of all clusters. For a
// kept A with redundant B and C: archiving B leaves A and C with a total of 2, archiving B and C
// drops the cluster, and losing A promotes B with C still redundant.
int FontDoctorController::dropFilesFromClusters(const std::unordered_set<std::string>& files)
{
    // With nothing archived the list stays as it is and no cluster counts as dropped.
    if (files.empty())
        return 0;
    const auto gone = [&files](const QVariant& copyPath) {
        return files.count(faceKeyPath(copyPath.toString().toStdString())) != 0;
    };
    int dropped = 0;
    {
        // The new list is built aside and put in place under the same lock, so another holder of
        // the mutex sees either the old list or the new one, not a mixture.
        std::lock_guard lock(m_duplicatesMutex);
        QVariantList kept;
        for (const QVariant& value : m_duplicates) {
            QVariantMap cluster = value.toMap();
            QVariantList redundant;
            for (const QVariant& copy : cluster.value(QStringLiteral("redundantList")).toList())
                if (!gone(copy.toMap().value(QStringLiteral("path"))))
                    redundant.append(copy);
            const bool preferredGone = gone(cluster.value(QStringLiteral("preferredPath")));
            // The list is ranked: the best copy left is kept in its place.
            if (preferredGone && !redundant.isEmpty()) {
                // takeFirst also removes the promoted copy from the redundant list, so it is not
                // listed as both kept and redundant. If it was the last one, the test below drops
                // the cluster.
                const QVariantMap next = redundant.takeFirst().toMap();
                cluster.insert(QStringLiteral("preferredPath"), next.value(QStringLiteral("path")));
                cluster.insert(QStringLiteral("preferredFormat"), next.value(QStringLiteral("format")));
                cluster.insert(QStringLiteral("preferredSize"), next.value(QStringLiteral("sizeFormatted")));
                cluster.insert(QStringLiteral("preferredVersion"), next.value(QStringLiteral("version")));
                cluster.insert(QStringLiteral("preferredRawVersion"), next.value(QStringLiteral("rawVersion")));
            }
            // Covers a kept copy with no rivals left as well as a cluster that lost all its files.
            if (redundant.isEmpty()) {
                ++dropped;
                continue;
            }
            cluster.insert(QStringLiteral("redundantList"), redundant);
            cluster.insert(QStringLiteral("totalCopies"), int(redundant.size()) + 1);
            // Renumbers by the place in the new list: if cluster 0 of three is dropped, the old 1
            // and 2 become 0 and 1. deduplicateGroup and setPreferredDuplicate use such an index
            // to look up the list directly.
            cluster.insert(QStringLiteral("groupIndex"), int(kept.size()));
            kept.append(cluster);
        }
        m_duplicates = kept;
    }
    return dropped;
}

// The shared tail of both jobs. It must run after the clusters and m_duplicateCount are up to
// date, because the score, the reports and the saved state are renewed here.
void FontDoctorController::afterDeduplication(const std::vector<std::string>& archived)
{
    recomputeHealthScore();
    refreshReports();
    saveStateToDisk();
    if (m_services.refreshUnclassifiedCount)
        m_services.refreshUnclassifiedCount();
    // The catalogue hears about files that really moved, and is not called when none did.
    if (m_services.catalogueRemoved && !archived.empty())
        m_services.catalogueRemoved(archived);
}

// Ends the batch in the controller's thread. A cancelled batch takes the same path, because files
// moved before the cancel must still leave the clusters and the catalogue.
void FontDoctorController::finishDeduplicateAll(int clusterCount, uint64_t archivedCount,
                                                const std::vector<std::string>& archived)
{
    if (m_services.resumeWatcher)
        m_services.resumeWatcher();
    const bool cancelled = m_dedupCancelRequested.load();
    m_isDeduplicating = false;
    m_dedupPauseRequested = false;
    m_isDeduplicationPaused = false;
    // The moved files leave every cluster; a cluster left with one copy is
    // resolved, and a cancel, a skipped cluster or a copy that could not be
    // moved keeps its cluster.
    const int resolved = dropFilesFromClusters({archived.begin(), archived.end()});
    // Whatever remains was not resolved. With five clusters, one of them skipped for a missing
    // master and four emptied, `resolved` is 4 and `left` is 1, so the completion message below
    // carries false although files were archived.
    const int left = int(m_duplicates.size());
    m_duplicateCount = left;
    afterDeduplication(archived);
    emit isDeduplicatingChanged();
    emit isDeduplicationPausedChanged();
    emit duplicatesChanged();
    if (cancelled) {
        m_deduplicateStatusText = QStringLiteral("Deduplication cancelled");
        emit deduplicateStatusTextChanged();
        emit actionCompleted(QStringLiteral("Deduplication cancelled: %1 archived, %2 left.")
                                 .arg(Kernova::Platform::counted(archivedCount, QStringLiteral("redundant file")),
                                      Kernova::Platform::counted(left, QStringLiteral("duplicate cluster"))),
                             false);
    } else {
        emit actionCompleted(QStringLiteral("Resolved %1. %2 safely archived to Duplicates Vault.")
                                 .arg(Kernova::Platform::counted(resolved, QStringLiteral("duplicate cluster")),
                                      Kernova::Platform::counted(archivedCount, QStringLiteral("redundant file"))),
                             left == 0);
    }
    // The first argument is the cluster count from the start of the job, while the last is what
    // remains now.
    emit deduplicationFinished(clusterCount, int(archivedCount), duplicatesDirectory(), cancelled, left);
    logInfo("FontDoctorController: Deduplication " + std::string(cancelled ? "cancelled" : "completed") + ". "
            + std::to_string(archivedCount) + " files moved, " + std::to_string(left) + " clusters left.");
}

// Archives one cluster's redundant copies on a thread of its own. True means that the job has
// started, not that it succeeded; the result comes through finishDeduplicateGroup. False leaves
// the files and the list untouched, and a missing master or an empty item list is also reported to
// the user.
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
    // The set starts empty for this call, so here it only guards against the same file appearing
    // twice within the cluster.
    std::unordered_set<std::string> taken;
    std::vector<DuplicateArchiveItem> items = itemsOf(cluster, "Deduplicated by Font Doctor", taken);
    if (items.empty()) {
        emit actionCompleted(QStringLiteral("No redundant user files found in this cluster."), false);
        return false;
    }
    // This is the same flag the batch uses, so the two kinds of job keep each other out although
    // they run on separate threads. It is raised after the early returns, which therefore need not
    // lower it.
    m_isDeduplicating = true;
    emit isDeduplicatingChanged();
    // As in the batch, the previous thread object must be joined before a new thread is assigned
    // to it.
    if (m_groupThread.joinable())
        m_groupThread.join();
    m_groupCancel = false;
    const DuplicateArchiveServices services = archiveServices();
    m_groupThread = std::thread([this, items = std::move(items), preferred, family, services] {
        // The watcher stays paused round the cache clearing and the moves, and is resumed on this
        // thread before the finish is queued.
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
    // The moved files leave every cluster (a whole collection may resolve
    // others too); the cluster is resolved when none of it is left.
    dropFilesFromClusters({archived.begin(), archived.end()});
    // The kept copy's key identifies the cluster, because the index the job began with may have
    // shifted when other clusters were dropped. A surviving cluster with this key means that some
    // redundant copy was not moved.
    bool resolved = true;
    for (const QVariant& value : m_duplicates)
        if (value.toMap().value(QStringLiteral("preferredPath")).toString() == preferredPath)
            resolved = false;
    const int left = int(m_duplicates.size());
    m_duplicateCount = left;
    afterDeduplication(archived);
    m_isDeduplicating = false;
    emit isDeduplicatingChanged();
    emit duplicatesChanged();
    emit actionCompleted(
        familyDeduplicatedText(family, int(archivedCount)),
        resolved);
    emit deduplicationFinished(1, int(archivedCount), duplicatesDirectory(), false, left);
}

// Two flags are set: the archiver watches the requested one through its pointer, and the other is
// the state shown to the user, which also makes applyDedupProgress ignore late updates.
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
    // The new state is the opposite of the requested flag, and both flags then take the same value
    // so they cannot drift apart.
    const bool paused = !m_dedupPauseRequested.load();
    m_dedupPauseRequested = paused;
    m_isDeduplicationPaused = paused;
    m_deduplicateStatusText = paused ? kPausedText : kResumingText;
    emitDedupFlags();
}

// Asks the batch to stop and returns without waiting. The pause is lifted at the same time, so the
// job is not held by it while the cancel is pending. The running flag stays up until
// finishDeduplicateAll has handled what was already moved.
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

// Swaps the kept copy with a redundant one in the list; no file is touched. With A kept and B, C
// redundant, index 1 keeps C and leaves B, A. The number of copies stays the same, so totalCopies
// needs no change. A bad index returns false and sends no signal.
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
        // The former master takes the chosen copy's slot, so the other redundant indexes stay
        // valid.
        redundant[redundantIndex] = former;
        cluster.insert(QStringLiteral("redundantList"), redundant);
        // QVariant hands out copies of the map and the list, so the edited cluster must be stored
        // back to take effect.
        m_duplicates[groupIndex] = cluster;
    }
    // Sent after the lock is released, so a slot that runs directly can take the mutex itself.
    emit duplicatesChanged();
    return true;
}

// An empty path is ignored and does not reset the folder.
void FontDoctorController::setDuplicatesDirectory(const QString& path)
{
    const auto link = library();
    if (path.isEmpty() || !link)
        return;
    link->setCustomDuplicatesDirectory(QDir::toNativeSeparators(path).toStdString());
    emit duplicatesDirectoryChanged();
}

// Returns the folder in force afterwards: the new one, or the current one when there is no library
// or the dialog gives back nothing.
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
