/*
 * Exercises a SQLite cache of rendered font pictures: how keys are made, what comes back from a
 * stored row, which rows are refused, and how removal, locking and shutdown behave. The fixture
 * gives a test its own initialized database in a temporary folder. Writes and key queries run on
 * the test's thread, but pictures are read on other threads, because getSpecimen refuses the main
 * one. The last two tests put readers on several threads, one of them while a removal is held half
 * done.
 */
#include "render/SpecimenDatabase.h"
#include "tests/render/ProviderTestSupport.h"
#include "tests/support/Gate.h"
#include "tests/support/TestLimits.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>

using namespace Kernova::Test;

namespace {

class SpecimenDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeTempDir("specdb");
        db = std::make_unique<SpecimenDatabase>(folder);
        ASSERT_TRUE(db->initialize());
    }

    // Writes a row as another program (or an older version) might have.
    void writeRawRow(const std::string& key, int width, int height, int format, const QByteArray& pixels)
    {
        // A second connection of its own lets the row skip putSpecimen and whatever form that
        // would give the picture.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db->databasePath().c_str(), &raw), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        // No columns are named, so the 13 values must match the table in number and order; a
        // column added to the table makes this statement fail to prepare. The five slots are key,
        // width, height, format and pixels.
        ASSERT_EQ(sqlite3_prepare_v2(raw,
                                     "INSERT OR REPLACE INTO specimen_cache VALUES (?, 'f', 0, 0, 't', 1, ?, ?, ?, ?, 1, 0, 0);",
                                     -1, &s, nullptr),
                  SQLITE_OK);
        // qCompress writes the uncompressed length ahead of the data, so a blob announces exactly
        // as many bytes as `pixels` holds.
        const QByteArray blob = qCompress(pixels);
        sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 2, width);
        sqlite3_bind_int(s, 3, height);
        sqlite3_bind_int(s, 4, format);
        sqlite3_bind_blob(s, 5, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
        sqlite3_close(raw);
    }

    bool read(const std::string& key, QImage& out)
    {
        // The worker is joined before this returns, so capturing `key` and `out` by reference is
        // sound.
        return onWorker([&] { return db->getSpecimen(key, out); });
    }

    std::filesystem::path folder;
    std::unique_ptr<SpecimenDatabase> db;
};

TEST(SpecimenCacheKey, Is40LowerHexAndChangesWithEveryInput)
{
    const auto base = SpecimenDatabase::makeCacheKey("/fonts/A.ttf", 100, 2000, "Hello", 72);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(QString::fromStdString(base)).hasMatch());
    // Letter case in the path does not change the key, whereas in the text it does: "hello" is
    // among the differing cases below.
    EXPECT_EQ(SpecimenDatabase::makeCacheKey("/FONTS/a.TTF", 100, 2000, "Hello", 72), base);

    struct Case {
        const char* name;
        std::string path;
        int64_t time, size;
        std::string text;
        int height;
    };
    const Case differing[] = {
        {"time", "/fonts/A.ttf", 101, 2000, "Hello", 72}, {"size", "/fonts/A.ttf", 100, 2001, "Hello", 72},
        {"text", "/fonts/A.ttf", 100, 2000, "hello", 72}, {"height", "/fonts/A.ttf", 100, 2000, "Hello", 73},
        {"path", "/fonts/B.ttf", 100, 2000, "Hello", 72},
    };
    for (const Case& c : differing)
        EXPECT_NE(SpecimenDatabase::makeCacheKey(c.path, c.time, c.size, c.text, c.height), base) << c.name;

    // A placeholder inside a path or text is plain text, not a slot that a
    // later value fills.
    EXPECT_NE(SpecimenDatabase::makeCacheKey("%2", 7, 1, "t", 1), SpecimenDatabase::makeCacheKey("7", 7, 1, "t", 1));
    // Were the slots filled one after another, "%5" in the text would take the height 9 and give
    // the key of the text "9". In the pair above, "%2" in the path would take the time 7.
    EXPECT_NE(SpecimenDatabase::makeCacheKey("a", 1, 1, "%5", 9), SpecimenDatabase::makeCacheKey("a", 1, 1, "9", 9));
}

TEST_F(SpecimenDatabaseTest, ImagesComeBackInTheirStoredFormWithTheSamePixels)
{
    struct Case {
        const char* name;
        QImage::Format in;
        QImage::Format out;
        int width;
    };
    // Grey stays grey, while the other two come back as premultiplied ARGB. A grey row of 5 pixels
    // takes 8 bytes in a QImage, so width 5 also tests that the padding is handled.
    const Case cases[] = {
        {"grey, odd width", QImage::Format_Grayscale8, QImage::Format_Grayscale8, 5},
        {"rgb32", QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, 7},
        {"argb32", QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, 9},
    };
    for (const Case& c : cases) {
        QImage image(c.width, 3, c.in);
        // The largest values are 8 × 20 = 160 and 2 × 60 = 120, within a channel's range. The
        // pixels are opaque, so premultiplying changes no colour and the comparison can be exact.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < c.width; ++x)
                image.setPixelColor(x, y, QColor(x * 20, y * 60, 200, c.in == QImage::Format_ARGB32 ? 255 : 255));
        const std::string key = SpecimenDatabase::makeCacheKey(c.name, 1, 1, "t", 3);
        ASSERT_TRUE(db->putSpecimen(key, "/f.ttf", 1, 1, "t", 3, image)) << c.name;
        QImage back;
        ASSERT_TRUE(read(key, back)) << c.name;
        EXPECT_EQ(back.format(), c.out) << c.name;
        EXPECT_EQ(back, image.convertToFormat(c.out)) << c.name;
    }
}

