// Database snapshots (create, list, prune, restore with a safety copy) and the
// Google Fonts download cache as maintenance counts and clears it.
#include "db/DatabaseSnapshots.h"
#include "db/FontDatabase.h"
#include "db/StorageMove.h"
#include "settings/GoogleCacheFiles.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

// Builds a catalogue row without needing a font file at the path. The file name is what follows
// the last slash, so "/lib/Live.ttf" gives "Live.ttf"; a path with no slash is kept whole, because
// npos + 1 wraps to 0.
CachedFontEntry entry(const std::string& path, const std::string& family)
{
    CachedFontEntry e;
    e.info.filePath = path;
    e.info.fileName = path.substr(path.find_last_of('/') + 1);
    e.info.familyName = family;
    e.info.postscriptName = family + "-Regular";
    e.info.styleName = "Regular";
    e.info.format = "TTF";
    e.info.fileSize = 1000;
    e.lastWriteTime = 100;
    e.fileSize = 1000;
    return e;
}

// Sets a file's modification time (seconds since the epoch) without
// following a link.
void setModified(const fs::path& file, time_t seconds)
{
    // The first entry is the access time and the second the modification time; both get the same
    // value.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // With the no-follow flag, a link gets the time itself and its target keeps its own. A failed
    // assertion here returns from this helper only, and the calling test runs on.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

std::vector<std::string> names(const std::vector<DatabaseSnapshots::Snapshot>& list)
{
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(s.path.filename().string());
    return out;
}

// Each test gets its own data folder and a catalogue holding the single family "Live", so any
// other result from families() shows what a snapshot or restore changed.
class SnapshotStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataDir = makeTempDir("snapdata");
        // The nested path below the temporary folder is not created here, so the first create()
        // has to succeed with a folder that does not exist yet.
        folder = makeTempDir("snapshots") / "Kernova" / "ViroRizoduz" / "Backups";
        db = std::make_unique<FontDatabase>(dataDir);
        ASSERT_TRUE(db->initialize());
        ASSERT_TRUE(db->putBatch({entry("/lib/Live.ttf", "Live")}));
    }

    // Joins the family names with commas in the order the query returns them, for example
    // "Later,Live". It uses EXPECT because the fatal ASSERT macros cannot be used in a function
    // that returns a value.
    std::string families()
    {
        std::vector<DbFontRecord> rows;
        EXPECT_TRUE(db->getFontsFiltered(SqlCondition{}, "", rows));
        std::string out;
        for (const auto& r : rows)
            out += (out.empty() ? "" : ",") + r.familyName;
        return out;
    }

    fs::path dataDir;
    fs::path folder;
    std::unique_ptr<FontDatabase> db;
};

