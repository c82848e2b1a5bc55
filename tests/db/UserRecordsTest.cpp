// Notes, manual style overrides, classification updates and pending relinks.
#include "tests/db/DbTestSupport.h"

#include <chrono>

namespace Kernova::Test {
namespace {

// Writes user-owned records through the `db` handle of the fixture and reads them back through its
// getters, or through raw SQL where a test looks at the stored row itself. The helper below gives
// whole seconds since the epoch, so a time filled in by the store can be bounded from below by a
// value taken before the write. Two of the tests end by closing the store, because writes, counts
// and lists have results of their own for that state. Those closing checks must stay last in their
// tests.
int64_t now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class UserRecordsTest : public DbTest {};

TEST_F(UserRecordsTest, NotesKeepGivenTimesAndReplaceWhole)
{
    struct Case {
        const char* key;
        int64_t updatedAt;
        bool expectNow;
    };
    // A time of 0 or less asks the store for the current time, while 1234 is kept although it lies
    // far in the past.
    const std::vector<Case> cases = {{"zero", 0, true}, {"negative", -7, true}, {"kept", 1234, false}};
    // Taken before the first write, so a stamped time cannot be smaller. The check is a lower
    // bound and not an equality because the second may turn in between.
    const int64_t before = now();
    for (const auto& c : cases)
        ASSERT_TRUE(db->setFontNote(FontNote{c.key, "personal", "custom", "https://x", "notes", c.updatedAt}));
    const auto notes = db->getAllFontNotes();
    ASSERT_EQ(notes.size(), cases.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const FontNote& n = notes.at(c.key);
        EXPECT_EQ(n.fontKey, c.key);
        if (c.expectNow)
            EXPECT_GE(n.updatedAt, before);
        else
            EXPECT_EQ(n.updatedAt, c.updatedAt);
    }
    // Same key again: one row with the second values; keys kept exactly.
    ASSERT_TRUE(db->setFontNote(FontNote{"kept", "commercial", "", "", "second", 99}));
    // Keys differ by case: `Kept` becomes a fourth row beside `zero`, `negative` and `kept`, while
    // the write before it reused a row.
    ASSERT_TRUE(db->setFontNote(FontNote{"Kept", "", "", "", "other case", 5}));
    const auto after = db->getAllFontNotes();
    EXPECT_EQ(after.size(), 4u);
    EXPECT_EQ(after.at("kept").notes, "second");
    EXPECT_EQ(after.at("kept").licenseCategory, "commercial");
    // The second write carries the older time, 99 against 1234, and still replaces the row: the
    // last write wins, not the newest time.
    EXPECT_EQ(after.at("kept").updatedAt, 99);
}

TEST_F(UserRecordsTest, ManualOverridesListOnlyUserDecisions)
{
    auto manual = makeEntry("/l/manual.ttf", "Manual");
    manual.info.styleName = "  Bold  ";
    auto blank = makeEntry("/l/blank.ttf", "Blank");
    blank.info.styleName = "   ";
    auto classifier = makeEntry("/l/auto.ttf", "Auto");
    ASSERT_TRUE(db->putBatch({manual, blank, classifier}));
    // After the path come class, weight, width, x-height, contrast, case, monospace, confidence
    // and source; the checks below read 3, 2, 3, 0, 2, 1 and true back in that order. Source 1
    // marks a user decision. The third font is written with source 2, the classifier's, and so
    // stays out of the list.
    ASSERT_TRUE(db->updateFontClassificationAndProperties("/l/manual.ttf", 3, 2, 3, 0, 2, 1, true, 1.0f, 1));
    ASSERT_TRUE(db->updateFontClassificationAndProperties("/l/blank.ttf", 5, 1, 1, 1, 1, 0, false, 1.0f, 1));
    ASSERT_TRUE(db->updateFontClassificationAndProperties("/l/auto.ttf", 4, 1, 1, 1, 1, 0, false, 0.9f, 2));
    // The update above stored 0 in this column, so NULL has to be set by SQL. The getter must turn
    // it into 0 and still list the row.
    sqlite3_exec(db->catalogueHandle(), "UPDATE fonts SET prop_case = NULL WHERE family_name = 'Blank';", nullptr,
                 nullptr, nullptr);

    auto overrides = db->getAllManualStyleOverrides();
    ASSERT_EQ(overrides.size(), 2u);
    // The getter promises no order here, so the rows are sorted by family to make index 0 `Blank`
    // and index 1 `Manual`.
    std::sort(overrides.begin(), overrides.end(),
              [](const auto& a, const auto& b) { return a.familyName < b.familyName; });
    EXPECT_EQ(overrides[0].familyName, "Blank");
    // The three spaces trim to an empty style, and the override is listed all the same.
    EXPECT_EQ(overrides[0].styleName, "");
    EXPECT_EQ(overrides[0].propCase, 0);
    EXPECT_EQ(overrides[1].familyName, "Manual");
    EXPECT_EQ(overrides[1].postscriptName, "Manual-Regular");
    EXPECT_EQ(overrides[1].styleName, "Bold");
    EXPECT_EQ(overrides[1].classification, 3);
    EXPECT_EQ(overrides[1].propWeight, 2);
    EXPECT_EQ(overrides[1].propWidth, 3);
    EXPECT_EQ(overrides[1].propXHeight, 0);
    EXPECT_EQ(overrides[1].propContrast, 2);
    EXPECT_EQ(overrides[1].propCase, 1);
    EXPECT_TRUE(overrides[1].isMonospace);
}

TEST_F(UserRecordsTest, ClassificationWritesTheRowAndTheUnclassifiedCount)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/l/a.ttf", "A"), makeEntry("/l/b.ttf", "B"), makeEntry("/l/c.ttf", "C"),
                              makeEntry("http://web/d.ttf", "D")}));
    constexpr int32_t kCurrent = 4;  // the classifier generation of the pass
    EXPECT_EQ(db->getUnclassifiedFontCount(kCurrent), 3);  // the web font never counts

    struct Case {
        const char* name;
        int32_t classification;
        int32_t source;
        int32_t version;
        int32_t expectedCount;  // of a, b, c after writing `a`
    };
    // Fonts b and c stay due throughout, so a count of 3 means `a` is due and 2 means it is
    // settled. The cases fit one rule: a row is settled by source 1, or by a source other than 0
    // together with the current generation. Having a class is not enough, as the first case shows,
    // and lacking one does no harm, as the last shows.
    const std::vector<Case> cases = {
        {"estimated category, no source", 4, 0, kCurrent, 3},
        {"classifier result of this generation", 2, 2, kCurrent, 2},
        {"classifier result of an older generation", 2, 2, kCurrent - 1, 3},
        {"class copied from elsewhere", 2, 3, 0, 3},
        {"user decision without category", -1, 1, 0, 2},
        {"no class, decided by this generation", -1, 3, kCurrent, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases write the same row in turn, so they also show that an update replaces the
        // earlier state: the third makes a font due again that the second had settled.
        ClassificationUpdate update{{c.classification, 1, 1, 1, 1, 0, false}, "/l/a.ttf", 0.5f, c.source};
        update.classifierVersion = c.version;
        ASSERT_TRUE(db->updateFontClassificationBatch({update}));
        EXPECT_EQ(db->getUnclassifiedFontCount(kCurrent), c.expectedCount);
        // The pass selects exactly the fonts counted; with `all`, every one
        // the user did not decide.
        std::vector<ClassificationCandidate> needed, all;
        ASSERT_TRUE(db->getFontsNeedingClassification(kCurrent, false, needed));
        ASSERT_TRUE(db->getFontsNeedingClassification(kCurrent, true, all));
        EXPECT_EQ(int32_t(needed.size()), c.expectedCount);
        // With `all` the generation no longer matters and only user decisions drop out: source 1
        // leaves b and c, another source leaves a, b and c.
        EXPECT_EQ(all.size(), c.source == 1 ? 2u : 3u);
        // Character 3 of `/l/a.ttf` is the letter after the second slash, which ties the family
        // name to the path of the same row.
        for (const auto& candidate : needed)
            EXPECT_EQ(candidate.familyName, candidate.filePath.substr(3, 1) == "a" ? "A"
                                            : candidate.filePath.substr(3, 1) == "b" ? "B"
                                                                                     : "C");
    }

    ASSERT_TRUE(db->updateFontClassificationAndProperties("/l/b.ttf", 6, 2, 0, 2, 1, 1, true, 0.75f, 2));
    // 0.75 has an exact binary form, so it survives the way from float to text unchanged; a value
    // such as 0.9 would not.
    EXPECT_EQ(scalar("SELECT is_monospace || ',' || category_conf || ',' || classification FROM fonts WHERE "
                     "file_path = '/l/b.ttf';"),
              "1,0.75,6");
    // The document keeps the values it was written with.
    EXPECT_EQ(scalar("SELECT json_extract(metadata_json, '$.classification') FROM fonts WHERE file_path = "
                     "'/l/b.ttf';"),
              "-1");
    // An update that matches no row is still a success. An empty path is refused by this call,
    // whereas the batch below skips it.
    EXPECT_TRUE(db->updateFontClassificationAndProperties("/l/missing.ttf", 1, 1, 1, 1, 1, 0, false, 1, 2));
    EXPECT_FALSE(db->updateFontClassificationAndProperties("", 1, 1, 1, 1, 1, 0, false, 1, 2));
    // A batch of empty paths commits nothing and succeeds.
    EXPECT_TRUE(db->updateFontClassificationBatch({ClassificationUpdate{}, ClassificationUpdate{}}));

    db->close();
    EXPECT_TRUE(db->updateFontClassificationBatch({}));
    EXPECT_FALSE(db->updateFontClassificationBatch({ClassificationUpdate{{}, "/l/a.ttf"}}));
    // A closed catalogue is not counted, nor read as holding nothing to do.
    EXPECT_EQ(db->getUnclassifiedFontCount(kCurrent), -1);
    std::vector<ClassificationCandidate> none;
    EXPECT_FALSE(db->getFontsNeedingClassification(kCurrent, false, none));
}

