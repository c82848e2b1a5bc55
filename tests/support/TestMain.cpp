// Test entry point shared by every test executable: gives the run a private
// home folder and a QGuiApplication (offscreen unless a display is asked for).
#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const auto& root = Kernova::Test::testRoot();
    Kernova::Test::redirectHome(root);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    const int rc = RUN_ALL_TESTS();

    std::error_code ec;
    if (!std::getenv("KERNOVA_KEEP_TEST_ROOT"))
        std::filesystem::remove_all(root, ec);
    return rc;
}
