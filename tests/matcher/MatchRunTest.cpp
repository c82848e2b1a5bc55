// The matching run: targets, the serif vote, the sample statistics, result
// rows and their order; then whole runs of the controller over a small
// library, with cancels and superseded runs.
#include "matcher/MatchRun.h"
#include "platform/Wording.h"
#include "tests/matcher/MatcherRunTestSupport.h"
#include "tests/matcher/MatcherTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <gtest/gtest.h>

namespace Kernova::Test {
namespace {

using namespace Kernova::Matcher;

ExtractedGlyph glyphWith(const QString& character, const Rows& rows = box(10, 10, 30, 50))
{
    ExtractedGlyph glyph;
    glyph.character = character;
    std::copy(rows.begin(), rows.end(), glyph.bitmap.begin());
    return glyph;
}

TEST(MatchRunTest, TargetsTakeTheFirstCodePointOfTrimmedCharacters)
{
    const auto targets = buildMatchTargets({glyphWith(QStringLiteral(" ")), glyphWith(QStringLiteral(" fi ")),
                                            glyphWith(QString::fromUcs4(U"\U0001D400")), glyphWith(QString())});
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].character, "fi");
    EXPECT_EQ(targets[0].codePoint, 'f');
    EXPECT_EQ(targets[1].codePoint, 0x1D400);
    EXPECT_EQ(targets[0].bitmap.size(), 64u);
    EXPECT_NE(targets[0].fingerprint.hashHi | targets[0].fingerprint.hashLo, 0u);
}

// A 64-row raster with `middle` ink pixels in each of rows 32..36 and
// `foot` in each of rows 48..52.
TargetGlyphInput stemAndFoot(char32_t letter, int middle, int foot)
{
    TargetGlyphInput target;
    target.codePoint = int32_t(letter);
    target.character = std::string(1, char(letter));
    Rows rows(64, 0);
    fill(rows, 0, 32, middle - 1, 36);
    fill(rows, 0, 48, foot - 1, 52);
    target.bitmap = rows;
    return target;
}

