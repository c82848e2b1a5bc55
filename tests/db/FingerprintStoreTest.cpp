/*
 * Checks how glyph fingerprints are encoded, stored, read back and counted. Raw bitmaps go in
 * through putFingerprintBatch(), are turned into signatures by the function given to
 * setFingerprintFunction(), and come out of getFeaturesForCodePoint(). Blobs in two older bitmap
 * layouts are planted in the table by hand and fingerprinted when read. The indexing tests span
 * both databases: fonts come from the catalogue, and the marks that one is done from the
 * fingerprint store, which may be unavailable.
 */
#include "DbTestSupport.h"

namespace Kernova::Test {
namespace {

// A stand-in for the matcher's computation: enough to tell inputs apart.
GlyphFingerprint fakeFingerprint(const std::vector<uint64_t>& rows, int32_t codePoint)
{
    GlyphFingerprint f;
    // Keeps the low 16 bits of the code point: 0x1F600 becomes 0xF600.
    f.codePoint = static_cast<int16_t>(codePoint & 0xFFFF);
    for (const auto r : rows)
        f.hashHi = f.hashHi * 1099511628211ull + r;
    // Reads the ninth row, so a non-empty input needs at least nine. The multiplication above
    // makes the order of the rows count as well as their values.
    f.hashLo = rows.empty() ? 0 : rows[8];
    f.holes = static_cast<uint8_t>(rows.size());
    return f;
}

// Makes rows that differ by seed: seed 1 gives 31 to 94, seed 2 gives 62 to 125. A words value
// other than 64 makes an input that putFingerprintBatch() must skip.
std::vector<uint64_t> bitmap(uint64_t seed, std::size_t words = 64)
{
    std::vector<uint64_t> rows(words);
    for (std::size_t i = 0; i < words; ++i)
        rows[i] = seed * 31 + i;
    return rows;
}

class FingerprintStore : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db->setFingerprintFunction(fakeFingerprint);
    }
    // Writes a blob directly, around the store's batch code, to plant old layouts and lengths that
    // cannot be read.
    void insertRawBlob(const std::string& path, int32_t codePoint, const std::vector<uint8_t>& blob)
    {
        sqlite3* fp = db->fingerprintHandle();
        sqlite3_stmt* st = nullptr;
        // The path row must exist first, since the second statement looks up its font_id; OR
        // IGNORE keeps an id that is already there.
        sqlite3_prepare_v2(fp, "INSERT OR IGNORE INTO fp_paths (file_path) VALUES (?);", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
        sqlite3_prepare_v2(fp,
                           "INSERT OR REPLACE INTO font_fingerprints (code_point, font_id, bitmask) VALUES (?, (SELECT "
                           "font_id FROM fp_paths WHERE file_path = ?), ?);",
                           -1, &st, nullptr);
        sqlite3_bind_int(st, 1, codePoint);
        sqlite3_bind_text(st, 2, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
};

// Pins the byte layout, since stored blobs must stay readable. The code point 0xF600 is stored as
// 00 F6, hashHi starts at byte 8 with its lowest byte 08, and hashLo at byte 16 with 10. One byte
// short is refused.
TEST(GlyphFingerprintBlob, TwentyFourLittleEndianBytes)
{
    GlyphFingerprint f;
    f.codePoint = static_cast<int16_t>(0x1F600 & 0xFFFF);
    f.aspect = 7;
    f.density = 9;
    f.holes = 2;
    f.hashHi = 0x0102030405060708ull;
    f.hashLo = 0xA0B0C0D0E0F00010ull;
    const auto blob = f.toBlob();
    EXPECT_EQ(blob[0], 0x00);
    EXPECT_EQ(blob[1], 0xF6);
    EXPECT_EQ(blob[2], 7);
    EXPECT_EQ(blob[5], 0);
    EXPECT_EQ(blob[8], 0x08);
    EXPECT_EQ(blob[15], 0x01);
    EXPECT_EQ(blob[16], 0x10);
    GlyphFingerprint back;
    ASSERT_TRUE(GlyphFingerprint::fromBlob(blob.data(), blob.size(), back));
    EXPECT_EQ(back, f);
    EXPECT_FALSE(GlyphFingerprint::fromBlob(blob.data(), 23, back));
}

TEST(LegacyBitmap, DecodesBothOldLayouts)
{
    // The small layout is 48 rows of 6 bytes, centred in a 64 by 64 frame: row 0 goes to row 8,
    // row 47 to row 55. The highest bit of a byte is its leftmost pixel, so 0x01 in a row's last
    // byte becomes bit 8.
    std::vector<uint8_t> small(288, 0);
    for (int i = 0; i < 6; ++i)
        small[static_cast<std::size_t>(i)] = 0xFF;  // first row all ink
    small[6 * 47 + 5] = 0x01;                       // last row, last pixel
    GlyphBitmapRows rows{};
    ASSERT_TRUE(decodeLegacyGlyphBitmap(small.data(), small.size(), rows));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rows[static_cast<std::size_t>(i)], 0u);
    EXPECT_EQ(rows[8], 0x00FFFFFFFFFFFF00ull);  // bits 8 to 55
    EXPECT_EQ(rows[55], 0x100ull);
    for (int i = 56; i < 64; ++i)
        EXPECT_EQ(rows[static_cast<std::size_t>(i)], 0u);

    // The large layout is 64 rows of 8 bytes, lowest byte first. The last row is bytes 504 to 511,
    // which hold F8 to FF.
    std::vector<uint8_t> large(512);
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(decodeLegacyGlyphBitmap(large.data(), large.size(), rows));
    EXPECT_EQ(rows[0], 0x0706050403020100ull);
    EXPECT_EQ(rows[63], 0xFFFEFDFCFBFAF9F8ull);

    GlyphBitmapRows untouched{};
    untouched[0] = 42;
    // A length that fits neither layout is refused and leaves the caller's first row alone.
    EXPECT_FALSE(decodeLegacyGlyphBitmap(large.data(), 511, untouched));
    EXPECT_EQ(untouched[0], 42u);
}

// Of the seven entries four are usable: those with 63 or 65 words or an empty path are skipped.
// The two for b share a code point, so the later one replaces the earlier, leaving two rows for a
// and one for b.
TEST_F(FingerprintStore, BatchesStoreOneSignaturePerGlyph)
{
    StatementTrace trace(db->fingerprintHandle());
    ASSERT_TRUE(db->putFingerprintBatch({{bitmap(1), 65, "/f/a.ttf"},
                                         {bitmap(2), 66, "/f/a.ttf"},  // same font: one fp_paths row
                                         {bitmap(3, 63), 67, "/f/a.ttf"},
                                         {bitmap(4, 65), 68, "/f/a.ttf"},
                                         {bitmap(5), 65, ""},
                                         {bitmap(6), 65, "/f/b.ttf"},
                                         {bitmap(7), 65, "/f/b.ttf"}}));  // replaces the first of b
    // One id lookup per font, not per glyph.
    EXPECT_EQ(trace.countStartingWith("SELECT font_id"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM fp_paths;", db->fingerprintHandle()), 2);
    EXPECT_EQ(count("SELECT count(*) FROM font_fingerprints;", db->fingerprintHandle()), 3);
    EXPECT_EQ(count("SELECT length(bitmask) FROM font_fingerprints LIMIT 1;", db->fingerprintHandle()), 24);

    std::unordered_map<std::string, GlyphFingerprint> found;
    ASSERT_TRUE(db->getFeaturesForCodePoint(65, found));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found["/f/a.ttf"], fakeFingerprint(bitmap(1), 65));
    EXPECT_EQ(found["/f/b.ttf"], fakeFingerprint(bitmap(7), 65));
    found.clear();
    // Results are added to the caller's map, so an unrelated entry outlives a read that finds
    // nothing.
    found["kept"] = GlyphFingerprint{};
    ASSERT_TRUE(db->getFeaturesForCodePoint(0x4E00, found));
    EXPECT_EQ(found.size(), 1u);

    // An empty batch is a failure, while one whose entries are all skipped succeeds and adds no
    // path.
    EXPECT_FALSE(db->putFingerprintBatch({}));
    ASSERT_TRUE(db->putFingerprintBatch({{bitmap(1, 63), 65, "/f/c.ttf"}}));  // nothing usable: empty commit
    EXPECT_EQ(count("SELECT count(*) FROM fp_paths;", db->fingerprintHandle()), 2);
}

TEST_F(FingerprintStore, LegacyBlobsAreFingerprintedOnReading)
{
    std::vector<uint8_t> small(288, 0);
    small[0] = 0x80;
    insertRawBlob("/old/a.ttf", 65, small);
    insertRawBlob("/old/b.ttf", 65, std::vector<uint8_t>(512, 0x11));
    // This blob is one byte short of the large layout, so both kinds of read below must leave it
    // out without failing.
    insertRawBlob("/old/c.ttf", 65, std::vector<uint8_t>(511, 0x11));
    std::unordered_map<std::string, GlyphFingerprint> found;
    ASSERT_TRUE(db->getFeaturesForCodePoint(65, found));
    ASSERT_EQ(found.size(), 2u);
    GlyphBitmapRows rows{};
    ASSERT_TRUE(decodeLegacyGlyphBitmap(small.data(), small.size(), rows));
    EXPECT_EQ(found["/old/a.ttf"], fakeFingerprint(std::vector<uint64_t>(rows.begin(), rows.end()), 65));

    std::unordered_map<std::string, std::map<int32_t, GlyphBitmapRows>> bitmaps;
    ASSERT_TRUE(db->getFingerprintsForPaths({"/old/a.ttf", "/old/c.ttf"}, {65, 66}, bitmaps));
    ASSERT_EQ(bitmaps.size(), 1u);
    // 0x80 in the first byte is the leftmost pixel of the first row: row 8, bit 55.
    EXPECT_EQ(bitmaps["/old/a.ttf"][65][8], 0x8000000000000000ull >> 8);

    ASSERT_TRUE(db->putFingerprintBatch({{bitmap(1), 65, "/new/a.ttf"}}));
    bitmaps.clear();
    EXPECT_TRUE(db->getFingerprintsForPaths({"/new/a.ttf"}, {65}, bitmaps));
    EXPECT_TRUE(bitmaps.empty());  // current signatures are not bitmaps
}

TEST_F(FingerprintStore, IndexedAndUnindexedFonts)
{
    auto system = makeEntry("/sys/s.ttf", "Sys");
    system.info.isSystem = true;
    ASSERT_TRUE(db->putBatch({makeEntry("/u/a.ttf", "A"), makeEntry("/u/b.ttf", "B"), makeEntry("/u/c.ttf", "C"),
                              system, makeEntry("https://remote/x.ttf", "X")}));
    // System fonts are indexed like any other; remote entries never are.
    EXPECT_EQ(db->getUnindexedFingerprintCount(), 4);
    // A limit of 0 means no limit.
    EXPECT_EQ(db->getUnindexedFingerprintPaths(0).size(), 4u);
    EXPECT_EQ(db->getUnindexedFingerprintPaths(2).size(), 2u);

    {
        StatementTrace trace(db->fingerprintHandle());
        // The count is kept between calls, so two calls run one query. Marking a font must drop
        // the kept value, which shows as a second query.
        EXPECT_EQ(db->getFingerprintIndexedCount(), 0);
        EXPECT_EQ(db->getFingerprintIndexedCount(), 0);
        EXPECT_EQ(trace.countStartingWith("SELECT COUNT(*) FROM fp_paths"), 1);
        EXPECT_TRUE(db->markFingerprintIndexed("/u/b.ttf"));  // no glyphs, still indexed
        EXPECT_EQ(db->getFingerprintIndexedCount(), 1);
        EXPECT_EQ(trace.countStartingWith("SELECT COUNT(*) FROM fp_paths"), 2);
    }
    EXPECT_EQ(db->getUnindexedFingerprintCount(), 3);
    const auto paths = db->getUnindexedFingerprintPaths(0);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/u/b.ttf"), 0);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/sys/s.ttf"), 1);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "https://remote/x.ttf"), 0);
}

