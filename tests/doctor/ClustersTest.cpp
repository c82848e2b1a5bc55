// Duplicate clusters and their ranking, the texts the records show and the
// health score: tables of cases.
#include "doctor/DoctorReports.h"
#include "doctor/DoctorState.h"
#include "doctor/DuplicateClusters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace Kernova::Test {
namespace {

// Checks how duplicate fonts are grouped and ranked, and the functions that turn versions, sizes,
// report names and scan counts into displayed values. The cluster tests make rows with the helper
// below, file() them into a DuplicateClusterMap and call build(), which returns clusters with the
// preferred copy in front. What build() wants to know of the disk, and the classifications it
// writes back, go through a DuplicateClusterServices, so the paths can be invented. Rows are alike
// by default, so a test changes just the field it wants to see decide.
DbFontRecord row(const std::string& path, const std::string& family = "Sans", const std::string& style = "Regular",
                 const std::string& format = "TTF")
{
    DbFontRecord r;
    r.filePath = path;
    r.familyName = family;
    r.styleName = style;
    r.format = format;
    r.version = "Version 1.0";
    return r;
}

// The invented paths would fail a real look at the disk and build() would drop them. The other
// services stay unset unless a test adds them.
DuplicateClusterServices everythingExists()
{
    DuplicateClusterServices s;
    s.exists = [](const std::string&) { return true; };
    return s;
}

TEST(VersionTexts, NumbersLabelsAndSizes)
{
    // The first number in the text counts, with one decimal point at most, so `1.2.3` gives 1.2.
    // Empty text, text without digits and a number too large for a double fall back to 1.0, the
    // same value as a true `v1.0`.
    const std::vector<std::pair<std::string, double>> numbers = {
        {"Version 2.015;PS 2.000", 2.015}, {"1.2.3", 1.2}, {"Version 7.00", 7.0}, {"v1.0", 1.0},
        {"", 1.0}, {"no digits", 1.0}, {"Version 10.0", 10.0}, {"7.", 7.0},
        {std::string(400, '9'), 1.0},  // overflows a double
    };
    for (const auto& [text, value] : numbers)
        EXPECT_DOUBLE_EQ(versionNumber(text), value) << text;

    // A leading `Version`, `Ver`, `Ver.` or `V` is dropped whatever its case, and what follows the
    // number is cut. Text in no such form stays whole behind a `v`, as `Release 4` does.
    const std::vector<std::pair<std::string, std::string>> labels = {
        {"Version 2.015;PS 2.000", "v2.015"}, {"Version 1.00 build 5", "v1.00"}, {"Ver. 3.1", "v3.1"},
        {"V2.0", "v2.0"}, {"Release 4", "vRelease 4"}, {"", "v1.0"}, {"  version 3.2\nmore", "v3.2"},
        {"Ver 5", "v5"}, {"vNext", "vNext"},
    };
    for (const auto& [text, label] : labels)
        EXPECT_EQ(versionLabel(text), label) << text;

    // The unit is chosen from the byte count before rounding: 1048575 is one byte short of a
    // megabyte and shows as 1024 KB. Kilobytes are rounded to whole numbers, so 1536 bytes, or 1.5
    // KB, give 2 KB.
    const std::vector<std::pair<uint64_t, std::string>> sizes = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1 KB"}, {1536, "2 KB"}, {1048575, "1024 KB"},
        {1048576, "1.0 MB"}, {1572864, "1.5 MB"},
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(formatFileSize(bytes), text) << bytes;
}

TEST(ReportTypes, FollowTheNameTestsInOrder)
{
    // `repair_dup.log` fits both the repair and the duplicate type and must come out as the
    // repair, which fixes the order of the tests. The upper-case name shows that case is ignored,
    // and `notes.md` takes the fallback.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"Health_Audit_2024-01-05_10-00-00.txt", "Health Audit", "COMPLETED"},
        {"notes.md", "Operation Audit", "ARCHIVED"},
        {"repair_dup.log", "Healing Action", "SUCCESS"},
        {"DUPLICATES.txt", "Duplicate Deduplication", "RESOLVED"},
    };
    for (const auto& [name, type, status] : cases) {
        const ReportType t = reportTypeForName(name);
        EXPECT_EQ(t.opType, type) << name.toStdString();
        EXPECT_EQ(t.status, status) << name.toStdString();
    }
}

