/*
 * Runs the whole match, from target glyphs to ranked fonts, on real font files and checks order,
 * scores, limits, index queries, progress and cancellation. A test usually draws its targets from
 * a font it knows, hands them to the engine with a list of font records, and expects the drawing
 * font to win or a set rule to shape the result. The fixture gives the engine a database in a
 * temporary directory, and a fingerprint index exists only where a test builds one first. Expected
 * slant scores are worked out separately with the renderer and the scoring functions.
 */
#include "db/FontDatabase.h"
#include "matcher/engine/CandidateFilter.h"
#include "matcher/engine/FontMatcherEngine.h"
#include "matcher/engine/GlyphFeatures.h"
#include "matcher/engine/GlyphFingerprinter.h"
#include "matcher/engine/GlyphRenderer.h"
#include "matcher/engine/GlyphSimilarity.h"
#include "tests/db/DbTestSupport.h"
#include "tests/matcher/MatcherTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace Kernova::Test {
namespace {

const std::string kDebian = "/usr/share/fonts/";

// Outline fonts of Debian's DejaVu, Liberation and URW packages that are
// installed, and the committed fixtures.
std::vector<FontInfo> debianLibrary()
{
    // Each entry is path, family, style. The order matters: tests pick drawing fonts by position
    // and expect the first entry's family in the first progress report.
    const std::vector<std::tuple<std::string, std::string, std::string>> files = {
        {fixturePath("fonts/DejaVuSans.ttf").string(), "DejaVu Sans", "Book"},
        {fixturePath("fonts/DejaVuSansMono-Bold.ttf").string(), "DejaVu Sans Mono", "Bold"},
        {fixturePath("fonts/Cantarell-Regular.otf").string(), "Cantarell", "Regular"},
        {kDebian + "truetype/dejavu/DejaVuSerif.ttf", "DejaVu Serif", "Book"},
        {kDebian + "truetype/dejavu/DejaVuSans-Bold.ttf", "DejaVu Sans", "Bold"},
        {kDebian + "truetype/dejavu/DejaVuSans-Oblique.ttf", "DejaVu Sans", "Oblique"},
        {kDebian + "truetype/dejavu/DejaVuSansCondensed.ttf", "DejaVu Sans Condensed", "Book"},
        {kDebian + "truetype/liberation2/LiberationSans-Regular.ttf", "Liberation Sans", "Regular"},
        {kDebian + "truetype/liberation2/LiberationSans-Bold.ttf", "Liberation Sans", "Bold"},
        {kDebian + "truetype/liberation2/LiberationSerif-Regular.ttf", "Liberation Serif", "Regular"},
        {kDebian + "truetype/liberation2/LiberationSerif-Italic.ttf", "Liberation Serif", "Italic"},
        {kDebian + "truetype/liberation2/LiberationMono-Regular.ttf", "Liberation Mono", "Regular"},
        {kDebian + "opentype/urw-base35/NimbusSans-Regular.otf", "Nimbus Sans", "Regular"},
        {kDebian + "opentype/urw-base35/NimbusRoman-Regular.otf", "Nimbus Roman", "Regular"},
        {kDebian + "opentype/urw-base35/NimbusMonoPS-Regular.otf", "Nimbus Mono PS", "Regular"},
        {kDebian + "opentype/urw-base35/C059-Roman.otf", "C059", "Roman"},
        {kDebian + "opentype/urw-base35/P052-Roman.otf", "P052", "Roman"},
        {kDebian + "opentype/urw-base35/URWGothic-Book.otf", "URW Gothic", "Book"},
        {kDebian + "opentype/urw-base35/URWBookman-Light.otf", "URW Bookman", "Light"},
        {kDebian + "opentype/urw-base35/Z003-MediumItalic.otf", "Z003", "Medium Italic"},
    };
    std::vector<FontInfo> fonts;
    // Files that are not installed are left out silently, so callers that need a minimum number of
    // fonts check the size themselves.
    for (const auto& [path, family, style] : files)
        if (std::filesystem::exists(path))
            fonts.push_back(fontAt(path, family, style));
    return fonts;
}

// Googletest builds a new fixture for each test, so an index built in one test is not there in the
// next.
class MatchFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(initGlyphRenderer(renderer));
        dir = makeTempDir("match");
        db = std::make_unique<FontDatabase>(dir);
        db->setFingerprintFunction(computeGlyphFingerprint);
        ASSERT_TRUE(db->initialize());
        engine = std::make_unique<FontMatcherEngine>(*db);
    }

    // Glyphs cut from a rendering of `text` in a font: each drawn alone and
    // scaled as a letter of the user's sample is.
    std::vector<TargetGlyphInput> targetsFrom(const std::string& path, const std::string& text)
    {
        std::vector<TargetGlyphInput> targets;
        for (const char c : text) {
            TargetGlyphInput t;
            t.character = std::string(1, c);
            t.codePoint = static_cast<unsigned char>(c);
            // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a
            // failed drawing the target is still added, so the list keeps one entry per byte of
            // the text. The text has to be ASCII, as each byte is taken as a code point.
            EXPECT_TRUE(renderCandidateGlyph(renderer, fontAt(path), t.codePoint, t.bitmap, 400.0f)) << c;
            targets.push_back(std::move(t));
        }
        return targets;
    }

    std::vector<MatchCandidateResult> match(const std::vector<TargetGlyphInput>& targets,
                                            const std::vector<FontInfo>& fonts, MatchFilterOptions options = {})
    {
        // Overrides whatever limit the caller set, on a copy of its options. Tests of maxResults
        // therefore call the engine directly.
        options.maxResults = -1;
        return engine->matchFonts(targets, options, fonts, {});
    }

    void buildIndex(const std::vector<FontInfo>& fonts)
    {
        // Holds the count from the last progress call. It stays 0 if progress is never reported,
        // which also fails the check below. That ASSERT leaves only this helper; the calling test
        // runs on.
        uint64_t indexed = 0;
        engine->buildFingerprintIndex(fonts, {}, {}, [&](uint64_t n, uint64_t) { indexed = n; });
        ASSERT_GT(indexed, 0u);
    }

    GlyphRenderer renderer;
    std::filesystem::path dir;
    std::unique_ptr<FontDatabase> db;
    // Built from *db and declared after it, so it is destroyed before the database.
    std::unique_ptr<FontMatcherEngine> engine;
};