TEST(MatchRunTest, SerifVote)
{
    struct Case {
        const char* name;
        std::vector<TargetGlyphInput> targets;
        bool serif;
    };
    const std::vector<Case> cases = {
        {"two voters, one serif (0.5)", {stemAndFoot('H', 20, 31), stemAndFoot('l', 20, 20)}, true},
        {"ratio exactly 1.55 counts", {stemAndFoot('H', 20, 31), stemAndFoot('E', 20, 31)}, true},
        {"a single voter never decides", {stemAndFoot('H', 20, 40)}, false},
        {"ratio 1.5 is no serif", {stemAndFoot('H', 20, 30), stemAndFoot('b', 20, 30)}, false},
        {"letters without a foot do not vote", {stemAndFoot('o', 20, 40), stemAndFoot('H', 20, 40)}, false},
        {"thin middle does not vote", {stemAndFoot('H', 2, 40), stemAndFoot('D', 2, 40)}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(votesSerif(c.targets), c.serif) << c.name;
}

// A target of `character` with exactly `ink` ink pixels in a `width` by
// `height` box.
TargetGlyphInput inkTarget(const std::string& character, int ink, int width = 60, int height = 60)
{
    TargetGlyphInput target;
    target.character = character;
    target.codePoint = character.empty() ? 0 : character[0];
    Rows rows(64, 0);
    for (int i = 0; i < ink; ++i)
        rows[std::size_t(i / width)] |= bit(i % width);
    if (height > 0 && ink == 0)
        fill(rows, 0, 0, width - 1, height - 1);
    target.bitmap = rows;
    return target;
}

TEST(MatchRunTest, EstimatedWeightFromMeanInk)
{
    const std::vector<std::pair<int, int>> cases = {{600, 300}, {601, 400}, {1050, 400}, {1051, 700},
                                                    {1300, 700}, {1301, 800}};
    for (const auto& [ink, weight] : cases)
        EXPECT_EQ(sampleStatistics({inkTarget("o", ink)}).estimatedWeight, weight) << ink;
    // The mean over two targets.
    EXPECT_EQ(sampleStatistics({inkTarget("o", 1200), inkTarget("a", 1402)}).estimatedWeight, 800);
}

TEST(MatchRunTest, WideSample)
{
    struct Case {
        const char* name;
        std::vector<TargetGlyphInput> targets;
        bool wide;
    };
    auto shape = [](const std::string& c, int w, int h) {
        TargetGlyphInput t;
        t.character = c;
        t.bitmap = box(0, 0, w - 1, h - 1);
        return t;
    };
    const std::vector<Case> cases = {
        {"only I i l 1 counts as wide", {shape("I", 5, 48), shape("i", 5, 40), shape("l", 5, 48), shape("1", 8, 48)}, true},
        {"narrow letters", {shape("o", 20, 48), shape("n", 24, 48)}, false},
        {"0.62 exactly is wide", {shape("o", 31, 50)}, true},
        {"just under 0.62", {shape("o", 30, 50)}, false},
        {"I ignored beside wide letters", {shape("I", 2, 60), shape("m", 60, 40)}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sampleStatistics(c.targets).wideSample, c.wide) << c.name;
}

TEST(MatchRunTest, LocalRows)
{
    MatchCandidateResult result;
    result.font = fontAt("/fonts/Var.ttf", "Var Sans", "Thin");
    result.font.isVariable = true;
    result.font.classification = -1;
    result.font.format = "TTF";
    result.score = 87.46f;
    result.matchedChars = {"H", "a"};
    SampleStatistics stats;
    stats.estimatedWeight = 400;
    const QVariantMap row = localResultRow(result, stats, QString(), [](const QString&) { return true; },
                                           [](const QString&) { return false; });
    // The keys of every result, and what orders and merges them: the exact
    // score, whether the font is the system's, the group of fonts that draw
    // the letters alike and the names of the others.
    EXPECT_EQ(row.size(), 24);
    EXPECT_DOUBLE_EQ(row.value("exactScore").toDouble(), double(87.46f));
    EXPECT_EQ(row.value("sameOutlines").toString(), "");
    EXPECT_EQ(row.value("weight").toInt(), 400);
    EXPECT_EQ(row.value("varAxesQuery").toString(), "wght=400");
    EXPECT_EQ(row.value("subfamily").toString(), "Regular");
    EXPECT_EQ(row.value("score").toInt(), 87);
    EXPECT_EQ(row.value("scoreFormatted").toString(), "87.5%");
    EXPECT_EQ(row.value("category").toString(), "Other");
    EXPECT_EQ(row.value("matchedChars").toString(), "H, a");
    EXPECT_EQ(row.value("previewText").toString(), "Var Sans");
    EXPECT_TRUE(row.value("isActivated").toBool());
    EXPECT_EQ(row.value("sourceOrigin").toString(), "LOCAL");

    result.font.isVariable = false;
    result.font.classification = 8;
    const QVariantMap fixed = localResultRow(result, stats, QStringLiteral("Hamburg"), {}, {});
    EXPECT_EQ(fixed.value("weight").toInt(), 400);
    EXPECT_EQ(fixed.value("varAxesQuery").toString(), "");
    EXPECT_EQ(fixed.value("subfamily").toString(), "Thin");
    EXPECT_EQ(fixed.value("category").toString(), "Dingbats & Ornaments");
    EXPECT_EQ(fixed.value("previewText").toString(), "Hamburg");
}

TEST(MatchRunTest, NamesOfCategoriesAndWeights)
{
    EXPECT_EQ(categoryName(0), "Serif");
    EXPECT_EQ(categoryName(5), "Monospace");
    EXPECT_EQ(categoryName(9), "Other");
    EXPECT_EQ(weightName(800), "Extra Bold");
    EXPECT_EQ(weightName(300), "Light");
    EXPECT_EQ(roundScore(86.5), 87);
    EXPECT_EQ(formatScore(100), "100.0%");
}

TEST(MatchRunTest, Ordering)
{
    auto entry = [](int score, bool downloaded) {
        return QVariantMap{{"score", score}, {"isDownloaded", downloaded}};
    };
    struct Case {
        QVariantMap a, b;
        bool aFirst;
    };
    // A local row as the run makes it.
    auto local = [](const char* family, double exact, bool active, bool system) {
        return QVariantMap{{"family", family},       {"subfamily", "Regular"}, {"score", int(std::lround(exact))},
                           {"exactScore", exact},    {"isDownloaded", true},   {"isActivated", active},
                           {"isSystem", system},     {"isGoogle", false},      {"filePath", QString("/f/") + family}};
    };
    auto remote = [](const char* family, int score) {
        return QVariantMap{{"family", family}, {"score", score}, {"isDownloaded", true}, {"isGoogle", true}};
    };
    const std::vector<Case> cases = {
        {entry(79, true), entry(80, false), true},   // downloaded within 1.5 goes first
        {entry(80, false), entry(79, true), false},
        {entry(80, false), entry(78, true), true},   // 2 apart: the score decides
        {entry(78, true), entry(80, false), false},
        {entry(80, true), entry(80, true), false},   // equal: neither first
        // The score as shown decides, to a tenth.
        {local("B", 97.9, false, true), local("A", 97.6, true, false), true},
        // Shown alike: active, then the user's own, then the system's, then
        // the remote matcher's, A to Z within.
        {local("Z", 97.9, true, true), local("A", 97.91, false, false), true},
        {local("Z", 97.9, false, false), local("A", 97.9, false, true), true},
        {local("Z", 98.0, false, true), remote("A", 98), true},
        {local("bonum", 97.9, false, true), local("Bookman", 97.9, false, true), true},  // case aside
        {local("Bookman", 97.9, false, true), local("bonum", 97.9, false, true), false},
        {local("A", 97.9, false, true), local("A", 97.9, false, true), false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(compareMatchResults(cases[i].a, cases[i].b), cases[i].aFirst) << "case " << i;
}

// Copies of one font make one row (the active copy, else the user's, else
// the best scored); fonts of one group of alike drawings make one row
// naming the others; remote rows and other fonts pass.
TEST(MatchRunTest, AlikeRowsAreMerged)
{
    auto row = [](const char* family, const char* style, const char* path, double exact, int group,
                  bool active = false, bool system = true) {
        return QVariantMap{{"family", family},   {"subfamily", style},   {"filePath", path},
                           {"exactScore", exact}, {"score", int(std::lround(exact))},
                           {"alikeGroup", group}, {"isActivated", active}, {"isSystem", system},
                           {"isGoogle", false},   {"isDownloaded", true}, {"sameOutlines", QString()}};
    };
    QVariantMap google{{"family", "URW Bookman"}, {"subfamily", "Light"}, {"score", 98}, {"isGoogle", true},
                       {"alikeGroup", 7}};
    const std::vector<QVariantMap> merged = mergeAlikeRows({
        row("TeX Gyre Bonum", "Regular", "/texmf/texgyrebonum-regular.otf", 97.9, 7),
        row("TeX Gyre Bonum", "Regular", "/home/u/fonts/texgyrebonum-regular.otf", 97.9, 7, false, false),
        row("URW Bookman", "Light", "/urw/URWBookman-Light.otf", 97.9, 7),
        row("URW Bookman", "Light", "/urw/URWBookman-Light.t1", 97.9, 7, true),
        row("TeX Gyre Bonum Math", "Regular", "/texmf/texgyrebonum-math.otf", 97.9, 7),
        row("DejaVu Serif", "Book", "/dejavu/DejaVuSerif.ttf", 80.0, 9),
        row("Unrendered", "Regular", "/x/unrendered.otf", 60.0, -1),
        row("Also unrendered", "Regular", "/x/also.otf", 60.0, -1),
        google,
    });
    ASSERT_EQ(merged.size(), 5u);
    // The active URW Bookman copy stands for all the alike fonts.
    EXPECT_EQ(merged[0].value("filePath").toString(), "/urw/URWBookman-Light.t1");
    EXPECT_EQ(merged[0].value("sameOutlines").toString(), "TeX Gyre Bonum Math Regular, TeX Gyre Bonum Regular");
    EXPECT_EQ(merged[1].value("family").toString(), "DejaVu Serif");
    EXPECT_EQ(merged[1].value("sameOutlines").toString(), "");
    EXPECT_EQ(merged[2].value("family").toString(), "Unrendered");
    EXPECT_EQ(merged[3].value("family").toString(), "Also unrendered");
    EXPECT_EQ(merged[4].value("isGoogle").toBool(), true);

    // Without an active copy the user's own copy is kept, and among the
    // system's the first A to Z.
    const std::vector<QVariantMap> bonum = mergeAlikeRows({
        row("TeX Gyre Bonum", "Regular", "/texmf/texgyrebonum-regular.otf", 97.9, 7),
        row("TeX Gyre Bonum", "Regular", "/home/u/fonts/texgyrebonum-regular.otf", 97.9, 7, false, false),
        row("URW Bookman", "Light", "/urw/URWBookman-Light.otf", 97.9, 7),
    });
    ASSERT_EQ(bonum.size(), 1u);
    EXPECT_EQ(bonum[0].value("filePath").toString(), "/home/u/fonts/texgyrebonum-regular.otf");
    EXPECT_EQ(bonum[0].value("sameOutlines").toString(), "URW Bookman Light");
}

// Rasters alike within a few edge cells group together; a letter drawn
// differently, a letter one font lacks, or nothing drawn does not.
TEST(MatchRunTest, AlikeDrawingsAreGrouped)
{
    auto result = [](std::vector<Rows> rasters) {
        MatchCandidateResult r;
        for (Rows& rows : rasters)
            r.rasters.push_back(std::move(rows));
        return r;
    };
    auto moved = [](Rows rows, int cells) {  // `cells` more ink cells at the right edge of the stem
        for (int i = 0; i < cells; ++i)
            rows[std::size_t(8 + i)] |= bit(31);
        return rows;
    };
    const Rows stem = box(20, 8, 30, 55);   // 528 cells
    const Rows bowl = box(10, 20, 50, 40);  // 861 cells
    const std::vector<MatchCandidateResult> results = {
        result({stem, bowl}),                      // 0
        result({moved(stem, 10), bowl}),           // 1: 10 of 538 cells differ, alike
        result({moved(stem, 40), bowl}),           // 2: 40 of 568, over 5 % for the letter
        result({stem, {}}),                        // 3: one letter not drawn
        result({{}, {}}),                          // 4: nothing drawn
        result({moved(stem, 10), moved(bowl, 0)}), // 5: alike again
    };
    EXPECT_EQ(alikeGroups(results), (std::vector<int>{0, 0, 2, 3, -1, 0}));
}

// ---- Whole runs of the controller ----

class MatcherRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.ok);
        controller.setLibrary(fake);
        controller.setSearchGoogleFonts(false);
    }

    void loadHamburg()
    {
        controller.loadImageFile(QString::fromStdString(fixturePath("matcher/hamburg.png").string()));
        controller.performSegmentation();
        controller.distributeWord(QStringLiteral("Hamburg"));
    }

    MatcherLibraryDb library{{fixtureFont("DejaVuSans.ttf"), fixtureFont("DejaVuSansMono-Bold.ttf"),
                              fixtureFont("Cantarell-Regular.otf")}};
    std::shared_ptr<FakeMatcherLibrary> fake = std::make_shared<FakeMatcherLibrary>();
    FontMatcherController controller{*library.engine, *library.db};
    FeedbackLog feedback{controller};
};

TEST_F(MatcherRun, RefusesWithoutLettersOrCharacters)
{
    controller.startMatching();
    EXPECT_EQ(feedback.last().message, "No extracted glyphs found. Please segment an image first.");
    loadHamburg();
    controller.distributeWord(QStringLiteral("       "));
    for (int i = 0; i < 7; ++i)
        controller.updateGlyphCharacter(i, QStringLiteral(" "));
    controller.startMatching();
    EXPECT_EQ(feedback.last().message, "Please assign at least one character letter to the glyphs.");
    EXPECT_FALSE(feedback.last().success);
    EXPECT_FALSE(controller.isMatching());
}

TEST_F(MatcherRun, FindsTheDrawingFontFirst)
{
    loadHamburg();
    fake->active.insert(QString::fromStdString(fixtureFont("DejaVuSans.ttf")));
    QSignalSpy finished(&controller, &FontMatcherController::matchFinished);
    // The sans sample votes serif (the bowl of "b"); no font of the
    // unclassified library passes that, so the whole library is compared.
    EXPECT_TRUE(votesSerif(buildMatchTargets(controller.glyphList())));
    controller.startMatching();
    EXPECT_TRUE(controller.isMatching());
    EXPECT_EQ(controller.currentStep(), 4);
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 30000));
    ASSERT_GE(controller.totalResults(), 1);
    const QVariantMap best = controller.selectedResult();
    EXPECT_EQ(best.value("family").toString(), "DejaVu Sans");
    EXPECT_TRUE(best.value("isActivated").toBool());
    EXPECT_EQ(best.value("previewText").toString(), "Hamburg");
    EXPECT_EQ(controller.matchProgress(), 100);
    EXPECT_EQ(controller.matchStatusText(),
              QStringLiteral("Visual match complete (%1)").arg(Kernova::Platform::counted(controller.totalResults(), QStringLiteral("candidate"))));
    EXPECT_EQ(feedback.last().message, QStringLiteral("Found %1").arg(Kernova::Platform::counted(controller.totalResults(), QStringLiteral("matching font"))));
    EXPECT_FALSE(controller.isMatching());
}

