/*
 * Indexes real and generated font files with FontMatcherEngine into a fresh FontDatabase in a
 * temporary directory, then counts the stored rows with plain SQL. Two routes are covered:
 * buildFingerprintIndex, which takes FontInfo records and reports through a progress and a done
 * callback, and indexFontBatch, which takes paths and a stop flag and returns a result. Both write
 * what was rendered before a stop, but they treat fonts without usable glyphs differently: the
 * build leaves them unmarked, the batch marks them as indexed.
 */
#include "db/FontDatabase.h"
#include "matcher/engine/FontMatcherEngine.h"
#include "matcher/engine/GlyphFingerprinter.h"
#include "tests/db/DbTestSupport.h"
#include "tests/matcher/MatcherTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace Kernova::Test {
namespace {

// Arguments of one progress call. The defaulted comparison lets a test compare a whole list of
// calls at once.
struct Progress {
    int percent;
    uint64_t processed;
    uint64_t total;
    std::string family;
    bool operator==(const Progress&) const = default;
};

class FingerprintIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = makeTempDir("index");
        db = std::make_unique<FontDatabase>(dir);
        db->setFingerprintFunction(computeGlyphFingerprint);
        // A fatal failure in SetUp keeps the test body from running, so no test meets a null
        // engine.
        ASSERT_TRUE(db->initialize());
        engine = std::make_unique<FontMatcherEngine>(*db);
    }

    // The done calls are kept as a list, not as a single pair, so that a missing or repeated call
    // shows up in the comparison.
    struct BuildOutcome {
        std::vector<Progress> progress;
        std::vector<std::pair<uint64_t, uint64_t>> done;
        std::thread::id doneThread;
    };

    BuildOutcome build(const std::vector<FontInfo>& fonts, std::function<void(const Progress&)> onProgress = {})
    {
        BuildOutcome outcome;
        std::mutex mutex;
        engine->buildFingerprintIndex(
            fonts, {},
            [&](int percent, uint64_t processed, uint64_t total, const std::string& family) {
                // Progress may arrive from several threads, so the list is guarded. The hook runs
                // under the same non-recursive lock, which keeps back() valid while it reads, so a
                // hook must not wait for another progress call.
                std::lock_guard lock(mutex);
                outcome.progress.push_back({percent, processed, total, family});
                if (onProgress)
                    onProgress(outcome.progress.back());
            },
            [&](uint64_t indexed, uint64_t total) {
                outcome.done.emplace_back(indexed, total);
                outcome.doneThread = std::this_thread::get_id();
            });
        // The callbacks refer to locals of this function, so the engine must be finished with them
        // when buildFingerprintIndex returns.
        return outcome;
    }

    int64_t count(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db->fingerprintHandle(), sql, -1, &st, nullptr);
        // A statement that fails to prepare stays null; stepping it is an error and finalizing it
        // does nothing. The result is then -1, which cannot be mistaken for a count of 0.
        int64_t n = -1;
        if (sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }

    // `n` distinct paths (links) to one font file.
    std::vector<FontInfo> linksTo(const std::filesystem::path& file, int n)
    {
        const auto links = makeTempDir("links");
        std::vector<FontInfo> fonts;
        // The links share the outlines of one file but have their own paths, and the index keeps
        // its entries by path. This gives any number of equal fonts with a known glyph count, and
        // the kept extension leaves them looking like fonts.
        for (int i = 0; i < n; ++i) {
            const auto link = links / ("font-" + std::to_string(i) + file.extension().string());
            std::filesystem::create_symlink(file, link);
            fonts.push_back(fontAt(link.string(), "Family " + std::to_string(i)));
        }
        return fonts;
    }

    std::filesystem::path dir;
    std::unique_ptr<FontDatabase> db;
    // Members are destroyed in reverse order, so the engine goes before the database it was built
    // on. Keep it declared after db.
    std::unique_ptr<FontMatcherEngine> engine;
};

