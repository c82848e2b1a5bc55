// The real program filling its catalogue from the disk by itself: on first
// start it finds the system's fonts, and a font copied into a watched folder
// appears while it runs.
#include "library/organisation/CollectionStore.h"
#include "tests/catalog/ScreenGrab.h"
#include "tests/app/ProgramProcess.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;
using Kernova::Test::Installation;

namespace {

using Kernova::Test::isUniform;

constexpr const char* kPresented = "Main application window presented to user smoothly.";

// The family count of the last catalogue load logged after `from`; -1 when
// none was.
int lastLoadedFamilies(const std::string& log, size_t from)
{
    // Both wordings put their count in the same capture group, so the caller need not know which
    // kind of load ran: "Compact Index loaded: totalFamilies=12" yields 12. Being static, the
    // pattern is compiled only once although the wait below calls this repeatedly.
    static const std::regex loaded(R"(\[Catalog\] (?:Compact Index loaded: totalFamilies|Full catalog loaded: families)=(\d+))");
    int families = -1;
    // substr throws when the start lies past the end, so the offset is clamped. An offset of npos
    // therefore gives an empty tail and a result of -1.
    const std::string tail = log.substr(std::min(from, log.size()));
    // Later matches overwrite earlier ones: loads of 0 and then 42 families return 42.
    for (auto it = std::sregex_iterator(tail.begin(), tail.end(), loaded); it != std::sregex_iterator(); ++it)
        families = std::stoi((*it)[1].str());
    return families;
}

TEST(FoldersProgram, FirstStartFindsTheSystemFontsAndAWatchedFolderFillsItself)
{
    // Without a display the program still runs, on Qt's offscreen platform, and only the
    // screenshot checks are skipped.
    const bool onDisplay = std::getenv("DISPLAY") != nullptr;
    // An empty data folder with one watched folder in its organisation file.
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz";
    // Leftovers from an earlier run would keep the catalogue from being empty, and the first-start
    // scan awaited below depends on that.
    fs::remove_all(data);
    fs::create_directories(data);
    const fs::path watched = Kernova::Test::makeTempDir("dropbox-fonts");
    {
        // The organisation file must be saved before the program starts, because the watched
        // folder count of 1 is expected in its startup log.
        CollectionStore store(data);
        (void)store.load();
        store.addWatchedFolder(watched.string());
        ASSERT_TRUE(store.save());
    }

    const Installation inst;
    const std::unique_ptr<QProcess> program = inst.start({}, onDisplay ? "xcb" : "offscreen");
    ASSERT_TRUE(program->waitForStarted(10000));

    ASSERT_TRUE(inst.waitForLog(kPresented, 0)) << inst.log();
    ASSERT_TRUE(inst.waitForLog("Main: Watched folders count: 1")) << inst.log();
    ASSERT_TRUE(inst.waitForLog("Local font database is empty. Triggering background system fonts scan..."))
        << inst.log();
    ASSERT_TRUE(inst.waitForLog("System fonts scan completed. Valid fonts: ", 0)) << inst.log();
    const std::string scanned = "System fonts scanned: ";
    ASSERT_TRUE(inst.waitForLog(scanned, 0)) << inst.log();
    // Loads logged before this point, such as one of a still empty catalogue, are ignored.
    const size_t afterScan = inst.log().find(scanned);
    // Both -1 (no load yet) and 0 (an empty load) keep the wait going.
    inst.waitForLogWhere([&](const std::string& log) { return lastLoadedFamilies(log, afterScan) > 0; },
                         "a load after the scan");
    const int systemFamilies = lastLoadedFamilies(inst.log(), afterScan);
    EXPECT_GT(systemFamilies, 0) << "the grid shows the system's fonts after the first start\n" << inst.log();

    if (onDisplay) {
        const fs::path shot = fs::path(KERNOVA_SCREENSHOT_DIR) / "folders-first-start.png";
        fs::create_directories(shot.parent_path());
        EXPECT_FALSE(isUniform(Kernova::Test::grabSettledScreen(shot)));
    }

    // A font copied into the watched folder appears by itself.
    const size_t beforeCopy = inst.log().size();
    // The log size is taken before the copy; taken afterwards, it could already lie past the lines
    // that the copy triggers.
    fs::copy_file(Kernova::Test::fixturePath("fonts/Cantarell-Regular.otf"), watched / "Cantarell-Regular.otf");
    ASSERT_TRUE(inst.waitForLog("Added font: Cantarell-Regular.otf", beforeCopy)) << inst.log();
    // This looks once without waiting, so the watcher's line must already be logged when "Added
    // font" appears.
    EXPECT_NE(inst.log().find("DirectoryWatcher detected changes: 1 added/modified, 0 removed.", beforeCopy),
              std::string::npos);
    if (onDisplay) {
        const fs::path shot = fs::path(KERNOVA_SCREENSHOT_DIR) / "folders-font-added.png";
        EXPECT_FALSE(isUniform(Kernova::Test::grabSettledScreen(shot)));
    }

    Kernova::Test::quitAndExpectCleanExit(*program);
    // Read after the exit, so that messages logged during shutdown are checked too.
    const std::string log = inst.log();
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[QML WARN] qrc:"), std::string::npos) << log;
}

}  // namespace
