// What the user sees and keeps of a missing-font resolution: the result
// properties, the resolve log, the toast, the tray message or the view, and
// the commands around the view.
#include "connectors/HostConnectorController.h"
#include "platform/ProgramSettings.h"

#include "connectors/ConnectorPackages.h"

#include "activation/FontActivator.h"
#include "connectors/MissingFontsReportLog.h"
#include "connectors/PeerText.h"
#include "platform/Logger.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Presents a finished resolution to the user and carries out the commands around it.
// completeMissingFontsResolution stores the results, writes the report log, announces the
// activated fonts and then picks the view, a tray message or silence from the settings; its last
// step frees the controller for the next report. The other commands open the log, a web search or
// a plug-in folder through one replaceable opener, and check or rebuild the address before handing
// it over.
const char* const kDefaultFontSearch = "https://duckduckgo.com/";

}  // namespace

// Runs as a queued call from the resolver task, which still holds the busy flag on its behalf. The
// result lists are replaced before the signals go out, so a slot that reads them sees the new
// report.
void HostConnectorController::completeMissingFontsResolution(const MissingFontsOutcome& outcome)
{
    lastResolvedFonts = outcome.resolved;
    lastUnresolvedFonts = outcome.unresolved;
    if (outcome.autoActivationApplied != lastAutoActivated) {
        lastAutoActivated = outcome.autoActivationApplied;
        emit lastAutoActivatedChanged();
    }
    appendMissingFontsReportLog(outcome.reportText);
    logInfo("HostConnectorController: Missing fonts report generated:\n" + outcome.reportText.toStdString());
    // The catalogue's marks follow fontAutoActivated (connected at start-up).
    for (const MissingFontsOutcome::Activated& font : outcome.activated)
        emit fontAutoActivated(font.filePath, font.familyName, font.styleName);
    const QString host = Kernova::Connectors::escapePeerText(outcome.hostName);
    // The host name is filled in last, so a "%1" inside it is not taken for a place marker.
    if (outcome.activatedCount > 0)
        showNotificationToast(
            QStringLiteral("Auto-activated %1 missing font(s) for %2").arg(outcome.activatedCount).arg(host));

    if (!lastResolvedFonts.isEmpty() || !lastUnresolvedFonts.isEmpty()) {
        emit lastResolvedChanged();
        emit missingFontsResolved(lastResolvedCount(), lastUnresolvedCount());
        // The results and signals above are delivered even for a dismissed report; only the
        // notification is held back. requestInspectMissingFonts empties this set, after which the
        // same report can be shown again.
        if (dismissedMissingSignatures.contains(outcome.signature)) {
            logInfo("HostConnectorController: Missing fonts report for signature ("
                    + Kernova::Connectors::escapePeerText(outcome.signature.toStdString())
                    + ") was previously dismissed by user. Suppressing repeated modal popup.");
        } else {
            const Kernova::Platform::ProgramSettings settings;
            const QString mode =
                settings.value(QStringLiteral("Activation/MissingFontNotificationMode"), QStringLiteral("toast"))
                    .toString();
            if (mode == QLatin1String("popup")) {
                setMissingModalVisible(true);
                raiseOwnWindow();
            } else if (mode == QLatin1String("toast")) {
                if (isAppInTray()) {
                    const int unresolved = lastUnresolvedCount();
                    QString message;
                    // With 3 activated and 0 unresolved the first text is used, with 2 and 1 the
                    // second, with 0 and 4 the third. The task queues no outcome with both counts
                    // at zero, so the third text does not announce "0 missing font(s)".
                    if (outcome.activatedCount >= 1 && unresolved == 0)
                        message = QStringLiteral("Auto-activated %1 missing font(s) for %2. Click to review.")
                                      .arg(outcome.activatedCount)
                                      .arg(host);
                    else if (outcome.activatedCount > 0 && unresolved > 0)
                        message = QStringLiteral("Resolved %1 font(s), but %2 remain unresolved for %3. Click to review.")
                                      .arg(outcome.activatedCount)
                                      .arg(unresolved)
                                      .arg(host);
                    else
                        message = QStringLiteral("Found %1 missing font(s) in %2 requiring attention. Click to review.")
                                      .arg(unresolved)
                                      .arg(host);
                    emit trayNotificationRequested(QStringLiteral("Kernova \u2022 Font Matcher"), message, unresolved > 0);
                } else {
                    setMissingModalVisible(true);
                }
            } else {
                logInfo("HostConnectorController: Silent mode enabled. Skipping missing font notifications.");
            }
        }
    }
    // Released last, so a report that arrives from within one of the slots above is skipped
    // instead of starting a second resolution over these results.
    missingFontsResolutionBusy.store(false);
}

