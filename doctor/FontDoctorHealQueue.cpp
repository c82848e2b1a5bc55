// The heal queue: requests go into a first-in-first-out queue served by the
// controller's one heal worker, which repairs repairable fonts and isolates
// fatally damaged ones, posting progress, results in batches and the end of
// the queue to the GUI thread.
#include "doctor/DoctorNotices.h"
#include "doctor/DoctorPaths.h"
#include "doctor/FontDoctorController.h"
#include "platform/Logger.h"

#include <QFileInfo>

#include <chrono>
#include <unordered_map>

using namespace Kernova;

namespace {

// Progress goes out after fifteen fonts or 150 ms, whichever comes first; results go out once
// fifty paths have gathered.
constexpr int kProgressEveryFonts = 15;
constexpr auto kProgressEvery = std::chrono::milliseconds(150);
constexpr std::size_t kResultBatch = 50;

// A record without the two flags counts as repairable and not fatal, so an incomplete record leads
// to a repair attempt and never to isolation. The path comes in separately so that the request
// holds the very string the caller looked up.
HealRequest requestFromRecord(const std::string& path, const QVariantMap& record)
{
    HealRequest request;
    request.filePath = path;
    request.family = record.value(QStringLiteral("family")).toString().toStdString();
    request.style = record.value(QStringLiteral("style")).toString().toStdString();
    request.isRepairable = record.value(QStringLiteral("isRepairable"), true).toBool();
    request.isFatal = record.value(QStringLiteral("isFatal"), false).toBool();
    request.issueCode = record.value(QStringLiteral("issueCode")).toString().toStdString();
    request.issueTitle = record.value(QStringLiteral("issueTitle")).toString().toStdString();
    return request;
}

}  // namespace

// Searches the list from the front and takes the first record with this path. A path without a
// record still gets a request, with only the path set and the other fields as HealRequest
// initialises them.
HealRequest FontDoctorController::healRequestFor(const std::string& path) const
{
    for (const QVariant& value : m_corruptions) {
        const QVariantMap record = value.toMap();
        if (record.value(QStringLiteral("filePath")).toString().toStdString() == path)
            return requestFromRecord(path, record);
    }
    HealRequest request;
    request.filePath = path;
    return request;
}

// Accepts one path and wakes the worker. Empty, protected and already queued paths are dropped
// without a signal.
void FontDoctorController::enqueueHeal(const QString& filePath)
{
    if (filePath.isEmpty())
        return;
    if (isProtectedDoctorPath(filePath)) {
        logWarn("FontDoctorController: Refusing to enqueue protected system or AppData font: " + filePath.toStdString());
        return;
    }
    // A new request withdraws an earlier cancellation. Were the flag left set, the worker would
    // take this request, see the flag and drop it with the rest of the queue.
    m_healCancelRequested = false;
    const std::string path = filePath.toStdString();
    // Built before the lock is taken, so the worker is not held up while the corruption list is
    // searched.
    HealRequest request = healRequestFor(path);
    int pending = 0;
    {
        std::lock_guard lock(m_healMutex);
        // A path stays in this set after the worker has taken it, until the queue runs dry or is
        // cancelled. The same file is therefore not accepted twice within one run.
        if (!m_queuedHealPaths.insert(path).second)
            return;
        m_healQueue.push_back(std::move(request));
        ++m_healEnqueuedCount;
        m_isHealing = true;
        // Requests not yet taken, this one included: with 5 accepted and 2 taken the text says 3
        // pending.
        pending = m_healEnqueuedCount - m_healProcessedCount;
    }
    m_healStatusText = QStringLiteral("Queued for repair (%1 pending)...").arg(pending);
    emit isHealingChanged();
    emit healStatusTextChanged();
    // Notified after the lock is released, so the woken worker can take the mutex at once.
    m_healCondition.notify_one();
}