TEST(HealthScore, WeighsCorruptFontsFourTimesAsMuchAsClusters)
{
    struct Case {
        int scanned, corrupt, clusters, score, healthy;
    };
    // The scores fit a loss of 8 points per percent of corrupt fonts and 2 per percent of
    // clusters. For 1000, 3 and 10 that is 2.4 + 2.0, so 95.6 rounds to 96, and healthy is 1000 -
    // 3 - 10 = 987. Both figures stop at 0, as 5 fonts with 9 clusters show. With nothing scanned
    // the score is 100, or 0 once a corrupt font is known.
    const Case cases[] = {
        {1000, 3, 10, 96, 987}, {10, 1, 0, 20, 9}, {0, 1, 0, 0, 0}, {0, 0, 0, 100, 0}, {5, 0, 9, 0, 0},
    };
    for (const Case& c : cases) {
        const HealthFigures f = computeHealthFigures(c.scanned, c.corrupt, c.clusters);
        EXPECT_EQ(f.score, c.score) << c.scanned << "/" << c.corrupt << "/" << c.clusters;
        EXPECT_EQ(f.healthy, c.healthy) << c.scanned << "/" << c.corrupt << "/" << c.clusters;
    }
}

TEST(ClusterKey, FoldsCaseOfNamesButKeepsFormatAndVariability)
{
    DuplicateClusterMap map;
    map.file(row("/a/one.ttf", "Open Sans"));
    map.file(row("/b/two.ttf", "OPEN SANS"));
    map.file(row("/c/three.otf", "Open Sans", "Regular", "OTF"));  // another format: its own cluster
    DbFontRecord variable = row("/d/four.ttf", "Open Sans");
    variable.isVariable = true;
    map.file(variable);
    const auto clusters = map.build(everythingExists());
    // The OTF and the variable font each end up alone under their key, and a lone copy makes no
    // cluster.
    ASSERT_EQ(clusters.size(), 1u);
    std::set<std::string> paths;
    for (const auto& copy : clusters[0].copies)
        paths.insert(copy.filePath);
    EXPECT_EQ(paths, (std::set<std::string>{"/a/one.ttf", "/b/two.ttf"}));
}

TEST(ClusterBuild, DropsCopiesThatVanishedOrAreExcluded)
{
    DuplicateClusterMap map;
    map.file(row("/a/one.ttf"));
    map.file(row("/a/gone.ttf"));
    map.file(row("/x/one.ttf", "Mono"));
    map.file(row("/x/system.ttf", "Mono"));
    // Each family loses one of its two copies, `Sans` to the missing file and `Mono` to the
    // exclusion. The copy left over has no duplicate any more, so both clusters vanish.
    DuplicateClusterServices s;
    s.exists = [](const std::string& p) { return p != "/a/gone.ttf"; };
    s.excluded = [](const DbFontRecord& r) { return r.filePath == "/x/system.ttf"; };
    EXPECT_TRUE(map.build(s).empty());
}

// Each case: two copies that differ in one criterion; `first` must be preferred.
TEST(Ranking, EachCriterionDecidesInTurn)
{
    struct Case {
        const char* name;
        std::function<void(DbFontRecord& first, DbFontRecord& second)> make;
    };
    // `Version 1.000` and `Version 1.0` are the same number, so the longer text decides. 10.0
    // against 2.0 would go the other way if compared as text. `OTF` and `otf` still fall into one
    // cluster, as the size check below requires, and differ only in rank.
    const Case cases[] = {
        {"longer equal version text", [](auto& a, auto& b) { a.version = "Version 1.000"; b.version = "Version 1.0"; }},
        {"number not text", [](auto& a, auto& b) { a.version = "Version 10.0"; b.version = "Version 2.0"; }},
        {"classified", [](auto& a, auto&) { a.classification = 3; a.categorySource = 1; }},
        {"OTF spelled exactly", [](auto& a, auto& b) { a.format = "OTF"; b.format = "otf"; }},
        {"later modification", [](auto& a, auto& b) { a.lastWriteTime = 200; b.lastWriteTime = 100; }},
        {"larger file", [](auto& a, auto& b) { a.fileSize = 2000; b.fileSize = 1000; }},
    };
    for (const Case& c : cases) {
        DbFontRecord a = row("/z/a.ttf"), b = row("/a/b.ttf");  // the path alone would prefer b
        c.make(a, b);
        EXPECT_TRUE(duplicateRankBefore(a, b)) << c.name;
        EXPECT_FALSE(duplicateRankBefore(b, a)) << c.name;
        DuplicateClusterMap map;
        // The copy that should lose is filed first, so neither the filing order nor the path can
        // produce the expected front.
        map.file(b);
        map.file(a);
        const auto clusters = map.build(everythingExists());
        ASSERT_EQ(clusters.size(), 1u) << c.name;
        EXPECT_EQ(clusters[0].copies.front().filePath, "/z/a.ttf") << c.name;
    }
}

