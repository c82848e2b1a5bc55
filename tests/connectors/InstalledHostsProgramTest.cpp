// The real program finds a design application in a Wine prefix of the
// user's home, as wineboot lays one out, and keeps the list for its next start.
#include "db/FontDatabase.h"
#include "tests/app/ProgramProcess.h"
#include "tests/connectors/FakeWinePrefix.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

TEST(InstalledHostsProgram, FindsIllustratorInTheUsersPrefixAndCachesTheList)
{
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("WINEPREFIX");
    const fs::path home = std::getenv("HOME");
    const Kernova::Test::FakeWinePrefix wine(home / ".wine");
    fs::create_directory_symlink("/", home / ".wine/dosdevices/z:");
    wine.folder("Program Files/Adobe/Adobe Illustrator 2025/Plug-ins");
    wine.file("Program Files/Adobe/Adobe Illustrator 2025/Support Files/Contents/Windows/Illustrator.exe");
    wine.folder("Program Files/Common Files");
    wine.folder("windows/system32");
    // Two more prefixes without design applications.
    const Kernova::Test::FakeWinePrefix games(home / ".local/share/wineprefixes/games");
    const Kernova::Test::FakeWinePrefix office(home / ".local/share/bottles/bottles/office");

    Kernova::Test::Installation install;
    auto program = install.start();
    const std::string found =
        "HostConnectorController: Scanned installed creative hosts in the Wine prefixes and their registry files, found: 1 applications.";
    ASSERT_TRUE(install.waitForLog(found)) << install.log();
    Kernova::Test::quitAndExpectCleanExit(*program);

    Kernova::FontDatabase& database = Kernova::FontDatabase::getInstance();
    ASSERT_TRUE(database.initialize()) << database.openError();
    const std::string cached = database.getAppConfig("cached_installed_hosts");
    database.close();
    EXPECT_NE(cached.find(R"("appName":"Adobe Illustrator 2025")"), std::string::npos) << cached;
    EXPECT_NE(cached.find("/Adobe Illustrator 2025/Plug-ins"), std::string::npos) << cached;
}

}  // namespace
