/*
 * Applies changes of the settings and moves JSON documents between the QML views and disk. A
 * setter hands its value to the part that keeps it and stops when that part answers false;
 * otherwise it emits the property's signal, informs a collaborator where one is set, and in most
 * cases ends in a toast. Toasts share one message and one timer, so a newer one replaces the
 * older. For files, the path first decides whether it is one of the program's own documents or a
 * file of the user's, and this settles which content is accepted and what becomes of an unusable
 * file.
 */
#include "settings/FontSettingsController.h"
#include "platform/ProgramSettings.h"
#include "settings/ThemeLibrary.h"

#include "catalog/GoogleFontsSwitch.h"
#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "render/FontColorImageProvider.h"
#include "render/SpecimenWarmupWorker.h"
#include "settings/FolderCatalogLink.h"
#include "settings/PreviewSizeRecord.h"
#include "settings/SettingsFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <QUrl>

namespace {

// A "file:///" URL becomes a local path; anything else is taken as a path.
QString localPathOf(const QString& path)
{
    return path.startsWith(QLatin1String("file:///")) ? QUrl(path).toLocalFile() : path;
}

// Whether `dir` is `root` or lies inside it (whole path components).
bool isInside(const QString& dir, const QString& root)
{
    // Cleaning resolves ".." and drops a trailing slash by text alone; the disk is not consulted
    // and symbolic links are not followed.
    const QString d = QDir::cleanPath(dir);
    const QString r = QDir::cleanPath(root);
    // The added slash keeps a sibling with the same beginning out: "/a/themes/x" is inside
    // "/a/themes", "/a/themes2" is not.
    return d == r || d.startsWith(r + QLatin1Char('/'));
}

QString onOff(bool on, const char* whenOn, const char* whenOff)
{
    return QString::fromUtf8(on ? whenOn : whenOff);
}

}  // namespace

using namespace Kernova::Settings;

FontSettingsController::StoreScreen::StoreScreen()
{
    // Runs as the constructor of m_storeScreen. Members are built in the order the class declares
    // them, whatever the initialiser list says, so m_storeScreen must stay declared above m_prefs
    // and the other parts that read the store.
    screenSettingsStore(settingsStorePath());
}

// `services` is passed on as a copy because the same call also reads services.organisation: the
// order in which arguments are evaluated is not fixed, so a move could empty it before the record
// is made.
FontSettingsController::FontSettingsController(SettingsServices services, QObject* parent)
    : FontSettingsController(services, makeConfigPreviewSizeRecord(services.organisation), parent)
{
}