// The text is kept in memory first, so lastResolveReport holds it even when the file cannot be
// written.
void HostConnectorController::appendMissingFontsReportLog(const QString& text)
{
    lastResolveReport = text;
    QString error;
    if (!Kernova::Connectors::appendToMissingFontsLog(Kernova::Connectors::missingFontsLogPath(), text, &error))
        logWarn("HostConnectorController: the resolve log was not written: " + error.toStdString());
}

void HostConnectorController::openMissingFontsLog()
{
    const QString path = Kernova::Connectors::missingFontsLogPath();
    // Only the resolve log itself: never a link or a folder put in its place.
    const QFileInfo info(path);
    // The link test is needed on its own, because exists and isFile follow a link and would accept
    // one that points to a regular file.
    if (!info.exists() || info.isSymLink() || !info.isFile()) {
        showNotificationToast(QStringLiteral("No Missing Fonts Report Log available yet"));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
        logWarn("HostConnectorController: the desktop could not open " + path.toStdString());
    showNotificationToast(QStringLiteral("Opened Missing Fonts Report Log"));
}

// The count starts at 0 and is reported after a failure too; the reason for the failure goes only
// to the log.
void HostConnectorController::purgeTemporaryFonts()
{
    int count = 0;
    std::string error;
    if (!m_services.activator().purgeAdobeTemporaryFiles(count, error))
        logWarn("HostConnectorController: purging temporary fonts: " + error);
    showNotificationToast(QStringLiteral("Purged %1 temporary font file(s) from Adobe Fonts folder").arg(count));
    logInfo("HostConnectorController: Purged " + std::to_string(count) + " temporary fonts");
}

QUrl HostConnectorController::fontSearchUrl(const QString& name)
{
    const Kernova::Platform::ProgramSettings settings;
    QUrl url(settings.value(QStringLiteral("hostConnectors/fontSearchUrl"), QString::fromLatin1(kDefaultFontSearch))
                 .toString());
    // Only an https address with a host: anything else falls back to the default.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        url = QUrl(QString::fromLatin1(kDefaultFontSearch));
    // The value is encoded before it enters the query: a name of " A&B " is trimmed, gets " font"
    // appended and ends up as q=A%26B%20font, so the "&" does not begin a second item.
    QUrlQuery query;
    // The name is data: "+", "&", "#" and "=" are encoded, never read as syntax.
    query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(name.trimmed() + " font")));
    // This replaces the whole query, so a query already present in the configured address is
    // dropped.
    url.setQuery(query);
    return url;
}

void HostConnectorController::searchFontOnline(const QString& name)
{
    const QUrl url = fontSearchUrl(name);
    const bool opened = m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
        logWarn("HostConnectorController: the desktop could not open the web search");
}

// What gets opened is the folder returned by pluginFolderToOpen, not the text passed in. An empty
// result means refusal, and the refused text is escaped before it is logged.
void HostConnectorController::openPluginFolder(const QString& targetFolder)
{
    if (targetFolder.isEmpty())
        return;
    // The path comes from QML: only folders of the last scan are opened.
    const QString folder = Kernova::Connectors::pluginFolderToOpen(installedHostApps, targetFolder);
    if (folder.isEmpty()) {
        logWarn("HostConnectorController: not opening " + Kernova::Connectors::escapePeerText(targetFolder.toStdString())
                + ": not an existing plug-in folder of a detected application");
        return;
    }
    const QUrl url = QUrl::fromLocalFile(folder);
    if (!(m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url)))
        logWarn("HostConnectorController: could not open " + folder.toStdString());
}
