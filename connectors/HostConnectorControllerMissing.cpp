// Missing-font reports: accepting them, the resolver task on the pool, and
// the auto-activate switches.
#include "connectors/HostConnectorController.h"
#include "platform/ProgramSettings.h"

#include "activation/FontActivator.h"
#include "activation/FontBroadcaster.h"
#include "connectors/AffinityMCPClient.h"
#include "connectors/DrawvaneMCPClient.h"
#include "connectors/IPCServer.h"
#include "connectors/MissingFontsReport.h"
#include "connectors/MissingFontsReportLog.h"
#include "connectors/PeerText.h"
#include "connectors/SystemFontNames.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"
#include "platform/SystemFontDirectories.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSettings>
#include <QThreadPool>

#include <filesystem>

using namespace Kernova::Connectors;

namespace {

// Turns a host's missing-font report into activated fonts and a finished outcome.
// handleMissingFontsResult parses the report, names the host, drops repeats and starts one task on
// the thread pool. The task resolves the fonts through a set of callbacks, tells the hosts to
// rebind and queues the outcome to completeMissingFontsResolution. missingFontsResolutionBusy
// admits one resolution at a time and is released either by the task or by that completion. The
// auto-activate switches are cached under a mutex, because the task can ask for them while the
// user changes them.
constexpr qint64 kDebounceMs = 4000;

// The timer starts on the first call, so a value has meaning only as a difference between two
// calls.
qint64 steadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

void logAt(const std::string& level, const std::string& message)
{
    if (level == "WARN")
        logWarn(message);
    else if (level == "ERROR")
        logError(message);
    else if (level == "DEBUG")
        logDebug(message);
    else
        logInfo(message);
}

QVariantMap resolvedEntry(const ResolvedMissingFont& font)
{
    return {{QStringLiteral("familyName"), QString::fromStdString(font.familyName)},
            {QStringLiteral("postscriptName"), QString::fromStdString(font.postscriptName)},
            {QStringLiteral("styleName"), QString::fromStdString(font.styleName)},
            {QStringLiteral("filePath"), QString::fromStdString(font.filePath)},
            {QStringLiteral("status"), QString::fromStdString(font.status)}};
}

QVariantMap unresolvedEntry(const UnresolvedMissingFont& font)
{
    return {{QStringLiteral("familyName"), QString::fromStdString(font.familyName)},
            {QStringLiteral("postscriptName"), QString::fromStdString(font.postscriptName)},
            {QStringLiteral("styleName"), QString::fromStdString(font.styleName)},
            {QStringLiteral("status"), QString::fromStdString(font.status)},
            {QStringLiteral("candidateCount"), font.candidateCount}};
}

}  // namespace

void HostConnectorController::setMonotonicClock(std::function<qint64()> clock)
{
    m_monotonicMs = std::move(clock);
}

void HostConnectorController::setFontChangeAnnouncer(std::function<void()> announce)
{
    m_announceFontChange = std::move(announce);
}

// The function is called again for each resolution, and its result replaces the whole set of
// callbacks built in resolverServices.
void HostConnectorController::setResolverServices(std::function<MissingFontResolverServices()> services)
{
    m_resolverServices = std::move(services);
}

void HostConnectorController::rebindInControlClients(const QStringList& families)
{
    if (affinityClient && (affinityConnected || affinityRunning))
        affinityClient->applyFontFamilies(families);
    if (drawvaneClient && (drawvaneConnected || drawvaneRunning))
        drawvaneClient->rescanAndRedraw();
}

// The resolver task calls this on a pool thread, so an announcer set by setFontChangeAnnouncer has
// to cope with that. The Drawvane client is told to forget before the announcement goes out.
void HostConnectorController::announceFontChange()
{
    if (drawvaneClient)
        drawvaneClient->forgetFontAvailability();
    if (m_announceFontChange)
        m_announceFontChange();
    else
        m_services.broadcaster().requestBroadcast();
}

