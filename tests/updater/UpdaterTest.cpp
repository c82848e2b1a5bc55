// kernova-updater with the test key on a temporary install folder: a good
// package replaces the files and relaunches the program; a hostile package
// or argument leaves the install tree byte-identical.
#include "tests/platform/UpdateTestSigning.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"
#include "updater/UpdateInstaller.h"
#include "updater/UpdaterOptions.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef KERNOVA_UPDATER
#define KERNOVA_UPDATER ""
#endif

namespace fs = std::filesystem;
using namespace Kernova::Updater;
using Kernova::Test::readTextFile;
using Kernova::Test::signUpdateBytes;
using Kernova::Test::writeTextFile;

// Handed to the started updater, so that it sees the private HOME and XDG folders of this test
// run.
extern char** environ;

namespace {

// One member of a test archive. The trailing defaults let a test write {"data.txt", "new"} for a
// regular file with mode 0644.
struct Entry {
    std::string name;
    std::string data;
    mode_t type = AE_IFREG;
    mode_t perm = 0644;
    std::string link = {};       // symlink target
    std::uint64_t zeros = 0;     // a large run of zeros instead of data (set with a link of "")
};

// Builds the archive in memory, with the members in the order of the list. Bad names and links go
// in as given, since the tests need archives that an ordinary packer would not make.
std::string makeZip(const std::vector<Entry>& entries)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_set_options(a, "zip:compression-level=1");
    std::vector<char> buffer(std::size_t(64) << 20);
    std::size_t used = 0;
    std::string out;
    // libarchive hands over its output in blocks; the callback appends each to `out` and returns
    // its size, since a smaller count would mean a short write.
    archive_write_open(
        a, &out, nullptr,
        [](archive*, void* client, const void* data, size_t size) -> la_ssize_t {
            static_cast<std::string*>(client)->append(static_cast<const char*>(data), size);
            return la_ssize_t(size);
        },
        nullptr);
    (void)used;
    for (const Entry& e : entries) {
        archive_entry* en = archive_entry_new();
        archive_entry_set_pathname(en, e.name.c_str());
        archive_entry_set_filetype(en, e.type);
        archive_entry_set_perm(en, e.perm);
        if (e.type == AE_IFLNK)
            archive_entry_set_symlink(en, e.link.c_str());
        const std::uint64_t size = e.zeros ? e.zeros : e.data.size();
        // The header comes before the data and has to announce its size. Folders and symlinks
        // carry no data, so theirs is 0; a symlink's target travels in the header.
        archive_entry_set_size(en, e.type == AE_IFREG ? la_int64_t(size) : 0);
        archive_write_header(a, en);
        if (e.zeros) {
            std::string chunk(1 << 20, '\0');
            // Writes the zeros in pieces of 1 MiB, so a member of 2560 MiB takes 2560 rounds and
            // never lies in memory whole. The min() keeps the unsigned `left` from wrapping below
            // zero on a last, shorter piece.
            for (std::uint64_t left = e.zeros; left > 0; left -= std::min<std::uint64_t>(left, chunk.size()))
                archive_write_data(a, chunk.data(), std::min<std::uint64_t>(left, chunk.size()));
        } else if (!e.data.empty()) {
            archive_write_data(a, e.data.data(), e.data.size());
        }
        archive_entry_free(en);
    }
    // Closing writes the ZIP's central directory through the callback, so `out` is complete only
    // from here on.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

// "evil.ttf\0.txt": libarchive sets names from C strings, so the NUL is
// written over a placeholder in every copy of the name.
std::string zipWithNulName()
{
    std::string zip = makeZip({{"data.txt", "new"}, {"evil.ttf#.txt", "evil"}});
    // A ZIP holds the name twice, in the member's local header and in the central directory.
    // "evil.ttf" has 8 characters, so the placeholder is at offset 8. Overwriting one byte moves
    // nothing, so the archive's offsets stay right, and the changed copy no longer matches, which
    // takes the search on to the next one.
    for (std::size_t at = zip.find("evil.ttf#.txt"); at != std::string::npos; at = zip.find("evil.ttf#.txt", at))
        zip[at + 8] = '\0';
    return zip;
}

// Every file below `root` with its mode and bytes.
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    // Maps each relative path to a string that changes with the mode, size or content. Folders are
    // listed too, so a stray empty folder makes two snapshots differ; times and owners are not
    // recorded.
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        // lstat describes a symlink itself, so replacing a file by a link to an equal file still
        // shows in the mode.
        struct stat st{};
        ::lstat(it->path().c_str(), &st);
        const std::string bytes = S_ISREG(st.st_mode) ? readTextFile(it->path()) : "";
        // A file "old a" with mode 0644 gives "33188:5:" and the hash, 33188 being octal 100644 in
        // decimal. The hashes are compared only within one process, which is all std::hash
        // promises.
        out[fs::relative(it->path(), root).string()] =
            std::to_string(st.st_mode) + ":" + std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
    }
    return out;
}

