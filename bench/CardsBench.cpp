// Frame times of the font grid in a real window while it is scrolled at a
// speed a user can reach, in stretches spread from the top to the bottom of
// a generated catalogue, next to the same scroll over a grid of empty
// rectangles (the anchor) and the ratio.
//
// The grid is the program's own FontGridView with its FontCard delegates,
// over the program's catalogue model reading bench/SyntheticCatalogue.h's
// fonts from the database, in an engine set up by the program's own
// setUpMainEngine (its controllers, image providers and context), drawn by
// the renderer the program chooses on this machine (without a graphics
// processor, Qt Quick's software renderer). The
// generated fonts point at the system's font files (one link each), so their
// specimens are rendered once in a warm-up pass and then come from the
// provider's memory cache. Any QML message ends the run with status 1 and no
// figures: figures of broken cards mean nothing.
//
//   bench_cards [--json] [--speed PX_PER_S] [--segments N] [--segment-seconds S]
//               [--counts 10000,100000] [--shot FILE]
//
// The counts are fonts (eight styles to a family, one card per family). The
// speed is the grid's own maximum flick velocity unless given (about three
// screens a second in the 800 px high window). --shot keeps a picture of the
// grid after the warm-up.
//
// Needs a display (run it under xvfb-run).
#include "activation/FontActivator.h"
#include "activation/FontActivatorController.h"
#include "app/ActivationLink.h"
#include "app/ControllerServices.h"
#include "app/MainEngine.h"
#include "app/ProgramCatalogServices.h"
#include "app/Theme.h"
#include "app/UiFonts.h"
#include "bench/PrivateHome.h"
#include "bench/ProgramRun.h"
#include "bench/SyntheticCatalogue.h"
#include "catalog/FontCatalogModel.h"
#include "connectors/HostConnectorController.h"
#include "db/FontDatabase.h"
#include "db/SqliteProcessSettings.h"
#include "doctor/FontDoctorController.h"
#include "matcher/FontMatcherController.h"
#include "matcher/engine/FontMatcherEngine.h"
#include "platform/FreedMemory.h"
#include "platform/InterfaceRenderer.h"
#include "print/FontCompareController.h"
#include "print/PrintPreviewImageProvider.h"
#include "print/SpecimenPrintController.h"
#include "render/FontColorImageProvider.h"
#include "render/LayoutRasterizer.h"
#include "render/SkiaEngine.h"
#include "render/SpecimenEngines.h"
#include "render/SpecimenDatabase.h"
#include "render/SpecimenRenderCall.h"

#include "settings/FontSettingsController.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QPropertyAnimation>
#include <QQmlContext>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace {

bool json = false;

QStringList systemFontFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral("/usr/share/fonts/truetype"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.contains(QLatin1String("Emoji")))
            files << f;
    }
    files.sort();
    return files;
}

struct Figures {
    double medianMs = 0;
    double p99Ms = 0;
    int over33 = 0;
    int frames = 0;
};

