// The design applications seen from outside: the process snapshot, the
// application in the foreground, and bringing the program's own window forward.
#include "connectors/HostConnectorController.h"

#include "connectors/AffinityMCPClient.h"
#include "connectors/DrawvaneMCPClient.h"

#include "connectors/ConnectorMessages.h"
#include "connectors/IPCServer.h"
#include "connectors/PeerText.h"
#include "platform/ForegroundWindowWatch.h"
#include "platform/Logger.h"
#include "platform/ProcessList.h"

#include <QGuiApplication>
#include <QThreadPool>
#include <QWindow>

#include <unistd.h>

using Kernova::Connectors::RunningHostProcesses;

// Keeps track of which design applications run and which one is in front. A pool task lists and
// classifies the processes, then queues the result to applyProcessStatus, which updates the
// running flags and signals a change. The foreground watch reports process ids; those that belong
// to a known host become the active host, and its document is then asked for missing fonts. The
// process tasks share a mutex and condition variable with the missing-font resolver, so a wait on
// either has to test its own state.
void HostConnectorController::setProcessSource(std::function<std::vector<std::string>()> source)
{
    m_processSource = std::move(source);
}

void HostConnectorController::setTrayState(std::function<bool()> inTray)
{
    m_trayState = std::move(inTray);
}

// Replaces QDesktopServices::openUrl for the log, the web search and plug-in folders. It has to
// return false when the address was not opened.
void HostConnectorController::setUrlOpener(std::function<bool(const QUrl&)> opener)
{
    m_openUrl = std::move(opener);
}

void HostConnectorController::refreshProcessStatus()
{
    refreshProcessStatusAsync();
}

void HostConnectorController::refreshProcessStatusAsync()
{
    // A request made during a refresh is dropped, not queued. The flag stays set until
    // applyProcessStatus has run, so it also covers the time the result waits in the event loop.
    if (processRefreshInFlight.exchange(true))
        return;
    {
        const std::lock_guard lock(m_resolveMutex);
        ++m_processTasks;
    }
    QThreadPool::globalInstance()->start([this, source = m_processSource] {
        std::vector<std::string> names;
        if (source) {
            names = source();
        } else {
            for (const Kernova::Platform::ProcessInfo& process : Kernova::Platform::listProcesses())
                names.push_back(process.name);
        }
        const RunningHostProcesses running = Kernova::Connectors::classifyRunningHosts(names);
        QMetaObject::invokeMethod(
            this, [this, running] { applyProcessStatus(running); }, Qt::QueuedConnection);
        const std::lock_guard lock(m_resolveMutex);
        --m_processTasks;
        m_resolveDone.notify_all();
    });
}

// Waits for the pool tasks only. Their results are queued, so the running flags may still hold the
// old values when this returns.
void HostConnectorController::waitForProcessRefresh()
{
    std::unique_lock lock(m_resolveMutex);
    m_resolveDone.wait(lock, [this] { return m_processTasks == 0; });
}

void HostConnectorController::applyProcessStatus(const RunningHostProcesses& running)
{
    // Cleared before the signal, so a slot of connectionStatusChanged can start another refresh.
    processRefreshInFlight.store(false);
    const bool changed = affinityRunning != running.affinity || drawvaneRunning != running.drawvane
                         || figmaRunning != running.figma || corelRunning != running.corel;
    affinityRunning = running.affinity;
    drawvaneRunning = running.drawvane;
    figmaRunning = running.figma;
    corelRunning = running.corel;
    if (changed)
        emit connectionStatusChanged();
}

// The watch is created once and owned by the controller as its parent. After a failed start, later
// calls return its state and do not try again.
bool HostConnectorController::startForegroundWatch()
{
    if (m_foregroundWatch)
        return m_foregroundWatch->isActive();
    m_foregroundWatch = new ForegroundWindowWatch(this);
    if (!m_foregroundWatch->start()) {
        logInfo("HostConnectorController: this desktop does not tell which window is in front (no X11 connection); "
                "the foreground design application is not followed");
        return false;
    }
    connect(m_foregroundWatch, &ForegroundWindowWatch::foregroundProcessChanged, this,
            &HostConnectorController::onForegroundProcess);
    return true;
}

void HostConnectorController::onForegroundProcess(pid_t pid)
{
    // Bringing the program's own window forward leaves the active host as it was, so the user can
    // still act on the application used before.
    if (pid <= 0 || pid == ::getpid())
        return;
    const std::optional<Kernova::Platform::ProcessInfo> process = Kernova::Platform::readProcess(pid);
    if (!process)
        return;
    const std::optional<Kernova::Connectors::ForegroundHost> host =
        Kernova::Connectors::foregroundHostOf(process->name, process->fullPath);
    if (!host)
        return;
    setActiveForegroundHost(QString::fromStdString(host->tag), QString::fromStdString(host->displayName));
}

// The log line and the signal depend on a change, but the font request does not: returning to the
// same application asks again, since its document may have changed meanwhile.
void HostConnectorController::setActiveForegroundHost(const QString& tag, const QString& prettyName)
{
    const bool differs = tag != activeHostTag || prettyName != activeForegroundHost;
    activeHostTag = tag;
    activeForegroundHost = prettyName;
    if (differs) {
        logInfo("HostConnectorController: Active foreground host switched to: "
                + Kernova::Connectors::escapePeerText(prettyName.toStdString()));
        emit activeForegroundHostChanged();
    }
    if (tag == QLatin1String("affinity") && affinityClient) {
        affinityClient->clearReportSignature();
        affinityClient->requestDocumentFonts();
    } else if (tag == QLatin1String("drawvane") && drawvaneClient) {
        drawvaneClient->clearReportSignature();
        drawvaneClient->scanDocumentFonts();
    } else if (tag == QLatin1String("corel") && (corelConnected || corelRunning))
        m_server->broadcast(Kernova::Connectors::checkMissingFontsBody("corel"));
    else if (tag == QLatin1String("illustrator") && illustratorConnected)
        m_server->broadcast(Kernova::Connectors::checkMissingFontsBody());
}

// Acts on the first visible window of plain type Qt::Window and stops there. A minimized window
// still counts as visible and is restored first. The activation is a request that the window
// manager may decline.
void HostConnectorController::raiseOwnWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->type() != Qt::Window || !window->isVisible())
            continue;
        if (window->visibility() == QWindow::Minimized)
            window->showNormal();
        window->raise();
        window->requestActivate();
        return;
    }
}