MissingFontResolverServices HostConnectorController::resolverServices()
{
    if (m_resolverServices)
        return m_resolverServices();
    MissingFontResolverServices s;
    // The callbacks keep their own copy of the services, so they do not read m_services from the
    // pool thread.
    const HostServices services = m_services;
    s.findFontsByName = [services](const std::string& family, const std::string& postscript, int limit) {
        return services.database().findFontsByName(family, postscript, limit);
    };
    s.isSystemFontName = [services](const std::string& name) {
        return isWindowsSystemFontName(name, services.families());
    };
    s.isAlreadyAvailable = [services](const std::string& family, const std::string& postscript,
                                      const std::string& style) {
        return isMissingFontAlreadyAvailable(family, postscript, style, services);
    };
    s.isOsManagedPath = [](const std::string& path) { return Kernova::Platform::isOsManagedFontPath(path); };
    // The overload with an error code does not throw: a missing file, a folder or an unreadable
    // path gives false.
    s.fileExists = [](const std::string& path) {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    };
    s.isFontActive = [services](const std::string& path) { return services.activator().isFontActive(path); };
    // The file is loaded before it is activated, and the family is registered only after the
    // activation worked. The reason for a failure goes back through error.
    s.activate = [services](const std::string& path, const std::string& family, std::string& error) {
        FontActivator& activator = services.activator();
        activator.ensureFontLoaded(path);
        if (!activator.activateFont(path, error))
            return false;
        activator.registerActiveFamily(family);
        return true;
    };
    s.adobeSessionCopy = [services](const std::string& path) {
        std::string sessionPath;
        std::string error;
        if (!services.activator().activateIllustratorSessionCopy(path, sessionPath, error, true))
            logDebug("HostConnectorController: no temporary Adobe copy of " + path + ": " + error);
        return sessionPath;
    };
    // This callback captures the controller itself, so the controller has to outlive the task;
    // waitForMissingFontsResolution is the means to ensure it. The lookup can run on the pool,
    // which is why the switch cache has a mutex.
    s.isAutoActivateEnabled = [this](const std::string& appType) {
        return isAutoActivateEnabled(QString::fromStdString(appType));
    };
    s.log = logAt;
    return s;
}

// The checks run in a fixed order: parsing, empty list, repeat within the debounce time, then the
// busy flag. A rejected report changes no debounce state, and neither does an empty one, though
// that still updates missingHostName.
void HostConnectorController::handleMissingFontsResult(const QString& messageJson, const QString& sender)
{
    const QByteArray bytes = messageJson.toUtf8();
    const ParsedMissingFontsReport parsed = parseMissingFontsReport(std::string_view(bytes.constData(), bytes.size()));
    if (parsed.verdict != ReportVerdict::Accepted) {
        showNotificationToast(QStringLiteral("Failed to inspect document for missing fonts"));
        return;
    }
    const MissingFontsReport& report = parsed.report;
    if (report.fontsCut)
        logWarn("HostConnectorController: a missing-fonts report listed more than " + std::to_string(kMaxReportedFonts)
                + " fonts; the rest are ignored");
    if (report.namesCut)
        logWarn("HostConnectorController: a missing-fonts report held names over "
                + std::to_string(kMaxReportedNameBytes) + " bytes; they were shortened");

    const std::string host = reportHostName(report, sender.toStdString(),
                                            {affinityConnected || affinityRunning, drawvaneConnected || drawvaneRunning});
    // setAutoActivateMissing reads this name later to find the switch that belongs to the last
    // report.
    missingHostName = QString::fromStdString(missingHostDisplayName(host, connectedHostName.toStdString()));
    const std::string shownHost = escapePeerText(missingHostName.toStdString());
    if (report.fonts.empty()) {
        logInfo("HostConnectorController: All fonts in document are satisfied for " + shownHost);
        return;
    }

    const QString signature = QString::fromStdString(missingFontsSignature(missingHostName.toStdString(), report));
    const qint64 now = m_monotonicMs ? m_monotonicMs() : steadyMs();
    // With the clock at 50 on the first report, the stored time becomes -9950 and the elapsed time
    // 10000, past the 4000 of kDebounceMs. The type has to be signed for this.
    if (!lastMissingAcceptedSet) {
        // The first report is never a duplicate.
        lastMissingAcceptedMs = now - 10000;
        lastMissingAcceptedSet = true;
    }
    // Time counts from the last report that passed this check; a dropped repeat does not restart
    // it. If one passes at 1000, the same signature is dropped at 3500 (2500 < 4000) and passes at
    // 5000, since 4000 is not below 4000. A different signature passes at once.
    const qint64 elapsed = now - lastMissingAcceptedMs;
    if (signature == lastMissingSignature && elapsed < kDebounceMs) {
        logInfo("HostConnectorController: Debounced duplicate missing fonts request (" + std::to_string(elapsed)
                + "ms) for " + escapePeerText(signature.toStdString()));
        return;
    }
    lastMissingSignature = signature;
    lastMissingAcceptedMs = now;
    // The exchange reads and sets the flag in one step, so two callers cannot both find it free.
    // Whatever happens next has to clear it, or later reports would be skipped.
    if (missingFontsResolutionBusy.exchange(true)) {
        logInfo("HostConnectorController: Resolution already in progress, skipping overlapping request.");
        return;
    }
    startMissingFontsTask(report, missingHostName, signature);
}