struct Run {
    int exitCode = -1;
};

// Runs the real updater as a process of its own on a throwaway install. The installed program is a
// shell script that writes its arguments to a marker file, so a relaunch can be seen from outside.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The updater's log goes below the test's private home too.
        ::setenv("XDG_STATE_HOME", (Kernova::Test::testRoot() / "home/.local/state").c_str(), 1);
        // canonical() removes links and dot components from the path, so a refusal can only come
        // from what a test adds to it.
        m_root = fs::canonical(Kernova::Test::makeTempDir("upd"));
        m_target = m_root / "install";
        fs::create_directories(m_target / "lib");
        fs::copy_file(KERNOVA_UPDATER, m_target / "kernova-updater");
        // The marker lies beside the install folder, not in it; otherwise a relaunch would change
        // the snapshot of the tree.
        m_marker = m_root / "relaunched";
        writeTextFile(m_target / "kernova", "#!/bin/sh\necho \"started $*\" > '" + m_marker.string() + "'\n");
        fs::permissions(m_target / "kernova", fs::perms(0755));
        writeTextFile(m_target / "lib/a.txt", "old a");
        writeTextFile(m_target / "data.txt", "old data");
        m_updates = updatesFolderOf(::getuid(), false);
        // The updates folder does not depend on m_root, so packages and links of an earlier test
        // would still be there.
        fs::remove_all(m_updates);
        fs::create_directories(m_updates);
        m_package = m_updates / "Kernova_Patch.zip";
    }

    void placePackage(const std::string& bytes, const std::string& signature, const fs::path& at = {})
    {
        const fs::path p = at.empty() ? m_package : at;
        writeTextFile(p, bytes);
        // The signature's name is the package's full name with .sig added: update.Zip goes with
        // update.Zip.sig.
        writeTextFile(p.string() + ".sig", signature);
    }

    int run(const std::vector<std::string>& args)
    {
        // argv points into these strings, so `all` must stay unchanged until the updater has been
        // started.
        std::vector<std::string> all{(m_target / "kernova-updater").string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : all)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // An updater ended by a signal gives -1, as does a failed start, so a crash cannot pass
        // for the exit code 1 of an orderly refusal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> standardArgs(const fs::path& package = {})
    {
        return {"--target-dir", m_target.string(), "--package", (package.empty() ? m_package : package).string(),
                "--relaunch", "kernova"};
    }

    std::string log() const
    {
        const char* state = std::getenv("XDG_STATE_HOME");
        return readTextFile(fs::path(state ? state : "") / "Kernova/Kernova_Updater.log");
    }

    fs::path m_root, m_target, m_marker, m_updates, m_package;
};

