/*
 * Classifies paths as kernel pseudo file systems, as the root, or as neither. Both predicates run
 * on each row, so a row also checks that the other one does not answer by mistake.
 */
#include "platform/PseudoFileSystems.h"
#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace Kernova::Platform;

TEST(PseudoFileSystems, KernelFoldersAreNotStorage)
{
    // Must lie on ordinary storage: with a temporary folder under /dev/shm the rows expecting
    // false for `real` would fail.
    const fs::path real = Kernova::Test::makeTempDir("storage");
    fs::create_symlink("/proc/self", real / "to-proc");
    struct Case {
        std::string path;
        bool pseudo;
        bool root;
    };
    // Symbolic links and `..` must be resolved before judging, and a path not made yet takes the
    // answer of the folder it would be in.
    const Case cases[] = {
        {"/proc", true, false},
        {"/proc/self/", true, false},
        {"/sys/kernel", true, false},
        {"/dev", true, false},
        {"/dev/shm/fonts", true, false},
        {"/proc/../proc/1", true, false},
        {(real / "to-proc").string(), true, false},
        {(real / "to-proc" / "not-yet").string(), true, false},
        {real.string(), false, false},
        {(real / "not-made-yet" / "deeper").string(), false, false},
        {"/", false, true},
        {"/usr/..", false, true},
        {"/usr/share/fonts", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isOnPseudoFileSystem(c.path), c.pseudo) << c.path;
        EXPECT_EQ(isFileSystemRoot(c.path), c.root) << c.path;
    }
}
