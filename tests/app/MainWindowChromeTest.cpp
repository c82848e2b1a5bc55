/*
 * Checks how the main window is placed, closed, brought back by an instance command and reloaded
 * with F5. Apart from the pure geometry table, each test writes a small QML document to a
 * temporary folder, loads it into a real engine and hands the resulting window to the code under
 * test. The shadow filter and the startup context are two places where the current window is
 * recorded, so the tests compare both with the engine's root object. Only the closing test runs a
 * full event loop; the others call handlers directly or process pending events.
 */
#include "app/LiveReloadFilter.h"
#include "app/MainWindowChrome.h"
#include "app/ProgramCatalogServices.h"
#include "app/StagedStartup.h"
#include "app/StartupContext.h"
#include "catalog/FontCatalogModel.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

QUrl writeDocument(const fs::path& dir, const std::string& text)
{
    const fs::path p = dir / "AppWindow.qml";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // URL is returned. Opening it also truncates, which lets a second call replace the document
    // under the same URL.
    std::ofstream(p) << text;
    return QUrl::fromLocalFile(QString::fromStdString(p.string()));
}

// Runs the event loop until something exits it; 99 when nothing did.
int runLoop(int timeoutMs)
{
    // The guard lives on the stack, so returning early destroys it and its exit(99) cannot leak
    // into a later loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(timeoutMs);
    return QCoreApplication::exec();
}

}  // namespace

// A fresh window is expected at 1380x880, centred: on 1920x1080 that gives x = (1920 - 1380) / 2 =
// 270 and y = (1080 - 880) / 2 = 100. Each side is cut to the available area separately, so
// 1200x1600 keeps the full width and centres only the height: (1600 - 880) / 2 = 360. The saved
// 800x600 is kept although it is below the minimum passed in.
TEST(MainWindowChrome, Geometry)
{
    const QSize minimum(1080, 680);
    struct Case { const char* name; QRect saved; QRect available; QRect expected; };
    const Case cases[] = {
        {"saved", QRect(10, 20, 800, 600), QRect(0, 0, 1920, 1080), QRect(10, 20, 800, 600)},
        {"too narrow", QRect(10, 20, 100, 500), QRect(0, 0, 1920, 1080), QRect(270, 100, 1380, 880)},
        {"too low", QRect(10, 20, 500, 100), QRect(0, 0, 1920, 1080), QRect(270, 100, 1380, 880)},
        {"none", QRect(), QRect(0, 0, 1920, 1080), QRect(270, 100, 1380, 880)},
        {"odd screen", QRect(), QRect(0, 0, 1921, 1081), QRect(270, 100, 1380, 880)},
        // Smaller screens: the whole available area, caption buttons on it.
        {"1280x720", QRect(), QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 720)},
        {"panel at the top", QRect(), QRect(0, 32, 1366, 736), QRect(0, 32, 1366, 736)},
        {"tall and narrow", QRect(), QRect(0, 0, 1200, 1600), QRect(0, 360, 1200, 880)},
        {"second screen", QRect(), QRect(1920, 0, 1280, 1024), QRect(1920, 72, 1280, 880)},
        // Below the window's minimum the minimum wins, still from the origin.
        {"tiny", QRect(), QRect(0, 0, 800, 600), QRect(0, 0, 1080, 680)},
    };
    for (const auto& c : cases) {
        const QRect g = workspaceGeometry(c.saved, c.available, minimum);
        EXPECT_EQ(g, c.expected) << c.name;
        // Containment is checked only for computed placements. The "tiny" row is left out because
        // a 1080 wide minimum cannot fit in 800.
        if (!c.saved.isValid() && c.available.width() >= minimum.width()) {
            EXPECT_TRUE(c.available.contains(g)) << c.name << ": inside the available area";
        }
    }
}