TEST_F(FingerprintIndex, NothingToIndex)
{
    FontInfo bitmap = fontAt(fixturePath("fonts/DejaVuSans.ttf").string());
    bitmap.isBitmap = true;
    // Both lists leave nothing to index: one is empty, the other holds a bitmap font and a font
    // without a path. The filtered fonts do not count in the total, and done still comes once,
    // with 0 of 0.
    for (const auto& fonts : {std::vector<FontInfo>{}, std::vector<FontInfo>{bitmap, fontAt("")}}) {
        const auto outcome = build(fonts);
        EXPECT_TRUE(outcome.progress.empty());
        EXPECT_EQ(outcome.done, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 0}}));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM fp_paths;"), 0);
}

TEST_F(FingerprintIndex, OneFont)
{
    const auto outcome = build({fontAt(fixturePath("fonts/DejaVuSans.ttf").string(), "DejaVu Sans")});
    EXPECT_EQ(outcome.progress, (std::vector<Progress>{{100, 1, 1, "DejaVu Sans"}}));
    EXPECT_EQ(outcome.done, (std::vector<std::pair<uint64_t, uint64_t>>{{1, 1}}));
    // Done is called on the thread that started the build, so a caller needs no lock for it.
    EXPECT_EQ(outcome.doneThread, std::this_thread::get_id());
    EXPECT_EQ(count("SELECT COUNT(*) FROM font_fingerprints;"), 62);
}

TEST_F(FingerprintIndex, ProgressEveryTwentyFifthFontAndAtTheEnd)
{
    const auto outcome = build(linksTo(fixturePath("fonts/DejaVuSans.ttf"), 37));
    ASSERT_EQ(outcome.progress.size(), 2u);
    EXPECT_EQ(outcome.progress[0].processed, 25u);
    // Integer division: 2500 / 37 gives 67, not the rounded 68.
    EXPECT_EQ(outcome.progress[0].percent, 25 * 100 / 37);
    EXPECT_EQ(outcome.progress[1].processed, 37u);
    EXPECT_EQ(outcome.progress[1].percent, 100);
    EXPECT_EQ(outcome.done, (std::vector<std::pair<uint64_t, uint64_t>>{{37, 37}}));
}

TEST_F(FingerprintIndex, ThreeFontsStoreAtMostSixtyTwoGlyphsEach)
{
    build({fontAt(fixturePath("fonts/DejaVuSans.ttf").string()),
           fontAt(fixturePath("fonts/DejaVuSansMono-Bold.ttf").string()),
           fontAt(fixturePath("fonts/Cantarell-Regular.otf").string())});
    EXPECT_EQ(count("SELECT COUNT(*) FROM fp_paths;"), 3);
    // 186 is 3 times 62. The lower bound leaves room for characters that a font lacks but fails if
    // a whole font is missing, as two fonts give at most 124.
    EXPECT_LE(count("SELECT COUNT(*) FROM font_fingerprints;"), 186);
    EXPECT_GT(count("SELECT COUNT(*) FROM font_fingerprints;"), 150);
    // The stored signature is the one computed from the rendering.
    std::unordered_map<std::string, GlyphFingerprint> stored;
    ASSERT_TRUE(db->getFeaturesForCodePoint('R', stored));
    EXPECT_EQ(stored.size(), 3u);
    // A raster without ink has both hash halves at zero, so a set bit shows that something was
    // drawn.
    for (const auto& [path, print] : stored)
        EXPECT_NE(print.hashHi | print.hashLo, 0u) << path;
}

TEST_F(FingerprintIndex, FontsWithoutIndexCharactersAndNonFonts)
{
    const auto notAFont = makeTempDir("junk") / "junk.ttf";
    writeTextFile(notAFont, "not a font");
    const std::vector<FontInfo> fonts = {fontAt(generatedFont("no-latin.ttf")), fontAt(notAFont.string())};

    // The build counts them as processed and marks neither.
    const auto outcome = build(fonts);
    EXPECT_EQ(outcome.done, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 2}}));
    // Only the symbol font reports, and only when it is the last one done.
    EXPECT_LE(outcome.progress.size(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fp_paths;"), 0);

    // The batch marks both as indexed, so they are not offered again.
    const auto result = engine->indexFontBatch({fonts[0].filePath, fonts[1].filePath}, nullptr, {});
    // No stop flag and no callback were passed; the batch accepts both as absent.
    EXPECT_EQ(result.fontsWithGlyphs, 0u);
    EXPECT_TRUE(result.stored);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fp_paths;"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM font_fingerprints;"), 0);
}

