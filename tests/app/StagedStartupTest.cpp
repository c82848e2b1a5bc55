/*
 * Runs the steps of program start as free functions over a StartupContext, with each test filling
 * in the fields its step needs. The tests of the workspace document run the real event loop and
 * read the outcome from its exit code, where 99 means that a time limit ran out. The others call
 * the steps directly, in the order under test, and check the context's flags, the model's
 * progress, the window or the stored first-scan marker. Work that a step posts for later shows
 * only after events have been processed.
 */
#include "app/ProgramCatalogServices.h"
#include "app/StagedStartup.h"
#include "app/StartupContext.h"
#include "catalog/FontCatalogModel.h"
#include "db/FontCache.h"
#include "db/FontDatabase.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

QUrl writeDocument(const std::string& text)
{
    // Each document gets a temporary folder from makeTempDir, so the file name can stay the same
    // for all cases.
    const fs::path p = Kernova::Test::makeTempDir("qml") / "AppWindow.qml";
    // The stream is a temporary that closes at the end of this statement, so the text is
    // completely written before the engine opens the file.
    std::ofstream(p) << text;
    return QUrl::fromLocalFile(QString::fromStdString(p.string()));
}

}  // namespace

TEST(StagedStartup, RestoreProgress)
{
    struct Case { int current; int total; int value; };
    // Restoring fills the range from 35 to 65, with fractions cut off: 399 of 400 is 35 + 29.9,
    // hence 64, and 1 of 3 is 35 + 10 = 45. A total of zero or less counts as finished and gives
    // 65 without a division.
    const Case cases[] = {{0, 0, 65}, {3, -1, 65}, {0, 400, 35}, {1, 400, 35}, {200, 400, 50}, {399, 400, 64},
                          {400, 400, 65}, {1, 3, 45}};
    for (const auto& c : cases)
        EXPECT_EQ(restoreProgressValue(c.current, c.total), c.value) << c.current << "/" << c.total;
}

// A workspace document that cannot be compiled, or whose root cannot be
// created, ends start-up with the error dialog and exit code -1 instead of
// leaving the splash up for ever.
TEST(StagedStartup, WorkspaceFailureEndsStartup)
{
    struct Case { const char* name; std::string document; bool live; const char* textPart; };
    // The two syntax errors fail while compiling. The third document compiles, but its root cannot
    // be created because nobody supplies the required property.
    const Case cases[] = {
        {"syntax error, live", "import QtQuick\nItem { width: }\n", true, "Failed to load user interface components from:\n"},
        {"syntax error, resources", "import QtQuick\nItem { width: }\n", false, "Kernova could not start properly."},
        {"root not creatable", "import QtQuick\nItem { required property int mustBeGiven }\n", false,
         "Kernova could not start properly."},
    };
    for (const auto& c : cases) {
        FontCatalogModel model(programCatalogServices());
        QQmlApplicationEngine engine;
        StartupContext ctx;
        ctx.catalogModel = &model;
        ctx.mainEngine = &engine;
        ctx.liveMode = c.live;
        ctx.mainDocumentUrl = writeDocument(c.document);
        QStringList shown;
        // The callback records the text where the program would open a dialog, which would block
        // the test.
        ctx.showStartupError = [&](const QString& text) { shown << text; };

        // The step is posted and not called directly, because an exit() made before exec() is
        // running has no effect and the failure would then be lost.
        QTimer::singleShot(0, &model, [&] { startStage3(&ctx); });
        // Stops a start-up that hangs. The timer is local to the loop, so it is gone before the
        // next case runs its own event loop.
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(10000);
        const int code = QCoreApplication::exec();
        EXPECT_EQ(code, -1) << c.name;
        // Exactly one message: a failure must not be reported twice, and first() below needs an
        // element.
        ASSERT_EQ(shown.size(), 1) << c.name;
        EXPECT_TRUE(shown.first().contains(QLatin1String(c.textPart))) << c.name << ": " << shown.first().toStdString();
        // In live mode the message also has to name the document that failed.
        if (c.live) {
            EXPECT_TRUE(shown.first().contains(ctx.mainDocumentUrl.toString())) << c.name;
        }
        // The progress shows how far the start got: a document that does not compile stops at 75,
        // one that compiles but cannot create its root at 85.
        EXPECT_EQ(model.startupProgress(), c.document.find("required") != std::string::npos ? 85 : 75) << c.name;
        EXPECT_FALSE(ctx.workspaceRevealed) << c.name;
    }
}

