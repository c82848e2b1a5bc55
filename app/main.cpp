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
#include "app/ControllerServices.h"
#include "app/ForwardedStartNote.h"
#include "app/ImageProviderAlias.h"
#include "app/LiveReloadFilter.h"
#include "app/MainEngine.h"
#include "app/MainWindowChrome.h"
#include "app/OrderlyShutdown.h"
#include "app/ProgramCatalogServices.h"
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
#include "app/ActivationLink.h"
#include "library/organisation/CollectionStore.h"
#include "catalog/FontCatalogModel.h"
#include "catalog/folders/FolderServices.h"
#include "catalog/organisation/FontLicenseStore.h"
#include "connectors/HostConnectorController.h"
#include "connectors/IPCServer.h"
#include "db/FontDatabase.h"
#include "db/SqliteProcessSettings.h"
#include "app/DoctorCatalogLink.h"
#include "doctor/FontDoctorController.h"
#include "library/DirectoryWatcher.h"
#include "library/WindowsFontProtection.h"
#include "app/MatcherCatalogLink.h"
#include "matcher/FontMatcherController.h"
#include "matcher/MatcherShownImageProvider.h"
#include "matcher/engine/FontMatcherEngine.h"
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
#include "app/WindowSystemCheck.h"
#include "print/FontCompareController.h"
#include "print/PrintPreviewImageProvider.h"
#include "print/SpecimenPrintController.h"
#include "render/FontColorImageProvider.h"
#include "render/LayoutRasterizer.h"
#include "render/SkiaEngine.h"
#include "render/SpecimenDatabase.h"
#include "render/SpecimenEngines.h"
#include "render/SpecimenRenderCall.h"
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
#include <optional>

#include <fcntl.h>
#include <unistd.h>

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

// What the interactive program is made of, in the order it is made. The
// shut-down takes the objects apart in the reverse order; the links and the
// start-up context go last, after the application object.
struct Program {
    // The specimen renderers: the layout rasteriser (with its cache of what
    // font files declare) and the optional colour library. Everything that
    // draws specimens is handed these; they end after all of it, the
    // application object's workers included.
    Kernova::LayoutRasterizer layoutRasterizer;
    Kernova::SkiaEngine skia;
    Kernova::SpecimenEngines specimenEngines{layoutRasterizer, skia};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<FramelessShadowFilter> shadowFilter;
    std::unique_ptr<Kernova::Platform::TerminationSignals> terminationSignals;
    // A request that arrives while start-up still runs outside the event loop
    // (where quit() has no effect) is kept and served once the loop runs.
    bool terminationPending = false;
    QString appDir;
    StartupContext ctx;
    // The loopback server the design applications' plug-ins talk to; every
    // part that speaks to them is handed this one. It ends after them.
    std::unique_ptr<IPCServer> connectorServer;
    // The glyph matcher's engine, for the matcher and the fingerprint worker
    // (which the application object owns): it ends after both.
    std::unique_ptr<Kernova::FontMatcherEngine> matcherEngine;
    std::unique_ptr<FontCatalogModel> model;
    std::unique_ptr<FontActivatorController> activator;
    std::unique_ptr<FontMatcherController> matcher;
    std::unique_ptr<FontDoctorController> doctor;
    std::unique_ptr<FontCompareController> compare;
    std::unique_ptr<CompareCatalogLink> compareCatalog;
    std::unique_ptr<FontSettingsController> settings;
    std::unique_ptr<PrintCatalogLink> printCatalog;
    std::unique_ptr<Kernova::SpecimenPrintController> print;
    std::unique_ptr<HostConnectorController> host;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<SystemColorSchemeWatcher> colorSchemeWatcher;
    // Owned by the main engine once it has them (step 24).
    FontColorImageProvider* colorProvider = nullptr;
    Kernova::PrintPreviewImageProvider* previewProvider = nullptr;
    // Owned by the application object.
    Kernova::FontFingerprintWorker* fingerprinter = nullptr;
    std::unique_ptr<QQmlApplicationEngine> splashEngine;
};

// 2. One instance per session. The log belongs to the instance that runs: a
// start that only forwards its request never opens it (no session of its
// own in the running instance's log). Gives the exit code of a start that
// ends here.
std::optional<int> claimTheSession(Kernova::Platform::SingleInstanceGuard& instanceGuard, int argc, char** argv)
{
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
    return std::nullopt;
}