// currentAppVersion() is called while members are still being built; that works because it uses no
// member, and it has to stay so.
FontSettingsController::FontSettingsController(SettingsServices services,
                                               std::unique_ptr<PreviewSizeRecord> previewRecord, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_prefs(std::move(previewRecord)),
      m_updateCheck(currentAppVersion())
{
    // One timer for all toasts: a newer toast restarts it, so it always
    // stays up for the full time.
    m_toastTimer.setSingleShot(true);
    // Qt's default coarse timer may be off by about 5 percent, which is some 175 ms of the 3500.
    m_toastTimer.setTimerType(Qt::PreciseTimer);
    m_toastTimer.setInterval(kToastMs);
    connect(&m_toastTimer, &QTimer::timeout, this, [this] {
        m_toast.hide();
        emit showToastChanged();
    });

    loadThemeLibrary();
    initUpdateState();
    initCloudState();
    // The storage figures arrive a little after start-up, off the GUI thread.
    QTimer::singleShot(5000, this, [this] { reloadDbStats(); });
}

// Maintenance is only declared here. Its shared_ptr can still be destroyed, as it keeps the
// deleter from its creation; a unique_ptr would need the full type at this place.
FontSettingsController::~FontSettingsController() = default;

void FontSettingsController::setImageProvider(FontColorImageProvider* provider)
{
    // Null is accepted and detaches the provider. A new one gets the current limit at once, since
    // setMemoryCacheLimitMb only forwards later changes.
    m_imageProvider = provider;
    if (m_imageProvider)
        m_imageProvider->setMemoryCacheLimitMb(m_prefs.memoryCacheLimitMb());
}

void FontSettingsController::setWarmupWorker(Kernova::SpecimenWarmupWorker* worker)
{
    // Stored before connecting: connectWarmupWorker takes no argument and finds the worker through
    // the member.
    m_warmupWorker = worker;
    connectWarmupWorker();
}

void FontSettingsController::setCatalogModel(GoogleFontsSwitch* model)
{
    // The model is told nothing here. It hears from setEnableGoogleFonts about later changes only,
    // so its starting state is not set by this call.
    m_model = model;
}

void FontSettingsController::setConnectionService(ConnectionService* service)
{
    // The connector controller starts the service with the host services (off
    // the GUI thread); the settings restart it only when the port changes.
    m_connection.setService(service);
    // The service starts on the stored "ipcPort" (48850 when absent or out of
    // range): a restart from here goes back to that port, not to the default.
    bool ok = false;
    // With nothing stored, the current port serves as the default and setPort is offered the
    // number it already has. A stored text that is no number leaves `ok` false and the port as it
    // was.
    const int stored = Kernova::Platform::ProgramSettings()
                           .value(QStringLiteral("ipcPort"), m_connection.port())
                           .toInt(&ok);
    if (ok && m_connection.setPort(stored))
        emit ipcPortChanged();
    // Emitted even when the port stayed the same: the running state and the client count are
    // announced by this signal, and both can differ with another service.
    emit ipcStatusChanged();
}

// --- toasts ---------------------------------------------------------------

void FontSettingsController::triggerToast(const QString& msg, const QString& kind)
{
    // The toast is filled before the signals go out, because QML reads the properties again as
    // soon as they arrive. With a first toast at 0 ms and a second at 2000 ms, the restarted timer
    // hides the second at 5500 ms.
    m_toast.show(msg, kind);
    emit toastMessageChanged();
    emit showToastChanged();
    m_toastTimer.start();
}

// --- in-memory settings ------------------------------------------------------

void FontSettingsController::setCurrentTab(int tab)
{
    if (m_prefs.setCurrentTab(tab))
        emit currentTabChanged();
}

void FontSettingsController::setAutoSyncFolders(bool enabled)
{
    if (!m_prefs.setAutoSyncFolders(enabled))
        return;
    // Reached only for an accepted change, so repeating the current value does not make the
    // catalogue look at its folders again. Without a link the switch is just kept in the
    // preferences.
    if (m_folderLink)
        m_folderLink->followFolderChanges(enabled);
    emit autoSyncFoldersChanged();
    triggerToast(onOff(enabled, "Automatic folder synchronization enabled", "Automatic folder synchronization disabled"));
}

void FontSettingsController::setAutoActivateNewFonts(bool enabled)
{
    if (!m_prefs.setAutoActivateNewFonts(enabled))
        return;
    emit autoActivateNewFontsChanged();
    triggerToast(onOff(enabled, "Auto-activation for newly added fonts enabled",
                       "Auto-activation for newly added fonts disabled"));
}

void FontSettingsController::setDuplicatePolicy(const QString& policy)
{
    if (!m_prefs.setDuplicatePolicy(policy))
        return;
    emit duplicatePolicyChanged();
    // Upper case is for the toast alone; the preferences were given the policy as it came.
    triggerToast(QStringLiteral("Duplicate resolution policy set to: ") + policy.toUpper());
}

void FontSettingsController::setConflictPolicy(const QString& policy)
{
    if (!m_prefs.setConflictPolicy(policy))
        return;
    emit conflictPolicyChanged();
    triggerToast(QStringLiteral("Conflict policy: ") + policy);
}

void FontSettingsController::setIpcPort(int port)
{
    if (!m_connection.setPort(port))
        return;
    // Announced before the restart and not taken back when that fails: the chosen port stays, and
    // the toast carries the service's error.
    emit ipcPortChanged();
    QString error;
    const bool ok = m_connection.restart(&error);
    emit ipcStatusChanged();
    triggerToast(ok ? QStringLiteral("Restarted background connection service")
                    : QStringLiteral("Background connection service could not start: ") + error);
}

void FontSettingsController::setWorkerThreads(int threads)
{
    if (!m_prefs.setWorkerThreads(threads))
        return;
    emit workerThreadsChanged();
    triggerToast(QStringLiteral("Worker thread pool configured to %1 threads").arg(threads));
}

void FontSettingsController::setPreRenderThumbnails(bool enabled)
{
    if (!m_prefs.setPreRenderThumbnails(enabled))
        return;
    emit preRenderThumbnailsChanged();
    if (m_warmupWorker)
        m_warmupWorker->setEnabled(enabled);
    triggerToast(onOff(enabled, "Specimen thumbnail pre-rendering enabled", "Specimen thumbnail pre-rendering disabled"));
}

// --- stored settings ---------------------------------------------------------

void FontSettingsController::setAutoActivateDocFonts(bool enabled)
{
    if (!m_prefs.setAutoActivateDocFonts(enabled))
        return;
    emit autoActivateDocFontsChanged();
    triggerToast(onOff(enabled, "Document font auto-activation enabled", "Document font auto-activation disabled"));
}

void FontSettingsController::setWindowsStartupHelper(bool enabled)
{
    // Compared with the state last read from the entry, so a repeated request neither writes nor
    // shows a toast.
    if (enabled == m_desktop.launchAtLogin())
        return;
    // The entry on disk is the truth; a write that did not land is said so.
    if (m_desktop.setLaunchAtLogin(enabled))
        emit windowsStartupHelperChanged();
    // A separate question from the one above, which asked whether the state moved. If true is
    // requested and the entry stays absent, no change is announced, yet false differs from true
    // and the failure is logged and shown.
    if (m_desktop.launchAtLogin() != enabled) {
        const QString path = DesktopSession::launchEntryPath();
        logError(("FontSettingsController: could not " + QString(enabled ? "write " : "remove ") + path).toStdString());
        triggerToast((enabled ? QStringLiteral("Could not enable launch at login: cannot write ")
                              : QStringLiteral("Could not disable launch at login: cannot remove "))
                     + path);
        return;
    }
    triggerToast(onOff(enabled, "Launch at login in system tray enabled", "Launch at login in system tray disabled"));
}

void FontSettingsController::setDefaultDuration(const QString& duration)
{
    if (!m_prefs.setDefaultDuration(duration))
        return;
    emit defaultDurationChanged();
    triggerToast(QStringLiteral("Default timed activation duration set to: ") + duration);
}

void FontSettingsController::setPersistentRestore(bool enabled)
{
    if (!m_prefs.setPersistentRestore(enabled))
        return;
    emit persistentRestoreChanged();
    triggerToast(onOff(enabled, "Persistent font restore enabled on startup", "Persistent font restore disabled"));
}

void FontSettingsController::setDeactivateOnExit(bool enabled)
{
    if (!m_prefs.setDeactivateOnExit(enabled))
        return;
    emit deactivateOnExitChanged();
    triggerToast(onOff(enabled, "Auto-deactivate all fonts on exit enabled (Clean Session)",
                       "Auto-deactivate on exit disabled (Persistent Mode)"));
}

void FontSettingsController::setCloseToTray(bool enabled)
{
    if (!m_prefs.setCloseToTray(enabled))
        return;
    emit closeToTrayChanged();
    triggerToast(onOff(enabled, "Close button minimizes to system tray", "Close button exits application directly"));
}

void FontSettingsController::setMissingFontNotificationMode(const QString& mode)
{
    if (!m_prefs.setMissingFontNotificationMode(mode))
        return;
    emit missingFontNotificationModeChanged();
    // The label for "popup" and "none" is replaced below; another accepted mode is shown as a
    // desktop notification.
    QString label = QStringLiteral("Desktop notification");
    if (mode == QLatin1String("popup"))
        label = QStringLiteral("Direct Window Pop-up");
    else if (mode == QLatin1String("none"))
        label = QStringLiteral("Silent (No notifications)");
    triggerToast(QStringLiteral("Missing font alerts: ") + label);
}

void FontSettingsController::setMemoryCacheLimitMb(int megabytes)
{
    if (!m_prefs.setMemoryCacheLimitMb(megabytes))
        return;
    // Read back so that the provider and the toast get the number the preferences now hold, not
    // the one that was asked for.
    const int value = m_prefs.memoryCacheLimitMb();
    emit memoryCacheLimitMbChanged();
    if (m_imageProvider)
        m_imageProvider->setMemoryCacheLimitMb(value);
    triggerToast(QStringLiteral("Memory cache limit set to %1 MB").arg(value));
}

void FontSettingsController::setScrollSpeed(double speed)
{
    if (!m_prefs.setScrollSpeed(speed))
        return;
    const double value = m_prefs.scrollSpeed();
    emit scrollSpeedChanged();
    // The lower bound belongs to the faster name: 1.4 is "Slow", 1.5 is "Normal" and 3.5 is
    // "Fast".
    const char* pace = value < 1.5 ? "Slow" : (value < 3.5 ? "Normal" : "Fast");
    triggerToast(QStringLiteral("Catalog scroll speed set to %1x (%2)")
                     .arg(QString::number(value, 'f', 1), QString::fromLatin1(pace)));
}

void FontSettingsController::setSmoothScrolling(bool enabled)
{
    if (!m_prefs.setSmoothScrolling(enabled))
        return;
    emit smoothScrollingChanged();
    triggerToast(onOff(enabled, "Smooth inertial scrolling enabled", "Smooth inertial scrolling disabled"));
}

void FontSettingsController::setAutoClearGoogleCacheOnExit(bool enabled)
{
    if (!m_prefs.setAutoClearGoogleCacheOnExit(enabled))
        return;
    emit autoClearGoogleCacheOnExitChanged();
    triggerToast(onOff(enabled, "Google Fonts cache will be automatically cleared on application exit",
                       "Automatic cache cleanup on exit disabled"));
}

void FontSettingsController::setEnableGoogleFonts(bool enabled)
{
    if (!m_prefs.setEnableGoogleFonts(enabled))
        return;
    emit enableGoogleFontsChanged();
    if (m_model)
        m_model->setGoogleFontsEnabled(enabled);
    triggerToast(onOff(enabled, "Google Fonts catalog enabled", "Google Fonts catalog disabled (100% Offline mode)"));
}

void FontSettingsController::setDefaultPreviewSize(int size)
{
    if (m_prefs.setDefaultPreviewSize(size))
        emit defaultPreviewSizeChanged();
}

void FontSettingsController::setShowSidebarGreeting(bool show)
{
    if (m_prefs.setShowSidebarGreeting(show))
        emit showSidebarGreetingChanged();
}

// --- constant texts ----------------------------------------------------------

QString FontSettingsController::gpuStatus() const
{
    // A fixed text: the graphics system is not asked, which fits the CONSTANT property.
    return QStringLiteral("FreeType + HarfBuzz rasteriser, Qt Quick scene graph");
}

QString FontSettingsController::currentAppVersion() const
{
    // Without an application object, or with no version set on it, the fixed number is used, so
    // the update check is never built with an empty version.
    const QString version = QCoreApplication::instance() ? QCoreApplication::applicationVersion() : QString();
    return version.isEmpty() ? QStringLiteral("1.0.427") : version;
}

// --- preview cache -----------------------------------------------------------

void FontSettingsController::rebuildSpecimenCache()
{
    // A running warm-up is left alone: the caches are not cleared, and the user is told why
    // nothing starts.
    if (isWarmingUp()) {
        triggerToast(QStringLiteral("Preview caching is already in progress."));
        return;
    }
    if (m_imageProvider)
        m_imageProvider->clearAllCaches();
    m_services.rebuildSpecimenCache();
    reloadDbStats();
    triggerToast(QStringLiteral("Rebuilding preview cache in background..."));
}

// --- text files ----------------------------------------------------------------

// The JSON documents the QML views keep through this controller. Unlike a
// theme file the user picks, these belong to the program: one that cannot be
// used is kept aside (and the view starts from its defaults) instead of being
// replaced at the next save.
bool FontSettingsController::isOwnStateDocument(const QString& localPath) const
{
    // Judged by the path alone, so the file need not exist yet. The name must match exactly, and
    // the folder decides the rest: a "font_licenses.json" among the user's downloads is treated as
    // a picked file.
    const QFileInfo info(localPath);
    const QString name = info.fileName();
    if (name != QLatin1String("shortcuts_config.json") && name != QLatin1String("font_licenses.json"))
        return false;
    const QString dir = info.absolutePath();
    const QString appDir = QCoreApplication::applicationDirPath();
    // Subfolders count as well. isInside cleans the last root, so a program in "/opt/k/bin" also
    // accepts "/opt/k/themes".
    return isInside(dir, QString::fromStdString(Kernova::Platform::configDirectory().string()))
        || isInside(dir, QString::fromStdString(Kernova::Platform::defaultDataDirectory().string()))
        || isInside(dir, appDir + QStringLiteral("/themes")) || isInside(dir, appDir + QStringLiteral("/../themes"));
}

QString FontSettingsController::configFolder() const
{
    return QString::fromStdString(Kernova::Platform::configDirectory().string());
}

bool FontSettingsController::exportThemeToFile(const QString& filePath, const QString& jsonContent)
{
    const QString local = localPathOf(filePath);
    const bool own = isOwnStateDocument(local);
    // Only JSON objects, and only into the views' own documents or a file
    // the user chose in the export dialog: QML cannot write anywhere else.
    // What goes to a chosen file must be a theme document.
    const bool chosen = m_themeFiles.isChosenExport(local);
    const QByteArray bytes = jsonContent.toUtf8();
    // An own document may have any members but must be an object at the top: "[1]" and an empty
    // text are both refused.
    const bool document = own ? QJsonDocument::fromJson(bytes).isObject()
                              : Kernova::Settings::parseThemeDocument(bytes).has_value();
    // Checked before the disk is touched, so a refusal leaves an existing file as it was. The
    // ending is compared without case, and "Dark.JSON" passes.
    if (!(own || chosen) || !local.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) || !document) {
        logError(("Refused theme export (not a theme document into a chosen .json file): " + local).toStdString());
        return false;
    }
    // Only the program's own folders are created. A picked file whose folder is gone fails at
    // open() below.
    if (own)
        QDir().mkpath(QFileInfo(local).absolutePath());
    // Written whole and renamed over the old file, so a failed write never
    // leaves half a document.
    QSaveFile f(local);
    if (!f.open(QIODevice::WriteOnly)) {
        logError(("Failed to open file for theme export: " + local).toStdString());
        return false;
    }
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and keeps the old file.
    f.write(jsonContent.toUtf8());
    if (!f.commit()) {
        logError(("Failed to write file for theme export: " + local + " (" + f.errorString() + ")").toStdString());
        return false;
    }
    // The views' own documents are saved on every change; only an exported
    // theme is worth a line in the log.
    if (own)
        logDebug(("Settings: saved " + local).toStdString());
    else
        logInfo(("Theme exported successfully to: " + local).toStdString());
    return true;
}