// Each local result carries the licence class the catalogue stored for its
// file, read by the run; its badge needs no catalogue read by the view.
TEST_F(MatcherRun, ResultsCarryTheirFilesStoredLicenceClass)
{
    std::atomic<int> guiReads{0};
    fake->classOfFile = [&](const QString& path) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++guiReads;
        const auto rows = library.db->getFontsByPaths({path.toStdString()});
        return rows.empty() ? QString() : QString::fromStdString(rows.front().licenseCategory);
    };
    loadHamburg();
    QSignalSpy finished(&controller, &FontMatcherController::matchFinished);
    controller.startMatching();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 30000));
    ASSERT_GE(controller.totalResults(), 1);
    for (const QVariant& item : controller.matchResults()) {
        const QVariantMap row = item.toMap();
        EXPECT_EQ(row.value("licenseCategory").toString(), "opensource") << row.value("family").toString().toStdString();
        const QVariantMap badge = controller.licenseInfo(row.value("filePath").toString(), row.value("family").toString(),
                                                         false, row.value("licenseCategory").toString());
        EXPECT_EQ(badge.value("title").toString(), "Open Source");
    }
    EXPECT_EQ(guiReads.load(), 0);
}

TEST_F(MatcherRun, SelectionStaysInsideTheList)
{
    loadHamburg();
    QSignalSpy finished(&controller, &FontMatcherController::matchFinished);
    controller.startMatching();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 30000));
    QSignalSpy changed(&controller, &FontMatcherController::selectedResultIndexChanged);
    for (int index : {-1, controller.totalResults(), 0})
        controller.setSelectedResultIndex(index);
    EXPECT_EQ(changed.count(), 0);
    if (controller.totalResults() > 1) {
        controller.setSelectedResultIndex(1);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(controller.selectedResult(), controller.matchResults().at(1).toMap());
    }
}

