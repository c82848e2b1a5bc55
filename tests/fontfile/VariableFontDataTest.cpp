/*
 * Checks what extractVariableFontData reads from a font's fvar and name tables: the axes, the
 * named instances, and the names that stand in when the font supplies none. Except for two fixture
 * files, each font is built in memory, written to a temporary folder and read back through its
 * path, so the extractor sees a real file. The builder helpers set name IDs and record sizes, and
 * the expected values follow from those numbers. Instances are flattened to strings so that a
 * mismatch shows up as one readable difference.
 */
#include "fontfile/VariableFontData.h"
#include "tests/fontfile/SfntBuilder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace Kernova;
using namespace Kernova::Test;

namespace {

// A variable font with two axes and three named instances, names in its
// name table.
Bytes variableFont()
{
    // Name IDs 257 and 300 are used by the fvar table below but left out here, which forces the
    // fallback names for the second axis and the third instance.
    const Bytes names = nameTable({winName(1, u"Kernova Flex"), winName(256, u"Heaviness"),
                                        winName(258, u"Thin"), winName(259, u"KernovaFlex-Thin"),
                                        winName(260, u"Black Slanted"), winName(261, u"KernovaFlex-BlackSlanted")});
    // Each instance lists its name ID, one coordinate per axis in axis order, and its PostScript
    // name ID. The third has PostScript name ID 0, and its -7.5 shows that the fraction and the
    // sign of a coordinate both survive.
    const Bytes fvar = fvarTable({{"wght", 100, 400, 900, 256}, {"slnt", -15, 0, 0, 257}},
                                 {{258, {100, 0}, 259}, {260, {900, -15}, 261}, {300, {400, -7.5}, 0}});
    return SfntBuilder().add("fvar", fvar).add("name", names).build();
}

// Joins the coordinates in stored order, so the comparison also covers axis order: wght comes
// before slnt, as in fvar, not alphabetically. std::to_string prints six decimals and every pair
// ends with a space, so 100 on wght becomes "wght=100.000000 ", and expected strings need that
// trailing space.
std::string coordinates(const NamedInstance& i)
{
    std::string s;
    for (const auto& [tag, v] : i.coordinates)
        s += tag + "=" + std::to_string(v) + " ";
    return s;
}

}  // namespace

TEST(VariableFontData, AxesAndNamedInstances)
{
    const std::string path = writeFile(makeTempDir("var") / "flex.ttf", variableFont()).string();
    VariableFontData data;
    ASSERT_TRUE(extractVariableFontData(path, data));
    EXPECT_TRUE(data.isVariable);
    EXPECT_EQ(data.filePath, path);

    // The size is asserted before indexing, because an EXPECT would carry on and read past a short
    // vector.
    ASSERT_EQ(data.axes.size(), 2u);
    EXPECT_EQ(data.axes[0].tag, "wght");
    EXPECT_EQ(data.axes[0].name, "Heaviness") << "the font's own axis name";
    EXPECT_DOUBLE_EQ(data.axes[0].min, 100);
    EXPECT_DOUBLE_EQ(data.axes[0].defaultValue, 400);
    EXPECT_DOUBLE_EQ(data.axes[0].max, 900);
    EXPECT_EQ(data.axes[0].nameId, 256);
    EXPECT_EQ(data.axes[1].tag, "slnt");
    EXPECT_EQ(data.axes[1].name, "Slant") << "name ID 257 is not in the name table";
    EXPECT_DOUBLE_EQ(data.axes[1].min, -15) << "Fixed values are signed";
    EXPECT_DOUBLE_EQ(data.axes[1].max, 0);

    ASSERT_EQ(data.instances.size(), 3u);
    EXPECT_EQ(data.instances[0].name, "Thin");
    EXPECT_EQ(data.instances[0].postScriptName, "KernovaFlex-Thin");
    EXPECT_EQ(coordinates(data.instances[0]), "wght=100.000000 slnt=0.000000 ");
    EXPECT_EQ(data.instances[1].name, "Black Slanted");
    EXPECT_EQ(data.instances[1].postScriptName, "KernovaFlex-BlackSlanted");
    EXPECT_EQ(coordinates(data.instances[1]), "wght=900.000000 slnt=-15.000000 ");
    // The fallback counts from one, so the instance at index 2 becomes "Instance 3".
    EXPECT_EQ(data.instances[2].name, "Instance 3");
    EXPECT_EQ(data.instances[2].postScriptName, "");
    EXPECT_EQ(coordinates(data.instances[2]), "wght=400.000000 slnt=-7.500000 ");
}

