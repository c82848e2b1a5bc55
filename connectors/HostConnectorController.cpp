/*
 * Keeps the program's view of the design applications: which are connected, running or installed,
 * and what the user is told about them. News arrives through the IPC server's callbacks, the
 * Affinity and Drawvane clients, and a scan on the thread pool; work from other threads is queued
 * to this object, so its members change on its own thread. initIPC() registers the callbacks, and
 * startHostServices() then starts the server, the clients, the scan and the timers. The list of
 * installed applications is cached in the database, so it can be shown before a scan ends. The
 * destructor waits for the workers before it detaches and stops the server.
 */
#include "connectors/HostConnectorController.h"
#include "platform/DataPaths.h"
#include "platform/ProgramSettings.h"

#include "connectors/AffinityMCPClient.h"
#include "connectors/DrawvaneMCPClient.h"

#include "activation/FontActivator.h"
#include "connectors/ConnectorSettings.h"
#include "connectors/IPCServer.h"
#include "connectors/InstalledHostScan.h"
#include "connectors/PeerText.h"
#include "connectors/WinePrefix.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTimer>
#include <QWindow>

using Kernova::Connectors::kDrawvaneControlPort;


namespace {

// Stored as a function and run for each scan or launch, so a changed setting for extra prefixes is
// picked up without a restart.
QStringList defaultWinePrefixes()
{
    const Kernova::Platform::ProgramSettings settings;
    return Kernova::Connectors::WinePrefix::findPrefixes(
        QDir::homePath(), qEnvironmentVariable("WINEPREFIX"),
        settings.value(QStringLiteral("hostConnectors/extraPrefixes")).toStringList());
}

// Shared by loadCachedInstalledHosts() and saveCachedInstalledHosts(); under another key, lists
// already stored would no longer be found.
const char* const kCachedInstalledHostsKey = "cached_installed_hosts";

QString orText(const QString& value, const char* fallback)
{
    return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

QVariantMap hostEntry(const char* id, const QString& name, const char* status)
{
    return {{QStringLiteral("id"), QString::fromUtf8(id)},
            {QStringLiteral("name"), name},
            {QStringLiteral("status"), QString::fromUtf8(status)}};
}

}  // namespace

HostConnectorController::HostConnectorController(HostServices services, QObject* parent)
    : HostConnectorController(std::move(services), nullptr, parent)
{
}

HostConnectorController::HostConnectorController(HostServices services, IPCServer& server, QObject* parent)
    : HostConnectorController(std::move(services), &server, parent)
{
}

// Both public constructors end here. A null server means this object creates and owns one; a
// server passed in is only borrowed and must outlive this object, whose destructor still calls it.
HostConnectorController::HostConnectorController(HostServices services, IPCServer* server, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_winePrefixes(defaultWinePrefixes),
      m_announceEnvironment(Kernova::Connectors::sessionEnvironmentAnnouncer())
{
    if (!server) {
        m_ownServer = std::make_unique<IPCServer>();
        server = m_ownServer.get();
    }
    m_server = server;
    const Kernova::Platform::ProgramSettings settings;
    const QStringList synced = settings.value(QStringLiteral("hostConnectors/syncedFromServer")).toStringList();
    syncedFromServer = QSet<QString>(synced.begin(), synced.end());

    // Finds nothing if the database is not ready yet; startHostServices() then tries again.
    loadCachedInstalledHosts();

    m_toastTimer = new QTimer(this);
    m_toastTimer->setSingleShot(true);
    m_toastTimer->setInterval(kToastMs);
    connect(m_toastTimer, &QTimer::timeout, this, [this] {
        showToast = false;
        emit toastChanged();
    });
}

HostConnectorController::~HostConnectorController()
{
    // Tasks still on the pool post their results to this object.
    waitForInstalledHostScan();
    waitForConnectorInstall();
    waitForMissingFontsResolution();
    waitForProcessRefresh();
    // The starter thread uses m_server and posts to this object, so it has to end before the
    // server is stopped. Destroying a std::thread that is still joinable would also terminate the
    // program.
    if (m_serverStarter.joinable())
        m_serverStarter.join();
    // Set by initIPC(); without that call no callbacks of this object were registered.
    if (m_ipcWired) {
        // No callback may reach this object once it starts going: detach
        // first (waiting out a call in progress), then stop the server.
        m_services.activator().setDeactivationCallback({});
        IPCServer& server = *m_server;
        server.clearCallbacks();
        server.stop();
    }
}

void HostConnectorController::setCatalogModel(FontCatalogModel* model)
{
    m_model = model;
}

void HostConnectorController::setCatalogLink(HostCatalogLink* link)
{
    m_catalogLink = link;
}

// Only registers callbacks. Called before startHostServices(), it has them in place when the
// server begins to listen, so no early message goes by unhandled.
void HostConnectorController::initIPC()
{
    logInfo("HostConnectorController: Registering IPC callbacks on port "
            + std::to_string(Kernova::Connectors::configuredIpcPort()) + "...");
    IPCServer& server = *m_server;
    // The server calls these on its I/O thread; each only queues the work to
    // this object, and the destructor detaches them before this object goes.
    server.setMessageCallback([this](const std::string& sender, const std::string& message) {
        // The strings are copied into the queued call, since the references may be gone by the
        // time it runs. Qt drops calls still queued for an object that has been destroyed.
        QMetaObject::invokeMethod(
            this,
            [this, s = QString::fromStdString(sender), m = QString::fromStdString(message)] {
                onIncomingIPCMessage(s, m);
            },
            Qt::QueuedConnection);
    });
    server.setDisconnectCallback([this](const std::string& sender, int remaining, int remainingWithKey) {
        QMetaObject::invokeMethod(
            this,
            [this, s = QString::fromStdString(sender), remaining, remainingWithKey] {
                onClientDisconnected(s, remaining, remainingWithKey);
            },
            Qt::QueuedConnection);
    });
    // A deactivation may be reported from another thread; queueing it makes broadcastReleaseFont()
    // run on this object's thread.
    m_services.activator().setDeactivationCallback([this](const std::string& path) {
        QMetaObject::invokeMethod(
            this, [this, p = QString::fromStdString(path)] { broadcastReleaseFont(p); }, Qt::QueuedConnection);
    });
    m_ipcWired = true;
}

void HostConnectorController::startHostServices()
{
    // Later calls do nothing; a second run would assign to a joinable m_serverStarter, which
    // terminates the program, and would create a second set of clients.
    if (servicesStarted)
        return;
    servicesStarted = true;
    logInfo("HostConnectorController: Starting host integration services (IPC & Affinity MCP)...");
    // The server's result is not used: a failure is logged there, and the
    // settings may restart the server later. Started off the GUI thread,
    // since a busy port costs five attempts with pauses between them.
    // Once it listens (or gave up), the views showing its state read it again.
    m_serverStarter = std::thread([this, port = Kernova::Connectors::configuredIpcPort()] {
        // The port was read when the lambda was made, on the calling thread, so this thread does
        // not touch the settings.
        m_server->start(port);
        QMetaObject::invokeMethod(this, [this] { emit connectionStatusChanged(); }, Qt::QueuedConnection);
    });
    // Published before the clients start watching.
    publishDrawvaneControlPort();
    startControlClients();
    // The catalogue opens on a start-up worker, often after this object was
    // made: the cache is read again once the services start.
    if (installedHostApps.isEmpty())
        loadCachedInstalledHosts();
    // A cached list stays on show while the program starts; the first scan
    // follows later then.
    if (installedHostApps.isEmpty())
        scanInstalledHosts();
    else
        QTimer::singleShot(10000, this, &HostConnectorController::scanInstalledHosts);
    // The running design applications, every 10 s, and the one in front.
    m_processTimer = new QTimer(this);
    m_processTimer->setInterval(10000);
    connect(m_processTimer, &QTimer::timeout, this, &HostConnectorController::refreshProcessStatusAsync);
    m_processTimer->start();
    // The timer first fires after 10 s; this call fills the state at once.
    refreshProcessStatusAsync();
    startForegroundWatch();
}

// --- connection summaries

int HostConnectorController::connectedClientCount() const
{
    // Affinity and Drawvane have their own control connections, which the server does not count,
    // so each adds one: two IPC clients plus Drawvane give 3.
    return m_server->connectedClientCount() + (affinityConnected ? 1 : 0) + (drawvaneConnected ? 1 : 0);
}

// The Adobe applications are named only when connected; Affinity, Drawvane and CorelDRAW also when
// merely running.
QString HostConnectorController::connectedHostSummary() const
{
    QStringList names;
    if (illustratorConnected)
        names << QStringLiteral("Illustrator");
    if (photoshopConnected)
        names << QStringLiteral("Photoshop");
    if (inDesignConnected)
        names << QStringLiteral("InDesign");
    if (affinityConnected || affinityRunning)
        names << QStringLiteral("Affinity");
    if (drawvaneConnected || drawvaneRunning)
        names << QStringLiteral("Drawvane");
    if (corelConnected)
        names << orText(corelName, "CorelDRAW");
    else if (corelRunning)
        names << QStringLiteral("CorelDRAW");
    return names.isEmpty() ? QStringLiteral("None") : names.join(QStringLiteral(", "));
}

// Gives one entry per application at most: the connected state is tested first, so one that is
// both connected and running appears as CONNECTED, not twice.
QVariantList HostConnectorController::connectedHostsList() const
{
    QVariantList list;
    if (illustratorConnected)
        list << hostEntry("ai", orText(illustratorName, "Adobe Illustrator"), "CONNECTED");
    if (photoshopConnected)
        list << hostEntry("ps", orText(photoshopName, "Adobe Photoshop"), "CONNECTED");
    if (inDesignConnected)
        list << hostEntry("id", orText(inDesignName, "Adobe InDesign"), "CONNECTED");
    if (affinityConnected)
        list << hostEntry("af", orText(affinityName, "Serif Affinity Suite"), "CONNECTED");
    else if (affinityRunning)
        list << hostEntry("af", QStringLiteral("Serif Affinity Suite"), "ACTIVE");
    if (drawvaneConnected)
        list << hostEntry("dv", orText(drawvaneName, "Drawvane"), "CONNECTED");
    else if (drawvaneRunning)
        list << hostEntry("dv", QStringLiteral("Drawvane"), "ACTIVE");
    if (corelConnected)
        list << hostEntry("cd", orText(corelName, "CorelDRAW"), "CONNECTED");
    else if (corelRunning)
        list << hostEntry("cd", QStringLiteral("CorelDRAW"), "ACTIVE");
    return list;
}

void HostConnectorController::pingHost()
{
    refreshProcessStatusAsync();
    // The IPC server's clients only, unlike connectedClientCount(). With just Affinity or Drawvane
    // linked this is 0, and the running flags choose the toast.
    const int count = m_server->connectedClientCount();
    if (count <= 0) {
        if (affinityRunning || figmaRunning || drawvaneRunning)
            showNotificationToast(QStringLiteral("Active Application: ") + connectedHostSummary());
        else
            showNotificationToast(QStringLiteral("No host applications currently connected"));
        return;
    }
    showNotificationToast(QStringLiteral("Connected: %1 application(s) linked (%2)").arg(count).arg(connectedHostSummary()));
}

// --- toast, tray and the missing-fonts view

void HostConnectorController::showNotificationToast(const QString& msg)
{
    // There is no queue: a new message replaces the one on show, so of two calls in a row, as in
    // launchDrawvane(), the second stays.
    toastMessage = msg;
    showToast = true;
    emit toastChanged();
    // One timer for all toasts: a newer toast gets its full time.
    m_toastTimer->start();
}

void HostConnectorController::setAppInTray(bool inTray)
{
    appInTray = inTray;
}

// Three sources in order: the m_trayState function if set, then the flag from setAppInTray(), then
// the windows themselves. Without any visible main window the program counts as in the tray.
bool HostConnectorController::isAppInTray() const
{
    if (m_trayState)
        return m_trayState();
    if (appInTray)
        return true;
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        // type() is compared as a whole, so dialogs, tool windows and popups do not count as an
        // open main window. A minimized window does not count either.
        if (window->type() == Qt::Window && window->isVisible() && window->visibility() != QWindow::Hidden
            && window->visibility() != QWindow::Minimized)
            return false;
    }
    return true;
}

void HostConnectorController::setMissingModalVisible(bool visible)
{
    // The signal goes out on real changes only, so a view that writes the value back in its
    // handler does not start a loop.
    if (visible == missingModalVisible)
        return;
    missingModalVisible = visible;
    emit missingModalVisibleChanged();
}

void HostConnectorController::openMissingModal()
{
    // With neither resolved nor unresolved fonts from a last report there is nothing to show, and
    // the request is ignored.
    if (lastResolvedFonts.isEmpty() && lastUnresolvedFonts.isEmpty())
        return;
    setMissingModalVisible(true);
}

// Records the signature of the report on show, so the dismissal belongs to that report and not to
// missing fonts in general. Without a signature the modal is only hidden.
void HostConnectorController::dismissMissingModal()
{
    if (!lastMissingSignature.isEmpty()) {
        dismissedMissingSignatures.insert(lastMissingSignature);
        logInfo("HostConnectorController: Dismissed missing fonts modal for signature: "
                + Kernova::Connectors::escapePeerText(lastMissingSignature.toStdString()));
    }
    setMissingModalVisible(false);
}

// --- Drawvane

void HostConnectorController::setWinePrefixSource(std::function<QStringList()> source)
{
    // An empty function is allowed: the scan and findDrawvaneExecutable() then work with no
    // prefixes.
    m_winePrefixes = std::move(source);
}

void HostConnectorController::setEnvironmentAnnouncer(Kernova::Connectors::EnvironmentAnnouncer announcer)
{
    // Has to be set before startHostServices() to be used for the first publishing of the control
    // port.
    m_announceEnvironment = std::move(announcer);
}

void HostConnectorController::publishDrawvaneControlPort()
{
    // The full qualification is needed: inside the class the bare name finds this member function,
    // not the free one.
    Kernova::Connectors::publishDrawvaneControlPort(m_announceEnvironment);
}

bool HostConnectorController::enableDrawvaneConnector()
{
    // Returns true whether or not Drawvane is installed; launchDrawvane() is the one that looks
    // for the program.
    publishDrawvaneControlPort();
    showNotificationToast(QStringLiteral("Drawvane integration enabled"));
    return true;
}

// A native program wins over one in a Wine prefix, and the first match ends the search.
// `winePrefix` must not be null and is written only for a Wine match, so the caller passes an
// empty string and tells the two cases apart by it.
QString HostConnectorController::findDrawvaneExecutable(QString* winePrefix) const
{
    for (const QString& candidate : Kernova::Connectors::drawvaneExecutables()) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    const QStringList prefixes = m_winePrefixes ? m_winePrefixes() : QStringList();
    for (const QString& prefix : prefixes) {
        const QString exe = prefix + QStringLiteral("/drive_c/Program Files/Drawvane/drawvane.exe");
        // No test for the executable bit here: it is `wine` that gets started, and the file is
        // only its argument.
        if (QFileInfo(exe).isFile()) {
            *winePrefix = prefix;
            return exe;
        }
    }
    return {};
}

bool HostConnectorController::launchDrawvane()
{
    publishDrawvaneControlPort();
    showNotificationToast(QStringLiteral("Drawvane integration enabled"));

    QString winePrefix;
    const QString executable = findDrawvaneExecutable(&winePrefix);
    if (executable.isEmpty()) {
        showNotificationToast(QStringLiteral("Drawvane application not found"));
        return false;
    }
    const QStringList controlArguments = {QStringLiteral("--control"), QString::fromLatin1(kDrawvaneControlPort)};
    // An argument list, never a shell command line.
    QProcess process;
    if (winePrefix.isEmpty()) {
        process.setProgram(executable);
        process.setArguments(controlArguments);
    } else {
        process.setProgram(QStringLiteral("wine"));
        process.setArguments(QStringList{executable} + controlArguments);
        // setProcessEnvironment() replaces the whole environment, so it starts from the current
        // one; with WINEPREFIX alone, Wine would lack PATH, HOME and the display variables.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINEPREFIX"), winePrefix);
        process.setProcessEnvironment(environment);
    }
    // A detached process outlives the local QProcess. True means only that the program, or `wine`,
    // was started, not that Drawvane accepts control connections yet.
    if (!process.startDetached()) {
        logWarn("HostConnectorController: cannot start Drawvane: " + executable.toStdString());
        showNotificationToast(QStringLiteral("Failed to open Drawvane"));
        return false;
    }
    showNotificationToast(QStringLiteral("Opening Drawvane..."));
    // Gives the new process 1.5 s to appear instead of waiting for the next 10 s tick.
    QTimer::singleShot(1500, this, &HostConnectorController::refreshProcessStatusAsync);
    return true;
}

// Creates both clients as children of this object, so Qt deletes them with it. Signals are
// connected and the setup function has run before either watcher starts; a watcher started sooner
// could report a connection nobody hears.
void HostConnectorController::startControlClients()
{
    affinityClient = new AffinityMCPClient(this);
    connect(affinityClient, &AffinityMCPClient::connectionChanged, this,
            &HostConnectorController::onAffinityConnectionChanged);
    connect(affinityClient, &AffinityMCPClient::missingFontsDetected, this, [this](const QString& json) {
        logInfo("HostConnectorController: Affinity reported missing fonts");
        handleMissingFontsResult(json, QStringLiteral("affinity"));
    });
    drawvaneClient = new DrawvaneMCPClient(m_services, this);
    drawvaneClient->setFontChangeAnnouncer([this] { announceFontChange(); });
    connect(drawvaneClient, &DrawvaneMCPClient::connectionChanged, this,
            &HostConnectorController::onDrawvaneConnectionChanged);
    connect(drawvaneClient, &DrawvaneMCPClient::missingFontsDetected, this, [this](const QString& json) {
        logInfo("HostConnectorController: Drawvane reported text fonts");
        handleMissingFontsResult(json, QStringLiteral("drawvane"));
    });
    if (m_controlClientSetup)
        m_controlClientSetup(*affinityClient, *drawvaneClient);
    affinityClient->startWatcher(4000);
    drawvaneClient->startWatcher(4000);
}

void HostConnectorController::setControlClientSetup(std::function<void(AffinityMCPClient&, DrawvaneMCPClient&)> setup)
{
    // Read once, in startControlClients(), so it has to be set before startHostServices().
    m_controlClientSetup = std::move(setup);
}

void HostConnectorController::onAffinityConnectionChanged(bool connected, const QString& version)
{
    // Repeated reports of the same state are dropped here, so toast, log and signal come once per
    // change.
    if (connected == affinityConnected)
        return;
    affinityConnected = connected;
    if (connected) {
        affinityName = QStringLiteral("Affinity (v") + version + QLatin1Char(')');
        affinityRunning = true;
        // connectedHostName is one field shared by all applications: a newcomer takes it only
        // while it is empty or holds the placeholder, and gives it up only if it names that
        // application.
        if (connectedHostName.isEmpty() || connectedHostName == QLatin1String("Host Application"))
            connectedHostName = affinityName;
        logInfo("HostConnectorController: Affinity MCP Connected: "
                + Kernova::Connectors::escapePeerText(affinityName.toStdString()));
        showNotificationToast(QStringLiteral("Connected to Affinity"));
    } else {
        // affinityRunning is left as it is, so after a disconnect the application is listed as
        // ACTIVE until the flag is cleared.
        affinityName.clear();
        if (connectedHostName.contains(QLatin1String("Affinity")))
            connectedHostName.clear();
        logInfo("HostConnectorController: Affinity MCP Disconnected");
        showNotificationToast(QStringLiteral("Affinity disconnected"));
    }
    emit connectionStatusChanged();
}

void HostConnectorController::onDrawvaneConnectionChanged(bool connected, const QString& version)
{
    if (connected == drawvaneConnected)
        return;
    drawvaneConnected = connected;
    if (connected) {
        // The reported version serves as the whole display name here, whereas Affinity's is built
        // around it, "2.5" becoming "Affinity (v2.5)".
        drawvaneName = version.isEmpty() ? QStringLiteral("Drawvane") : version;
        drawvaneRunning = true;
        if (connectedHostName.isEmpty() || connectedHostName == QLatin1String("Host Application"))
            connectedHostName = drawvaneName;
        logInfo("HostConnectorController: Drawvane MCP Connected: " + drawvaneName.toStdString());
        showNotificationToast(QStringLiteral("Connected to Drawvane"));
    } else {
        drawvaneName.clear();
        if (connectedHostName.contains(QLatin1String("Drawvane")))
            connectedHostName.clear();
        logInfo("HostConnectorController: Drawvane MCP Disconnected");
        showNotificationToast(QStringLiteral("Drawvane disconnected"));
    }
    emit connectionStatusChanged();
}

void HostConnectorController::onDrawvaneApplyFinished(bool success, const QString& message, const QString& family,
                                                      const QString& style, const QString& displayName)
{
    if (success) {
        showNotificationToast(QStringLiteral("Applied \"%1 %2\" to %3").arg(family, style, displayName));
        emit fontApplied(true, QStringLiteral("Applied font to selection in ") + displayName);
        logInfo("HostConnectorController: Applied font to Drawvane: " + family.toStdString());
        return;
    }
    logWarn("HostConnectorController: Drawvane apply error: " + message.toStdString());
    // The cause is known only from the message text, so this case depends on Drawvane's wording.
    // Case is ignored: "No text objects selected" matches as well. fontApplied still carries the
    // full message.
    if (message.contains(QLatin1String("no text objects selected"), Qt::CaseInsensitive))
        showNotificationToast(QStringLiteral("Please select a text layer in Drawvane first"));
    else
        showNotificationToast(QStringLiteral("Could not apply font to Drawvane"));
    emit fontApplied(false, message);
}

// --- Installed design applications

Kernova::Connectors::InstalledHostScanState HostConnectorController::installedHostScanState() const
{
    // Copies everything the scan needs by value, so the pool thread never reads members that this
    // object's thread may be changing.
    Kernova::Connectors::InstalledHostScanState state;
    state.illustratorConnected = illustratorConnected;
    state.photoshopConnected = photoshopConnected;
    state.inDesignConnected = inDesignConnected;
    state.affinityConnected = affinityConnected;
    state.affinityRunning = affinityRunning;
    state.drawvaneConnected = drawvaneConnected;
    state.drawvaneRunning = drawvaneRunning;
    state.corelConnected = corelConnected;
    state.corelRunning = corelRunning;
    state.illustratorName = illustratorName;
    state.photoshopName = photoshopName;
    state.inDesignName = inDesignName;
    state.connectedIllustratorVersions = connectedIllustratorVersions;
    state.hasDrawvaneClient = drawvaneClient != nullptr;
    // There is no client before startControlClients() has run, for which the version is left
    // empty.
    state.drawvaneControllerVersion = drawvaneClient ? drawvaneClient->controllerVersion() : QString();
    state.syncedFromServer = syncedFromServer;
    {
        // autoActivateCache has its own mutex; the lock is held just for the copy.
        QMutexLocker lock(&autoActivateCacheMutex);
        for (const auto& [type, enabled] : autoActivateCache)
            state.autoActivate.insert(type, enabled);
    }
    return state;
}

void HostConnectorController::scanInstalledHosts()
{
    // Stays set until onInstalledHostsScanned() runs on this thread, so two scans never overlap
    // and a request during a scan is dropped.
    if (isScanningHosts)
        return;
    isScanningHosts = true;
    emit scanningHostsChanged();

    Kernova::Connectors::InstalledHostPlaces places;
    places.prefixes = m_winePrefixes ? m_winePrefixes() : QStringList();
    places.nativeDrawvaneFolder =
        QString::fromStdString((Kernova::Platform::userDataHome() / "Drawvane").string());
    {
        // A second flag, for waitForInstalledHostScan(): isScanningHosts is cleared by a queued
        // call, which cannot run while the destructor blocks this thread. It is set before the
        // task is queued, so a wait cannot slip through before the task begins.
        const std::lock_guard lock(m_scanMutex);
        m_scanTaskRunning = true;
    }
    // The snapshot is taken here, on the calling thread; `mutable` lets the task move it into the
    // scan.
    QThreadPool::globalInstance()->start([this, state = installedHostScanState(), places]() mutable {
        QElapsedTimer timer;
        timer.start();
        // Read now because `places` is moved from on the next line.
        const int prefixCount = static_cast<int>(places.prefixes.size());
        Kernova::Connectors::InstalledHostScan scan(std::move(state), std::move(places));
        QVariantList hosts = scan.run();
        for (const QString& problem : scan.problems())
            logWarn("HostConnectorController: " + problem.toStdString());
        logDebug("HostConnectorController: installed-host scan of " + std::to_string(prefixCount) + " prefix(es) took "
                 + std::to_string(timer.elapsed()) + " ms");
        // Posted before the flag below is cleared: once it is, the destructor may go on and `this`
        // must not be used for new work.
        QMetaObject::invokeMethod(
            this, [this, hosts = std::move(hosts)] { onInstalledHostsScanned(hosts); }, Qt::QueuedConnection);
        // Notifying under the lock keeps the waiter from returning, and so m_scanDone from being
        // destroyed, before notify_all() has finished.
        const std::lock_guard lock(m_scanMutex);
        m_scanTaskRunning = false;
        m_scanDone.notify_all();
    });
}

void HostConnectorController::waitForInstalledHostScan()
{
    std::unique_lock lock(m_scanMutex);
    // Returns at once when no scan is running; the predicate also covers a scan that ended before
    // the wait and spurious wake-ups.
    m_scanDone.wait(lock, [this] { return !m_scanTaskRunning; });
}

void HostConnectorController::onInstalledHostsScanned(const QVariantList& hosts)
{
    installedHostApps = hosts;
    // An empty result clears the list on show but is not stored, so the last non-empty cache stays
    // in the database.
    saveCachedInstalledHosts();
    // Reset before the signals, so a handler that asks for a new scan is not turned away.
    isScanningHosts = false;
    emit scanningHostsChanged();
    emit installedHostAppsChanged();
    logInfo("HostConnectorController: Scanned installed creative hosts in the Wine prefixes and their registry files, found: "
            + std::to_string(installedHostApps.size()) + " applications.");
}

void HostConnectorController::loadCachedInstalledHosts()
{
    const std::string text = m_services.database().getAppConfig(kCachedInstalledHostsKey);
    if (text.empty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    // Text that does not parse gives a null document, which is no array either; the current list
    // then stays as it is.
    if (!document.isArray() || document.array().isEmpty())
        return;
    static const char* const textKeys[] = {"appType", "appName",  "version",   "detailedVersion",
                                           "appDir",  "pluginDir", "iconCode", "accentColor"};
    static const char* const flagKeys[] = {"isInstalled", "isConnected", "isSyncedFromServer", "autoActivate"};
    QVariantList kept;
    for (const QJsonValue& entry : document.array()) {
        // The cache is a file anyone with the user's rights can write: an
        // entry whose members have the wrong types is dropped.
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        bool wellFormed = true;
        for (const char* key : textKeys)
            wellFormed = wellFormed && object.value(QLatin1String(key)).isString();
        for (const char* key : flagKeys) {
            const QJsonValue value = object.value(QLatin1String(key));
            // A flag may be absent, but if present it has to be a boolean: null or "true" drops
            // the entry. The text members above are all required.
            wellFormed = wellFormed && (value.isBool() || value.isUndefined());
        }
        if (!wellFormed)
            continue;
        QVariantMap record = object.toVariantMap();
        const QString type = record.value(QStringLiteral("appType")).toString();
        // Entries of these two types are left out even when well formed.
        if (type == QLatin1String("ae") || type == QLatin1String("figma"))
            continue;
        {
            QMutexLocker lock(&autoActivateCacheMutex);
            const auto found = autoActivateCache.find(type);
            // The value from the file is overwritten by the one in autoActivateCache, or by false
            // when the type is not in it, so a stale setting is not brought back.
            record.insert(QStringLiteral("autoActivate"), found != autoActivateCache.end() && found->second);
        }
        kept.append(record);
    }
    // May be empty if every entry was dropped; startHostServices() then scans at once instead of
    // after 10 s.
    installedHostApps = kept;
    emit installedHostAppsChanged();
    logInfo("HostConnectorController: Loaded " + std::to_string(kept.size())
            + " host apps instantly from SQLite state cache.");
}

void HostConnectorController::saveCachedInstalledHosts()
{
    // An empty list would replace a useful cache with one that loadCachedInstalledHosts() ignores
    // anyway.
    if (installedHostApps.isEmpty())
        return;
    const QByteArray json = QJsonDocument(QJsonArray::fromVariantList(installedHostApps)).toJson(QJsonDocument::Compact);
    Kernova::FontDatabase& database = m_services.database();
    // Before the database is open the list is simply not stored; the next completed scan tries
    // again.
    if (!database.isInitialized())
        return;
    if (!database.saveAppConfig(kCachedInstalledHostsKey, json.toStdString()))
        logWarn("HostConnectorController: could not store the installed applications' cache");
}