TEST(Ranking, ShuffledInputsAlwaysSortTheSameWay)
{
    std::vector<DbFontRecord> copies;
    // Several of these numbers lie only 0.00005 apart, which exposes a comparison with a
    // tolerance. With one of 0.00007, 1.0 would equal 1.00005 and 1.00005 would equal 1.0001, yet
    // 1.0 would differ from 1.0001, and the sorted order would depend on the input.
    const char* versions[] = {"1.00005", "1.0001", "1.00015", "1.0", "1.000", "", "Version 1.00005", "1.00004"};
    int n = 0;
    for (const char* v : versions)
        for (int k = 0; k < 3; ++k) {
            // The unique path lets the order settle on one sequence even where the other criteria
            // tie, so positions can be compared below.
            DbFontRecord r = row("/f/" + std::to_string(n++) + ".ttf");
            r.version = v;
            r.lastWriteTime = k % 2;
            r.classification = k == 2 ? 1 : -1;
            r.categorySource = k == 2 ? 1 : 0;
            copies.push_back(r);
        }
    std::vector<DbFontRecord> reference = copies;
    std::sort(reference.begin(), reference.end(), duplicateRankBefore);
    // The fixed seed repeats the same shuffles, so a failing round can be run again.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::shuffle(copies.begin(), copies.end(), random);
        std::vector<DbFontRecord> sorted = copies;
        std::sort(sorted.begin(), sorted.end(), duplicateRankBefore);
        for (std::size_t i = 0; i < sorted.size(); ++i)
            ASSERT_EQ(sorted[i].filePath, reference[i].filePath) << "round " << round << " position " << i;
    }
    // The order is a strict weak ordering: irreflexive and transitive.
    for (const auto& a : copies) {
        EXPECT_FALSE(duplicateRankBefore(a, a));
        for (const auto& b : copies)
            for (const auto& c : copies)
                if (duplicateRankBefore(a, b) && duplicateRankBefore(b, c)) {
                    ASSERT_TRUE(duplicateRankBefore(a, c));
                }
    }
}

TEST(ClusterBuild, HandsTheDonorsClassificationToAnUnclassifiedPreferredCopy)
{
    DbFontRecord newer = row("/a/new.ttf");
    newer.version = "Version 2.0";
    DbFontRecord classified = row("/b/old.ttf");
    classified.classification = 4;
    classified.categorySource = 2;
    classified.propWeight = 7;
    classified.categoryConf = 0.75f;
    DbFontRecord alsoClassified = row("/c/old2.ttf");
    alsoClassified.classification = 9;
    alsoClassified.categorySource = 1;
    classified.fileSize = 5;  // the larger file: ranks before /c/old2.ttf
    DuplicateClusterMap map;
    map.file(classified);
    map.file(alsoClassified);
    map.file(newer);
    std::vector<ClassificationUpdate> written;
    DuplicateClusterServices s = everythingExists();
    // Updates are gathered over all calls, so the size of 1 below means one row written in total.
    s.writeClassifications = [&](const std::vector<ClassificationUpdate>& u) {
        written.insert(written.end(), u.begin(), u.end());
    };
    const auto clusters = map.build(s);
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].copies.front().filePath, "/a/new.ttf");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].filePath, "/a/new.ttf");
    // The values 4, 2, 7 and 0.75 come from `/b/old.ttf`. The donor is thus the classified copy
    // that ranks highest, even though `/c/old2.ttf` carries a user decision.
    EXPECT_EQ(written[0].classification, 4);
    EXPECT_EQ(written[0].categorySource, 2);
    EXPECT_EQ(written[0].propWeight, 7);
    EXPECT_FLOAT_EQ(written[0].categoryConf, 0.75f);
}

TEST(ClusterBuild, ReadsTheVersionOfCopiesWithoutOne)
{
    DbFontRecord a = row("/a/x.ttf"), b = row("/b/x.ttf");
    a.version.clear();
    b.version = "Version 1.5";
    DuplicateClusterMap map;
    map.file(a);
    map.file(b);
    DuplicateClusterServices s = everythingExists();
    // Without a version the copy would count as 1.0 and lose to 1.5. It comes out in front with
    // 3.0, so the version must be read before the copies are ranked, and it is kept in the record.
    s.readVersion = [](const std::string& p) { return p == "/a/x.ttf" ? std::string("Version 3.0") : std::string(); };
    const auto clusters = map.build(s);
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].copies.front().filePath, "/a/x.ttf");
    EXPECT_EQ(clusters[0].copies.front().version, "Version 3.0");
}

}  // namespace
}  // namespace Kernova::Test
