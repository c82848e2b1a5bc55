#pragma once

#include "connectors/DrawvaneControlPort.h"
#include "connectors/HostProcessTable.h"
#include "connectors/HostServices.h"
#include "connectors/InstalledHostScan.h"
#include "connectors/MissingFontResolver.h"
#include "connectors/MissingFontsOutcome.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <map>
#include <memory>
#include <thread>

class AffinityMCPClient;
class DrawvaneMCPClient;
class FontCatalogModel;
class ForegroundWindowWatch;
class HostCatalogLink;
class IPCServer;
class QUrl;
class QTimer;

// The design-application connectors as the QML views see them (context
// property "hostConnectorCtrl"): which host applications are connected or
// running, toasts about them, the missing-font results and the installed
// hosts. Everything here runs on the GUI thread; the connector server's
// callbacks and the activator's deactivation callback only queue calls to it.
class HostConnectorController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool illustratorConnected READ illustratorConnectedFlag NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool photoshopConnected READ photoshopConnectedFlag NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool inDesignConnected READ inDesignConnectedFlag NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool afterEffectsConnected READ afterEffectsConnectedFlag NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool affinityConnected READ affinityConnectedFlag NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool affinityRunning READ affinityRunningFlag NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool drawvaneConnected READ drawvaneConnectedFlag NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool drawvaneRunning READ drawvaneRunningFlag NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool figmaRunning READ figmaRunningFlag NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool corelRunning READ corelRunningOrConnected NOTIFY connectionStatusChanged)
    Q_PROPERTY(int connectedClientCount READ connectedClientCount NOTIFY connectionStatusChanged)
    Q_PROPERTY(QString connectedHostName READ connectedHostNameText NOTIFY connectionStatusChanged)
    Q_PROPERTY(QString connectedHostSummary READ connectedHostSummary NOTIFY connectionStatusChanged)
    Q_PROPERTY(QVariantList connectedHostsList READ connectedHostsList NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool autoActivateMissing READ autoActivateMissingFlag WRITE setAutoActivateMissing NOTIFY
                   autoActivateMissingChanged)
    Q_PROPERTY(bool lastAutoActivated READ lastAutoActivatedFlag NOTIFY lastAutoActivatedChanged)
    Q_PROPERTY(int lastResolvedCount READ lastResolvedCount NOTIFY lastResolvedChanged)
    Q_PROPERTY(int lastUnresolvedCount READ lastUnresolvedCount NOTIFY lastResolvedChanged)
    Q_PROPERTY(QVariantList lastResolvedFonts READ lastResolvedFontsList NOTIFY lastResolvedChanged)
    Q_PROPERTY(QVariantList lastUnresolvedFonts READ lastUnresolvedFontsList NOTIFY lastResolvedChanged)
    Q_PROPERTY(bool missingModalVisible READ missingModalVisibleFlag WRITE setMissingModalVisible NOTIFY
                   missingModalVisibleChanged)
    Q_PROPERTY(QString lastResolveReport READ lastResolveReportText NOTIFY lastResolvedChanged)
    Q_PROPERTY(QString toastMessage READ toastMessageText NOTIFY toastChanged)
    Q_PROPERTY(bool showToast READ showToastFlag NOTIFY toastChanged)
    Q_PROPERTY(QVariantList installedHostApps READ installedHostAppsList NOTIFY installedHostAppsChanged)
    Q_PROPERTY(bool isScanningHosts READ isScanningHostsFlag NOTIFY scanningHostsChanged)
    Q_PROPERTY(QString hostSearchHint READ hostSearchHint CONSTANT)
    Q_PROPERTY(QString missingHostName READ missingHostNameText NOTIFY lastResolvedChanged)
    Q_PROPERTY(QString activeForegroundHost READ activeForegroundHostText NOTIFY activeForegroundHostChanged)
    Q_PROPERTY(QString activeHostTag READ activeHostTagText NOTIFY activeForegroundHostChanged)
    Q_PROPERTY(bool hasActiveHost READ hasActiveHost NOTIFY activeForegroundHostChanged)
    Q_PROPERTY(bool isInstallingPlugin READ isInstallingPluginFlag NOTIFY isInstallingPluginChanged)
    Q_PROPERTY(QString installingHostKey READ installingHostKeyText NOTIFY isInstallingPluginChanged)

