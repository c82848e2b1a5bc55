// A data folder that cannot be used, and catalogue files that are damaged
// or cannot be written: the store says what is wrong, keeps damaged files
// aside, and never leaves empty files behind.
#include "DbTestSupport.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

// Sorted because directory iteration has no fixed order. Every entry is listed, so a stray journal
// or log file beside a database shows up in the comparisons.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string.
std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(UnusableStorage, ADataFolderThatIsNotAFolderIsNamedInTheError)
{
    const fs::path root = makeTempDir("notafolder");
    std::ofstream(root / "Kernova") << "a file where the folder should be";
    struct Case {
        const char* name;
        fs::path folder;
        std::string expected;
    };
    // The two cases differ in where the path breaks: when the folder itself is a file the message
    // says so, and when a parent is a file the message names that parent.
    const std::vector<Case> cases = {
        {"the folder is a file", root / "Kernova",
         "The data folder " + (root / "Kernova").string() + " cannot be used: it is not a folder."},
        {"a file on the way", root / "Kernova" / "ViroRizoduz",
         "The data folder " + (root / "Kernova" / "ViroRizoduz").string() + " cannot be used: " +
             (root / "Kernova").string() + " is a file, not a folder."},
    };
    const fs::path working = fs::current_path();
    // The working folder may hold a catalogue before the test starts, so the check below compares
    // with this state instead of demanding that none exists.
    const bool workingHadCatalogue = fs::exists(working / "font_cache.db");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontDatabase db(c.folder);
        EXPECT_FALSE(db.initialize());
        EXPECT_FALSE(db.isInitialized());
        EXPECT_EQ(db.openError(), c.expected);
        EXPECT_FALSE(db.putBatch({makeEntry("/a.ttf", "A")}));
    }
    EXPECT_EQ(fs::exists(working / "font_cache.db"), workingHadCatalogue) << "never the working folder";
    EXPECT_EQ(namesIn(root), std::vector<std::string>{"Kernova"});
}

TEST(UnusableStorage, TheDefaultFolderIsNeverReplacedByTheWorkingFolder)
{
    const fs::path xdg = fs::path(std::getenv("XDG_DATA_HOME"));
    const fs::path kernova = xdg / "Kernova";
    std::error_code ec;
    const bool existed = fs::exists(kernova);
    // Other tests in this process may use the real folder, so it is renamed aside and not deleted.
    const fs::path moved = xdg / "Kernova.kept";
    if (existed)
        fs::rename(kernova, moved);
    std::ofstream(kernova) << "not a folder";
    // The path is returned even though the folder cannot be created. The failure surfaces later,
    // when the database is opened.
    const std::string folder = FontDatabase::getDefaultDataDirectory();
    FontDatabase db;
    const bool opened = db.initialize();
    // The outcome is held in locals so that the real folder can be put back before anything is
    // checked.
    const std::string error = db.openError();
    fs::remove(kernova);
    if (existed)
        fs::rename(moved, kernova);
    EXPECT_EQ(folder, (kernova / "ViroRizoduz").string());
    EXPECT_FALSE(opened);
    EXPECT_NE(error.find(kernova.string() + " is a file, not a folder"), std::string::npos) << error;
}

