#include "app/StagedStartup.h"

#include "activation/FontActivatorController.h"
#include "analysis/BackgroundJobQueue.h"
#include "app/ControllerServices.h"
#include "app/EngineLinks.h"
#include "app/FirstCardProbe.h"
#include "app/FirstSpecimenProbe.h"
#include "app/MainWindowChrome.h"
#include "app/StartupContext.h"
#include "library/organisation/CollectionStore.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/organisation/OrganisationBackup.h"
#include "connectors/HostConnectorController.h"
#include "db/FontCache.h"
#include "db/FontDatabase.h"
#include "library/DirectoryWatcher.h"
#include "library/FontDiscovery.h"
#include "matcher/FontMatcherController.h"
#include "platform/CrashReporter.h"
#include "platform/Logger.h"
#include "render/SpecimenDatabase.h"
#include "settings/FontSettingsController.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <chrono>

namespace {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

void showDatabaseNotice(StartupContext* ctx);

void progress(StartupContext* ctx, int value, const char* text)
{
    ctx->catalogModel->setStartupProgress(value, QString::fromUtf8(text));
}

void logQmlErrors(const QList<QQmlError>& errors)
{
    for (const QQmlError& e : errors)
        logError("QML Error: " + e.toString().toStdString());
}

void runStage1Worker(FontCatalogModel* model, FontMatcherController* matcher, CancelFlag cancel,
                     StartupContext* ctx)
{
    CrashReporter::installThreadStack();
    auto cancelled = [&cancel] { return cancel->load(); };
    if (cancelled())
        return;
    logInfo("Stage 1 Worker: Initializing FontDatabase & SQLite indexes in background...");
    if (!EngineLinks::initializeFontDatabase()) {
        // No catalogue in another place: the user is told what is wrong
        // with which path, and start-up ends there.
        const QString text = QStringLiteral("Kernova could not open its font catalogue.\n\n") +
                             EngineLinks::fontDatabaseOpenError();
        QMetaObject::invokeMethod(
            model,
            [ctx, cancel, text] {
                if (!cancel->load())
                    failStartup(ctx, text);
            },
            Qt::QueuedConnection);
        return;
    }
    if (QString notice = EngineLinks::fontDatabaseNotice(); !notice.isEmpty())
        QMetaObject::invokeMethod(
            model,
            [ctx, cancel, notice] {
                if (!cancel->load())
                    ctx->databaseNotice = notice;
            },
            Qt::QueuedConnection);

    if (cancelled())
        return;
    QMetaObject::invokeMethod(matcher, &FontMatcherController::refreshIndexedCount, Qt::QueuedConnection);
    QMap<QString, QStringList> tagMap = EngineLinks::readFontTagMap();

    if (cancelled())
        return;
    QMetaObject::invokeMethod(
        model,
        [model, cancel] {
            if (!cancel->load())
                model->setStartupProgress(20, QStringLiteral("Stage 1/3: Connecting specimen cache & collections..."));
        },
        Qt::QueuedConnection);
    SpecimenDatabase::instance().initialize();
    // False on a first start (no file yet); a file that does not read is
    // kept aside and logged by load() itself, and the defaults are used.
    (void)CollectionStore::instance().load();
    installOrganisationBackupHooks(Kernova::FontDatabase::getInstance(), CollectionStore::instance());
    // Discovery reads and stores through the catalogue's cache from now on,
    // before the first scan and the watched folders' look below.
    Kernova::DiscoveryServices discovery = Kernova::discoveryServices();
    discovery.cache = &ControllerServices::fontCache();
    Kernova::setDiscoveryServices(std::move(discovery));
    // On a first start the installed fonts are discovered while the rest of
    // start-up runs, so that the workspace opens on a full catalogue. The
    // scan starts from here, not from the GUI thread, which may be busy with
    // the splash's first frame, and after the organisation store has read
    // the user's own storage folders, which the scan leaves out.
    Kernova::FontDatabase& db = Kernova::FontDatabase::getInstance();
    if (firstScanNeeded(db) && !cancelled()) {
        if (!db.saveAppConfig(kFirstScanPendingKey, "1"))
            logWarn("Main: Could not note that the first font scan runs; a scan cut short is not repeated.");
        ctx->firstScanRunning.store(true);
        // Connected before the scan starts, so before its load can land
        // (events to the GUI thread keep their order): the scan's own load,
        // when it lands before the workspace exists, is the workspace's first.
        QMetaObject::invokeMethod(
            model,
            [model, ctx] {
                QObject::connect(
                    model, &FontCatalogModel::initialLoadCompleted, model,
                    [ctx] {
                        if (!ctx->workspaceRoot)
                            ctx->catalogueLoadedEarly = true;
                    },
                    Qt::SingleShotConnection);
            },
            Qt::QueuedConnection);
        model->scanEmptyCatalogue();
    }

    if (cancelled())
        return;
    const std::vector<std::string> folders = CollectionStore::instance().getWatchedFolders();
    logInfo("Main: Watched folders count: " + std::to_string(folders.size()));
    // With auto-scan off the folders are watched but their changes are not
    // followed; turning it on looks at them then.
    const bool followFolders = !ctx->settingsController || ctx->settingsController->autoSyncFolders();
    ControllerServices::folderWatcher().setFollowing(followFolders);
    ControllerServices::folderWatcher().setWatchedFolders(folders);
    // Fonts added while the program was closed, and files removed meanwhile:
    // each watched folder is looked at whole once (unchanged files cost a
    // catalogue lookup each).
    if (followFolders)
        ControllerServices::folderWatcher().reconcileWatchedFolders();
    else
        logInfo("Main: Auto-scan is off; watched folders are not reconciled.");
    for (const std::string& folder : folders) {
        if (cancelled())
            break;
        EngineLinks::syncFolderFontCount(folder);
    }

    if (cancelled())
        return;
    model->refreshWatchedFoldersCache();
    QMetaObject::invokeMethod(
        model, [ctx, tagMap = std::move(tagMap)] { onStage1Completed(ctx, tagMap); }, Qt::QueuedConnection);

    // Recount every folder row once the first reads have settled.
    for (int i = 0; i < 20 && !cancelled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!cancelled())
        EngineLinks::resyncFolderFontCounts();
}

}  // namespace

