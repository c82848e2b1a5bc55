#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <array>
#include <atomic>
#include <memory>

#include "settings/AccountSwitch.h"
#include "settings/CloudSyncState.h"
#include "settings/ConnectionStatus.h"
#include "settings/DesktopSession.h"
#include "settings/Preferences.h"
#include "settings/RestoreState.h"
#include "settings/ThemeChoice.h"
#include "settings/ThemeFiles.h"
#include "settings/Toast.h"
#include "settings/PreviewSizeRecord.h"
#include "settings/SettingsServices.h"
#include "settings/UpdateCheckState.h"
#include "settings/UpdateDownload.h"
#include "settings/UpdateInfo.h"

#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <functional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
namespace Kernova::Platform {
class HttpCall;
}

class ConnectionService;
class GoogleFontsSwitch;
class FontColorImageProvider;
namespace Kernova {
class FontDatabase;
class SpecimenWarmupWorker;
}
namespace Kernova::Settings {
class FolderCatalogLink;
}
namespace Kernova::Backup {
struct RestoreReport;
class LibraryBackupManager;
class BackupCatalogLink;
}

// The settings controller, exposed to QML as "settingsCtrl": the user's
// preferences (read once from the settings store at construction, kept in
// memory and written back on every accepted change), the toast channel, the
// theme library and the desktop helpers of the main window.
//
// Its other parts live in FontSettingsController*.cpp: updates (the version
// check, the signed package download and the hand-over to kernova-updater),
// the cloud library and account, portable backups, library maintenance,
// themes and the desktop helpers. Each part keeps its state in a class of its
// own (settings/Preferences, ThemeChoice, ThemeFiles, ConnectionStatus,
// Toast, DesktopSession, AccountSwitch, CloudSyncState, RestoreState,
// UpdateCheckState, UpdateDownload; maintenance's in its file): the
// controller forwards to them, announces the changes and does the threading.
class FontSettingsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool autoSyncFolders READ autoSyncFolders WRITE setAutoSyncFolders NOTIFY autoSyncFoldersChanged)
    Q_PROPERTY(bool autoActivateNewFonts READ autoActivateNewFonts WRITE setAutoActivateNewFonts NOTIFY autoActivateNewFontsChanged)
    Q_PROPERTY(QString duplicatePolicy READ duplicatePolicy WRITE setDuplicatePolicy NOTIFY duplicatePolicyChanged)
    Q_PROPERTY(int ipcPort READ ipcPort WRITE setIpcPort NOTIFY ipcPortChanged)
    Q_PROPERTY(bool isIpcRunning READ isIpcRunning NOTIFY ipcStatusChanged)
    Q_PROPERTY(int connectedClients READ connectedClients NOTIFY ipcStatusChanged)
    Q_PROPERTY(bool isIllustratorRunning READ isIllustratorRunning NOTIFY connectorProcessesChanged)
    Q_PROPERTY(bool isPhotoshopRunning READ isPhotoshopRunning NOTIFY connectorProcessesChanged)
    Q_PROPERTY(bool isInDesignRunning READ isInDesignRunning NOTIFY connectorProcessesChanged)
    Q_PROPERTY(bool isAfterEffectsRunning READ isAfterEffectsRunning NOTIFY connectorProcessesChanged)
    Q_PROPERTY(bool isAffinityRunning READ isAffinityRunning NOTIFY connectorProcessesChanged)
    Q_PROPERTY(bool isFigmaRunning READ isFigmaRunning NOTIFY connectorProcessesChanged)
    Q_PROPERTY(bool autoActivateDocFonts READ autoActivateDocFonts WRITE setAutoActivateDocFonts NOTIFY autoActivateDocFontsChanged)
    Q_PROPERTY(QString lastPingResult READ lastPingResult NOTIFY lastPingResultChanged)
    Q_PROPERTY(bool windowsStartupHelper READ windowsStartupHelper WRITE setWindowsStartupHelper NOTIFY windowsStartupHelperChanged)
    Q_PROPERTY(QString defaultDuration READ defaultDuration WRITE setDefaultDuration NOTIFY defaultDurationChanged)
    Q_PROPERTY(bool persistentRestore READ persistentRestore WRITE setPersistentRestore NOTIFY persistentRestoreChanged)
    Q_PROPERTY(bool deactivateOnExit READ deactivateOnExit WRITE setDeactivateOnExit NOTIFY deactivateOnExitChanged)
    Q_PROPERTY(bool closeToTray READ closeToTray WRITE setCloseToTray NOTIFY closeToTrayChanged)
    Q_PROPERTY(QString conflictPolicy READ conflictPolicy WRITE setConflictPolicy NOTIFY conflictPolicyChanged)
    Q_PROPERTY(QString missingFontNotificationMode READ missingFontNotificationMode WRITE setMissingFontNotificationMode NOTIFY missingFontNotificationModeChanged)
    Q_PROPERTY(QString gpuStatus READ gpuStatus CONSTANT)
    Q_PROPERTY(int memoryCacheLimitMb READ memoryCacheLimitMb WRITE setMemoryCacheLimitMb NOTIFY memoryCacheLimitMbChanged)
    Q_PROPERTY(int workerThreads READ workerThreads WRITE setWorkerThreads NOTIFY workerThreadsChanged)
    Q_PROPERTY(bool preRenderThumbnails READ preRenderThumbnails WRITE setPreRenderThumbnails NOTIFY preRenderThumbnailsChanged)
    Q_PROPERTY(double scrollSpeed READ scrollSpeed WRITE setScrollSpeed NOTIFY scrollSpeedChanged)
    Q_PROPERTY(bool smoothScrolling READ smoothScrolling WRITE setSmoothScrolling NOTIFY smoothScrollingChanged)
    Q_PROPERTY(bool autoClearGoogleCacheOnExit READ autoClearGoogleCacheOnExit WRITE setAutoClearGoogleCacheOnExit NOTIFY autoClearGoogleCacheOnExitChanged)
    Q_PROPERTY(bool enableGoogleFonts READ enableGoogleFonts WRITE setEnableGoogleFonts NOTIFY enableGoogleFontsChanged)
    Q_PROPERTY(QString themeMode READ themeMode WRITE setThemeMode NOTIFY themeModeChanged)
    Q_PROPERTY(QString customThemeJson READ customThemeJson WRITE setCustomThemeJson NOTIFY customThemeJsonChanged)
    Q_PROPERTY(int defaultPreviewSize READ defaultPreviewSize WRITE setDefaultPreviewSize NOTIFY defaultPreviewSizeChanged)
    Q_PROPERTY(bool isRestoring READ isRestoring NOTIFY isRestoringChanged)
    Q_PROPERTY(QString deviceName READ deviceName CONSTANT)
    Q_PROPERTY(bool showSidebarGreeting READ showSidebarGreeting WRITE setShowSidebarGreeting NOTIFY showSidebarGreetingChanged)
    // The sidebar greeting's own prefix and first name. No setting stores
    // them yet, so both stay empty: the sidebar then greets by the time of day
    // and by the account address.
    Q_PROPERTY(QString greetingPrefix READ greetingPrefix CONSTANT)
    Q_PROPERTY(QString userFirstName READ userFirstName CONSTANT)
    Q_PROPERTY(QString toastMessage READ toastMessage NOTIFY toastMessageChanged)
    // What the toast says of its outcome: "success", "failure", "warning" or
    // "info" (the theme colours it).
    Q_PROPERTY(QString toastKind READ toastKind NOTIFY toastMessageChanged)
    Q_PROPERTY(bool showToast READ showToast NOTIFY showToastChanged)
    Q_PROPERTY(QString updateStatus READ updateStatus NOTIFY updateStatusChanged)
    Q_PROPERTY(bool isCheckingUpdate READ isCheckingUpdate NOTIFY updateStatusChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateStatusChanged)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY updateStatusChanged)
    Q_PROPERTY(QString updateDownloadUrl READ updateDownloadUrl NOTIFY updateStatusChanged)
    // Whether the service named an installer page the program would open.
    Q_PROPERTY(bool updateDownloadPageAvailable READ updateDownloadPageAvailable NOTIFY updateStatusChanged)
    Q_PROPERTY(QString updateReleaseNotes READ updateReleaseNotes NOTIFY updateStatusChanged)
    Q_PROPERTY(QString lastUpdateCheckedTime READ lastUpdateCheckedTime NOTIFY updateStatusChanged)
    Q_PROPERTY(QString updateHeadline READ updateHeadline NOTIFY updateStatusChanged)
    Q_PROPERTY(QStringList updateChangelogList READ updateChangelogList NOTIFY updateStatusChanged)
    Q_PROPERTY(QString selectivePatchSizeHuman READ selectivePatchSizeHuman NOTIFY updateStatusChanged)
    Q_PROPERTY(bool hasSelectivePatch READ hasSelectivePatch NOTIFY updateStatusChanged)
    Q_PROPERTY(bool serverNoticeActive READ serverNoticeActive NOTIFY serverNoticeChanged)
    Q_PROPERTY(QString serverNoticeType READ serverNoticeType NOTIFY serverNoticeChanged)
    Q_PROPERTY(QString serverNoticeTitle READ serverNoticeTitle NOTIFY serverNoticeChanged)
    Q_PROPERTY(QString serverNoticeMessage READ serverNoticeMessage NOTIFY serverNoticeChanged)
    Q_PROPERTY(QString serverNoticeActionLabel READ serverNoticeActionLabel NOTIFY serverNoticeChanged)
    Q_PROPERTY(QString serverNoticeActionUrl READ serverNoticeActionUrl NOTIFY serverNoticeChanged)
    Q_PROPERTY(QString currentAppVersion READ currentAppVersion CONSTANT)
    Q_PROPERTY(bool isDownloadingUpdate READ isDownloadingUpdate NOTIFY updateDownloadStateChanged)
    Q_PROPERTY(double updateDownloadProgress READ updateDownloadProgress NOTIFY updateDownloadStateChanged)
    Q_PROPERTY(bool isUpdateReadyToApply READ isUpdateReadyToApply NOTIFY updateDownloadStateChanged)
    Q_PROPERTY(QVariantList availableThemes READ availableThemes NOTIFY availableThemesChanged)
    Q_PROPERTY(QString quickLightName READ quickLightName NOTIFY quickSwitchPairingChanged)
    Q_PROPERTY(QString quickDarkName READ quickDarkName NOTIFY quickSwitchPairingChanged)
    Q_PROPERTY(QString quickLightJson READ quickLightJson NOTIFY quickSwitchPairingChanged)
    Q_PROPERTY(QString quickDarkJson READ quickDarkJson NOTIFY quickSwitchPairingChanged)
    Q_PROPERTY(bool isSyncingCloud READ isSyncingCloud NOTIFY isSyncingCloudChanged)
    Q_PROPERTY(QString lastCloudSyncTime READ lastCloudSyncTime NOTIFY lastCloudSyncTimeChanged)
    Q_PROPERTY(QString lastCloudSyncDevice READ lastCloudSyncDevice NOTIFY lastCloudSyncTimeChanged)
    Q_PROPERTY(QString cloudSyncStatus READ cloudSyncStatus NOTIFY cloudSyncStatusChanged)
    Q_PROPERTY(QString cloudStatusBadge READ cloudStatusBadge NOTIFY cloudSyncStatusChanged)
    Q_PROPERTY(QString cloudStatusMessage READ cloudStatusMessage NOTIFY cloudSyncStatusChanged)
    Q_PROPERTY(QVariantList cloudSnapshotsList READ cloudSnapshotsList NOTIFY cloudSnapshotsListChanged)
    Q_PROPERTY(bool isCloudSyncEnabled READ isCloudSyncEnabled NOTIFY isCloudSyncEnabledChanged)
    // Whether a cloud service address is set ("Service/Host"); without one
    // nothing is sent and the views offer no sync.
    Q_PROPERTY(bool cloudServiceConfigured READ cloudServiceConfigured NOTIFY cloudSyncStatusChanged)
    // The header's cloud pill: "SYNCING", "UPDATE" (local changes or a newer
    // snapshot), "SYNCED" (a sync or comparison confirmed it), "OFF" (paused),
    // "NOT SET UP" (no service or no account) or "NOT SYNCED".
    Q_PROPERTY(QString cloudPillState READ cloudPillState NOTIFY cloudSyncStatusChanged)
    Q_PROPERTY(QString accountEmail READ accountEmail NOTIFY accountEmailChanged)
    Q_PROPERTY(bool isInspectingDiff READ isInspectingDiff NOTIFY isInspectingDiffChanged)
    Q_PROPERTY(bool relinkReminderDismissed READ relinkReminderDismissed WRITE setRelinkReminderDismissed NOTIFY relinkReminderDismissedChanged)
    Q_PROPERTY(QVariantMap currentDiffData READ currentDiffData NOTIFY currentDiffDataChanged)
    Q_PROPERTY(int pendingRelinkCount READ pendingRelinkCount NOTIFY pendingRelinkCountChanged)
    // --- library maintenance (FontSettingsControllerMaintenance.cpp) ---
    Q_PROPERTY(QString dbPath READ dbPath NOTIFY dbStatsChanged)
    Q_PROPERTY(QString dbFileSize READ dbFileSize NOTIFY dbStatsChanged)
    Q_PROPERTY(int dbTotalFonts READ dbTotalFonts NOTIFY dbStatsChanged)
    Q_PROPERTY(int dbTotalReports READ dbTotalReports NOTIFY dbStatsChanged)
    Q_PROPERTY(QString dbJournalMode READ dbJournalMode NOTIFY dbStatsChanged)
    Q_PROPERTY(QString dbHealthStatus READ dbHealthStatus NOTIFY dbStatsChanged)
    Q_PROPERTY(QString databaseDirectory READ databaseDirectory NOTIFY dbStatsChanged)
    // The folder a storage move of this session left its copy in; empty
    // before any move.
    Q_PROPERTY(QString previousStorageFolder READ previousStorageFolder NOTIFY maintenanceChanged)
    Q_PROPERTY(bool isCustomDatabaseLocation READ isCustomDatabaseLocation NOTIFY dbStatsChanged)
    Q_PROPERTY(QString diskSpecimenCacheSize READ diskSpecimenCacheSize NOTIFY dbStatsChanged)
    Q_PROPERTY(int diskSpecimenCount READ diskSpecimenCount NOTIFY dbStatsChanged)
    Q_PROPERTY(QString googleFontsCacheSize READ googleFontsCacheSize NOTIFY dbStatsChanged)
    Q_PROPERTY(int googleFontsCacheCount READ googleFontsCacheCount NOTIFY dbStatsChanged)
    Q_PROPERTY(bool isWarmingUp READ isWarmingUp NOTIFY isWarmingUpChanged)
    Q_PROPERTY(int warmupCurrent READ warmupCurrent NOTIFY warmupProgressChanged)
    Q_PROPERTY(int warmupTotal READ warmupTotal NOTIFY warmupProgressChanged)
    Q_PROPERTY(QString warmupStatusText READ warmupStatusText NOTIFY warmupProgressChanged)
    Q_PROPERTY(bool maintenanceBusy READ maintenanceBusy NOTIFY maintenanceChanged)
    Q_PROPERTY(QString maintenanceStatusText READ maintenanceStatusText NOTIFY maintenanceChanged)
    // --- watched folders ---
    Q_PROPERTY(QVariantList watchedFolders READ watchedFolders NOTIFY watchedFoldersChanged)
    // --- the program's configuration folder (the views' own documents) ---
    Q_PROPERTY(QString configFolder READ configFolder CONSTANT)