public:
    static constexpr int kToastMs = 4000;

    // Made without a connector server, the controller has one of its own,
    // which listens once startHostServices() starts it.
    explicit HostConnectorController(HostServices services, QObject* parent = nullptr);
    // The program's: `server` is the connector service it built, which
    // outlives this controller.
    HostConnectorController(HostServices services, IPCServer& server, QObject* parent = nullptr);
    // Detaches from the connector server first (so no callback reaches a
    // controller that is going), then stops it.
    ~HostConnectorController() override;

    // The connector server the plug-ins talk to.
    IPCServer& connectorServer() const { return *m_server; }

    void setCatalogModel(FontCatalogModel* model);
    // The catalogue rows that the apply operations read; not owned.
    void setCatalogLink(HostCatalogLink* link);
    // Routes the connector server's messages and disconnections and the
    // activator's deactivations to this object's thread.
    void initIPC();

    // Property readers.
    bool illustratorConnectedFlag() const { return illustratorConnected; }
    bool photoshopConnectedFlag() const { return photoshopConnected; }
    bool inDesignConnectedFlag() const { return inDesignConnected; }
    bool afterEffectsConnectedFlag() const { return afterEffectsConnected; }
    bool affinityConnectedFlag() const { return affinityConnected; }
    bool affinityRunningFlag() const { return affinityRunning; }
    bool drawvaneConnectedFlag() const { return drawvaneConnected; }
    bool drawvaneRunningFlag() const { return drawvaneRunning; }
    bool figmaRunningFlag() const { return figmaRunning; }
    bool corelRunningOrConnected() const { return corelRunning || corelConnected; }
    int connectedClientCount() const;
    QString connectedHostNameText() const { return connectedHostName; }
    QString connectedHostSummary() const;
    QVariantList connectedHostsList() const;
    bool autoActivateMissingFlag() const { return autoActivateMissing; }
    void setAutoActivateMissing(bool enabled);
    // Whether auto-activation applied to the last missing-fonts report (the
    // run's switch or the application's own); the switch the user sets
    // next changes it.
    bool lastAutoActivatedFlag() const { return lastAutoActivated; }
    // What the application scan looks for and where, for an empty list.
    static QString hostSearchHint();
    int lastResolvedCount() const { return static_cast<int>(lastResolvedFonts.size()); }
    int lastUnresolvedCount() const { return static_cast<int>(lastUnresolvedFonts.size()); }
    QVariantList lastResolvedFontsList() const { return lastResolvedFonts; }
    QVariantList lastUnresolvedFontsList() const { return lastUnresolvedFonts; }
    bool missingModalVisibleFlag() const { return missingModalVisible; }
    void setMissingModalVisible(bool visible);
    QString lastResolveReportText() const { return lastResolveReport; }
    QString toastMessageText() const { return toastMessage; }
    bool showToastFlag() const { return showToast; }
    QVariantList installedHostAppsList() const { return installedHostApps; }
    bool isScanningHostsFlag() const { return isScanningHosts; }
    QString missingHostNameText() const { return missingHostName; }
    QString activeForegroundHostText() const { return activeForegroundHost; }
    QString activeHostTagText() const { return activeHostTag; }
    bool hasActiveHost() const { return !activeForegroundHost.isEmpty(); }
    bool isInstallingPluginFlag() const { return isInstallingPlugin; }
    QString installingHostKeyText() const { return installingHostKey; }

    Q_INVOKABLE void startHostServices();
    Q_INVOKABLE void openMissingModal();
    // Asks every reachable design application to report its missing fonts
    // again; a re-scan is never taken for a duplicate.
    Q_INVOKABLE void requestInspectMissingFonts();
    // Opens the resolve log with the desktop's handler, when it is a file.
    Q_INVOKABLE void openMissingFontsLog();
    Q_INVOKABLE void purgeTemporaryFonts();
    // Opens the configured web search for "<name> font".
    Q_INVOKABLE void searchFontOnline(const QString& name);
    // The web search address for "<name> font": the https address of the
    // setting "hostConnectors/fontSearchUrl" (a fixed default otherwise),
    // with the text as its percent-encoded "q".
    static QUrl fontSearchUrl(const QString& name);

    // --- running applications and the foreground host
    // One process snapshot on the pool; a request while one runs is dropped.
    Q_INVOKABLE void refreshProcessStatusAsync();
    Q_INVOKABLE void refreshProcessStatus();
    void applyProcessStatus(const Kernova::Connectors::RunningHostProcesses& running);
    Q_INVOKABLE void setActiveForegroundHost(const QString& tag, const QString& prettyName);
    // Follows the desktop's active window (X11 only); false, logged once,
    // when the desktop does not tell it.
    bool startForegroundWatch();
    // The foreground window now belongs to `pid` (ignored for this process).
    void onForegroundProcess(pid_t pid);
    // Brings the main window to the front, restoring it when minimised.
    void raiseOwnWindow();
    Q_INVOKABLE void dismissMissingModal();
    Q_INVOKABLE void pingHost();
    Q_INVOKABLE void showNotificationToast(const QString& msg);
    Q_INVOKABLE void broadcastReleaseFonts(const QStringList& filePaths);
    Q_INVOKABLE void setAppInTray(bool inTray);
    Q_INVOKABLE bool isAppInTray() const;
    Q_INVOKABLE bool enableDrawvaneConnector();
    Q_INVOKABLE bool launchDrawvane();
    // Looks for the installed design applications on the global thread pool;
    // a request while a scan runs is ignored.
    Q_INVOKABLE void scanInstalledHosts();
    // The finished scan's list (GUI thread): published, and cached when not empty.
    void onInstalledHostsScanned(const QVariantList& hosts);
    // The list of the last non-empty scan from the font database's
    // "cached_installed_hosts"; malformed entries are dropped.
    void loadCachedInstalledHosts();
    void saveCachedInstalledHosts();
    // Blocks until no scan runs (tests and the destructor).
    void waitForInstalledHostScan();

    // One deactivated font (empty: every font at once) is released in the
    // connected applications.
    void broadcastReleaseFont(const QString& path);

    // --- applying fonts in design applications
    Q_INVOKABLE void applyFontToHost(const QString& targetHost, const QString& filePath, const QString& family,
                                     const QString& style, const QString& postscript);
    Q_INVOKABLE void applyFontToIllustrator(const QString& filePath, const QString& family, const QString& style,
                                            const QString& postscript);
    Q_INVOKABLE void applyFontToPhotoshop(const QString& filePath, const QString& family, const QString& style,
                                          const QString& postscript);
    Q_INVOKABLE void applyFontToInDesign(const QString& filePath, const QString& family, const QString& style,
                                         const QString& postscript);
    Q_INVOKABLE void applyFontToAfterEffects(const QString& filePath, const QString& family, const QString& style,
                                             const QString& postscript);
    Q_INVOKABLE void applyFontToAffinity(const QString& filePath, const QString& family, const QString& style,
                                         const QString& postscript);
    Q_INVOKABLE void applyFontToDrawvane(const QString& filePath, const QString& family, const QString& style,
                                         const QString& postscript);
    Q_INVOKABLE void applyFontToCorel(const QString& filePath, const QString& family, const QString& style,
                                      const QString& postscript);
    // A catalogue row (or one of its styles) applied in a host: resolved to a
    // local file off the GUI thread, activated, then handed to applyFontToHost.
    Q_INVOKABLE void applyToHost(const QString& targetApp, int row, int styleIndex = -1);
    Q_INVOKABLE void applyToIllustrator(int row, int styleIndex = -1);
    Q_INVOKABLE void applyToPhotoshop(int row, int styleIndex = -1);
    Q_INVOKABLE void applyToInDesign(int row, int styleIndex = -1);
    Q_INVOKABLE void applyToAfterEffects(int row, int styleIndex = -1);
    Q_INVOKABLE void applyToAffinity(int row, int styleIndex = -1);
    Q_INVOKABLE void applyToDrawvane(int row, int styleIndex = -1);
    Q_INVOKABLE void syncFontWithAffinity(const QString& filePath, const QString& family);
    Q_INVOKABLE void syncFontWithFigma(const QString& filePath, const QString& family);
    // A plug-in's "apply_result".
    void handleApplyResult(bool success, int count, const QString& error, const QString& hostName);
    // The Affinity client's completion of an apply.
    void onAffinityApplyResult(bool success, const QString& message, const QString& family, const QString& style,
                               const QString& displayName);

    // --- missing fonts
    void handleMissingFontsResult(const QString& messageJson, const QString& sender);
    Q_INVOKABLE bool isAutoActivateEnabled(const QString& appType);
    Q_INVOKABLE void setAutoActivateEnabled(const QString& appType, bool enabled);
    // Runs on the GUI thread once a resolution produced something to tell.
    void completeMissingFontsResolution(const MissingFontsOutcome& outcome);
    // Blocks until no resolution task runs (tests and the destructor).
    void waitForMissingFontsResolution();
    bool isMissingFontsResolutionBusy() const { return missingFontsResolutionBusy.load(); }

    // Test seams: the monotonic clock (milliseconds) of the de-duplication,
    // the announcement of changed session fonts, and the resolver's services.
    void setMonotonicClock(std::function<qint64()> clock);
    void setFontChangeAnnouncer(std::function<void()> announce);
    void setResolverServices(std::function<Kernova::Connectors::MissingFontResolverServices()> services);
    // The running processes' names (a /proc snapshot by default), whether the
    // window counts as in the tray, and how a local file or address is opened.
    void setProcessSource(std::function<std::vector<std::string>()> source);
    void setTrayState(std::function<bool()> inTray);
    void setUrlOpener(std::function<bool(const QUrl&)> opener);
    // Blocks until no process snapshot runs (tests and the destructor).
    void waitForProcessRefresh();

    // Reactions to the Affinity and Drawvane control clients.
    void onAffinityConnectionChanged(bool connected, const QString& version);
    void onDrawvaneConnectionChanged(bool connected, const QString& version);
    void onDrawvaneApplyFinished(bool success, const QString& message, const QString& family, const QString& style,
                                 const QString& displayName);

    // Where Wine prefixes are looked for Windows design applications; by
    // default WinePrefix::findPrefixes over the home folder, $WINEPREFIX and
    // the setting "hostConnectors/extraPrefixes".
    void setWinePrefixSource(std::function<QStringList()> source);
    // Opens a detected application's plug-in folder (a file's folder for a
    // file) in the file manager; any other path is refused with a WARN line.
    Q_INVOKABLE void openPluginFolder(const QString& targetFolder);
    // Starts putting a detected application's connector plug-in in place
    // (copying on a worker); true when started. The toast, the change of
    // isInstallingPlugin and a new scan follow when it ends.
    Q_INVOKABLE bool installConnector(const QString& appType, const QString& version, const QString& installPath);
    // Takes a detected application's connector plug-in out: its files go to
    // the Trash (else to the plug-in cache's backups). True when none is left.
    Q_INVOKABLE bool uninstallConnector(const QString& appType, const QString& version, const QString& installPath);
    // Where local packages are looked for: the program's folder and the
    // development root (empty outside developer builds). Tests set both.
    void setConnectorPackageFolders(const QString& appFolder, const QString& devFolder);
    // Blocks until no installation task runs (tests and the destructor).
    void waitForConnectorInstall();
    // Called with the control clients once startHostServices made them,
    // before their watchers start (tests point them at their own servers).
    void setControlClientSetup(std::function<void(AffinityMCPClient&, DrawvaneMCPClient&)> setup);
    // How a changed control port is announced to the session (tests record it).
    void setEnvironmentAnnouncer(Kernova::Connectors::EnvironmentAnnouncer announcer);