namespace {

// Starts compiling the workspace document in the background; stage 3 then
// creates it once it is ready (and the earlier stages are done).
void beginWorkspaceCompile(StartupContext* ctx)
{
    if (ctx->workspaceComponent || !ctx->mainEngine || ctx->mainDocumentUrl.isEmpty())
        return;
    auto* component =
        new QQmlComponent(ctx->mainEngine, ctx->mainDocumentUrl, QQmlComponent::Asynchronous, ctx->mainEngine);
    ctx->workspaceComponent = component;
    // The engine's destruction at exit can still report a status; by then
    // the cancel flag is set.
    const CancelFlag cancel = ctx->cancelFlag;
    QObject::connect(component, &QQmlComponent::statusChanged, component, [ctx, component, cancel] {
        if (!cancel->load() && ctx->stage3Started)
            onWorkspaceComponentStatus(ctx, component);
    });
}

}  // namespace

void startStage1(StartupContext* ctx)
{
    if (ctx->stage1Started)
        return;
    ctx->stage1Started = true;
    logInfo("Main: Starting Stage 1: Asynchronous SQLite Core Database & Service Verification...");
    progress(ctx, 10, "Stage 1/3: Initializing database & font cache...");
    beginWorkspaceCompile(ctx);
    try {
        ctx->stage1Thread = std::thread(runStage1Worker, ctx->catalogModel, ctx->matcherController, ctx->cancelFlag, ctx);
    } catch (const std::exception& e) {
        // Without a worker the library state cannot be read; the program
        // still opens (empty) rather than stalling on the splash.
        logError(std::string("Main: Stage 1 thread could not be started: ") + e.what());
        QMetaObject::invokeMethod(
            ctx->catalogModel, [ctx] { onStage1Completed(ctx, {}); }, Qt::QueuedConnection);
    }
}

void onStage1Completed(StartupContext* ctx, const QMap<QString, QStringList>& fontTagMap)
{
    if (ctx->cancelFlag->load())
        return;
    progress(ctx, 30, "Stage 1/3: Core database & services ready.");
    ctx->catalogModel->applyFontTagMap(fontTagMap);
    ctx->catalogModel->notifyWatchedFoldersChanged();
    ctx->catalogModel->notifyOrganisationChanged();
    const CancelFlag cancel = ctx->cancelFlag;
    QTimer::singleShot(20, ctx->catalogModel, [ctx, cancel] {
        if (!cancel->load())
            startStage2(ctx);
    });
}