TEST_F(MatcherRun, CancelledRunReportsNothingLater)
{
    loadHamburg();
    controller.startMatching();
    controller.cancelMatching();
    EXPECT_FALSE(controller.isMatching());
    EXPECT_EQ(controller.matchStatusText(), "Matching canceled");
    // Let the cancelled run end; nothing of it may arrive.
    QSignalSpy finished(&controller, &FontMatcherController::matchFinished);
    // The run's thread is joined: whatever it sent this thread is delivered now.
    controller.shutdown();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(controller.matchStatusText(), "Matching canceled");
    for (const Feedback& f : feedback.entries)
        EXPECT_FALSE(f.message.startsWith("Found")) << f.message.toStdString();
}

TEST_F(MatcherRun, SupersededRunLeavesTheNewRunRunning)
{
    loadHamburg();
    QSignalSpy finished(&controller, &FontMatcherController::matchFinished);
    QSignalSpy matching(&controller, &FontMatcherController::isMatchingChanged);
    controller.startMatching();
    controller.cancelMatching();
    controller.startMatching();
    EXPECT_TRUE(controller.isMatching());
    ASSERT_TRUE(waitFor([&] { return finished.count() >= 1; }, 30000));
    // Both runs' threads joined, whatever they sent this thread is delivered now.
    controller.shutdown();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(controller.isMatching());
    // true, false (cancel), true, false (the second run's end): the first
    // run never cleared the flag of the second.
    EXPECT_EQ(matching.count(), 4);
}

