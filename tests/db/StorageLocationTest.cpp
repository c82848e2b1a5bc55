/*
 * Checks how the data folder is resolved from a small text file, storage_location.cfg, that sits
 * in the default folder. The fixture writes raw bytes to that file or lets writeStorageLocation do
 * it, then asks the static getters where the data lives. No database is opened here. The file is
 * the state the tests share, so it is removed after each one.
 */
#include "db/FontDatabase.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Kernova {
namespace {

namespace fs = std::filesystem;

class StorageLocation : public ::testing::Test {
protected:
    // The location file stays in the default folder whatever folder it names, so its path can be
    // fixed once, before a test redirects anything.
    void SetUp() override { cfg = fs::path(FontDatabase::getDefaultDataDirectory()) / "storage_location.cfg"; }
    // A leftover file would redirect the getters in the next test. Removing a file that is already
    // gone is not an error.
    void TearDown() override { fs::remove(cfg); }
    void writeCfg(const std::string& bytes) { Kernova::Test::writeTextFile(cfg, bytes); }
    std::string readCfg() { return Kernova::Test::readTextFile(cfg); }
    fs::path cfg;
};

TEST_F(StorageLocation, DefaultFolderIsUnderTheRedirectedDataHomeAndExists)
{
    const std::string dir = FontDatabase::getDefaultDataDirectory();
    // XDG_DATA_HOME has to be set by the test environment, because a path cannot be built from a
    // null getenv result.
    EXPECT_EQ(fs::path(dir), fs::path(std::getenv("XDG_DATA_HOME")) / "Kernova" / "ViroRizoduz");
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(FontDatabase::getDataDirectory(), dir);
    EXPECT_EQ(FontDatabase::getDatabasePath(), (fs::path(dir) / "font_cache.db").string());
    EXPECT_EQ(FontDatabase::getFingerprintDatabasePath(), (fs::path(dir) / "visual_fingerprints.db").string());
    EXPECT_FALSE(FontDatabase::isCustomDataDirectory());
}

TEST_F(StorageLocation, FirstLineIsTrimmedAndHonoured)
{
    const fs::path base = Kernova::Test::makeTempDir("store");
    const std::string folder = (base / "my data").string();
    fs::create_directories(folder);
    struct Case {
        const char* name;
        std::string content;
        std::string expected;  // empty: the default folder
    };
    // Trimming touches the ends alone, so the space inside "my data" survives. A blank first line
    // counts as no setting: the folder on the second line is not picked up.
    const std::vector<Case> cases = {
        {"spaces, tab and CR around, second line ignored", "  " + folder + " \r\n/elsewhere\n", folder},
        {"no final newline", folder, folder},
        {"blank first line", " \t\r\n" + folder + "\n", ""},
        {"empty file", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeCfg(c.content);
        const std::string expected = c.expected.empty() ? FontDatabase::getDefaultDataDirectory() : c.expected;
        EXPECT_EQ(FontDatabase::getDataDirectory(), expected);
    }
}

TEST_F(StorageLocation, MissingFolderIsCreatedOrTheDefaultIsUsed)
{
    const fs::path base = Kernova::Test::makeTempDir("store");
    const fs::path created = base / "a" / "b";
    writeCfg(created.string() + "\n");
    // Asking for the folder is what creates it, parents included; nothing before this call made
    // "a" or "a/b".
    EXPECT_EQ(FontDatabase::getDataDirectory(), created.string());
    EXPECT_TRUE(fs::is_directory(created));

    // A folder below a regular file cannot be created.
    std::ofstream(base / "file") << "x";
    const std::string impossible = (base / "file" / "sub").string();
    writeCfg(impossible + "\n");
    EXPECT_EQ(FontDatabase::getDataDirectory(), FontDatabase::getDefaultDataDirectory());
    EXPECT_EQ(readCfg(), impossible + "\n");  // left unchanged
}

TEST_F(StorageLocation, WriteRecordsExactlyAndClearsForDefault)
{
    const fs::path base = Kernova::Test::makeTempDir("store");
    const std::string folder = (base / "chosen").string();
    FontDatabase::writeStorageLocation(folder);
    EXPECT_EQ(readCfg(), folder + "\n");
    EXPECT_TRUE(FontDatabase::isCustomDataDirectory());
    EXPECT_EQ(FontDatabase::getDatabasePath(), (fs::path(folder) / "font_cache.db").string());

    FontDatabase::writeStorageLocation(folder + "/");  // differs only by a separator: still custom
    EXPECT_TRUE(FontDatabase::isCustomDataDirectory());

    // The default is stored as the absence of the file, so choosing it deletes the record instead
    // of writing its path.
    FontDatabase::writeStorageLocation(FontDatabase::getDefaultDataDirectory());
    EXPECT_FALSE(fs::exists(cfg));
    // Record a custom folder again, so that the empty string has a file to clear.
    FontDatabase::writeStorageLocation(folder);
    FontDatabase::writeStorageLocation("");
    EXPECT_FALSE(fs::exists(cfg));
    EXPECT_FALSE(FontDatabase::isCustomDataDirectory());
}

}  // namespace
}  // namespace Kernova
