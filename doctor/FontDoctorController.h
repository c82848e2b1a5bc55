#pragma once

// The font doctor's controller, exposed to QML as "doctorCtrl": the deep
// health scan, the health score and its saved state, the audit reports and
// the doctor's folders. Every property changes on the GUI thread; the scan
// and the heal worker reach it only through atomic flags and queued calls,
// and the destructor stops and joins every thread it started.

#include "db/DbFontRecord.h"
#include "db/FontDatabaseRecords.h"
#include "doctor/DeepScan.h"
#include "doctor/DoctorLibraryLink.h"
#include "doctor/DoctorPaths.h"
#include "doctor/DoctorState.h"
#include "doctor/DuplicateArchive.h"
#include "doctor/FontDoctorEngine.h"
#include "doctor/FontRemoval.h"
#include "doctor/QuarantineVault.h"
#include "platform/FileManagerReveal.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

class DirectoryWatcher;
class SpecimenDatabase;
class WindowsFontProtection;

namespace Kernova::Platform {
class FontconfigFamilies;
}  // namespace Kernova::Platform

namespace Kernova {

class FontCache;
class FontDatabase;
class LayoutRasterizer;

// The program's stores and engines the doctor works over, built by the
// program; each outlives the controller it is handed to. The activator is
// there when the controller is made; the others are reached through their
// accessors at first use (the catalogue and its cache open on the start-up
// thread, after the controller is made).
struct DoctorStores {
    FontActivator& activator;
    LayoutRasterizer& rasterizer;
    std::function<FontDatabase&()> database;
    std::function<FontCache&()> cache;
    std::function<SpecimenDatabase&()> specimens;
    std::function<DirectoryWatcher&()> watcher;
    std::function<WindowsFontProtection&()> protection;
    // The session's font list, marked stale when a removal changes the fonts.
    std::function<Platform::FontconfigFamilies&()> families;
};

// Everything the controller reaches outside itself; the program uses
// platformDefaults() over its stores, tests put their own folders and
// catalogue in.
struct DoctorServices {
    std::shared_ptr<DoctorLibraryLink> library;
    // Every catalogued font; false when the catalogue cannot be read.
    std::function<bool(std::vector<DbFontRecord>& rows)> catalogueRows;
    std::function<void(const std::vector<ClassificationUpdate>&)> writeClassifications;
    // The protected-system-font list (family, path).
    std::function<bool(const std::string& family, const std::string& path)> isProtectedFont;
    // The version string of a font file, empty when it cannot be parsed.
    std::function<std::string(const std::string& path)> readVersion;
    // doctor_state.json; empty: nothing is saved and every load resets.
    std::filesystem::path stateFile;
    // The desktop's opener and the file manager.
    std::function<bool(const QUrl&)> openUrl;
    Platform::FileManagerReveal reveal;
    // Holds and lets go the folder watcher's deliveries (repairs and moves
    // must not trigger rescans).
    std::function<void()> pauseWatcher;
    std::function<void()> resumeWatcher;
    // Drops the rasteriser's cached faces, so none keeps a font file open.
    std::function<void()> clearFaceCache;
    // The activator that unloads a font before it is isolated (may be null),
    // and the database and cache rows of a file that left its place.
    FontActivator* activator = nullptr;
    std::function<void(const std::string& path)> forgetCatalogued;
    // Deleting to the Trash.
    FontRemovalServices removal;
    // The repair of one font.
    std::function<RepairReport(const std::string& path)> repair;
    // Forgets archived duplicates in the database, specimen and metadata caches.
    std::function<void(const std::vector<std::string>& paths)> forgetArchived;
    // Tells the catalogue that files left the library (GUI thread), and asks
    // for the unclassified fonts to be counted again.
    std::function<void(const std::vector<std::string>& removed)> catalogueRemoved;
    std::function<void()> refreshUnclassifiedCount;
    // Offers a file restored from the vault to the library as discovery
    // does (its faces read and stored); true when the library took it.
    std::function<bool(const std::string& path)> admitRestored;
    // Tells the catalogue that a restored file joined the library (GUI thread).
    std::function<void(const std::vector<std::string>& added)> catalogueAdded;
    int populationDelayMs = 8000;
    // Called on the scan thread after each visited font, and on a
    // deduplication worker after each archive item (tests).
    std::function<void(int visited)> scanAfterFont;
    std::function<void(uint64_t processed)> dedupAfterItem;