TEST_F(UpdaterTest, SignedPackageReplacesFilesAndRelaunches)
{
    // The new program writes "new" where the old one writes "started", so the marker tells which
    // of the two was relaunched.
    const std::string zip = makeZip({{"lib/", "", AE_IFDIR, 0755}, {"lib/a.txt", "new a"}, {"lib/new.txt", "added"},
                                     {"kernova", "#!/bin/sh\necho \"new $*\" > '" + m_marker.string() + "'\n", AE_IFREG, 0755}});
    // The name does not decide: "update.Zip" holding a ZIP is unpacked.
    const fs::path pkg = m_updates / "update.Zip";
    placePackage(zip, signUpdateBytes(zip), pkg);
    std::vector<std::string> args = standardArgs(pkg);
    // The pid is no number and must count as none: the log check below wants no wait for a parent.
    args.insert(args.end(), {"--pid", "not-a-number", "--args", "--open \"a b\""});
    EXPECT_EQ(run(args), 0) << log();
    EXPECT_EQ(readTextFile(m_target / "lib/a.txt"), "new a");
    EXPECT_EQ(readTextFile(m_target / "lib/new.txt"), "added");
    EXPECT_EQ(readTextFile(m_target / "data.txt"), "old data");
    EXPECT_FALSE(fs::exists(pkg));
    EXPECT_FALSE(fs::exists(pkg.string() + ".sig"));
    // The relaunched program runs on its own and may write after the updater has ended. The shell
    // creates the file before echo fills it, so the test waits for content, not for existence.
    ASSERT_TRUE(Kernova::Test::waitFor([&] { return !readTextFile(m_marker).empty(); }, 5000));
    // The script's $* joins its arguments with blanks: --open and the quoted "a b" arrive as
    // "--open a b".
    EXPECT_EQ(readTextFile(m_marker), "new --open a b\n");
    struct stat st{};
    ::stat((m_target / "lib/a.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ::stat((m_target / "kernova").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(log().find("Waiting for parent process"), std::string::npos);
    // rfind with position 0 matches only at the start of a name, so this finds any work folder or
    // file left behind.
    for (const auto& e : fs::directory_iterator(m_target))
        EXPECT_EQ(e.path().filename().string().rfind(".kernova-update", 0), std::string::npos);
}

TEST_F(UpdaterTest, SignedPlainFileReplacesTheProgram)
{
    // This is no ZIP, so the whole package becomes the file named by --relaunch.
    const std::string program = "#!/bin/sh\necho plain > '" + m_marker.string() + "'\n";
    placePackage(program, signUpdateBytes(program));
    EXPECT_EQ(run(standardArgs()), 0) << log();
    EXPECT_EQ(readTextFile(m_target / "kernova"), program);
    EXPECT_EQ(readTextFile(m_target / "data.txt"), "old data");
    // The package file was written without an execute bit, so the marker also shows that the
    // installed program was made executable.
    ASSERT_TRUE(Kernova::Test::waitFor([&] { return !readTextFile(m_marker).empty(); }, 5000));
    EXPECT_EQ(readTextFile(m_marker), "plain\n");
}

TEST_F(UpdaterTest, HostilePackagesLeaveTheTreeUnchanged)
{
    const std::string good = makeZip({{"data.txt", "new"}});
    std::vector<Entry> many;
    // The names f0 to f9999 are harmless one by one; only their number is wrong.
    for (int i = 0; i < 10000; ++i)
        many.push_back({"f" + std::to_string(i), "x"});
    struct Case {
        const char* what;
        std::string package;
        std::string signature;  // empty: sign it with the test key
    };
    // Where a bad member follows a good data.txt, an updater that unpacked while still checking
    // would already have replaced "old data", and the snapshot would show it. Cases with an empty
    // signature are signed properly, so their content alone must get them refused. The bomb's 2560
    // << 20 zeros are 2.5 GiB unpacked but compress to a small package.
    std::vector<Case> cases = {
        {"climbing name", makeZip({{"data.txt", "new"}, {"../x", "evil"}}), {}},
        {"absolute name", makeZip({{"data.txt", "new"}, {"/tmp/kernova-evil", "evil"}}), {}},
        {"symlink", makeZip({{"data.txt", "new"}, {"lib/link", "", AE_IFLNK, 0777, "/etc/passwd"}}), {}},
        {"10,000 entries", makeZip(many), {}},
        {"2.5 GiB bomb", makeZip({{"data.txt", "new"}, {"bomb", "", AE_IFREG, 0644, "", std::uint64_t(2560) << 20}}), {}},
        {"unsigned", good, "-"},
        {"another key", good, signUpdateBytes(good, "other")},
        {"plain file, bad signature", "ELF new program", signUpdateBytes("ELF other program")},
        {"NUL in a name", zipWithNulName(), {}},
        {"reserved work folder", makeZip({{"data.txt", "new"}, {".kernova-update/journal", "x"}}), {}},
        {"line break in a name", makeZip({{"data.txt", "new"}, {"a\nb", "x"}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = snapshot(m_target);
        // An empty signature in the table already means "sign it", so "-" marks the case whose
        // .sig file is left empty.
        if (c.signature == "-") {
            writeTextFile(m_package, c.package);
            writeTextFile(m_package.string() + ".sig", "");
        } else {
            placePackage(c.package, c.signature.empty() ? signUpdateBytes(c.package) : c.signature);
        }
        EXPECT_EQ(run(standardArgs()), 1);
        EXPECT_EQ(snapshot(m_target), before);
    }
}

TEST_F(UpdaterTest, ArgumentsAreRefusedBeforeAnyWrite)
{
    const std::string zip = makeZip({{"data.txt", "new"}});
    placePackage(zip, signUpdateBytes(zip));
    const fs::path outside = m_root / "elsewhere.zip";
    // This copy has a valid signature, so only its place outside the updates folder can get it
    // refused. The links and the nested file below likewise lead to properly signed packages.
    placePackage(zip, signUpdateBytes(zip), outside);
    fs::create_symlink(outside, m_updates / "link.zip");
    fs::create_symlink(outside.string() + ".sig", m_updates / "link.zip.sig");
    // A folder with a package's name: the file inside it is below the updates folder, but not
    // directly in it.
    fs::create_directories(m_updates / "x.zip");
    placePackage(zip, signUpdateBytes(zip), m_updates / "x.zip/inner");
    // A name without any slash that still leads out of the install folder. It is made before the
    // snapshot, so it belongs to the expected tree.
    fs::create_symlink("/bin/sh", m_target / "evil");
    placePackage(zip, signUpdateBytes(zip), m_root / "hard-source.zip");
    // A hard link is a regular file in the right folder, but its bytes can still be changed
    // through the other name outside.
    fs::create_hard_link(m_root / "hard-source.zip", m_updates / "hard.zip");
    fs::create_hard_link(m_root / "hard-source.zip.sig", m_updates / "hard.zip.sig");

    const std::string t = m_target.string();
    const std::string p = m_package.string();
    const std::vector<std::vector<std::string>> cases = {
        {"--relaunch", "../../bin/sh", "--target-dir", t, "--package", p},
        {"--relaunch", "/bin/sh", "--target-dir", t, "--package", p},
        {"--relaunch", "evil", "--target-dir", t, "--package", p},
        {"--target-dir", "/usr/bin", "--package", p},
        {"--target-dir", t + "/lib/..", "--package", p},
        {"--target-dir", "install", "--package", p},
        {"--target-dir", t, "--package", outside.string()},
        {"--target-dir", t, "--package", (m_updates / "link.zip").string()},
        {"--target-dir", t, "--package", (m_updates / "x.zip/inner").string()},
        {"--target-dir", t, "--package", (m_updates / "hard.zip").string()},
        {"--target-dir", t, "--package", (m_updates / "../Updates/Kernova_Patch.zip").string()},
        {"--install-only", "--target-dir", t, "--package", p},
    };
    const auto before = snapshot(m_target);
    EXPECT_EQ(run({}), 1);
    for (const auto& args : cases) {
        EXPECT_EQ(run(args), 1) << args[1];
        EXPECT_EQ(snapshot(m_target), before) << args[1];
        // A refused call must not use up the package, which the later cases need as well.
        EXPECT_TRUE(fs::exists(m_package)) << args[1];
    }
    // A refusal of the arguments starts nothing, not even the old program.
    EXPECT_FALSE(fs::exists(m_marker));
}

TEST_F(UpdaterTest, WaitsForALiveParent)
{
    const std::string zip = makeZip({{"data.txt", "new"}});
    placePackage(zip, signUpdateBytes(zip));
    pid_t child = 0;
    // posix_spawn takes pointers to non-const characters, hence arrays and not literals. The child
    // has to be still running when the updater looks for it.
    char sleepArg[] = "0.7";
    char sleepName[] = "/bin/sleep";
    char* argv[] = {sleepName, sleepArg, nullptr};
    ASSERT_EQ(::posix_spawn(&child, sleepName, nullptr, nullptr, argv, environ), 0);
    // Reap the child when it ends, so that its pid really goes away.
    std::thread reaper([child] {
        int status = 0;
        ::waitpid(child, &status, 0);
    });
    std::vector<std::string> args = standardArgs();
    args.insert(args.end(), {"--pid", std::to_string(child)});
    // An EXPECT, since an ASSERT would return before the join, and destroying a joinable thread
    // ends the whole test process.
    EXPECT_EQ(run(args), 0);
    reaper.join();
    EXPECT_NE(log().find("Waiting for parent process PID " + std::to_string(child)), std::string::npos);
    EXPECT_NE(log().find("Parent process exited cleanly."), std::string::npos);
    EXPECT_EQ(readTextFile(m_target / "data.txt"), "new");
}

TEST(UpdateInstaller, AFailureOnTheThirdFileRollsEverythingBack)
{
    const fs::path target = Kernova::Test::makeTempDir("rb");
    writeTextFile(target / "a", "old a");
    writeTextFile(target / "b", "old b");
    writeTextFile(target / "c", "old c");
    const std::string zip = makeZip({{"a", "new a"}, {"sub/new", "n"}, {"b", "new b"}, {"c", "new c"}});
    std::string error;
    const auto before = snapshot(target);
    // The callback is asked at each step, counted from 0, and its false makes the install fail
    // there. Refusing step 2 means that two steps have gone through and must be undone.
    EXPECT_FALSE(installPackage(zip, target, "kernova", {}, &error, [](std::size_t i) { return i != 2; }));
    // Equal snapshots also rule out a leftover `sub` folder, which the old tree did not have.
    EXPECT_EQ(snapshot(target), before);
    EXPECT_EQ(readTextFile(target / "a"), "old a");
    // The same package now installs without the callback, so the rollback left nothing that blocks
    // a second try.
    EXPECT_TRUE(installPackage(zip, target, "kernova", {}, &error)) << error;
    EXPECT_EQ(readTextFile(target / "sub/new"), "n");
}

TEST(UpdaterOptions, PidsArgumentsAndElevation)
{
    // Leading blanks and a plus sign are skipped and reading stops at the first non-digit; text
    // without a number gives 0.
    EXPECT_EQ(parsePid("  +42x"), 42);
    EXPECT_EQ(parsePid("abc"), 0);
    // Quotes hold words together, a backslash keeps the blank after it, and an empty pair of
    // quotes still counts as an argument, so four come out.
    EXPECT_EQ(splitArguments(R"(--a "b c" d\ e "")"), (std::vector<std::string>{"--a", "b c", "d e", ""}));
    // "u" takes the place of the program's own name. --relaunch comes last without a value, so the
    // default "kernova" stays.
    const Options o = parseOptions({"u", "--package", "/p", "--pid", "7", "--relaunch"});
    EXPECT_EQ(o.package, "/p");
    EXPECT_EQ(o.pid, 7);
    EXPECT_EQ(o.relaunch, "kernova");
    EXPECT_TRUE(elevationCommand(true, "/opt/kernova", "/opt/kernova/kernova-updater", o).empty());
    // The elevated call gets the package and the program's name but not pid 7, and --install-only
    // is added.
    EXPECT_EQ(elevationCommand(false, "/opt/kernova", "/opt/kernova/kernova-updater", o),
              (std::vector<std::string>{"/usr/bin/pkexec", "/opt/kernova/kernova-updater", "--install-only", "--target-dir",
                                        "/opt/kernova", "--package", "/p", "--relaunch", "kernova"}));
}

}  // namespace

// A limit on file sizes makes a staged write fail (EFBIG) rather than end the
// updater by SIGXFSZ: it reports the failure, leaves the old tree with no
// work folder, and starts the program again.
TEST_F(UpdaterTest, AFileSizeLimitLeavesTheOldTreeAndRelaunches)
{
    // The second file is 1 MiB, 16 times the limit of 64 KiB set below, while data.txt fits. The
    // failure thus comes from the big file and must not leave the small one replaced.
    const std::string zip = makeZip({{"data.txt", "new"}, {"lib/big.bin", std::string(std::size_t(1) << 20, 'b')}});
    placePackage(zip, signUpdateBytes(zip));
    const auto before = snapshot(m_target);
    std::vector<std::string> all{(m_target / "kernova-updater").string()};
    for (const std::string& a : standardArgs())
        all.push_back(a);
    // Built before the fork, so that the child only has to set the limit and exec.
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Set in the child alone; the test process must go on writing files of any size.
        const rlimit limit{64 << 10, 64 << 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1) << log();
    EXPECT_EQ(snapshot(m_target), before);
    EXPECT_FALSE(fs::exists(m_target / kWorkFolder));
    ASSERT_TRUE(Kernova::Test::waitFor([&] { return !readTextFile(m_marker).empty(); }, 5000));
    // "started" shows that the old program runs again; the blank before the line end is left by an
    // empty $*.
    EXPECT_EQ(readTextFile(m_marker), "started \n");
}

namespace {

// Kills an install at a random point, 50 times over: after the recovery the
// next start runs, the tree is byte for byte the old one or the new one, and
// nothing of the install is left.
struct KillRuns {
    int wholeOld = 0, wholeNew = 0;
};

}  // namespace

TEST(UpdateInstaller, EveryKilledInstallRecoversWhollyOldOrWhollyNew)
{
    const fs::path target = Kernova::Test::makeTempDir("kill");
    std::vector<Entry> entries;
    for (int i = 0; i < 200; ++i) {
        // Half replace old files, half are new, some in a new folder.
        const std::string name = i % 2 ? "lib/f" + std::to_string(i) : "new" + std::to_string(i % 3) + "/f" + std::to_string(i);
        // The sizes differ from file to file: number 0 gets 2000 filler bytes, number 199 gets
        // 2000 + 199 * 37 = 9363.
        entries.push_back({name, "new " + std::to_string(i) + std::string(std::size_t(2000 + i * 37), 'n')});
    }
    const std::string zip = makeZip(entries);
    // Puts back the old tree before each run: the 100 odd-numbered files that the package
    // replaces, and kept.txt, which it does not contain and which must survive either outcome.
    const auto plant = [&] {
        fs::remove_all(target);
        fs::create_directories(target / "lib");
        for (int i = 1; i < 200; i += 2)
            writeTextFile(target / ("lib/f" + std::to_string(i)), "old " + std::to_string(i));
        writeTextFile(target / "kept.txt", "old kept");
    };
    plant();
    const auto oldTree = snapshot(target);
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    // One undisturbed install gives both the tree to compare with and the time from which the kill
    // moments are drawn.
    ASSERT_TRUE(installPackage(zip, target, "kernova", {}, &error)) << error;
    const auto installTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const auto newTree = snapshot(target);
    ASSERT_NE(oldTree, newTree);

    // A fixed seed repeats the same file moves in every test run; the delays still vary with the
    // measured time.
    std::mt19937 random(78);
    KillRuns runs;
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        plant();
        // Even runs die at a random file move, odd ones at a random moment
        // of the whole install (staging, journal, moves, commit, cleanup).
        const std::size_t killAtStep = random() % 200;
        // Up to 1.2 times the measured time, so some kills may come after the end: 10000
        // microseconds give delays from 0 to 11999. The max() keeps the divisor from being 0.
        const auto delay = std::chrono::microseconds(random() % std::max<long>(1, long(installTime.count() * 12 / 10)));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child is a copy of the whole test process, so it must end by the signal or by _exit
        // and never return into the test runner.
        if (child == 0) {
            std::string childError;
            installPackage(zip, target, "kernova", {}, &childError, [&](std::size_t step) {
                if (run % 2 == 0 && step == killAtStep)
                    ::raise(SIGKILL);
                return true;
            });
            ::_exit(0);
        }
        if (run % 2 == 1) {
            // Choosing the moment of the kill, not waiting for anything. On a
            // slower machine more kills land early in the install; every
            // moment must leave a whole tree, and the even runs reach each
            // file move whatever the speed.
            std::this_thread::sleep_for(delay);
            ::kill(child, SIGKILL);
        }
        // Until it is reaped, a child that has already ended keeps its pid, so the kill above
        // cannot hit another process. Recovery starts only once the child is gone.
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string said;
        const Recovery recovery = recoverInterruptedInstall(target, &said);
        EXPECT_NE(recovery, Recovery::Failed) << said;
        // No install is running any more, so an answer of Busy would be wrong.
        EXPECT_NE(recovery, Recovery::Busy) << said;
        EXPECT_FALSE(fs::exists(target / kWorkFolder));
        const auto tree = snapshot(target);
        if (tree == oldTree)
            ++runs.wholeOld;
        else if (tree == newTree)
            ++runs.wholeNew;
        else
            ADD_FAILURE() << "a mixed tree after recovery (" << said << ")";
    }
    std::printf("[ kill runs ] 50 installs killed: %d wholly old, %d wholly new\n", runs.wholeOld, runs.wholeNew);
    EXPECT_EQ(runs.wholeOld + runs.wholeNew, 50);
    // Only the old tree has to turn up at least once; how many runs end wholly new depends on
    // where the timed kills land.
    EXPECT_GT(runs.wholeOld, 0);
}

// The program's start meets an install killed between setting an old file
// aside and moving the new one in: the old file comes back.
TEST(UpdateInstaller, RecoveryPutsBackAFileSetAside)
{
    const fs::path target = Kernova::Test::makeTempDir("aside");
    writeTextFile(target / "a", "old a");
    writeTextFile(target / "b", "old b");
    const auto before = snapshot(target);
    const std::string zip = makeZip({{"a", "new a"}, {"b", "new b"}, {"sub/c", "new c"}});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string childError;
        installPackage(zip, target, "kernova", {}, &childError, [](std::size_t step) {
            // Dies at the third step, when "a" has already been replaced, so recovery has finished
            // work to undo.
            if (step == 2)
                ::raise(SIGKILL);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // If the child had ended normally, the install would be complete and the checks below would
    // prove nothing about recovery.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readTextFile(target / "a"), "new a");  // half done
    std::string said;
    EXPECT_EQ(recoverInterruptedInstall(target, &said), Recovery::RolledBack) << said;
    EXPECT_EQ(snapshot(target), before);
    // A second call finds nothing to do, so the first one also cleared away its own records.
    EXPECT_EQ(recoverInterruptedInstall(target, &said), Recovery::Nothing);
}