signals:
    void connectionStatusChanged();
    void activeForegroundHostChanged();
    void autoActivateMissingChanged();
    void lastAutoActivatedChanged();
    void lastResolvedChanged();
    void missingModalVisibleChanged();
    void toastChanged();
    void installedHostAppsChanged();
    void scanningHostsChanged();
    void isInstallingPluginChanged();
    void missingFontsResolved(int resolvedCount, int unresolvedCount);
    void fontApplied(bool success, const QString& message);
    void fontAutoActivated(const QString& filePath, const QString& familyName, const QString& styleName);
    void trayNotificationRequested(const QString& title, const QString& message, bool isError);

private slots:
    void onIncomingIPCMessage(const QString& sender, const QString& messageJson);
    // `remainingWithKey`: the connections still open with the same sender key.
    void onClientDisconnected(const QString& hostApp, int remainingClients, int remainingWithKey);

private:
    // Tests set the host state that the message handling and the process
    // refresh would write.
    friend struct HostConnectorControllerProbe;

    void publishDrawvaneControlPort();
    void startControlClients();
    void rebindInControlClients(const QStringList& families);
    void applyResolvedRow(const QString& hostId, const QString& path, const QString& family, const QString& style,
                          int row, int styleIndex, bool wasActivated);
    QString applyDisplayName(const QString& hostId) const;
    QString applyRouteHost(const QString& targetHost) const;
    void recordApplyUse(const QString& family, const QString& filePath, const char* action);
    void reportNoApplyRoute(const QString& displayName);
    void handleRegistration(const QString& host, const QString& client, const QString& version);
    void handleRebindResult(long long updated, const QString& host);
    void appendMissingFontsReportLog(const QString& text);
    void startMissingFontsTask(const Kernova::Connectors::MissingFontsReport& report, const QString& hostName,
                               const QString& signature);
    void announceFontChange();
    Kernova::Connectors::MissingFontResolverServices resolverServices();
    Kernova::Connectors::InstalledHostScanState installedHostScanState() const;
    // The per-user plug-in cache: downloads, extraction folders, backups.
    static QString pluginCacheFolder();
    // Puts the downloaded package (empty: the first local candidate) in
    // place on the pool; the completion comes back to this thread.
    void startConnectorInstallTask(const QString& appType, const QString& version, const QString& installPath,
                                   const QString& appDir, const QString& downloadedFile);
    QString findDrawvaneExecutable(QString* winePrefix) const;

    bool illustratorConnected = false;
    bool photoshopConnected = false;
    bool inDesignConnected = false;
    bool afterEffectsConnected = false;
    bool affinityConnected = false;
    bool affinityRunning = false;
    bool figmaRunning = false;
    bool corelRunning = false;
    bool corelConnected = false;
    QString illustratorName;
    QSet<QString> connectedIllustratorVersions;
    QString photoshopName;
    QString inDesignName;
    QString afterEffectsName;
    QString affinityName;
    QString drawvaneName;
    QString corelName;
    QString connectedHostName;
    QString missingHostName;
    bool servicesStarted = false;
    AffinityMCPClient* affinityClient = nullptr;
    DrawvaneMCPClient* drawvaneClient = nullptr;
    std::function<void(AffinityMCPClient&, DrawvaneMCPClient&)> m_controlClientSetup;
    QString m_packageAppFolder;
    QString m_packageDevFolder;
    bool m_packageFoldersSet = false;
    std::mutex m_installMutex;
    std::condition_variable m_installDone;
    bool m_installTaskRunning = false;
    bool drawvaneConnected = false;
    bool drawvaneRunning = false;
    bool autoActivateMissing = false;
    bool missingModalVisible = false;
    bool appInTray = false;
    QVariantList lastResolvedFonts;
    QVariantList lastUnresolvedFonts;
    bool lastAutoActivated = false;
    QString lastResolveReport;
    QString lastMissingSignature;
    QSet<QString> dismissedMissingSignatures;
    QString toastMessage;
    bool showToast = false;
    QVariantList installedHostApps;
    bool isScanningHosts = false;
    bool isInstallingPlugin = false;
    QString installingHostKey;
    QSet<QString> syncedFromServer;
    QString activeForegroundHost;
    QString activeHostTag;
    std::map<QString, bool> autoActivateCache;
    mutable QMutex autoActivateCacheMutex;
    // Set while a missing-font resolution runs; one at a time.
    std::atomic<bool> missingFontsResolutionBusy{false};
    qint64 lastMissingAcceptedMs = 0;
    bool lastMissingAcceptedSet = false;
    std::function<qint64()> m_monotonicMs;
    std::function<void()> m_announceFontChange;
    std::function<Kernova::Connectors::MissingFontResolverServices()> m_resolverServices;
    HostCatalogLink* m_catalogLink = nullptr;
    std::mutex m_resolveMutex;
    std::condition_variable m_resolveDone;
    bool m_resolveTaskRunning = false;
    // Whether a catalogue apply still resolves its file on the pool.
    std::atomic<int> m_pendingRowApplies{0};
    // Set from the start of a process snapshot until its result is applied.
    std::atomic<bool> processRefreshInFlight{false};
    int m_processTasks = 0;  // under m_resolveMutex
    QTimer* m_processTimer = nullptr;
    ForegroundWindowWatch* m_foregroundWatch = nullptr;
    std::function<std::vector<std::string>()> m_processSource;
    std::function<bool()> m_trayState;
    std::function<bool(const QUrl&)> m_openUrl;

    HostConnectorController(HostServices services, IPCServer* server, QObject* parent);

    HostServices m_services;

    std::unique_ptr<IPCServer> m_ownServer;  // when none was given
    IPCServer* m_server = nullptr;
    FontCatalogModel* m_model = nullptr;
    QTimer* m_toastTimer = nullptr;  // one timer: each toast restarts it
    bool m_ipcWired = false;
    // Starts the connector server: its bind retries may wait seconds, which
    // the GUI thread must not. Joined before this object goes.
    std::thread m_serverStarter;
    std::function<QStringList()> m_winePrefixes;
    Kernova::Connectors::EnvironmentAnnouncer m_announceEnvironment;
    // Whether a scan task is still on the pool; the destructor waits for it.
    std::mutex m_scanMutex;
    std::condition_variable m_scanDone;
    bool m_scanTaskRunning = false;
};