    static DoctorServices platformDefaults(const DoctorStores& stores);
};

// One queued repair, with what the matching corruption record says of it
// (the defaults when there is none: treated as repairable).
struct HealRequest {
    std::string filePath;
    std::string family;
    std::string style;
    bool isRepairable = true;
    bool isFatal = false;
    std::string issueCode;
    std::string issueTitle;
};

// A font the heal worker could not heal, and why.
struct HealFailure {
    std::string filePath;
    std::string reason;
};

}  // namespace Kernova

class FontDoctorController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(int scanProgress READ scanProgress NOTIFY scanProgressChanged)
    Q_PROPERTY(QString scanStatusText READ scanStatusText NOTIFY scanStatusTextChanged)
    Q_PROPERTY(bool isDeduplicating READ isDeduplicating NOTIFY isDeduplicatingChanged)
    Q_PROPERTY(bool isDeduplicationPaused READ isDeduplicationPaused NOTIFY isDeduplicationPausedChanged)
    Q_PROPERTY(int deduplicateProgress READ deduplicateProgress NOTIFY deduplicateProgressChanged)
    Q_PROPERTY(QString deduplicateStatusText READ deduplicateStatusText NOTIFY deduplicateStatusTextChanged)
    Q_PROPERTY(bool isHealing READ isHealing NOTIFY isHealingChanged)
    Q_PROPERTY(int healProgress READ healProgress NOTIFY healProgressChanged)
    Q_PROPERTY(QString healStatusText READ healStatusText NOTIFY healStatusTextChanged)
    Q_PROPERTY(int overallHealthScore READ overallHealthScore NOTIFY overallHealthScoreChanged)
    Q_PROPERTY(QString lastCheckedText READ lastCheckedText NOTIFY lastCheckedTextChanged)
    Q_PROPERTY(int totalScannedFonts READ totalScannedFonts NOTIFY statsChanged)
    Q_PROPERTY(int healthyCount READ healthyCount NOTIFY statsChanged)
    Q_PROPERTY(int corruptCount READ corruptCount NOTIFY statsChanged)
    Q_PROPERTY(int duplicateCount READ duplicateCount NOTIFY statsChanged)
    Q_PROPERTY(int quarantinedCount READ quarantinedCount NOTIFY statsChanged)
    Q_PROPERTY(int reportsCount READ reportsCount NOTIFY statsChanged)
    Q_PROPERTY(bool actionNeeded READ actionNeeded NOTIFY statsChanged)
    Q_PROPERTY(QString healthVerdict READ healthVerdict NOTIFY statsChanged)
    Q_PROPERTY(QVariantList corruptions READ corruptions NOTIFY corruptionsChanged)
    Q_PROPERTY(QVariantList duplicates READ duplicates NOTIFY duplicatesChanged)
    Q_PROPERTY(QVariantList quarantineVault READ quarantineVault NOTIFY quarantineVaultChanged)
    Q_PROPERTY(QVariantList reports READ reports NOTIFY reportsChanged)
    Q_PROPERTY(QString duplicatesDirectory READ duplicatesDirectory WRITE setDuplicatesDirectory NOTIFY
                   duplicatesDirectoryChanged)