void HostConnectorController::startMissingFontsTask(const MissingFontsReport& report, const QString& hostName,
                                                    const QString& signature)
{
    {
        const std::lock_guard lock(m_resolveMutex);
        m_resolveTaskRunning = true;
    }
    MissingFontResolverServices services = resolverServices();
    const bool autoActivate = autoActivateMissing;
    QThreadPool::globalInstance()->start([this, report, hostName, signature, autoActivate,
                                          services = std::move(services)] {
        const std::string host = hostName.toStdString();
        logInfo("HostConnectorController (Async): Processing " + std::to_string(report.fonts.size())
                + " missing fonts from " + escapePeerText(host));
        MissingFontResolution resolution = resolveMissingFonts(report.fonts, host, autoActivate, services);
        // Tells who releases the busy flag: completeMissingFontsResolution once the outcome is
        // queued, otherwise the task itself at its end.
        bool handedOver = false;

        if (resolution.resolved.empty() && resolution.unresolved.empty()) {
            logInfo("HostConnectorController: No actionable missing fonts found for " + escapePeerText(host)
                    + " (all candidate fonts are pre-installed Windows system fonts or already satisfied).");
        } else {
            if (!resolution.resolved.empty()) {
                logInfo("HostConnectorController: Broadcasting rebind_missing_fonts for "
                        + std::to_string(resolution.rebind.size()) + " font(s)");
                // Affinity and Drawvane are served through their control clients in the queued
                // call below, so the broadcast is kept for other hosts.
                if (host != "Affinity" && host != "Drawvane")
                    m_server->broadcast(rebindMissingFontsBody(resolution.rebind));
                announceFontChange();
                QStringList families;
                for (const RebindFont& font : resolution.rebind)
                    families << QString::fromStdString(font.familyName);
                // The control clients live on the GUI thread.
                QMetaObject::invokeMethod(
                    this, [this, families] { rebindInControlClients(families); }, Qt::QueuedConnection);
            }
            // Fonts resolved without a new activation need no report. With 3 resolved, 0 activated
            // and 0 unresolved, the rebind goes out but no outcome is queued.
            if (!resolution.activated.empty() || !resolution.unresolved.empty()) {
                MissingFontsOutcome outcome;
                for (const ResolvedMissingFont& font : resolution.resolved)
                    outcome.resolved.append(resolvedEntry(font));
                for (const UnresolvedMissingFont& font : resolution.unresolved)
                    outcome.unresolved.append(unresolvedEntry(font));
                for (const ActivatedMissingFont& font : resolution.activated)
                    outcome.activated.append({QString::fromStdString(font.filePath),
                                              QString::fromStdString(font.familyName),
                                              QString::fromStdString(font.styleName)});
                outcome.activatedCount = static_cast<int>(resolution.activated.size());
                outcome.hostName = hostName;
                outcome.signature = signature;
                outcome.documentTitle = QString::fromStdString(report.documentTitle);
                outcome.totalFonts = static_cast<int>(report.fonts.size());
                outcome.autoActivationApplied = resolution.autoActivationApplied;
                outcome.reportText = missingFontsReportText(outcome, QDateTime::currentDateTime());
                // The outcome is moved into the call and must not be read here afterwards. Posting
                // does not wait, so the task can end before the outcome is handled.
                QMetaObject::invokeMethod(
                    this, [this, outcome = std::move(outcome)] { completeMissingFontsResolution(outcome); },
                    Qt::QueuedConnection);
                handedOver = true;
            } else {
                logInfo("HostConnectorController: All fonts for " + escapePeerText(host)
                        + " are already active and rebound. Skipping modal/toast.");
            }
        }
        if (!handedOver)
            missingFontsResolutionBusy.store(false);
        // Notifying under the mutex keeps a waiter from returning, and perhaps destroying the
        // controller, while the condition variable is still in use.
        const std::lock_guard lock(m_resolveMutex);
        m_resolveTaskRunning = false;
        m_resolveDone.notify_all();
    });
}

// Covers the pool part only: an outcome queued by the task may still be waiting for the event loop
// when this returns. m_pendingRowApplies must have dropped to zero too.
void HostConnectorController::waitForMissingFontsResolution()
{
    std::unique_lock lock(m_resolveMutex);
    m_resolveDone.wait(lock, [this] { return !m_resolveTaskRunning && m_pendingRowApplies.load() == 0; });
}