TEST_F(SpecimenDatabaseTest, RowsShorterThanTheirPaddedRowsAreRejected)
{
    // Width 5 grey: 5 bytes of pixels, 8 with the row padding. A blob of
    // 5 × height bytes is not the whole image.
    struct Case {
        const char* name;
        int width, height, format, bytes;
        bool usable;
    };
    // The byte count must fit exactly. Grey rows round up to 4 bytes, so 5 × 4 pixels need 8 × 4 =
    // 32 bytes and 20 are refused. ARGB at 3 × 4 needs 48: both 47 and 48 + 4096 are refused. A
    // width of 0 is refused whatever the data.
    const Case cases[] = {
        {"grey unpadded", 5, 4, 0, 5 * 4, false},
        {"grey padded", 5, 4, 0, 8 * 4, true},
        {"argb short", 3, 4, 1, 3 * 4 * 4 - 1, false},
        {"argb whole", 3, 4, 1, 3 * 4 * 4, true},
        {"zero width", 0, 4, 1, 64, false},
        {"argb announcing far more", 3, 4, 1, 3 * 4 * 4 + 4096, false},
    };
    for (const Case& c : cases) {
        const std::string key = SpecimenDatabase::makeCacheKey(c.name, 0, 0, "", 0);
        writeRawRow(key, c.width, c.height, c.format, QByteArray(c.bytes, '\x7f'));
        QImage out;
        EXPECT_EQ(read(key, out), c.usable) << c.name;
    }
}

TEST_F(SpecimenDatabaseTest, TheMainThreadNeverReadsImagesButMayAskForKeys)
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    ASSERT_TRUE(db->putSpecimen("k", "/f.ttf", 1, 1, "t", 4, image));
    QImage out;
    // The row is there, as the next two checks show, so this false comes from the calling thread
    // and not from a missing key.
    EXPECT_FALSE(db->getSpecimen("k", out));
    EXPECT_TRUE(db->hasSpecimen("k"));
    EXPECT_TRUE(read("k", out));
}

TEST_F(SpecimenDatabaseTest, BatchesSkipEntriesWithoutKeyOrData)
{
    EXPECT_TRUE(db->putSpecimenBatch({}));
    SpecimenCacheEntry good{"a", "/f.ttf", 1, 2, "t", 3, 1, 1, 1, qCompress(QByteArray(4, '\1'))};
    SpecimenCacheEntry noKey = good, noData = good;
    noKey.cacheKey.clear();
    noData.cacheKey = "b";
    noData.data.clear();
    // Unusable entries are passed over without failing the batch, and the good one between them is
    // still stored. The count is what shows that the entry without a key left no row.
    EXPECT_TRUE(db->putSpecimenBatch({noKey, good, noData}));
    EXPECT_EQ(db->count(), 1);
    EXPECT_TRUE(db->hasSpecimen("a"));
    EXPECT_FALSE(db->hasSpecimen("b"));
}

TEST_F(SpecimenDatabaseTest, RemovingFilesMatchesBothSeparatorsButNotOtherCase)
{
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    db->putSpecimen("fwd", "C:/Fonts/a.ttf", 1, 1, "t", 2, image);
    db->putSpecimen("back", "C:\\Fonts\\a.ttf", 1, 1, "t", 2, image);
    db->putSpecimen("case", "C:/fonts/A.ttf", 1, 1, "t", 2, image);
    // One path with forward slashes removes the rows stored with either separator. Case does count
    // here, unlike in makeCacheKey, so the third row stays.
    EXPECT_TRUE(db->removeForFile({"C:/Fonts/a.ttf"}));
    EXPECT_FALSE(db->hasSpecimen("fwd"));
    EXPECT_FALSE(db->hasSpecimen("back"));
    EXPECT_TRUE(db->hasSpecimen("case"));
}

TEST_F(SpecimenDatabaseTest, LongRemovalsRunInChunksOf300)
{
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    std::vector<std::string> paths;
    for (int i = 0; i < 650; ++i)
        paths.push_back("/fonts/" + std::to_string(i) + ".ttf");
    // These two rows belong to the first and the last chunk, so a final count of 0 shows that both
    // were really deleted.
    db->putSpecimen("first", paths.front(), 1, 1, "t", 2, image);
    db->putSpecimen("last", paths.back(), 1, 1, "t", 2, image);
    std::vector<std::size_t> chunks;
    db->setDeleteChunkObserver([&](std::size_t n) { chunks.push_back(n); });
    EXPECT_TRUE(db->removeForFile(paths));
    EXPECT_EQ(chunks, (std::vector<std::size_t>{300, 300, 50}));
    EXPECT_EQ(db->count(), 0);
}