Figures figuresOf(std::vector<double> intervals)
{
    Figures f;
    if (intervals.empty())
        return f;
    std::sort(intervals.begin(), intervals.end());
    f.frames = static_cast<int>(intervals.size());
    f.medianMs = intervals[intervals.size() / 2];
    f.p99Ms = intervals[std::min(intervals.size() - 1, static_cast<size_t>(intervals.size() * 0.99))];
    f.over33 = static_cast<int>(std::count_if(intervals.begin(), intervals.end(), [](double d) { return d > 33.0; }));
    return f;
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// How the grid is moved: at `speed` pixels a second (what a user's flick
// or a steady scroll can reach), in `segments` stretches of `segmentSeconds`
// each, their starts spread evenly from the top to the bottom of the list.
struct Pass {
    double speed = 2500;
    int segments = 8;
    double segmentSeconds = 2.5;
};

// The intervals (ms) between the window's frames while `grid` scrolls as
// `pass` says. The jump to each stretch's start and a short settle after
// it are not measured: a user's scroll never asks for a whole new screen
// of cards in one frame.
std::vector<double> scrollIntervals(QQuickWindow& view, QQuickItem* grid, const Pass& pass)
{
    std::mutex lock;
    std::vector<qint64> stamps;
    QElapsedTimer clock;
    clock.start();
    bool recording = false;
    const auto conn = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        std::lock_guard<std::mutex> g(lock);
        if (recording)
            stamps.push_back(clock.nsecsElapsed());
    }, Qt::DirectConnection);

    std::vector<double> intervals;
    const double top = grid->property("originY").toDouble();
    const double bottom = top + std::max(0.0, grid->property("contentHeight").toDouble() - grid->height());
    const double distance = std::min(bottom - top, pass.speed * pass.segmentSeconds);
    for (int i = 0; i < pass.segments; ++i) {
        const double start = std::min(bottom - distance, top + (bottom - top) * i / pass.segments);
        grid->setProperty("contentY", start);
        waitMs(400);
        QPropertyAnimation anim(grid, "contentY");
        anim.setStartValue(start);
        anim.setEndValue(start + distance);
        anim.setDuration(static_cast<int>(distance / pass.speed * 1000));
        QEventLoop loop;
        QObject::connect(&anim, &QPropertyAnimation::finished, &loop, &QEventLoop::quit);
        {
            std::lock_guard<std::mutex> g(lock);
            stamps.clear();
            recording = true;
        }
        anim.start();
        loop.exec();
        std::lock_guard<std::mutex> g(lock);
        recording = false;
        for (size_t k = 1; k < stamps.size(); ++k)
            intervals.push_back((stamps[k] - stamps[k - 1]) / 1e6);
    }
    QObject::disconnect(conn);
    return intervals;
}


void report(int count, int families, double speed, const Figures& grid, const Figures& anchor)
{
    const double medianRatio = anchor.medianMs > 0 ? grid.medianMs / anchor.medianMs : 0;
    const double p99Ratio = anchor.p99Ms > 0 ? grid.p99Ms / anchor.p99Ms : 0;
    if (json) {
        std::printf("{\"case\":\"grid_scroll_%d\",\"families\":%d,\"speed_px_s\":%.0f,\"median_ms\":%.2f,\"p99_ms\":%.2f,\"over33\":%d,\"frames\":%d,"
                    "\"anchor\":\"empty_rectangles\",\"anchor_median_ms\":%.2f,\"anchor_p99_ms\":%.2f,"
                    "\"anchor_over33\":%d,\"median_ratio\":%.2f,\"p99_ratio\":%.2f}\n",
                    count, families, speed, grid.medianMs, grid.p99Ms, grid.over33, grid.frames, anchor.medianMs, anchor.p99Ms,
                    anchor.over33, medianRatio, p99Ratio);
        return;
    }
    std::printf("%7d fonts, %6d families  cards: median %6.2f ms  p99 %6.2f ms  >33 ms %4d of %5d frames\n", count,
                families, grid.medianMs, grid.p99Ms, grid.over33, grid.frames);
    std::printf("%23s           empty rectangles: median %6.2f ms  p99 %6.2f ms  >33 ms %4d of %5d frames\n", "",
                anchor.medianMs, anchor.p99Ms, anchor.over33, anchor.frames);
    std::printf("%23s           ratio median %.2f  p99 %.2f\n", "", medianRatio, p99Ratio);
}

const char* const kAnchorQml = R"(
import QtQuick
Item {
    required property var rows
    property alias grid: g
    GridView {
        id: g
        objectName: "fontGrid"
        anchors.fill: parent
        anchors.leftMargin: 36
        anchors.rightMargin: 22
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        clip: true
        reuseItems: true
        cacheBuffer: Math.max(2000, Math.round(height * 2.5))
        model: rows
        cellWidth: Math.floor(width / 3)
        cellHeight: Math.max(96, Math.round(36 / 0.70 + 73))
        delegate: Rectangle { width: g.cellWidth - 12; height: g.cellHeight - 12; color: "#ffffff"; border.color: "#e2e8f0"; radius: 8 }
    }
}
)";