TEST_F(FingerprintIndex, CancelledBuildWritesWhatWasRendered)
{
    const auto fonts = linksTo(fixturePath("fonts/DejaVuSans.ttf"), 60);
    const auto outcome = build(fonts, [&](const Progress& p) {
        // Reports come at every 25th font, so this is the first one. Other fonts may already be in
        // work at that moment, hence the range from 25 to 59 below instead of an exact number.
        if (p.processed == 25)
            engine->cancelIndexing();
    });
    ASSERT_EQ(outcome.done.size(), 1u);
    const auto [indexed, total] = outcome.done[0];
    EXPECT_EQ(total, 60u);
    EXPECT_GE(indexed, 25u);
    EXPECT_LT(indexed, 60u);
    // Every font that gave glyphs was handed over before the threads ended.
    EXPECT_EQ(count("SELECT COUNT(*) FROM fp_paths;"), int64_t(indexed));
    EXPECT_EQ(count("SELECT COUNT(*) FROM font_fingerprints;"), int64_t(indexed) * 62);
}

TEST_F(FingerprintIndex, StoppedBatchWritesWhatWasRendered)
{
    const auto fonts = linksTo(fixturePath("fonts/DejaVuSans.ttf"), 5);
    std::vector<std::string> paths;
    for (const auto& f : fonts)
        paths.push_back(f.filePath);
    // The list becomes font 0, the empty path, font 1 and so on: six entries with five fonts.
    paths.insert(paths.begin() + 1, "");  // skipped without a report
    std::atomic<bool> stop{false};
    std::vector<std::tuple<uint64_t, uint64_t, std::string>> reported;
    const auto result = engine->indexFontBatch(paths, &stop, [&](uint64_t done, uint64_t total, const std::string& path) {
        reported.emplace_back(done, total, path);
        if (done == 3)
            stop = true;
    });
    EXPECT_EQ(result.fontsWithGlyphs, 2u);
    EXPECT_TRUE(result.stored);
    // The empty path is not reported but takes its place in the count, so done goes from 1 to 3
    // with a total of 6. Stopping at 3 leaves two rendered fonts and 2 * 62 = 124 glyph rows.
    EXPECT_EQ(reported, (std::vector<std::tuple<uint64_t, uint64_t, std::string>>{{1, 6, paths[0]}, {3, 6, paths[2]}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM fp_paths;"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM font_fingerprints;"), 124);
}

TEST_F(FingerprintIndex, BatchReportsAStoreThatRefusesItsWrites)
{
    // Without the fingerprint function the store refuses every hand-over,
    // as it would on a full disk: the caller must hear of it instead of
    // taking the batch for progress.
    db->setFingerprintFunction({});
    const auto result = engine->indexFontBatch({fixturePath("fonts/DejaVuSans.ttf").string()}, nullptr, {});
    // The glyphs were rendered, so this count alone looks like success; stored is what tells the
    // failure.
    EXPECT_EQ(result.fontsWithGlyphs, 1u);
    EXPECT_FALSE(result.stored);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fp_paths;"), 0);
}

TEST_F(FingerprintIndex, SystemFontsAreOfferedForIndexing)
{
    auto system = makeEntry("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "DejaVu Serif");
    system.info.isSystem = true;
    ASSERT_TRUE(db->putBatch({system, makeEntry("https://fonts.example/x.ttf", "Remote")}));
    // The comparison is with the whole list, so it also proves that the entry with a web address
    // is left out.
    EXPECT_EQ(db->getUnindexedFingerprintPaths(0), std::vector<std::string>{system.info.filePath});
}

}  // namespace
}  // namespace Kernova::Test