TEST_F(MatcherRun, WithNoSourceTheRunEndsEmpty)
{
    loadHamburg();
    controller.setSearchOffline(false);
    QSignalSpy finished(&controller, &FontMatcherController::matchFinished);
    controller.startMatching();
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, 5000));
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
    EXPECT_EQ(controller.totalResults(), 0);
    EXPECT_TRUE(controller.selectedResult().isEmpty());
    EXPECT_EQ(feedback.last().message, "Found 0 matching fonts");
}

// The catalogue's fonts are kept between runs: a change notice makes the
// next run read them again, activation is read at every run, and a file gone
// since the catalogue was read is not offered.
TEST(MatcherRunKeptFonts, FollowCatalogueChangesActivationAndFilesOnDisk)
{
    const std::filesystem::path folder = makeTempDir("matcher-kept");
    auto copyOf = [&](const std::string& name) {
        const std::filesystem::path to = folder / name;
        std::filesystem::copy_file(fixtureFont(name), to);
        return to.string();
    };
    const std::string sans = copyOf("DejaVuSans.ttf");
    const std::string mono = copyOf("DejaVuSansMono-Bold.ttf");
    const std::string cantarell = copyOf("Cantarell-Regular.otf");
    MatcherLibraryDb library{{sans, mono}};
    ASSERT_TRUE(library.ok);
    // Indexed, so that comparing a font does not open its file.
    std::vector<FontInfo> all;
    for (const std::string& path : {sans, mono, cantarell}) {
        FontInfo& font = all.emplace_back();
        ASSERT_TRUE(parseFontFile(path, font));
        font.filePath = path;
    }
    library.engine->buildFingerprintIndex(all, {}, {}, {});
    auto fake = std::make_shared<FakeMatcherLibrary>();
    FontMatcherController controller(*library.engine, *library.db);
    controller.setLibrary(fake);
    controller.setSearchGoogleFonts(false);
    controller.loadImageFile(QString::fromStdString(fixturePath("matcher/hamburg.png").string()));
    controller.performSegmentation();
    controller.distributeWord(QStringLiteral("Hamburg"));
    QSignalSpy finished(&controller, &FontMatcherController::matchFinished);
    auto runPaths = [&] {
        const int before = int(finished.count());
        controller.startMatching();
        EXPECT_TRUE(waitFor([&] { return finished.count() == before + 1; }, 30000));
        QSet<QString> paths;
        for (const QVariant& row : controller.matchResults())
            paths.insert(row.toMap().value("filePath").toString());
        return paths;
    };
    const QString qSans = QString::fromStdString(sans);
    const QString qMono = QString::fromStdString(mono);
    const QString qCantarell = QString::fromStdString(cantarell);

    EXPECT_EQ(runPaths(), (QSet<QString>{qSans, qMono}));

    // A font catalogued after the list was kept is compared once the
    // catalogue says it changed.
    ASSERT_TRUE(library.db->putFont(cantarell, 100, int64_t(std::filesystem::file_size(cantarell)), all[2]));
    controller.onCatalogueChanged();
    EXPECT_EQ(runPaths(), (QSet<QString>{qSans, qMono, qCantarell}));

    // Activation is not kept with the list.
    controller.setScopeFilter(QStringLiteral("active"));
    {
        std::lock_guard lock(fake->mutex);
        fake->active = {qMono};
    }
    EXPECT_EQ(runPaths(), (QSet<QString>{qMono}));
    {
        std::lock_guard lock(fake->mutex);
        fake->active = {qSans, qCantarell};
    }
    EXPECT_EQ(runPaths(), (QSet<QString>{qSans, qCantarell}));

    // A file removed behind the catalogue's back is not offered.
    controller.setScopeFilter(QStringLiteral("all"));
    std::filesystem::remove(mono);
    EXPECT_EQ(runPaths(), (QSet<QString>{qSans, qCantarell}));
    controller.shutdown();
}