int restoreProgressValue(int current, int total)
{
    if (total <= 0)
        return 65;
    return 35 + current * 30 / total;
}

void startStage2(StartupContext* ctx)
{
    if (ctx->stage2Started)
        return;
    ctx->stage2Started = true;
    logInfo("Main: Stage 1 complete. Starting Stage 2: Active Font Restoration (fontconfig session)...");
    progress(ctx, 35, "Stage 2/3: Checking active font sessions...");
    const CancelFlag cancel = ctx->cancelFlag;
    if (ctx->settingsController && ctx->settingsController->persistentRestore() && ctx->activatorController) {
        ctx->activatorController->restoreStartupFontsProgressive(
            [ctx, cancel](int current, int total) {
                if (cancel->load() || ctx->stage3Started)
                    return;
                ctx->catalogModel->setStartupProgress(
                    restoreProgressValue(current, total),
                    QStringLiteral("Stage 2/3: Restoring active font %1 of %2...").arg(current).arg(total));
            },
            [ctx, cancel] {
                if (!cancel->load())
                    onStage2RestoreFinished(ctx);
            },
            false, false);
        QTimer::singleShot(180, ctx->catalogModel, [ctx, cancel] {
            if (!cancel->load())
                continueToStage3(ctx);
        });
    } else {
        progress(ctx, 65, "Stage 2/3: Session fonts synchronized.");
        QTimer::singleShot(30, ctx->catalogModel, [ctx, cancel] {
            if (!cancel->load())
                startStage3(ctx);
        });
    }
}

void onStage2RestoreFinished(StartupContext* ctx)
{
    logInfo("Main: Stage 2 font session synchronization finished.");
    if (ctx->stage3Started)
        return;
    progress(ctx, 65, "Stage 2/3: Session fonts synchronized.");
    const CancelFlag cancel = ctx->cancelFlag;
    QTimer::singleShot(30, ctx->catalogModel, [ctx, cancel] {
        if (!cancel->load())
            startStage3(ctx);
    });
}

void continueToStage3(StartupContext* ctx)
{
    if (ctx->stage3Started)
        return;
    logInfo("Main: Continuing to Stage 3 while the font session restore completes in background.");
    progress(ctx, 65, "Stage 2/3: Font session restore running in background.");
    startStage3(ctx);
}

void startStage3(StartupContext* ctx)
{
    if (ctx->stage3Started)
        return;
    ctx->stage3Started = true;
    logInfo("Main: Starting Stage 3: Workspace UI Pre-warming (Asynchronous background compilation)...");
    progress(ctx, 75, "Stage 3/3: Preparing workspace interface...");
    // A first scan still running: its stored fonts load while the workspace
    // is built, which then opens on them.
    if (ctx->catalogModel->isFolderScanRunning())
        onWorkspaceWaitsForFirstScan(ctx);
    beginWorkspaceCompile(ctx);
    QQmlComponent* component = ctx->workspaceComponent;
    if (component && (component->isReady() || component->isError())) {
        onWorkspaceComponentStatus(ctx, component);
        return;
    }
    // Not ready yet: its status change, from here on, creates the workspace.
    QCoreApplication::processEvents();
}

void failStartup(StartupContext* ctx)
{
    failStartup(ctx, ctx->liveMode
                         ? QStringLiteral("Failed to load user interface components from:\n") +
                               ctx->mainDocumentUrl.toString() +
                               QStringLiteral("\n\nPlease inspect debug.log for detailed QML syntax or loading "
                                              "diagnostics.")
                         : QStringLiteral("Kernova could not start properly. Please restart the application or "
                                          "reinstall the latest version."));
}

void failStartup(StartupContext* ctx, const QString& text)
{
    // Stage 1 may fail while main still sets up the splash, before the event
    // loop runs: neither exit() nor a quit request (which would close the
    // dialog) reaches a loop that has not started, so both wait for it.
    if (QThread::currentThread()->loopLevel() == 0) {
        QTimer::singleShot(0, QCoreApplication::instance(), [ctx, text] { failStartup(ctx, text); });
        return;
    }
    logError("Main: Start-up ended: " + text.toStdString());
    if (ctx->showStartupError)
        ctx->showStartupError(text);
    QCoreApplication::exit(-1);
}