// Does the work of enqueueHeal for many paths, but indexes the records once instead of searching
// the list for each path, and takes the lock once for the whole batch.
void FontDoctorController::enqueueHealBatch(const QStringList& filePaths)
{
    if (filePaths.isEmpty())
        return;
    m_healCancelRequested = false;
    std::unordered_map<std::string, QVariantMap> records;
    for (const QVariant& value : m_corruptions) {
        const QVariantMap record = value.toMap();
        records[record.value(QStringLiteral("filePath")).toString().toStdString()] = record;  // the last one wins
    }
    std::vector<HealRequest> requests;
    for (const QString& filePath : filePaths) {
        if (filePath.isEmpty() || isProtectedDoctorPath(filePath))
            continue;
        const std::string path = filePath.toStdString();
        const auto it = records.find(path);
        // A path missing from the index has no record in m_corruptions either, so healRequestFor
        // then yields a request with just the path.
        requests.push_back(it != records.end() ? requestFromRecord(path, it->second) : healRequestFor(path));
    }
    int added = 0;
    {
        std::lock_guard lock(m_healMutex);
        for (HealRequest& request : requests) {
            // Catches repeats within the batch as well as paths queued earlier; only the accepted
            // ones count towards `added`.
            if (!m_queuedHealPaths.insert(request.filePath).second)
                continue;
            m_healQueue.push_back(std::move(request));
            ++m_healEnqueuedCount;
            ++added;
        }
        if (added > 0)
            m_isHealing = true;
    }
    // With nothing accepted, the status text stays as it was and no signal is sent.
    if (added == 0)
        return;
    m_healStatusText = healQueuedText(added);
    emit isHealingChanged();
    emit healStatusTextChanged();
    m_healCondition.notify_all();
}

void FontDoctorController::enqueueHealGroup(int groupIndex)
{
    if (groupIndex >= 0 && groupIndex < m_corruptions.size())
        enqueueHeal(m_corruptions[groupIndex].toMap().value(QStringLiteral("filePath")).toString());
}

// True says that the index was in range. The request itself goes through enqueueHeal, which can
// still drop the path as protected or already queued.
bool FontDoctorController::healFont(int index)
{
    if (index < 0 || index >= m_corruptions.size())
        return false;
    enqueueHeal(m_corruptions[index].toMap().value(QStringLiteral("filePath")).toString());
    return true;
}

bool FontDoctorController::healFontByPath(const QString& filePath)
{
    if (isProtectedDoctorPath(filePath))
        return false;
    enqueueHeal(filePath);
    return true;
}

// Answers at once, before any repair has run: "success" with QUEUED means handed to the queue. The
// outcome shows up later, when applyHealResults updates the corruption list.
QVariantMap FontDoctorController::healFontWithResult(const QString& filePath)
{
    if (isProtectedDoctorPath(filePath))
        return {{QStringLiteral("filePath"), filePath},
                {QStringLiteral("success"), false},
                {QStringLiteral("status"), QStringLiteral("PROTECTED")},
                {QStringLiteral("reason"), QStringLiteral("System font is protected")}};
    enqueueHeal(filePath);
    return {{QStringLiteral("filePath"), filePath},
            {QStringLiteral("success"), true},
            {QStringLiteral("status"), QStringLiteral("QUEUED")},
            {QStringLiteral("reason"), QStringLiteral("Enqueued for asynchronous repair")}};
}

void FontDoctorController::autoHealAll()
{
    if (m_corruptions.isEmpty())
        return;
    QStringList paths;
    for (const QVariant& value : m_corruptions) {
        const QString path = value.toMap().value(QStringLiteral("filePath")).toString();
        if (!isProtectedDoctorPath(path))
            paths.append(path);
    }
    enqueueHealBatch(paths);
}

// Empties the queue but does not interrupt a repair under way, since the worker looks at the flag
// only after taking a request.
void FontDoctorController::cancelHealing()
{
    m_healCancelRequested = true;
    {
        // The queue, the set of known paths and both counters change under one lock, so the worker
        // never sees counts that belong to a queue already emptied.
        std::lock_guard lock(m_healMutex);
        m_healQueue.clear();
        m_queuedHealPaths.clear();
        m_healEnqueuedCount = 0;
        m_healProcessedCount = 0;
    }
    if (m_services.resumeWatcher)
        m_services.resumeWatcher();
    m_isHealing = false;
    m_healStatusText = QStringLiteral("Repair queue cancelled.");
    emit isHealingChanged();
    emit healStatusTextChanged();
}