// The window around the grid: the program's FontGridView, in a window that
// offers what the grid and its cards ask of the program's main window, with
// the main window's defaults.
const char* const kHostQml = R"(
import QtQuick
import QtQuick.Window
import Kernova
import "Views"
Window {
    id: rootWindow
    width: 1280
    height: 800
    visible: true
    color: Theme.bgBase
    property int previewAlignment: 0
    property bool isWordWrap: false
    property string globalCasing: "none"
    property string customSpecimenTextColor: ""
    property string customSpecimenBgColor: ""
    readonly property bool anyModalOpen: false
    property alias grid: fontGrid
    function isKeyboardInputActive() { return false }
    function showStatusToast(message, iconName, iconColour, actionCallback) {}
    function openPrintStudio(mode, p1, p2, p3) {}
    function openFontNotes(row, family, path) {}
    function openFontLicense(row, family, path, rawLicense) {}
    FontGridView {
        id: fontGrid
        win: rootWindow
        anchors.fill: parent
    }
}
)";

// Every QML message (warning, error, a console line) seen so far.
QStringList g_qmlMessages;

void recordMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QByteArray category(context.category ? context.category : "");
    const bool fromQml = category.startsWith("qml") || category.startsWith("js") || text.contains(QLatin1String(".qml:"))
                         || text.contains(QLatin1String("qrc:/"));
    if (fromQml || type == QtCriticalMsg || type == QtFatalMsg) {
        g_qmlMessages << text;
        std::fprintf(stderr, "bench_cards: QML message: %s\n", qPrintable(text));
    }
}

// The synthetic catalogue of `count` fonts, each pointing at one of `files`
// through a link of its own under `folder` (the catalogue keys fonts by
// path); written into the program's database. False when it could not be.
bool writeCatalogue(int count, const QStringList& files, const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    std::vector<Kernova::CachedFontEntry> fonts = Bench::syntheticCatalogue(count);
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        const std::string target = files.at(static_cast<qsizetype>(i) % files.size()).toStdString();
        const std::filesystem::path link = folder / (std::to_string(i) + std::filesystem::path(target).extension().string());
        std::filesystem::create_symlink(target, link, ec);
        if (ec)
            return false;
        auto& e = fonts[i];
        e.info.filePath = link.string();
        e.info.fileName = link.filename().string();
        e.info.format = "TTF";
        e.info.fileSize = static_cast<int64_t>(std::filesystem::file_size(target, ec));
        e.fileSize = e.info.fileSize;
        e.info.isColor = false;
        e.info.isVariable = false;
        e.info.source = "local";
    }
    Kernova::FontDatabase& db = Kernova::FontDatabase::getInstance();
    std::string error;
    return db.resetDatabase(error) && db.putBatch(fonts);
}