// ---- The index build ----

TEST_F(MatcherRun, IndexingReportsNewFontsThenAllIndexed)
{
    QSignalSpy indexing(&controller, &FontMatcherController::isIndexingChanged);
    controller.startIndexing();
    EXPECT_TRUE(controller.isIndexing());
    EXPECT_EQ(controller.indexStatusText(), "Initializing font library for indexing...");
    controller.startIndexing();  // a second start while running does nothing
    ASSERT_TRUE(waitFor([&] { return !controller.isIndexing(); }, 60000));
    EXPECT_EQ(indexing.count(), 2);
    EXPECT_EQ(feedback.last().message, "Pre-indexed 3 new fonts for Warp Speed matching");
    EXPECT_EQ(controller.getIndexedFontCount(), 3);
    EXPECT_EQ(controller.indexStatusText(), "Indexing complete! 3 fonts ready for instant matching.");
    EXPECT_EQ(controller.indexProgress(), 100);

    controller.startIndexing();
    ASSERT_TRUE(waitFor([&] { return !controller.isIndexing(); }, 10000));
    EXPECT_EQ(controller.indexStatusText(), "All fonts are already indexed! (3 fonts ready for instant matching)");
    EXPECT_EQ(feedback.last().message, "All fonts are already indexed! (3 fonts ready)");
}

