// The controller's emitted and the order of its queued restore callbacks.
#include "tests/activation/ActivationTestSupport.h"

#include "activation/FontActivatorController.h"

#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

using namespace Kernova::Test;

TEST(FontActivatorController, SignalsFollowTheEnginesResult)
{
    FakeEngine f;
    FontActivatorController controller(*f.engine, nullptr);
    std::vector<std::string> events;
    QObject::connect(&controller, &FontActivatorController::activeCountChanged,
                     [&] { events.push_back("count"); });
    QObject::connect(&controller, &FontActivatorController::activationStateChanged,
                     [&](const QString& path, bool active) {
                         events.push_back((active ? "on " : "off ") + path.toStdString());
                     });
    const std::string font = f.font("C.ttf");
    const std::string system = f.font("Protected.ttf");
    f.protectedFiles.push_back(system);

    EXPECT_FALSE(controller.activateFont(QString::fromStdString(system)));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(controller.activateFont(QString::fromStdString(font)));
    EXPECT_EQ(events, (std::vector<std::string>{"count", "on " + font}));
    EXPECT_EQ(controller.property("activeCount").toInt(), 1);
    EXPECT_TRUE(controller.isFontActive(QString::fromStdString(font)));

    events.clear();
    EXPECT_TRUE(controller.deactivateFont(QString::fromStdString(font)));
    EXPECT_EQ(events, (std::vector<std::string>{"count", "off " + font}));
    events.clear();
    controller.deactivateAll();
    EXPECT_EQ(events, std::vector<std::string>{"count"});
    EXPECT_EQ(controller.activeCount(), 0);
}

TEST(FontActivatorController, ProgressiveRestoreReportsInOrderThenCompletes)
{
    struct Case {
        const char* name;
        int fonts;
        bool withProgress;
        bool withDone;
    };
    const std::vector<Case> cases = {
        {"nothing to restore", 0, true, true},
        {"three fonts", 3, true, true},
        {"no progress callback", 3, false, true},
        {"no completion callback", 3, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine f;
        std::string list = "[";
        for (int i = 0; i < c.fonts; ++i)
            list += std::string(i ? "," : "") + "\"" + f.font("R" + std::to_string(i) + ".ttf") + "\"";
        writeTextFile(f.dataDir() / "active_fonts.json", list + "]");
        FontActivatorController controller(*f.engine, nullptr);
        std::vector<std::string> events;
        QObject::connect(&controller, &FontActivatorController::activeCountChanged,
                         [&] { events.push_back("count"); });
        std::function<void(int, int)> progress;
        if (c.withProgress)
            progress = [&](int done, int total) {
                events.push_back(std::to_string(done) + "/" + std::to_string(total));
            };
        std::function<void()> done;
        if (c.withDone)
            done = [&] { events.push_back("done"); };
        controller.restoreStartupFontsProgressive(progress, done, false, false);
        ASSERT_TRUE(waitUntil([&] { return !events.empty() && (events.back() == (c.withDone ? "done" : "count")); }));
        std::vector<std::string> expected;
        if (c.withProgress) {
            expected.push_back("0/" + std::to_string(c.fonts));
            for (int i = 1; i <= c.fonts; ++i)
                expected.push_back(std::to_string(i) + "/" + std::to_string(c.fonts));
        }
        expected.push_back("count");
        if (c.withDone)
            expected.push_back("done");
        EXPECT_EQ(events, expected);
        processEventsFor(50);
        EXPECT_EQ(events, expected);
        EXPECT_EQ(controller.activeCount(), c.fonts);
    }
}

TEST(FontActivatorController, AsyncRestoreSignalsOnTheControllersThread)
{
    FakeEngine f;
    const std::string font = f.font("A.ttf");
    writeTextFile(f.dataDir() / "active_fonts.json", "[\"" + font + "\"]");
    FontActivatorController controller(*f.engine, nullptr);
    bool onOwnThread = false;
    int emitted = 0;
    QObject::connect(&controller, &FontActivatorController::activeCountChanged, [&] {
        onOwnThread = QThread::currentThread() == controller.thread();
        ++emitted;
    });
    controller.restoreStartupFontsAsync(false);
    ASSERT_TRUE(waitUntil([&] { return emitted == 1; }));
    EXPECT_TRUE(onOwnThread);
    EXPECT_TRUE(controller.isFontActive(QString::fromStdString(font)));
}
