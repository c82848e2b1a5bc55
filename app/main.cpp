// Kernova's entry point: the offscreen colour rendering mode, the
// classification sheet export for the training tools, or the interactive
// application with its staged start-up and orderly shut-down.
#include "activation/FontActivatorController.h"
#include "analysis/BackgroundJobQueue.h"
#include "analysis/ClassificationSheetsExport.h"
#include "analysis/FontClassificationWorker.h"
#include "analysis/FontFingerprintWorker.h"
#include "app/AppServices.h"
#include "app/BackupCatalogLink.h"
#include "app/CommandLine.h"
#include "app/ConnectorCatalogLink.h"
#include "app/ConnectorConnectionService.h"
#include "app/ForwardedStartNote.h"
#include "app/ImageProviderAlias.h"
#include "app/LiveReloadFilter.h"
#include "app/MainEngine.h"
#include "app/MainWindowChrome.h"
#include "app/OrderlyShutdown.h"
#include "app/QtMessageRouting.h"
#include "app/RenderColrMode.h"
#include "app/SpecimenRulesForViews.h"
#include "app/StagedStartup.h"
#include "app/StartupContext.h"
#include "app/SystemColorSchemeWatcher.h"
#include "app/Theme.h"
#include "app/WidgetPalette.h"
#include "app/ThemeChoice.h"
#include "app/UiFonts.h"
#include "activation/FontActivator.h"
#include "catalog/CollectionStore.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/folders/FolderServices.h"
#include "catalog/organisation/FontLicenseStore.h"
#include "connectors/HostConnectorController.h"
#include "app/DoctorCatalogLink.h"
#include "doctor/FontDoctorController.h"
#include "library/DirectoryWatcher.h"
#include "app/MatcherCatalogLink.h"
#include "matcher/FontMatcherController.h"
#include "matcher/MatcherShownImageProvider.h"
#include "platform/CompositingManager.h"
#include "platform/CrashReporter.h"
#include "platform/FreedMemory.h"
#include "platform/HangWatchdog.h"
#include "platform/LinkedFontSessionTable.h"
#include "platform/InterfaceRenderer.h"
#include "platform/Logger.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/TerminationSignals.h"
#include "app/CompareCatalogLink.h"
#include "app/PrintCatalogLink.h"
#include "app/SettingsFolderLink.h"
#include "print/FontCompareController.h"
#include "print/PrintPreviewImageProvider.h"
#include "print/SpecimenPrintController.h"
#include "render/FontColorImageProvider.h"
#include "render/SpecimenProbes.h"
#include "render/SpecimenWarmupWorker.h"
#include "settings/FontSettingsController.h"
#include "settings/SettingsFiles.h"
#include "updater/UpdateInstaller.h"

#include <algorithm>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QSslSocket>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <memory>

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

#ifdef KERNOVA_DEVELOPMENT_BUILD
constexpr bool kDevelopmentBuild = true;
#else
constexpr bool kDevelopmentBuild = false;
#endif

constexpr const char* kVersion = "1.0.0";