// Returns the text of the file, or an empty string when it is missing, unreadable or refused; an
// empty file gives the same, so callers cannot tell these apart. For a picked file only size and
// encoding are checked, and whether it holds a theme is left to the caller.
QString FontSettingsController::importThemeFromFile(const QString& filePath)
{
    const QString local = localPathOf(filePath);
    const bool own = isOwnStateDocument(local);
    const SettingsFileRead read = readSettingsFile(local);
    // Doubles as the verdict: still empty after the switch means the text is accepted.
    QString reason;
    QString text;
    switch (read.status) {
    case SettingsFileRead::Status::Missing:
        // A missing file is an ordinary case and is not logged.
        return {};
    case SettingsFileRead::Status::Unreadable:
        // Logged but left in place, even when it is an own document: only the cases that set a
        // reason get as far as keepFileAside.
        logError(("Failed to open file for theme import: " + local).toStdString());
        return {};
    case SettingsFileRead::Status::TooLarge:
        reason = QStringLiteral("is %1 bytes, far beyond any real settings file").arg(read.size);
        break;
    case SettingsFileRead::Status::Read: {
        // Stateless makes a sequence cut off at the end of the file an error; otherwise the
        // decoder would hold it back and wait for more bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder's result is converted only when it is assigned to a QString, so hasError()
        // has a meaning only after this line.
        text = decoder(read.bytes);
        if (decoder.hasError()) {
            reason = QStringLiteral("is not UTF-8 text");
            text.clear();
        } else if (own && !text.trimmed().isEmpty() && !QJsonDocument::fromJson(read.bytes).isObject()) {
            // Asked of own documents only. A blank one does not count as broken: it is returned as
            // it is and not put aside.
            reason = QStringLiteral("is not a JSON object");
            text.clear();
        }
        break;
    }
    }
    if (!reason.isEmpty()) {
        // A file the user picked is refused but stays where it is; putting aside is for the
        // program's own documents.
        if (!own) {
            logError(("Theme import refused: " + local + " " + reason + ".").toStdString());
            return {};
        }
        // An empty result means the file could not be put aside. The log says which it was, and
        // the view gets an empty text either way.
        const QString aside = keepFileAside(local);
        logWarn(("Settings: " + local + " " + reason + "; "
                 + (aside.isEmpty() ? QStringLiteral("it could not be kept aside")
                                    : QStringLiteral("kept aside as ") + aside)
                 + ". Defaults are used.")
                    .toStdString());
        return {};
    }
    if (own)
        logDebug(("Settings: read " + local).toStdString());
    else
        logInfo(("Theme imported successfully from: " + local).toStdString());
    return text;
}
