/*
 * Checks how evidence about a font, such as its names, file properties and network probabilities,
 * is turned into a class, a confidence and a source. Small builders take evidence by value and
 * hand back an extended copy, so a table row can nest them to describe a font without a file on
 * disk. The table feeds a parameterised test, while separate tests cover networks of other sizes,
 * the auxiliary outputs and the sharing of one class among a family's styles. The tests share no
 * state, so their order does not matter.
 */
#include "analysis/ClassificationDecision.h"
#include "analysis/ClassificationPass.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Kernova;

namespace {

// classId stays 0 whatever the probabilities say, so a row that expects another class from the
// network shows that the answer came from the probabilities. For example, nine(8, 0.40f) must give
// class 8 although classId is 0.
ClassificationResult network(std::vector<float> probabilities)
{
    ClassificationResult r;
    r.classId = 0;
    r.probabilities = std::move(probabilities);
    return r;
}

// Nine probabilities with `value` at `index` and `second` at `secondIndex`.
std::vector<float> nine(int index, float value, int secondIndex = -1, float second = 0.0f)
{
    std::vector<float> p(9, 0.0f);
    // The other entries stay zero, so the values need not add up to 1. `value` is written first;
    // were both indices the same, `second` would win.
    p[std::size_t(index)] = value;
    if (secondIndex >= 0)
        p[std::size_t(secondIndex)] = second;
    return p;
}

// Weight and width both sit at 1. The auxiliary test gives the network 0 and 2 instead, so its
// result shows which of the two sources was used.
FontProperties readable()
{
    FontProperties p;
    p.weightBucket = 1;
    p.widthBucket = 1;
    return p;
}

// Rows fill this by position, so the order of the members must match the table. A row may stop
// before `properties`.
struct Case {
    const char* name;
    ClassificationEvidence evidence;
    int classification;
    float confidence;
    int source;
    bool monospace;
    // Left empty, the five values are not compared at all. When given, they must follow the order
    // in which the Decide test gathers them.
    std::optional<std::array<int, 5>> properties = std::nullopt;  // weight, width, x-height, contrast, case
};

// The path is evidence too: "helvetica neue" gives class 7 with the default path but class 1 with
// /fonts/helveticaneue.ttf. Rows about the family name therefore keep the neutral default.
ClassificationEvidence named(const char* family, const char* path = "/fonts/a.ttf")
{
    ClassificationEvidence e;
    e.family = QString::fromUtf8(family);
    e.path = QString::fromUtf8(path);
    return e;
}

// The three fields belong together: a network answer is given here as coming from a sheet that was
// rendered and shows Latin letters. The argument is a copy, so the caller's evidence is unchanged.
ClassificationEvidence withNetwork(ClassificationEvidence e, std::vector<float> p)
{
    e.network = network(std::move(p));
    e.rendered = true;
    e.hasLatinLetters = true;
    return e;
}

// A sheet without Latin letters of a font the catalogue files under `script`.
ClassificationEvidence otherScript(const char* family, const char* script)
{
    ClassificationEvidence e = named(family);
    e.rendered = true;
    e.primaryScript = QString::fromLatin1(script);
    return e;
}

// propertiesOk must be set along with the properties, because it tells a file that was read from
// one that was not. Apply this outside the other builders or inside them; they touch different
// fields.
ClassificationEvidence withProperties(ClassificationEvidence e, FontProperties p)
{
    e.propertiesOk = true;
    e.properties = p;
    return e;
}

std::vector<Case> cases()
{
    FontProperties fixedPitch = readable();
    fixedPitch.isMonospace = true;
    FontProperties panoseSans = readable();
    // The hint is a class code and its confidence is passed through: rows decided by it expect
    // class 1 at 0.92 with source 2.
    panoseSans.categoryHint = 1;
    panoseSans.categoryConfidence = 0.92f;
    FontProperties heavyFile = readable();
    // Weight 2 differs from the 1 that rows without a weight word expect. So "x bold light" ending
    // at 2 shows that the file's value was kept when the two words contradict each other.
    heavyFile.weightBucket = 2;
    ClassificationEvidence noLatin = named("mystery");
    // Rendered, but with neither Latin letters nor a script name: this must become class 8. The
    // same state with primaryScript "arabic" must not.
    noLatin.rendered = true;
    ClassificationEvidence symbolFixed = withProperties(named("zapf symbol"), fixedPitch);
    FontProperties panoseSerif = readable();
    panoseSerif.categoryHint = 0;
    panoseSerif.categoryConfidence = 0.92f;

    // Source 3 goes with a confidence of 0.5, or 0 when there is no class (-1); source 2 carries
    // the confidence of the evidence that decided. The ratio rows sit close to their limits: 0.75
    // / 0.125 is exactly 6 and passes, 0.74 / 0.125 is 5.92 and fails. Against a name, 0.9 / 0.1
    // is 9 and wins, while 0.86 / 0.12 is about 7.2 and loses although 0.86 is above 0.85. Both
    // 0.75 and 0.125 are exact as floats, so rounding cannot upset the limit.
    return {
        {"CourierNewByName", withNetwork(named("courier new"), nine(0, 0.9f)), 5, 0.99f, 2, true},
        {"FiraMono", named("fira mono"), 5, 0.99f, 2, true},
        {"MonotypeCorsivaIsNotMono", named("monotype corsiva"), 7, 0.5f, 3, false},
        {"ConsoleControllerIsNotMono", named("console controller"), 7, 0.5f, 3, false},
        {"ConsoleAloneIsMono", named("game console"), 5, 0.99f, 2, true},
        {"Wingdings", named("wingdings"), 8, 0.95f, 2, false, std::array{1, 1, 1, 1, 1}},
        {"SheetWithoutLatinLetters", noLatin, 8, 0.95f, 2, false},
        {"FixedPitchSymbolFont", symbolFixed, 8, 0.95f, 2, true},
        {"MonospaceVoteIgnoredThenNameDecides", withNetwork(named("garamond premier"), nine(5, 0.6f, 0, 0.3f)), 0,
         0.5f, 3, false},
        {"BlackletterBelowItsThreshold", withNetwork(named("plain"), nine(4, 0.39f)), 7, 0.5f, 3, false},
        {"SerifExactlyAtThreshold", withNetwork(named("plain"), nine(0, 0.35f)), 0, 0.35f, 2, false},
        {"DingbatsNeedForty", withNetwork(named("plain"), nine(8, 0.40f)), 8, 0.40f, 2, false},
        // With no name or file evidence the network must find its class six
        // times as likely as Decorative to replace the Decorative fallback.
        {"NamelessNetworkAtSixfoldDecorative", withNetwork(named("plain"), nine(0, 0.75f, 7, 0.125f)), 0, 0.75f, 2,
         false},
        {"NamelessNetworkBelowSixfoldDecorative", withNetwork(named("plain"), nine(1, 0.74f, 7, 0.125f)), 7, 0.5f, 3,
         false},
        {"NamelessNetworkSaysDecorative", withNetwork(named("plain"), nine(7, 0.4f, 1, 0.3f)), 7, 0.4f, 2, false},
        // A class word of the name or the file's own data decides unless the
        // network is far surer (0.85, and eight times as likely).
        {"NameBeatsANetworkNotFarSurer", withNetwork(named("old times"), nine(1, 0.5f, 7, 0.3f)), 0, 0.5f, 3,
         false},
        {"LiberationSansIsNotSlab", withNetwork(named("liberation sans"), nine(2, 0.429f, 1, 0.341f)), 1, 0.5f, 3,
         false},
        {"FarSurerNetworkBeatsTheName", withNetwork(named("old times"), nine(1, 0.9f, 0, 0.1f)), 1, 0.9f, 2, false},
        {"SureButNotEightTimesAsLikely", withNetwork(named("old times"), nine(1, 0.86f, 0, 0.12f)), 0, 0.5f, 3,
         false},
        {"NetworkAgreeingWithTheName", withNetwork(named("old times"), nine(0, 0.6f)), 0, 0.6f, 2, false},
        {"PanoseGuessBeatsANetworkNotFarSurer",
         withProperties(withNetwork(named("plain"), nine(0, 0.5f, 7, 0.3f)), panoseSans), 1, 0.92f, 2, false},
        {"ScriptNameBeatsANetworkNotFarSurer", withNetwork(named("brush script"), nine(6, 0.5f, 7, 0.3f)), 3, 0.5f,
         3, false},
        // Text fonts of other scripts: their sheets show no Latin letters.
        {"ArabicTextWithoutClassWordHasNoClass", otherScript("noto naskh arabic", "arabic"), -1, 0.0f, 3, false},
        {"ArabicSansByName", otherScript("noto sans arabic", "arabic"), 1, 0.5f, 3, false},
        {"RunicTextIsNotDingbats", otherScript("noto sans runic", "runic"), 1, 0.5f, 3, false},
        {"OtherScriptByItsFile", withProperties(otherScript("noto naskh arabic", "arabic"), panoseSerif), 0, 0.92f, 2,
         false},
        {"SymbolSheetIsDingbats", otherScript("mystery", "symbol"), 8, 0.95f, 2, false},
        {"HelveticaNeueByNameAlone", named("helvetica neue"), 7, 0.5f, 3, false},
        {"HelveticaNeueByPath", named("helvetica neue", "/fonts/helveticaneue.ttf"), 1, 0.5f, 3, false},
        {"SansAndSerifIsSans", named("pt sans serif"), 1, 0.5f, 3, false},
        {"SlabWithHighlightIsNotLight", named("slab highlight", "/f/slabhighlight.ttf"), 2, 0.5f, 3, false,
         std::array{1, 1, 1, 1, 0}},
        {"UltraIsHeavy", named("x", "/f/x-ultra.ttf"), 7, 0.5f, 3, false, std::array{2, 1, 1, 1, 0}},
        {"UltraLightCondensed", named("x", "/f/x ultra light condensed.ttf"), 7, 0.5f, 3, false,
         std::array{0, 0, 1, 1, 0}},
        {"BoldAndLightKeepTheFilesWeight", withProperties(named("x", "/f/x bold light.ttf"), heavyFile), 7, 0.5f, 3,
         false, std::array{2, 1, 1, 1, 0}},
        {"BebasNeueIsCapitals", named("bebas neue"), 7, 0.5f, 3, false, std::array{1, 1, 1, 1, 1}},
        {"UnreadableScript", named("fancy script", "/gone/fancy.ttf"), 3, 0.5f, 3, false, std::array{1, 1, 1, 1, 0}},
        {"PanoseSansGuess", withProperties(named("plain"), panoseSans), 1, 0.92f, 2, false},
        {"NameRuleBeatsPanoseGuess", withProperties(named("old times"), panoseSans), 0, 0.5f, 3, false},
        {"HandWriting", named("chalk board"), 6, 0.5f, 3, false},
        {"FrakturIsNotSans", named("unifraktur sans"), 4, 0.5f, 3, false},
    };
}

class Rules : public ::testing::TestWithParam<Case> {};

TEST_P(Rules, Decide)
{
    const Case& c = GetParam();
    const ClassificationDecision d = decideClassification(c.evidence);
    EXPECT_EQ(d.classification, c.classification);
    EXPECT_FLOAT_EQ(d.categoryConf, c.confidence);
    EXPECT_EQ(d.categorySource, c.source);
    EXPECT_EQ(d.isMonospace, c.monospace);
    if (c.properties) {
        const std::array<int, 5> got{d.propWeight, d.propWidth, d.propXHeight, d.propContrast, d.propCase};
        EXPECT_EQ(got, *c.properties);
    }
}

// GoogleTest needs parameter names that are unique and made of letters, digits or underscores, so
// a new row's name has to follow that.
INSTANTIATE_TEST_SUITE_P(ClassificationDecision, Rules, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClassificationDecision, OtherNetworkSizesMapThroughTheirClassTables)
{
    // Ten outputs: index 9 is Dingbats & Ornaments too (and needs 0.40).
    std::vector<float> ten(10, 0.0f);
    ten[9] = 0.5f;
    EXPECT_EQ(decideClassification(withNetwork(named("plain"), ten)).classification, 8);
    // Five outputs: index 4 is Decorative, index 3 Script; nothing is zeroed.
    std::vector<float> five{0.1f, 0.1f, 0.1f, 0.2f, 0.5f};
    EXPECT_EQ(decideClassification(withNetwork(named("plain"), five)).classification, 7);
    five = {0.1f, 0.1f, 0.15f, 0.6f, 0.05f};
    // Script at 0.6 is twelve times the 0.05 of Decorative, well over the sixfold limit.
    EXPECT_EQ(decideClassification(withNetwork(named("plain"), five)).classification, 3);
    // Index 4 is the Decorative a nameless font's network answer is weighed against.
    five = {0.1f, 0.1f, 0.05f, 0.6f, 0.15f};
    // The same 0.6 is now just four times 0.15, so the Decorative fallback stays.
    EXPECT_EQ(decideClassification(withNetwork(named("plain"), five)).classification, 7);
}

TEST(ClassificationDecision, AuxiliaryHeadsFillInOnlyForUnreadableFiles)
{
    // With Decorative at zero the network's class stands, which leaves the auxiliary values as the
    // one thing this test varies.
    ClassificationEvidence e = withNetwork(named("plain"), nine(1, 0.8f));
    e.network.hasAuxiliary = true;
    e.network.auxWeight = 0;
    e.network.auxWidth = 2;
    e.network.auxMono = 1;
    ClassificationDecision d = decideClassification(e);
    EXPECT_EQ(d.propWeight, 0);
    EXPECT_EQ(d.propWidth, 2);
    EXPECT_TRUE(d.isMonospace);

    // `e` still carries the auxiliary values, as withProperties works on a copy. Only the readable
    // file is new, and it must override weight, width and auxMono together.
    d = decideClassification(withProperties(e, readable()));
    EXPECT_EQ(d.propWeight, 1);
    EXPECT_EQ(d.propWidth, 1);
    EXPECT_FALSE(d.isMonospace);
}

// A family's styles share its class; a style's own evidence keeps its own.
TEST(ClassificationDecision, AFamilysStylesShareItsClass)
{
    FontProperties panoseSerif = readable();
    panoseSerif.categoryHint = 0;
    panoseSerif.categoryConfidence = 0.92f;
    FontProperties fixedPitch = readable();
    fixedPitch.isMonospace = true;
    const ClassificationEvidence byFile = withProperties(named("c059"), panoseSerif);
    const ClassificationEvidence nothing = named("c059");  // the Decorative fallback
    // Decorative at 0.01 keeps these votes over the sixfold limit (0.5 / 0.01 is 50), so each
    // style has a network class of its own before the family is considered.
    const auto byNetwork = [](int code, float p) { return withNetwork(named("dejavu"), nine(code, p, 7, 0.01f)); };
    struct FamilyCase {
        const char* name;
        std::vector<ClassificationEvidence> styles;
        std::vector<int> classes;
    };
    // The list itself is the family: styles named "c059" and "dejavu" share a row and still
    // influence each other. In the third row a single file hint outweighs three network votes of
    // 0.9, so the kind of evidence counts before the number of votes.
    const std::vector<FamilyCase> cases = {
        {"a style without evidence takes its family's", {byFile, byFile, nothing, byFile}, {0, 0, 0, 0}},
        {"network votes of one family", {byNetwork(0, 0.6f), byNetwork(2, 0.5f), byNetwork(0, 0.7f), byNetwork(6, 0.5f)},
         {0, 0, 0, 0}},
        {"own evidence beats the network's majority",
         {byFile, byNetwork(2, 0.9f), byNetwork(2, 0.9f), byNetwork(2, 0.9f)}, {0, 0, 0, 0}},
        {"a fixed-pitch style keeps its class and leads no other",
         {withProperties(named("plain"), fixedPitch), byNetwork(0, 0.6f), byNetwork(0, 0.6f)}, {5, 0, 0}},
        {"a style's own class word is kept", {withProperties(named("x"), panoseSerif), named("x script")}, {0, 3}},
        {"no class stays no class", {otherScript("noto naskh arabic", "arabic"), byFile}, {-1, 0}},
        {"one style alone", {nothing}, {7}},
    };
    for (const FamilyCase& c : cases) {
        std::vector<int> got;
        for (const ClassificationDecision& d : decideFamilyClassification(c.styles))
            got.push_back(d.classification);
        // Comparing whole vectors also checks that one decision comes back per style, in the order
        // of the styles.
        EXPECT_EQ(got, c.classes) << c.name;
    }
}

}  // namespace