public:
    // Over the program's `services`; the preview size's second home is
    // config.json, through the organisation store.
    explicit FontSettingsController(SettingsServices services, QObject* parent = nullptr);
    // With the preview size's second home given (tests).
    FontSettingsController(SettingsServices services, std::unique_ptr<PreviewSizeRecord> previewRecord,
                           QObject* parent = nullptr);
    ~FontSettingsController() override;

    // Collaborators, all optional and not owned.
    void setImageProvider(FontColorImageProvider* provider);
    void setWarmupWorker(Kernova::SpecimenWarmupWorker* worker);
    void setCatalogModel(GoogleFontsSwitch* model);
    // The loopback connection service, started on `ipcPort` when given.
    void setConnectionService(ConnectionService* service);

    int currentTab() const { return m_prefs.currentTab(); }
    void setCurrentTab(int tab);
    bool autoSyncFolders() const { return m_prefs.autoSyncFolders(); }
    bool autoActivateNewFonts() const { return m_prefs.autoActivateNewFonts(); }
    QString duplicatePolicy() const { return m_prefs.duplicatePolicy(); }
    int ipcPort() const { return m_connection.port(); }
    void setIpcPort(int port);
    bool isIpcRunning() const;
    int connectedClients() const;
    bool isIllustratorRunning() const { return m_connection.appRunning(0); }
    bool isPhotoshopRunning() const { return m_connection.appRunning(1); }
    bool isInDesignRunning() const { return m_connection.appRunning(2); }
    bool isAfterEffectsRunning() const { return m_connection.appRunning(3); }
    bool isAffinityRunning() const { return m_connection.appRunning(4); }
    bool isFigmaRunning() const { return m_connection.appRunning(5); }
    bool autoActivateDocFonts() const { return m_prefs.autoActivateDocFonts(); }
    void setAutoActivateDocFonts(bool enabled);
    QString lastPingResult() const { return m_connection.lastPingResult(); }
    bool windowsStartupHelper() const { return m_desktop.launchAtLogin(); }
    QString defaultDuration() const { return m_prefs.defaultDuration(); }
    bool persistentRestore() const { return m_prefs.persistentRestore(); }
    bool deactivateOnExit() const { return m_prefs.deactivateOnExit(); }
    bool closeToTray() const { return m_prefs.closeToTray(); }
    QString conflictPolicy() const { return m_prefs.conflictPolicy(); }
    QString missingFontNotificationMode() const { return m_prefs.missingFontNotificationMode(); }
    QString gpuStatus() const;
    int memoryCacheLimitMb() const { return m_prefs.memoryCacheLimitMb(); }
    void setMemoryCacheLimitMb(int megabytes);
    int workerThreads() const { return m_prefs.workerThreads(); }
    void setWorkerThreads(int threads);
    bool preRenderThumbnails() const { return m_prefs.preRenderThumbnails(); }
    double scrollSpeed() const { return m_prefs.scrollSpeed(); }
    void setScrollSpeed(double speed);
    bool smoothScrolling() const { return m_prefs.smoothScrolling(); }
    void setSmoothScrolling(bool enabled);
    bool autoClearGoogleCacheOnExit() const { return m_prefs.autoClearGoogleCacheOnExit(); }
    void setAutoClearGoogleCacheOnExit(bool enabled);
    bool enableGoogleFonts() const { return m_prefs.enableGoogleFonts(); }
    void setEnableGoogleFonts(bool enabled);
    QString themeMode() const { return m_theme.mode(); }
    void setThemeMode(const QString& mode);
    QString customThemeJson() const { return m_theme.customJson(); }
    void setCustomThemeJson(const QString& json);
    int defaultPreviewSize() const { return m_prefs.defaultPreviewSize(); }
    void setDefaultPreviewSize(int size);
    bool isRestoring() const { return m_restore.running(); }
    QString deviceName() const { return m_desktop.deviceName(); }
    bool showSidebarGreeting() const { return m_prefs.showSidebarGreeting(); }
    void setShowSidebarGreeting(bool show);
    // Empty: the sidebar greets by the time of day.
    QString greetingPrefix() const { return QString(); }
    // The first word of the full name in the user's password entry, when set
    // and not the login name; empty otherwise (the sidebar falls back).
    QString userFirstName() const { return m_desktop.userFirstName(); }
    QString toastMessage() const { return m_toast.message(); }
    QString toastKind() const { return m_toast.kind(); }
    // The kind a toast without one is given, from its words: a failure says
    // "failed", "cannot"...; a missing feature "not available".
    static QString toastKindOf(const QString& msg) { return Kernova::Settings::Toast::kindOf(msg); }
    bool showToast() const { return m_toast.shown(); }
    QString currentAppVersion() const;
    QVariantList availableThemes() const { return m_themeFiles.themes(); }
    QString quickLightName() const { return m_theme.quickLightName(); }
    QString quickDarkName() const { return m_theme.quickDarkName(); }
    QString quickLightJson() const { return m_theme.quickLightJson(); }
    QString quickDarkJson() const { return m_theme.quickDarkJson(); }
    QString cloudSyncStatus() const { return m_cloud.status(); }
    QString cloudStatusBadge() const { return m_cloud.badge(); }
    QString cloudStatusMessage() const { return m_cloud.message(); }
    QVariantList cloudSnapshotsList() const { return m_cloud.snapshots(); }
    QString lastCloudSyncTime() const { return m_cloud.lastTime(); }
    QString lastCloudSyncDevice() const { return m_cloud.lastDevice(); }
    bool isCloudSyncEnabled() const { return m_cloud.enabled(); }
    bool cloudServiceConfigured() const;
    QString cloudPillState() const { return m_cloud.pillState(); }
    QString accountEmail() const { return m_cloud.accountEmail(); }

    // --- updates (FontSettingsControllerUpdates.cpp) ---
    QString updateStatus() const { return m_updateCheck.status(); }
    bool isCheckingUpdate() const { return m_updateCheck.checking(); }
    bool updateAvailable() const { return m_updateCheck.available(); }
    QString latestVersion() const { return m_updateCheck.latestVersion(); }
    QString updateDownloadUrl() const { return m_updateCheck.downloadUrl(); }
    bool updateDownloadPageAvailable() const { return m_updateCheck.downloadPageAvailable(); }
    QString updateReleaseNotes() const { return m_updateCheck.releaseNotes(); }
    QString lastUpdateCheckedTime() const { return m_updateCheck.lastCheckedTime(); }
    QString updateHeadline() const { return m_updateCheck.headline(); }
    QStringList updateChangelogList() const { return m_updateCheck.changelog(); }
    QString selectivePatchSizeHuman() const { return m_updateCheck.packageSizeHuman(); }
    bool hasSelectivePatch() const { return m_updateCheck.hasPackage(); }
    bool serverNoticeActive() const { return m_updateCheck.notice().active; }
    QString serverNoticeType() const { return m_updateCheck.notice().type; }
    QString serverNoticeTitle() const { return m_updateCheck.notice().title; }
    QString serverNoticeMessage() const { return m_updateCheck.notice().message; }
    QString serverNoticeActionLabel() const { return m_updateCheck.notice().actionLabel; }
    QString serverNoticeActionUrl() const { return m_updateCheck.notice().actionUrl; }
    bool isDownloadingUpdate() const { return m_download.running(); }
    double updateDownloadProgress() const { return m_download.progress(); }
    bool isUpdateReadyToApply() const { return m_download.ready(); }
    // The folder update packages are downloaded to (created 0700 on use).
    static QString updatesFolder();
    // What the hand-over does outside the process; tests replace them.
    struct UpdateSeams {
        std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
        std::function<void(const QUrl&)> openExternal;
        std::function<void()> quit;
        std::chrono::milliseconds stallTimeout{30000};  // a package transfer without data is aborted
        qint64 maxPackageBytes = qint64(512) << 20;      // a larger package is refused
        QString programDir;  // where the program and its updater are installed; empty: this program's folder
    };
    void setUpdateSeams(UpdateSeams seams);
    // Why the last package transfer was aborted (too large, stalled, not
    // writable); empty when it was not.
    QString updateDownloadFailure() const { return m_download.failure(); }

    Q_INVOKABLE void setAutoSyncFolders(bool enabled);
    Q_INVOKABLE void setAutoActivateNewFonts(bool enabled);
    Q_INVOKABLE void setDuplicatePolicy(const QString& policy);
    Q_INVOKABLE void refreshConnectorProcessesAsync();
    Q_INVOKABLE void setWindowsStartupHelper(bool enabled);
    Q_INVOKABLE void setDefaultDuration(const QString& duration);
    Q_INVOKABLE void setPersistentRestore(bool enabled);
    Q_INVOKABLE void setDeactivateOnExit(bool enabled);
    Q_INVOKABLE void setCloseToTray(bool enabled);
    Q_INVOKABLE void setConflictPolicy(const QString& policy);
    Q_INVOKABLE void setMissingFontNotificationMode(const QString& mode);
    Q_INVOKABLE void setPreRenderThumbnails(bool enabled);
    Q_INVOKABLE QString getThemesFolder() const;
    Q_INVOKABLE void refreshThemes();
    Q_INVOKABLE void openThemesFolder();
    Q_INVOKABLE bool deleteCustomTheme(const QString& filePath);
    Q_INVOKABLE QString importAndSaveTheme(const QString& filePath);
    Q_INVOKABLE bool saveCurrentThemePreset(const QString& name, const QString& jsonContent);
    QString configFolder() const;
    Q_INVOKABLE bool exportThemeToFile(const QString& filePath, const QString& jsonContent);
    Q_INVOKABLE QString importThemeFromFile(const QString& filePath);
    Q_INVOKABLE QString pickThemeExportPath();
    // Tests answer the export dialog instead of the user.
    void setThemeExportPicker(std::function<QString()> picker) { m_themeFiles.setExportPicker(std::move(picker)); }
    Q_INVOKABLE QString pickThemeImportPath();
    Q_INVOKABLE QString pickColor(const QString& initialHex = QString());
    Q_INVOKABLE void saveThemePreference(const QString& mode, const QString& customJson = QString());
    Q_INVOKABLE void setQuickLightTheme(const QString& name, const QString& jsonString);
    Q_INVOKABLE void setQuickDarkTheme(const QString& name, const QString& jsonString);
    // Switches to the other side of the light/dark pairing.
    Q_INVOKABLE void toggleQuickTheme();
    Q_INVOKABLE void restoreAppWindow(QObject* windowObj);
    Q_INVOKABLE void onEnterTrayMode(QObject* windowObj);
    Q_INVOKABLE void onExitTrayMode(QObject* windowObj);
    Q_INVOKABLE void checkForUpdates(bool forceManual = false);
    Q_INVOKABLE void startSelectiveUpdateDownload();
    Q_INVOKABLE void cancelUpdateDownload();
    Q_INVOKABLE void applyUpdateAndRestart();
    Q_INVOKABLE void openUpdateDownloadUrl();
    Q_INVOKABLE void openUrl(const QString& url);
    Q_INVOKABLE void reloadFolders();
    Q_INVOKABLE void testPing();
    Q_INVOKABLE void restartIpcServer();
    Q_INVOKABLE void clearGoogleFontsCache();
    // Clears the stored specimens and warms the library up again in the background.
    Q_INVOKABLE void rebuildSpecimenCache();
    Q_INVOKABLE void copyToClipboard(const QString& text);
    Q_INVOKABLE QString getDevScreenshotDirectory() const;
    Q_INVOKABLE void copyImageFileToClipboard(const QString& filePath, int targetWidth = 0, int targetHeight = 0);
    Q_INVOKABLE bool captureDevScreenshot(QObject* itemObj, double scaleFactor = 2);
    // `kind`: as toastKind; empty: toastKindOf(msg).
    Q_INVOKABLE void triggerToast(const QString& msg, const QString& kind = QString());
    Q_INVOKABLE void backupToCloud();

    // --- Portable backups (FontSettingsControllerBackup.cpp) ---
    // The file dialogs and the places the backup actions use; tests replace
    // them. Empty members take the program's own.
    struct BackupSeams {
        std::function<QString(const QString& title, const QString& filter, const QString& proposedName)> saveFile;
        std::function<QString(const QString& title, const QString& filter)> openFile;
        std::function<QString(const QString& title)> pickFolder;
        std::function<QStringList()> searchFolders;  // where local backup archives are looked for
        // The program's backups; a controller given none has no backup
        // actions (each says so) and an empty restore report.
        Kernova::Backup::LibraryBackupManager* manager = nullptr;
        // The account e-mail the local library belongs to; empty members
        // keep it in the settings store.
        std::function<QString()> readLastAccount;
        std::function<void(const QString&)> writeLastAccount;
    };
    void setBackupSeams(BackupSeams seams);
    void setBackupCatalogLink(Kernova::Backup::BackupCatalogLink* link);
    int pendingRelinkCount() const;
    Q_INVOKABLE void exportPortableBackup();
    Q_INVOKABLE void restorePortableBackup();
    Q_INVOKABLE QVariantMap getLastRestoreReport() const;
    Q_INVOKABLE QVariantList getMissingFontsList() const;
    Q_INVOKABLE void copyRestoreReportToClipboard() const;
    Q_INVOKABLE void copyMissingFontsToClipboard() const;
    Q_INVOKABLE void locateAndRegisterMissingFolder();
    Q_INVOKABLE void clearPendingRelinks();
    // The archive restore of the cloud paths, after isRestoring was set.
    void executeRestoreArchive(const QString& path, const QVariantMap& options);
    // The newest backup archive on this machine, offered through
    // firstLoginCloudBackupFound; the files are read on the pool.
    void findLocalBackupArchive(bool userTriggered);
    QVariantMap pendingCloudBackup() const { return m_restore.offer(); }

    // --- Cloud library (FontSettingsControllerCloud.cpp) ---
    // The service's base address; empty when none is configured (nothing is
    // then sent) or when it would carry identity data over plain http.
    QString cloudApiBaseUrl() const;
    Q_INVOKABLE void refreshCloudSnapshots();
    Q_INVOKABLE void checkCloudBackupAvailable(bool userTriggered = false);
    Q_INVOKABLE void syncToCloud() { backupToCloud(); }
    Q_INVOKABLE void setCloudSyncEnabled(bool enabled);
    Q_INVOKABLE void inspectSnapshotDiff(int snapshotId);
    Q_INVOKABLE void applySnapshotRestore(int snapshotId, bool cleanReplace);
    Q_INVOKABLE void restoreFromCloudBackup(const QVariantMap& selectiveOptions);
    // Declines the offered cloud backup; the library is not changed.
    Q_INVOKABLE void skipCloudBackup();
    // --- Account switch (FontSettingsControllerAccount.cpp) ---
    // The account e-mail was established (at start, or when it changed).
    void onAccountEmailChanged(const QString& email);
    // Once the catalogue is open and the window shows: the cloud snapshots
    // and the account check (which may offer a backup or find a switch).
    // Only the first call does anything.
    void checkAccountAtStart();
    // Why the pending switch's archive could not be written; empty when it
    // was written or none is pending.
    Q_INVOKABLE QString accountSwitchArchiveError() const { return m_switch.archiveError(); }
    // 0: a clean library for the new account (only once the previous one is
    // archived), 1: merge the local library into it, else keep it as it is.
    Q_INVOKABLE void applyAccountSwitchChoice(int choice);
    bool isInspectingDiff() const { return m_cloud.inspecting(); }
    // "Dismiss" of the pending-relink box: hidden until the program restarts;
    // the relinks themselves stay.
    bool relinkReminderDismissed() const { return m_restore.relinkReminderDismissed(); }
    void setRelinkReminderDismissed(bool dismissed)
    {
        if (m_restore.setRelinkReminderDismissed(dismissed))
            emit relinkReminderDismissedChanged();
    }
    QVariantMap currentDiffData() const { return m_cloud.diff(); }
    // The private folder of the cloud transfer files ($XDG_CACHE_HOME/
    // Kernova/cloud, mode 0700); empty when it cannot be made safely.
    static QString cloudTransferFolder();
    bool isSyncingCloud() const { return m_cloud.syncing(); }
    // Sends the archive with its counts; the reply updates the last
    // synchronisation and the status.
    void uploadBackupToCloud(const QByteArray& archive, int collectionsCount, int tagsCount, int favoritesCount,
                             int notesCount, int styleOverridesCount);
    // --- library maintenance (FontSettingsControllerMaintenance.cpp) ---
    // Every action that touches database or cache files runs on one serial
    // queue off the GUI thread, so no two of them overlap; its result comes
    // back as a toast. Reset always takes a snapshot first and refuses
    // without one.
    QString dbPath() const;
    QString dbFileSize() const;
    int dbTotalFonts() const;
    int dbTotalReports() const;
    QString dbJournalMode() const;
    QString dbHealthStatus() const;
    QString databaseDirectory() const;
    QString previousStorageFolder() const;
    bool isCustomDatabaseLocation() const;
    QString diskSpecimenCacheSize() const;
    int diskSpecimenCount() const;
    QString googleFontsCacheSize() const;
    int googleFontsCacheCount() const;
    bool maintenanceBusy() const;
    QString maintenanceStatusText() const;
    bool isWarmingUp() const;
    int warmupCurrent() const;
    int warmupTotal() const;
    QString warmupStatusText() const;
    // The preview warm-up's progress (connected to the warm-up worker, queued).
    Q_INVOKABLE void onWarmupStarted(int total);
    Q_INVOKABLE void onWarmupProgress(int current, int total);
    Q_INVOKABLE void onWarmupFinished(int total);
    // "%1 KB" up to 1,048,576 bytes (rounded down), else "%1 MB" with one decimal.
    static QString formatSize(qint64 bytes);
    // $XDG_DATA_HOME/Kernova/ViroRizoduz/Backups
    static QString snapshotFolder();
    // What maintenance reaches outside the controller; tests replace them.
    struct MaintenanceSeams {
        std::function<QString(const QString& title)> pickFolder;
        std::function<QString(const QString& title, const QString& filter)> pickFile;
        std::function<std::time_t()> now;
        Kernova::FontDatabase* database = nullptr;  // null: the services' one
        QString snapshotFolder;                     // empty: snapshotFolder()
        QString googleCacheFolder;                  // empty: the data folder's GoogleFontsCache
        bool useSpecimenDatabase = true;
        // The watched folders; empty: the organisation store's.
        std::function<std::vector<std::string>()> watchedFolderPaths;
    };
    void setMaintenanceSeams(MaintenanceSeams seams);
    // Blocks until the maintenance queue is idle (shut-down and tests).
    void waitForMaintenance();
    Q_INVOKABLE void refreshDatabaseStats();
    Q_INVOKABLE void checkpointWal();
    Q_INVOKABLE void vacuumDatabase();
    // "Optimize Library": both of the above as one step with one outcome.
    Q_INVOKABLE void optimizeLibrary();
    Q_INVOKABLE void resetDatabase();
    Q_INVOKABLE void pickCustomDatabaseDirectory();
    Q_INVOKABLE void resetDatabaseDirectoryToDefault();
    Q_INVOKABLE void clearDiskSpecimenCache();
    Q_INVOKABLE void createSnapshotBackup();
    Q_INVOKABLE void restoreSnapshotBackup();
    Q_INVOKABLE void clearMemoryCache();
    Q_INVOKABLE void purgeTemporaryFonts();

    // --- watched folders (FontSettingsControllerMaintenance.cpp) ---
    // One map per watched folder, in the organisation store's order: path,
    // name, count (the stored font count, never negative) and autoSync.
    QVariantList watchedFolders() const;
    // The entry of one folder: its name is the last component of the
    // cleaned path, or the whole path for a root.
    static QVariantMap watchedFolderEntry(const QString& path, std::int64_t storedCount, bool autoSync);
    // Where the folder actions reach the catalogue; without one they change
    // the organisation store alone. Not owned.
    void setFolderCatalogLink(Kernova::Settings::FolderCatalogLink* link) { m_folderLink = link; }
    Q_INVOKABLE void pickAndAddFolder();
    Q_INVOKABLE void removeFolder(const QString& path);
    Q_INVOKABLE void rescanFolder(const QString& path);
    Q_INVOKABLE void rescanAllFolders();

    // Whether openUrl hands `url` to the system: https addresses only.
    static bool isOpenableAddress(const QString& url);

    // How long a toast stays up.
    static constexpr int kToastMs = 3500;