// Remembered state is cleared first. Otherwise an unchanged document asked about again within the
// debounce time would be dropped, and a report the user had dismissed would stay hidden.
void HostConnectorController::requestInspectMissingFonts()
{
    lastMissingSignature.clear();
    dismissedMissingSignatures.clear();
    if (affinityClient)
        affinityClient->clearReportSignature();
    // Connected hosts are asked in addition to the clients; this flag then only holds back the
    // second, more general toast.
    bool askedClient = false;
    if (affinityClient && (affinityConnected || affinityRunning)) {
        logInfo("HostConnectorController: Requesting missing fonts inspection from Affinity MCP...");
        affinityClient->requestDocumentFonts();
        showNotificationToast(QStringLiteral("Scanning Affinity document for missing fonts..."));
        askedClient = true;
    }
    if (drawvaneClient && (drawvaneConnected || drawvaneRunning)) {
        logInfo("HostConnectorController: Requesting missing fonts inspection from Drawvane MCP...");
        drawvaneClient->scanDocumentFonts();
        showNotificationToast(QStringLiteral("Scanning Drawvane document for missing fonts..."));
        askedClient = true;
    }
    if (m_server->connectedClientCount() > 0) {
        logInfo("HostConnectorController: Requesting missing fonts inspection from host connector...");
        m_server->broadcast(checkMissingFontsBody());
        if (!askedClient)
            showNotificationToast(QStringLiteral("Scanning host document for missing fonts..."));
        return;
    }
    if (!askedClient)
        showNotificationToast(QStringLiteral("No design application is currently active."));
}

// --- auto-activate switches

bool HostConnectorController::isAutoActivateEnabled(const QString& appType)
{
    // Lower case makes "AI" and "ai" one switch. setAutoActivateEnabled builds its key the same
    // way, and the two must stay in step.
    const QString key = appType.toLower();
    {
        QMutexLocker lock(&autoActivateCacheMutex);
        const auto found = autoActivateCache.find(key);
        if (found != autoActivateCache.end())
            return found->second;
    }
    const std::string configKey = "auto_activate_" + key.toStdString();
    Kernova::FontDatabase& database = m_services.database();
    const std::string stored = database.isInitialized() ? database.getAppConfig(configKey) : std::string();
    bool enabled = true;
    if (!stored.empty()) {
        // Exactly "true" or "1" means on; other stored text, even "TRUE", means off.
        enabled = stored == "true" || stored == "1";
    } else {
        // The old settings key is read once, then the database holds the value.
        const Kernova::Platform::ProgramSettings settings;
        const QString legacy = QStringLiteral("hostConnectors/autoActivate_") + key;
        // Without an old key the switch starts on. That default is saved as well, so a later run
        // finds it in the database.
        enabled = settings.contains(legacy) ? settings.value(legacy).toBool() : true;
        if (database.isInitialized() && !database.saveAppConfig(configKey, enabled ? "true" : "false"))
            logWarn("HostConnectorController: could not store " + configKey);
    }
    QMutexLocker lock(&autoActivateCacheMutex);
    autoActivateCache[key] = enabled;
    return enabled;
}

// The cache is updated before the database, so the new value takes effect even when it cannot be
// stored; that failure is only logged.
void HostConnectorController::setAutoActivateEnabled(const QString& appType, bool enabled)
{
    const QString key = appType.toLower();
    {
        QMutexLocker lock(&autoActivateCacheMutex);
        autoActivateCache[key] = enabled;
    }
    const std::string configKey = "auto_activate_" + key.toStdString();
    Kernova::FontDatabase& database = m_services.database();
    if (!database.isInitialized() || !database.saveAppConfig(configKey, enabled ? "true" : "false"))
        logWarn("HostConnectorController: could not store " + configKey);
    bool changed = false;
    for (QVariant& entry : installedHostApps) {
        // toMap returns a copy, so the changed map has to be written back into the list entry.
        QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("appType")).toString().toLower() != key)
            continue;
        map.insert(QStringLiteral("autoActivate"), enabled);
        entry = map;
        changed = true;
    }
    if (changed) {
        saveCachedInstalledHosts();
        emit installedHostAppsChanged();
    }
}

// The setting and the value shown for the last report can differ, so each has its own test and
// signal. The per-application switches are written even when neither changed.
void HostConnectorController::setAutoActivateMissing(bool enabled)
{
    if (enabled != autoActivateMissing) {
        autoActivateMissing = enabled;
        emit autoActivateMissingChanged();
    }
    // The report's switch now shows what the next report will get.
    if (enabled != lastAutoActivated) {
        lastAutoActivated = enabled;
        emit lastAutoActivatedChanged();
    }
    // The foreground tag is a long host name ("illustrator"); the switches
    // are kept under the short application type ("ai").
    QString tagType;
    if (!activeHostTag.isEmpty()) {
        tagType = QString::fromStdString(appTypeOfHostTag(activeHostTag.toStdString()));
        setAutoActivateEnabled(tagType, enabled);
    }
    // The last report can belong to another application than the one in front; then both switches
    // are set. If both names give "ai", the second write is skipped.
    if (!missingHostName.isEmpty()) {
        const QString type = QString::fromStdString(appTypeOfHostTag(missingHostName.toStdString()));
        if (type != tagType)
            setAutoActivateEnabled(type, enabled);
    }
}
