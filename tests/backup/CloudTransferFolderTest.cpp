// The cloud transfer folder: what stands at a file's name or at the folder's
// own path is never followed, written through or read.
#include "backup/CloudTransferFolder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using Kernova::Backup::CloudTransferFolder;
using Kernova::Test::makeTempDir;
using Kernova::Test::readTextFile;
using Kernova::Test::writeTextFile;

namespace {

mode_t modeOf(const fs::path& p)
{
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode;
}

}  // namespace

// Something planted at the name of a transfer file: a write replaces it with
// a regular file of the program's (0600), its target keeps its bytes, and a
// read of the planted name before the write is refused at once.
TEST(CloudTransferFolder, APlantedNameIsReplacedNeverFollowed)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& at, const fs::path& victim)> plant;
    };
    const std::vector<Case> cases = {
        {"link to the user's file", [](const fs::path& at, const fs::path& victim) { fs::create_symlink(victim, at); }},
        {"dangling link", [](const fs::path& at, const fs::path& victim) {
             fs::create_symlink(victim.parent_path() / "made-by-a-follower", at);
         }},
        {"FIFO", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = makeTempDir("transfer");
        const fs::path victim = root / "home/.bashrc";
        fs::create_directories(victim.parent_path());
        writeTextFile(victim, "the user's own");
        const fs::path folder = root / "cache/cloud";
        CloudTransferFolder transfer(folder);
        ASSERT_TRUE(transfer.isOpen()) << transfer.error();
        c.plant(folder / "kernova_diff_7.knbackup", victim);

        EXPECT_FALSE(transfer.read("kernova_diff_7.knbackup", 1 << 20).has_value());
        EXPECT_FALSE(transfer.holds("kernova_diff_7.knbackup"));
        ASSERT_TRUE(transfer.write("kernova_diff_7.knbackup", "snapshot bytes")) << transfer.error();
        EXPECT_EQ(readTextFile(victim), "the user's own");
        EXPECT_FALSE(fs::exists(root / "home/made-by-a-follower"));
        const mode_t mode = modeOf(folder / "kernova_diff_7.knbackup");
        EXPECT_TRUE(S_ISREG(mode));
        EXPECT_EQ(mode & 0777, 0600u);
        EXPECT_EQ(transfer.read("kernova_diff_7.knbackup", 1 << 20).value_or(""), "snapshot bytes");
        // Only the file itself is left: no temporary name stays behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

// The folder itself: a link in its place (to a folder of the user's) is
// refused and nothing is written there; a folder of ours open to others is
// made private again before anything is kept in it.
TEST(CloudTransferFolder, TheFolderMustBeOursAndPrivate)
{
    const fs::path root = makeTempDir("transferdir");
    const fs::path elsewhere = root / "Documents";
    fs::create_directories(elsewhere);
    fs::create_directories(root / "cache");
    fs::create_symlink(elsewhere, root / "cache/cloud");
    {
        CloudTransferFolder linked(root / "cache/cloud");
        EXPECT_FALSE(linked.isOpen());
        EXPECT_FALSE(linked.write("kernova_cloud_restore.knbackup", "x"));
        EXPECT_FALSE(linked.read("kernova_cloud_restore.knbackup", 100).has_value());
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));

    const fs::path open = root / "cache/open";
    fs::create_directories(open);
    ::chmod(open.c_str(), 0755);
    CloudTransferFolder widened(open);
    ASSERT_TRUE(widened.isOpen()) << widened.error();
    EXPECT_EQ(modeOf(open) & 0777, 0700u);
    EXPECT_TRUE(widened.write("kernova_diff_1.knbackup", "x"));
    EXPECT_FALSE(widened.write("../escape", "x"));
    EXPECT_FALSE(fs::exists(root / "cache/escape"));
}