signals:
    void currentTabChanged();
    void autoSyncFoldersChanged();
    void autoActivateNewFontsChanged();
    void duplicatePolicyChanged();
    void ipcPortChanged();
    void ipcStatusChanged();
    void connectorProcessesChanged();
    void autoActivateDocFontsChanged();
    void lastPingResultChanged();
    void windowsStartupHelperChanged();
    void defaultDurationChanged();
    void persistentRestoreChanged();
    void deactivateOnExitChanged();
    void closeToTrayChanged();
    void conflictPolicyChanged();
    void missingFontNotificationModeChanged();
    void memoryCacheLimitMbChanged();
    void workerThreadsChanged();
    void preRenderThumbnailsChanged();
    void scrollSpeedChanged();
    void smoothScrollingChanged();
    void autoClearGoogleCacheOnExitChanged();
    void enableGoogleFontsChanged();
    void showSidebarGreetingChanged();
    void toastMessageChanged();
    void showToastChanged();
    void databaseReset();
    void updateStatusChanged();
    void updateDownloadStateChanged();
    void serverNoticeChanged();
    void themeModeChanged();
    void customThemeJsonChanged();
    void availableThemesChanged();
    void quickSwitchPairingChanged();
    void defaultPreviewSizeChanged();
    void isRestoringChanged();
    void portableBackupRestored(int mappedCount, int skippedCount, const QString& reportPath);
    void accountSwitchDetected(const QString& previousUser, const QString& newUser, const QString& snapshotPath);
    void firstLoginCloudBackupFound(const QVariantMap& backupInfo);
    void isSyncingCloudChanged();
    void lastCloudSyncTimeChanged();
    void cloudSyncStatusChanged();
    void snapshotDiffReady(const QVariantMap& diffData);
    void pendingRelinkCountChanged();
    void cloudSnapshotsListChanged();
    void isCloudSyncEnabledChanged();
    void accountEmailChanged();
    void isInspectingDiffChanged();
    void relinkReminderDismissedChanged();
    void currentDiffDataChanged();
    void dbStatsChanged();
    void watchedFoldersChanged();
    void maintenanceChanged();
    void isWarmingUpChanged();
    void warmupProgressChanged();
    // A snapshot replaced the live catalogue: the catalogue reloads its rows.
    void libraryRestored();

