#include "app/StagedStartup.h"
#include "app/StartupContext.h"
#include "catalog/FontCatalogModel.h"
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
    const fs::path p = Kernova::Test::makeTempDir("qml") / "AppWindow.qml";
    std::ofstream(p) << text;
    return QUrl::fromLocalFile(QString::fromStdString(p.string()));
}

}  // namespace

TEST(StagedStartup, RestoreProgress)
{
    struct Case { int current; int total; int value; };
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
    const Case cases[] = {
        {"syntax error, live", "import QtQuick\nItem { width: }\n", true, "Failed to load user interface components from:\n"},
        {"syntax error, resources", "import QtQuick\nItem { width: }\n", false, "Kernova could not start properly."},
        {"root not creatable", "import QtQuick\nItem { required property int mustBeGiven }\n", false,
         "Kernova could not start properly."},
    };
    for (const auto& c : cases) {
        FontCatalogModel model;
        QQmlApplicationEngine engine;
        StartupContext ctx;
        ctx.catalogModel = &model;
        ctx.mainEngine = &engine;
        ctx.liveMode = c.live;
        ctx.mainDocumentUrl = writeDocument(c.document);
        QStringList shown;
        ctx.showStartupError = [&](const QString& text) { shown << text; };

        QTimer::singleShot(0, &model, [&] { startStage3(&ctx); });
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(10000);
        const int code = QCoreApplication::exec();
        EXPECT_EQ(code, -1) << c.name;
        ASSERT_EQ(shown.size(), 1) << c.name;
        EXPECT_TRUE(shown.first().contains(QLatin1String(c.textPart))) << c.name << ": " << shown.first().toStdString();
        if (c.live) {
            EXPECT_TRUE(shown.first().contains(ctx.mainDocumentUrl.toString())) << c.name;
        }
        EXPECT_EQ(model.startupProgress(), c.document.find("required") != std::string::npos ? 85 : 75) << c.name;
        EXPECT_FALSE(ctx.workspaceRevealed) << c.name;
    }
}

TEST(StagedStartup, HiddenStartRevealsWithoutShowing)
{
    FontCatalogModel model;
    QQmlApplicationEngine engine;
    StartupContext ctx;
    ctx.catalogModel = &model;
    ctx.mainEngine = &engine;
    ctx.startHidden = true;
    ctx.mainDocumentUrl = writeDocument("import QtQuick\nimport QtQuick.Window\nWindow { visible: true; width: 300; height: 200 }\n");
    ctx.showStartupError = [](const QString&) { ADD_FAILURE() << "no error expected"; };

    QTimer::singleShot(0, &model, [&] { startStage3(&ctx); });
    QObject::connect(&model, &FontCatalogModel::isStartupCompleteChanged, [] {
        QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(ctx.workspaceRevealed);
    EXPECT_EQ(model.startupProgress(), 100);
    EXPECT_EQ(model.startupStatusText(), "Ready!");
    ASSERT_TRUE(ctx.mainWindow);
    EXPECT_FALSE(ctx.mainWindow->isVisible()) << "a tray start never shows the workspace";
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
    const Case cases[] = {
        {"loaded before the window, frame already drawn", true, true, true},
        {"loaded before the window, no frame yet", true, false, false},
        {"loaded after a frame of the empty window", false, true, false},
        {"loaded before any frame", false, false, false},
    };
    for (const auto& c : cases) {
        FontCatalogModel model;
        QQuickWindow window;
        StartupContext ctx;
        ctx.catalogModel = &model;
        ctx.mainWindow = &window;
        ctx.catalogueLoadedEarly = c.loadedEarly;
        if (c.frameBeforeLoad) {
            onFrameSwapped(&ctx);
            EXPECT_FALSE(ctx.workspaceRevealed) << c.name << ": revealed before the catalogue was loaded";
        }
        onInitialLoadCompleted(&ctx);
        EXPECT_EQ(ctx.workspaceRevealed, c.revealedAtLoad) << c.name;
        EXPECT_TRUE(window.isVisible()) << c.name;
        onFrameSwapped(&ctx);
        EXPECT_TRUE(ctx.workspaceRevealed) << c.name << ": the next frame reveals";
        EXPECT_EQ(model.startupProgress(), 100) << c.name;
    }
}

// Presenting the workspace closes the splash and releases it (its engine and
// animation) once, after the step has returned.
TEST(StagedStartup, PresentingReleasesTheSplash)
{
    FontCatalogModel model;
    StartupContext ctx;
    ctx.catalogModel = &model;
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
    EXPECT_FALSE(splash->isVisible());
    QElapsedTimer t;
    t.start();
    while (released == 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(ctx.splashWindow.isNull());
    presentMainWindow(&ctx);  // nothing left to release
    QCoreApplication::processEvents();
    EXPECT_EQ(released, 1);
}