// Waits for `signal` of `sender` (bounded); false on time-out.
template <typename Sender, typename Signal>
bool waitFor(Sender* sender, Signal signal, int timeoutMs)
{
    QEventLoop loop;
    bool fired = false;
    const auto c = QObject::connect(sender, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return fired;
}

// The cards below `item` in the scene (delegates hang in the visual tree).
int cardCount(const QQuickItem* item)
{
    int cards = QByteArray(item->metaObject()->className()).startsWith("FontCard") ? 1 : 0;
    for (const QQuickItem* child : item->childItems())
        cards += cardCount(child);
    return cards;
}

// The program's process-wide objects for one run, made as the program makes
// them, and the engine set up over them.
struct ProgramObjects {
    // Linked as the program links it, before the catalogue, its first user.
    FontActivator& activation = Kernova::linkActivationEngine();
    Kernova::LayoutRasterizer layoutRasterizer;
    Kernova::SkiaEngine skia;
    Kernova::SpecimenEngines specimenEngines{layoutRasterizer, skia};
    std::unique_ptr<FontCatalogModel> model = std::make_unique<FontCatalogModel>(programCatalogServices());
    std::unique_ptr<FontActivatorController> activator = std::make_unique<FontActivatorController>(FontActivator::getInstance());
    Kernova::FontMatcherEngine matcherEngine{ControllerServices::database()};
    std::unique_ptr<FontMatcherController> matcher =
        std::make_unique<FontMatcherController>(matcherEngine, ControllerServices::database());
    std::unique_ptr<FontDoctorController> doctor = std::make_unique<FontDoctorController>(
        Kernova::DoctorServices::platformDefaults(ControllerServices::doctorStores(layoutRasterizer)));
    std::unique_ptr<FontCompareController> compare = std::make_unique<FontCompareController>();
    std::unique_ptr<FontSettingsController> settings = std::make_unique<FontSettingsController>(ControllerServices::settings());
    std::unique_ptr<Kernova::SpecimenPrintController> print = std::make_unique<Kernova::SpecimenPrintController>(specimenEngines);
    std::unique_ptr<HostConnectorController> host = std::make_unique<HostConnectorController>(ControllerServices::host());
    QObject owner;
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();

    ProgramObjects()
    {
        auto* colorProvider = new FontColorImageProvider(model.get(), &SpecimenDatabase::instance(),
                                                         Kernova::specimenRenderer(specimenEngines));
        colorProvider->setFreedMemoryRequest([] { Kernova::Platform::FreedMemoryTrim::instance().requestSoon(); });
        auto* previewProvider = new Kernova::PrintPreviewImageProvider();
        print->setPreviewProvider(previewProvider);
        model->setImageProvider(colorProvider);
        settings->setImageProvider(colorProvider);
        settings->setCatalogModel(model.get());
        MainEngineObjects objects;
        objects.catalogModel = model.get();
        objects.activator = activator.get();
        objects.matcher = matcher.get();
        objects.doctor = doctor.get();
        objects.compare = compare.get();
        objects.print = print.get();
        objects.settings = settings.get();
        objects.hostConnector = host.get();
        objects.colorProvider = colorProvider;
        objects.previewProvider = previewProvider;
        setUpMainEngine(*engine, objects, QCoreApplication::applicationDirPath(), &owner);
    }
    ~ProgramObjects()
    {
        engine.reset();  // the documents go before the objects they name
    }
};

}  // namespace

