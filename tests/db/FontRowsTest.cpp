/*
 * Writes font entries with putBatch, reads them back by key, path, name and condition, and
 * compares the results with the stored columns. Each row holds a font twice, as columns for
 * queries and as a JSON document for getFont, so the tests check both sides and how they may
 * differ. Where a document has to be broken or oversized, it is put into the row with a direct
 * UPDATE. The last test runs PreparedRowStream without a database and checks the order in which it
 * hands rows to its callback.
 */
#include "DbTestSupport.h"

#include "db/FontDocument.h"
#include "db/PreparedRows.h"

#include <stdexcept>

namespace Kernova::Test {
namespace {

using FontRows = DbTest;

TEST_F(FontRows, DefaultRecordIsStoredWithTheExactDocument)
{
    CachedFontEntry e;
    e.info.filePath = "/fonts/Default.ttf";
    ASSERT_TRUE(db->putBatch({e}));
    const std::string doc = scalar("SELECT metadata_json FROM fonts;");
    EXPECT_EQ(doc, serializeFontDocument(e));
    // Position 0 means the text starts this way: sorted keys, no blanks, and the substituted
    // casing at the front.
    EXPECT_EQ(doc.find("{\"casing\":\"mixed\",\"categoryConf\":0.0,"), 0u);
    EXPECT_EQ(scalar("SELECT casing FROM fonts;"), "mixed");
    EXPECT_EQ(count("SELECT count(*) FROM fonts WHERE file_path = '/fonts/Default.ttf';"), 1);
}

TEST_F(FontRows, EntrySizeGoesToTheColumnAndTheRecordSizeToTheDocument)
{
    // The last two arguments are the write time and the entry's size, which makeEntry is given
    // here as 10 and 500.
    auto e = makeEntry("/fonts/a.ttf", "A", 10, 500);
    e.info.fileSize = 499;
    ASSERT_TRUE(db->putBatch({e}));
    EXPECT_EQ(count("SELECT file_size FROM fonts;"), 500);
    EXPECT_EQ(count("SELECT json_extract(metadata_json, '$.fileSize') FROM fonts;"), 499);
}

TEST_F(FontRows, GetFontMatchesKeyTimeAndSizeExactly)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/fonts/A.ttf", "Alpha", 1000, 2000)}));
    struct Case {
        const char* name;
        std::string path;
        int64_t time;
        int64_t size;
        bool found;
    };
    // Time and size must both be equal. A single byte or second of difference means that the file
    // has changed, so the stored data no longer describes it.
    const std::vector<Case> cases = {
        {"same file", "/fonts/A.ttf", 1000, 2000, true},
        {"trailing slash is not part of the key", "/fonts/A.ttf/", 1000, 2000, true},
        {"one byte larger", "/fonts/A.ttf", 1000, 2001, false},
        {"one byte smaller", "/fonts/A.ttf", 1000, 1999, false},
        {"one second later", "/fonts/A.ttf", 1001, 2000, false},
        {"other letter case is another file here", "/fonts/a.ttf", 1000, 2000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontInfo out;
        // A marker value shows that a miss leaves the caller's record alone instead of clearing or
        // half filling it.
        out.familyName = "untouched";
        EXPECT_EQ(db->getFont(c.path, c.time, c.size, out), c.found);
        EXPECT_EQ(out.familyName, c.found ? "Alpha" : "untouched");
    }
}

TEST_F(FontRows, BrokenDocumentsAreMisses)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/f/a.ttf", "A", 1, 1)}));
    // The cases are an empty text, text that is not JSON, valid JSON with a value of the wrong
    // kind, and a trailing comma. Key, time and size still match in each, so only the document can
    // cause the miss.
    for (const char* doc : {"", "not json", R"({"isColor":"yes"})", R"({"a":1,})"}) {
        SCOPED_TRACE(doc);
        sqlite3_stmt* st = nullptr;
        // The UPDATE has no WHERE because the catalogue holds a single row.
        sqlite3_prepare_v2(db->catalogueHandle(), "UPDATE fonts SET metadata_json = ?;", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, doc, -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
        FontInfo out;
        EXPECT_FALSE(db->getFont("/f/a.ttf", 1, 1, out));
    }
}

// A stored document longer than any font's is never parsed: the font counts
// as not catalogued (and is read again), while one just within the limit reads.
TEST_F(FontRows, ADocumentOverTheLimitIsAMissWithoutBeingRead)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/f/a.ttf", "A", 1, 1)}));
    const std::string stored = scalar("SELECT metadata_json FROM fonts;");
    ASSERT_FALSE(stored.empty());
    // The limit is inclusive: 1048576 bytes still read, 1048577 do not.
    constexpr std::size_t kLimit = 1024 * 1024;
    // The first element spells out std::pair so that the type of the braced ones after it is
    // known.
    for (const auto& [bytes, found] : {std::pair{kLimit, true}, {kLimit + 1, false}, {64 * kLimit, false}}) {
        SCOPED_TRACE(bytes);
        // The same document, padded with white space after its end.
        const std::string doc = stored + std::string(bytes - stored.size(), ' ');
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db->catalogueHandle(), "UPDATE fonts SET metadata_json = ?;", -1, &st, nullptr);
        // JSON allows white space after its end, so the padded text means the same as the stored
        // one and only its length can change the outcome. SQLITE_TRANSIENT makes SQLite keep its
        // own copy of the buffer.
        sqlite3_bind_text(st, 1, doc.data(), static_cast<int>(doc.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        FontInfo out;
        EXPECT_EQ(db->getFont("/f/a.ttf", 1, 1, out), found);
        if (found)
            EXPECT_EQ(out.familyName, "A");
    }
}

// A stored document longer than the restore's 1 MiB cap is a miss (with a
// warning) even when it would read back: it is never parsed.
TEST_F(FontRows, AnOverlongDocumentIsAMiss)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/f/long.ttf", "Long", 1, 1)}));
    // The short padding is the control: it shows that the extra key alone does no harm, so the
    // miss with 2 MiB comes from the length.
    for (const std::size_t padding : {std::size_t(1000), std::size_t(2) << 20}) {
        SCOPED_TRACE(padding);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db->catalogueHandle(),
                                     "UPDATE fonts SET metadata_json = json_set(metadata_json, '$.padding', ?);", -1,
                                     &st, nullptr),
                  SQLITE_OK);
        const std::string pad(padding, 'p');
        sqlite3_bind_text(st, 1, pad.c_str(), int(pad.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        FontInfo out;
        // 1000 is below 1048576, so the font is found; 2097152 is not, so it is a miss.
        EXPECT_EQ(db->getFont("/f/long.ttf", 1, 1, out), padding < (std::size_t(1) << 20));
    }
}

TEST_F(FontRows, RewriteReplacesTheRowButKeepsDecidedClassification)
{
    // Source 0 is an estimate, 1 the user's choice and 2 a classifier result. In these cases the
    // stored classification is kept when its source is 1 or 2 and the incoming source is not 1.
    struct Case {
        const char* name;
        int storedSource;
        int incomingSource;
        bool keepsStored;
    };
    const std::vector<Case> cases = {
        {"estimate replaced by a new estimate", 0, 0, false},
        {"user choice survives a re-scan", 1, 0, true},
        {"classifier result survives a re-scan", 2, 0, true},
        {"classifier result replaced by the user's", 2, 1, false},
        {"user choice not replaced by the classifier", 1, 2, true},
        {"user choice replaced by a new user choice", 1, 1, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own path, so no row written by an earlier case can influence the
        // merge.
        const std::string path = "/re/" + std::to_string(n++) + ".ttf";
        auto stored = makeEntry(path, "Old");
        stored.info.classification = 7;
        stored.info.propWeight = 2;
        stored.info.isMonospace = true;
        stored.info.categoryConf = 0.9f;
        stored.info.categorySource = c.storedSource;
        ASSERT_TRUE(db->putBatch({stored}));
        // The incoming entry leaves isMonospace unset, so a true value read back can only come
        // from the stored row.
        auto incoming = makeEntry(path, "New", 200, 3000);
        incoming.info.classification = 3;
        incoming.info.propWeight = 0;
        incoming.info.categorySource = c.incomingSource;
        ASSERT_TRUE(db->putBatch({incoming}));
        const auto rows = db->getFontsByPaths({path});
        ASSERT_EQ(rows.size(), 1u);
        const auto& r = rows[0];
        EXPECT_EQ(r.familyName, "New");  // the file's own facts always follow the file
        EXPECT_EQ(r.fileSize, 3000);
        // The class, its properties and its source move together. With stored source 2 and
        // incoming 0 the row keeps 7, 2 and source 2; with incoming 1 it takes 3, 0 and source 1.
        EXPECT_EQ(r.classification, c.keepsStored ? 7 : 3);
        EXPECT_EQ(r.propWeight, c.keepsStored ? 2 : 0);
        EXPECT_EQ(r.isMonospace, c.keepsStored);
        EXPECT_EQ(r.categorySource, c.keepsStored ? c.storedSource : c.incomingSource);
    }
}

TEST_F(FontRows, AwkwardTextIsStoredAndFoundExactly)
{
    struct Case {
        std::string family;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"O'Brien \"Quoted\"", "/odd/it's.ttf"},
        {"100% Sans", "/odd/100%.ttf"},
        {"Under_score", "/odd/under_score.ttf"},
        {"Back\\slash", "/odd/back\\slash.ttf"},
        {"Accent\xC3\xA9", "/odd/caf\xC3\xA9.ttf"},
        {"Broken\xFF" "Bytes", "/odd/raw\xFF\xFE.ttf"},  // not UTF-8, as Linux allows
    };
    std::vector<CachedFontEntry> batch;
    for (const auto& c : cases)
        batch.push_back(makeEntry(c.path, c.family, 5, 6));
    // These two are decoys: with % and _ as wildcards, a search for "100% Sans" would also match
    // "1000 Sans", and "Under_score" would also match "UnderXscore".
    batch.push_back(makeEntry("/odd/plain.ttf", "1000 Sans"));
    batch.push_back(makeEntry("/odd/plain2.ttf", "UnderXscore"));
    ASSERT_TRUE(db->putBatch(batch));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Family names are cleaned before they are stored, so comparisons use the cleaned form,
        // while paths keep their raw bytes because they have to open the file.
        const std::string storedFamily = sanitizeUtf8(c.family);
        FontInfo out;
        // The JSON document cannot carry invalid UTF-8 bytes, so for the last case the path
        // checked below cannot be taken from the document's text.
        ASSERT_TRUE(db->getFont(c.path, 5, 6, out));
        EXPECT_EQ(out.filePath, c.path);  // the name of the file, byte for byte
        EXPECT_EQ(out.familyName, storedFamily);
        const auto byPath = db->getFontsByPaths({c.path});
        ASSERT_EQ(byPath.size(), 1u);
        EXPECT_EQ(byPath[0].filePath, c.path);
        // A condition built from the family name finds exactly that font.
        const auto filtered = db->getFontsFiltered(SqlCondition::equals("family_name", storedFamily), "");
        ASSERT_EQ(filtered.size(), 1u);
        EXPECT_EQ(filtered[0].filePath, c.path);
        // A search for it matches it literally: % and _ are not wildcards.
        const auto searched = db->getFontsFiltered({}, storedFamily);
        ASSERT_EQ(searched.size(), 1u);
        EXPECT_EQ(searched[0].familyName, storedFamily);
        EXPECT_EQ(db->getFontsByNames({storedFamily}).size(), 1u);
    }
    EXPECT_EQ(sanitizeUtf8("Broken\xFF" "Bytes"), "Broken Bytes");
}