TEST_F(FingerprintStore, FetchesGoOnFromWhereTheLastStoppedAndGoRoundOnce)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/f/a.ttf", "A")}));
    ASSERT_TRUE(db->putBatch({makeEntry("/f/b.ttf", "B")}));
    ASSERT_TRUE(db->putBatch({makeEntry("/f/c.ttf", "C")}));
    ASSERT_TRUE(db->putBatch({makeEntry("/f/d.ttf", "D")}));
    ASSERT_TRUE(db->putBatch({makeEntry("/f/e.ttf", "E")}));
    using Paths = std::vector<std::string>;
    EXPECT_EQ(db->getUnindexedFingerprintPaths(2), (Paths{"/f/a.ttf", "/f/b.ttf"}));
    EXPECT_EQ(db->getUnindexedFingerprintPaths(2), (Paths{"/f/c.ttf", "/f/d.ttf"}));
    // Past the end it goes round from the start, so nothing is passed over for good.
    EXPECT_EQ(db->getUnindexedFingerprintPaths(2), (Paths{"/f/e.ttf", "/f/a.ttf"}));
    for (const char* done : {"/f/a.ttf", "/f/b.ttf", "/f/d.ttf", "/f/e.ttf"})
        ASSERT_TRUE(db->markFingerprintIndexed(done));
    // The limit is 2 but one font is left. Going round once stops the fetch from returning it
    // twice.
    EXPECT_EQ(db->getUnindexedFingerprintPaths(2), (Paths{"/f/c.ttf"}));
    ASSERT_TRUE(db->markFingerprintIndexed("/f/c.ttf"));
    EXPECT_TRUE(db->getUnindexedFingerprintPaths(50).empty());
}

TEST(FingerprintStoreUnavailable, NeutralResults)
{
    const auto dir = makeTempDir("nofp");
    // A directory where the database file belongs makes the store impossible to open, while the
    // catalogue beside it still works.
    std::filesystem::create_directories(dir / "visual_fingerprints.db");
    FontDatabase db(dir);
    ASSERT_TRUE(db.initialize());
    db.setFingerprintFunction(fakeFingerprint);
    ASSERT_TRUE(db.putBatch({makeEntry("/u/a.ttf", "A")}));
    EXPECT_EQ(db.getUnindexedFingerprintCount(), 0);  // nothing is queued, not the catalogue size
    EXPECT_TRUE(db.getUnindexedFingerprintPaths(0).empty());
    EXPECT_EQ(db.getFingerprintIndexedCount(), 0);
    std::unordered_map<std::string, GlyphFingerprint> found;
    EXPECT_FALSE(db.getFeaturesForCodePoint(65, found));
    EXPECT_TRUE(db.removePath("/u/a.ttf"));  // the catalogue row still goes
    EXPECT_EQ(db.getCatalogFontCount(), 0);
}

}  // namespace
}  // namespace Kernova::Test