// Closing the workspace quits unless the document refused the close (close
// to tray).
TEST(MainWindowChrome, ClosingQuitsUnlessRefused)
{
    struct Case { const char* name; const char* handler; int code; bool stillVisible; };
    const Case cases[] = {
        {"accepted", "", 0, false},
        {"refused", "onClosing: (close) => { close.accepted = false; }", 99, true},
    };
    for (const auto& c : cases) {
        const fs::path dir = Kernova::Test::makeTempDir("close");
        // Declared before the engine, so it is destroyed after it and outlives the QML objects.
        FontCatalogModel model(programCatalogServices());
        QQmlApplicationEngine engine;
        FramelessShadowFilter filter;
        StartupContext ctx;
        ctx.catalogModel = &model;
        ctx.mainEngine = &engine;
        ctx.shadowFilter = &filter;
        ctx.mainDocumentUrl = writeDocument(
            dir, std::string("import QtQuick\nimport QtQuick.Window\nWindow { visible: true; width: 300; height: 200\n")
                     + c.handler + "\n}\n");
        engine.load(ctx.mainDocumentUrl);
        ASSERT_EQ(engine.rootObjects().size(), 1) << c.name;
        setupRootWindow(&ctx, engine.rootObjects().first(), ctx.mainDocumentUrl);
        ASSERT_TRUE(ctx.mainWindow) << c.name;
        EXPECT_EQ(filter.window(), ctx.mainWindow.data());
        // The close has to wait for the running loop, since an exit requested before exec() would
        // be lost. With the window as context, the call is dropped if the window is gone.
        QTimer::singleShot(50, ctx.mainWindow.data(), [w = ctx.mainWindow.data()] { w->close(); });
        // The refused case must sit out the whole guard time to get 99, so it waits only 600 ms.
        // For the accepted case 5000 ms is just an upper limit, as quitting ends the loop with 0.
        EXPECT_EQ(runLoop(c.name[0] == 'r' ? 600 : 5000), c.code) << c.name;
        EXPECT_EQ(ctx.mainWindow->isVisible(), c.stillVisible) << c.name;
    }
}

TEST(MainWindowChrome, InstanceCommandRestoresTheWindow)
{
    struct Case { const char* name; const char* restoreFunction; int restored; };
    const Case cases[] = {
        {"document restores itself", "function restoreFromTray() { restored++; show() }", 1},
        {"plain window", "", 0},
    };
    for (const auto& c : cases) {
        const fs::path dir = Kernova::Test::makeTempDir("restore");
        QQmlApplicationEngine engine;
        // Both cases declare the counter, so a plain window reads 0 because nothing incremented
        // it, not because the property is absent.
        engine.load(writeDocument(dir, std::string("import QtQuick\nimport QtQuick.Window\nWindow {\n"
                                                   "  property int restored: 0\n  ") + c.restoreFunction
                                           + "\n  visible: false; width: 300; height: 200 }\n"));
        auto* w = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        ASSERT_TRUE(w) << c.name;
        FramelessShadowFilter filter;
        filter.handleInstanceCommand("restore");  // before the window is known: nothing
        QCoreApplication::processEvents();
        EXPECT_FALSE(w->isVisible()) << c.name;
        filter.setWindow(w);
        filter.handleInstanceCommand("toggle");
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->isVisible()) << c.name;
        EXPECT_EQ(w->property("restored").toInt(), c.restored) << c.name;
    }
}

TEST(LiveReloadFilter, F5ReloadsFromDiskWhereTheWindowWas)
{
    const fs::path dir = Kernova::Test::makeTempDir("live");
    QQmlApplicationEngine engine;
    FramelessShadowFilter shadow;
    StartupContext ctx;
    ctx.shadowFilter = &shadow;
    const QUrl url = writeDocument(dir, "import QtQuick\nimport QtQuick.Window\n"
                                        "Window { objectName: \"v1\"; visible: true; width: 400; height: 300 }\n");
    engine.load(url);
    auto* first = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    ASSERT_TRUE(first);
    // Differs from the 400x300 in both documents, so finding it again after the reload shows it
    // was carried over.
    first->setGeometry(40, 50, 640, 480);

    LiveReloadFilter filter(&engine, url, &ctx, nullptr);
    int errors = 0;
    // Replaces the error display with a counter, which must stay at 0 through the good reload for
    // the final count of 1 to hold.
    filter.showReloadError = [&] { ++errors; };

    QKeyEvent other(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    EXPECT_FALSE(filter.eventFilter(first, &other)) << "other keys pass";
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    EXPECT_FALSE(filter.eventFilter(first, &release)) << "releases pass";

    writeDocument(dir, "import QtQuick\nimport QtQuick.Window\n"
                       "Window { objectName: \"v2\"; visible: true; width: 400; height: 300 }\n");
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    // The filter is called directly, so the reload must be complete on return. From here on
    // `first` is not used again, since the engine is expected to hold only the new root.
    EXPECT_TRUE(filter.eventFilter(first, &f5));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto* second = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->objectName(), "v2") << "read again from disk";
    EXPECT_EQ(second->geometry(), QRect(40, 50, 640, 480));
    EXPECT_EQ(ctx.mainWindow.data(), second);
    EXPECT_EQ(shadow.window(), second);

    // An unfinished binding and a missing brace make the document unparsable. The key press is
    // still consumed, the old window is not kept, and the error is reported once.
    writeDocument(dir, "import QtQuick\nWindow { width: \n");
    EXPECT_TRUE(filter.eventFilter(second, &f5));
    EXPECT_TRUE(engine.rootObjects().isEmpty());
    EXPECT_EQ(errors, 1);
}