TEST_F(FontRows, BatchesAreAllOrNothing)
{
    EXPECT_TRUE(db->putBatch({}));
    std::vector<CachedFontEntry> onlyEmpty(3);
    // Entries without a path are skipped rather than treated as errors, so a batch made up of them
    // succeeds and adds nothing.
    EXPECT_TRUE(db->putBatch(onlyEmpty));  // nothing to key: an empty commit
    EXPECT_EQ(db->getCatalogFontCount(), 0);

    // A trigger makes the third row fail: nothing of the batch remains.
    sqlite3_exec(db->catalogueHandle(),
                 "CREATE TRIGGER refuse BEFORE INSERT ON fonts WHEN NEW.family_name = 'Bad' BEGIN SELECT "
                 "RAISE(ABORT, 'refused'); END;",
                 nullptr, nullptr, nullptr);
    // The first two rows are valid and come before the refused one, so the count of 0 shows that
    // they were rolled back.
    EXPECT_FALSE(db->putBatch({makeEntry("/b/1.ttf", "One"), makeEntry("/b/2.ttf", "Two"),
                               makeEntry("/b/3.ttf", "Bad")}));
    EXPECT_EQ(db->getCatalogFontCount(), 0);
    EXPECT_TRUE(db->putBatch({makeEntry("/b/1.ttf", "One")}));  // no transaction left open
    EXPECT_EQ(db->getCatalogFontCount(), 1);

    db->close();
    // An empty batch needs no connection and succeeds even after close(); a batch with a row to
    // write fails.
    EXPECT_TRUE(db->putBatch({}));
    EXPECT_FALSE(db->putBatch({makeEntry("/b/4.ttf", "Four")}));
    EXPECT_FALSE(db->putFont("/b/4.ttf", 1, 1, makeEntry("/b/4.ttf", "Four").info));
}