public:
    explicit FontDoctorController(Kernova::DoctorServices services, QObject* parent = nullptr);
    ~FontDoctorController() override;

    // The organisation store's folders (the start-up code links them).
    void setLibraryLink(std::shared_ptr<Kernova::DoctorLibraryLink> link);
    // The catalogue's side of a deduplication: the files that left the
    // library (GUI thread) and the recount of unclassified fonts.
    void setCatalogueCallbacks(std::function<void(const std::vector<std::string>& removed)> removed,
                               std::function<void()> recountUnclassified,
                               std::function<void(const std::vector<std::string>& added)> added = {});

    bool isScanning() const { return m_isScanning.load(); }
    int scanProgress() const { return m_scanProgress; }
    QString scanStatusText() const { return m_scanStatusText; }
    bool isDeduplicating() const { return m_isDeduplicating.load(); }
    bool isDeduplicationPaused() const { return m_isDeduplicationPaused.load(); }
    int deduplicateProgress() const { return m_deduplicateProgress; }
    QString deduplicateStatusText() const { return m_deduplicateStatusText; }
    bool isHealing() const { return m_isHealing.load(); }
    int healProgress() const { return m_healProgress; }
    QString healStatusText() const { return m_healStatusText; }
    int overallHealthScore() const { return m_overallHealthScore; }
    QString lastCheckedText() const { return m_lastCheckedText; }
    int totalScannedFonts() const { return m_totalScannedFonts; }
    int healthyCount() const { return m_healthyCount; }
    int corruptCount() const { return m_corruptCount; }
    int duplicateCount() const { return m_duplicateCount; }
    int quarantinedCount() const { return m_quarantinedCount.load(); }
    int reportsCount() const { return m_reportsCount; }
    QVariantList corruptions() const { return m_corruptions; }
    QVariantList duplicates() const { return m_duplicates; }
    QVariantList quarantineVault() const { return m_quarantineVault; }
    QVariantList reports() const { return m_reports; }
    QString duplicatesDirectory() const;
    // True while a fatal record or a failed heal is left, whatever the score.
    bool actionNeeded() const;
    // "Optimal Health", "Minor Flaws" or "Action Needed".
    QString healthVerdict() const;

    Q_INVOKABLE void setDuplicatesDirectory(const QString& path);
    Q_INVOKABLE QString chooseCustomDuplicatesFolder();
    Q_INVOKABLE void startDeepScan();
    Q_INVOKABLE void cancelScan();
    Q_INVOKABLE void refreshReports();
    Q_INVOKABLE void openReportFile(const QString& filePath);
    Q_INVOKABLE void openQuarantineFolder();
    Q_INVOKABLE void openDuplicatesFolder();
    Q_INVOKABLE void openReportsFolder();
    Q_INVOKABLE void revealInExplorer(const QString& filePath);

    Q_INVOKABLE bool quarantineFont(int index);
    Q_INVOKABLE bool quarantineFontByPath(const QString& filePath, const QString& reason);
    Q_INVOKABLE void refreshQuarantineVault();
    Q_INVOKABLE bool restoreQuarantinedFont(int index);
    Q_INVOKABLE bool deleteQuarantinedFont(int index);

    Q_INVOKABLE void cancelDeduplication();
    Q_INVOKABLE void togglePauseDeduplication();
    Q_INVOKABLE void pauseDeduplication();
    Q_INVOKABLE void resumeDeduplication();
    Q_INVOKABLE bool deduplicateGroup(int groupIndex);
    Q_INVOKABLE void deduplicateAll();
    Q_INVOKABLE bool setPreferredDuplicate(int groupIndex, int redundantIndex);

    Q_INVOKABLE void cancelHealing();
    Q_INVOKABLE void enqueueHeal(const QString& filePath);
    Q_INVOKABLE void enqueueHealBatch(const QStringList& filePaths);
    Q_INVOKABLE void enqueueHealGroup(int groupIndex);
    Q_INVOKABLE bool healFont(int index);
    Q_INVOKABLE bool healFontByPath(const QString& filePath);
    Q_INVOKABLE QVariantMap healFontWithResult(const QString& filePath);
    Q_INVOKABLE void autoHealAll();

    // Reads doctor_state.json on the thread pool; the result is applied on
    // the GUI thread later.
    void loadStateFromDiskAsync();
    // Writes doctor_state.json (GUI thread).
    void saveStateToDisk();
    // corruptCount, duplicateCount, healthyCount and the score from the lists.
    void recomputeHealthScore();
    QString doctorStatePath() const;

    // A deduplication's progress, posted by its worker; dropped while paused.
    void applyDedupProgress(uint64_t processed, uint64_t total, const QString& fileName);

    // The start-up population: vault, reports and the saved state.
    void populateInitialVaultAndReports();

