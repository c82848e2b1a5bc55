// Merging a backup into the library: placing fonts, pending relinks, the
// report, defaults, notes, and a failed restore that changes nothing.
#include "backup/BackupContainer.h"
#include "backup/RestoreReportText.h"
#include "tests/backup/BackupTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace {

using namespace Kernova;
using namespace Kernova::Test;
using nlohmann::json;

// A reference to a font that no library in these tests holds at first, so a restore cannot place
// it and has to count it as skipped. The test that later adds a font with the PostScript name
// "Gone-Bold" relies on the exact spelling here.
json missingRef()
{
    return json{{"ps", "Gone-Bold"}, {"fam", "Gone"}, {"style", "Bold"}, {"file", "Gone-Bold.otf"},
                {"path", "/nowhere/Gone-Bold.otf"}};
}

// Turns the document into text and hands it to the manager, so a test goes through the same
// parsing as a real payload. The default options merge into the library; a caller that wants the
// library emptied first passes its own. Both report and error are outputs, and callers stream
// error into their assertion message.
bool apply(BackupLibrary& lib, const json& doc, Backup::RestoreReport& report, std::string& error,
           Backup::RestoreOptions options = {})
{
    return lib.manager->applyBackupJson(doc.dump(), options, report, error);
}

// Follows one absent font through a whole cycle: skipped and recorded at the restore, kept as
// pending relinks, then attached once a font with its exact PostScript name is in the library.
TEST(BackupRestore, OneMissingFontInFourPlaces)
{
    BackupLibrary lib;
    lib.addFont("/lib/Here.otf", "Here", "Regular", "Here-Regular");
    // The path differs from the one in the library, so this reference can be placed only through
    // its names. It is the one mapped font of the restore.
    const json here{{"ps", "Here-Regular"}, {"fam", "Here"}, {"path", "/else/Here.otf"}};
    const json doc{
        {"collections", json::array({json{{"id", "c1"}, {"name", "First"}, {"fonts", json::array({missingRef(), here})}},
                                     json{{"id", "c2"}, {"name", "Second"}, {"fonts", json::array({missingRef()})}}})},
        {"tags", json::array({json{{"id", "tag-q"}, {"name", "Quiet"}, {"fonts", json::array({missingRef()})}}})},
        {"favorites", json{{"fonts", json::array({missingRef()})}, {"families", json::array({"gone"})}}}};
    Backup::RestoreReport report;
    std::string error;
    ASSERT_TRUE(apply(lib, doc, report, error)) << error;
    EXPECT_TRUE(report.success);
    // The missing font is referenced by c1, c2, the tag and the favourites: 2 + 1 + 1 = 4. The
    // entry under "families" adds nothing to this count.
    EXPECT_EQ(report.skippedCount, 4);
    EXPECT_EQ(report.totalMapped, 1);
    // The four references fold into a single record for the font, which gathers where it was used.
    // The record has room for one collection name, and the later one, "Second", replaces "First".
    ASSERT_EQ(report.skippedItems.size(), 1u);
    const auto& rec = report.skippedItems[0];
    EXPECT_EQ(rec.postscriptName, "Gone-Bold");
    EXPECT_EQ(rec.collection, "Second");
    EXPECT_EQ(rec.tags, std::vector<std::string>{"Quiet"});
    EXPECT_TRUE(rec.wasFavorite);
    // Pending relinks are kept per reference and not per font, because each place has to get its
    // font back separately.
    EXPECT_EQ(lib.db->getAllPendingRelinks().size(), 4u);
    EXPECT_EQ(lib.manager->pendingRelinkCount(), 4);
    // A report file is written because something was skipped; it carries the same reference counts
    // as the report in memory.
    ASSERT_FALSE(report.reportFilePath.empty());
    const json file = json::parse(readTextFile(report.reportFilePath));
    EXPECT_EQ(file["skippedCount"], 4);
    EXPECT_EQ(file["totalFontsMapped"], 1);
    EXPECT_EQ(file["skippedFonts"][0]["originalCollection"], "Second");
    EXPECT_NE(report.reportFilePath.find("skipped_sync_"), std::string::npos);
    EXPECT_FALSE(report.snapshotPath.empty());
    EXPECT_NE(report.snapshotPath.find("before_restore_"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(report.snapshotPath));
    // The collection holds the library's own path, not the "/else" path from the document, and the
    // missing font leaves no placeholder among its members.
    const auto first = lib.store->findCollection("c1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fonts, std::vector<std::string>{"/lib/Here.otf"});
    EXPECT_EQ(lib.manager->lastRestoreReport().skippedCount, 4);

    // The missing font arrives with another case of its PostScript name:
    // the relinks stay. With the exact name they attach.
    lib.addFont("/late/gone-bold.otf", "Gone", "Bold", "gone-bold");
    EXPECT_EQ(lib.manager->relinkPendingFonts("/late"), 0);
    lib.addFont("/late/Gone-Bold.otf", "Gone", "Bold", "Gone-Bold");
    // One relink for each place that waited: two collections, one tag and the favourites. Attached
    // relinks leave the pending list, so the count below falls from 4 to 0.
    EXPECT_EQ(lib.manager->relinkPendingFonts("/late"), 4);
    EXPECT_EQ(lib.manager->pendingRelinkCount(), 0);
    EXPECT_TRUE(lib.store->isFavorite("/late/Gone-Bold.otf"));
    EXPECT_EQ(lib.db->getTagFontPaths("tag-q", false), std::vector<std::string>{"/late/Gone-Bold.otf"});
}

// The copy of the library written before a restore is a backup of its own:
// restoring it brings the library back as it was.
TEST(BackupRestore, TheCopyTakenBeforeARestoreBringsTheLibraryBack)
{
    BackupLibrary lib;
    lib.addFont("/lib/Here.otf", "Here", "Regular", "Here-Regular");
    const json here{{"ps", "Here-Regular"}, {"fam", "Here"}, {"path", "/lib/Here.otf"}};
    // Builds a document with one collection holding the same font, so the two restores differ only
    // in the id and name of the collection.
    const auto withCollection = [&](const char* id, const char* name) {
        return json{{"collections", json::array({json{{"id", id}, {"name", name}, {"fonts", json::array({here})}}})}};
    };
    Backup::RestoreReport report;
    std::string error;
    ASSERT_TRUE(apply(lib, withCollection("c1", "Before"), report, error)) << error;
    Backup::RestoreOptions replace;
    // Without this the second restore would merge, c1 would survive beside c2, and the return of
    // c1 further down would prove nothing.
    replace.clearLibraryFirst = true;
    ASSERT_TRUE(apply(lib, withCollection("c2", "After"), report, error, replace)) << error;
    ASSERT_FALSE(lib.store->findCollection("c1"));
    // Keep the path in a string of its own: the import below is handed the same report to fill.
    const std::string copy = report.snapshotPath;
    // The copy starts with the container's mark, four letters and a byte of value 1, so it is a
    // packed file and not plain JSON text.
    ASSERT_EQ(readTextFile(copy).substr(0, 5), std::string("KNBK\x01", 5)) << "a container";

    // The import replaces the library as well. A merge would bring c1 back but leave c2 in place,
    // and the library would not be as it was.
    ASSERT_TRUE(lib.manager->importBackup(copy, replace, report, error)) << error;
    const auto before = lib.store->findCollection("c1");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->name, "Before");
    EXPECT_EQ(before->fonts, std::vector<std::string>{"/lib/Here.otf"});
    EXPECT_FALSE(lib.store->findCollection("c2"));
}

// Three files, each in a collection, a tag and the favourites: nine
// references. The report tells the user of three fonts; once the files
// arrive, the report says three connected, none missing, three favourites.
TEST(BackupRestore, ThreeFilesReferencedNineTimesCountAsThreeFonts)
{
    BackupLibrary lib;
    // The same array of three references goes into the collection, the tag and the favourites,
    // which is how 3 fonts become 3 x 3 = 9 references.
    json refs = json::array();
    for (const char* name : {"Ash", "Birch", "Cedar"})
        refs.push_back(json{{"ps", std::string(name) + "-Regular"}, {"fam", name}, {"style", "Regular"},
                            {"path", std::string("/away/") + name + ".otf"}});
    const json doc{{"collections", json::array({json{{"id", "c1"}, {"name", "Trees"}, {"fonts", refs}}})},
                   {"tags", json::array({json{{"id", "tag-w"}, {"name", "Wood"}, {"fonts", refs}}})},
                   {"favorites", json{{"fonts", refs}}}};
    Backup::RestoreReport report;
    std::string error;
    ASSERT_TRUE(apply(lib, doc, report, error)) << error;
    // Two ways of counting stand side by side from here on: skippedCount and totalMapped count
    // references, while fontsConnected and fontsMissing count distinct fonts.
    EXPECT_EQ(report.skippedCount, 9) << "references, as the report file gives them";
    EXPECT_EQ(report.totalMapped, 0);
    EXPECT_EQ(report.fontsConnected, 0);
    EXPECT_EQ(report.fontsMissing, 3);
    EXPECT_EQ(report.favoritesAwaitingFiles, 3);
    // The text shown to the user is built from the font counts, so it says 3 missing and not 9.
    // The connected part is given even when it is zero.
    EXPECT_EQ(Backup::restoredFontsText(report), QStringLiteral("0 fonts connected, 3 missing"));
    const json file = json::parse(readTextFile(report.reportFilePath));
    EXPECT_EQ(file["skippedCount"], 9);

    for (const char* name : {"Ash", "Birch"})
        lib.addFont(std::string("/later/") + name + ".otf", name, "Regular", std::string(name) + "-Regular");
    // Two fonts in three places each give 2 x 3 = 6 attached relinks. Cedar's three stay pending.
    EXPECT_EQ(lib.manager->relinkPendingFonts("/later"), 6);
    // Relinking updates the report that the manager keeps, not the local one filled by the
    // restore, so the new figures have to be fetched from the manager.
    Backup::RestoreReport after = lib.manager->lastRestoreReport();
    EXPECT_EQ(after.fontsConnected, 2);
    EXPECT_EQ(after.fontsMissing, 1);
    EXPECT_EQ(after.favoritesAwaitingFiles, 1);
    EXPECT_EQ(after.favoritesRestored, 2);
    // References move from one count to the other and the sum stays 9: mapped goes from 0 to 6,
    // skipped from 9 to 3.
    EXPECT_EQ(after.totalMapped, 6);
    EXPECT_EQ(after.skippedCount, 3);
    EXPECT_EQ(after.collectionFontsSynced, 2);
    EXPECT_EQ(after.tagFontsSynced, 2);
    // Two fonts attached to one collection share a single entry whose fontCount is 2; the relinks
    // do not add an entry per font.
    ASSERT_EQ(after.syncedCollections.size(), 1u);
    EXPECT_EQ(after.syncedCollections[0].fontCount, 2);
    ASSERT_EQ(after.skippedItems.size(), 1u);
    EXPECT_EQ(after.skippedItems[0].postscriptName, "Cedar-Regular");

    lib.addFont("/later/Cedar.otf", "Cedar", "Regular", "Cedar-Regular");
    // Only Cedar's three references are still pending. Ash and Birch lie under the same folder but
    // were attached before, so they are not counted again.
    EXPECT_EQ(lib.manager->relinkPendingFonts("/later"), 3);
    // The local variable is a copy taken after the first relink, so it has to be fetched again to
    // show the second.
    after = lib.manager->lastRestoreReport();
    EXPECT_EQ(after.fontsConnected, 3);
    EXPECT_EQ(after.fontsMissing, 0);
    EXPECT_EQ(after.favoritesRestored, 3);
    EXPECT_TRUE(after.skippedItems.empty());
    // With nothing missing, the text leaves out the missing part altogether instead of saying "0
    // missing".
    EXPECT_EQ(Backup::restoredFontsText(after), QStringLiteral("3 fonts connected"));
    const QVariantMap shown = Backup::restoreReportMap(after);
    EXPECT_EQ(shown.value(QStringLiteral("fontsConnected")).toInt(), 3);
    EXPECT_EQ(shown.value(QStringLiteral("fontsMissing")).toInt(), 0);
}

// A smart tag's rules come back as written when they are a JSON object
// (no number changes its digits); anything else restores as no rules.
TEST(BackupRestore, SmartTagRulesComeBackAsWrittenOrNotAtAll)
{
    struct Case {
        const char* name;
        const char* rules;
        const char* restored;
    };
    // The numbers in the object are ones that a careless parse and rewrite would alter:
    // 12345678901234567890 is beyond the signed 64-bit range and loses digits as a double, and 1.0
    // could come back as 1. The array and the bare number are valid JSON, yet they are dropped
    // because they are not objects.
    const Case cases[] = {
        {"an object", R"({"min":3.14,"big":12345678901234567890,"one":1.0})",
         R"({"min":3.14,"big":12345678901234567890,"one":1.0})"},
        {"not JSON", "{not json", ""},
        {"an array", "[1,2]", ""},
        {"a number", "3.14", ""},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupLibrary lib;
        // The rules travel as a string inside the document, so broken rules do not make the
        // document itself broken: the restore still succeeds and the tag still arrives.
        const json doc{{"tags", json::array({json{{"id", "tag-smart"}, {"name", "Smart"}, {"isSmart", true},
                                                  {"rulesJson", c.rules}, {"fonts", json::array()}}})}};
        Backup::RestoreReport report;
        std::string error;
        ASSERT_TRUE(apply(lib, doc, report, error)) << error;
        // Start from a value no case expects. With an empty string, a tag that was never restored
        // would look the same as one restored without rules.
        std::string restored = "(missing)";
        for (const TagRecord& t : lib.db->getAllTags())
            if (t.id == "tag-smart")
                restored = t.rulesJson;
        EXPECT_EQ(restored, c.restored);
    }
}

// Covers how references to Google fonts become keys, what a collection without id, name, colour or
// icon receives, and how restoring the same document twice avoids doubles.
TEST(BackupRestore, KeysDefaultsAndMerging)
{
    BackupLibrary lib;
    // Key by key: an empty style gives the family alone, a style is appended after a space, and a
    // URL on the Google font host is itself the key. A URL on another host is not kept; that entry
    // is keyed by family and style instead.
    const json doc{
        {"collections",
         json::array({json{{"fonts",
                            json::array({json{{"provider", "google"}, {"fam", "Roboto"}, {"style", ""}},
                                         json{{"provider", "google"}, {"fam", "Roboto"}, {"style", "Bold"}},
                                         json{{"isGoogle", true},
                                              {"fam", "Roboto"},
                                              {"url", "https://fonts.gstatic.com/s/roboto/v30/Roboto-Bold.ttf"}},
                                         json{{"isGoogle", true},
                                              {"fam", "Evil"},
                                              {"style", "Regular"},
                                              {"url", "https://attacker.example/x.ttf"}},
                                         "Roboto"})}}})},
        {"tags", json::array({json{{"id", "tag-serif"}, {"name", "Serif"}}, json{{"id", "t-own"}, {"name", "Own"}},
                              json{{"name", "No id"}, {"fonts", json::array({missingRef()})}}})}};
    Backup::RestoreReport report;
    std::string error;
    ASSERT_TRUE(apply(lib, doc, report, error)) << error;
    const auto collections = lib.store->getCollections();
    ASSERT_EQ(collections.size(), 1u);
    // The document gives this collection nothing but fonts, so its name, colour and icon are the
    // defaults.
    EXPECT_EQ(collections[0].name, "Untitled");
    EXPECT_EQ(collections[0].color, "#ea580c");
    EXPECT_EQ(collections[0].icon, "folder");
    EXPECT_EQ(collections[0].fonts,
              (std::vector<std::string>{"google:Roboto", "google:Roboto Bold",
                                        "https://fonts.gstatic.com/s/roboto/v30/Roboto-Bold.ttf",
                                        "google:Evil Regular"}));
    // All five references count as mapped although the collection has four members: the plain
    // string "Roboto" leads to a key that is already there.
    EXPECT_EQ(report.totalMapped, 5);
    // The tag without an id is left out, and its font with it. That is why the missing font it
    // lists does not raise skippedCount, which stays 0 below.
    ASSERT_EQ(report.syncedTags.size(), 2u);
    EXPECT_FALSE(report.syncedTags[0].isCustom);
    EXPECT_TRUE(report.syncedTags[1].isCustom);
    EXPECT_EQ(report.skippedCount, 0);
    // With nothing skipped there is nothing to list, so no report file is written and its path
    // stays empty.
    EXPECT_TRUE(report.reportFilePath.empty());

    // A second restore merges into the same collection.
    ASSERT_TRUE(apply(lib, doc, report, error)) << error;
    // The collection has no id in the document, so the second restore finds it by its default
    // name. Its four keys are already members and are not added again.
    EXPECT_EQ(lib.store->getCollections().size(), 1u);
    EXPECT_EQ(lib.store->getCollections()[0].fonts.size(), 4u);
}

// Notes can be keyed by a path from another machine, by a path alone or by a path with a family
// name. This checks where each shape lands in the database and in the licence file.
TEST(BackupRestore, NoteShapesAndLicenceFile)
{
    BackupLibrary lib;
    lib.addFont("/lib/Roboto-Bold.ttf", "Roboto", "Bold", "Roboto-Bold");
    // The entry with an empty key is dropped. The one with a PostScript name is moved to the path
    // that this library has for that font, and the one with only a path keeps it as given.
    const json doc{{"fontNotes",
                    json::array({json{{"fontKey", ""}, {"notes", "dropped"}},
                                 json{{"fontKey", "C:/Fonts/Roboto-Bold.ttf"},
                                      {"postscriptName", "Roboto-Bold"},
                                      {"notes", "client font"},
                                      {"licenseCategory", "commercial"}},
                                 json{{"fontKey", "/x/Alone.otf"}, {"notes", "alone"}},
                                 json{{"fontKey", "/x/Fam.otf"},
                                      {"familyName", "Famous"},
                                      {"tier", "Pro"},
                                      {"vendor", "V"}}})}};
    Backup::RestoreReport report;
    std::string error;
    ASSERT_TRUE(apply(lib, doc, report, error)) << error;
    const auto notes = lib.db->getAllFontNotes();
    EXPECT_EQ(notes.count("/lib/Roboto-Bold.ttf"), 1u);
    EXPECT_EQ(notes.at("/lib/Roboto-Bold.ttf").notes, "client font");
    EXPECT_EQ(notes.count("/x/Alone.otf"), 1u);
    // An entry with a family name is stored twice, under its path and under the family, so its
    // licence can be found through either. The report still counts it once.
    EXPECT_EQ(notes.count("/x/Fam.otf"), 1u);
    EXPECT_EQ(notes.count("Famous"), 1u);
    EXPECT_EQ(notes.at("Famous").customLicense, "Pro");
    EXPECT_EQ(report.notesRestored, 2);     // roboto-bold, alone
    EXPECT_EQ(report.licensesRestored, 2);  // roboto-bold (category), famous
    // Keys in the licence file are lower case, while the database keeps the case as given:
    // "Famous" there is "famous" here, and "/x/Fam.otf" is "/x/fam.otf".
    const json licences = json::parse(readTextFile(lib.licencePath()));
    EXPECT_TRUE(licences.contains("famous"));
    EXPECT_TRUE(licences.contains("/x/fam.otf"));
    EXPECT_EQ(licences["famous"]["tier"], "Pro");
    EXPECT_TRUE(licences.contains("roboto-bold"));
}

// A type fault anywhere stops the restore before anything changed, and
// before the copy of the library, built while the document is read, is
// written.
TEST(BackupRestore, FaultyDocumentLeavesEverythingByteIdentical)
{
    // Run with and without clearing, because a clear that ran before the whole document was read
    // would already have destroyed the library when the fault turned up.
    for (const bool clearFirst : {false, true}) {
        BackupLibrary lib("faulty");
        lib.addFont("/lib/A.otf", "A", "Regular", "A-Regular");
        (void)lib.store->mergeCollection("keep", "Keep", "folder", "#123456", "");
        lib.store->addFontToCollection("keep", "/lib/A.otf");
        TagRecord tag;
        tag.id = "tag-mine";
        tag.name = "Mine";
        EXPECT_TRUE(lib.db->saveTag(tag));
        EXPECT_TRUE(lib.db->assignFontTag("/lib/A.otf", "tag-mine", true));
        // A relink left over from an earlier restore, so the library also holds pending state when
        // the faulty restore begins.
        EXPECT_TRUE(lib.db->savePendingRelinksBatch({PendingRelink{"Old-PS", "Old", "", "collection", "keep", 5}}));
        writeTextFile(lib.licencePath(), "{\n  \"a\": {\n    \"notes\": \"x\"\n  }\n}\n");
        // Save and flush before reading the files, so that the text taken as the state before is
        // what the store really has on disk.
        EXPECT_TRUE(lib.store->save());
        lib.store->flush();
        const std::string configBefore = readTextFile(lib.store->configPath());
        const std::string licenceBefore = readTextFile(lib.licencePath());
        const std::string tablesBefore = organisationTables(*lib.db);

        // The fault is a number where a name is expected, placed after a good collection. Applying
        // entries while reading them would leave "Fine" behind.
        const json doc{{"collections", json::array({json{{"id", "n"}, {"name", "Fine"}}, json{{"name", 5}}})},
                       {"tags", json::array({json{{"id", "t-new"}, {"name", "New"}}})}};
        Backup::RestoreOptions options;
        options.clearLibraryFirst = clearFirst;
        Backup::RestoreReport report;
        std::string error;
        EXPECT_FALSE(apply(lib, doc, report, error, options));
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the prefix. What follows depends on the fault.
        EXPECT_EQ(error.rfind("Restore payload parse error: ", 0), 0u) << error;
        EXPECT_EQ(report.error, error);
        // Flush again before comparing, so that a write queued by the failed restore would reach
        // the file and be noticed.
        lib.store->flush();
        EXPECT_EQ(readTextFile(lib.store->configPath()), configBefore);
        EXPECT_EQ(readTextFile(lib.licencePath()), licenceBefore);
        EXPECT_EQ(organisationTables(*lib.db), tablesBefore);
        EXPECT_FALSE(lib.manager->lastRestoreReport().success);
        EXPECT_TRUE(report.snapshotPath.empty());
        std::error_code ec;
        // A snapshot directory that was never created makes is_empty return false and set ec. That
        // counts as no snapshot too, hence the second half of the condition.
        EXPECT_TRUE(std::filesystem::is_empty(lib.manager->snapshotDirectory(), ec) || ec) << ec.message();
    }
}

// A database fault in the middle of the apply puts the store, the tables
// and the licence file back.
TEST(BackupRestore, FailureDuringApplyRollsBackAllThree)
{
    BackupLibrary lib;
    lib.addFont("/lib/A.otf", "A", "Regular", "A-Regular");
    (void)lib.store->mergeCollection("keep", "Keep", "folder", "#123456", "");
    writeTextFile(lib.licencePath(), "{\n  \"a\": {\n    \"notes\": \"x\"\n  }\n}\n");
    EXPECT_TRUE(lib.store->save());
    lib.store->flush();
    const std::string configBefore = readTextFile(lib.store->configPath());
    const std::string licenceBefore = readTextFile(lib.licencePath());
    const std::string tablesBefore = organisationTables(*lib.db);
    // A trigger makes the tag insert fail after collections and notes.
    sqlite3_exec(lib.db->catalogueHandle(),
                 "CREATE TEMP TRIGGER refuse BEFORE INSERT ON tags WHEN NEW.id = 't-bad' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                 nullptr, nullptr, nullptr);
    // The order matters: t-ok goes in before t-bad is refused, so there is a finished insert to
    // take back. RAISE(ABORT) undoes only the statement that failed; the earlier changes return
    // only if the restore rolls them back itself.
    const json doc{{"collections", json::array({json{{"id", "n"}, {"name", "Fine"}}})},
                   {"tags", json::array({json{{"id", "t-ok"}, {"name", "Ok"}}, json{{"id", "t-bad"}, {"name", "Bad"}}})},
                   {"fontNotes", json::array({json{{"fontKey", "/lib/A.otf"}, {"notes", "new"}}})}};
    Backup::RestoreOptions options;
    // Clearing first makes the test harder: the removal of "keep" has to be undone as well as the
    // additions.
    options.clearLibraryFirst = true;
    Backup::RestoreReport report;
    std::string error;
    EXPECT_FALSE(apply(lib, doc, report, error, options));
    lib.store->flush();
    EXPECT_EQ(readTextFile(lib.store->configPath()), configBefore);
    EXPECT_EQ(readTextFile(lib.licencePath()), licenceBefore);
    EXPECT_EQ(organisationTables(*lib.db), tablesBefore);
    // The store in memory has to be put back too, not just its file: one collection means "keep"
    // has returned and "Fine" is gone.
    EXPECT_EQ(lib.store->getCollections().size(), 1u);
}

// Writes one document both as plain JSON and packed in a container, and expects the same result
// from importing either.
TEST(BackupRestore, PlainAndContainedFilesRestoreTheSame)
{
    const json doc{{"collections", json::array({json{{"id", "c"}, {"name", "C"}, {"fonts", json::array({missingRef()})}}})}};
    // Each run has a library of its own, so the second cannot merge into what the first restored.
    // The checks inside are EXPECT because an ASSERT returns without a value, which a lambda with
    // a result does not allow.
    auto run = [&](bool contained) {
        BackupLibrary lib;
        const std::string path = (lib.root / (contained ? "b.knbackup" : "b.json")).string();
        writeTextFile(path, contained ? Backup::packContainer(doc.dump()) : doc.dump());
        Backup::RestoreReport report;
        std::string error;
        EXPECT_TRUE(lib.manager->importBackup(path, {}, report, error)) << error;
        return std::make_tuple(report.collectionsRestored, report.skippedCount, lib.store->getCollections().size());
    };
    EXPECT_EQ(run(false), run(true));
    BackupLibrary lib;
    Backup::RestoreReport report;
    std::string error;
    // A file that does not exist is an ordinary failure: the import returns false and the message
    // names the path.
    EXPECT_FALSE(lib.manager->importBackup((lib.root / "none.json").string(), {}, report, error));
    EXPECT_EQ(error, "Cannot open backup file: " + (lib.root / "none.json").string());
}

// Clearing removes what the user organised, namely own tags, collections and favourites. The
// built-in tag, its assigned font and the watched folders stay.
TEST(BackupRestore, ClearingKeepsBuiltInTags)
{
    BackupLibrary lib;
    lib.addFont("/lib/A.otf", "A", "Regular", "A-Regular");
    TagRecord serif;
    serif.id = "tag-serif";
    serif.name = "Serif";
    EXPECT_TRUE(lib.db->saveTag(serif));
    EXPECT_TRUE(lib.db->assignFontTag("/lib/A.otf", "tag-serif", false));
    TagRecord own;
    own.id = "t-own";
    own.name = "Own";
    EXPECT_TRUE(lib.db->saveTag(own));
    lib.store->addWatchedFolder("/lib");
    (void)lib.store->mergeCollection("c", "C", "folder", "#ea580c", "");
    lib.store->setFavorite("/lib/A.otf", true);
    EXPECT_TRUE(lib.manager->clearLibrary());
    const auto tags = lib.db->getAllTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].id, "tag-serif");
    EXPECT_EQ(lib.db->getTagFontPaths("tag-serif", false).size(), 1u);
    EXPECT_TRUE(lib.store->getCollections().empty());
    EXPECT_TRUE(lib.store->getFavorites().empty());
    EXPECT_EQ(lib.store->getWatchedFolders(), std::vector<std::string>{"/lib"});

    // The label becomes part of a file name: the outer spaces are trimmed, and the dots, the plus
    // and the at sign each turn into an underscore. A label of blanks alone is replaced by
    // "unknown_user".
    const std::string snapshot = lib.manager->createSafetySnapshot(" j.d+x@ex.com ");
    EXPECT_NE(snapshot.find("archive_previous_user_j_d_x_ex_com_"), std::string::npos) << snapshot;
    EXPECT_NE(lib.manager->createSafetySnapshot("  ").find("archive_previous_user_unknown_user_"), std::string::npos);
}

}  // namespace

