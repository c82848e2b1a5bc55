// The desktop helpers of the settings controller: tray mode, bringing the
// main window forward, the connection service's state, the design-application
// scan, the clipboard, web addresses and the hidden screenshot shortcuts.
#include "settings/FontSettingsController.h"

#include "platform/DataPaths.h"
#include "platform/Logger.h"
#include "render/FontColorImageProvider.h"
#include "render/SpecimenWarmupWorker.h"
#include "settings/DesignAppScan.h"

#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <malloc.h>

using namespace Kernova::Settings;

// --- tray mode -------------------------------------------------------------------

void FontSettingsController::onEnterTrayMode(QObject* windowObj)
{
    logInfo("FontSettingsController: Entering system tray mode. Initiating memory trimming & resource release...");
    // A null or foreign object makes the cast null; the window step is then skipped and the rest
    // of the trimming still runs.
    if (auto* window = qobject_cast<QQuickWindow*>(windowObj))
        window->releaseResources();
    // The caches are emptied before the trim below because malloc_trim can return only memory that
    // has already been freed.
    if (m_imageProvider) {
        m_imageProvider->clearAllCaches();
        m_imageProvider->clearGlyphCache();
    }
    if (m_warmupWorker)
        m_warmupWorker->setEnabled(false);
    // Hands freed heap pages back to the system.
    malloc_trim(0);
    logInfo("FontSettingsController: Process working set trimmed successfully.");
}

void FontSettingsController::onExitTrayMode(QObject*)
{
    logInfo("FontSettingsController: Exiting system tray mode. Restoring resources...");
    // The user's preference decides here: with thumbnail pre-rendering turned off, the warm-up
    // that tray mode disabled stays disabled.
    if (m_warmupWorker && m_prefs.preRenderThumbnails())
        m_warmupWorker->setEnabled(true);
}

void FontSettingsController::restoreAppWindow(QObject* windowObj)
{
    auto* window = qobject_cast<QQuickWindow*>(windowObj);
    if (!window)
        return;
    // The window manager draws the frame here; raising and activating is all
    // that is needed.
    window->raise();
    window->requestActivate();
}

// --- connection service --------------------------------------------------------------

bool FontSettingsController::isIpcRunning() const
{
    return m_connection.isRunning();
}

int FontSettingsController::connectedClients() const
{
    return m_connection.connectedClients();
}

void FontSettingsController::restartIpcServer()
{
    QString error;
    const bool ok = m_connection.restart(&error);
    // Sent on success and on failure alike, since a failed restart can also leave the service in
    // another state than the views show.
    emit ipcStatusChanged();
    if (!ok)
        logError(("FontSettingsController: the connection service did not restart: " + error).toStdString());
    triggerToast(ok ? QStringLiteral("Restarted background connection service")
                    : QStringLiteral("Background connection service could not start: ") + error);
}

void FontSettingsController::testPing()
{
    triggerToast(m_connection.ping());
    emit lastPingResultChanged();
}

// --- design applications ---------------------------------------------------------------

void FontSettingsController::refreshConnectorProcessesAsync()
{
    std::shared_ptr<std::atomic<bool>> running = m_connection.scanFlag();
    // exchange returns the previous value, so true means a scan is already running and this
    // request is dropped. The task holds its own shared pointer to the flag, which therefore
    // outlives the controller if the scan takes longer.
    if (running->exchange(true))
        return;
    QPointer<FontSettingsController> self(this);
    QThreadPool::globalInstance()->start([self, running] {
        // A scan without a result counts as one that found no applications, so the outcome is
        // applied either way.
        const DesignApps found = scanDesignApps().value_or(DesignApps{});
        running->store(false);
        // Back on the GUI thread; dropped when the controller is gone.
        if (self)
            QMetaObject::invokeMethod(
                self.data(), [self, found] { if (self) self->applyConnectorProcesses(found); }, Qt::QueuedConnection);
    });
}

void FontSettingsController::applyConnectorProcesses(const ConnectionStatus::Apps& found)
{
    // The signal depends on what setApps returns, so a scan it does not report as a change causes
    // no update in the views.
    if (m_connection.setApps(found))
        emit connectorProcessesChanged();
}

// --- clipboard and web ----------------------------------------------------------------------

void FontSettingsController::copyToClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->setText(text);
    // The toast shows at most 24 characters of the text: 24 are shown whole, while 25 become the
    // first 24 followed by the dots. The clipboard has the full text.
    triggerToast(QStringLiteral("Copied to clipboard: ") + text.left(24)
                 + (text.size() >= 25 ? QStringLiteral("...") : QString()));
}