signals:
    void isScanningChanged();
    void scanProgressChanged();
    void scanStatusTextChanged();
    void isDeduplicatingChanged();
    void isDeduplicationPausedChanged();
    void deduplicateProgressChanged();
    void deduplicateStatusTextChanged();
    void isHealingChanged();
    void healProgressChanged();
    void healStatusTextChanged();
    void overallHealthScoreChanged();
    void lastCheckedTextChanged();
    void statsChanged();
    void corruptionsChanged();
    void duplicatesChanged();
    void quarantineVaultChanged();
    void reportsChanged();
    void duplicatesDirectoryChanged();
    void scanFinished(int healthScore, int corruptCount);
    void actionCompleted(const QString& message, bool success);
    void deduplicationFinished(int clustersCount, int filesMoved, const QString& destinationFolder, bool cancelled,
                               int clustersLeft);

private:
    void runScanBody();
    void completeScan(Kernova::DeepScanResult result);
    void applyRestoredState(const Kernova::DoctorState& state);
    void resetHealthState();
    void healWorkerLoop();
    // One request, off the GUI thread: true when healed or isolated.
    // `moved` tells that the file was isolated (it left its place).
    bool processHealRequest(const Kernova::HealRequest& request, std::string& failReason, bool& moved);
    Kernova::HealRequest healRequestFor(const std::string& path) const;
    void applyHealResults(const std::vector<std::string>& healed, const std::vector<Kernova::HealFailure>& failed,
                          const std::vector<std::string>& moved);
    void finishHealQueue();
    Kernova::QuarantineServices quarantineServices() const;
    void renumberCorruptions();
    void finishDeduplicateAll(int clusterCount, uint64_t archivedCount, const std::vector<std::string>& archived);
    void finishDeduplicateGroup(const QString& preferredPath, const QString& family, uint64_t archivedCount,
                                const std::vector<std::string>& archived);
    Kernova::DuplicateArchiveServices archiveServices() const;
    // Drops files that left their place from every cluster (a kept copy
    // gives way to the next ranked one); returns the clusters that ended.
    int dropFilesFromClusters(const std::unordered_set<std::string>& files);
    void afterDeduplication(const std::vector<std::string>& archived);
    void emitDedupFlags();
    bool isExcludedFromScan(const Kernova::DbFontRecord& row, const Kernova::ProtectedDoctorPaths& protectedPaths) const;
    void openFolder(const std::string& folder);
    std::shared_ptr<Kernova::DoctorLibraryLink> library() const;

    Kernova::DoctorServices m_services;
    mutable std::mutex m_libraryMutex;  // guards m_services.library (read by the scan thread)

    std::atomic<bool> m_isScanning{false};
    std::atomic<bool> m_scanCancelRequested{false};
    int m_scanProgress = 0;
    QString m_scanStatusText = QStringLiteral("Ready for structural health examination");
    int m_overallHealthScore = 0;
    QString m_lastCheckedText = QStringLiteral("Never");
    std::atomic<bool> m_isDeduplicating{false};
    std::atomic<bool> m_dedupCancelRequested{false};
    std::atomic<bool> m_dedupPauseRequested{false};
    std::atomic<bool> m_isDeduplicationPaused{false};
    int m_deduplicateProgress = 0;
    QString m_deduplicateStatusText;
    std::atomic<bool> m_isHealing{false};
    std::atomic<bool> m_healCancelRequested{false};
    int m_healProgress = 0;
    QString m_healStatusText;
    std::deque<Kernova::HealRequest> m_healQueue;
    std::unordered_set<std::string> m_queuedHealPaths;
    std::mutex m_healMutex;
    std::condition_variable m_healCondition;
    std::thread m_healWorker;
    std::atomic<bool> m_healStopRequested{false};
    int m_healEnqueuedCount = 0;
    int m_healProcessedCount = 0;
    int m_totalScannedFonts = 0;
    int m_healthyCount = 0;
    int m_corruptCount = 0;
    int m_duplicateCount = 0;
    std::atomic<int> m_quarantinedCount{0};
    int m_reportsCount = 0;
    QVariantList m_corruptions;
    QVariantList m_duplicates;
    QVariantList m_quarantineVault;
    QVariantList m_reports;
    std::thread m_scanThread;
    std::thread m_dedupThread;
    std::thread m_groupThread;   // the one-cluster job, joined like the others
    std::atomic<bool> m_groupCancel{false};
    std::mutex m_duplicatesMutex;
    QFuture<void> m_stateLoad;
};
