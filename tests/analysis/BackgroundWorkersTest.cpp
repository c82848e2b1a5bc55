/*
 * Runs the fingerprint and classification workers in the background against a real on-disk
 * FontDatabase and compares what they announce with what the database then holds. A test fills the
 * catalogue, calls start(), blocks in finishes(), and then checks the recorded signals and the
 * count of rows still waiting. The signal handlers append to vectors in the fixture, so these keep
 * growing from pass to pass and must be cleared before a second start. Some tests use missing
 * files, a stop from inside a signal, or a database that refuses writes to reach the less usual
 * endings of a pass.
 */
#include "analysis/FontClassificationWorker.h"
#include "analysis/FontFingerprintWorker.h"
#include "db/FontDatabase.h"
#include "matcher/engine/FontMatcherEngine.h"
#include "matcher/engine/GlyphFingerprinter.h"
#include "tests/db/DbTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitFor.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Kernova::Test {
namespace {

namespace fs = std::filesystem;

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = makeTempDir("workers");
        db = std::make_unique<FontDatabase>(dir);
        db->setFingerprintFunction(computeGlyphFingerprint);
        ASSERT_TRUE(db->initialize());
    }

    // `n` catalogue rows whose files do not exist, named "<stem>NNN".
    std::vector<std::string> addMissingFonts(int n, const std::string& family = "Plain", const std::string& stem = "gone")
    {
        std::vector<CachedFontEntry> entries;
        std::vector<std::string> paths;
        for (int i = 0; i < n; ++i) {
            char name[16];
            // Index 7 with stem "gone" gives "gone007.ttf". The padding to three digits lets a
            // test address a single row by a pattern such as "gone000".
            std::snprintf(name, sizeof name, "%03d", i);
            paths.push_back((dir / (stem + name + ".ttf")).string());
            entries.push_back(makeEntry(paths.back(), family));
        }
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // so only compile in void functions.
        EXPECT_TRUE(db->putBatch(entries));
        return paths;
    }

    // `n` catalogue rows that are links to one real font.
    void addLinkedFonts(int n)
    {
        std::vector<CachedFontEntry> entries;
        for (int i = 0; i < n; ++i) {
            // Each link has its own path, so the catalogue holds n separate rows, while the glyphs
            // all come from one file that can really be rendered.
            const fs::path link = dir / ("linked" + std::to_string(i) + ".ttf");
            fs::create_symlink(fixturePath("fonts/DejaVuSans.ttf"), link);
            entries.push_back(makeEntry(link.string(), "DejaVu Sans"));
        }
        ASSERT_TRUE(db->putBatch(entries));
    }

    // Makes every write to a table fail, as a full disk would.
    void refuseWrites(const char* file, const char* table, const char* operation)
    {
        // The trigger is stored in the database file itself, so it also binds the connection that
        // the worker uses, even after this one has closed. The file must already exist, since
        // OPEN_READWRITE alone does not create it. Reads still work, which lets a test count the
        // waiting rows afterwards. The fixed trigger name allows one call per database file.
        SQLite::Database other((dir / file).string(), SQLite::OPEN_READWRITE);
        other.exec(std::string("CREATE TRIGGER refuse BEFORE ") + operation + " ON " + table
                   + " BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    }

    fs::path dir;
    std::unique_ptr<FontDatabase> db;
};

struct FingerprintRun {
    std::vector<int> started, committed, finished;
    std::vector<std::pair<int, int>> progress;
};

class FingerprintWorkerTest : public WorkerTest {
protected:
    void SetUp() override
    {
        WorkerTest::SetUp();
        engine = std::make_unique<FontMatcherEngine>(*db);
        worker = std::make_unique<FontFingerprintWorker>(*db, *engine);
        QObject::connect(worker.get(), &FontFingerprintWorker::indexingStarted, [this](int n) { run.started.push_back(n); });
        QObject::connect(worker.get(), &FontFingerprintWorker::indexingBatchCommitted,
                         [this](int n) { run.committed.push_back(n); });
        QObject::connect(worker.get(), &FontFingerprintWorker::indexingFinished,
                         [this](int n) { run.finished.push_back(n); });
    }
    // The worker goes first, while everything its handlers touch is alive. Left to the destructor,
    // `run` would be destroyed before `worker`, because members die in reverse order of
    // declaration.
    void TearDown() override { worker.reset(); }

    // Waits for both the finished signal and the end of the run: the signal is emitted by the pass
    // itself, so on its own it does not show that the worker has come to rest. `passes` counts the
    // finished signals recorded so far, not those since the last start.
    bool finishes(std::size_t passes = 1)
    {
        return waitFor([&] { return run.finished.size() >= passes && !worker->isRunning(); }, 30000);
    }

    std::unique_ptr<FontMatcherEngine> engine;
    std::unique_ptr<FontFingerprintWorker> worker;
    FingerprintRun run;
};

// 120 rows split into 50 + 50 + 20. A missing file still counts as indexed: it is included in the
// finished total and leaves the unindexed count.
TEST_F(FingerprintWorkerTest, IndexesInBatchesOfFifty)
{
    addMissingFonts(120);
    worker->start();
    worker->start();  // one pass only
    ASSERT_TRUE(finishes());
    EXPECT_EQ(run.started, std::vector<int>{120});
    // The parentheses keep the preprocessor from taking the commas inside the braces as separators
    // of macro arguments.
    EXPECT_EQ(run.committed, (std::vector<int>{50, 50, 20}));
    EXPECT_EQ(run.finished, std::vector<int>{120});
    EXPECT_FALSE(worker->isWorking());
    EXPECT_EQ(db->getUnindexedFingerprintCount(), 0);
}

// An empty pass still emits finished, with 0. finishes() depends on that, as it would otherwise
// wait until its timeout.
TEST_F(FingerprintWorkerTest, NothingToIndexFinishesWithoutStarting)
{
    worker->start();
    ASSERT_TRUE(finishes());
    EXPECT_TRUE(run.started.empty());
    EXPECT_EQ(run.finished, std::vector<int>{0});
}

// 60 fonts are more than one batch of 50, so a stop that ended only the current batch would show
// up as a second entry in `committed`.
TEST_F(FingerprintWorkerTest, StopEndsTheBatchAfterItsCurrentFont)
{
    addLinkedFonts(60);
    // With the worker as context object, an automatic connection could queue the call to the
    // thread the worker object belongs to. A direct one requests the stop before the emission
    // returns, while the pass is still at its first font.
    QObject::connect(worker.get(), &FontFingerprintWorker::indexingProgress, worker.get(),
                     [this](int current, int) {
                         if (current == 1)
                             worker->requestStop();
                     },
                     Qt::DirectConnection);
    worker->start();
    ASSERT_TRUE(finishes());
    // The font rendered before the stop was stored; the rest wait for the next pass.
    const int left = db->getUnindexedFingerprintCount();
    // One or two fonts may have been stored, depending on how far the pass gets before it notices
    // the stop. With 59 left, both signals below must report 60 - 59 = 1.
    EXPECT_GE(left, 58);
    EXPECT_LE(left, 59);
    // The counts say what was indexed, not the batch's length.
    EXPECT_EQ(run.committed, std::vector<int>{60 - left});
    EXPECT_EQ(run.finished, std::vector<int>{60 - left});
}

// 120 fonts would make three batches, but `committed` holds a single 0: the pass gives up at the
// first refused batch and does not try the other two.
TEST_F(FingerprintWorkerTest, StoreThatRefusesEndsThePassWithOneError)
{
    addMissingFonts(120);
    refuseWrites("visual_fingerprints.db", "fp_paths", "INSERT");
    worker->start();
    ASSERT_TRUE(finishes());
    // Nothing was stored, and nothing is counted as indexed.
    EXPECT_EQ(run.committed, std::vector<int>{0});
    EXPECT_EQ(run.finished, std::vector<int>{0});
    EXPECT_EQ(db->getUnindexedFingerprintCount(), 120);
}

class ClassificationWorkerTest : public WorkerTest {
protected:
    void SetUp() override
    {
        WorkerTest::SetUp();
        worker = std::make_unique<FontClassificationWorker>(*db);
        QObject::connect(worker.get(), &FontClassificationWorker::classificationStarted,
                         [this](int n) { started.push_back(n); });
        QObject::connect(worker.get(), &FontClassificationWorker::classificationBatchReady,
                         [this](const QList<ClassificationItem>& batch) { batches.push_back(batch); });
        QObject::connect(worker.get(), &FontClassificationWorker::classificationProgress,
                         [this](int current, int total) { progress.emplace_back(current, total); });
        QObject::connect(worker.get(), &FontClassificationWorker::classificationFinished,
                         [this](int n) { finished.push_back(n); });
    }
    void TearDown() override { worker.reset(); }

    // Any recorded finish satisfies the first half of the condition, so `finished` must be cleared
    // before a further start, or an earlier pass's entry would be taken for the new one.
    bool finishes()
    {
        return waitFor([&] { return !finished.empty() && !worker->isRunning(); }, 30000);
    }
    std::vector<int> batchSizes() const
    {
        std::vector<int> sizes;
        for (const auto& b : batches)
            sizes.push_back(int(b.size()));
        return sizes;
    }

    // Fonts still without a result of this classifier generation.
    int waiting() { return db->getUnclassifiedFontCount(FontClassificationWorker::kClassifierVersion); }
    // Being a set, it counts a path once even if several batches contain it.
    std::set<QString> classifiedPaths() const
    {
        std::set<QString> paths;
        for (const auto& b : batches)
            for (const ClassificationItem& item : b)
                paths.insert(item.filePath);
        return paths;
    }

    std::unique_ptr<FontClassificationWorker> worker;
    std::vector<int> started, finished;
    std::vector<QList<ClassificationItem>> batches;
    std::vector<std::pair<int, int>> progress;
};

TEST_F(ClassificationWorkerTest, ClassifiesInBatchesOfThirty)
{
    addMissingFonts(65);
    worker->start(false);
    ASSERT_TRUE(finishes());
    EXPECT_EQ(started, std::vector<int>{65});
    EXPECT_EQ(batchSizes(), (std::vector<int>{30, 30, 5}));
    // Progress is cumulative and comes once per batch: 30, then 30 + 30 = 60, then 60 + 5 = 65.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{30, 65}, {60, 65}, {65, 65}}));
    EXPECT_EQ(finished, std::vector<int>{65});
    EXPECT_EQ(waiting(), 0);
    EXPECT_TRUE(worker->isModelLoaded());  // the network carried in the resources
}

// The boundary case: a total that divides evenly by 30 must not produce a trailing empty batch.
TEST_F(ClassificationWorkerTest, SixtyFontsAreExactlyTwoBatches)
{
    addMissingFonts(60);
    worker->start(false);
    ASSERT_TRUE(finishes());
    EXPECT_EQ(batchSizes(), (std::vector<int>{30, 30}));
}

TEST_F(ClassificationWorkerTest, VanishedFileIsDecidedByItsName)
{
    addMissingFonts(1, "Plain Family");
    worker->start(false);
    ASSERT_TRUE(finishes());
    ASSERT_EQ(batches.size(), 1u);
    const ClassificationItem& item = batches[0][0];
    EXPECT_EQ(item.classification, 7);
    EXPECT_FLOAT_EQ(item.categoryConf, 0.5f);
    EXPECT_EQ((std::array{item.propWeight, item.propWidth, item.propXHeight, item.propContrast, item.propCase}),
              (std::array{1, 1, 1, 1, 0}));
    // The signal's item is only half of the result; the row is read back to see that the decision
    // was stored too, along with its source.
    std::vector<DbFontRecord> rows;
    ASSERT_TRUE(db->getFastCatalogSummary(-1, 0, rows));
    EXPECT_EQ(rows[0].categorySource, 3);
}

TEST_F(ClassificationWorkerTest, DecidedRemoteAndManualFontsAreLeftAlone)
{
    // Four rows in the end: gone000 and gone001 are open, gone002 carries the user's decision and
    // the last is remote. The first pass therefore starts with 2.
    const std::vector<std::string> paths = addMissingFonts(3);
    ASSERT_TRUE(db->updateFontClassificationAndProperties(paths[2], 3, 1, 1, 1, 1, 0, false, 1.0f, 1));  // the user's
    ASSERT_TRUE(db->putBatch({makeEntry("https://fonts.example/a.ttf", "Remote")}));
    worker->start(false);
    ASSERT_TRUE(finishes());
    EXPECT_EQ(started, std::vector<int>{2});
    started.clear();
    finished.clear();
    batches.clear();
    worker->start(false);  // all decided now by this generation
    ASSERT_TRUE(finishes());
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(batches.empty());
    EXPECT_EQ(finished, std::vector<int>{0});

    // An older classifier's result is redone, and only that one.
    finished.clear();
    {
        // The inner block closes this second connection before the worker starts writing to the
        // same file. The pattern matches gone000 alone, hence the single changed row.
        SQLite::Database other((dir / "font_cache.db").string(), SQLite::OPEN_READWRITE);
        SQLite::Statement older(other, "UPDATE fonts SET classifier_version = ? WHERE file_path LIKE '%gone000%';");
        older.bind(1, FontClassificationWorker::kClassifierVersion - 1);
        ASSERT_EQ(older.exec(), 1);
    }
    worker->start(false);
    ASSERT_TRUE(finishes());
    EXPECT_EQ(started, std::vector<int>{1});

    // Asked for every font, a pass decides both again, never the user's own
    // or the remote one.
    started.clear();
    finished.clear();
    // `true` drops the condition that a result be missing or outdated, so gone000 and gone001 are
    // decided again although both are current.
    worker->start(true);
    ASSERT_TRUE(finishes());
    EXPECT_EQ(started, std::vector<int>{2});
}

// A pass stopped halfway (the program quit, or the user came back) keeps
// what it stored, and the next pass decides the remaining fonts only.
TEST_F(ClassificationWorkerTest, APassStoppedHalfwayResumesWithTheRemainingFontsOnly)
{
    // Different stems keep the paths apart. With a shared stem, the three calls would produce the
    // same 30 paths instead of 90.
    addMissingFonts(30, "First", "a");
    addMissingFonts(30, "Second", "b");
    addMissingFonts(30, "Third", "c");
    // Qt calls handlers in the order they were connected, so the fixture has already recorded the
    // batch when this one asks for the stop. Being direct, it does so before the emission returns.
    const auto stopOnce = QObject::connect(worker.get(), &FontClassificationWorker::classificationBatchReady,
                                           worker.get(), [this] { worker->requestStop(); }, Qt::DirectConnection);
    worker->start(false);
    ASSERT_TRUE(finishes());
    QObject::disconnect(stopOnce);
    ASSERT_GE(batches.size(), 1u);
    const int done = int(classifiedPaths().size());
    // The exact number is left open; the pass only has to stop short of the end. If one batch of
    // 30 was reported, 60 fonts must still be waiting, which also shows that reported and stored
    // results agree.
    ASSERT_LT(done, 90);
    EXPECT_EQ(waiting(), 90 - done);
    // Copied now, because classifiedPaths() reads `batches`, which is cleared for the second pass.
    const std::set<QString> first = classifiedPaths();

    // The next start, as after a restart: a new worker over the same catalogue.
    batches.clear();
    started.clear();
    finished.clear();
    // The fixture's connections belonged to the old worker and vanish with it, so the signals
    // needed below are connected again.
    worker = std::make_unique<FontClassificationWorker>(*db);
    QObject::connect(worker.get(), &FontClassificationWorker::classificationStarted,
                     [this](int n) { started.push_back(n); });
    QObject::connect(worker.get(), &FontClassificationWorker::classificationBatchReady,
                     [this](const QList<ClassificationItem>& batch) { batches.push_back(batch); });
    QObject::connect(worker.get(), &FontClassificationWorker::classificationFinished,
                     [this](int n) { finished.push_back(n); });
    worker->start(false);
    ASSERT_TRUE(finishes());
    EXPECT_EQ(started, std::vector<int>{90 - done});
    const std::set<QString> second = classifiedPaths();
    EXPECT_EQ(int(second.size()), 90 - done);
    for (const QString& path : second)
        EXPECT_EQ(first.count(path), 0u) << path.toStdString() << " was classified twice";
    EXPECT_EQ(waiting(), 0);
}

// The finished count is the number of fonts the pass went through, not the number stored: it is 40
// although no batch was reported and all 40 still wait. The fingerprint worker differs here and
// reports 0 when its store refuses.
TEST_F(ClassificationWorkerTest, FailedWriteIsNeitherReportedNorKept)
{
    addMissingFonts(40);
    refuseWrites("font_cache.db", "fonts", "UPDATE");
    worker->start(false);
    ASSERT_TRUE(finishes());
    EXPECT_TRUE(batches.empty());
    EXPECT_EQ(finished, std::vector<int>{40});
    EXPECT_EQ(waiting(), 40);
}

}  // namespace
}  // namespace Kernova::Test