TEST(StagedStartup, HiddenStartRevealsWithoutShowing)
{
    FontCatalogModel model(programCatalogServices());
    QQmlApplicationEngine engine;
    StartupContext ctx;
    ctx.catalogModel = &model;
    ctx.mainEngine = &engine;
    ctx.startHidden = true;
    // The document itself asks to be visible, so the hidden start has to win over the window's own
    // setting.
    ctx.mainDocumentUrl = writeDocument("import QtQuick\nimport QtQuick.Window\nWindow { visible: true; width: 300; height: 200 }\n");
    ctx.showStartupError = [](const QString&) { ADD_FAILURE() << "no error expected"; };

    QTimer::singleShot(0, &model, [&] { startStage3(&ctx); });
    // The exit comes 50 ms after completion, so that a window shown late would still be noticed by
    // the check below.
    QObject::connect(&model, &FontCatalogModel::isStartupCompleteChanged, [] {
        QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(ctx.workspaceRevealed);
    EXPECT_EQ(model.startupProgress(), 100);
    EXPECT_EQ(model.startupStatusText(), "Ready!");
    // Fatal, since the next line reads the window through this pointer.
    ASSERT_TRUE(ctx.mainWindow);
    EXPECT_FALSE(ctx.mainWindow->isVisible()) << "a tray start never shows the workspace";
    // The test deletes the workspace root itself, while the engine, the model and the context are
    // still alive.
    delete ctx.workspaceRoot.data();
}

// The workspace is revealed at the first frame it draws with the catalogue:
// a frame drawn before the catalogue load ended reveals nothing, unless the
// catalogue was loaded before the window existed (every frame showed it); a
// frame after the load reveals at once.
TEST(StagedStartup, RevealFollowsTheFirstFrameWithTheCatalogue)
{
    struct Case {
        const char* name;
        bool loadedEarly;
        bool frameBeforeLoad;
        bool revealedAtLoad;
    };
    // Only the first row reveals at the end of the load: the catalogue was there before the
    // window, so the frame already drawn showed it. In the third row the early frame showed an
    // empty window and does not count.
    const Case cases[] = {
        {"loaded before the window, frame already drawn", true, true, true},
        {"loaded before the window, no frame yet", true, false, false},
        {"loaded after a frame of the empty window", false, true, false},
        {"loaded before any frame", false, false, false},
    };
    for (const auto& c : cases) {
        FontCatalogModel model(programCatalogServices());
        QQuickWindow window;
        StartupContext ctx;
        ctx.catalogModel = &model;
        ctx.mainWindow = &window;
        ctx.catalogueLoadedEarly = c.loadedEarly;
        if (c.frameBeforeLoad) {
            // Stands for a frame drawn while the catalogue is still loading. Even in the early
            // case it must not reveal anything by itself.
            onFrameSwapped(&ctx);
            EXPECT_FALSE(ctx.workspaceRevealed) << c.name << ": revealed before the catalogue was loaded";
        }
        onInitialLoadCompleted(&ctx);
        EXPECT_EQ(ctx.workspaceRevealed, c.revealedAtLoad) << c.name;
        // The window is shown in every case, revealed or not, because the frame that reveals it
        // can only come from a visible window.
        EXPECT_TRUE(window.isVisible()) << c.name;
        // In the first row the workspace is already revealed here, so this also checks that a
        // further frame does no harm.
        onFrameSwapped(&ctx);
        EXPECT_TRUE(ctx.workspaceRevealed) << c.name << ": the next frame reveals";
        EXPECT_EQ(model.startupProgress(), 100) << c.name;
    }
}

// A start scans the installed fonts first when the catalogue is empty, or
// when an earlier first scan, which stores part by part, did not finish.
TEST(StagedStartup, FirstScanRunsOnAnEmptyOrUnfinishedCatalogue)
{
    struct Case { const char* name; bool fonts; const char* marker; bool scans; };
    // A null marker means that the key was never stored. An empty catalogue scans whatever the
    // marker says, and one with fonts scans only on "1".
    const Case cases[] = {
        {"empty catalogue", false, nullptr, true},
        {"empty, scan marked finished", false, "0", true},
        {"fonts, never marked", true, nullptr, false},
        {"fonts, scan marked unfinished", true, "1", true},
        {"fonts, scan marked finished", true, "0", false},
    };
    for (const auto& c : cases) {
        // A new database in a folder of its own keeps the fonts and the marker of one case out of
        // the next.
        Kernova::FontDatabase db(Kernova::Test::makeTempDir("data"));
        ASSERT_TRUE(db.initialize()) << c.name;
        if (c.fonts) {
            Kernova::FontCache cache(db);
            Kernova::FontInfo info;
            info.filePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
            info.familyName = "DejaVu Sans";
            // A single stored entry is enough to make the catalogue count as not empty.
            cache.putBatch({Kernova::CachedFontEntry{info, 1, 1}});
        }
        if (c.marker)
            ASSERT_TRUE(db.saveAppConfig(kFirstScanPendingKey, c.marker)) << c.name;
        EXPECT_EQ(firstScanNeeded(db), c.scans) << c.name;
    }
}

// The first scan's marker is cleared by its last part only, and only for
// the first scan (a later system scan of the user's leaves it alone).
TEST(StagedStartup, FirstScanMarkerClearsWhenTheLastPartIsStored)
{
    // The step under test is not handed a database, so the marker is written and read through the
    // shared instance.
    Kernova::FontDatabase& db = Kernova::FontDatabase::getInstance();
    ASSERT_TRUE(db.initialize());
    FontCatalogModel model(programCatalogServices());
    StartupContext ctx;
    ctx.catalogModel = &model;
    ASSERT_TRUE(db.saveAppConfig(kFirstScanPendingKey, "1"));
    // This flag is what tells a part of the first scan from a part of a later system scan. The
    // last part clears it together with the marker.
    ctx.firstScanRunning.store(true);
    onSystemDiscoveryPartStored(&ctx, 128, false);
    EXPECT_EQ(db.getAppConfig(kFirstScanPendingKey), "1") << "a part before the last";
    onSystemDiscoveryPartStored(&ctx, 300, true);
    EXPECT_EQ(db.getAppConfig(kFirstScanPendingKey), "0");
    EXPECT_FALSE(ctx.firstScanRunning.load());

    // The marker is set again while the flag is now off, so the same call with a last part has to
    // leave "1" in place.
    ASSERT_TRUE(db.saveAppConfig(kFirstScanPendingKey, "1"));
    onSystemDiscoveryPartStored(&ctx, 300, true);
    EXPECT_EQ(db.getAppConfig(kFirstScanPendingKey), "1") << "not the first scan's part";
    // The count reaches the context through the event loop, so it can be read only after this. It
    // is a running total, not a sum: after 128, 300 and 300 it is 300.
    QCoreApplication::processEvents();
    EXPECT_EQ(ctx.firstScanStored, 300u) << "the GUI thread hears of each part";
}

// The workspace waiting for the first scan opens on the fonts stored so
// far, once, whichever comes first: the first stored part or the wait.
TEST(StagedStartup, WaitingWorkspaceOpensOnTheFirstStoredFontsOnce)
{
    struct Case { const char* name; bool partBeforeWait; bool revealed; int loads; };
    const Case cases[] = {
        {"part stored, then the workspace waits", true, false, 1},
        {"workspace waits, then parts are stored", false, false, 1},
        {"workspace already revealed", false, true, 0},
    };
    for (const auto& c : cases) {
        FontCatalogModel model(programCatalogServices());
        StartupContext ctx;
        ctx.catalogModel = &model;
        ctx.workspaceRevealed = c.revealed;
        int loads = 0;
        // The signal is sent when loading starts and when it ends. Only the starts are counted.
        QObject::connect(&model, &FontCatalogModel::isLoadingChanged, [&] {
            if (model.isLoading())
                ++loads;
        });
        if (c.partBeforeWait) {
            // A stored part alone starts no load. It is remembered, and the load begins when the
            // workspace reports that it waits.
            onFirstScanPartStored(&ctx, 128);
            EXPECT_EQ(loads, 0) << c.name << ": nobody waits yet";
            onWorkspaceWaitsForFirstScan(&ctx);
        } else {
            onWorkspaceWaitsForFirstScan(&ctx);
            EXPECT_EQ(loads, 0) << c.name << ": nothing stored yet";
            onFirstScanPartStored(&ctx, 128);
        }
        // A later part must not load the catalogue a second time, so the count stays at 1, or at 0
        // where the workspace was already revealed.
        onFirstScanPartStored(&ctx, 384);
        EXPECT_EQ(loads, c.loads) << c.name;
    }
}

// Presenting the workspace closes the splash and releases it (its engine and
// animation) once, after the step has returned.
TEST(StagedStartup, PresentingReleasesTheSplash)
{
    FontCatalogModel model(programCatalogServices());
    StartupContext ctx;
    ctx.catalogModel = &model;
    // Allocated on the heap because the release callback below deletes it, as the owner of the
    // splash would.
    auto* splash = new QWindow;
    splash->resize(100, 50);
    splash->show();
    ctx.splashWindow = splash;
    int released = 0;
    ctx.releaseSplash = [&] {
        ++released;
        delete splash;
    };
    presentMainWindow(&ctx);
    EXPECT_EQ(released, 0) << "not from inside the step";
    // The window may still be read here because the release has only been posted. After the loop
    // below the pointer is no longer valid.
    EXPECT_FALSE(splash->isVisible());
    QElapsedTimer t;
    t.start();
    // Waits for the posted release for up to five seconds, in place of a fixed pause.
    while (released == 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(released, 1);
    // The context's pointer becomes null by itself when the window is deleted, which is how a
    // later call can tell that no splash is left.
    EXPECT_TRUE(ctx.splashWindow.isNull());
    // Releasing again would delete the same window twice, so a second presentation must leave the
    // count at 1.
    presentMainWindow(&ctx);  // nothing left to release
    QCoreApplication::processEvents();
    EXPECT_EQ(released, 1);
}