TEST_F(MatchFonts, DrawingFamilyComesFirstWithAndWithoutAnIndex)
{
    const auto library = debianLibrary();
    ASSERT_GE(library.size(), 10u) << "DejaVu, Liberation and URW fonts are expected (scripts/install-deps.sh)";
    // The run without an index has to come first: the index stays in the fixture's database once
    // built.
    for (const bool indexed : {false, true}) {
        if (indexed)
            buildIndex(library);
        // With every listed file installed these are DejaVu Sans, Liberation Sans Regular, Nimbus
        // Sans and C059.
        for (const auto& drawing : {library[0], library[7], library[12], library[15]}) {
            SCOPED_TRACE(drawing.familyName + (indexed ? " with an index" : " without an index"));
            const auto results = match(targetsFrom(drawing.filePath, "Rag"), library);
            ASSERT_FALSE(results.empty());
            EXPECT_EQ(results[0].font.filePath, drawing.filePath);
            EXPECT_GT(results[0].score, 90.0f);
            ASSERT_EQ(results[0].glyphScores.size(), 3u);
            // Characters come back in the order of the targets, not by score.
            EXPECT_EQ(results[0].matchedChars, (std::vector<std::string>{"R", "a", "g"}));
            // Neighbours may tie; a score must just never rise further down the list.
            for (std::size_t i = 1; i < results.size(); ++i)
                EXPECT_GE(results[i - 1].score, results[i].score);
        }
    }
}

TEST_F(MatchFonts, OneGlyphGivesOneEntry)
{
    const auto results = match(targetsFrom(fixturePath("fonts/DejaVuSans.ttf").string(), "R"), debianLibrary());
    ASSERT_FALSE(results.empty());
    for (const auto& r : results) {
        EXPECT_EQ(r.glyphScores.size(), 1u);
        EXPECT_EQ(r.matchedChars, std::vector<std::string>{"R"});
        // With a single target there is nothing to weigh, so the total is that glyph's own score.
        EXPECT_FLOAT_EQ(r.glyphScores[0], r.score);
    }
}