TEST_F(UserRecordsTest, ClassificationBatchIsAllOrNothing)
{
    ASSERT_TRUE(db->putBatch({makeEntry("/l/a.ttf", "A"), makeEntry("/l/b.ttf", "B")}));
    // A trigger that fails the second update shows that the first is rolled
    // back with it.
    sqlite3_exec(db->catalogueHandle(),
                 "CREATE TEMP TRIGGER fail_b BEFORE UPDATE ON fonts WHEN old.file_path = '/l/b.ttf' BEGIN SELECT "
                 "RAISE(ABORT, 'refused'); END;",
                 nullptr, nullptr, nullptr);
    // ABORT undoes only the refused statement and leaves the transaction open, so `a` is back at
    // -1 only if the batch itself rolls back. A TEMP trigger is seen only by the connection that
    // made it, so the batch has to write through the one behind catalogueHandle().
    EXPECT_FALSE(db->updateFontClassificationBatch({ClassificationUpdate{{2, 1, 1, 1, 1, 0, false}, "/l/a.ttf", 1, 2},
                                                    ClassificationUpdate{{2, 1, 1, 1, 1, 0, false}, "/l/b.ttf", 1, 2}}));
    EXPECT_EQ(scalar("SELECT classification FROM fonts WHERE file_path = '/l/a.ttf';"), "-1");
}

