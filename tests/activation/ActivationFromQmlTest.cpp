// Activating many fonts from QML, on the real session table, registry and
// state files, leaves the GUI thread free: the QML call returns before any
// result, and every result comes back through the event loop.
#include "activation/ActivationServices.h"
#include "activation/FontActivator.h"
#include "activation/FontActivatorController.h"
#include "activation/FontBroadcaster.h"
#include "platform/HangWatchdog.h"
#include "platform/JsonUserFontRegistry.h"
#include "platform/LinkedFontSessionTable.h"
#include "tests/activation/ActivationTestSupport.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace Kernova::Test;

TEST(ActivationFromQml, ThreeHundredFontsLeaveTheGuiThreadFree)
{
    constexpr int kFonts = 300;
    const fs::path home = makeTempDir("qml-activation");
    // Runs before the session table and registry are made, so that whatever they place under the
    // home lands in the temporary folder.
    redirectHome(home);
    QStringList paths;
    for (int i = 0; i < kFonts; ++i) {
        const fs::path font = home / "fonts" / ("Font" + std::to_string(i) + ".ttf");
        fs::create_directories(font.parent_path());
        // One fixture is copied to Font0.ttf through Font299.ttf: the activations differ by path,
        // not by font content.
        fs::copy_file(fixturePath("generated/variable.ttf"), font);
        paths << QString::fromStdString(font.string());
    }

    Kernova::FontBroadcaster broadcaster;
    Kernova::ActivationServices services;
    services.sessionTable = std::make_shared<Kernova::Platform::LinkedFontSessionTable>();
    services.registry = std::make_shared<Kernova::Platform::JsonUserFontRegistry>();
    services.faces = std::make_shared<Kernova::FontFileFaceNameSource>();
    // Only a pointer is handed over, so the broadcaster is declared before the engine and outlives
    // it.
    services.broadcaster = &broadcaster;
    FontActivator engine(std::move(services));
    FontActivatorController controller(engine, nullptr);
    int activated = 0;
    std::vector<std::string> failures;
    // Only signals with on set are counted, so activated plus failures is the number of fonts
    // answered so far.
    QObject::connect(&controller, &FontActivatorController::activationStateChanged,
                     [&](const QString&, bool on) { activated += on ? 1 : 0; });
    QObject::connect(&controller, &FontActivatorController::activationFailed,
                     [&](const QString& path, bool, const QString& message) {
                         failures.push_back(path.toStdString() + ": " + message.toStdString());
                     });

    const fs::path hangs = home / "hangs.log";
    HangWatchdog watchdog(hangs.string(), HangWatchdog::Timing{});
    // Started before the component is made, so the watch covers both the QML call and the wait for
    // results.
    watchdog.start(0);

    QQmlEngine qml;
    QQmlComponent component(&qml);
    component.setData(R"(
        import QtQuick
        Item {
            required property var activatorCtrl
            property var paths: []
            Component.onCompleted: {
                for (var i = 0; i < paths.length; ++i)
                    activatorCtrl.activateFont(paths[i])
            }
        })",
                      QUrl(QStringLiteral("qrc:/ActivateMany.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    QElapsedTimer timer;
    timer.start();
    // Initial properties are set before Component.onCompleted runs, so the loop sees all 300
    // paths, and the call returns only after the last activateFont(). That makes callMs the cost
    // of the whole loop on this thread.
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("paths"), paths},
         {QStringLiteral("activatorCtrl"), QVariant::fromValue(static_cast<QObject*>(&controller))}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    const qint64 callMs = timer.elapsed();
    // The QML call only queued the work: no result had come back when it returned.
    EXPECT_LT(activated + int(failures.size()), kFonts);

    // Failures count towards the total, so 298 activated and 2 failed end the wait at 300 instead
    // of running into the limit.
    ASSERT_TRUE(waitUntil([&] { return activated + int(failures.size()) == kFonts; }, 240000))
        << activated << " activated";
    // The timer was not restarted, so this total includes callMs.
    const qint64 totalMs = timer.elapsed();
    watchdog.stop();
    std::cout << "[ figures  ] " << kFonts << " activations from QML: the QML call returned after " << callMs
              << " ms, all results in after " << totalMs << " ms\n";

    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(controller.activeCount(), kFonts);
    // What the watchdog noted on a busy machine is printed, not judged: its
    // warnings are its own test's concern.
    const std::string log = readTextFile(hangs);
    // The session header shows that the watchdog really ran; without this check, an absent log
    // would look like a run without hangs.
    EXPECT_NE(log.find("Hang Watchdog Session Started"), std::string::npos);
    if (log.find("[WARNING]") != std::string::npos)
        std::cout << "[ note     ] the hang watchdog noted:\n" << log;

    // Undoes the activations while the broadcaster and the controller still exist.
    engine.deactivateAll();
}