TEST_F(MatchFonts, OtherGlyphsMissingFromACandidate)
{
    // The box font maps A but not the two CJK characters.
    const FontInfo boxes = fontAt(generatedFont("pixel-boxes.ttf"), "Kernova Pixel Boxes");
    auto targets = targetsFrom(boxes.filePath, "A");
    for (const int32_t cp : {0x4E00, 0x4E01}) {
        TargetGlyphInput other;
        other.character = "x";
        other.codePoint = cp;
        // Drawn by hand, since the box font has no glyph to render for these code points.
        other.bitmap = box(20, 8, 43, 55);
        targets.push_back(other);
    }
    // Three glyphs and only the primary compared: fewer than 3 / 2 + 1.
    EXPECT_TRUE(match(targets, {boxes}).empty());

    // With two targets left the font is kept, although again only the primary could be compared.
    targets.pop_back();
    const auto results = match(targets, {boxes});
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].glyphScores.size(), 2u);
    // A missing glyph keeps its place with a score of 0, so glyphScores still lines up with the
    // targets.
    EXPECT_EQ(results[0].glyphScores[1], 0.0f);
    // Averaging in the 0 would halve the score: 90 and 0 would give 45 instead of 90.
    EXPECT_FLOAT_EQ(results[0].score, results[0].glyphScores[0]);  // weighed by the primary alone
}

TEST_F(MatchFonts, WithoutAnIndexOnlyTheFirstHundredCandidatesAreRendered)
{
    // 100 links to Cantarell, then 20 to DejaVu Sans, the drawing font.
    const auto links = makeTempDir("links");
    std::vector<FontInfo> fonts;
    for (int i = 0; i < 120; ++i) {
        const auto target = fixturePath(i < 100 ? "fonts/Cantarell-Regular.otf" : "fonts/DejaVuSans.ttf");
        const auto link = links / ("font-" + std::to_string(i) + (i < 100 ? ".otf" : ".ttf"));
        // Links give 120 distinct paths from two font files, so the records differ by path without
        // copying any font.
        std::filesystem::create_symlink(target, link);
        fonts.push_back(fontAt(link.string(), i < 100 ? "Cantarell" : "DejaVu Sans"));
    }
    const auto results = match(targetsFrom(fixturePath("fonts/DejaVuSans.ttf").string(), "Rag"), fonts);
    // No more than 50 come back even though match() passes -1 as the limit.
    EXPECT_LE(results.size(), 50u);
    // DejaVu Sans drew the targets and would score high if rendered, so its absence shows that
    // records 100 to 119 were not reached.
    for (const auto& r : results)
        EXPECT_EQ(r.font.familyName, "Cantarell");
}

TEST_F(MatchFonts, IndexQueriesOncePerCodePointAndAtMostEight)
{
    const auto library = debianLibrary();
    buildIndex(library);
    const std::string dejaVu = fixturePath("fonts/DejaVuSans.ttf").string();
    // The trace counts statements by this prefix, so rewording the query in the database code
    // means changing it here too.
    const std::string lookup = "SELECT font_id, bitmask FROM font_fingerprints WHERE code_point";
    {
        // Started after the index is built and limited to its block, so it counts the lookups of
        // this one match.
        StatementTrace trace(db->fingerprintHandle());
        const auto results = match(targetsFrom(dejaVu, "aa"), library);
        EXPECT_EQ(trace.countStartingWith(lookup), 1);
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results[0].glyphScores.size(), 2u);  // both are still compared
        EXPECT_GT(results[0].glyphScores[1], 90.0f);
    }
    {
        StatementTrace trace(db->fingerprintHandle());
        match(targetsFrom(dejaVu, "ABCDEFGHI"), library);
        // Nine different letters, but only eight lookups.
        EXPECT_EQ(trace.countStartingWith(lookup), 8);
    }
}

// A bar 6 pixels wide from row 10 to row 54, leaning by `degrees`.
Rows slantedBar(double degrees)
{
    Rows rows(64, 0);
    const double lean = std::tan(degrees * M_PI / 180.0);
    for (int y = 10; y <= 54; ++y) {
        // Row 45 is the pivot, where the centre is column 32. At 7 degrees the tangent is about
        // 0.123: row 10 moves by 35 * 0.123, rounded to 4, and covers columns 33 to 38; row 54
        // moves by -1 and covers 28 to 33. Negative angles lean the other way.
        const int centre = 32 + int(std::lround((45 - y) * lean));
        fill(rows, centre - 3, y, centre + 2, y);
    }
    return rows;
}