// 3. Application object. Plug-ins come only from the installed Qt.
void makeApplication(Program& p, int& argc, char** argv, Kernova::Platform::SingleInstanceGuard& instanceGuard)
{
    QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    p.app = std::make_unique<QApplication>(argc, argv);
    p.shadowFilter = std::make_unique<FramelessShadowFilter>();
    QApplication::setApplicationName(QStringLiteral("Kernova"));
    QApplication::setOrganizationName(QStringLiteral("Kernova"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Assets/app.ico")));
    QApplication::setQuitOnLastWindowClosed(false);
    // Freed memory is trimmed on the GUI thread, once work has settled.
    (void)Kernova::Platform::FreedMemoryTrim::instance();
    instanceGuard.startServing();
    QObject::connect(&instanceGuard, &Kernova::Platform::SingleInstanceGuard::commandReceived, p.shadowFilter.get(),
                     [filter = p.shadowFilter.get()](const QString& cmd) { filter->handleInstanceCommand(cmd); });
    p.terminationSignals = std::make_unique<Kernova::Platform::TerminationSignals>();
    QObject::connect(p.terminationSignals.get(), &Kernova::Platform::TerminationSignals::terminationRequested,
                     p.app.get(), [pending = &p.terminationPending](int sig) {
                         logInfo("Main: Termination signal " + std::to_string(sig) + " received; quitting...");
                         *pending = true;
                         QCoreApplication::quit();
                     });
    p.appDir = QCoreApplication::applicationDirPath();
}

// Steps 4 to 9, and the interface's renderer: process-wide settings before
// any window exists.
void startProcessServices(const Program& p)
{
    // 4. Interface fonts.
    registerUiFonts(p.appDir);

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
}

// 10. First command-line pass.
void readModes(Program& p, const QStringList& args)
{
    const ModeSwitches modes = readModeSwitches(args, qEnvironmentVariableIsSet("KERNOVA_LIVE"), kDevelopmentBuild);
    p.ctx.liveMode = modes.liveMode;
    p.ctx.startHidden = modes.startHidden;
    p.ctx.showStartupError = [](const QString& text) {
        QMessageBox::critical(nullptr, QStringLiteral("Kernova Startup Error"), text);
    };

    // Qt's font engine asks FreeType for colour glyphs, whose SVG reader
    // follows a damaged index outside the file: such a font is activated but
    // never added to this process's fonts.
    Kernova::Platform::LinkedFontSessionTable::setProcessFontScreen([](const QByteArray& bytes) {
        return Kernova::bytesHaveSoundSvgIndex(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    });
}

// Steps 11 to 16: the catalogue model, the typography warm-up and the
// controllers.
void makeControllers(Program& p)
{
    // 11. Catalogue model. The settings store is screened first: the model
    // opens it, and a pipe or a huge file there would hold the start for ever.
    Kernova::Settings::screenSettingsStore(Kernova::Settings::settingsStorePath());
    // The activation engine is joined to the program before the catalogue,
    // its first user, is made.
    FontActivator& activation = Kernova::linkActivationEngine();
    logInfo("Main: Initializing FontCatalogModel...");
    p.connectorServer = std::make_unique<IPCServer>();
    p.model = std::make_unique<FontCatalogModel>(programCatalogServices());
    p.model->setStartupProgress(10, QStringLiteral("Starting Kernova..."));

    // The user's theme from the first frame on: the splash follows it too.
    applyStoredThemeChoice(*Theme::instance());

    // 14. Theme and typography warm-up.
    Theme::instance();
    (void)QFontMetrics(QFont(QStringLiteral("Plus Jakarta Sans"))).horizontalAdvance(QStringLiteral("Kernova Typography"));
    p.model->setStartupProgress(5, QStringLiteral("Stage 1/3: Initializing typography engine..."));
    QCoreApplication::processEvents();

    // 15. Controllers.
    logInfo("Main: Initializing FontActivatorController...");
    p.activator = std::make_unique<FontActivatorController>(activation);
    logInfo("Main: FontActivatorController initialized.");
    logInfo("Main: Initializing FontMatcherController...");
    p.matcherEngine = std::make_unique<Kernova::FontMatcherEngine>(Kernova::FontDatabase::getInstance());
    p.matcher = std::make_unique<FontMatcherController>(*p.matcherEngine, Kernova::FontDatabase::getInstance());
    linkMatcherToCatalog(*p.matcher, *p.model);
    logInfo("Main: FontMatcherController initialized.");
    logInfo("Main: Initializing FontDoctorController...");
    p.doctor = std::make_unique<FontDoctorController>(
        Kernova::DoctorServices::platformDefaults(ControllerServices::doctorStores(p.layoutRasterizer)));
    Kernova::linkDoctorToCatalogue(*p.doctor, CollectionStore::instance(), *p.model);
    logInfo("Main: FontDoctorController initialized.");
    logInfo("Main: Initializing FontCompareController...");
    p.compare = std::make_unique<FontCompareController>();
    p.compare->setBroadcaster(
        [server = p.connectorServer.get()](const std::string& message) { server->broadcast(message); });
    p.compare->setActivator(
        [](const QString& path, bool on) {
            std::string error;
            FontActivator& activator = FontActivator::getInstance();
            return on ? activator.activateFont(path.toStdString(), error)
                      : activator.deactivateFont(path.toStdString(), error);
        },
        [](const QString& path) { return FontActivator::getInstance().isFontActive(path.toStdString()); });
    p.compareCatalog = std::make_unique<CompareCatalogLink>(p.model.get(), p.compare.get());
    logInfo("Main: FontCompareController initialized.");
    logInfo("Main: Initializing FontSettingsController...");
    p.settings = std::make_unique<FontSettingsController>(ControllerServices::settings());
    FontSettingsController::BackupSeams backups;
    backups.manager = &programBackupManager();
    p.settings->setBackupSeams(std::move(backups));
    logInfo("Main: FontSettingsController initialized.");
    logInfo("Main: Initializing SpecimenPrintController...");
    p.printCatalog = std::make_unique<PrintCatalogLink>(p.model.get());
    p.print = std::make_unique<Kernova::SpecimenPrintController>(p.specimenEngines);
    p.print->setCatalog(p.printCatalog.get());
    logInfo("Main: SpecimenPrintController initialized.");

    // 16.
    QObject::connect(p.activator.get(), &FontActivatorController::activeCountChanged, p.model.get(),
                     &FontCatalogModel::refreshActivationStates);
    QObject::connect(p.activator.get(), &FontActivatorController::activationStateChanged, p.model.get(),
                     [m = p.model.get()](const QString& path, bool on) { m->markFontActivated(path, on, {}, {}); });
}

// 17. The connector controller and its links.
void makeHostConnector(Program& p)
{
    logInfo("Main: Initializing HostConnectorController...");
    p.host = std::make_unique<HostConnectorController>(ControllerServices::host(), *p.connectorServer);
    p.host->initIPC();
    p.host->setCatalogModel(p.model.get());
    QObject::connect(p.host.get(), &HostConnectorController::fontAutoActivated, p.model.get(),
                     [m = p.model.get()](const QString& path, const QString& family, const QString& style) {
                         m->markFontActivated(path, true, family, style);
                     });
    // The connector controller applies catalogue rows through a narrow link.
    static ConnectorCatalogLink connectorCatalogLink(p.model.get());
    p.host->setCatalogLink(&connectorCatalogLink);
    logInfo("Main: HostConnectorController initialized with catalogModel linkage.");
    // The settings window restarts the connector server when its port changes.
    static ConnectorConnectionService connectionService(*p.connectorServer);
    p.settings->setConnectionService(&connectionService);
}

// 18. Discovery asks the activation engine and the organisation store; the
// folder picker is the desktop's own dialog; the watcher's changes reach the
// catalogue.
void connectDiscovery(Program& p)
{
    Kernova::DiscoveryServices discovery = Kernova::DiscoveryServices::platformDefaults();
    discovery.isFontActive = [](const std::string& path) { return FontActivator::getInstance().isFontActive(path); };
    discovery.isInternalStoragePath = [](const std::string& path) {
        return CollectionStore::instance().isInternalStoragePath(path);
    };
    discovery.isProtected = [](const std::string& family, const std::string& path) {
        return WindowsFontProtection::instance().isProtected(family, path);
    };
    // The catalogue's cache joins once the start-up has opened the catalogue
    // (StagedStartup).
    if (const std::string adobeFonts = FontActivator::getInstance().getAdobeFontsDir(); !adobeFonts.empty())
        discovery.adobeRoot = std::filesystem::path(adobeFonts).parent_path();
    // The system discovery stores part by part: a first start's workspace
    // can open on the first fonts read.
    discovery.onPartStored = [c = &p.ctx](std::size_t stored, bool finished) {
        onSystemDiscoveryPartStored(c, stored, finished);
    };
    Kernova::setDiscoveryServices(std::move(discovery));
    CatalogFolderServices folders;
    folders.watcher = &ControllerServices::folderWatcher();
    folders.pickFolder = [](const QString& title) {
        return QFileDialog::getExistingDirectory(nullptr, title, QString(), QFileDialog::ShowDirsOnly);
    };
    p.model->setFolderServices(folders);
    ControllerServices::folderWatcher().setChangeCallback(
        [m = p.model.get()](const std::vector<std::string>& added, const std::vector<std::string>& removed) {
            onDirectoryWatcherChanges(m, added, removed);
        });
}

// Steps 19 and 20: the main engine, the initial theme, and later changes of
// the stored choice or the desktop's.
void makeMainEngine(Program& p)
{
    // 19. Main engine.
    logInfo("Main: Initializing QQmlApplicationEngine...");
    p.engine = std::make_unique<QQmlApplicationEngine>();
    QObject::connect(p.engine.get(), &QQmlApplicationEngine::quit, p.app.get(), &QCoreApplication::quit);

    // 20. Initial theme, and later changes of the stored choice or the desktop's.
    applyThemeFromSettings(p.settings.get());
    followThemeInWidgets(*Theme::instance());  // the folder and file dialogs
    QObject::connect(p.settings.get(), &FontSettingsController::themeModeChanged, p.settings.get(),
                     [s = p.settings.get()] { applyThemeFromSettings(s); });
    QObject::connect(p.settings.get(), &FontSettingsController::customThemeJsonChanged, p.settings.get(),
                     [s = p.settings.get()] { applyThemeFromSettings(s); });
    p.colorSchemeWatcher = std::make_unique<SystemColorSchemeWatcher>();
    QObject::connect(p.colorSchemeWatcher.get(), &SystemColorSchemeWatcher::colorSchemeChanged,
                     p.colorSchemeWatcher.get(), &onSystemColorSchemeChanged, Qt::DirectConnection);
}

// The visible rows' specimens are pre-rendered with everything their cards'
// keys depend on, so the warm-up fills the cache the cards read.
void warmVisibleRows(FontCatalogModel* m, Kernova::SpecimenWarmupWorker* warmup, int firstRow, int lastRow,
                     const QList<SpecimenWarmupRequest>& requests, int marginBefore, int marginAfter, int startRow)
{
    // Rows without a file send no request, so each request's row is found
    // by its file, in row order.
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
}

// Steps 21 and 22: the image providers (handed to the main engine in step
// 24) and the background workers.
void startWorkers(Program& p)
{
    // 21. Image providers.
    p.colorProvider = new FontColorImageProvider(p.model.get(), &SpecimenDatabase::instance(),
                                                 Kernova::specimenRenderer(p.specimenEngines));
    p.colorProvider->setFreedMemoryRequest([] { Kernova::Platform::FreedMemoryTrim::instance().requestSoon(); });
    p.previewProvider = new Kernova::PrintPreviewImageProvider();
    p.print->setPreviewProvider(p.previewProvider);

    // 22. Background workers.
    auto* warmup = new Kernova::SpecimenWarmupWorker(&SpecimenDatabase::instance(),
                                                     Kernova::specimenRenderer(p.specimenEngines), p.app.get());
    p.model->setWarmupWorker(warmup);
    p.model->setWarmupViewportHandler([m = p.model.get(), warmup](int firstRow, int lastRow,
                                                                  const QList<SpecimenWarmupRequest>& requests,
                                                                  int marginBefore, int marginAfter, int startRow) {
        warmVisibleRows(m, warmup, firstRow, lastRow, requests, marginBefore, marginAfter, startRow);
    });
    p.model->setImageProvider(p.colorProvider);
    p.settings->setImageProvider(p.colorProvider);
    p.settings->setWarmupWorker(warmup);
    p.settings->setCatalogModel(p.model.get());
    // Portable backups: the catalogue as the restore and relink actions need it.
    p.settings->setBackupCatalogLink(new CatalogBackupLink(p.model.get(), p.settings.get()));
    // Watched folders: the settings' folder actions reach the catalogue.
    static SettingsFolderLink folderLink(p.model.get());
    p.settings->setFolderCatalogLink(&folderLink);
    // The cloud account is checked once the window shows (StagedStartup).
    auto* classifier = new Kernova::FontClassificationWorker(Kernova::FontDatabase::getInstance(), p.app.get());
    p.model->setClassificationWorker(classifier);
    p.fingerprinter = new Kernova::FontFingerprintWorker(Kernova::FontDatabase::getInstance(),
                                                         *p.matcherEngine, p.app.get());
    Kernova::BackgroundJobQueue::instance()->initialize(warmup, classifier, p.fingerprinter,
                                                        Kernova::FontDatabase::getInstance(),
                                                        SpecimenDatabase::instance());
}

// 23. Remaining connections.
void connectControllers(Program& p)
{
    // A load replaces the rows: the memory of the old ones goes back to the
    // system once the loads have settled.
    QObject::connect(p.model.get(), &QAbstractItemModel::modelReset, p.app.get(),
                     [] { Kernova::Platform::FreedMemoryTrim::instance().requestSoon(); });
    QObject::connect(p.fingerprinter, &Kernova::FontFingerprintWorker::indexingBatchCommitted, p.matcher.get(),
                     &FontMatcherController::refreshIndexedCount, Qt::QueuedConnection);
    QObject::connect(p.fingerprinter, &Kernova::FontFingerprintWorker::indexingFinished, p.matcher.get(),
                     &FontMatcherController::refreshIndexedCount, Qt::QueuedConnection);
    QObject::connect(p.app.get(), &QCoreApplication::aboutToQuit, p.app.get(),
                     [s = p.settings.get()] { onAboutToQuit(s); }, Qt::DirectConnection);
    QObject::connect(p.settings.get(), &FontSettingsController::databaseReset, p.model.get(),
                     &FontCatalogModel::rescanLibrary, Qt::DirectConnection);
    QObject::connect(p.settings.get(), &FontSettingsController::libraryRestored, p.model.get(),
                     &FontCatalogModel::loadFromDatabase, Qt::DirectConnection);
    QObject::connect(p.host.get(), &HostConnectorController::connectionStatusChanged, p.settings.get(),
                     &FontSettingsController::ipcStatusChanged);
}

// Steps 24 to 28: the main engine's objects, the view the workspace opens on
// and the main document, from the resources or (live) from disk.
void prepareMainDocument(Program& p, const QStringList& args)
{
    // 24. The main engine's imports, image providers and the objects of App.
    MainEngineObjects engineObjects;
    engineObjects.catalogModel = p.model.get();
    engineObjects.activator = p.activator.get();
    engineObjects.matcher = p.matcher.get();
    engineObjects.doctor = p.doctor.get();
    engineObjects.compare = p.compare.get();
    engineObjects.print = p.print.get();
    engineObjects.settings = p.settings.get();
    engineObjects.hostConnector = p.host.get();
    engineObjects.colorProvider = p.colorProvider;
    engineObjects.previewProvider = p.previewProvider;
    setUpMainEngine(*p.engine, engineObjects, p.appDir, p.app.get());

    // 25. Second command-line pass: the view the workspace opens on.
    const ViewSwitches view = readViewSwitches(args);
    if (view.filterMode)
        p.model->setFilterMode(*view.filterMode);
    if (view.searchQuery)
        p.model->setSearchQuery(*view.searchQuery);

    // 26. Main document.
    StartupContext& ctx = p.ctx;
    const QString liveDocument =
        ctx.liveMode ? firstExisting(p.appDir, {"../QML/AppWindow.qml", "../../QML/AppWindow.qml",
                                                "../../Kernova/QML/AppWindow.qml", "../Kernova/QML/AppWindow.qml",
                                                "QML/AppWindow.qml"})
                     : QString();
    if (!liveDocument.isEmpty()) {
        ctx.mainDocumentUrl = QUrl::fromLocalFile(liveDocument);
        p.engine->addImportPath(QFileInfo(liveDocument).path());
        logInfo("Live QML Mode ENABLED: Loading directly from disk -> " + liveDocument.toStdString());
    } else {
        ctx.mainDocumentUrl = QUrl(QStringLiteral("qrc:/Kernova/Views/AppWindow.qml"));
        ctx.liveMode = false;
        logInfo("Embedded QML Mode: Loading from resource -> qrc:/Kernova/Views/AppWindow.qml (Instant Production Startup)");
    }

    // 27. Live reload (development builds only; live mode cannot be on otherwise).
    if (ctx.liveMode) {
        auto* filter = new LiveReloadFilter(p.engine.get(), ctx.mainDocumentUrl, &ctx, p.app.get());
        p.app->installEventFilter(filter);
        logInfo("Live QML Hot Reload Filter active: Press F5 anytime to reload UI instantly from disk.");
    }

    // 28.
    QObject::connect(p.engine.get(), &QQmlApplicationEngine::objectCreated, p.engine.get(),
                     [c = &ctx](QObject* obj, const QUrl& url) { setupRootWindow(c, obj, url); },
                     Qt::DirectConnection);
}

// 29. Staged start-up. The database opens and, on a first start, the font
// scan begins on the stage-1 thread while the splash loads and draws its
// first frame (the window system and the renderer's first set-up take the
// longest).
void startStages(Program& p)
{
    p.ctx.catalogModel = p.model.get();
    p.ctx.mainEngine = p.engine.get();
    p.ctx.shadowFilter = p.shadowFilter.get();
    p.ctx.activatorController = p.activator.get();
    p.ctx.matcherController = p.matcher.get();
    p.ctx.settingsController = p.settings.get();
    p.ctx.hostConnectorController = p.host.get();
    startStage1(&p.ctx);
}

// 29b. Splash window, once everything it waits on has started.
void showSplash(Program& p)
{
    StartupContext& ctx = p.ctx;
    const QString& appDir = p.appDir;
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
    p.splashEngine = std::make_unique<QQmlApplicationEngine>();
    QQmlApplicationEngine* splashEngine = p.splashEngine.get();
    dropApplicationFolderImports(*splashEngine, appDir);
    if (ctx.startHidden) {
        logInfo("Login start (--startup): Splash screen suppressed for silent background startup.");
    } else {
        AppServices::Members splashMembers;
        splashMembers.catalogModel = p.model.get();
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
            ctx.releaseSplash = [engine = &p.splashEngine] {
                engine->reset();
                logInfo("Main: Splash window released.");
            };
            logInfo("Standalone Splash Screen presented to user with TOPMOST protection.");
        }
    }
}

// Objects go in the reverse order of their creation.
void takeApart(Program& p)
{
    delete p.ctx.workspaceRoot.data();
    p.colorSchemeWatcher.reset();
    p.engine.reset();
    p.host.reset();
    p.print.reset();
    p.settings.reset();
    p.compare.reset();
    p.doctor.reset();
    p.matcher.reset();
    p.activator.reset();
    p.splashEngine.reset();
    p.model.reset();
    p.connectorServer.reset();
    p.terminationSignals.reset();
    p.shadowFilter.reset();
    p.app.reset();
}

int runInteractive(int argc, char** argv, const QStringList& args, Kernova::HeldDisplay& checkedDisplay)
{
    // 1. Crash reports and Qt message routing before anything else.
    CrashReporter::install();
    qInstallMessageHandler(qtMessageHandler);

    // SQLite's process-wide settings come before its first connection.
    Kernova::stopCountingSqliteMemory();

    Kernova::Platform::SingleInstanceGuard instanceGuard;
    if (const std::optional<int> ended = claimTheSession(instanceGuard, argc, argv))
        return *ended;
    recoverInterruptedUpdate();

    // Pictures and other large blocks go back to the system when freed.
    Kernova::Platform::returnLargeBlocksWhenFreed();

    Program p;
    makeApplication(p, argc, argv, instanceGuard);
    checkedDisplay.release();  // the application object has its own connection now
    startProcessServices(p);
    readModes(p, args);
    makeControllers(p);
    makeHostConnector(p);
    connectDiscovery(p);
    makeMainEngine(p);
    startWorkers(p);
    connectControllers(p);
    prepareMainDocument(p, args);
    startStages(p);
    showSplash(p);

    // 30. Event loop, then the orderly shut-down.
    if (p.terminationPending)
        QTimer::singleShot(0, p.app.get(), &QCoreApplication::quit);
    const int code = QApplication::exec();
    // The matcher's run, index build and downloads use the databases.
    p.matcher->shutdown();
    drainAfterEventLoop(code, p.ctx, p.settings.get());
    instanceGuard.release();
    takeApart(p);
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
    Kernova::HeldDisplay checkedDisplay;
    if (!Kernova::windowSystemReachable(args, checkedDisplay)) {
        std::fprintf(stderr, "kernova: no display to open the window on (set DISPLAY or WAYLAND_DISPLAY); "
                             "see kernova --help\n");
        return 1;
    }
    return runInteractive(argc, argv, args, checkedDisplay);
}