TEST(SnapshotNames, OnlyTheProgramsOwnNamesCount)
{
    // The cases mark the edges of the name pattern: a numeric suffix of 2 or 99 is accepted, while
    // an empty one or 1000 is not. A seven-digit date, a hyphen between date and time, other
    // letter case and extra text at either end are refused too.
    const struct {
        const char* name;
        bool snapshot;
    } cases[] = {
        {"kernova_backup_20261217_235901.db", true},
        {"kernova_backup_20261217_235901_2.db", true},
        {"kernova_backup_20261217_235901_99.db", true},
        {"kernova_backup_20261217_235901_.db", false},
        {"kernova_backup_20261217_235901_1000.db", false},
        {"kernova_backup_2026121_235901.db", false},
        {"kernova_backup_20261217-235901.db", false},
        {"kernova_backup_20261217_235901.db.kernova-tmp", false},
        {"kernova_backup_anything.db", false},
        {"Kernova_backup_20261217_235901.db", false},
        {"kernova_backup_20261217_235901.DB", false},
        {"my_kernova_backup_20261217_235901.db", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseSnapshots::isSnapshotName(c.name), c.snapshot) << c.name;
    // Ties the name builder to the name check: a name the program generates must pass its own
    // test.
    EXPECT_TRUE(DatabaseSnapshots::isSnapshotName(DatabaseSnapshots::fileNameFor(1766015941)));
}

TEST_F(SnapshotStoreTest, ASnapshotRestoresTheRowsItHeld)
{
    DatabaseSnapshots snapshots(*db, folder);
    fs::path written;
    std::string error;
    ASSERT_TRUE(snapshots.create(1766015941, written, error)) << error;
    EXPECT_EQ(written.parent_path(), folder);
    EXPECT_EQ(written.filename().string(), DatabaseSnapshots::fileNameFor(1766015941));

    // A second one within the same second never replaces the first.
    fs::path second;
    ASSERT_TRUE(snapshots.create(1766015941, second, error)) << error;
    // Both calls pass the same timestamp, so the plain name is already taken and the second
    // snapshot needs a different one.
    EXPECT_NE(second, written);
    EXPECT_TRUE(fs::exists(written));

    // One row is added and the original removed, so the restore has to undo both kinds of change:
    // "Later" must go and "Live" must come back.
    ASSERT_TRUE(db->putBatch({entry("/lib/Later.ttf", "Later")}));
    ASSERT_TRUE(db->removePath("/lib/Live.ttf"));
    fs::path safety;
    ASSERT_TRUE(snapshots.restore(written, 1766016000, safety, error)) << error;
    EXPECT_EQ(families(), "Live");
    // The safety copy holds the catalogue as it was just before.
    ASSERT_TRUE(fs::exists(safety));
    // The safety copy is read by restoring it into a separate catalogue, which leaves the one
    // under test alone. It must hold just "Later", the state between the two edits above and the
    // restore.
    FontDatabase safetyView(makeTempDir("safetyview"));
    ASSERT_TRUE(safetyView.initialize());
    ASSERT_TRUE(safetyView.restoreDatabaseFromFile(safety.string(), error)) << error;
    std::vector<DbFontRecord> rows;
    ASSERT_TRUE(safetyView.getFontsFiltered(SqlCondition{}, "", rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].familyName, "Later");
}

TEST_F(SnapshotStoreTest, RetentionKeepsTheThreeNewestAndOnlyTouchesItsOwnFiles)
{
    fs::create_directories(folder);
    const fs::path outside = makeTempDir("outside") / "precious.db";
    writeTextFile(outside, "not ours");
    // Five older snapshots, the oldest first.
    std::vector<std::string> old;
    for (int i = 0; i < 5; ++i) {
        old.push_back("kernova_backup_2020010" + std::to_string(i + 1) + "_120000.db");
        writeTextFile(folder / old.back(), "old snapshot");
        // The modification times follow the names, one day (86400 seconds) apart: index 0 is noon
        // UTC on 1 January 2020 and index 4 is noon on 5 January.
        setModified(folder / old.back(), 1577880000 + i * 86400);
    }
    // Names and kinds that are not ours, all older than every snapshot.
    const std::vector<std::string> foreign = {"kernova_backup_notes.db", "readme.txt",
                                              "kernova_backup_20190101_000000.db.kernova-tmp"};
    for (const auto& name : foreign) {
        writeTextFile(folder / name, "foreign");
        // Being the oldest entries in the folder, these would be the first to go if pruning looked
        // at age without checking the name.
        setModified(folder / name, 1000);
    }
    // This link and the directory below carry valid snapshot names, so only a check of the file
    // kind can spare them. The link's target lies outside the folder and must keep its content.
    fs::create_symlink(outside, folder / "kernova_backup_20190101_000000.db");
    setModified(folder / "kernova_backup_20190101_000000.db", 1000);
    fs::create_directories(folder / "kernova_backup_20190102_000000.db");

    DatabaseSnapshots snapshots(*db, folder);
    fs::path written;
    std::string error;
    // Creating a snapshot also prunes. Five old ones plus this one make six, so the three oldest,
    // old[0] to old[2], have to go.
    ASSERT_TRUE(snapshots.create(1766015941, written, error)) << error;

    const auto kept = names(snapshots.list());
    // The comparison also fixes the order of list(): newest first, with neither the link nor the
    // directory in it.
    EXPECT_EQ(kept, (std::vector<std::string>{written.filename().string(), old[4], old[3]}));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(fs::exists(folder / old[i])) << old[i];
    for (const auto& name : foreign)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_symlink(folder / "kernova_backup_20190101_000000.db"));
    EXPECT_EQ(readTextFile(outside), "not ours");
    EXPECT_TRUE(fs::is_directory(folder / "kernova_backup_20190102_000000.db"));
}