TEST(VariableFontData, GeneratedVariableFixture)
{
    VariableFontData data;
    ASSERT_TRUE(extractVariableFontData(fixturePath("generated/variable.ttf").string(), data));
    std::vector<std::string> axes;
    // The casts to int drop any fraction, so this comparison covers whole axis units only.
    for (const auto& a : data.axes)
        axes.push_back(a.tag + " " + a.name + " " + std::to_string(int(a.min)) + "/" +
                       std::to_string(int(a.defaultValue)) + "/" + std::to_string(int(a.max)));
    EXPECT_EQ(axes, (std::vector<std::string>{"wght Weight 100/400/900", "wdth Width 75/100/125"}));
    std::vector<std::string> instances;
    for (const auto& i : data.instances)
        instances.push_back(i.name + " | " + i.postScriptName + " | " + coordinates(i));
    EXPECT_EQ(instances, (std::vector<std::string>{
                             "Thin | KernovaVariable-Thin | wght=100.000000 wdth=100.000000 ",
                             "Regular | KernovaVariable-Regular | wght=400.000000 wdth=100.000000 ",
                             "Bold | KernovaVariable-Bold | wght=700.000000 wdth=100.000000 ",
                             "Condensed Bold | KernovaVariable-CondensedBold | wght=700.000000 wdth=75.000000 ",
                         }));

    // A font without variations must give false and leave the flag unset, so that a caller can
    // rely on either one.
    VariableFontData none;
    EXPECT_FALSE(extractVariableFontData(fixturePath("fonts/DejaVuSans.ttf").string(), none));
    EXPECT_FALSE(none.isVariable);
}