void onWorkspaceComponentStatus(StartupContext* ctx, QQmlComponent* component)
{
    if (ctx->cancelFlag->load())
        return;
    if (component->isError()) {
        logError("QQmlComponent failed to compile: " + component->errorString().toStdString());
        logQmlErrors(component->errors());
        failStartup(ctx);
        return;
    }
    if (!component->isReady())
        return;
    logInfo("QQmlComponent compiled successfully in background thread. Creating workspace root object...");
    progress(ctx, 85, "Stage 3/3: Initializing workspace layout...");
    QCoreApplication::processEvents();
    // A tray start keeps the workspace hidden from its creation on.
    QObject* root = ctx->startHidden
        ? component->createWithInitialProperties({{QStringLiteral("visible"), false}})
        : component->create();
    if (!root) {
        logError("QQmlComponent failed to create root object: " + component->errorString().toStdString());
        logQmlErrors(component->errors());
        // Nothing would ever replace the splash: end start-up like the other
        // start-up failures do.
        failStartup(ctx);
        return;
    }
    QQmlEngine::setObjectOwnership(root, QQmlEngine::CppOwnership);
    ctx->workspaceRoot = root;
    setupRootWindow(ctx, root, ctx->mainDocumentUrl);
    progress(ctx, 90, "Stage 3/3: Loading font catalog...");
    QCoreApplication::processEvents();
    if (ctx->catalogueLoadedEarly) {
        logInfo("Main: Catalog loaded by the first font scan.");
        onInitialLoadCompleted(ctx);
        return;
    }
    QObject::connect(ctx->catalogModel, &FontCatalogModel::initialLoadCompleted, ctx->catalogModel,
                     [ctx] { onInitialLoadCompleted(ctx); }, Qt::SingleShotConnection);
    // The first start's scan ends with a load of its own: the workspace
    // waits for that one, or for the first fonts the scan stores, instead of
    // showing the catalogue still empty.
    if (ctx->catalogModel->isFolderScanRunning()) {
        logInfo("Main: Waiting for the first font scan to load the catalog...");
        onWorkspaceWaitsForFirstScan(ctx);
        return;
    }
    ctx->catalogModel->loadFromDatabase();
}

void setupRootWindow(StartupContext* ctx, QObject* root, const QUrl& url)
{
    if (ctx->rootWindowReady)
        return;
    if (!root) {
        logError("QQmlApplicationEngine failed to create root object from: " + url.toString().toStdString());
        failStartup(ctx);
        return;
    }
    ctx->rootWindowReady = true;
    logInfo("QQmlApplicationEngine loaded root object successfully: " + url.toString().toStdString());
    if (url != ctx->mainDocumentUrl)
        return;
    logInfo(std::string("Root QObject meta-class: ") + root->metaObject()->className());
    auto* window = qobject_cast<QQuickWindow*>(root);
    ctx->mainWindow = window;
    logInfo(std::string("Cast to QQuickWindow*: ") + (window ? "SUCCESS" : "FAILED"));
    if (!window)
        return;
    if (ctx->shadowFilter) {
        ctx->shadowFilter->setWindow(window);
        ctx->shadowFilter->watchClosing(window);
    }
    // Heard from the first frame on: the catalogue may be loaded before the
    // window draws at all, and then that first frame is the one to reveal.
    QObject::disconnect(ctx->frameSwappedConnection);
    if (!ctx->workspaceRevealed)
        ctx->frameSwappedConnection =
            QObject::connect(window, &QQuickWindow::frameSwapped, ctx->catalogModel, [ctx] { onFrameSwapped(ctx); });
    if (Logger::getInstance().writes("DEBUG", "app")) {
        watchForFirstSpecimen(window);
        watchFirstCard(window, ctx->catalogModel);
    }
    applyMainWindowChrome(window, ctx->savedGeometry, !ctx->startHidden);
    logInfo("Native window id: " + std::to_string(window->winId()));
}