TEST_F(MatcherRun, CancelledIndexingKeepsItsStatusButTakesTheCount)
{
    QSignalSpy count(&controller, &FontMatcherController::totalIndexedFontsChanged);
    controller.startIndexing();
    controller.cancelIndexing();
    EXPECT_EQ(controller.indexStatusText(), "Indexing canceled");
    controller.shutdown();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(controller.indexStatusText(), "Indexing canceled");
    EXPECT_FALSE(controller.isIndexing());
    for (const Feedback& f : feedback.entries)
        EXPECT_FALSE(f.message.startsWith("Pre-indexed")) << f.message.toStdString();
    EXPECT_EQ(controller.getIndexedFontCount(), int(library.db->getFingerprintIndexedCount()));
}

TEST_F(MatcherRun, CancelThenStartIndexingAgain)
{
    controller.startIndexing();
    controller.cancelIndexing();
    controller.startIndexing();
    EXPECT_TRUE(controller.isIndexing());
    ASSERT_TRUE(waitFor([&] { return !controller.isIndexing(); }, 60000));
    EXPECT_EQ(controller.indexProgress(), 100);
    EXPECT_EQ(controller.getIndexedFontCount(), 3);
    EXPECT_TRUE(feedback.last().success);
}

TEST(MatcherIndexing, CountsTheFontsThatGaveGlyphs)
{
    // Ten paths of a real font and two fonts without any index character.
    const auto links = makeTempDir("links");
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) {
        const auto link = links / ("sans-" + std::to_string(i) + ".ttf");
        std::filesystem::create_symlink(fixtureFont("DejaVuSans.ttf"), link);
        files.push_back(link.string());
    }
    files.push_back(generatedFont("no-latin.ttf"));
    files.push_back(generatedFont("symbol-map.ttf"));
    MatcherLibraryDb library(files);
    ASSERT_TRUE(library.ok);
    ASSERT_EQ(library.db->getUnindexedFingerprintPaths(-1).size(), 12u);
    FontMatcherController controller(*library.engine, *library.db);
    FeedbackLog feedback(controller);
    controller.startIndexing();
    ASSERT_TRUE(waitFor([&] { return !controller.isIndexing(); }, 60000));
    EXPECT_EQ(feedback.last().message, "Pre-indexed 10 new fonts for Warp Speed matching");
    EXPECT_EQ(controller.getIndexedFontCount(), int(library.db->getFingerprintIndexedCount()));
    EXPECT_EQ(controller.getIndexedFontCount(), 10);
}

TEST_F(MatcherRun, RefreshedCountEmitsOnlyOnChange)
{
    controller.refreshIndexedCount();
    QSignalSpy count(&controller, &FontMatcherController::totalIndexedFontsChanged);
    controller.refreshIndexedCount();
    EXPECT_EQ(count.count(), 0);
    EXPECT_EQ(controller.getIndexedFontCount(), 0);
}

}  // namespace
}  // namespace Kernova::Test