TEST_F(UserRecordsTest, PendingRelinks)
{
    const int64_t before = now();
    // Name, target type and target id together identify a relink. The two favourites agree in
    // these three, so the later one replaces the earlier and four records leave three rows.
    ASSERT_TRUE(db->savePendingRelinksBatch({
        {"Inter-Bold", "Inter", "Bold", "tag", "t1", 0},
        {"Inter-Bold", "Inter", "Bold", "collection", "c1", 0},
        {"Inter-Bold", "Old", "Old", "favorite", "", 0},
        {"Inter-Bold", "Inter", "Bold Again", "favorite", "", 777},
    }));
    auto relinks = db->getAllPendingRelinks();
    ASSERT_EQ(relinks.size(), 3u);
    EXPECT_EQ(db->getPendingRelinkCount(), 3);
    // 0 means that no stamped row has been seen yet; it cannot be mistaken for a stamp, which is
    // at least `before`.
    int64_t batchTime = 0;
    for (const auto& r : relinks) {
        if (r.targetType == "favorite") {
            EXPECT_EQ(r.styleName, "Bold Again");
            EXPECT_EQ(r.createdAt, 777);
        } else {
            EXPECT_GE(r.createdAt, before);
            if (batchTime != 0) {
                EXPECT_EQ(r.createdAt, batchTime);  // one time for the whole batch
            }
            batchTime = r.createdAt;
        }
    }
    EXPECT_TRUE(db->removePendingRelink("Inter-Bold", "tag", "t1"));
    // Removing a relink that does not exist succeeds too; the count of 2 shows that only the first
    // removal took a row.
    EXPECT_TRUE(db->removePendingRelink("Nothing", "tag", "t1"));
    EXPECT_EQ(db->getPendingRelinkCount(), 2);
    EXPECT_TRUE(db->clearPendingRelinks());
    EXPECT_EQ(db->getPendingRelinkCount(), 0);

    db->close();
    EXPECT_TRUE(db->savePendingRelinksBatch({}));
    EXPECT_FALSE(db->savePendingRelinksBatch({{"A", "", "", "tag", "x", 0}}));
    // The list getters answer a closed store with an empty list, while the writes around them
    // report false.
    EXPECT_TRUE(db->getAllFontNotes().empty());
    EXPECT_TRUE(db->getAllManualStyleOverrides().empty());
    FontNote note;
    note.fontKey = "k";
    EXPECT_FALSE(db->setFontNote(note));
}

}  // namespace
}  // namespace Kernova::Test