void onInitialLoadCompleted(StartupContext* ctx)
{
    logInfo("Main: Initial catalog load completed. Revealing workspace...");
    ctx->initialLoadCompleted = true;
    if (ctx->startHidden || !ctx->mainWindow) {
        revealWorkspace(ctx);
    } else {
        ctx->mainWindow->show();
        // Every frame of a catalogue loaded before the window existed showed
        // it: one already drawn reveals now, not a frame later.
        if (ctx->catalogueLoadedEarly && ctx->firstFrameSwapped) {
            logInfo("Main: First GPU frame already rendered with the catalog. Revealing workspace...");
            revealWorkspace(ctx);
        }
    }
    const CancelFlag cancel = ctx->cancelFlag;
    QTimer::singleShot(300, ctx->catalogModel, [ctx, cancel] {
        if (!cancel->load())
            revealWorkspace(ctx);
    });
}

void onFrameSwapped(StartupContext* ctx)
{
    if (!ctx->firstFrameSwapped) {
        ctx->firstFrameSwapped = true;
        logInfo("Main: Workspace window drew its first frame.");
    }
    if (ctx->workspaceRevealed || !ctx->initialLoadCompleted)
        return;
    logInfo("Main: First GPU frame rendered (frameSwapped). Revealing workspace...");
    revealWorkspace(ctx);
}

bool firstScanNeeded(Kernova::FontDatabase& db)
{
    if (db.getCatalogFontCount() == 0)
        return true;
    // Stored part by part, the first scan keeps what it read when the
    // program is closed before it ends: the next start scans again.
    if (db.getAppConfig(kFirstScanPendingKey) != "1")
        return false;
    logInfo("Main: The first font scan of an earlier start did not finish; scanning the installed fonts again.");
    return true;
}

void onSystemDiscoveryPartStored(StartupContext* ctx, std::size_t stored, bool finished)
{
    if (finished && ctx->firstScanRunning.exchange(false) &&
        !Kernova::FontDatabase::getInstance().saveAppConfig(kFirstScanPendingKey, "0"))
        logWarn("Main: Could not note that the first font scan finished; the next start scans again.");
    const CancelFlag cancel = ctx->cancelFlag;
    QMetaObject::invokeMethod(
        ctx->catalogModel,
        [ctx, cancel, stored] {
            if (!cancel->load())
                onFirstScanPartStored(ctx, stored);
        },
        Qt::QueuedConnection);
}

void onFirstScanPartStored(StartupContext* ctx, std::size_t stored)
{
    ctx->firstScanStored = stored;
    if (ctx->workspaceWaitsForFirstScan)
        showFirstScanSoFar(ctx);
}

void onWorkspaceWaitsForFirstScan(StartupContext* ctx)
{
    ctx->workspaceWaitsForFirstScan = true;
    if (ctx->firstScanStored > 0)
        showFirstScanSoFar(ctx);
}

void showFirstScanSoFar(StartupContext* ctx)
{
    // Once: the scan's own load at its end shows the rest (its parts all
    // reach the GUI thread before its end does).
    if (ctx->firstScanShownEarly || ctx->workspaceRevealed)
        return;
    ctx->firstScanShownEarly = true;
    logInfo("Main: Opening the workspace on the " + std::to_string(ctx->firstScanStored) +
            " fonts the first scan has stored so far...");
    ctx->catalogModel->loadFromDatabase();
}