int main(int argc, char** argv)
{
    Kernova::stopCountingSqliteMemory();  // the program's own SQLite setting, before any database
    // Frame times need a real window system; the offscreen platform has no
    // frame pacing worth measuring.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "bench_cards needs a display: run it under xvfb-run\n");
        return 1;
    }
    Pass pass;
    pass.speed = 0;
    QString shotFile;
    QList<int> counts{10000, 100000};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--speed") == 0 && i + 1 < argc) {
            pass.speed = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--segments") == 0 && i + 1 < argc) {
            pass.segments = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--segment-seconds") == 0 && i + 1 < argc) {
            pass.segmentSeconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
            shotFile = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--counts") == 0 && i + 1 < argc) {
            counts.clear();
            for (const QString& c : QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(',')))
                counts << std::max(8, c.toInt());
        }
    }
    // The program's settings, database and caches stay in a home of the
    // benchmark's own; its process settings are the program's.
    const std::string home = usePrivateHome();
    if (home.empty())
        return 1;
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    const std::string runtime = home + "/runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const auto removeHome = [&home] {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    };
    Kernova::Platform::returnLargeBlocksWhenFreed();
    QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kernova"));
    QApplication::setOrganizationName(QStringLiteral("Kernova"));
    qInstallMessageHandler(recordMessages);
    registerUiFonts(QCoreApplication::applicationDirPath());
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The renderer the program would draw with on this machine.
    const bool software = Kernova::Platform::interfaceWantsSoftwareRenderer(
        [](const char* name) { return qEnvironmentVariable(name).toStdString(); });
    if (software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    Theme::instance();
    const QStringList files = systemFontFiles();
    if (files.isEmpty()) {
        std::fprintf(stderr, "no fonts under /usr/share/fonts/truetype\n");
        removeHome();
        return 1;
    }
    if (!Kernova::FontDatabase::getInstance().initialize()) {
        std::fprintf(stderr, "bench_cards: the database could not be opened\n");
        removeHome();
        return 1;
    }
    bool headerShown = json;
    int status = 0;
    const auto fail = [&status](const char* what) {
        std::fprintf(stderr, "bench_cards: %s\n", what);
        status = 1;
    };

    for (int count : counts) {
        // Not under ~/fonts or ~/.fonts: fontconfig would list every link as
        // a font of the user's, and the window's own text would be matched
        // against all of them.
        if (!writeCatalogue(count, files, std::filesystem::path(home) / "catalogue")) {
            fail("the generated catalogue could not be written");
            break;
        }
        Figures gridFigures;
        Figures anchorFigures;
        int families = 0;
        {
            ProgramObjects program;
            program.model->loadFromDatabase();
            if (!waitFor(program.model.get(), &FontCatalogModel::initialLoadCompleted, 300000)) {
                fail("the catalogue did not load");
                break;
            }
            families = program.model->rowCount();
            program.engine->loadData(kHostQml, QUrl(QStringLiteral("qrc:/Kernova/Views/CardsBenchHost.qml")));
            const QList<QObject*> roots = program.engine->rootObjects();
            auto* window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
            auto* grid = window ? window->findChild<QQuickItem*>(QStringLiteral("fontGrid")) : nullptr;
            if (!grid) {
                fail("the grid did not load");
                break;
            }
            waitMs(500);
            // Warm-up: every file's specimen once, so the measured pass
            // reads them from memory.
            const int warmRows = std::min(families, static_cast<int>(files.size()) * 2);
            grid->setProperty("contentY", grid->property("originY"));
            for (int r = 0; r < warmRows; r += 6) {
                QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, r), Q_ARG(int, 0));
                waitMs(150);
            }
            if (!shotFile.isEmpty())
                window->grabWindow().save(shotFile);
            if (pass.speed <= 0)
                pass.speed = grid->property("maximumFlickVelocity").toDouble();
            if (!headerShown) {
                std::printf("Grid scroll at %.0f px/s, %d stretches of %.1f s spread over the list, 1280 x 800, "
                            "%s renderer, specimens of %lld files cached; load average %s\n",
                            pass.speed, pass.segments, pass.segmentSeconds, software ? "software" : "graphics",
                            static_cast<long long>(files.size()), KernovaBench::loadAverage().c_str());
                headerShown = true;
            }
            const int cards = cardCount(grid);
            gridFigures = figuresOf(scrollIntervals(*window, grid, pass));
            // The work happened: every family is a row of the grid, cards
            // were made, and frames were drawn while it scrolled.
            if (grid->property("count").toInt() != families || families < count / 8)
                fail("the grid does not show every family of the catalogue");
            else if (cards == 0)
                fail("the grid made no cards");
            else if (gridFigures.frames == 0)
                fail("no frame was drawn while the grid scrolled");
        }
        if (status != 0)
            break;
        {
            ProgramObjects program;
            program.model->loadFromDatabase();
            if (!waitFor(program.model.get(), &FontCatalogModel::initialLoadCompleted, 300000)) {
                fail("the catalogue did not load");
                break;
            }
            QTemporaryDir dir;
            QFile anchorFile(dir.filePath(QStringLiteral("Anchor.qml")));
            if (!anchorFile.open(QIODevice::WriteOnly) || anchorFile.write(kAnchorQml) < 0) {
                fail("the anchor document could not be written");
                break;
            }
            anchorFile.close();
            QQuickView view;
            view.setInitialProperties({{QStringLiteral("rows"), QVariant::fromValue(static_cast<QObject*>(program.model.get()))}});
            view.setResizeMode(QQuickView::SizeRootObjectToView);
            view.resize(1280, 800);
            view.setSource(QUrl::fromLocalFile(anchorFile.fileName()));
            if (view.status() != QQuickView::Ready || !view.rootObject()) {
                fail("the anchor grid did not load");
                break;
            }
            view.show();
            auto* grid = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("fontGrid"));
            waitMs(500);
            anchorFigures = figuresOf(scrollIntervals(view, grid, pass));
        }
        if (!g_qmlMessages.isEmpty()) {
            fail("QML reported messages (above): no figures");
            break;
        }
        report(count, families, pass.speed, gridFigures, anchorFigures);
        std::fflush(stdout);
    }
    if (status == 0 && !g_qmlMessages.isEmpty())
        fail("QML reported messages (above)");
    removeHome();
    return status;
}