TEST_F(MatchFonts, SlantFavoursOrPenalisesItalicFonts)
{
    // One drawing under two records, one of them named italic: only the
    // slant rule tells their scores apart.
    const FontInfo upright = fontAt(fixturePath("fonts/DejaVuSans.ttf").string(), "DejaVu Sans", "Book");
    const FontInfo italic = fontAt(upright.filePath, "DejaVu Sans", "Italic");

    struct Case {
        double degrees;
        float uprightFactor;
        float italicFactor;
    };
    // At 5 degrees neither record is touched. At 7 the upright one loses and the italic one gains;
    // at -2 only the italic one loses.
    for (const Case& c : {Case{5.0, 1.0f, 1.0f}, Case{7.0, 0.7f, 1.15f}, Case{-2.0, 1.0f, 0.3f}}) {
        SCOPED_TRACE(c.degrees);
        TargetGlyphInput target;
        target.character = "I";
        target.codePoint = 'I';
        target.bitmap = slantedBar(c.degrees);
        GlyphFeatures features;
        extractGlyphFeatures(features, target.bitmap, 'I');

        const auto results = match({target}, {upright, italic});
        ASSERT_EQ(results.size(), 2u);
        for (const auto& r : results) {
            Rows drawn;
            // Scores the same drawing without the slant rule. The tolerance of 0.01 below leaves
            // little room, so size and scoring arguments have to agree with what the engine uses.
            ASSERT_TRUE(renderCandidateGlyph(renderer, r.font, 'I', drawn, 300.0f));
            const float raw = scoreRenderedGlyph(features, drawn, false);
            const float factor = looksItalic(r.font) ? c.italicFactor : c.uprightFactor;
            // A raw score of 60 at 7 degrees becomes 42 for the upright record and 69 for the
            // italic one. The cap matters for high scores: 90 * 1.15 is 103.5 and counts as 100.
            EXPECT_NEAR(r.score, std::min(raw * factor, 100.0f), 0.01f) << r.font.styleName;
        }
    }
}

TEST_F(MatchFonts, MaxResultsAndCancellation)
{
    const auto library = debianLibrary();
    const auto targets = targetsFrom(fixturePath("fonts/DejaVuSans.ttf").string(), "Rag");
    MatchFilterOptions options;
    // Zero means no results at all, not "no limit".
    options.maxResults = 0;
    EXPECT_TRUE(engine->matchFonts(targets, options, library, {}).empty());
    options.maxResults = 2;
    EXPECT_EQ(engine->matchFonts(targets, options, library, {}).size(), 2u);

    // A cancellation as the fast stage starts leaves nothing, and no
    // progress beyond it is reported.
    std::mutex mutex;
    std::vector<int> reported;
    options.maxResults = 25;
    // The callback cancels while it holds the mutex. As std::mutex is not recursive,
    // cancelMatching() must not report progress on the same thread, or it would deadlock.
    const auto results = engine->matchFonts(targets, options, library, [&](int percent, const std::string&) {
        std::lock_guard lock(mutex);
        reported.push_back(percent);
        if (percent == 5)
            engine->cancelMatching();
    });
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(reported, std::vector<int>{5});

    // The next match starts afresh.
    EXPECT_FALSE(match(targets, library).empty());
}

TEST_F(MatchFonts, ProgressAndEmptyInputs)
{
    const auto library = debianLibrary();
    const auto targets = targetsFrom(fixturePath("fonts/DejaVuSans.ttf").string(), "Rag");
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> reported;
    engine->matchFonts(targets, {}, library, [&](int percent, const std::string& text) {
        std::lock_guard lock(mutex);
        reported.emplace_back(percent, text);
    });
    // The first report and the last two are fixed; at least one more must come between them.
    ASSERT_GE(reported.size(), 4u);
    EXPECT_EQ(reported.front(), std::make_pair(5, library[0].familyName));
    EXPECT_EQ(reported[reported.size() - 2], std::make_pair(65, std::string("Refining multi-glyph accuracy...")));
    EXPECT_EQ(reported.back(), std::make_pair(100, std::string("Matching complete")));

    // No targets, no fonts, or a scope that none of these records meets: each gives an empty list
    // rather than an error.
    EXPECT_TRUE(match({}, library).empty());
    EXPECT_TRUE(match(targets, {}).empty());
    MatchFilterOptions activeOnly;
    activeOnly.scope = "active";
    EXPECT_TRUE(match(targets, library, activeOnly).empty());
}

}  // namespace
}  // namespace Kernova::Test