// Runs on the worker thread. True means the record may leave the corruption list; `moved` is set
// in addition when that is because the file went to quarantine. On a refusal or failed repair
// `failReason` carries the text shown with the record.
bool FontDoctorController::processHealRequest(const HealRequest& request, std::string& failReason, bool& moved)
{
    moved = false;
    // Asked again here, on the path as it is now: a queued path may have
    // become a link to a system font since it was accepted.
    if (isProtectedDoctorPath(request.filePath)) {
        logWarn("FontDoctorController: Not healing protected font: " + request.filePath);
        failReason = "Protected: a system or user-installed font";
        return false;
    }
    // Cleared before either branch rewrites or moves the file.
    if (m_services.clearFaceCache)
        m_services.clearFaceCache();
    // Repair comes before isolation: a request marked both repairable and fatal is repaired, and a
    // failed repair does not fall through to quarantine.
    if (request.isRepairable) {
        if (!m_services.repair) {
            failReason = "No repair available";
            return false;
        }
        const RepairReport report = m_services.repair(request.filePath);
        // A font found sound now is healed as far as the list is concerned.
        if (report.status == "HEALED_SUCCESSFULLY" || report.status == "PARTIALLY_HEALED"
            || report.status == "NO_REPAIR_NEEDED")
            return true;
        // The last message of the report is the one shown; without messages the status stands in
        // for it.
        failReason = report.messages.empty() ? "Repair failed: " + report.status : report.messages.back();
        return false;
    }
    // These two codes are never isolated, even when fatal. Such a request ends below with a reason
    // that names its code.
    if (request.isFatal && request.issueCode != "ERR_CHECKSUM_MISMATCH" && request.issueCode != "ERR_FILE_UNREACHABLE") {
        std::string destination;
        const bool ok = FontDoctorEngine::quarantineFontFile(request.filePath, request.issueCode, request.issueTitle,
                                                             destination, quarantineServices(), &failReason);
        moved = ok && !destination.empty();
        return moved;
    }
    failReason = request.isFatal ? "The issue " + request.issueCode + " can be neither repaired nor isolated"
                                 : "Neither repairable nor fatal: the file was left alone";
    return false;
}

// Body of the one worker thread: wait, take a request, process it, post progress and results, and
// close the run when the queue is dry. Members that the interface shows as lists or text are
// changed through queued calls, which run on this object's own thread.
void FontDoctorController::healWorkerLoop()
{
    std::vector<std::string> healed, moved;
    std::vector<HealFailure> failed;
    int sinceProgress = 0;
    auto lastProgress = std::chrono::steady_clock::now();

    // The inner lambda captures the three lists by value, so they can be emptied here while the
    // posted call is still waiting to run.
    const auto postResults = [&] {
        QMetaObject::invokeMethod(
            this, [this, healed, failed, moved] { applyHealResults(healed, failed, moved); }, Qt::QueuedConnection);
        healed.clear();
        failed.clear();
        moved.clear();
    };

    for (;;) {
        HealRequest request;
        {
            std::unique_lock lock(m_healMutex);
            // The condition is tested again after each wake-up, so a spurious one, or a
            // notification whose requests were cancelled meanwhile, sends the worker back to
            // sleep.
            m_healCondition.wait(lock, [this] { return m_healStopRequested.load() || !m_healQueue.empty(); });
            // Stopping wins over waiting requests: what is still queued is abandoned.
            if (m_healStopRequested.load())
                return;
            request = std::move(m_healQueue.front());
            m_healQueue.pop_front();
            // Counted when taken, so the progress posted after the third font reads 3.
            ++m_healProcessedCount;
            // The request just taken is dropped along with the queue, the state goes back to idle,
            // and the worker returns to waiting.
            if (m_healCancelRequested.load()) {
                m_healQueue.clear();
                m_queuedHealPaths.clear();
                healed.clear();
                failed.clear();
                moved.clear();
                m_healEnqueuedCount = 0;
                m_healProcessedCount = 0;
                m_isHealing = false;
                m_healCancelRequested = false;
                if (m_services.resumeWatcher)
                    m_services.resumeWatcher();
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        emit isHealingChanged();
                        emit healStatusTextChanged();
                    },
                    Qt::QueuedConnection);
                continue;
            }
        }

        // Called before each font; the watcher is resumed only once the queue is dry or cancelled,
        // not between fonts.
        if (m_services.pauseWatcher)
            m_services.pauseWatcher();
        const std::string display = !request.family.empty()
                                        ? request.family + " " + request.style
                                        : QFileInfo(QString::fromStdString(request.filePath)).fileName().toStdString();
        std::string failReason;
        bool isolated = false;
        // An isolated file is listed in both `healed` and `moved`: the first takes it off the
        // corruption list, the second out of the duplicate clusters.
        if (processHealRequest(request, failReason, isolated)) {
            healed.push_back(request.filePath);
            if (isolated)
                moved.push_back(request.filePath);
        } else
            failed.push_back({request.filePath, failReason});

        ++sinceProgress;
        const auto now = std::chrono::steady_clock::now();
        // Fifteen fonts at 2 ms each produce one update after about 30 ms, while a single font
        // that takes 200 ms produces its own.
        if (sinceProgress >= kProgressEveryFonts || now - lastProgress >= kProgressEvery) {
            int processed = 0, enqueued = 0;
            {
                std::lock_guard lock(m_healMutex);
                processed = m_healProcessedCount;
                enqueued = m_healEnqueuedCount;
            }
            // A cancellation during the repair resets both counts, hence the test for zero before
            // dividing. Otherwise 3 of 8 gives 300 / 8 = 37 percent.
            const int percent = enqueued < 1 ? 100 : std::min(processed * 100 / enqueued, 100);
            const QString text = QStringLiteral("Repairing font (%1/%2): %3")
                                     .arg(processed)
                                     .arg(enqueued)
                                     .arg(QString::fromStdString(display));
            QMetaObject::invokeMethod(
                this,
                [this, percent, text] {
                    m_healProgress = percent;
                    m_healStatusText = text;
                    emit healProgressChanged();
                    emit healStatusTextChanged();
                },
                Qt::QueuedConnection);
            sinceProgress = 0;
            lastProgress = now;
        }
        // `moved` is left out of the count because its paths are already in `healed`.
        if (healed.size() + failed.size() >= kResultBatch)
            postResults();

        bool empty = false;
        {
            std::lock_guard lock(m_healMutex);
            empty = m_healQueue.empty();
        }
        if (!empty)
            continue;
        // The remaining results are posted without holding the mutex, and before finishHealQueue:
        // queued calls to one object run in the order posted, so the final totals include them.
        if (!healed.empty() || !failed.empty())
            postResults();
        std::lock_guard lock(m_healMutex);
        // Asked again under the lock, because a request may have arrived while results were being
        // posted. It is either seen here and continues this run, or comes after the reset and
        // starts a new one with fresh counts.
        if (m_healQueue.empty()) {
            m_isHealing = false;
            m_healEnqueuedCount = 0;
            m_healProcessedCount = 0;
            m_queuedHealPaths.clear();
            if (m_services.resumeWatcher)
                m_services.resumeWatcher();
            QMetaObject::invokeMethod(this, [this] { finishHealQueue(); }, Qt::QueuedConnection);
        }
    }
}