void revealWorkspace(StartupContext* ctx)
{
    if (ctx->workspaceRevealed)
        return;
    ctx->workspaceRevealed = true;
    QObject::disconnect(ctx->frameSwappedConnection);
    logInfo("Main: Initiating transition to Main Workspace...");
    progress(ctx, 100, "Ready!");
    ctx->catalogModel->markStartupComplete();
    QCoreApplication::processEvents();
    const CancelFlag cancel = ctx->cancelFlag;
    if (ctx->startHidden) {
        logInfo("Login start (--startup): Main workspace kept hidden in System Tray.");
        if (ctx->mainWindow)
            ctx->mainWindow->hide();
        if (ctx->splashWindow)
            ctx->splashWindow->close();
        Kernova::BackgroundJobQueue::instance()->scheduleStartup(3500);
        QTimer::singleShot(1500, ctx->catalogModel, [] { broadcastDeferredFontChange(); });
        if (ctx->hostConnectorController) {
            HostConnectorController* host = ctx->hostConnectorController;
            QTimer::singleShot(3500, host, [host] { host->startHostServices(); });
        }
        // The account check, which may ask the user, waits for the window too.
        if (ctx->mainWindow && ctx->settingsController)
            QObject::connect(ctx->mainWindow.data(), &QWindow::visibleChanged, ctx->settingsController,
                             [ctx, cancel](bool visible) {
                                 if (visible && !cancel->load())
                                     ctx->settingsController->checkAccountAtStart();
                             });
        // The database's notice waits until the user first opens the window.
        if (ctx->mainWindow && !ctx->databaseNotice.isEmpty())
            QObject::connect(
                ctx->mainWindow.data(), &QWindow::visibleChanged, ctx->mainWindow.data(),
                [ctx, cancel](bool visible) {
                    if (visible && !cancel->load())
                        showDatabaseNotice(ctx);
                });
        return;
    }
    QTimer::singleShot(100, ctx->catalogModel, [ctx, cancel] {
        if (!cancel->load())
            fadeOutSplash(ctx);
    });
}

void fadeOutSplash(StartupContext* ctx)
{
    if (ctx->splashWindow)
        QMetaObject::invokeMethod(ctx->splashWindow.data(), "startFadeOut");
    const CancelFlag cancel = ctx->cancelFlag;
    QTimer::singleShot(180, ctx->catalogModel, [ctx, cancel] {
        if (!cancel->load())
            presentMainWindow(ctx);
    });
}

namespace {

// Tells the user, once the workspace is up, what the database reported at
// start (a damaged catalogue kept aside and replaced). Once.
void showDatabaseNotice(StartupContext* ctx)
{
    if (ctx->databaseNotice.isEmpty())
        return;
    logWarn("Main: Database notice shown to the user: " + ctx->databaseNotice.toStdString());
    emit ctx->catalogModel->folderSyncToast(ctx->databaseNotice, QStringLiteral("warning"),
                                            QStringLiteral("warning"));
    ctx->databaseNotice.clear();
}

}  // namespace

void presentMainWindow(StartupContext* ctx)
{
    showDatabaseNotice(ctx);
    if (QQuickWindow* w = ctx->mainWindow) {
        w->setFlags(w->flags() & ~Qt::WindowStaysOnTopHint);
        w->show();
        w->raise();
        w->requestActivate();
        logInfo("Main application window presented to user smoothly.");
        Kernova::BackgroundJobQueue::instance()->scheduleStartup(3500);
        QTimer::singleShot(1500, ctx->catalogModel, [] { broadcastDeferredFontChange(); });
        if (ctx->hostConnectorController)
            QTimer::singleShot(3500, ctx->hostConnectorController, [ctx] { startHostServicesStaggered(ctx); });
        FontCatalogModel* model = ctx->catalogModel;
        QTimer::singleShot(4500, model, [model] { model->loadGoogleFontsCatalog(); });
        logInfo("Main: Event-driven host connector active. Waiting for host document events.");
        // The catalogue is open and the window shows: an account switch can
        // archive the library and ask the user.
        if (ctx->settingsController)
            ctx->settingsController->checkAccountAtStart();
    }
    if (QWindow* splash = ctx->splashWindow) {
        splash->setFlags(splash->flags() & ~Qt::WindowStaysOnTopHint);
        splash->close();
        // Released after this step has returned, never from inside it.
        if (ctx->releaseSplash)
            QTimer::singleShot(0, ctx->catalogModel, ctx->releaseSplash);
    }
}

void broadcastDeferredFontChange()
{
    logInfo("Main: Announcing the start's font changes to the session (fontconfig rescan)...");
    EngineLinks::broadcastFontChange();
}

void startHostServicesStaggered(StartupContext* ctx)
{
    logInfo("Main: Staggered step 2: Starting host connector services (IPC & Affinity)...");
    ctx->hostConnectorController->startHostServices();
}

void onDirectoryWatcherChanges(FontCatalogModel* model, const std::vector<std::string>& added,
                               const std::vector<std::string>& removed)
{
    logInfo("DirectoryWatcher detected changes: " + std::to_string(added.size()) + " added/modified, "
            + std::to_string(removed.size()) + " removed.");
    model->queueIncrementalChanges(added, removed);
}