TEST_F(SpecimenDatabaseTest, AfterShutdownWritesFailUntilInitializeWhileReadsGoOn)
{
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::green);
    ASSERT_TRUE(db->putSpecimen("kept", "/f.ttf", 1, 1, "t", 2, image));
    db->shutdown();
    // Shutdown stops writes but not reads: the stored row can still be fetched before initialize
    // opens the way for writes again.
    EXPECT_FALSE(db->putSpecimen("new", "/f.ttf", 1, 1, "t", 2, image));
    QImage out;
    EXPECT_TRUE(read("kept", out));
    ASSERT_TRUE(db->initialize());
    EXPECT_TRUE(db->putSpecimen("new", "/f.ttf", 1, 1, "t", 2, image));
}

TEST_F(SpecimenDatabaseTest, ClearingEmptiesCountAndBytes)
{
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::green);
    db->putSpecimen("a", "/f.ttf", 1, 1, "t", 8, image);
    EXPECT_EQ(db->count(), 1);
    EXPECT_GT(db->totalBytes(), 0);
    EXPECT_TRUE(db->clearCache());
    EXPECT_EQ(db->count(), 0);
    EXPECT_EQ(db->totalBytes(), 0);
}

// Another program holding the file's write lock makes every write fail; each
// failure reaches the caller and leaves the rows as they were.
TEST_F(SpecimenDatabaseTest, WritesRefusedByALockedFileReportFailureAndKeepTheRows)
{
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    ASSERT_TRUE(db->putSpecimen("kept", "/fonts/a.ttf", 1, 1, "t", 2, image));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db->databasePath().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without changing anything. Reading stays
    // possible, so hasSpecimen can still answer while the lock is held.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_FALSE(db->removeForFile({"/fonts/a.ttf"}));
    EXPECT_FALSE(db->clearCache());
    EXPECT_FALSE(db->putSpecimen("new", "/fonts/b.ttf", 1, 1, "t", 2, image));
    EXPECT_TRUE(db->hasSpecimen("kept"));

    // Ends the other program's transaction, which frees the lock for the removal below.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The connection is usable again: no transaction was left open.
    EXPECT_TRUE(db->removeForFile({"/fonts/a.ttf"}));
    EXPECT_FALSE(db->hasSpecimen("kept"));
}

TEST_F(SpecimenDatabaseTest, ManyReaderThreadsEachGetAWorkingConnection)
{
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::green);
    db->putSpecimen("k", "/f.ttf", 1, 1, "t", 2, image);
    // More threads than the reader map holds: the 33rd empties it, and every
    // thread still reads.
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 40; ++i)
        threads.emplace_back([&] {
            // Reading twice covers both a thread's first connection and its next use, by which
            // time another thread may have emptied the map.
            QImage out;
            if (db->getSpecimen("k", out) && db->getSpecimen("k", out))
                ++ok;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok, 40);
}

// A write holds the write lock throughout (a batch, a removal, a VACUUM):
// readers, a thread with its connection and one opening its first, read on.
TEST_F(SpecimenDatabaseTest, ReadersDoNotWaitForAWriteUnderWay)
{
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::green);
    ASSERT_TRUE(db->putSpecimen("k", "/f.ttf", 1, 1, "t", 2, image));
    // A promise can be set once, so the observer may run once at most. The removal below names a
    // single path and therefore has a single chunk.
    std::promise<void> writing;
    Gate held;
    db->setDeleteChunkObserver([&](std::size_t) {
        writing.set_value();
        held.pass();
    });
    std::thread writer([&] { EXPECT_TRUE(db->removeForFile({"/other.ttf"})); });
    // Waits until the removal is under way; a read finished before that would prove nothing.
    writing.get_future().wait();

    auto readOnce = [&] {
        QImage out;
        return db->getSpecimen("k", out) && out.pixelColor(0, 0) == QColor(Qt::green);
    };
    // The first read opens this thread's connection and the second uses it again, both while the
    // writer is held.
    std::packaged_task<bool()> opened([&] { return readOnce() && readOnce(); });
    auto answer = opened.get_future();
    std::thread reader(std::move(opened));
    // The wait has a limit because a reader blocked by the writer would never finish: the writer
    // itself waits for the gate, which is opened below.
    const bool inTime = answer.wait_for(std::chrono::milliseconds(Limits::kSettleMs)) == std::future_status::ready;
    held.open();
    reader.join();
    writer.join();
    // Checked after both joins, because a failed ASSERT returns at once, and destroying a thread
    // that is still joinable ends the whole program.
    ASSERT_TRUE(inTime) << "the read waited for the write";
    EXPECT_TRUE(answer.get());
}

}  // namespace
