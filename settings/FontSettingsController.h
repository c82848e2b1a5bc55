#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

class GoogleFontsSwitch;
class FontColorImageProvider;
class QQuickItem;
class QWindow;
namespace Kernova {
class SpecimenWarmupWorker;
}

// The settings controller, exposed to QML as "settingsCtrl".
//
// Stand-in until the settings subsystem lands: it reads the settings the
// shell depends on from the settings store (with their documented defaults),
// stores the theme choice, and reads and writes theme files. Updates, cloud
// sync, cache maintenance and screenshots are not available and say so.
class FontSettingsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY themeModeChanged)
    Q_PROPERTY(QString customThemeJson READ customThemeJson NOTIFY customThemeJsonChanged)
    Q_PROPERTY(bool persistentRestore READ persistentRestore CONSTANT)
    Q_PROPERTY(bool deactivateOnExit READ deactivateOnExit CONSTANT)
    Q_PROPERTY(bool autoClearGoogleCacheOnExit READ autoClearGoogleCacheOnExit CONSTANT)
    Q_PROPERTY(bool enableGoogleFonts READ enableGoogleFonts WRITE setEnableGoogleFonts NOTIFY enableGoogleFontsChanged)
    Q_PROPERTY(bool closeToTray READ closeToTray CONSTANT)
    Q_PROPERTY(QString missingFontNotificationMode READ missingFontNotificationMode CONSTANT)
    Q_PROPERTY(QString currentAppVersion READ currentAppVersion CONSTANT)
    Q_PROPERTY(bool updateAvailable READ falseValue CONSTANT)
    Q_PROPERTY(bool isDownloadingUpdate READ falseValue CONSTANT)
    Q_PROPERTY(bool isUpdateReadyToApply READ falseValue CONSTANT)
    Q_PROPERTY(int updateDownloadProgress READ zeroValue CONSTANT)
    Q_PROPERTY(bool showToast READ showToast NOTIFY toastChanged)
    Q_PROPERTY(QString toastMessage READ toastMessage NOTIFY toastChanged)
    Q_PROPERTY(QString quickLightName READ quickLightName NOTIFY quickThemesChanged)
    Q_PROPERTY(QString quickDarkName READ quickDarkName NOTIFY quickThemesChanged)
    Q_PROPERTY(QVariantList availableThemes READ availableThemes CONSTANT)
    Q_PROPERTY(bool isSyncingCloud READ falseValue CONSTANT)
    Q_PROPERTY(QString cloudSyncStatus READ cloudSyncStatus CONSTANT)
    Q_PROPERTY(QString lastCloudSyncTime READ emptyText CONSTANT)

public:
    explicit FontSettingsController(QObject* parent = nullptr);

    QString themeMode() const;
    QString customThemeJson() const;
    bool persistentRestore() const;
    bool deactivateOnExit() const;
    bool autoClearGoogleCacheOnExit() const;
    bool enableGoogleFonts() const;
    // Stores the switch and hands it to the catalogue (which leaves the
    // Google view when it goes off).
    void setEnableGoogleFonts(bool enabled);
    bool closeToTray() const;
    QString missingFontNotificationMode() const;
    QString currentAppVersion() const { return QStringLiteral("1.0.0"); }
    bool showToast() const { return m_showToast; }
    QString toastMessage() const { return m_toastMessage; }
    QString quickLightName() const;
    QString quickDarkName() const;
    QVariantList availableThemes() const { return {}; }
    QString cloudSyncStatus() const { return QStringLiteral("IDLE"); }

    void setCatalogModel(GoogleFontsSwitch* model);
    void setImageProvider(FontColorImageProvider* provider);
    void setWarmupWorker(Kernova::SpecimenWarmupWorker* worker);

    Q_INVOKABLE void clearGoogleFontsCache();
    Q_INVOKABLE void onEnterTrayMode(QWindow* window);
    Q_INVOKABLE void onExitTrayMode(QWindow* window);
    Q_INVOKABLE void restoreAppWindow(QWindow* window);
    Q_INVOKABLE void checkForUpdates(bool manual);
    Q_INVOKABLE void startSelectiveUpdateDownload();
    Q_INVOKABLE void applyUpdateAndRestart();
    Q_INVOKABLE bool captureDevScreenshot(QQuickItem* item, double scale);
    Q_INVOKABLE QString getDevScreenshotDirectory() const;
    // Puts the image file on the clipboard, scaled to the size when one is given.
    Q_INVOKABLE void copyImageFileToClipboard(const QString& filePath, int targetWidth = 0, int targetHeight = 0);
    Q_INVOKABLE void backupToCloud();

    // Stores the theme mode ("light", "dark" or "custom", with the document
    // for "custom"); the shell applies it on the change signals.
    Q_INVOKABLE void saveThemePreference(const QString& mode, const QString& themeJson);
    Q_INVOKABLE void toggleQuickTheme();
    // The themes the quick toggle switches between: a name and its document
    // (empty for the built-in presets).
    Q_INVOKABLE void setQuickLightTheme(const QString& name, const QString& jsonString);
    Q_INVOKABLE void setQuickDarkTheme(const QString& name, const QString& jsonString);
    Q_INVOKABLE QString getThemesFolder() const;
    Q_INVOKABLE bool exportThemeToFile(const QString& path, const QString& text);
    Q_INVOKABLE QString importThemeFromFile(const QString& path);

signals:
    void themeModeChanged();
    void customThemeJsonChanged();
    void toastChanged();
    void quickThemesChanged();
    void enableGoogleFontsChanged();
    void databaseReset();
    void ipcStatusChanged();
    void portableBackupRestored(int mapped, int skipped, const QString& reportPath);
    void snapshotDiffReady(const QVariant& diffData);
    void accountSwitchDetected(const QString& previousUser, const QString& newUser, const QString& snapshotPath);
    void firstLoginCloudBackupFound(const QVariant& backupInfo);

private:
    // Keeps an unusable settings store aside before m_settings reads it.
    struct StoreScreen {
        StoreScreen();
    };

    bool isOwnStateDocument(const QString& localPath) const;
    bool falseValue() const { return false; }
    int zeroValue() const { return 0; }
    QString emptyText() const { return QString(); }
    void showUnavailable(const QString& what);

    StoreScreen m_storeScreen;
    mutable QSettings m_settings;
    GoogleFontsSwitch* m_model = nullptr;
    FontColorImageProvider* m_imageProvider = nullptr;
    Kernova::SpecimenWarmupWorker* m_warmupWorker = nullptr;
    bool m_showToast = false;
    QString m_toastMessage;
};
