// Test entry point shared by every test executable: gives the run a private
// home folder and a QGuiApplication (offscreen unless a display is asked for),
// and a private display to tests that ask for one.
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

int main(int argc, char** argv)
{
    const auto& root = Kernova::Test::testRoot();
    Kernova::Test::redirectHome(root);
    // No design application's control port (Drawvane's 7979 and 7980,
    // Affinity's 6767) is reached: whatever listens there on this machine is
    // no part of a unit test. Tests of those clients give them addresses of
    // their own; programs the tests start get their own setting.
    ::setenv("KERNOVA_HOST_CONTROL_PORTS", "off", 0);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // Tests that look at the whole screen get a display of their own.
    std::unique_ptr<Kernova::Test::PrivateDisplay> display;
    if (std::getenv("KERNOVA_PRIVATE_DISPLAY") && std::getenv("DISPLAY"))
        display = std::make_unique<Kernova::Test::PrivateDisplay>();

    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    const int rc = RUN_ALL_TESTS();

    std::error_code ec;
    if (!std::getenv("KERNOVA_KEEP_TEST_ROOT"))
        std::filesystem::remove_all(root, ec);
    return rc;
}