TEST_F(FontRows, LargeBatchesKeepEveryRowAndTheOrderOfARepeatedPath)
{
    // Large batches are written in family order; each row keeps its own
    // values, and a path given twice is written in the order given: the
    // later row wins, meeting the earlier one's classification as it would.
    for (const bool repeated : {false, true}) {
        // Each round starts in a new folder, so the counts and the repeated path are not affected
        // by the round before.
        db->close();
        db = std::make_unique<FontDatabase>(makeTempDir("rows-order"));
        ASSERT_TRUE(db->initialize());
        std::vector<CachedFontEntry> entries;
        for (int i = 0; i < 5000; ++i) {
            // The first letter runs backwards from z to a and starts again after 26 entries, so
            // the input is far from family order and has to be rearranged: entry 25 begins with
            // "a", entry 26 with "z".
            const std::string family = std::string(1, static_cast<char>('z' - i % 26)) + " Family " + std::to_string(i);
            entries.push_back(makeEntry("/big/" + std::to_string(i) + ".ttf", family, 100 + i, 1000 + i));
        }
        if (repeated) {
            // "Zed" is given first but sorts after "Alpha". If family order alone decided, "Alpha"
            // would be written first and "Zed" would win, so this pair shows whether repeated
            // paths keep the given order.
            auto first = makeEntry("/big/twice.ttf", "Zed", 1, 1);
            first.info.classification = 3;
            first.info.categorySource = 1;
            auto second = makeEntry("/big/twice.ttf", "Alpha", 2, 2);
            second.info.classification = 5;
            second.info.categorySource = 0;
            // Inserting at position 10 moves the later entries up by one, which the index below
            // allows for: with the repeated path, i = 25 is found at entries[26].
            entries.insert(entries.begin() + 10, first);
            entries.push_back(second);
        }
        ASSERT_TRUE(db->putBatch(entries));
        // Two more entries are written, but they share one key, so the catalogue grows by one row.
        EXPECT_EQ(db->getCatalogFontCount(), repeated ? 5001 : 5000);
        for (const int i : {0, 1, 25, 26, 777, 1499, 4999}) {
            const std::string path = "/big/" + std::to_string(i) + ".ttf";
            EXPECT_EQ(scalar("SELECT family_name || '|' || file_size FROM fonts WHERE file_path = '" + path + "';"),
                      entries[static_cast<std::size_t>(i) + (repeated && i >= 10 ? 1 : 0)].info.familyName + "|" +
                          std::to_string(1000 + i))
                << path;
        }
        if (repeated) {
            // The name and the time 2 come from the later row. The class 3 comes from the earlier
            // one, because its source 1 is a user choice that an estimate with source 0 does not
            // replace.
            EXPECT_EQ(scalar("SELECT family_name || '|' || classification || '|' || last_write_time FROM fonts "
                             "WHERE file_path = '/big/twice.ttf';"),
                      "Alpha|3|2");
        }
    }
}