private:
    // Keeps an unusable settings store aside before anything reads it.
    struct StoreScreen {
        StoreScreen();
    };

    void loadThemeLibrary();
    bool isOwnStateDocument(const QString& localPath) const;
    void applyConnectorProcesses(const Kernova::Settings::ConnectionStatus::Apps& found);
    // The hand-over's seams and the first automatic update check.
    void initUpdateState();
    void handleUpdateReply(Kernova::Platform::HttpCall* call, bool forceManual);
    void finishUpdateDownload();
    void failUpdateDownload(const QString& toast);
    Kernova::Backup::LibraryBackupManager* backupManager() const;
    // The manager for an action; null, with the user told so, without one.
    Kernova::Backup::LibraryBackupManager* backupManagerFor(const QString& action);
    Kernova::Backup::RestoreReport lastRestoreReport() const;
    QString libraryFingerprint() const;
    void finishPortableRestore(bool ok, const Kernova::Backup::RestoreReport& report, const QString& error);
    // `cloud`: the archive restore of the cloud paths, with its own toasts.
    void startRestoreTask(const QString& path, const QVariantMap& options, bool cloud);
    void finishCloudArchiveRestore(bool ok, const Kernova::Backup::RestoreReport& report, const QString& error);
    QString backupAccountEmail() const;
    void initCloudState();
    // Library maintenance: state and queue live in the maintenance file.
    class Maintenance;
    Maintenance& maintenance() const;
    void reloadDbStats();
    void runMaintenance(const QString& status, std::function<std::function<void()>(Maintenance&)> work);
    void moveStorage(const QString& target, bool toDefault);
    void connectWarmupWorker();
    SettingsServices m_services;
    mutable std::shared_ptr<Maintenance> m_maintenance;
    Kernova::Settings::FolderCatalogLink* m_folderLink = nullptr;  // watched folders

    StoreScreen m_storeScreen;
    // Each part's state, read after the store's screen.
    Kernova::Settings::Preferences m_prefs;
    Kernova::Settings::ThemeChoice m_theme;
    Kernova::Settings::ThemeFiles m_themeFiles;
    Kernova::Settings::ConnectionStatus m_connection;
    Kernova::Settings::Toast m_toast;
    Kernova::Settings::DesktopSession m_desktop;
    Kernova::Settings::AccountSwitch m_switch;
    Kernova::Settings::CloudSyncState m_cloud;
    Kernova::Settings::RestoreState m_restore;
    GoogleFontsSwitch* m_model = nullptr;
    FontColorImageProvider* m_imageProvider = nullptr;
    Kernova::SpecimenWarmupWorker* m_warmupWorker = nullptr;

    QTimer m_toastTimer;

    BackupSeams m_backup;
    Kernova::Backup::BackupCatalogLink* m_backupLink = nullptr;
    QString lastAccountEmail() const;
    void storeLastAccountEmail(const QString& email);
    void writeSwitchSnapshot(std::function<void(const QString& path)> done);

    // Created on first use by any network operation, then kept.
    QNetworkAccessManager* network();
    QNetworkAccessManager* m_network = nullptr;
    Kernova::Settings::UpdateCheckState m_updateCheck;
    Kernova::Settings::UpdateDownload m_download;
    UpdateSeams m_updateSeams;
};
