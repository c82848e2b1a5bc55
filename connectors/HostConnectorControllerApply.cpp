// Applying catalogue fonts in design applications, releasing deactivated
// fonts, and the two sync operations.
#include "connectors/HostConnectorController.h"

#include "connectors/AffinityMCPClient.h"
#include "connectors/DrawvaneMCPClient.h"
#include <QPointer>

#include "activation/FontActivator.h"
#include "connectors/ConnectorMessages.h"
#include "connectors/HostCatalogLink.h"
#include "connectors/IPCServer.h"
#include "connectors/PeerText.h"
#include "db/FontDatabase.h"
#include "platform/Logger.h"

#include <QThreadPool>
#include <QUrl>

using Kernova::Connectors::escapePeerText;

namespace {

// Hosts for which applyFontToHost first makes a temporary session copy of the font. After Effects
// is not among them and goes through the normal activation alone.
bool isAdobeCopyHost(const QString& host)
{
    return host == QLatin1String("illustrator") || host == QLatin1String("photoshop")
           || host == QLatin1String("indesign");
}

bool isWebAddress(const QString& path)
{
    // QUrl takes the part before the first colon as the scheme, so a Windows path such as
    // C:/Fonts/A.ttf yields "c" and counts as a local file. A path without a scheme yields an
    // empty string and is local too.
    const QString scheme = QUrl(path).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The stored PostScript name of a catalogued file, empty when there is none
// or it holds a space.
QString storedPostscriptName(Kernova::FontDatabase& database, const QString& path)
{
    if (!database.isInitialized())
        return {};
    // getFont needs the write time and size as well as the path, so the catalogue record is
    // fetched first to supply both.
    const std::vector<Kernova::DbFontRecord> records = database.getFontsByPaths({path.toStdString()});
    if (records.empty())
        return {};
    Kernova::FontInfo info;
    if (!database.getFont(path.toStdString(), records.front().lastWriteTime, records.front().fileSize, info))
        return {};
    const QString name = QString::fromStdString(info.postscriptName);
    // "OpenSans-Bold" passes, while "Open Sans Bold" becomes empty: a PostScript name has no
    // spaces, so such a value cannot identify the font.
    return name.contains(QLatin1Char(' ')) ? QString() : name;
}

// The family name stored for a catalogued file, exactly as the file gives
// it: the card shows it trimmed, but the design application knows the font
// by the whole name (a trailing U+2028 included).
QString storedFamilyName(Kernova::FontDatabase& database, const QString& path)
{
    // An empty result, here or for an uncatalogued path, makes applyResolvedRow keep the family of
    // the catalogue row.
    if (!database.isInitialized())
        return {};
    const std::vector<Kernova::DbFontRecord> records = database.getFontsByPaths({path.toStdString()});
    return records.empty() ? QString() : QString::fromStdString(records.front().familyName);
}

}  // namespace

// Picks the host id by fixed precedence: the caller's choice, then the active host, then the first
// application found in the order tested below. With Affinity running, Illustrator connected and no
// active tag, the answer is "affinity". An empty result is valid: applyDisplayName turns it into
// "Creative Cloud", and applyFontToHost broadcasts the request with an empty host.
QString HostConnectorController::applyRouteHost(const QString& targetHost) const
{
    if (!targetHost.isEmpty())
        return targetHost;
    if (!activeHostTag.isEmpty())
        return activeHostTag;
    // Affinity and Drawvane qualify by merely running, because applyFontToHost reaches them
    // through their own clients and not through a registered plug-in.
    if (affinityConnected || affinityRunning)
        return QStringLiteral("affinity");
    if (drawvaneConnected || drawvaneRunning)
        return QStringLiteral("drawvane");
    if (illustratorConnected)
        return QStringLiteral("illustrator");
    if (photoshopConnected)
        return QStringLiteral("photoshop");
    if (inDesignConnected)
        return QStringLiteral("indesign");
    if (afterEffectsConnected)
        return QStringLiteral("aftereffects");
    if (corelRunning)
        return QStringLiteral("corel");
    return {};
}

// Gives the name shown in toasts. It starts from a fixed name per host id, or the registered name
// for CorelDRAW, and may replace it with the name of the foreground application.
QString HostConnectorController::applyDisplayName(const QString& hostId) const
{
    static const QHash<QString, QString> defaults = {
        {QStringLiteral("illustrator"), QStringLiteral("Adobe Illustrator")},
        {QStringLiteral("photoshop"), QStringLiteral("Adobe Photoshop")},
        {QStringLiteral("indesign"), QStringLiteral("Adobe InDesign")},
        {QStringLiteral("aftereffects"), QStringLiteral("Adobe After Effects")},
        {QStringLiteral("affinity"), QStringLiteral("Serif Affinity")},
        {QStringLiteral("drawvane"), QStringLiteral("Drawvane")},
    };
    QString name;
    if (hostId == QLatin1String("corel"))
        name = corelName.isEmpty() ? QStringLiteral("CorelDRAW") : corelName;
    else
        name = defaults.value(hostId, QStringLiteral("Creative Cloud"));
    const bool usesForeground = hostId == QLatin1String("illustrator") || hostId == QLatin1String("photoshop")
                                || hostId == QLatin1String("indesign") || hostId == QLatin1String("corel")
                                || hostId == QLatin1String("affinity") || hostId == QLatin1String("drawvane");
    // The foreground name is taken only when the active tag is this very host; otherwise a font
    // sent to Photoshop while Illustrator is in front would be reported under Illustrator's name.
    if (usesForeground && !activeForegroundHost.isEmpty() && activeHostTag == hostId)
        return activeForegroundHost;
    return name;
}

// Usage is counted per trimmed family, so " Roboto " and "Roboto" share one entry; a blank family
// falls back to the file path. A failure is only logged, so it cannot stop an apply that is under
// way.
void HostConnectorController::recordApplyUse(const QString& family, const QString& filePath, const char* action)
{
    const QString key = family.trimmed().isEmpty() ? filePath : family.trimmed();
    Kernova::FontDatabase& database = m_services.database();
    if (!database.isInitialized() || !database.recordUsage(key.toStdString(), action))
        logWarn("HostConnectorController: could not record the use of " + key.toStdString() + " (" + action + ")");
}

// Ends an apply that nobody could receive: the toast and the fontApplied(false) signal carry the
// same text.
void HostConnectorController::reportNoApplyRoute(const QString& displayName)
{
    const QString text = QStringLiteral("No host applications currently connected");
    logInfo("HostConnectorController: nothing received the font for " + displayName.toStdString());
    showNotificationToast(text);
    emit fontApplied(false, text);
}

// All apply requests end here. The font is made available first (session copy, activation,
// loading, announcement) and the host is contacted afterwards, so that it can find the font when
// the request arrives. Affinity and Drawvane are then served by their own clients, and other hosts
// by a broadcast to the connector plug-ins.
void HostConnectorController::applyFontToHost(const QString& targetHost, const QString& filePath, const QString& family,
                                              const QString& style, const QString& postscript)
{
    const QString host = applyRouteHost(targetHost);
    const QString displayName = applyDisplayName(host);
    FontActivator& activator = m_services.activator();
    std::string error;
    if (isAdobeCopyHost(host)) {
        std::string sessionPath;
        // The session copy is an extra: its path is not used further, the request below still
        // carries the original file, and a failure is logged without ending the apply.
        if (!activator.activateIllustratorSessionCopy(filePath.toStdString(), sessionPath, error, true))
            logWarn("HostConnectorController: no temporary Adobe copy of " + filePath.toStdString() + ": " + error);
    }
    // A failed activation is logged; the request still goes to the host,
    // which may have the family from elsewhere.
    if (!activator.activateFont(filePath.toStdString(), error))
        logWarn("HostConnectorController: could not activate " + filePath.toStdString() + " before applying: " + error);
    activator.ensureFontLoaded(filePath.toStdString());
    // Announced after activation and loading, so that whoever reacts to the change already finds
    // the font.
    announceFontChange();

    if (host == QLatin1String("affinity") || host == QLatin1String("drawvane")) {
        // The use is recorded before the application answers, so an attempt that later fails
        // counts as well.
        recordApplyUse(family, filePath, "apply");
        // The clients exist once the host services run; without one nothing
        // can receive the font, and the user is told so. With one, the
        // toast and fontApplied follow the application's answer.
        QPointer<HostConnectorController> self(this);
        if (host == QLatin1String("affinity") && affinityClient) {
            // Affinity gets an empty PostScript name in place of one with a space and then has
            // family and style to go by. Drawvane below receives the name unchanged, together with
            // the file path.
            const QString postscriptName = postscript.contains(QLatin1Char(' ')) ? QString() : postscript;
            affinityClient->applyFont(family, style, postscriptName,
                                      [self, family, style, displayName](bool ok, const QString& text) {
                                          if (self)
                                              self->onAffinityApplyResult(ok, text, family, style, displayName);
                                      });
            return;
        }
        if (host == QLatin1String("drawvane") && drawvaneClient) {
            drawvaneClient->applyFont(family, style, postscript, filePath,
                                      [self, family, style, displayName](bool ok, const QString& text) {
                                          if (self)
                                              self->onDrawvaneApplyFinished(ok, text, family, style, displayName);
                                      });
            return;
        }
        // Reached only when the chosen host has no client object; both branches above return once
        // they have handed the request over.
        reportNoApplyRoute(displayName);
        return;
    }

    // The request names its host because the broadcast is not addressed to a single plug-in.
    Kernova::Connectors::ApplyFontRequest request{host.toStdString(), filePath.toStdString(), family.toStdString(),
                                                  style.toStdString(), postscript.toStdString()};
    IPCServer& server = *m_server;
    // Polling plug-ins collect it later even when nobody is connected now.
    server.broadcast(Kernova::Connectors::applyFontBody(request));
    recordApplyUse(family, filePath, "apply");
    logInfo("HostConnectorController: Sent apply_font (" + host.toStdString() + ") for " + postscript.toStdString());
    if (server.connectedClientCount() <= 0) {
        reportNoApplyRoute(displayName);
        return;
    }
    // No fontApplied here: the request has only been sent, and the signal follows when a plug-in's
    // answer reaches handleApplyResult. The three-argument arg() fills all places in one pass, so
    // a "%1" inside a family name is not replaced again.
    showNotificationToast(QStringLiteral("Applied \"%1 %2\" to %3").arg(family, style, displayName));
}

// In this group f, a, s and p are passed on as file path, family, style and PostScript name. The
// fixed host id makes applyRouteHost return it as it is, whatever application is active.
void HostConnectorController::applyFontToIllustrator(const QString& f, const QString& a, const QString& s, const QString& p)
{
    applyFontToHost(QStringLiteral("illustrator"), f, a, s, p);
}
void HostConnectorController::applyFontToPhotoshop(const QString& f, const QString& a, const QString& s, const QString& p)
{
    applyFontToHost(QStringLiteral("photoshop"), f, a, s, p);
}
void HostConnectorController::applyFontToInDesign(const QString& f, const QString& a, const QString& s, const QString& p)
{
    applyFontToHost(QStringLiteral("indesign"), f, a, s, p);
}
void HostConnectorController::applyFontToAfterEffects(const QString& f, const QString& a, const QString& s,
                                                      const QString& p)
{
    applyFontToHost(QStringLiteral("aftereffects"), f, a, s, p);
}
void HostConnectorController::applyFontToAffinity(const QString& f, const QString& a, const QString& s, const QString& p)
{
    applyFontToHost(QStringLiteral("affinity"), f, a, s, p);
}
void HostConnectorController::applyFontToDrawvane(const QString& f, const QString& a, const QString& s, const QString& p)
{
    applyFontToHost(QStringLiteral("drawvane"), f, a, s, p);
}
void HostConnectorController::applyFontToCorel(const QString& f, const QString& a, const QString& s, const QString& p)
{
    applyFontToHost(QStringLiteral("corel"), f, a, s, p);
}

// Applies a font chosen by catalogue row. A local file is handled at once on the calling thread; a
// web address is first resolved to a file on the pool, and the rest comes back to this object's
// thread. A missing catalogue link or an unknown row ends the call silently.
void HostConnectorController::applyToHost(const QString& targetApp, int row, int styleIndex)
{
    if (!m_catalogLink)
        return;
    const std::optional<HostCatalogLink::RowFont> font = m_catalogLink->fontOfRow(row, styleIndex);
    if (!font)
        return;
    if (!isWebAddress(font->filePath)) {
        applyResolvedRow(targetApp, font->filePath, font->family, font->style, row, styleIndex, font->isActivated);
        return;
    }
    // A Google font not on disk yet is downloaded off the GUI thread.
    {
        const std::lock_guard lock(m_resolveMutex);
        // Raised before the task starts, so that a waiter on m_resolveDone cannot see zero while a
        // download is still queued.
        ++m_pendingRowApplies;
    }
    HostCatalogLink* link = m_catalogLink;
    QThreadPool::globalInstance()->start([this, link, targetApp, row, styleIndex, font = *font] {
        const QString local = link->resolveFontFile(font.filePath);
        // Activation, toasts and signals belong on the controller's thread, hence the queued call.
        // It is posted before the counter drops, so once the counter reaches zero the result is
        // already in the event queue.
        QMetaObject::invokeMethod(
            this,
            [this, targetApp, row, styleIndex, font, local] {
                // An empty result means no local file was obtained; the web address is then passed
                // on, so the request still reaches the host with family and style.
                applyResolvedRow(targetApp, local.isEmpty() ? font.filePath : local, font.family, font.style, row,
                                 styleIndex, font.isActivated);
            },
            Qt::QueuedConnection);
        const std::lock_guard lock(m_resolveMutex);
        --m_pendingRowApplies;
        m_resolveDone.notify_all();
    });
}

// Finishes a row apply once the path is settled: activates the file, brings the catalogue row into
// line, and passes the names stored in the database to applyFontToHost.
void HostConnectorController::applyResolvedRow(const QString& hostId, const QString& path, const QString& family,
                                               const QString& style, int row, int styleIndex, bool wasActivated)
{
    FontActivator& activator = m_services.activator();
    std::string error;
    if (!activator.activateFont(path.toStdString(), error))
        logWarn("HostConnectorController: could not activate " + path.toStdString() + ": " + error);
    activator.ensureFontLoaded(path.toStdString());
    // This call toggles, so it may run only for a row that was not active; for an active one it
    // would switch the font off just before it is applied.
    if (!wasActivated && m_catalogLink)
        m_catalogLink->toggleActivation(row, styleIndex);
    // applyFontToHost makes the temporary Adobe copy and records the one use.
    Kernova::FontDatabase& database = m_services.database();
    const QString stored = storedFamilyName(database, path);
    applyFontToHost(hostId, path, stored.isEmpty() ? family : stored, style, storedPostscriptName(database, path));
    // Refreshed last, after the activation and the toggle that can change the counts.
    if (m_catalogLink)
        m_catalogLink->updateCategoryCounts();
}

// The row forms below differ from the path forms above: applyToHost looks up file, family and
// style itself and downloads the file when needed.
void HostConnectorController::applyToIllustrator(int row, int styleIndex)
{
    applyToHost(QStringLiteral("illustrator"), row, styleIndex);
}
void HostConnectorController::applyToPhotoshop(int row, int styleIndex)
{
    applyToHost(QStringLiteral("photoshop"), row, styleIndex);
}
void HostConnectorController::applyToInDesign(int row, int styleIndex)
{
    applyToHost(QStringLiteral("indesign"), row, styleIndex);
}
void HostConnectorController::applyToAfterEffects(int row, int styleIndex)
{
    applyToHost(QStringLiteral("aftereffects"), row, styleIndex);
}
void HostConnectorController::applyToAffinity(int row, int styleIndex)
{
    applyToHost(QStringLiteral("affinity"), row, styleIndex);
}
void HostConnectorController::applyToDrawvane(int row, int styleIndex)
{
    applyToHost(QStringLiteral("drawvane"), row, styleIndex);
}

// The sync consists of the activation alone: nothing is sent to affinityClient and no fontApplied
// follows. The use is stored under its own action name, apart from "apply".
void HostConnectorController::syncFontWithAffinity(const QString& filePath, const QString& family)
{
    std::string error;
    if (!m_services.activator().activateFont(filePath.toStdString(), error))
        logWarn("HostConnectorController: could not activate " + filePath.toStdString() + ": " + error);
    recordApplyUse(family, filePath, "affinity_sync");
    showNotificationToast(QStringLiteral("Activated \"%1\" \u2014 Live in Serif Affinity").arg(family));
}

// Works like syncFontWithAffinity, with its own action name and toast.
void HostConnectorController::syncFontWithFigma(const QString& filePath, const QString& family)
{
    std::string error;
    if (!m_services.activator().activateFont(filePath.toStdString(), error))
        logWarn("HostConnectorController: could not activate " + filePath.toStdString() + ": " + error);
    recordApplyUse(family, filePath, "figma_sync");
    showNotificationToast(QStringLiteral("Activated \"%1\" \u2014 Live in Figma").arg(family));
}

// Receives a plug-in's answer to the broadcast of applyFontToHost. Host name and error text come
// from the peer and are escaped before they are shown or emitted.
void HostConnectorController::handleApplyResult(bool success, int count, const QString& error, const QString& hostName)
{
    const QString displayName =
        hostName.isEmpty() ? QStringLiteral("Creative Cloud / Affinity") : escapePeerText(hostName);
    if (success) {
        showNotificationToast(
            QStringLiteral("Successfully applied font to %1 text run(s) in %2").arg(count).arg(displayName));
        emit fontApplied(true, QStringLiteral("Applied font to selection in ") + displayName);
        return;
    }
    // A failure without a reason is reported as a missing selection, for example "No active text
    // selection in Adobe Photoshop". Toast and signal share this text.
    const QString message =
        error.isEmpty() ? QStringLiteral("No active text selection in ") + displayName : escapePeerText(error);
    showNotificationToast(QStringLiteral("Could not apply font: ") + message);
    emit fontApplied(false, message);
}

// Ends the Affinity route. Family, style and display name are those captured when the request was
// sent, so the toast stays right even if another application has come to the front since.
void HostConnectorController::onAffinityApplyResult(bool success, const QString& message, const QString& family,
                                                    const QString& style, const QString& displayName)
{
    if (success) {
        showNotificationToast(QStringLiteral("Applied \"%1 %2\" to %3").arg(family, style, displayName));
        emit fontApplied(true, QStringLiteral("Applied font to selection in ") + displayName);
        return;
    }
    const QString text = escapePeerText(message);
    logWarn("HostConnectorController: Affinity apply error: " + text.toStdString());
    showNotificationToast(QStringLiteral("Could not apply font: ") + text);
    emit fontApplied(false, text);
}

// --- releasing deactivated fonts

void HostConnectorController::broadcastReleaseFont(const QString& path)
{
    if (m_server->connectedClientCount() <= 0)
        return;
    if (!path.isEmpty()) {
        broadcastReleaseFonts({path});
        return;
    }
    m_server->broadcast(Kernova::Connectors::releaseFontsBody({}));
    logInfo("HostConnectorController: Broadcasted release_fonts (ALL) to host connectors");
}

void HostConnectorController::broadcastReleaseFonts(const QStringList& filePaths)
{
    // An empty list must stop here, because an empty release message tells the plug-ins to release
    // all fonts.
    if (filePaths.isEmpty() || m_server->connectedClientCount() <= 0)
        return;
    std::vector<std::string> paths;
    for (const QString& path : filePaths)
        if (!path.isEmpty())
            paths.push_back(path.toStdString());
    m_server->broadcast(Kernova::Connectors::releaseFontsBody(paths));
    logDebug("HostConnectorController: Broadcasted release_fonts for " + std::to_string(paths.size())
             + " font(s) to host connectors");
}