// The first existing file of `candidates` relative to the application folder.
QString firstExisting(const QString& appDir, std::initializer_list<const char*> candidates)
{
    for (const char* rel : candidates) {
        const QString path = QDir::cleanPath(appDir + QLatin1Char('/') + QLatin1String(rel));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// QML modules come from the installed Qt and the program's resources, never
// from the folder the executable happens to sit in.
void dropApplicationFolderImports(QQmlEngine& engine, const QString& appDir)
{
    QStringList paths = engine.importPathList();
    paths.removeAll(appDir);
    paths.removeAll(QDir::cleanPath(appDir));
    engine.setImportPathList(paths);
}

void applyThemeFromSettings(FontSettingsController* settings)
{
    applyThemeChoice(*Theme::instance(), settings->themeMode(), settings->customThemeJson());
}

void onSystemColorSchemeChanged()
{
    followSystemColorScheme(*Theme::instance());
}

void logStartupBanner()
{
    logInfo(("Available TLS Backends: " + QSslSocket::availableBackends().join(QStringLiteral(", "))).toStdString());
    logInfo(("Active TLS Backend: " + QSslSocket::activeBackend()).toStdString());
    logInfo(std::string("QSslSocket::supportsSsl() = ") + (QSslSocket::supportsSsl() ? "TRUE" : "FALSE"));
    logInfo(std::string(50, '='));
    logInfo(std::string("Kernova v") + kVersion + " Starting Up...");
    logInfo("Platform: Linux " + QSysInfo::currentCpuArchitecture().toStdString() + " (" +
            QGuiApplication::platformName().toStdString() +
            "); specimens: FreeType + HarfBuzz; colour glyphs: FreeType COLR/CPAL.");
}

// Shows `text` in a message box of a child process of its own and returns at
// once: the start that gives up ends now, whether or not anyone is there to
// close the box (which closes itself after 30 s).
void showNoticeDetached(int argc, char** argv, const QString& text)
{
    const pid_t child = ::fork();
    if (child != 0)
        return;  // the parent (or a failed fork: the message is on stderr already)
    ::setsid();
    // The box holds no pipe of whoever started us open.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    qInstallMessageHandler(nullptr);  // the log belongs to the parent
    {
        QApplication notice(argc, argv);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Kernova"), text, QMessageBox::Ok);
        QTimer::singleShot(30000, &box, &QMessageBox::accept);
        box.exec();
    }
    ::_exit(0);
}

// Whether the application object will find a window system: a platform
// without one (offscreen and the like) asked for, a Wayland socket named, or
// an X server that accepts a connection on DISPLAY.
bool windowSystemReachable(const QStringList& args)
{
    if (args.contains(QStringLiteral("-platform")))
        return true;  // Qt's own switch: Qt reads and reports it
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0).trimmed();
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) && !platform.startsWith(QLatin1String("wayland")))
        return true;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !platform.startsWith(QLatin1String("xcb")))
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return reached;
}

// An update cut short (the updater killed, a full disk) is finished or rolled
// back before anything more is read from the program's folder.
void recoverInterruptedUpdate()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return;
    std::string message;
    switch (Kernova::Updater::recoverInterruptedInstall(self.parent_path(), &message)) {
    case Kernova::Updater::Recovery::Nothing:
        break;
    case Kernova::Updater::Recovery::Failed:
        logError("Main: " + message);
        break;
    default:
        logWarn("Main: " + message);
        break;
    }
}