namespace {

// `count` collections of one Google font each, as text.
std::string manyCollections(std::size_t count)
{
    std::string text = R"({"collections":[)";
    // Both the id and the name carry the index. Equal names would be merged into one collection,
    // and the restored count would no longer match the count asked for.
    for (std::size_t i = 0; i < count; ++i)
        text += std::string(i ? "," : "") + R"({"id":"c)" + std::to_string(i) + R"(","name":"Collection )"
              + std::to_string(i) + R"(","fonts":[{"provider":"google","fam":"Roboto"}]})";
    return text + "]}";
}

// Joins count copies of element with commas between head and tail: three copies of "a" give a,a,a
// with no comma at the end. A count of zero gives head and tail alone.
std::string repeated(const char* head, const std::string& element, std::size_t count, const char* tail)
{
    std::string text = head;
    // One extra byte per element is for its comma, and the last 8 leave room for a short tail. For
    // 1,000,001 elements of three characters this sets aside about 4 MB at once instead of growing
    // step by step.
    text.reserve(text.size() + count * (element.size() + 1) + 8);
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            text += ',';
        text += element;
    }
    return text + tail;
}

}  // namespace

// Documents judged by their counts and names: a large real-looking one
// restores in full; one over a cap, or naming a collection or tag with a NUL,
// is refused with a message and changes nothing.
TEST(BackupRestore, DocumentsByTheirCountsAndNames)
{
    struct Case {
        const char* what;
        std::string document;
        std::string refusal;  // empty: restores
    };
    const std::vector<Case> cases = {
        {"20,000 collections", manyCollections(20000), {}},
        {"100,001 collections", manyCollections(100001),
         "the backup lists 100,001 collections; at most 100,000 can be restored"},
        {"100,001 tags", repeated(R"({"tags":[)", R"({"id":"t","name":"T"})", 100001, "]}"),
         "the backup lists 100,001 tags; at most 100,000 can be restored"},
        {"1,000,001 references",
         repeated(R"({"collections":[{"id":"big","name":"Big","fonts":[)", R"("a")", 1000001, "]}]}"),
         "the backup lists 1,000,001 font references; at most 1,000,000 can be restored"},
        {"NUL in a collection name", R"({"collections":[{"id":"n","name":"Nul\u0000name"}]})",
         "a collection name holds a NUL character"},
        {"NUL in a tag name", R"({"tags":[{"id":"t-nul","name":"Nul\u0000name"}]})", "a tag name holds a NUL character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BackupLibrary lib("counts");
        (void)lib.store->mergeCollection("keep", "Keep", "folder", "#123456", "");
        EXPECT_TRUE(lib.store->save());
        lib.store->flush();
        const std::string configBefore = readTextFile(lib.store->configPath());
        const std::string tablesBefore = organisationTables(*lib.db);

        Backup::RestoreReport report;
        std::string error;
        // The documents are text already, so they go to the manager directly and not through the
        // helper that takes a JSON value.
        const bool ok = lib.manager->applyBackupJson(c.document, {}, report, error);
        lib.store->flush();
        if (c.refusal.empty()) {
            ASSERT_TRUE(ok) << error;
            const auto collections = lib.store->getCollections();
            // The 20,000 restored collections come on top of "keep", which a merge leaves alone.
            // The report counts just the restored ones.
            ASSERT_EQ(collections.size(), 20001u);
            EXPECT_EQ(report.collectionsRestored, 20000);
            EXPECT_EQ(collections.back().name, "Collection 19999");
            EXPECT_EQ(collections.back().fonts, std::vector<std::string>{"google:Roboto"});
            continue;
        }
        EXPECT_FALSE(ok);
        // Only part of the message is compared, since the manager may put other words around the
        // reason.
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        EXPECT_EQ(readTextFile(lib.store->configPath()), configBefore);
        EXPECT_EQ(organisationTables(*lib.db), tablesBefore);
    }
}

// Merging many collections at once keeps what one merge after another does:
// an id already there is updated, a name already there (in any ASCII case,
// also one given by an earlier merge) is reused and takes the later project
// fields, a member already there is not added twice.
TEST(BackupRestore, ABatchMergeMatchesMergesOneByOne)
{
    BackupLibrary lib("batch");
    (void)lib.store->mergeCollection("a", "Alpha", "folder", "#111111", "");
    lib.store->addFontToCollection("a", "/lib/One.otf");
    // Taken in order: the first renames "a" by its id; the second has no id and finds it by the
    // new name in capitals; the third creates "b"; the fourth has an unknown id but a known name,
    // so it joins "b"; the last has neither and creates nothing.
    const std::vector<CollectionMerge> merges = {
        {"a", "Alpha Renamed", "", "#222222", "", "Earlier", false},
        {"", "ALPHA RENAMED", "", "", "", "Client", true},
        {"b", "Beta", "star", "", "a", "", false},
        {"c", "beta", "", "", "", "", false},
        {"", "", "", "", "", "", false},
    };
    const std::vector<std::string> ids = lib.store->mergeCollections(merges);
    // One id per merge, in the same order, naming the collection really used: "c" is answered with
    // "b", and the merge without id and name with an empty string.
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "a", "b", "b", ""}));
    // The result counts members actually added: Two.otf once in "a", One.otf once in "b". One.otf
    // was already in "a", the repeated Two.otf is ignored, and the unknown collection adds
    // nothing, so 1 + 1 = 2.
    EXPECT_EQ(lib.store->addFontsToCollections({{"a", {"/lib/One.otf", "/lib/Two.otf", "/lib/Two.otf"}},
                                                {"b", {"/lib/One.otf"}},
                                                {"missing", {"/lib/One.otf"}}}),
              2);
    const auto collections = lib.store->getCollections();
    ASSERT_EQ(collections.size(), 2u);
    EXPECT_EQ(collections[0].name, "Alpha Renamed");
    // The second merge gave no colour, and an empty field leaves the earlier value alone. Its
    // client name was filled in, so "Client" replaces "Earlier".
    EXPECT_EQ(collections[0].color, "#222222");
    EXPECT_EQ(collections[0].clientName, "Client");
    EXPECT_TRUE(collections[0].isProjectSet);
    EXPECT_EQ(collections[0].fonts, (std::vector<std::string>{"/lib/One.otf", "/lib/Two.otf"}));
    // The later merge into "b" had an empty icon and parent, so the star and the parent from its
    // creation remain.
    EXPECT_EQ(collections[1].icon, "star");
    EXPECT_EQ(collections[1].parentId, "a");
    EXPECT_EQ(collections[1].fonts, std::vector<std::string>{"/lib/One.otf"});
}