// The safety copy is made before the chosen file is tried, so it exists even though the restore
// fails. The catalogue must still be open and hold its row afterwards.
TEST_F(SnapshotStoreTest, ARefusedRestoreLeavesTheLiveCatalogueAndKeepsTheSafetyCopy)
{
    const fs::path text = makeTempDir("chosen") / "notes.db";
    writeTextFile(text, "This is a text file, not a database.\n");
    DatabaseSnapshots snapshots(*db, folder);
    fs::path safety;
    std::string error;
    EXPECT_FALSE(snapshots.restore(text, 1766015941, safety, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(db->isInitialized());
    EXPECT_EQ(families(), "Live");
    EXPECT_TRUE(fs::exists(safety));
}

TEST_F(SnapshotStoreTest, NoSafetyCopyMeansNoRestore)
{
    // A good snapshot to restore from, then a snapshot folder that cannot be used.
    DatabaseSnapshots elsewhere(*db, makeTempDir("good"));
    fs::path good;
    std::string error;
    ASSERT_TRUE(elsewhere.create(1766015941, good, error)) << error;
    // With this row added, the live catalogue differs from the good snapshot: a restore that went
    // ahead anyway would leave "Live" alone instead of "Later,Live".
    ASSERT_TRUE(db->putBatch({entry("/lib/Later.ttf", "Later")}));
    fs::create_directories(folder.parent_path());
    // A regular file at the folder's path makes creating the folder, or writing anything inside
    // it, fail.
    writeTextFile(folder, "a file where the folder should be");

    DatabaseSnapshots blocked(*db, folder);
    fs::path safety;
    error.clear();
    EXPECT_FALSE(blocked.restore(good, 1766016000, safety, error));
    EXPECT_NE(error.find("safety snapshot"), std::string::npos) << error;
    EXPECT_EQ(families(), "Later,Live");

    fs::path written;
    // Cleared so that the check below sees a reason written by create() and not the text left by
    // the failed restore.
    error.clear();
    EXPECT_FALSE(blocked.create(1766016000, written, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SnapshotStoreTest, AClosedDatabaseFailsTheSnapshotWithItsReason)
{
    db->close();
    DatabaseSnapshots snapshots(*db, folder);
    fs::path written;
    std::string error;
    EXPECT_FALSE(snapshots.create(1766015941, written, error));
    EXPECT_EQ(error, "Database is not initialized.");
    // The failed attempt must not leave a file that would be listed as a snapshot.
    EXPECT_TRUE(snapshots.list().empty());
}

TEST_F(SnapshotStoreTest, RestoringFromAnOldSnapshotInTheFolderKeepsIt)
{
    DatabaseSnapshots snapshots(*db, folder);
    fs::path oldest;
    std::string error;
    ASSERT_TRUE(snapshots.create(1766000000, oldest, error)) << error;
    // Made the oldest by modification time, so the three snapshots created next fill the retention
    // limit and push this one out.
    setModified(oldest, 1000);
    for (int i = 1; i <= 3; ++i) {
        fs::path p;
        ASSERT_TRUE(snapshots.create(1766000000 + i * 60, p, error)) << error;
    }
    // Pruning already took it; make one old again that is restored from.
    fs::path chosen;
    ASSERT_TRUE(snapshots.create(1766000500, chosen, error)) << error;
    // The safety copy brings the folder to four snapshots with this one the oldest, so pruning by
    // age alone would delete the very file being restored. It has to survive as the source of the
    // restore.
    setModified(chosen, 1000);
    fs::path safety;
    ASSERT_TRUE(snapshots.restore(chosen, 1766001000, safety, error)) << error;
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_TRUE(fs::exists(safety));
}

// Runs in a child process: the process-wide catalogue with a few thousand
// rows, moved to a folder while the file size limit is below the
// catalogue's size. The exit code names the first check that failed.
int moveUnderAFileSizeLimit(const fs::path& target)
{
    FontDatabase& db = FontDatabase::getInstance();
    if (!db.initialize())
        return 10;
    std::vector<CachedFontEntry> rows;
    for (int i = 0; i < 4000; ++i)
        rows.push_back(entry("/lib/Family" + std::to_string(i) + ".ttf", "Family " + std::to_string(i)));
    if (!db.putBatch(rows))
        return 11;
    // Moves the rows from the write-ahead log into the main file, so the size measured below
    // reflects the whole catalogue.
    db.checkpointWal(true);
    const std::string before = FontDatabase::getDataDirectory();
    std::error_code ec;
    const auto size = fs::file_size(db.catalogPath(), ec);
    // Guards the setup: a catalogue under 64 KiB would make the halved limit too small for a
    // meaningful test.
    if (ec || size < 64 * 1024)
        return 12;
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error instead, which the move can handle and report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Half the catalogue's size lets the copy begin and then fail partway: a 2 MiB file would stop
    // at 1 MiB. The hard limit is lowered as well and an ordinary process cannot raise it again,
    // one reason this runs in a child.
    const rlimit limit{static_cast<rlim_t>(size / 2), static_cast<rlim_t>(size / 2)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 13;
    std::string error;
    // Success is the failure here, since the whole catalogue cannot fit under the limit.
    if (db.migrateStorageLocation(target.string(), error))
        return 14;
    // The message has to begin with this text; finding it further along counts as a mismatch.
    if (error.find("Could not copy font_cache.db") != 0)
        return 15;
    // After the failed move the catalogue must still be open in its former folder; the checks that
    // follow count its rows and verify its structure.
    if (FontDatabase::getDataDirectory() != before || !db.isInitialized())
        return 16;
    if (db.getCatalogFontCount() != 4000)
        return 17;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.catalogueHandle(), "PRAGMA integrity_check;", -1, &st, nullptr) != SQLITE_OK)
        return 18;
    const bool sound = sqlite3_step(st) == SQLITE_ROW &&
                       std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    if (!sound)
        return 19;
    for (const auto& left : fs::directory_iterator(target, ec)) {
        (void)left;
        return 20;  // a partial copy stayed behind
    }
    return 0;
}

TEST(StorageMove, AMoveThatRunsOutOfSpaceKeepsTheLibraryWhereItWas)
{
    const fs::path target = makeTempDir("movetarget") / "Library";
    fs::create_directories(target);
    // The file size limit and the ignored signal stay in the child. It leaves through _exit, so it
    // neither runs the test program's exit handlers nor flushes output buffers copied from the
    // parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(moveUnderAFileSizeLimit(target));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by a signal fails here, before the exit code is read; a code from 10 to 20 points to
    // the check that failed in the child.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Runs in a child process: a catalogue of a few thousand rows, moved to
// `target` while the process kills itself once `killAt` says so.
[[noreturn]] void moveAndGetKilled(const fs::path& target, bool (*killAt)(std::uint64_t, std::uint64_t))
{
    FontDatabase& db = FontDatabase::getInstance();
    if (!db.initialize())
        ::_exit(10);
    std::vector<CachedFontEntry> rows;
    for (int i = 0; i < 4000; ++i)
        rows.push_back(entry("/killed/Family" + std::to_string(i) + ".ttf", "Family " + std::to_string(i)));
    if (!db.putBatch(rows))
        ::_exit(11);
    std::string error;
    // The progress callback serves as the trigger. SIGKILL cannot be caught, so no destructor or
    // cleanup code runs and the disk stays as it was at that moment.
    moveStorageLocation(db, target.string(), error, [killAt](std::uint64_t copied, std::uint64_t total) {
        if (killAt(copied, total))
            ::raise(SIGKILL);
    });
    ::_exit(12);  // the move ran to its end without being killed
}

bool integrityOk(sqlite3* handle)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA integrity_check;", -1, &st, nullptr) != SQLITE_OK)
        return false;
    const bool sound = sqlite3_step(st) == SQLITE_ROW &&
                       std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    return sound;
}

// Lists the names in a folder that end in the move's suffix. A folder that cannot be opened gives
// an empty list, because the error code overload does not throw.
std::vector<std::string> leftCopies(const fs::path& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().string().ends_with(kStorageMoveSuffix))
            out.push_back(e.path().filename().string());
    return out;
}

// A program killed during a data-folder move starts again on the old folder
// with every row, and the start removes the partial copies the move left.
TEST(StorageMove, AMoveKilledMidwayLeavesTheLibraryOnTheOldFolder)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        bool (*killAt)(std::uint64_t copied, std::uint64_t total);
    };
    // The two moments bracket the copying: the first report with any bytes done, and the one where
    // copied equals total. Requiring total > 0 keeps a report of 0 out of 0 from triggering the
    // second case too early.
    const Case cases[] = {
        {"during the first file", [](std::uint64_t copied, std::uint64_t) { return copied > 0; }},
        {"with every file copied, before any takes its name",
         [](std::uint64_t copied, std::uint64_t total) { return total > 0 && copied == total; }},
    };
    // Copied into a string because setenv may invalidate the pointer getenv returned; the null
    // check covers an unset variable.
    const std::string savedDataHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A data folder of its own for each case.
        const fs::path dataHome = makeTempDir("killed-data");
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        // Asked for after the variable is set and before the fork, so parent and child work with
        // the same folder.
        const std::string oldFolder = FontDatabase::getDefaultDataDirectory();
        const fs::path target = makeTempDir("killed-target") / "Library";
        fs::create_directories(target);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            moveAndGetKilled(target, c.killAt);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that exits with 10, 11 or 12 was not killed and stops the test here, as the
        // checks below need an interrupted move.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        // The kill happened mid-move: partial copies and the note are there.
        const auto left = leftCopies(target);
        EXPECT_FALSE(left.empty());
        EXPECT_TRUE(fs::exists(fs::path(oldFolder) / kStorageMoveNote));

        // A link under a copy's name is neither followed nor removed.
        const fs::path outside = makeTempDir("killed-outside") / "keep.db";
        std::ofstream(outside) << "keep";
        // Added after the partial copies were counted, so the expected number of removals,
        // left.size(), does not include it.
        fs::create_symlink(outside, target / "specimens.db.kernova-move");

        // The next start.
        EXPECT_EQ(FontDatabase::getDataDirectory(), oldFolder);
        EXPECT_EQ(removeInterruptedMoveCopies(), static_cast<int>(left.size()));
        EXPECT_EQ(leftCopies(target), std::vector<std::string>{"specimens.db.kernova-move"});
        EXPECT_TRUE(fs::exists(outside));
        // The note goes together with the copies, so a later start finds no interrupted move to
        // clear up.
        EXPECT_FALSE(fs::exists(fs::path(oldFolder) / kStorageMoveNote));
        FontDatabase& db = FontDatabase::getInstance();
        ASSERT_TRUE(db.initialize());
        EXPECT_EQ(db.catalogPath(), (fs::path(oldFolder) / "font_cache.db").string());
        EXPECT_EQ(db.getCatalogFontCount(), 4000);
        EXPECT_TRUE(integrityOk(db.catalogueHandle()));
        // The instance outlives this case, so it is closed before the next one points the variable
        // at another folder.
        db.close();
    }
    ::setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
}