TEST(PreparedRowStream, HandsEveryRowOnceInFamilyOrderAndStopsOnAFailure)
{
    std::vector<CachedFontEntry> entries;
    // 7919 and 6000 have no common factor, so the remainders are a permutation: 6000 different
    // family names in scrambled order, such as 0, 1919, 3838.
    for (int i = 0; i < 6000; ++i)
        entries.push_back(makeEntry("/s/" + std::to_string(i) + ".ttf", std::to_string((i * 7919) % 6000)));
    {
        PreparedRowStream stream(entries);
        std::vector<int> seen(entries.size(), 0);
        std::string previous;
        bool ordered = true;
        bool matched = true;
        stream.writeAll([&](const PreparedRow& row, const CachedFontEntry& entry) {
            // The callback gets a reference into `entries`, not a copy, so the distance from the
            // start of the vector is the entry's index. The row's content is then compared with
            // that very entry.
            const auto index = static_cast<std::size_t>(&entry - entries.data());
            ++seen[index];
            matched = matched && row.key == FontDatabase::normalizePath(entry.info.filePath)
                      && row.familyName == entry.info.familyName && row.document == serializeFontDocument(entry);
            // Names are compared as text, so "10" comes before "2". The empty starting value of
            // `previous` sorts before every name.
            ordered = ordered && previous <= row.familyName;
            previous = row.familyName;
        });
        // A count of exactly 1 everywhere rules out both lost rows and rows handed over twice.
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
        EXPECT_TRUE(matched) << "a row was handed with another entry";
        EXPECT_TRUE(ordered);
    }
    // A failing write ends the stream: the failure comes out, nothing hangs.
    PreparedRowStream stream(entries);
    // The counter lives outside the callback, so it can show afterwards that no further row was
    // handed over once the 3000th call had thrown.
    int written = 0;
    EXPECT_THROW(stream.writeAll([&](const PreparedRow&, const CachedFontEntry&) {
        if (++written == 3000)
            throw std::runtime_error("disk full");
    }),
                 std::runtime_error);
    EXPECT_EQ(written, 3000);
}

}  // namespace
}  // namespace Kernova::Test