int runInteractive(int argc, char** argv, const QStringList& args)
{
    // 1. Crash reports and Qt message routing before anything else.
    CrashReporter::install();
    qInstallMessageHandler(qtMessageHandler);

    // 2. One instance per session. The log belongs to the instance that runs:
    // a start that only forwards its request never opens it (no session of
    // its own in the running instance's log).
    Kernova::Platform::SingleInstanceGuard instanceGuard;
    const auto instance = instanceGuard.acquire(QStringLiteral("restore"));
    if (instance == Kernova::Platform::SingleInstanceGuard::Result::Forwarded) {
        noteForwardedStart("Main: Kernova is already running; asked the running instance to come forward.");
        return 0;
    }
    // The log is the first process-wide object, so it is the last one
    // destroyed and every exit-time clean-up can still write to it.
    Logger::getInstance();
    switch (instance) {
    case Kernova::Platform::SingleInstanceGuard::Result::PrimaryAfterStale:
        logWarn("Main: Stale single-instance mutex detected without active window. Continuing launch...");
        break;
    case Kernova::Platform::SingleInstanceGuard::Result::Unguarded:
        logWarn("Main: Single-instance lock unavailable (no private runtime folder); continuing without it.");
        break;
    case Kernova::Platform::SingleInstanceGuard::Result::Forwarded:
    case Kernova::Platform::SingleInstanceGuard::Result::Primary:
        break;
    case Kernova::Platform::SingleInstanceGuard::Result::NotResponding: {
        const QString text = Kernova::Platform::SingleInstanceGuard::notRespondingMessage();
        logWarn("Main: " + text.toStdString());
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::fflush(stderr);
        showNoticeDetached(argc, argv, text);
        return 1;
    }
    }
    recoverInterruptedUpdate();

    // Pictures and other large blocks go back to the system when freed.
    Kernova::Platform::returnLargeBlocksWhenFreed();

    // 3. Application object. Plug-ins come only from the installed Qt.
    QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    auto app = std::make_unique<QApplication>(argc, argv);
    auto shadowFilter = std::make_unique<FramelessShadowFilter>();
    QApplication::setApplicationName(QStringLiteral("Kernova"));
    QApplication::setOrganizationName(QStringLiteral("Kernova"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Assets/app.ico")));
    QApplication::setQuitOnLastWindowClosed(false);
    // Freed memory is trimmed on the GUI thread, once work has settled.
    (void)Kernova::Platform::FreedMemoryTrim::instance();
    instanceGuard.startServing();
    QObject::connect(&instanceGuard, &Kernova::Platform::SingleInstanceGuard::commandReceived, shadowFilter.get(),
                     [filter = shadowFilter.get()](const QString& cmd) { filter->handleInstanceCommand(cmd); });
    auto terminationSignals = std::make_unique<Kernova::Platform::TerminationSignals>();
    // A request that arrives while start-up still runs outside the event loop
    // (where quit() has no effect) is kept and served once the loop runs.
    bool terminationPending = false;
    QObject::connect(terminationSignals.get(), &Kernova::Platform::TerminationSignals::terminationRequested, app.get(),
                     [&terminationPending](int sig) {
                         logInfo("Main: Termination signal " + std::to_string(sig) + " received; quitting...");
                         terminationPending = true;
                         QCoreApplication::quit();
                     });
    const QString appDir = QCoreApplication::applicationDirPath();

    // 4. Interface fonts.
    registerUiFonts(appDir);

    // 6. TLS backend.
    if (QSslSocket::availableBackends().contains(QStringLiteral("openssl")))
        QSslSocket::setActiveBackend(QStringLiteral("openssl"));

    // 7. Quick Controls style.
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // 8. Process-wide services.
    Logger::getInstance().init();
    CrashReporter::install();
    HangWatchdog::getInstance().start(0);

    // 9.
    logStartupBanner();

    // The interface's renderer, before any window exists: without a graphics
    // processor, Qt Quick's software renderer (see platform/InterfaceRenderer.h).
    if (Kernova::Platform::interfaceWantsSoftwareRenderer(
            [](const char* name) { return qEnvironmentVariable(name).toStdString(); })) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        logInfo("Main: No graphics processor can be opened: the interface is drawn by Qt Quick's software renderer.");
    }

    // 10. First command-line pass.
    StartupContext ctx;
    const ModeSwitches modes = readModeSwitches(args, qEnvironmentVariableIsSet("KERNOVA_LIVE"), kDevelopmentBuild);
    ctx.liveMode = modes.liveMode;
    ctx.startHidden = modes.startHidden;
    ctx.showStartupError = [](const QString& text) {
        QMessageBox::critical(nullptr, QStringLiteral("Kernova Startup Error"), text);
    };

    // Qt's font engine asks FreeType for colour glyphs, whose SVG reader
    // follows a damaged index outside the file: such a font is activated but
    // never added to this process's fonts.
    Kernova::Platform::LinkedFontSessionTable::setProcessFontScreen([](const QByteArray& bytes) {
        return Kernova::bytesHaveSoundSvgIndex(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    });

    // 11. Catalogue model. The settings store is screened first: the model
    // opens it, and a pipe or a huge file there would hold the start for ever.
    Kernova::Settings::screenSettingsStore(Kernova::Settings::settingsStorePath());
    logInfo("Main: Initializing FontCatalogModel...");
    auto model = std::make_unique<FontCatalogModel>();
    model->setStartupProgress(10, QStringLiteral("Starting Kernova..."));

    // The user's theme from the first frame on: the splash follows it too.
    applyStoredThemeChoice(*Theme::instance());

    // 14. Theme and typography warm-up.
    Theme::instance();
    (void)QFontMetrics(QFont(QStringLiteral("Plus Jakarta Sans"))).horizontalAdvance(QStringLiteral("Kernova Typography"));
    model->setStartupProgress(5, QStringLiteral("Stage 1/3: Initializing typography engine..."));
    QCoreApplication::processEvents();

    // 15. Controllers.
    logInfo("Main: Initializing FontActivatorController...");
    auto activator = std::make_unique<FontActivatorController>();
    logInfo("Main: FontActivatorController initialized.");
    logInfo("Main: Initializing FontMatcherController...");
    auto matcher = std::make_unique<FontMatcherController>();
    linkMatcherToCatalog(*matcher, *model);
    logInfo("Main: FontMatcherController initialized.");
    logInfo("Main: Initializing FontDoctorController...");
    auto doctor = std::make_unique<FontDoctorController>();
    Kernova::linkDoctorToCatalogue(*doctor, CollectionStore::instance(), *model);
    logInfo("Main: FontDoctorController initialized.");
    logInfo("Main: Initializing FontCompareController...");
    auto compare = std::make_unique<FontCompareController>();
    auto compareCatalog = std::make_unique<CompareCatalogLink>(model.get(), compare.get());
    logInfo("Main: FontCompareController initialized.");
    logInfo("Main: Initializing FontSettingsController...");
    auto settings = std::make_unique<FontSettingsController>();
    logInfo("Main: FontSettingsController initialized.");
    logInfo("Main: Initializing SpecimenPrintController...");
    auto printCatalog = std::make_unique<PrintCatalogLink>(model.get());
    auto print = std::make_unique<Kernova::SpecimenPrintController>();
    print->setCatalog(printCatalog.get());
    logInfo("Main: SpecimenPrintController initialized.");

    // 16.
    QObject::connect(activator.get(), &FontActivatorController::activeCountChanged, model.get(),
                     &FontCatalogModel::refreshActivationStates);
    QObject::connect(activator.get(), &FontActivatorController::activationStateChanged, model.get(),
                     [m = model.get()](const QString& path, bool on) { m->markFontActivated(path, on, {}, {}); });

    // 17.
    logInfo("Main: Initializing HostConnectorController...");
    auto host = std::make_unique<HostConnectorController>();
    host->initIPC();
    host->setCatalogModel(model.get());
    QObject::connect(host.get(), &HostConnectorController::fontAutoActivated, model.get(),
                     [m = model.get()](const QString& path, const QString& family, const QString& style) {
                         m->markFontActivated(path, true, family, style);
                     });
    // The connector controller applies catalogue rows through a narrow link.
    static ConnectorCatalogLink connectorCatalogLink(model.get());
    host->setCatalogLink(&connectorCatalogLink);
    logInfo("Main: HostConnectorController initialized with catalogModel linkage.");
    // The settings window restarts the connector server when its port changes.
    static ConnectorConnectionService connectionService;
    settings->setConnectionService(&connectionService);

    // 18. Discovery asks the activation engine and the organisation store;
    // the folder picker is the desktop's own dialog.
    {
        Kernova::DiscoveryServices discovery = Kernova::DiscoveryServices::platformDefaults();
        discovery.isFontActive = [](const std::string& path) { return FontActivator::getInstance().isFontActive(path); };
        discovery.isInternalStoragePath = [](const std::string& path) {
            return CollectionStore::instance().isInternalStoragePath(path);
        };
        if (const std::string adobeFonts = FontActivator::getInstance().getAdobeFontsDir(); !adobeFonts.empty())
            discovery.adobeRoot = std::filesystem::path(adobeFonts).parent_path();
        // The system discovery stores part by part: a first start's
        // workspace can open on the first fonts read.
        discovery.onPartStored = [c = &ctx](std::size_t stored, bool finished) {
            onSystemDiscoveryPartStored(c, stored, finished);
        };
        Kernova::setDiscoveryServices(std::move(discovery));
        CatalogFolderServices folders;
        folders.pickFolder = [](const QString& title) {
            return QFileDialog::getExistingDirectory(nullptr, title, QString(), QFileDialog::ShowDirsOnly);
        };
        model->setFolderServices(folders);
    }
    DirectoryWatcher::instance().setChangeCallback(
        [m = model.get()](const std::vector<std::string>& added, const std::vector<std::string>& removed) {
            onDirectoryWatcherChanges(m, added, removed);
        });

    // 19. Main engine.
    logInfo("Main: Initializing QQmlApplicationEngine...");
    auto engine = std::make_unique<QQmlApplicationEngine>();
    QObject::connect(engine.get(), &QQmlApplicationEngine::quit, app.get(), &QCoreApplication::quit);

    // 20. Initial theme, and later changes of the stored choice or the desktop's.
    applyThemeFromSettings(settings.get());
    followThemeInWidgets(*Theme::instance());  // the folder and file dialogs
    QObject::connect(settings.get(), &FontSettingsController::themeModeChanged, settings.get(),
                     [s = settings.get()] { applyThemeFromSettings(s); });
    QObject::connect(settings.get(), &FontSettingsController::customThemeJsonChanged, settings.get(),
                     [s = settings.get()] { applyThemeFromSettings(s); });
    auto colorSchemeWatcher = std::make_unique<SystemColorSchemeWatcher>();
    QObject::connect(colorSchemeWatcher.get(), &SystemColorSchemeWatcher::colorSchemeChanged, colorSchemeWatcher.get(),
                     &onSystemColorSchemeChanged, Qt::DirectConnection);

    // 21. Image providers (handed to the main engine in step 24).
    auto* colorProvider = new FontColorImageProvider(model.get());
    auto* previewProvider = new Kernova::PrintPreviewImageProvider();
    print->setPreviewProvider(previewProvider);

    // 22. Background workers.
    auto* warmup = new Kernova::SpecimenWarmupWorker(app.get());
    model->setWarmupWorker(warmup);
    // The visible rows' specimens are pre-rendered with everything their
    // cards' keys depend on, so the warm-up fills the cache the cards read.
    model->setWarmupViewportHandler([m = model.get(), warmup](int firstRow, int lastRow,
                                                              const QList<SpecimenWarmupRequest>& requests,
                                                              int marginBefore, int marginAfter, int startRow) {
        // Rows without a file send no request, so each request's row is
        // found by its file, in row order.
        QList<Kernova::SpecimenWarmupRequest> wanted;
        wanted.reserve(requests.size());
        int nextRow = startRow;
        const int endRow = std::max(firstRow, lastRow) + marginAfter;
        for (const SpecimenWarmupRequest& r : requests) {
            Kernova::SpecimenWarmupRequest w;
            w.filePath = r.filePath;
            w.lastWriteTime = r.lastWriteTime;
            w.fileSize = r.fileSize;
            w.isColorFont = r.isColorFont;
            w.previewText = r.previewText;
            w.targetHeight = r.targetHeight;
            Kernova::SpecimenFontRow row;
            for (int j = nextRow; j <= endRow && m->specimenRowSnapshot(j, row); ++j) {
                if (row.filePath == r.filePath) {
                    w.family = row.family;
                    w.style = row.style;
                    w.casing = row.casing;
                    w.axisValues = row.axisValues;
                    nextRow = j + 1;
                    break;
                }
            }
            wanted.append(std::move(w));
        }
        warmup->updateVisibleViewport(firstRow, lastRow, wanted, marginBefore, marginAfter, startRow);
    });
    model->setImageProvider(colorProvider);
    settings->setImageProvider(colorProvider);
    settings->setWarmupWorker(warmup);
    settings->setCatalogModel(model.get());
    // Portable backups: the catalogue as the restore and relink actions need it.
    settings->setBackupCatalogLink(new CatalogBackupLink(model.get(), settings.get()));
    // Watched folders: the settings' folder actions reach the catalogue.
    static SettingsFolderLink folderLink(model.get());
    settings->setFolderCatalogLink(&folderLink);
    // The cloud account is checked once the window shows (StagedStartup).
    auto* classifier = new Kernova::FontClassificationWorker(app.get());
    model->setClassificationWorker(classifier);
    auto* fingerprinter = new Kernova::FontFingerprintWorker(app.get());
    Kernova::BackgroundJobQueue::instance()->initialize(warmup, classifier, fingerprinter);

    // 23. Remaining connections.
    // A load replaces the rows: the memory of the old ones goes back to the
    // system once the loads have settled.
    QObject::connect(model.get(), &QAbstractItemModel::modelReset, app.get(),
                     [] { Kernova::Platform::FreedMemoryTrim::instance().requestSoon(); });
    QObject::connect(fingerprinter, &Kernova::FontFingerprintWorker::indexingBatchCommitted, matcher.get(),
                     &FontMatcherController::refreshIndexedCount, Qt::QueuedConnection);
    QObject::connect(fingerprinter, &Kernova::FontFingerprintWorker::indexingFinished, matcher.get(),
                     &FontMatcherController::refreshIndexedCount, Qt::QueuedConnection);
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit, app.get(),
                     [s = settings.get()] { onAboutToQuit(s); }, Qt::DirectConnection);
    QObject::connect(settings.get(), &FontSettingsController::databaseReset, model.get(),
                     &FontCatalogModel::rescanLibrary, Qt::DirectConnection);
    QObject::connect(settings.get(), &FontSettingsController::libraryRestored, model.get(),
                     &FontCatalogModel::loadFromDatabase, Qt::DirectConnection);
    QObject::connect(host.get(), &HostConnectorController::connectionStatusChanged, settings.get(),
                     &FontSettingsController::ipcStatusChanged);

    // 24. The main engine's imports, image providers and the objects of App.
    MainEngineObjects engineObjects;
    engineObjects.catalogModel = model.get();
    engineObjects.activator = activator.get();
    engineObjects.matcher = matcher.get();
    engineObjects.doctor = doctor.get();
    engineObjects.compare = compare.get();
    engineObjects.print = print.get();
    engineObjects.settings = settings.get();
    engineObjects.hostConnector = host.get();
    engineObjects.colorProvider = colorProvider;
    engineObjects.previewProvider = previewProvider;
    setUpMainEngine(*engine, engineObjects, appDir, app.get());

    // 25. Second command-line pass: the view the workspace opens on.
    const ViewSwitches view = readViewSwitches(args);
    if (view.filterMode)
        model->setFilterMode(*view.filterMode);
    if (view.searchQuery)
        model->setSearchQuery(*view.searchQuery);

    // 26. Main document.
    const QString liveDocument =
        ctx.liveMode ? firstExisting(appDir, {"../QML/AppWindow.qml", "../../QML/AppWindow.qml",
                                              "../../Kernova/QML/AppWindow.qml", "../Kernova/QML/AppWindow.qml",
                                              "QML/AppWindow.qml"})
                     : QString();
    if (!liveDocument.isEmpty()) {
        ctx.mainDocumentUrl = QUrl::fromLocalFile(liveDocument);
        engine->addImportPath(QFileInfo(liveDocument).path());
        logInfo("Live QML Mode ENABLED: Loading directly from disk -> " + liveDocument.toStdString());
    } else {
        ctx.mainDocumentUrl = QUrl(QStringLiteral("qrc:/Kernova/Views/AppWindow.qml"));
        ctx.liveMode = false;
        logInfo("Embedded QML Mode: Loading from resource -> qrc:/Kernova/Views/AppWindow.qml (Instant Production Startup)");
    }

    // 27. Live reload (development builds only; live mode cannot be on otherwise).
    if (ctx.liveMode) {
        auto* filter = new LiveReloadFilter(engine.get(), ctx.mainDocumentUrl, &ctx, app.get());
        app->installEventFilter(filter);
        logInfo("Live QML Hot Reload Filter active: Press F5 anytime to reload UI instantly from disk.");
    }

    // 28.
    QObject::connect(engine.get(), &QQmlApplicationEngine::objectCreated, engine.get(),
                     [c = &ctx](QObject* obj, const QUrl& url) { setupRootWindow(c, obj, url); },
                     Qt::DirectConnection);

    // 29. Staged start-up.
    ctx.catalogModel = model.get();
    ctx.mainEngine = engine.get();
    ctx.shadowFilter = shadowFilter.get();
    ctx.activatorController = activator.get();
    ctx.matcherController = matcher.get();
    ctx.settingsController = settings.get();
    ctx.hostConnectorController = host.get();
    // The database opens and, on a first start, the font scan begins on the
    // stage-1 thread while the splash below loads and draws its first frame
    // (the window system and the renderer's first set-up take the longest).
    startStage1(&ctx);

    // 29b. Splash window, once everything it waits on has started.
    QString splashDocument;
    QString splashGif;
    if (ctx.liveMode && !ctx.startHidden) {
        splashDocument = firstExisting(appDir, {"../QML/SplashScreen.qml", "../../QML/SplashScreen.qml",
                                                "../../Kernova/QML/SplashScreen.qml", "../Kernova/QML/SplashScreen.qml",
                                                "QML/SplashScreen.qml"});
        splashGif = firstExisting(appDir, {"Assets/splash-screen.gif", "../Assets/splash-screen.gif",
                                           "../../Assets/splash-screen.gif", "../Kernova/Assets/splash-screen.gif",
                                           "../../Kernova/Assets/splash-screen.gif"});
    }
    const QUrl splashUrl = splashDocument.isEmpty() ? QUrl(QStringLiteral("qrc:/Kernova/Views/SplashScreen.qml"))
                                                    : QUrl::fromLocalFile(splashDocument);
    const QString splashGifSource = splashGif.isEmpty() ? QStringLiteral("qrc:/Assets/splash-screen.gif")
                                                        : QUrl::fromLocalFile(splashGif).toString();
    auto splashEngine = std::make_unique<QQmlApplicationEngine>();
    dropApplicationFolderImports(*splashEngine, appDir);
    if (ctx.startHidden) {
        logInfo("Login start (--startup): Splash screen suppressed for silent background startup.");
    } else {
        AppServices::Members splashMembers;
        splashMembers.catalogModel = model.get();
        splashMembers.splashGifSource = splashGifSource;
        AppServices::install(*splashEngine, splashMembers);
        if (!splashDocument.isEmpty())
            splashEngine->addImportPath(QFileInfo(splashDocument).path());
        logInfo("Loading standalone SplashScreen from: " + splashUrl.toString().toStdString());
        const bool translucent = Kernova::Platform::compositingManagerRuns();
        logInfo(std::string("Main: Splash ") + (translucent ? "translucent (a compositing manager runs)."
                                                            : "opaque (no compositing manager)."));
        splashEngine->setInitialProperties({{QStringLiteral("translucent"), translucent}});
        splashEngine->load(splashUrl);
        const QList<QObject*> roots = splashEngine->rootObjects();
        if (auto* splash = roots.isEmpty() ? nullptr : qobject_cast<QWindow*>(roots.first())) {
            splash->setFlags(splash->flags() | Qt::WindowStaysOnTopHint);
            if (const QScreen* screen = splash->screen() ? splash->screen() : QGuiApplication::primaryScreen()) {
                const QRect area = screen->geometry();
                splash->setPosition(area.x() + (area.width() - splash->width()) / 2,
                                    area.y() + (area.height() - splash->height()) / 2);
            }
            splash->setCursor(Qt::ArrowCursor);
            splash->show();
            splash->raise();
            splash->requestActivate();
            QCoreApplication::processEvents();
            ctx.splashWindow = splash;
            ctx.releaseSplash = [&splashEngine] {
                splashEngine.reset();
                logInfo("Main: Splash window released.");
            };
            logInfo("Standalone Splash Screen presented to user with TOPMOST protection.");
        }
    }



    // 30. Event loop, then the orderly shut-down.
    if (terminationPending)
        QTimer::singleShot(0, app.get(), &QCoreApplication::quit);
    const int code = QApplication::exec();
    // The matcher's run, index build and downloads use the databases.
    matcher->shutdown();
    drainAfterEventLoop(code, ctx, settings.get());
    instanceGuard.release();

    // Objects go in the reverse order of their creation.
    delete ctx.workspaceRoot.data();
    colorSchemeWatcher.reset();
    engine.reset();
    host.reset();
    print.reset();
    settings.reset();
    compare.reset();
    doctor.reset();
    matcher.reset();
    activator.reset();
    splashEngine.reset();
    model.reset();
    terminationSignals.reset();
    shadowFilter.reset();
    app.reset();
    logInfo("Main: Shut-down complete.");
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    const QStringList args = argumentsFromLocal8Bit(argc, argv);
    // The help comes before anything else: no display, no instance, no files.
    if (isHelpInvocation(args)) {
        std::fputs(qPrintable(commandLineHelp(QFileInfo(args.value(0, QStringLiteral("kernova"))).fileName())), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (isRenderColrInvocation(args))
        return runRenderColrMode(argc, argv);
    if (isClassificationSheetsInvocation(args)) {
        // No application object and no display: FreeType alone draws the sheets.
        if (argc < 4) {
            std::fprintf(stderr, "usage: kernova --classification-sheets <list-file> <out-folder>\n");
            return 2;
        }
        return Kernova::exportClassificationSheets(argv[2], argv[3], std::cerr);
    }
    // Without a window system Qt would abort in the application object and
    // leave a crash report; say so and stop before anything is written.
    if (!windowSystemReachable(args)) {
        std::fprintf(stderr, "kernova: no display to open the window on (set DISPLAY or WAYLAND_DISPLAY); "
                             "see kernova --help\n");
        return 1;
    }
    return runInteractive(argc, argv, args);
}