bool FontSettingsController::isOpenableAddress(const QString& url)
{
    // Only web pages: another scheme could run a local program or open a file.
    const QUrl parsed = QUrl::fromUserInput(url);
    // QUrl stores the scheme in lower case, so the spelling of the scheme does not matter. A bare
    // host name gets the http scheme from fromUserInput and is therefore refused.
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

void FontSettingsController::openUrl(const QString& url)
{
    if (url.isEmpty())
        return;
    if (!isOpenableAddress(url)) {
        logWarn(("FontSettingsController: refused to open a non-https address: " + url).toStdString());
        return;
    }
    // Parsed with the same fromUserInput call as in the check, so the address opened is the one
    // that was judged.
    QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

// --- screenshots --------------------------------------------------------------------------

QString FontSettingsController::getDevScreenshotDirectory() const
{
    const std::filesystem::path desktop = Kernova::Platform::userFolder(Kernova::Platform::UserFolder::Desktop);
    // captureDevScreenshot takes the empty string as a failure and stops before grabbing.
    if (desktop.empty())
        return {};
    const QString folder = QString::fromStdString((desktop / "Kernova_Screenshots").string());
    QDir().mkpath(folder);
    return folder;
}

void FontSettingsController::copyImageFileToClipboard(const QString& filePath, int targetWidth, int targetHeight)
{
    // Accepts a file URL as well as a plain path, because QImage needs a local file name.
    const QString local = filePath.startsWith(QLatin1String("file:///")) ? QUrl(filePath).toLocalFile() : filePath;
    const QImage image(local);
    if (image.isNull())
        return;
    QGuiApplication::clipboard()->setImage(image);
    // The target size serves only as the caption of the toast; the image is copied unscaled.
    // Unless both numbers are positive, the image's own size is shown.
    const QSize label = targetWidth > 0 && targetHeight > 0 ? QSize(targetWidth, targetHeight) : image.size();
    triggerToast(QStringLiteral("Hi-Res (%1) saved to Desktop & Clipboard!")
                     .arg(QStringLiteral("%1x%2").arg(label.width()).arg(label.height())));
    logInfo(("FontSettingsController: Hi-Res screenshot captured: " + local).toStdString());
}

bool FontSettingsController::captureDevScreenshot(QObject* itemObj, double scaleFactor)
{
    auto* item = qobject_cast<QQuickItem*>(itemObj);
    if (!item) {
        logWarn("FontSettingsController::captureDevScreenshot: invalid QQuickItem");
        return false;
    }
    // A scale of zero or less means the default of 2, so an item of 1280 by 720 gives a picture of
    // 2560 by 1440.
    const double scale = scaleFactor <= 0 ? 2.0 : scaleFactor;
    // Rounded, not cut off: a width of 333.3 at scale 1.5 is 499.95 and becomes 500, where a plain
    // cast would give 499.
    const int width = static_cast<int>(std::round(item->width() * scale));
    const int height = static_cast<int>(std::round(item->height() * scale));
    // An item that has not been laid out yet has no size and ends here.
    if (width <= 0 || height <= 0) {
        logWarn("FontSettingsController::captureDevScreenshot: invalid target dimensions (" + std::to_string(width) + "x"
                + std::to_string(height) + ")");
        return false;
    }
    const QString folder = getDevScreenshotDirectory();
    if (folder.isEmpty()) {
        logWarn("FontSettingsController::captureDevScreenshot: getDevScreenshotDirectory returned empty string");
        return false;
    }
    const QString path = QStringLiteral("%1/Kernova_%2x%3_%4.png")
                             .arg(folder)
                             .arg(width)
                             .arg(height)
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")));
    logInfo("FontSettingsController::captureDevScreenshot: Capturing " + std::to_string(width) + "x"
            + std::to_string(height) + " to: " + path.toStdString());
    // The grab is asynchronous: a non-null result means that rendering was scheduled, and the
    // picture exists only once ready is emitted. The true returned below therefore says that the
    // capture has started, not that a file was written.
    const QSharedPointer<QQuickItemGrabResult> grab = item->grabToImage(QSize(width, height));
    if (!grab) {
        logWarn("FontSettingsController::captureDevScreenshot: item->grabToImage returned null");
        return false;
    }
    QPointer<FontSettingsController> self(this);
    // The grab result stays alive until its ready notification is handled,
    // and is let go after it.
    auto* keep = new QSharedPointer<QQuickItemGrabResult>(grab);
    connect(grab.data(), &QQuickItemGrabResult::ready, this, [self, keep, path, width, height] {
        // A local reference for the work below. The one behind keep is dropped from the event
        // loop, after this handler has returned, so the object emitting ready is not destroyed in
        // the middle of its own signal.
        const QSharedPointer<QQuickItemGrabResult> result = *keep;
        QTimer::singleShot(0, [keep] { delete keep; });
        if (!self)
            return;
        // The clipboard is filled only after the file was written, so a failed save leaves the
        // user's clipboard as it was.
        if (result->saveToFile(path)) {
            QGuiApplication::clipboard()->setImage(result->image());
            self->triggerToast(QStringLiteral("Hi-Res (%1x%2) saved to Desktop & Clipboard!").arg(width).arg(height));
            logInfo(("FontSettingsController: Hi-Res screenshot captured & saved: " + path).toStdString());
        } else {
            logWarn(("FontSettingsController: Failed to save grab result to: " + path).toStdString());
            self->triggerToast(QStringLiteral("Failed to save screenshot file"));
        }
    });
    return true;
}