// A damaged catalogue is kept under a new name, byte for byte, and a new one
// is started; the user is told where the old one went.
TEST(UnusableStorage, ADamagedCatalogueIsKeptAsideAndReplaced)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> damage;
    };
    const std::vector<Case> cases = {
        {"random bytes",
         [](const fs::path& folder) {
             // The first byte comes out as (0 + 13) % 251 = 13, not the "S" an SQLite file starts
             // with, so the file is not recognised as a database at all.
             std::string bytes(8192, '\0');
             for (std::size_t i = 0; i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>((i * 7919u + 13u) % 251u);
             std::ofstream(folder / "font_cache.db", std::ios::binary | std::ios::trunc) << bytes;
         }},
        {"damaged pages read at start",
         [](const fs::path& folder) {
             // Declared outside the block below because the page is overwritten after that block
             // has ended the database instance; an open one could still write to the file.
             int64_t page = 0;
             int64_t pageSize = 0;
             {
                 FontDatabase db(folder);
                 ASSERT_TRUE(db.initialize());
                 std::vector<CachedFontEntry> batch;
                 // Enough rows to spread the table over several leaf pages, as the query below
                 // needs at least four.
                 for (int i = 0; i < 500; ++i)
                     batch.push_back(makeEntry("/d/" + std::to_string(i) + ".ttf", "F" + std::to_string(i)));
                 ASSERT_TRUE(db.putBatch(batch));
                 // The next start runs the flag migration, which reads every row.
                 ASSERT_EQ(sqlite3_exec(db.catalogueHandle(),
                                        "DELETE FROM app_config WHERE key = 'schema_flags_migrated_v1';", nullptr,
                                        nullptr, nullptr),
                           SQLITE_OK);
                 // OFFSET 3 picks the fourth leaf page of the fonts table. The file header and the
                 // schema stay intact, so the damage shows up when rows are read, not when the
                 // file is opened.
                 sqlite3_stmt* st = nullptr;
                 sqlite3_prepare_v2(db.catalogueHandle(),
                                    "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat WHERE name "
                                    "= 'fonts' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 3;",
                                    -1, &st, nullptr);
                 ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
                 page = sqlite3_column_int64(st, 0);
                 pageSize = sqlite3_column_int64(st, 1);
                 sqlite3_finalize(st);
             }
             overwritePage(folder / "font_cache.db", page, pageSize);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = makeTempDir("damaged");
        c.damage(folder);
        // Taken before the database opens the folder, since opening is what moves the file aside.
        const std::string original = readAll(folder / "font_cache.db");

        FontDatabase db(folder);
        // Replacing a damaged catalogue counts as a successful start; the notice, not the return
        // value, tells of the loss.
        ASSERT_TRUE(db.initialize()) << db.openError();
        std::vector<fs::path> kept;
        // The damaged file's -wal and -shm companions may be kept under the same prefix, so they
        // are left out to count one kept catalogue.
        for (const auto& e : fs::directory_iterator(folder))
            if (const std::string name = e.path().filename().string();
                name.rfind("font_cache.db.damaged-", 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm"))
                kept.push_back(e.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(readAll(kept[0]), original);
        const std::string notice = db.startupNotice();
        EXPECT_NE(notice.find("was damaged"), std::string::npos) << notice;
        EXPECT_NE(notice.find(kept[0].string()), std::string::npos) << notice;
        EXPECT_EQ(db.getCatalogFontCount(), 0);
        // This row lets the second start prove that it opened the new catalogue and did not begin
        // yet another one.
        EXPECT_TRUE(db.putBatch({makeEntry("/n/a.ttf", "New")}));
        db.close();

        // The next start finds the new catalogue sound and says nothing.
        FontDatabase again(folder);
        ASSERT_TRUE(again.initialize());
        EXPECT_EQ(again.startupNotice(), "");
        EXPECT_EQ(again.getCatalogFontCount(), 1);
        // A later start leaves the kept copy alone.
        EXPECT_EQ(readAll(kept[0]), original);
    }
}

// A full disk (here: no byte may be written) fails the open, says so, and
// leaves no empty files behind; an existing catalogue is left as it was.
TEST(UnusableStorage, AFullDiskFailsWithoutLeavingEmptyFiles)
{
    const fs::path fresh = makeTempDir("full");
    const fs::path existing = makeTempDir("fullexisting");
    {
        // Creates a sound catalogue and ends the instance, so the files are settled before they
        // are recorded for comparison.
        FontDatabase db(existing);
        ASSERT_TRUE(db.initialize());
    }
    const auto before = namesIn(existing);
    const std::string catalogue = readAll(existing / "font_cache.db");
    for (const fs::path& folder : {fresh, existing}) {
        SCOPED_TRACE(folder.string());
        int status = 0;
        // The size limit applies to a whole process, and lowering the hard limit cannot be undone
        // by an ordinary user, so a child takes it and the test process stays able to write.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it
            // lets the write fail with an error the database can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // A limit of 0 still lets files be created but not filled, which is how empty files
            // could be left behind.
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
            FontDatabase db(folder);
            const bool opened = db.initialize();
            // The error text lives in the child's memory, so it is judged here and passed on as an
            // exit code. Leaving through _exit keeps the child from running the test program's own
            // exit handlers.
            const bool named = db.openError().find(db.catalogPath()) != std::string::npos;
            ::_exit(opened ? 1 : (named ? 0 : 2));
        }
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit code to read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened, 2: the error does not name the file";
    }
    EXPECT_EQ(namesIn(fresh), std::vector<std::string>{});
    EXPECT_EQ(namesIn(existing), before);
    EXPECT_EQ(readAll(existing / "font_cache.db"), catalogue);
}

TEST(UnusableStorage, AReadOnlyDataFolderIsReported)
{
    const fs::path folder = makeTempDir("readonly");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    // Permission bits do not hold back root, so the folder is probed first. The rights are
    // restored before skipping, as the test ends there.
    if (::access(folder.c_str(), W_OK) == 0) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        GTEST_SKIP() << "this user may write anywhere";
    }
    FontDatabase db(folder);
    EXPECT_FALSE(db.initialize());
    EXPECT_EQ(db.openError(), "The data folder " + folder.string() + " cannot be used: Permission denied.");
    // Restored so that the temporary folder can be cleaned up later.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
}

}  // namespace
}  // namespace Kernova::Test
