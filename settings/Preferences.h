#pragma once

#include <QString>
#include <atomic>
#include <memory>

class PreviewSizeRecord;

namespace Kernova::Settings {

// The user's general preferences: activation, performance, storage and the
// library switches. Read once from the settings store when made, kept in
// memory and written back on every accepted change (the few that live only
// for the session are said so). Each setter returns whether the value
// changed; announcing it is the caller's business.
class Preferences {
public:
    // `previewRecord` is the preview size's second home (config.json); null
    // keeps it in the settings store alone.
    explicit Preferences(std::unique_ptr<PreviewSizeRecord> previewRecord);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Session only: the open Settings tab.
    int currentTab() const { return m_currentTab; }
    bool setCurrentTab(int tab);

    // Library: following the watched folders, and what the session does
    // with new and duplicate fonts (the last three are session only).
    bool autoSyncFolders() const { return m_autoSyncFolders.load(); }
    bool setAutoSyncFolders(bool enabled);
    bool autoActivateNewFonts() const { return m_autoActivateNewFonts.load(); }
    bool setAutoActivateNewFonts(bool enabled);
    QString duplicatePolicy() const { return m_duplicatePolicy; }
    bool setDuplicatePolicy(const QString& policy);
    QString conflictPolicy() const { return m_conflictPolicy; }
    bool setConflictPolicy(const QString& policy);

    // Activation.
    bool autoActivateDocFonts() const { return m_autoActivateDocFonts; }
    bool setAutoActivateDocFonts(bool enabled);
    QString defaultDuration() const { return m_defaultDuration; }
    bool setDefaultDuration(const QString& duration);
    bool persistentRestore() const { return m_persistentRestore; }
    bool setPersistentRestore(bool enabled);
    bool deactivateOnExit() const { return m_deactivateOnExit; }
    bool setDeactivateOnExit(bool enabled);
    bool closeToTray() const { return m_closeToTray; }
    bool setCloseToTray(bool enabled);
    QString missingFontNotificationMode() const { return m_missingFontNotificationMode; }
    bool setMissingFontNotificationMode(const QString& mode);

    // Performance. The cache limit is clamped to 32..256 MB, the scroll
    // speed to 0.5..5 (changes of 0.01 or less are none); a thread count
    // outside 1..32 and a speed that is not a number are refused. The thread
    // count and pre-rendering are session only.
    int memoryCacheLimitMb() const { return m_memoryCacheLimitMb; }
    bool setMemoryCacheLimitMb(int megabytes);
    int workerThreads() const { return m_workerThreads; }
    bool setWorkerThreads(int threads);
    bool preRenderThumbnails() const { return m_preRenderThumbnails; }
    bool setPreRenderThumbnails(bool enabled);
    double scrollSpeed() const { return m_scrollSpeed; }
    bool setScrollSpeed(double speed);
    bool smoothScrolling() const { return m_smoothScrolling; }
    bool setSmoothScrolling(bool enabled);

    // Google Fonts and storage.
    bool autoClearGoogleCacheOnExit() const { return m_autoClearGoogleCacheOnExit; }
    bool setAutoClearGoogleCacheOnExit(bool enabled);
    bool enableGoogleFonts() const { return m_enableGoogleFonts; }
    bool setEnableGoogleFonts(bool enabled);

    // Appearance. The preview size is clamped to 14..180 and kept in both of
    // its homes.
    int defaultPreviewSize() const;
    bool setDefaultPreviewSize(int size);
    bool showSidebarGreeting() const { return m_showSidebarGreeting; }
    bool setShowSidebarGreeting(bool show);

private:
    void read();
    // Copies the size into config.json when it differs there; a failure is logged.
    void mirrorPreviewSize(int size) const;

    std::unique_ptr<PreviewSizeRecord> m_previewRecord;
    int m_currentTab = 0;
    // Atomic, so that a reader on another thread sees a whole value.
    std::atomic<bool> m_autoSyncFolders{true};
    std::atomic<bool> m_autoActivateNewFonts{false};
    QString m_duplicatePolicy = QStringLiteral("keep_otf");
    QString m_conflictPolicy = QStringLiteral("system_override");
    bool m_autoActivateDocFonts = false;
    QString m_defaultDuration = QStringLiteral("today");
    bool m_persistentRestore = true;
    bool m_deactivateOnExit = false;
    bool m_closeToTray = true;
    QString m_missingFontNotificationMode = QStringLiteral("toast");
    int m_memoryCacheLimitMb = 64;
    int m_workerThreads = 8;
    bool m_preRenderThumbnails = true;
    double m_scrollSpeed = 1.2;
    bool m_smoothScrolling = true;
    bool m_autoClearGoogleCacheOnExit = false;
    bool m_enableGoogleFonts = true;
    int m_defaultPreviewSize = 36;
    bool m_showSidebarGreeting = true;
};

}  // namespace Kernova::Settings