// Rebuilds the corruption list from one batch: healed records go, failed ones stay with their
// reason, and the others are kept as they were.
void FontDoctorController::applyHealResults(const std::vector<std::string>& healed,
                                            const std::vector<HealFailure>& failed, const std::vector<std::string>& moved)
{
    // A file isolated to the vault has left every duplicate cluster too.
    if (!moved.empty()) {
        dropFilesFromClusters({moved.begin(), moved.end()});
        m_duplicateCount = int(m_duplicates.size());
        emit duplicatesChanged();
        emit statsChanged();
    }
    const std::unordered_set<std::string> healedSet(healed.begin(), healed.end());
    std::unordered_map<std::string, std::string> failedReasons;
    for (const HealFailure& f : failed)
        failedReasons[f.filePath] = f.reason;
    QVariantList kept;
    for (const QVariant& value : m_corruptions) {
        QVariantMap record = value.toMap();
        const std::string path = record.value(QStringLiteral("filePath")).toString().toStdString();
        if (healedSet.count(path) != 0)
            continue;
        if (const auto it = failedReasons.find(path); it != failedReasons.end()) {
            // A failed record stays in the list, so its file can be queued again once the run is
            // over.
            record.insert(QStringLiteral("healStatus"), QStringLiteral("FAILED"));
            record.insert(QStringLiteral("failReason"), QString::fromStdString(it->second));
        }
        // healFont and enqueueHealGroup treat an index as a position in m_corruptions, so records
        // are renumbered as others leave: of 0, 1 and 2, with 1 healed, the last becomes 1.
        record.insert(QStringLiteral("index"), int(kept.size()));
        kept.append(record);
    }
    m_corruptions = kept;
    m_corruptCount = int(kept.size());
    emit corruptionsChanged();
    emit statsChanged();
}

// Runs after the last applyHealResults of the run, so the score, the reports and the saved state
// are based on the updated list. Signals come last, when the values behind them are final.
void FontDoctorController::finishHealQueue()
{
    m_healProgress = 100;
    m_healStatusText = QStringLiteral("All queued repairs completed.");
    recomputeHealthScore();
    refreshReports();
    refreshQuarantineVault();
    saveStateToDisk();
    emit isHealingChanged();
    emit healProgressChanged();
    emit healStatusTextChanged();
    emit statsChanged();
}