TEST(VariableFontData, StructuralLimits)
{
    const fs::path dir = makeTempDir("var-limits");
    const std::vector<FvarAxis> oneAxis = {{"wght", 100, 400, 900}};
    const std::vector<FvarAxis> twoAxes = {{"wght", 100, 400, 900}, {"wdth", 75, 100, 125}};
    // These name IDs have no match because the fonts built from them carry no name table. Even the
    // first instance, which states PostScript name ID 1001, ends up with an empty PostScript name.
    const std::vector<FvarInstance> three = {{1000, {200, 80}, 1001}, {1002, {300, 90}, 0}, {1003, {400, 100}, 0}};

    Bytes pastEnd = SfntBuilder().add("fvar", fvarTable(oneAxis, {})).build();
    // Bytes 12 to 15 of a directory record hold the table length. The table starts after the
    // directory, so a length equal to the whole file size must run past the end.
    setU32(pastEnd, SfntBuilder::recordPos(0) + 12, uint32_t(pastEnd.size()));  // length beyond the file

    struct Case {
        const char* name;
        Bytes fvar;  // empty: use `font`
        bool result;
        std::size_t axes;
        std::vector<std::string> instances;  // "name|postscript|coordinate count"
        Bytes font = {};
    };
    // An axis record needs 20 bytes: 18 is refused, while 24 is accepted with the extra bytes
    // skipped. An instance record has 4 bytes of header, then 4 per axis, then an optional 2 for
    // the PostScript name ID. With two axes, 12 bytes hold both coordinates but no ID, 8 bytes
    // hold one coordinate, and 2 bytes cannot hold the header, so the instances are dropped while
    // the axes stay.
    const Case cases[] = {
        {"axis-record-18-bytes", fvarTable(oneAxis, {}, 18), false, 0, {}},
        {"axis-record-24-bytes", fvarTable(oneAxis, {}, 24), true, 1, {}},
        {"no-axes-with-instances", fvarTable({}, {{1000, {}, 0}}), false, 0, {}},
        {"unnamed-instances", fvarTable(twoAxes, three), true, 2,
         {"Instance 1||2", "Instance 2||2", "Instance 3||2"}},
        {"records-without-postscript-slot", fvarTable(twoAxes, three, 20, 4 + 8), true, 2,
         {"Instance 1||2", "Instance 2||2", "Instance 3||2"}},
        {"records-too-small-for-coordinates", fvarTable(twoAxes, three, 20, 4 + 4), true, 2,
         {"Instance 1||1", "Instance 2||1", "Instance 3||1"}},
        {"records-too-small-for-a-header", fvarTable(twoAxes, three, 20, 2), true, 2, {}},
        {"fvar-shorter-than-16", Bytes(12, 0), false, 0, {}},
        {"fvar-past-end-of-file", {}, false, 0, {}, pastEnd},
        {"no-fvar", {}, false, 0, {}, SfntBuilder().add("name", nameTable({})).build()},
    };
    for (const auto& c : cases) {
        const Bytes font = c.font.empty() ? SfntBuilder().add("fvar", c.fvar).build() : c.font;
        // A fresh record for each case keeps results from leaking into the next one, and lets the
        // size checks show that a refused font leaves no axes or instances behind.
        VariableFontData data;
        EXPECT_EQ(extractVariableFontData(writeFile(dir / c.name, font).string(), data), c.result) << c.name;
        EXPECT_EQ(data.isVariable, c.result) << c.name;
        EXPECT_EQ(data.axes.size(), c.axes) << c.name;
        std::vector<std::string> instances;
        for (const auto& i : data.instances)
            instances.push_back(i.name + "|" + i.postScriptName + "|" + std::to_string(i.coordinates.size()));
        EXPECT_EQ(instances, c.instances) << c.name;
    }
}

TEST(VariableFontData, AxisNames)
{
    // Case matters: "wght" has a built-in name but "WGHT" comes back unchanged, while "GRAD" and
    // "grad" both give "Grade". A mixed form such as "Wonk" is not matched, although "wonk" is. A
    // tag without a built-in name is its own display name.
    const std::pair<const char*, const char*> cases[] = {
        {"wght", "Weight"}, {"wdth", "Width"}, {"slnt", "Slant"}, {"ital", "Italic"}, {"opsz", "Optical Size"},
        {"ITAL", "ITAL"}, {"WGHT", "WGHT"}, {"GRAD", "Grade"}, {"grad", "Grade"}, {"XTRA", "Counter Width"},
        {"ytlc", "Lowercase Height"}, {"YTDE", "Descender Depth"}, {"wonk", "Wonky"}, {"SOFT", "Softness"},
        {"Wonk", "Wonk"}, {"ABCD", "ABCD"},
    };
    for (const auto& [tag, name] : cases)
        EXPECT_EQ(axisDisplayName(tag), name) << tag;

    // An axis whose name ID is missing from the name table falls back to the
    // built-in name of its tag.
    const Bytes font = SfntBuilder()
                           .add("fvar", fvarTable({{"ital", 0, 0, 1, 300}, {"ITAL", 0, 0, 1, 301}}, {}))
                           .add("name", nameTable({winName(301, u"Own Italic")}))
                           .build();
    VariableFontData data;
    ASSERT_TRUE(extractVariableFontData(writeFile(makeTempDir("axes") / "f.ttf", font).string(), data));
    ASSERT_EQ(data.axes.size(), 2u);
    EXPECT_EQ(data.axes[0].name, "Italic");
    // The font's own name wins; without it the tag "ITAL" would be shown as it stands, since the
    // built-in lookup knows only the lowercase form.
    EXPECT_EQ(data.axes[1].name, "Own Italic");
}