TEST(GoogleCacheFiles, OnlyCacheFilesDirectlyInTheFolderAreCountedAndCleared)
{
    const fs::path cache = makeTempDir("gcache") / "GoogleFontsCache";
    const fs::path outside = makeTempDir("gcache-outside") / "Keep.ttf";
    writeTextFile(outside, std::string(300, 'k'));
    writeTextFile(cache / "Roboto-Regular.ttf", std::string(1000, 'a'));
    // The upper-case extension must count as a font file too: 1000 + 24 bytes gives the expected
    // 1024.
    writeTextFile(cache / "micro_x.OTF", std::string(24, 'b'));
    writeTextFile(cache / ".hidden.ttf", "h");
    writeTextFile(cache / "notes.txt", "n");
    writeTextFile(cache / "sub" / "Deep-Regular.ttf", "deep");
    // Following this link would make the totals three files and 1324 bytes, and clearing must
    // leave both the link and its target in place.
    fs::create_symlink(outside, cache / "Link-Regular.ttf");

    const auto totals = Settings::measureCacheFolder(cache.string());
    EXPECT_EQ(totals.files, 2);
    EXPECT_EQ(totals.bytes, 1024);

    EXPECT_EQ(Settings::clearCacheFolder(cache.string()), 2);
    EXPECT_FALSE(fs::exists(cache / "Roboto-Regular.ttf"));
    EXPECT_FALSE(fs::exists(cache / "micro_x.OTF"));
    for (const char* kept : {".hidden.ttf", "notes.txt", "sub/Deep-Regular.ttf"})
        EXPECT_TRUE(fs::exists(cache / kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(cache / "Link-Regular.ttf"));
    EXPECT_EQ(readTextFile(outside).size(), 300u);

    // The cache folder itself as a link is not followed.
    const fs::path linkedCache = makeTempDir("gcache-link") / "GoogleFontsCache";
    // The linked folder does contain Keep.ttf, so a count of 0 shows the link was refused and not
    // that there was nothing to find.
    fs::create_symlink(outside.parent_path(), linkedCache);
    EXPECT_EQ(Settings::measureCacheFolder(linkedCache.string()).files, 0);
    EXPECT_EQ(Settings::clearCacheFolder(linkedCache.string()), 0);
    EXPECT_TRUE(fs::exists(outside));
    // A folder that does not exist measures as empty.
    EXPECT_EQ(Settings::measureCacheFolder((cache / "missing").string()).files, 0);
}

}  // namespace
}  // namespace Kernova::Test
